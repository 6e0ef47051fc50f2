#include "database/accountsets/localfiles.h"
#include "platform/db/db.h"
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
    " PSWD TEXT CHECK (length(PSWD) <= 8))",
    "INSERT INTO jxc_jbxx (id) SELECT 1 WHERE NOT EXISTS (SELECT 1 FROM jxc_jbxx WHERE id = 1)",
};

void createTables(const QSqlDatabase &db)
{
    db::Transaction tx(db);
    for (const char *sql : kTables)
        db::exec(db, QString::fromUtf8(sql));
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
