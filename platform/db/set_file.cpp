#include "platform/db/db.h"
#include "platform/db/connection_state.h"
#include "platform/db/sqlite_direct.h"
#include "platform/sys/logging.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <sqlite3.h>

// The SQLite set file: a write goes only into the file the path still names, told by SQLite's own open file of it
// (moved, deleted or replaced) and by the identity tag in its header (overwritten in place). Nothing here opens or
// closes a descriptor of the file: closing one drops every lock the process holds on it.
namespace db {

namespace {

// Where a SQLite file's header keeps the application_id, the set's identity tag (4 bytes, big-endian).
constexpr sqlite3_int64 kTagOffset = 68;
constexpr sqlite3_int64 kHeaderSize = 100;

// SQLite's own open file of the connection's database. The set file is read only through it: closing any descriptor
// of a file drops every POSIX lock the process holds on it, SQLite's included, and another program would then take
// itself for the file's last user and remove the write-ahead log this one still writes into.
sqlite3_file *setFileOf(sqlite3 *h)
{
    sqlite3_file *f = nullptr;
    if (!h || sqlite3_file_control(h, "main", SQLITE_FCNTL_FILE_POINTER, &f) != SQLITE_OK || !f || !f->pMethods)
        return nullptr;
    return f;
}

// Whether the path no longer names the file the connection has open (moved, deleted, or another file put in its
// place); SQLite compares the path's file with its open one. False when it cannot tell.
bool fileMoved(sqlite3 *h)
{
    int moved = 0;
    return h && sqlite3_file_control(h, "main", SQLITE_FCNTL_HAS_MOVED, &moved) == SQLITE_OK && moved != 0;
}

// The identity tag in the open file's own header, read through SQLite's descriptor; 0 for a file too short to have
// a header. False when it is unreadable.
bool fileTag(sqlite3 *h, quint32 &tag)
{
    sqlite3_file *f = setFileOf(h);
    if (!f)
        return false;
    tag = 0;
    sqlite3_int64 size = 0;
    if (f->pMethods->xFileSize(f, &size) != SQLITE_OK)
        return false;
    if (size < kHeaderSize)
        return true;
    unsigned char b[4] = {};
    if (f->pMethods->xRead(f, b, 4, kTagOffset) != SQLITE_OK)
        return false;
    tag = (quint32(b[0]) << 24) | (quint32(b[1]) << 16) | (quint32(b[2]) << 8) | quint32(b[3]);
    return true;
}

quint32 randomTag() { return QRandomGenerator::global()->bounded(1u, 0x7fffffffu); }

// Whether a statement changes the database (what a check of the file must precede outside a transaction).
bool writes(const QString &sql)
{
    static const QRegularExpression first(QStringLiteral("^\\s*(\\w+)"));
    static const QRegularExpression dml(QStringLiteral("\\b(INSERT|UPDATE|DELETE|REPLACE)\\b"),
                                        QRegularExpression::CaseInsensitiveOption);
    const QString word = first.match(sql).captured(1).toUpper();
    if (word == QLatin1String("SELECT") || word == QLatin1String("PRAGMA"))
        return false;
    if (word == QLatin1String("WITH"))
        return dml.match(sql).hasMatch();
    return word == QLatin1String("INSERT") || word == QLatin1String("UPDATE") || word == QLatin1String("DELETE")
           || word == QLatin1String("REPLACE") || word == QLatin1String("CREATE") || word == QLatin1String("DROP")
           || word == QLatin1String("ALTER");
}

} // namespace

namespace detail {

// A set file without an identity tag gets one, in a write transaction of its own so that two programs opening it
// at once agree on one; a file that cannot be written now (read-only, or busy) stays without, and only whether it
// was moved is checked. Records the tag and whether the file's header holds it.
void adoptFileTag(const QSqlDatabase &db, const QString &path, ConnState &st)
{
    if (!setFileOf(sqlite::handleOf(db)))
        return;
    st.path = path;
    const OwnStatements own; // the tag is given in a write transaction of the layer's own
    QSqlQuery q(db);
    auto tagNow = [&]() -> quint32 {
        return q.exec(QStringLiteral("PRAGMA application_id")) && q.next() ? quint32(q.value(0).toLongLong()) : 0;
    };
    st.tag = tagNow();
    q.finish();
    if (st.tag == 0) {
        q.exec(QStringLiteral("PRAGMA busy_timeout=0"));
        if (q.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
            st.tag = tagNow();
            q.finish();
            bool ok = true;
            if (st.tag == 0) {
                const quint32 tag = randomTag();
                // A number made here, not a value from outside: PRAGMA takes no parameters.
                ok = q.exec(QStringLiteral("PRAGMA application_id = %1").arg(tag));
                st.tag = ok ? tag : 0;
            }
            if (!ok || !q.exec(QStringLiteral("COMMIT"))) {
                q.exec(QStringLiteral("ROLLBACK"));
                st.tag = 0;
            } else {
                q.exec(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)"));
            }
            q.finish();
        }
        q.exec(QStringLiteral("PRAGMA busy_timeout=10000"));
    }
    quint32 onDisk = 0;
    st.tagOnDisk = st.tag != 0 && fileTag(sqlite::handleOf(db), onDisk) && onDisk == st.tag;
}

// Refuses a write on a SQLite connection whose file was moved, deleted or replaced under it, in place or not.
void checkSameFile(const QSqlDatabase &db, const QString &statement)
{
    QString path;
    quint32 tag = 0;
    bool tagOnDisk = false;
    {
        QMutexLocker l(&stateMutex);
        auto it = states().find(db.connectionName());
        if (it == states().end() || it->second.path.isEmpty())
            return;
        path = it->second.path;
        tag = it->second.tag;
        tagOnDisk = it->second.tagOnDisk;
    }
    sqlite3 *const h = sqlite::handleOf(db);
    if (!h)
        return; // a closed connection: the statement fails as a lost connection, and the next use reconnects
    QString why;
    quint32 nowTag = 0;
    if (fileMoved(h)) {
        why = QStringLiteral("database file moved, deleted or replaced");
    } else if (!fileTag(h, nowTag)) {
        why = QStringLiteral("database file unreadable");
    } else if (nowTag != tag) {
        if (tag == 0 || (nowTag == 0 && !tagOnDisk)) {
            // A tag given after this connection opened, or ours not yet copied into the file: nothing replaced.
            if (tag == 0) {
                QMutexLocker l(&stateMutex);
                auto it = states().find(db.connectionName());
                if (it != states().end()) {
                    it->second.tag = nowTag;
                    it->second.tagOnDisk = nowTag != 0;
                }
            }
        } else {
            why = QStringLiteral("database file overwritten in place (identity %1, opened as %2)").arg(nowTag).arg(tag);
        }
    } else if (!tagOnDisk && tag != 0) {
        QMutexLocker l(&stateMutex);
        auto it = states().find(db.connectionName());
        if (it != states().end())
            it->second.tagOnDisk = true;
    }
    if (why.isEmpty())
        return;
    const Error e(QStringLiteral("帐套数据文件 %1 已被移动、删除或替换，本次操作没有保存；请退出程序后重新登录。").arg(path),
                  QString(), ErrorKind::Other, statement, why);
    qCWarning(lcDb).noquote() << e.cause();
    throw e;
}

// Whether a statement about to run on db needs checkWriteTarget's work: only outside a transaction, with a file to
// check.
bool needsOutsideChecks(const QSqlDatabase &db)
{
    QMutexLocker l(&stateMutex);
    auto it = states().find(db.connectionName());
    return it != states().end() && it->second.depth == 0 && !it->second.path.isEmpty();
}

// A write outside a transaction on SQLite checks the file first (a transaction checked it at its begin).
void checkWriteTarget(const QSqlDatabase &db, const QString &sql)
{
    {
        QMutexLocker l(&stateMutex);
        auto it = states().find(db.connectionName());
        if (it == states().end() || it->second.path.isEmpty() || it->second.depth > 0)
            return;
    }
    if (writes(sql))
        checkSameFile(db, sql);
}

} // namespace detail

bool renewFileIdentity(const QString &path)
{
    // Through SQLite, never a descriptor of our own: SQLite keeps the locks of any connection of this process that
    // has the file open, where closing a descriptor of ours would drop them.
    if (QFileInfo(path).size() < kHeaderSize)
        return false;
    sqlite3 *h = nullptr;
    bool ok = sqlite3_open_v2(QFile::encodeName(path).constData(), &h, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK;
    if (ok) {
        sqlite3_busy_timeout(h, 10000);
        // A number made here, not a value from outside: PRAGMA takes no parameters.
        const QByteArray sql = "PRAGMA application_id = " + QByteArray::number(randomTag());
        ok = sqlite3_exec(h, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    return sqlite3_close(h) == SQLITE_OK && ok;
}

} // namespace db
