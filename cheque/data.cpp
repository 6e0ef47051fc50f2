/*
 * Opens or creates the SQLite file beside the program, brings its tables and password format up to
 * date, and builds the shared datasets the windows read. The constructor creates a missing file
 * with owner-only permissions and opens a uniquely named connection. It runs createTables inside
 * one db::Write, opens each dataset on that connection, and publishes itself through Data.
 * Passwords are kept only as the MD5 hex of their case-folded text. A new file gets a first user,
 * and an older file is converted once and marked in user_version. usersBeforePost turns a password
 * typed into the users list into its digest before the row is stored.
 */
#include "cheque/data.h"

#include "platform/db/db.h"
#include "platform/db/write.h"
#include "platform/db/write_wall.h"
#include "platform/sys/sys.h"
#include "platform/ui/ui.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>

namespace cheque {

QPointer<TData> Data;

namespace {
// Numbers each TData's connection name (banck_1, banck_2 and so on), so a second instance does not
// take over the first one's connection.
int connectionCounter = 0;

// Every statement uses IF NOT EXISTS, so all of them run on each open without touching existing
// tables or rows.
const char *const Ddl[] = {
    "CREATE TABLE IF NOT EXISTS ZPJE ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT, lb INTEGER, yt_h INTEGER, yh_h INTEGER, dw_h INTEGER,"
    " ZPJE REAL, date TEXT, zphm TEXT NOT NULL UNIQUE)",
    "CREATE TABLE IF NOT EXISTS yt (ytmc TEXT NOT NULL UNIQUE, ytdh INTEGER PRIMARY KEY)",
    "CREATE TABLE IF NOT EXISTS bank (bank_name TEXT, bank_zh TEXT, bank_dh INTEGER PRIMARY KEY,"
    " bank_mb TEXT CHECK (bank_mb IN ('工商银行','建设银行','农业银行','信用联社','其他')))",
    "CREATE TABLE IF NOT EXISTS skdw (dw_dh INTEGER PRIMARY KEY, skdw TEXT NOT NULL UNIQUE, dwjm TEXT)",
    "CREATE TABLE IF NOT EXISTS USE_DW (id INTEGER PRIMARY KEY CHECK (id = 1), uses_dwmc TEXT, uses_dwfr TEXT,"
    " uses_dwdh TEXT, uses_addrs TEXT, uses_lxr TEXT, uses_yb TEXT)",
    "CREATE TABLE IF NOT EXISTS admin (id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " user_name TEXT NOT NULL UNIQUE COLLATE NOCASE, password TEXT)",
};

// The file's format, in SQLite's user_version: 0 kept the users' passwords as typed, 1 keeps their digests.
constexpr int kDigestedPasswords = 1;
} // namespace

QString TData::databasePath()
{
    return sys::programPath(QStringLiteral("banck.sqlite"));
}

QString TData::firstUserName()
{
    return QStringLiteral("admin");
}

TData::TData(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("Data"));
    const QString path = databasePath();
    // Checked before the connection opens, because the SQLite driver creates a missing file on
    // open and the flag would then always be false.
    const bool newFile = !QFileInfo::exists(path);
    if (newFile) {
        // Create the file readable by the user only before anything is written into it.
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            throw db::Error(QStringLiteral("无法创建数据文件 %1：%2").arg(path, f.errorString()));
        f.close();
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    db::ConnectionSpec spec;
    spec.driver = QStringLiteral("QSQLITE");
    spec.database = path;
    connName_ = QStringLiteral("banck_%1").arg(++connectionCounter);
    ADO1 = db::open(spec, connName_);
    // The tables come first, because the datasets built below select from them.
    createTables(newFile);

    // Opens a dataset on ADO1. Only when a table is given is the dataset made writable to that
    // table by its key, which autoKey marks as assigned by the database.
    auto make = [this](const char *name, const QString &sql, const QString &table = QString(),
                       const QString &key = QString(), bool autoKey = false) {
        auto *ds = new Dataset(this);
        ds->setObjectName(QString::fromLatin1(name));
        ds->open(ADO1, sql);
        if (!table.isEmpty())
            ds->setTable(table, {key}, autoKey ? key : QString());
        return ds;
    };
    ZPJE = make("ZPJE", QStringLiteral("SELECT * FROM ZPJE ORDER BY id"), QStringLiteral("ZPJE"), QStringLiteral("id"), true);
    ZPYT = make("ZPYT", QStringLiteral("SELECT * FROM YT"), QStringLiteral("yt"), QStringLiteral("ytdh"));
    SYDW = make("SYDW", QStringLiteral("SELECT * FROM USE_DW"), QStringLiteral("USE_DW"), QStringLiteral("id"));
    BANCK = make("BANCK", QStringLiteral("SELECT * FROM BANK"), QStringLiteral("bank"), QStringLiteral("bank_dh"));
    // This dataset has no table: it is a read-only list of cheque numbers for chequeNumberStored.
    zphm = make("zphm", QStringLiteral("select zphm from zpje"));
    users = make("users", QStringLiteral("select * from admin"), QStringLiteral("admin"), QStringLiteral("id"), true);
    // Every row stored from the users list passes through usersBeforePost first.
    users->setBeforePost([this](int row) { return usersBeforePost(row); });
    yh = make("yh", QStringLiteral("select * from admin"));
    addw = make("addw", QStringLiteral("select * from skdw"), QStringLiteral("skdw"), QStringLiteral("dw_dh"));
    dwh = make("dwh", QStringLiteral("select * from skdw"), QStringLiteral("skdw"), QStringLiteral("dw_dh"));
    // Published last, so a throw during construction leaves Data as it was.
    Data = this;
}

