// The till's workstation settings: the one jxc_jbxx row of DATABASE/DB1.sqlite, the server connection built from
// it, and the local accounts (zhb). Every statement is bound and names its row (id = 1).
#pragma once
#include "platform/db/db.h"

#include <QSqlDatabase>
#include <QString>
#include <optional>

namespace grid {
class Dataset;
}

namespace till {

struct Settings {
    QString pysrf;        // input method index, "" when none chosen
    QString showmenu;     // "1" menu shown, "0" removed
    QString showbutton;   // "1" tool bar shown, "0" hidden
    QString serverIp;     // PostgreSQL host, or the folder of the SQLite sets
    QString zhangtaoName; // account-set name (status bar)
    QString zhangtaoDb;   // account-set database
    QString roomId;       // the till's sales room
    QString roomName;
    QString posId;        // terminal id
    QString moditime;
    QString tel;
    QString lxr;
    QString qq;
    QString dbDriver;     // "QSQLITE" or "QPSQL"
    QString dbPort;       // PostgreSQL port, "" for 5432
    QString dbUser;       // PostgreSQL role
};

// The row; nullopt when the file holds no jxc_jbxx row.
std::optional<Settings> readSettings(const QSqlDatabase &local);
// True when the account-set database, the server, the room and the terminal id are all filled in (trimmed).
bool isComplete(const Settings &s);

// Stores the connection, room and support fields of the settings window's first page and the time of the save.
// The server password is never kept in this file: the column that once held it is emptied. Returns the rows changed
// (0 when the file has no row).
int saveBasic(const QSqlDatabase &local, const Settings &s, const QString &moditime);
// One flag of the second page: which is "pysrf", "showmenu" or "showbutton" (named by code only).
int saveFlag(const QSqlDatabase &local, const QString &which, const QVariant &value);
// The second page's flags in one write: the input method (none when ime < 0), the menu and the tool bar. Returns the
// rows the last of them changed (0 when the file has no row).
int saveFlags(const QSqlDatabase &local, int ime, const QString &menu, const QString &button);

// The account set's connection settings. SQLite: <server_ip>/<zhangtao_db>.sqlite (a relative folder lies under the
// program folder); PostgreSQL: database zhangtao_db on host server_ip, port db_port, role db_user, the password from
// the PostgreSQL password file or the environment. Throws db::Error for an unusable set name.
db::ConnectionSpec serverSpec(const Settings &s);

// Whether the account set the settings reach has their room (a storeroom row whose room_id is the room id as
// stored, as the login matches the room's cashiers); nullopt when the set cannot be reached or read with them.
std::optional<bool> setHasRoom(const Settings &s);
// How the till's messages name the set of the settings: 帐套“name”（database）, or 帐套 database without a name.
QString setWords(const Settings &s);
// The set of the settings has no room of their room id: 帐套“…”（…）中没有库房“id”.
QString missingRoomWords(const Settings &s);

// What the first start did with the workstation's row.
struct FirstStart {
    bool setUp = false;     // the row names terminal 001 of the demo set's shop K03 西湖店: the till can log in
    bool setFilled = false; // the row names the set, its room and terminal are left to the settings window
    QString setDb;          // the set looked at ("" when the row was not blank)
    QString why;            // when not set up: why, for the settings window ("" when set up or not blank)
    // When the server could not be reached: the connection the back office's link names (engine, server, port, role
    // and its database), for the settings window to show until the till has its own. Never written into the row.
    std::optional<Settings> proposed;
};
// Fills a row whose server, database, room and terminal are all blank with the set the back office opens through its
// connection (the DATAEXP.ini link): the catalogue's current set, or the link's own set when the catalogue names none.
// On the demo set (accountsets::isDemoSet) the row becomes terminal 001 of its shop K03 西湖店. Any other set is
// written in with its engine, folder or server, database and name, and the room and the terminal are left to the
// settings window; a set that cannot be reached is never written in: when the server cannot be reached, the link's
// connection is proposed instead. why says, in the user's words, what is left.
FirstStart setUpFirstStart(const QSqlDatabase &local, const QString &link);
// Why the till cannot reach its server, for the settings window: the cause the connection gave and what to do.
QString unreachableReason(const QString &cause);
// Why the settings window opens before the login when the row is incomplete and the first start said nothing.
QString incompleteSettingsReason();

// ---- Local accounts (zhb): the password is kept as its digest, never as typed ------------------------------------
struct LocalAccount {
    QString operid;
    QString opername;
};
// Adds the account or replaces the name and password digest of a known id; returns true when the id was new.
bool saveLocalAccount(const QSqlDatabase &local, const QString &operid, const QString &opername,
                      const QString &password);
// The accounts (id and name, never the digest) by id.
void listLocalAccounts(const QSqlDatabase &local, grid::Dataset *into);
void deleteLocalAccount(const QSqlDatabase &local, const QString &operid);
bool localAccountExists(const QSqlDatabase &local, const QString &operid);

} // namespace till
