/*
 * Holds the program-wide pointers (login context, data module, main frame), the end-of-program
 * flag and date and time conversions driven by a TFormatSettings record. During static
 * initialisation it registers a lookup with db, so amount checks use the engine of the account set
 * the login connected.
 */
#include "common/context.h"
#include "platform/db/db.h"
#include "platform/db/engine_amounts.h"

TLoginContext *Form_Main = nullptr;

QString ChangeAuthor()
{
    if (!Form_Main)
        return QString();
    // Worked cases: name "Clerk", id "007" gives "Clerk（007）"; a name that is empty or equal to
    // the id gives the id; an empty id gives the name.
    const QString id = Form_Main->CurrentUserId.trimmed(), name = Form_Main->CurrentUserName.trimmed();
    if (name.isEmpty() || name == id)
        return id;
    return id.isEmpty() ? name : name + QStringLiteral("（") + id + QStringLiteral("）");
}
TDM *DM = nullptr;
TMainFrame *MainFrame = nullptr;

namespace {
bool programEndRequested = false;

// The engine of the account set the login connected: amounts typed anywhere are judged by what it keeps.
std::optional<db::Engine> accountSetEngine()
{
    // No engine before a data module exists or before its connection is valid.
    if (!DM || !DM->ADOConnection.isValid())
        return std::nullopt;
    return db::engineOf(DM->ADOConnection);
}
// The comma expression exists only to call setSetEngineLookup during static initialisation; the
// bool itself is never read.
const bool setEngineRegistered = (db::setSetEngineLookup(&accountSetEngine), true);
} // namespace

void RequestProgramEnd() { programEndRequested = true; }
bool ProgramEndRequested() { return programEndRequested; }
void ResetProgramEnd() { programEndRequested = false; }

QString TDM::connectionName() { return QStringLiteral("ADOConnection"); }
QString TDM::accessConnectionName() { return QStringLiteral("ADOConn_access"); }

void TDM::Close()
{
    // The member handles are released first, so this object holds no copy of either connection
    // when db::close runs by name.
    ADOConnection = QSqlDatabase();
    ADOConn_access = QSqlDatabase();
    // Names never registered are skipped, so Close can run before a login or a second time.
    for (const QString &name : {connectionName(), accessConnectionName()})
        if (QSqlDatabase::contains(name))
            db::close(name);
}

TFormatSettings TFormatSettings::standard()
{
    TFormatSettings fs;
    fs.DateSeparator = '-';
    fs.TimeSeparator = ':';
    fs.ShortDateFormat = QStringLiteral("yyyy-mm-dd");
    fs.LongDateFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");
    fs.LongTimeFormat = QStringLiteral("HH:mm:ss");
    return fs;
}

namespace {
// The record's short date format writes the month as "mm"; Qt wants "MM".
QString qtDateFormat(const TFormatSettings &fs)
{
    // An empty format falls back to the standard one; "yyyy-mm-dd" becomes "yyyy-MM-dd".
    QString f = fs.ShortDateFormat.isEmpty() ? QStringLiteral("yyyy-mm-dd") : fs.ShortDateFormat;
    f.replace(QLatin1String("mm"), QLatin1String("MM"));
    return f;
}
QString qtTimeFormat(const TFormatSettings &fs)
{
    return fs.LongTimeFormat.isEmpty() ? QStringLiteral("HH:mm:ss") : fs.LongTimeFormat;
}
} // namespace

QString DateToStr(const QDate &date, const TFormatSettings &fs) { return date.toString(qtDateFormat(fs)); }

QString TimeToStr(const QTime &time, const TFormatSettings &fs) { return time.toString(qtTimeFormat(fs)); }

QString DateTimeToStr(const QDateTime &dt, const TFormatSettings &fs)
{
    return DateToStr(dt.date(), fs) + ' ' + TimeToStr(dt.time(), fs);
}

QDate StrToDate(const QString &text, const TFormatSettings &fs)
{
    // Only the first ten characters are read, so a trailing time is ignored.
    return QDate::fromString(text.trimmed().left(10), qtDateFormat(fs));
}

QDateTime StrToDateTime(const QString &text, const TFormatSettings &fs)
{
    const QString t = text.trimmed();
    // Text of ten characters or fewer is read as a date at midnight; an unreadable date gives a
    // null QDateTime.
    if (t.size() <= 10) {
        const QDate d = StrToDate(t, fs);
        return d.isValid() ? QDateTime(d, QTime(0, 0)) : QDateTime();
    }
    // Longer text must be the date, one space, then the time in the long time format.
    return QDateTime::fromString(t, qtDateFormat(fs) + ' ' + qtTimeFormat(fs));
}