TData::~TData()
{
    // The datasets are deleted before the connection, so none of them still holds a query on it
    // when db::close removes it.
    qDeleteAll(findChildren<Dataset *>());
    ADO1 = QSqlDatabase();
    db::close(connName_);
}

// Case folding comes first, so "Secret" and "SECRET" give one digest; this is what makes the login
// ignore case.
QString TData::passwordDigest(const QString &password) { return sys::MD5Hex(password.toCaseFolded()); }

void TData::createTables(bool newFile)
{
    db::Write(ADO1).run([&] {
        {
            // The cheque program's own file is given its tables as it opens, as a workstation's settings file is.
            const db::ExemptWrites own(ADO1, db::Exemption::WorkstationFile);
            // Only the table statements run under the exemption; the inner block ends it before
            // the data writes.
            for (const char *ddl : Ddl)
                db::exec(ADO1, QString::fromUtf8(ddl));
        }
        if (newFile) {
            db::exec(ADO1, QStringLiteral("INSERT INTO admin (user_name, password) VALUES (?, ?)"),
                     {firstUserName(), passwordDigest(sys::chequeAdminPassword())});
        } else if (db::scalar(ADO1, QStringLiteral("PRAGMA user_version")).toInt() < kDigestedPasswords) {
            // A file of an older program: each password as typed becomes its digest, once.
            QList<QVariantList> rows;
            {
                // The pairs are collected and this result is closed before any UPDATE runs, so no
                // update happens while the select still reads admin. Each pair is the digest, then
                // the id, in the order the UPDATE binds them.
                db::Result q =
                    db::exec(ADO1, QStringLiteral("SELECT id, password FROM admin WHERE password IS NOT NULL"));
                while (q.next())
                    rows << QVariantList{passwordDigest(q.value(1).toString()), q.value(0)};
            }
            for (const QVariantList &r : rows)
                db::exec(ADO1, QStringLiteral("UPDATE admin SET password = ? WHERE id = ?"), r);
        }
        // Stamped on every open, new files included, so a file found at 0 is converted once and
        // reads 1 from then on.
        db::exec(ADO1, QStringLiteral("PRAGMA user_version = %1").arg(kDigestedPasswords));
    });
}

bool TData::usersBeforePost(int row)
{
    const QString field = QStringLiteral("password");
    const QVariant typed = users->value(row, field);
    const int record = users->storedIndex(row);
    // A value equal to the loaded one, or to the digest this hook already wrote for the record, is
    // stored as it is. If a post of the digested row is tried again, the digest of "abc" is
    // therefore not digested a second time.
    if (typed == users->loadedValue(row, field) || (!typed.isNull() && digested_.value(record) == typed.toString()))
        return true; // the stored digest, unchanged
    const QString password = typed.toString();
    // Returning false refuses the row, which keeps its typed value.
    if (!sys::gbkEncodable(password)) {
        ui::info(QStringLiteral("提示"), sys::passwordCharsMessage());
        return false;
    }
    const QString digest = passwordDigest(password);
    digested_.insert(record, digest);
    users->setValue(row, users->fieldIndex(field), digest);
    return true;
}

// Keys 1, 2 and 5 give 6. An empty table gives NULL, which COALESCE turns into 0, so the result is
// 1. The driver escapes both names.
int TData::nextKey(const QString &table, const QString &column) const
{
    QSqlDriver *driver = ADO1.driver();
    const QVariant v = db::scalar(ADO1, QStringLiteral("SELECT COALESCE(MAX(%1), 0) + 1 FROM %2")
                                            .arg(driver->escapeIdentifier(column, QSqlDriver::FieldName),
                                                 driver->escapeIdentifier(table, QSqlDriver::TableName)));
    return v.toInt();
}

bool TData::chequeNumberStored(const QString &number)
{
    // Re-read first, so numbers written since the last read are counted too.
    zphm->requery();
    return zphm->find(QStringLiteral("zphm"), number) >= 0;
}

} // namespace cheque
