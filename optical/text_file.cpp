/*
 * Decodes text files into lines and lines into items. Bytes are converted from GBK to UTF-8
 * through iconv unless a UTF-8 byte-order mark starts the file. readTextLines checks size, line
 * count, NUL bytes and encoding line by line and reports progress. splitItems splits one decoded
 * line on a delimiter and blanks with double-quote quoting, and quotedItem shortens an item for a
 * message. Failures are thrown as db::Error or db::Refusal naming the file or the line number.
 */
#include "optical/text_file.h"
#include "platform/db/db.h"

#include <QFile>
#include <cerrno>
#include <iconv.h>

namespace optical {

namespace {

QByteArray convert(const QByteArray &bytes, const char *to, const char *from)
{
    // iconv_open gives iconv_t(-1) when this host's iconv cannot convert between the two
    // encodings.
    iconv_t cd = iconv_open(to, from);
    if (cd == iconv_t(-1))
        throw db::Error(QStringLiteral("本机没有 %1 编码的转换").arg(QLatin1String(from)));
    QByteArray out;
    // Four output bytes per input byte plus slack: a GBK character of one or two bytes becomes at
    // most three UTF-8 bytes, so a single iconv call converts the whole input.
    out.resize(bytes.size() * 4 + 16);
    char *in = const_cast<char *>(bytes.constData());
    size_t inLeft = size_t(bytes.size());
    char *dst = out.data();
    size_t outLeft = size_t(out.size());
    // iconv advances in and dst and lowers both counts; it returns size_t(-1) on an invalid or
    // incomplete sequence, reported as text not in the source encoding.
    const size_t r = iconv(cd, &in, &inLeft, &dst, &outLeft);
    iconv_close(cd);
    if (r == size_t(-1))
        throw db::Error(QStringLiteral("文本不是 %1 编码").arg(QLatin1String(from)));
    // Shrinks the buffer to the bytes written, its size minus the unused outLeft.
    out.resize(out.size() - qsizetype(outLeft));
    return out;
}

// Code points 1 to 32, the control characters and the space; NUL is not a blank.
bool blank(QChar c) { return c.unicode() >= 1 && c.unicode() <= 32; }

} // namespace

QString decodeGbk(const QByteArray &bytes) { return QString::fromUtf8(convert(bytes, "UTF-8", "GBK")); }

QStringList readTextLines(const QString &path, int maxLines, const std::function<void(qint64, qint64)> &progress)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw db::Error(QStringLiteral("文件 %1 无法打开：%2").arg(path, f.errorString()));
    const auto tooLarge = [&] {
        return db::Refusal(QString(), QStringLiteral("文件 %1 太大：一次最多导入%2行").arg(path).arg(maxLines));
    };
    // Refuses by file size before anything is read: with maxLines 1000, any file over 1,024,000
    // bytes is too large.
    if (f.size() > qint64(maxLines) * maxLineBytes)
        throw tooLarge();
    const QByteArray all = f.readAll();
    const bool utf8 = all.startsWith("\xEF\xBB\xBF");
    // The mark's three bytes are dropped before splitting; a trailing CR is removed per line
    // below, so CR LF and LF both end lines.
    const QList<QByteArray> raw = (utf8 ? all.mid(3) : all).split('\n');
    // A file ending with a newline splits into one piece more than its lines, the last one empty:
    // with maxLines 3, "a\nb\nc\n" gives 4 pieces and passes, while "a\nb\nc\nd" gives 4 with a
    // non-empty last and is refused.
    if (raw.size() > maxLines + 1 || (raw.size() == maxLines + 1 && !raw.constLast().isEmpty()))
        throw tooLarge();
    QStringList lines;
    qint64 done = 0;
    for (int i = 0; i < raw.size(); ++i) {
        QByteArray line = raw[i];
        // Every piece counts a newline, the last piece included, so done is clamped to the total
        // when reported.
        done += line.size() + 1;
        if (line.endsWith('\r'))
            line.chop(1);
        if (i == raw.size() - 1 && line.isEmpty())
            break; // the end of the last line
        if (line.contains('\0'))
            throw db::Refusal(QString(), QStringLiteral("第%1行含有空字符(NUL)，不是文本").arg(i + 1));
        try {
            // A GBK failure thrown by decodeGbk becomes a refusal naming the line number.
            lines << (utf8 ? QString::fromUtf8(line) : decodeGbk(line));
        } catch (const db::Error &) {
            throw db::Refusal(QString(), QStringLiteral("第%1行不是 GBK 编码的文本").arg(i + 1));
        }
        // QString::fromUtf8 replaces invalid sequences with U+FFFD instead of failing, so a
        // replacement character marks the line as not UTF-8.
        if (utf8 && lines.constLast().contains(QChar::ReplacementCharacter))
            throw db::Refusal(QString(), QStringLiteral("第%1行不是 UTF-8 编码的文本").arg(i + 1));
        // Progress goes out on every 200th line, the first included, and on the last non-empty
        // piece.
        if (progress && (i % 200 == 0 || i == raw.size() - 1))
            progress(qMin(done, qint64(all.size())), all.size());
    }
    return lines;
}

// Example: a, "b ""c""",,d followed by a blank gives a, b "c", an empty item and d. An empty or
// all-blank line gives no items, and an unclosed quote takes the rest of the line.
QStringList splitItems(const QString &line, QChar delimiter)
{
    QStringList items;
    int i = 0;
    const int n = int(line.size());
    while (i < n && blank(line[i]))
        ++i;
    if (i >= n)
        return items;
    for (;;) {
        QString item;
        if (i < n && line[i] == QLatin1Char('"')) {
            ++i;
            while (i < n) {
                if (line[i] == QLatin1Char('"')) {
                    if (i + 1 < n && line[i + 1] == QLatin1Char('"')) {
                        item += QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += line[i++];
            }
        } else {
            // An unquoted item ends at a blank or at the delimiter.
            while (i < n && !blank(line[i]) && line[i] != delimiter)
                item += line[i++];
        }
        items << item;
        // After an item, blanks are skipped; a character that is not the delimiter then starts the
        // next item, so blanks alone also separate items.
        while (i < n && blank(line[i]))
            ++i;
        if (i >= n)
            break;
        if (line[i] == delimiter) {
            // A delimiter as the last character adds the empty last item: "a," gives a and an
            // empty item.
            if (i == n - 1) {
                items << QString();
                break;
            }
            ++i;
            while (i < n && blank(line[i]))
                ++i;
            if (i >= n) { // a delimiter followed by blanks only
                items << QString();
                break;
            }
        }
    }
    return items;
}

QString quotedItem(const QString &item)
{
    // Lengths count UTF-16 units. A 41-unit item keeps 40 and gains the ellipsis; if unit 40 is a
    // high surrogate, 39 are kept so the pair is not split.
    if (item.size() <= quotedItemLength)
        return item;
    int cut = quotedItemLength;
    if (item.at(cut - 1).isHighSurrogate())
        --cut; // never half a character
    return item.left(cut) + QStringLiteral("…");
}

} // namespace optical
