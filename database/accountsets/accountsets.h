// The account-set catalogue (sysadmin) and the creation of account sets, on either engine.
//
// The back office's connection string (DATAEXP.ini, LINK1/LINKSOU) names the demo set's database "gzjxc":
//   SQLite:      Driver=QSQLITE;Database=data/gzjxc.sqlite   — the catalogue is msdb.sqlite in the same folder
//   PostgreSQL:  Driver=QPSQL;Host=…;Port=…;Database=gzjxc;User=…[;Catalog=msdb]
#pragma once
#include "platform/db/db.h"

#include <QList>
#include <optional>
#include <utility>

namespace accountsets {

struct Entry {
    QString ztName;  // shown to users (AccountSetName)
    QString dbName;  // database or file base name (AccountSetDb)
    bool current = false;
};

// True for a valid set name: lower-case ASCII letters, digits and "_", beginning with a letter, at most 63.
bool validDbName(const QString &name);

// The longest name a set is shown by (zt_name), in characters: the set list and the status bar of the back office
// and the till show it whole.
constexpr int kMaxSetNameLength = 30;
// Why a set name (trimmed) cannot be used: empty, or longer than kMaxSetNameLength characters (counted as the user
// reads them, whatever their encoding takes). Empty when it can.
QString setNameProblem(const QString &ztName);

class Catalogue {
public:
    // server: the back office's connection (its database is the demo set's).
    explicit Catalogue(db::ConnectionSpec server);
    ~Catalogue();

    // Connection settings of a set (SQLite: <folder>/<db>.sqlite; PostgreSQL: database <db> on the same server).
    db::ConnectionSpec setSpec(const QString &dbName) const;
    // Folder of the SQLite files (catalogue and sets).
    QString sqliteFolder() const;
    // How messages name the catalogue: its file, or its database and server.
    QString catalogueName() const;

    bool catalogueExists();                 // does the sysadmin table exist?
    // Ordered by db_name; empty when there is no catalogue. Throws db::Error naming the catalogue when it cannot be
    // read (a PostgreSQL role without rights on it gets the permission error).
    QList<Entry> list();
    std::optional<Entry> current();          // the row with db_current = 1
    // Creates the database (or file) with the schema and initial rows, the first administrator (password digest
    // given) with the menu rights adminRights ((menuid, menuname) pairs of the back office's menu), and its catalogue
    // row. Throws db::Error with a clear message: bad name, existing set, unreachable server.
    void create(const QString &dbName, const QString &ztName, const QString &adminId, const QString &passwordDigest,
                bool demo, const QList<std::pair<QString, QString>> &adminRights = {});
    // Marks one set current (all others not), in one transaction. Throws when the set is not listed or its file or
    // database is missing.
    void use(const QString &dbName);
    // Removes a set's database and catalogue row (tests and tools only).
    void drop(const QString &dbName);

private:
    QSqlDatabase catalogueDb(bool create);
    // The catalogue to read from: catalogueDb(false), or a SQLite catalogue that cannot be opened so (a disk too full
    // for the files SQLite keeps beside it, among others) read as it stands, writing nothing.
    QSqlDatabase catalogueToRead();
    QString readConnName() const { return connName_ + QStringLiteral("_read"); }
    db::ConnectionSpec server_;
    QString connName_;
};

} // namespace accountsets
