// The login context: who is logged in, which company and account set, which workstation. Every window reads it
// through Form_Main (the main window of the back office, or of the till, carries these fields).
#pragma once
#include <QDate>
#include <QDateTime>
#include <QSqlDatabase>
#include <QString>

// The one date format record every window passes to its conversions between dates and text.
struct TFormatSettings {
    QChar DateSeparator;
    QChar TimeSeparator;
    QString ShortDateFormat;
    QString LongDateFormat;
    QString LongTimeFormat;

    // '-' and ':' separators, "yyyy-mm-dd", "yyyy-MM-dd HH:mm:ss", "HH:mm:ss".
    static TFormatSettings standard();
    bool isSet() const { return !ShortDateFormat.isEmpty(); }
};

// Conversions with a format record. A date-time is always written with its time, also at midnight.
QString DateToStr(const QDate &date, const TFormatSettings &fs);
QString TimeToStr(const QTime &time, const TFormatSettings &fs);
QString DateTimeToStr(const QDateTime &dt, const TFormatSettings &fs);
QDate StrToDate(const QString &text, const TFormatSettings &fs);         // invalid QDate when the text is not one
QDateTime StrToDateTime(const QString &text, const TFormatSettings &fs); // a date alone gives midnight

class TLoginContext {
public:
    virtual ~TLoginContext() = default;

    TFormatSettings DateFormatSettings;
    QString CurrentUserName;
    QString CurrentUserId;
    QString FactoryId = QStringLiteral(""); // the company's number: the empty text until it has one, never null
    QString CurrentYear;
    QString FactoryName;
    QString IsAdmin;
    QString ImeIndex;
    QString SupportQQ;
    QString ShowMenuFlag;
    QString ShowToolbarFlag;
    QString VersionText;
    QString AccountSetName;
    QString AccountSetDb;
    QString FactoryAddr;
    QString FactoryPost;
    QString FactoryTel;
    QString PosId;
    QString MacAddress;
    QString LocalIp;
    QString ShowDetailGridFlag;
};

// The main window's login context (set by the main window's constructor; tests set one of their own).
extern TLoginContext *Form_Main;

// Who a save records as the author of a change (changed_by, named when another workstation's save is refused): the
// logged-in user's name and id; "" without a login.
QString ChangeAuthor();

// What the windows below the main window (administration, navigation) may ask of the back office's frame. They
// reach it through MainFrame instead of including the main window, so the main window alone knows them all.
class TMainFrame {
public:
    virtual ~TMainFrame() = default;
    // The menu-rights rule of the main menu: whether an item may be used now, and running it when it may.
    virtual bool MenuItemUsable(const QString &name) const = 0;
    virtual void MenuItemClick(const QString &name) = 0;
    // The same rule for paths outside the menu (tool buttons, navigation entries, links): a refused item is told.
    virtual bool MenuItemAllowed(const QString &name) const = 0;
    // The options window switches the main menu and the tool bar while the program runs.
    virtual void SetMainMenuShown(bool shown) = 0;
    virtual void SetToolBarShown(bool shown) = 0;
    // The perpetual-calendar page (tool bar and navigation banner).
    virtual void ShowCalendarPage() = 0;
    // Closes the frame, which ends the program.
    virtual void CloseFrame() = 0;
};

// The back office's main window while it exists (set and cleared by it), nullptr otherwise.
extern TMainFrame *MainFrame;

// The data module: the account set's connection and the workstation settings connection. It holds no logic;
// every window runs its statements on these connections (platform/db Query, one statement after another).
class TDM {
public:
    // Names under which the two connections are registered with QtSql.
    static QString connectionName();       // "ADOConnection"
    static QString accessConnectionName(); // "ADOConn_access"

    QSqlDatabase ADOConnection;  // the account set's database (connected by the login)
    QSqlDatabase ADOConn_access; // DATABASE/DB1.sqlite of this workstation (opened by the login)

    // Closes both connections and removes them by name (the end of the program, the end of a test).
    void Close();
};
extern TDM *DM;

// The end of the program, as the login requests it (Cancel, a wrong password, a failed connection): the start-up
// code ends the program as soon as the main window's first show returns, before the main window can be used.
void RequestProgramEnd();
bool ProgramEndRequested();
void ResetProgramEnd();
