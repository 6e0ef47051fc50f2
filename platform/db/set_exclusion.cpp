#include "platform/db/set_exclusion.h"
#include "platform/db/connection_state.h"
#include "platform/sys/logging.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace db {

namespace detail {

namespace {

// The set's advisory lock (PostgreSQL's two-number form, which no text key of dialect::advisoryLock takes).
constexpr int kLockClass = 1986357601;
constexpr int kLockObject = 1;

QString withKey(const char *sql)
{
    return QString::fromLatin1(sql).arg(kLockClass).arg(kLockObject);
}

} // namespace

// A division by zero when the share cannot be had: the transaction fails with it, before its first statement runs.
const QString kWriteGuard = withKey("SELECT 1 / pg_try_advisory_xact_lock_shared(%1, %2)::int");
const QString kShareForWrites = withKey(
    "SELECT CASE WHEN pg_try_advisory_lock_shared(%1, %2) "
    "THEN set_config('default_transaction_read_only', 'off', false) ELSE 'held' END");
const QString kEndShareForWrites =
    withKey("SELECT set_config('default_transaction_read_only', 'on', false), pg_advisory_unlock_shared(%1, %2)");
const QString kSharedOnOpen = withKey(
    "CASE WHEN pg_try_advisory_lock_shared(%1, %2) THEN set_config('default_transaction_read_only', 'off', false) "
    "ELSE set_config('default_transaction_read_only', 'on', false) END");

Error restoreUnderWay(const QString &what)
{
    return Error(restoreUnderWayText(), QStringLiteral("E21"), ErrorKind::Busy, what,
                 QStringLiteral("a restore holds the set whole"));
}

} // namespace detail

using namespace detail;

namespace {

std::function<void(const QSqlDatabase &)> heldObserver;

QString lockFileOf(const QString &sqlitePath) { return QFileInfo(sqlitePath).absoluteFilePath() + QStringLiteral("-restore"); }

// Whether the descriptor's file is the one the path names now.
bool namesFile(int fd, const QString &path)
{
    struct stat held {}, named {};
    return ::fstat(fd, &held) == 0 && ::lstat(QFile::encodeName(path).constData(), &named) == 0
        && held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

void dropLockFile(int fd, const QString &path)
{
    if (fd < 0)
        return;
    // Removed while still locked: a restore that opened it meanwhile finds its file gone from the path, and makes
    // another.
    if (namesFile(fd, path))
        QFile::remove(path);
    ::close(fd);
}

} // namespace

QString restoreUnderWayText()
{
    return QStringLiteral("帐套正在由其他工作站恢复，本次操作没有完成，也没有保存任何数据；请等恢复完成后再操作。");
}

bool metRestore(const Error &e) { return e.text() == restoreUnderWayText(); }

bool heldWhole(const QString &sqlitePath)
{
    const int fd = ::open(QFile::encodeName(lockFileOf(sqlitePath)).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    int shared;
    while ((shared = ::flock(fd, LOCK_SH | LOCK_NB)) != 0 && errno == EINTR) {
    }
    const bool held = shared != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

bool heldWhole(const QSqlDatabase &db)
{
    if (engineOf(db) == Engine::SQLite)
        return heldWhole(db.databaseName());
    return scalar(db, withKey("SELECT EXISTS (SELECT 1 FROM pg_locks WHERE locktype = 'advisory' AND database = "
                              "(SELECT oid FROM pg_database WHERE datname = current_database()) AND classid = %1 "
                              "AND objid = %2 AND objsubid = 2 AND mode = 'ExclusiveLock' AND granted "
                              "AND pid <> pg_backend_pid())"))
        .toBool();
}

SetToItself::SetToItself(const QSqlDatabase &db, const std::function<QString()> &othersText) : db_(db)
{
    if (engineOf(db_) == Engine::PostgreSQL) {
        QVariant had;
        runOwn(db_, withKey("SELECT pg_try_advisory_lock(%1, %2)"), nullptr, &had);
        if (!had.toBool())
            throw Refusal(QString(), heldWhole(db_) ? restoreUnderWayText() : othersText());
    } else {
        // The file beside the set, locked for as long as the set is held: another restore of the set is refused, and a
        // workstation that finds the set busy is told why.
        lockPath_ = lockFileOf(db_.databaseName());
        for (;;) {
            lockFile_ = ::open(QFile::encodeName(lockPath_).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
            if (lockFile_ < 0)
                throw Error(QStringLiteral("无法创建文件 %1").arg(lockPath_));
            int locked;
            while ((locked = ::flock(lockFile_, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
            }
            if (locked != 0) {
                const bool busy = errno == EWOULDBLOCK;
                ::close(lockFile_);
                lockFile_ = -1;
                if (busy)
                    throw Refusal(QString(), restoreUnderWayText());
                break; // a file system without such locks: the set is held all the same, only its reason is not told
            }
            if (namesFile(lockFile_, lockPath_))
                break;
            ::close(lockFile_); // removed by a restore that ended meanwhile
        }
        // Leaving WAL mode needs the file to itself: it fails while any other connection has it open. In exclusive
        // locking mode the lock taken for it is kept until the mode is set back.
        bool alone = false;
        try {
            execRaw(db_, QStringLiteral("PRAGMA busy_timeout = 0"));
            execRaw(db_, QStringLiteral("PRAGMA main.locking_mode = EXCLUSIVE"));
            QVariant mode;
            QSqlError busy;
            alone = runOwn(db_, QStringLiteral("PRAGMA main.journal_mode = DELETE"), &busy, &mode)
                    && mode.toString().compare(QLatin1String("delete"), Qt::CaseInsensitive) == 0;
        } catch (const Error &) {
        }
        if (!alone) {
            letGo();
            throw Refusal(QString(), othersText());
        }
    }
    qCInfo(lcDb) << "the set is held whole for a restore";
    if (heldObserver)
        heldObserver(db_);
}

SetToItself::~SetToItself()
{
    letGo();
    qCInfo(lcDb) << "the set is no longer held whole";
}

void SetToItself::letGo()
{
    try {
        if (engineOf(db_) == Engine::PostgreSQL) {
            if (db_.isOpen() && !isLost(db_))
                execRaw(db_, withKey("SELECT pg_advisory_unlock(%1, %2)"));
        } else {
            // Back to WAL mode and the normal locking mode; the next read lets go of what the exclusive mode took.
            execRaw(db_, QStringLiteral("PRAGMA main.locking_mode = NORMAL"));
            execRaw(db_, QStringLiteral("PRAGMA main.journal_mode = WAL"));
            execRaw(db_, QStringLiteral("SELECT COUNT(*) FROM sqlite_master"));
            execRaw(db_, QStringLiteral("PRAGMA busy_timeout = 10000"));
        }
    } catch (const Error &e) {
        // A PostgreSQL session that went lets go of its lock with it; a SQLite connection keeps the file until it
        // closes.
        qCWarning(lcDb).noquote() << "the set was not let go at once:" << e.cause();
    }
    dropLockFile(lockFile_, lockPath_);
    lockFile_ = -1;
}

void SetToItself::onHeld(std::function<void(const QSqlDatabase &)> observer) { heldObserver = std::move(observer); }

} // namespace db
