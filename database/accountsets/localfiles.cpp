#include "database/accountsets/localfiles.h"
#include "platform/db/db.h"
#include "platform/db/write_wall.h"
#include "platform/sys/sys.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace localfiles {

QString workstationPath() { return sys::programPath(QStringLiteral("DATABASE/DB1.sqlite")); }

namespace {

const char *const kTables[] = {
    "CREATE TABLE IF NOT EXISTS jxc_jbxx ("
    " id INTEGER PRIMARY KEY CHECK (id = 1) DEFAULT 1,"
    " pysrf INTEGER DEFAULT NULL,"
    " showmenu TEXT DEFAULT '1',"
    " showbutton TEXT DEFAULT '1',"
    " server_ip TEXT DEFAULT '',"
    " zhangtao_name TEXT DEFAULT '',"
    " zhangtao_db TEXT DEFAULT '',"
    " tmcode TEXT DEFAULT '',"
    " room_id TEXT DEFAULT '',"
    " room_name TEXT DEFAULT '',"
    " pos_id TEXT DEFAULT '',"
    " moditime TEXT DEFAULT NULL,"
    " tel TEXT DEFAULT '',"
    " lxr TEXT DEFAULT '',"
    " qq TEXT DEFAULT '',"
    " db_driver TEXT DEFAULT 'QSQLITE',"
    " db_port INTEGER DEFAULT NULL,"
    " db_user TEXT DEFAULT '')",
    "CREATE TABLE IF NOT EXISTS material_select ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " room_id TEXT, tmcode TEXT, material_id TEXT, material_name TEXT, material_no TEXT,"
    " class_id TEXT, class_name TEXT, material_unit TEXT,"
    " jj NUMERIC CHECK (typeof(jj) IN ('integer','real','null')),"
    " sj NUMERIC CHECK (typeof(sj) IN ('integer','real','null')),"
    " current_num NUMERIC CHECK (typeof(current_num) IN ('integer','real','null')),"
    " amount NUMERIC CHECK (typeof(amount) IN ('integer','real','null')),"
    " jjze NUMERIC CHECK (typeof(jjze) IN ('integer','real','null')),"
    " sjze NUMERIC CHECK (typeof(sjze) IN ('integer','real','null')))",
    "CREATE TABLE IF NOT EXISTS zhb ("
    " operid TEXT PRIMARY KEY CHECK (length(operid) <= 8),"
    " opername TEXT CHECK (length(opername) <= 10),"
    " PSWD TEXT CHECK (length(PSWD) <= 32))",
    // The server sessions of this workstation's backups and restores that could not be ended when their run failed
    // (client_sessions.h): each run's session name, the address it was reached by and the server's own identity
    // (empty: not known), until a connection to that server ends it.
    "CREATE TABLE IF NOT EXISTS left_sessions ("
    " name TEXT PRIMARY KEY,"
    " host TEXT NOT NULL,"
    " port INTEGER NOT NULL,"
    " server TEXT NOT NULL DEFAULT '')",
    "INSERT INTO jxc_jbxx (id) SELECT 1 WHERE NOT EXISTS (SELECT 1 FROM jxc_jbxx WHERE id = 1)",
};

// A file made before the local accounts kept digests holds their passwords as typed (at most 8 characters): the
// table is rebuilt with room for a digest, and every stored password becomes the digest of its trimmed text.
void digestLocalPasswords(const QSqlDatabase &db)
{
    const QString sql =
        db::scalar(db, QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = 'zhb'")).toString();
    if (!sql.contains(QLatin1String("length(PSWD) <= 8")))
        return;
    QList<QVariantList> rows;
    {
        QSqlQuery q = db::exec(db, QStringLiteral("SELECT operid, opername, PSWD FROM zhb"));
        while (q.next())
            rows << QVariantList{q.value(0), q.value(1), sys::MD5Hex(q.value(2).toString().trimmed())};
    }
    db::exec(db, QStringLiteral("DROP TABLE zhb"));
    db::exec(db, QString::fromUtf8(kTables[2]));
    for (const QVariantList &r : rows)
        db::exec(db, QStringLiteral("INSERT INTO zhb (operid, opername, PSWD) VALUES (?, ?, ?)"), r);
}

// A file made before the left sessions were kept with their server's identity gets the column; the sessions it kept
// are known by their address alone.
void addServerOfLeftSessions(const QSqlDatabase &db)
{
    if (!db::dialect::hasColumn(db, QStringLiteral("left_sessions"), QStringLiteral("server")))
        db::exec(db, QStringLiteral("ALTER TABLE left_sessions ADD COLUMN server TEXT NOT NULL DEFAULT ''"));
}

void createTables(const QSqlDatabase &db)
{
    db::Transaction tx(db);
    for (const char *sql : kTables)
        db::exec(db, QString::fromUtf8(sql));
    digestLocalPasswords(db);
    addServerOfLeftSessions(db);
    tx.commit();
}

} // namespace

QString ensureWorkstationFile(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    const bool existed = QFileInfo::exists(path);
    if (!existed) {
        // Create the file empty and readable by the user only before anything is written into it.
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            throw db::Error(QStringLiteral("无法创建本机设置文件 %1").arg(path));
        f.close();
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    const QString name = QStringLiteral("localfiles_ensure");
    {
        QSqlDatabase db = db::open(QStringLiteral("Driver=QSQLITE;Database=") + path, name);
        const db::ExemptWrites own(db, db::Exemption::WorkstationFile);
        createTables(db);
    }
    db::close(name);
    return path;
}

QSqlDatabase openWorkstation(const QString &connectionName, const QString &path)
{
    ensureWorkstationFile(path);
    return db::open(QStringLiteral("Driver=QSQLITE;Database=") + path, connectionName);
}

} // namespace localfiles
