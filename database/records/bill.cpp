/*
 * Converts between a bill header's day and time of day and the input_date text stored for it.
 * dateText and momentText write that text, and momentText always gives nineteen characters with a
 * time of midnight when none is set. setDateText reads it back: first the strict "yyyy-MM-dd
 * HH:mm:ss" form through canonicalMoment, then dayOf and a clock pattern for looser stored forms.
 */
#include "database/records/bill.h"

#include <QRegularExpression>

namespace bills {

QString dayText(const QDate &d) { return d.toString(QStringLiteral("yyyy-MM-dd")); }

QDate dayOf(const QString &stored)
{
    // Either "-" or "/" may separate the parts, month and day may have one digit, and anything
    // after the day is ignored; parts out of range give an invalid QDate rather than no match.
    static const QRegularExpression day(QStringLiteral(R"(^\s*(\d{4})[-/](\d{1,2})[-/](\d{1,2}))"));
    const auto m = day.match(stored);
    if (!m.hasMatch())
        return {};
    return QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
}

QString BillHeader::dateText() const
{
    if (!time.isValid())
        return dayText(date);
    return dayText(date) + QLatin1Char(' ') + time.toString(QStringLiteral("HH:mm:ss"));
}

bool canonicalMoment(const QString &text, int &year, int &month, int &day, int &hour, int &minute, int &second)
{
    // The loop below reads all 19 characters without bounds checks, so the length must be checked
    // first.
    if (text.size() != 19)
        return false;
    const QChar *c = text.constData();
    int parts[6] = {};
    // Digits and separators: "yyyy-MM-dd HH:mm:ss".
    static constexpr char kShape[] = "0000-00-00 00:00:00";
    int part = 0;
    for (int i = 0; i < 19; ++i) {
        const char16_t ch = c[i].unicode();
        if (kShape[i] == '0') {
            if (ch < u'0' || ch > u'9')
                return false;
            // Digits build the current part: "07" gives 0, then 7.
            parts[part] = parts[part] * 10 + (ch - u'0');
        } else if (ch != char16_t(kShape[i])) {
            return false;
        } else {
            // Each separator moves to the next part; the shape has five, so part ends at 5 and
            // fills six slots.
            ++part;
        }
    }
    year = parts[0], month = parts[1], day = parts[2], hour = parts[3], minute = parts[4], second = parts[5];
    return true;
}

QString BillHeader::momentText() const
{
    int y = 0, mo = 0, d = 0;
    date.getDate(&y, &mo, &d); // one conversion of the day number, where year(), month() and day() make three
    // A year outside 1 to 9999 would not fit the four digits written below, so it takes
    // QDateTime's formatting instead.
    if (!date.isValid() || y < 1 || y > 9999)
        return moment().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    const QTime t = time.isValid() ? time : QTime(0, 0);
    // Written digit by digit: this runs for every posted line.
    QString text(19, Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(text.data());
    // Writes the last `digits` digits from right to left with zero padding, so hour 7 becomes
    // "07". An `after` of 0 writes nothing, so the final call ends exactly on the 19th character.
    const auto put = [&out](int value, int digits, char16_t after) {
        for (int i = digits - 1; i >= 0; --i, value /= 10)
            out[i] = char16_t(u'0' + value % 10);
        out += digits;
        if (after)
            *out++ = after;
    };
    put(y, 4, u'-');
    put(mo, 2, u'-');
    put(d, 2, u' ');
    put(t.hour(), 2, u':');
    put(t.minute(), 2, u':');
    put(t.second(), 2, 0);
    return text;
}

void BillHeader::setDateText(const QString &stored)
{
    int y, mo, d, h, mi, s;
    // Out-of-range parts such as hour 25 pass canonicalMoment and leave an invalid QDate or QTime
    // here.
    if (canonicalMoment(stored, y, mo, d, h, mi, s)) {
        date = QDate(y, mo, d);
        time = QTime(h, mi, s);
        return;
    }
    // Seconds are optional: a stored " 9:7" gives 09:07:00. With no match the time stays invalid,
    // so dateText writes the day alone.
    static const QRegularExpression clock(QStringLiteral(R"(\s(\d{1,2}):(\d{1,2})(?::(\d{1,2}))?\s*$)"));
    date = dayOf(stored);
    const auto m = clock.match(stored);
    time = m.hasMatch() ? QTime(m.captured(1).toInt(), m.captured(2).toInt(),
                                m.captured(3).isEmpty() ? 0 : m.captured(3).toInt())
                        : QTime();
}

} // namespace bills
