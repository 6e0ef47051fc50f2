#include "database/accountsets/backup.h"
#include "database/accountsets/accountsets.h"
#include "database/accountsets/client_sessions.h"
#include "database/accountsets/localfiles.h"
#include "database/logging.h"
#include "database/schema/schema.h"
#include "database/schema/upgrade.h"
#include "platform/db/db.h"
#include "platform/db/line_settings.h"
#include "platform/db/set_exclusion.h"
#include "platform/db/write_wall.h"
#include "platform/sys/sys.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QSqlError>
#include <QTemporaryDir>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace accountsets {

namespace {

// How long a backup waits for a table another session holds before it gives up.
constexpr int kLockWaitSeconds = 30;

// The files SQLite writes beside a database file.
constexpr const char *kCompanions[] = {"-journal", "-wal", "-shm"};

// Whether the descriptor's file is the one the path names now.
bool namesFile(int fd, const QString &path)
{
    struct stat held {}, named {};
    return ::fstat(fd, &held) == 0 && ::lstat(QFile::encodeName(path).constData(), &named) == 0
        && held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

// Why a file could not be written, in the user's words.
QString writeFailure(int error)
{
    return sys::writeFailureText(error, QString::fromLocal8Bit(std::strerror(error)));
}

void removeWithCompanions(const QString &file)
{
    QFile::remove(file);
    for (const char *suffix : kCompanions)
        QFile::remove(file + QLatin1String(suffix));
}

// The file a backup is written to before it takes the target's place, so a failed backup never spoils an earlier one:
// beside the target, named "<target>.part-<8 hex digits>", created empty and readable by its owner only before
// anything is written into it (a backup holds every bill, customer and password digest; SQLite writes into an empty
// file, pg_dump keeps its mode). While the backup runs this process holds a BSD lock (flock) on it, which tells a
// later backup to the same target that it is still being written (removeLeftScratch). SQLite's own locks on the file
// are POSIX locks: the two kinds never meet, and the descriptor is closed only once SQLite is done with the file.
// Gone out of scope before it took the target's place, it removes itself and the files SQLite writes beside it.
class Scratch {
public:
    explicit Scratch(const QString &target)
    {
        for (;;) {
            path_ = target
                + QStringLiteral(".part-%1").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
            fd_ = ::open(QFile::encodeName(path_).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            if (fd_ < 0 && errno == EEXIST)
                continue;
            if (fd_ < 0 || ::fchmod(fd_, 0600) != 0) {
                const int error = errno;
                if (fd_ >= 0) {
                    QFile::remove(path_);
                    ::close(fd_);
                }
                throw db::Error(QStringLiteral("无法创建文件 %1：%2").arg(path_, writeFailure(error)));
            }
            int locked;
            while ((locked = ::flock(fd_, LOCK_EX)) != 0 && errno == EINTR) {
            }
            // A later backup's clean-up may have taken the file between its creation and the lock, and removed it:
            // then another name. Where the file system keeps no such locks the backup goes on without one (a later
            // backup's clean-up cannot take one either, and leaves the file).
            if (locked != 0 || namesFile(fd_, path_))
                return;
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~Scratch()
    {
        if (!placed_)
            removeWithCompanions(path_);
        ::close(fd_);
    }
    Scratch(const Scratch &) = delete;
    Scratch &operator=(const Scratch &) = delete;

    QString path() const { return path_; }

    // The backup takes the target's place; it is on the disk first, so a full disk shows here, not after the rename.
    void replace(const QString &target)
    {
        for (const char *suffix : kCompanions)
            QFile::remove(path_ + QLatin1String(suffix));
        if (::fsync(fd_) != 0 || ::fchmod(fd_, 0600) != 0) {
            const int error = errno;
            throw db::Error(QStringLiteral("无法写入文件 %1：%2").arg(target, writeFailure(error)));
        }
        std::error_code ec;
        std::filesystem::rename(QFile::encodeName(path_).constData(), QFile::encodeName(target).constData(), ec);
        if (ec)
            throw db::Error(QStringLiteral("无法写入文件 %1：%2").arg(target, QString::fromLocal8Bit(ec.message().c_str())));
        placed_ = true;
    }

private:
    QString path_;
    int fd_ = -1;
    bool placed_ = false;
};

// Removes the scratch files that backups to the target left when they ended with their program (killed in the middle
// of the backup), with the files SQLite wrote beside them: those whose lock can be taken. A backup still running, in
// another program or this one, holds its lock, and its files stay.
void removeLeftScratch(const QString &target)
{
    const QFileInfo fi(target);
    const QDir folder = fi.absoluteDir();
    const QString prefix = fi.fileName() + QStringLiteral(".part-");
    static const QRegularExpression kLeft(QStringLiteral("^[0-9a-f]{8}(-journal|-wal|-shm)?$"));
    QSet<QString> scratches;
    for (const QString &name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (name.startsWith(prefix) && kLeft.match(name.mid(prefix.size())).hasMatch())
            scratches.insert(folder.filePath(name.left(prefix.size() + 8)));
    for (const QString &scratch : std::as_const(scratches)) {
        const int fd = ::open(QFile::encodeName(scratch).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0) {
            // Files SQLite wrote beside a scratch file that is gone: nothing writes them any more.
            if (errno == ENOENT)
                removeWithCompanions(scratch);
            continue;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && namesFile(fd, scratch))
            removeWithCompanions(scratch);
        ::close(fd);
    }
}

// What the user is told of a file that is not a whole backup of the engine's sets.
QString notWholeBackupText(const QString &file, db::Engine engine)
{
    const bool pg = engine == db::Engine::PostgreSQL;
    return QStringLiteral("文件 %1 不是完整的 %2 帐套备份：它可能不完整（例如复制时中断），也可能是其他文件（例如 %3 帐套的备份）。"
                          "没有恢复，帐套没有改变。")
        .arg(file, pg ? QStringLiteral("PostgreSQL") : QStringLiteral("SQLite"),
             pg ? QStringLiteral("SQLite") : QStringLiteral("PostgreSQL"));
}

// The PostgreSQL client programs, run without a shell; the password travels only in the environment.
struct PgTarget {
    QString host;
    int port = 0;
    QString user;
    QString password;
    QString database;
    QString session; // the run's own session name (client_sessions.h), for a program that connects
};

PgTarget pgTarget(const QSqlDatabase &db)
{
    PgTarget t{db.hostName(), db.port(), db.userName(), db.password(), db.databaseName(), QString()};
    if (!validDbName(t.database))
        throw db::Refusal(QString(), QStringLiteral("帐套数据库名称无效：%1").arg(t.database));
    return t;
}

// The database the client program connects to, as a connection string: the database, the line's settings
// (line_settings.h), so a line that dies under the program ends it within about a minute instead of leaving it
// waiting for ever, and the run's own session name, by which the program ends the session the run leaves behind.
QString databaseConnection(const PgTarget &t)
{
    const auto quoted = [](QString value) {
        value.replace(QLatin1String("\\"), QLatin1String("\\\\")).replace(QLatin1String("'"), QLatin1String("\\'"));
        return QLatin1Char('\'') + value + QLatin1Char('\'');
    };
    QStringList words{QStringLiteral("dbname=") + quoted(t.database)};
    for (const db::LineSetting &s : db::clientLineSettings())
        words << s.name + QLatin1Char('=') + quoted(s.value);
    if (!t.session.isEmpty())
        words << QStringLiteral("application_name=") + quoted(t.session);
    return words.join(QLatin1Char(' '));
}

QStringList connectionArgs(const PgTarget &t)
{
    QStringList args{QStringLiteral("--no-password")};
    if (!t.host.isEmpty())
        args << QStringLiteral("--host=") + t.host;
    if (t.port > 0)
        args << QStringLiteral("--port=") + QString::number(t.port);
    if (!t.user.isEmpty())
        args << QStringLiteral("--username=") + t.user;
    return args;
}

// How a client program's run ended: whether it succeeded, what it wrote out, and its own words on a failure.
struct ClientRan {
    bool ok = false;
    QByteArray output;
    QString words;
};

// Runs a client program against the set of t (or only on a file) and waits for its end. The program speaks English
// (LC_MESSAGES=C; LC_ALL and LANGUAGE, which would speak over it, are left out; LANG still gives the other categories),
// whatever the workstation's language, so that its words can go to the log and, where they tell why a backup failed,
// be read here; what it did is never decided by them. Throws db::Error only when the program cannot be started.
ClientRan runClientProgram(const QString &program, const QStringList &args, const PgTarget &t)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!t.password.isEmpty())
        env.insert(QStringLiteral("PGPASSWORD"), t.password);
    env.remove(QStringLiteral("LC_ALL"));
    env.remove(QStringLiteral("LANGUAGE"));
    env.insert(QStringLiteral("LC_MESSAGES"), QStringLiteral("C"));
    // The server gives the session up as the program's own when the line dies under it, with every lock the session
    // took. (pg_dump and pg_restore set the session's lock_timeout to 0 themselves: pg_dump has a limit of its own,
    // and a restore runs only when it holds the set whole. Each also sets idle_in_transaction_session_timeout to 0 for
    // its own session as it begins, so a dump that writes its file between statements, or a restore that reads it, is
    // never ended for waiting inside its transaction; the line's own settings stand.)
    env.insert(QStringLiteral("PGOPTIONS"), db::serverLineOptions());
    p.setProcessEnvironment(env);
    // The client program ends with this program: a back office ended in the middle of a backup or a restore leaves no
    // pg_dump writing on and no pg_restore going on to commit with nobody told (one ended before its COMMIT is rolled
    // back by the server). The signal follows the thread that starts the child, and this thread waits for the child;
    // a child whose parent ended before it asked for the signal ends at once.
    const pid_t parent = ::getpid();
    p.setChildProcessModifier([parent] {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent)
            ::raise(SIGKILL);
    });
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.start(program, args);
    if (!p.waitForStarted(30000))
        throw db::Error(QStringLiteral("无法启动 %1").arg(program));
    p.closeWriteChannel();
    ClientRan ran;
    ran.ok = p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    ran.output = p.readAllStandardOutput();
    if (!ran.ok) {
        ran.words = QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
        qCWarning(lcDatabase).noquote() << program << "failed:" << ran.words;
    }
    return ran;
}

// Runs a client program as runClientProgram does and returns what it wrote out; a failure is told in the user's
// words. A failure on a lost connection (the line died under the program, or the server ended its session) is raised
// as the connection's own loss: db goes over the same line, so it is marked lost (its next use, even the session
// setting set back when the backup ends, opens it anew instead of waiting on a dead line) and the user reads the
// program's words for a lost connection. Any other failure is given to whyFailed (when there is one), which throws
// what it can tell of it, in the user's words; else it is told as the program's failure, its words in the log.
QByteArray runClient(const QSqlDatabase &db, const QString &program, const QStringList &args, const PgTarget &t,
                     const std::function<void(const QString &words)> &whyFailed = {})
{
    const ClientRan ran = runClientProgram(program, args, t);
    if (ran.ok)
        return ran.output;
    const QString &err = ran.words;
    // The system's words for ENOSPC, in English.
    if (err.contains(QLatin1String("No space left on device")))
        throw db::Error(QStringLiteral("%1 没有成功：%2").arg(program, sys::writeFailureText(ENOSPC, err)), QString(),
                        db::ErrorKind::None, program, err);
    if (db::saysConnectionLost(err))
        // Raised as a connection failure (SQLSTATE class 08), which is what it was.
        db::raise(db, QSqlError(QString(), err, QSqlError::ConnectionError, QStringLiteral("08006")), program);
    if (whyFailed)
        whyFailed(err);
    throw db::Error(QStringLiteral("%1 没有成功（原因已记入日志）").arg(program), QString(), db::ErrorKind::None, program,
                    err);
}

// The same file as seen through any path: the folder is resolved (links, "..") and an existing file too.
QString resolvedPath(const QString &file)
{
    const QFileInfo fi(file);
    if (fi.exists())
        return fi.canonicalFilePath();
    const QString folder = QFileInfo(fi.absolutePath()).canonicalFilePath();
    return folder.isEmpty() ? fi.absoluteFilePath() : QDir(folder).filePath(fi.fileName());
}

// Files that live databases are kept in: the connection's own file, the catalogue and every set it lists, and this
// workstation's settings file, each with the companion files the engine writes beside it. A backup written over
// one of them would replace a database under its open connections.
QStringList liveDatabaseFiles(const QSqlDatabase &db)
{
    QStringList files{localfiles::workstationPath()};
    if (db::engineOf(db) == db::Engine::SQLite) {
        db::ConnectionSpec spec;
        spec.driver = QStringLiteral("QSQLITE");
        spec.database = QFileInfo(db.databaseName()).absoluteFilePath();
        files << spec.database;
        Catalogue catalogue(spec);
        files << QDir(catalogue.sqliteFolder()).filePath(QStringLiteral("msdb.sqlite"));
        try {
            for (const Entry &e : catalogue.list())
                if (validDbName(e.dbName))
                    files << catalogue.setSpec(e.dbName).sqlitePath();
        } catch (const db::Error &) {
            // An unreadable catalogue still leaves the files named above protected.
        }
    }
    QStringList out;
    for (const QString &f : std::as_const(files))
        for (const char *suffix : {"", "-wal", "-shm", "-journal"})
            out << resolvedPath(f + QLatin1String(suffix));
    return out;
}

void checkNoTransaction(const QSqlDatabase &db)
{
    if (db::inTransaction(db))
        throw db::Refusal(QString(), QStringLiteral("数据库正在处理其他事务"));
}

// How a session of another workstation is named to the user, from its row `a` of pg_stat_activity: two columns, its
// program and its machine, joined by sessionName ("vextill（192.168.1.20）"). A role without the right to read all
// statistics sees only datname, pid, usename and application_name of another role's session (the rest is NULL), so
// those decide; a session of this machine without a network address is "local".
const QString kSessionColumns = QStringLiteral(
    "COALESCE(NULLIF(a.application_name, ''), '?'), "
    "CASE WHEN a.client_port IS NULL AND a.backend_type IS NULL THEN COALESCE(a.usename, '?') "
    "ELSE COALESCE(host(a.client_addr), 'local') END");

QString sessionName(const db::Result &q, int first)
{
    return QStringLiteral("%1（%2）").arg(q.value(first).toString(), q.value(first + 1).toString());
}

// What a backup whose wait for a table ran out tells: the tables other sessions hold so that pg_dump may not read
// them (only an ACCESS EXCLUSIVE lock keeps it out), and whose sessions they are. A lock let go meanwhile names none.
QString lockedOutText(const QSqlDatabase &db)
{
    QStringList held;
    try {
        db::Result q = db::exec(db, QStringLiteral("SELECT DISTINCT c.relname, ") + kSessionColumns + QStringLiteral(
            " FROM pg_locks l JOIN pg_class c ON c.oid = l.relation LEFT JOIN pg_stat_activity a ON a.pid = l.pid "
            "WHERE l.locktype = 'relation' AND l.granted AND l.mode = 'AccessExclusiveLock' "
            "AND l.database = (SELECT oid FROM pg_database WHERE datname = current_database()) "
            "AND l.pid <> pg_backend_pid() ORDER BY 1, 2, 3"));
        while (q.next())
            held << QStringLiteral("%1 被 %2锁住").arg(q.value(0).toString(), sessionName(q, 1));
    } catch (const db::Error &e) {
        qCWarning(lcDatabase).noquote() << "the sessions holding the tables were not read:" << e.cause();
    }
    const QString waited = QStringLiteral("帐套中有表被其他工作站锁住，等了 %1 秒仍未放开，没有备份").arg(kLockWaitSeconds);
    if (held.isEmpty())
        return waited + QStringLiteral("。请稍后再备份。");
    return waited + QStringLiteral("：") + held.join(QStringLiteral("；"))
        + QStringLiteral("。请等它们的操作完成后再备份。");
}

// What stops a backup that trying later does not mend: the tables and sequences of the set's database (outside the
// system's schemas) whose rows the connection's role may not read, which pg_dump must read to back them up (one made
// there by the server's administrator, say). Empty when there are none, or when the server could not be asked.
QString unreadableText(const QSqlDatabase &db)
{
    QStringList tables;
    QString role;
    try {
        db::Result q = db::exec(db, QStringLiteral(
            "SELECT CASE WHEN n.nspname = 'public' THEN c.relname ELSE n.nspname || '.' || c.relname END, current_user "
            "FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
            "WHERE c.relkind IN ('r', 'p', 'S') AND c.relpersistence <> 't' "
            "AND n.nspname NOT IN ('pg_catalog', 'information_schema') "
            "AND (NOT has_schema_privilege(n.oid, 'USAGE') OR NOT has_table_privilege(c.oid, 'SELECT')) ORDER BY 1"));
        while (q.next()) {
            tables << q.value(0).toString();
            role = q.value(1).toString();
        }
    } catch (const db::Error &e) {
        qCWarning(lcDatabase).noquote() << "the tables the role may not read were not read:" << e.cause();
    }
    if (tables.isEmpty())
        return QString();
    return QStringLiteral("帐套的数据库用户 %1 没有读取表 %2 的权限，没有备份。请服务器的管理员给这个用户读取它们的权限，"
                          "或把它们移出帐套的数据库，然后再备份。")
        .arg(role, tables.join(QStringLiteral("、")));
}

// A restore replaces what every workstation works on: tills still selling would lose their sales and draw bill
// numbers again. It needs the set to itself. The sessions of other workstations on a PostgreSQL set's database, every
// one but this one's; a session shown as no client (a background worker) is left out.
QStringList otherWorkstations(const QSqlDatabase &db)
{
    QStringList others;
    db::Result q = db::exec(db, QStringLiteral("SELECT ") + kSessionColumns + QStringLiteral(
        " FROM pg_stat_activity a WHERE a.datname = current_database() AND a.pid <> pg_backend_pid() "
        "AND COALESCE(a.backend_type, 'client backend') = 'client backend' ORDER BY 1, 2"));
    while (q.next())
        others << sessionName(q, 0);
    return others;
}

QString othersText(const QStringList &others)
{
    if (others.isEmpty())
        return QStringLiteral("还有其他工作站正在使用本帐套。请先关闭它们再恢复。");
    return QStringLiteral("还有其他工作站连接着本帐套：%1。请先关闭它们再恢复。").arg(others.join(QStringLiteral("、")));
}

// The schema version a PostgreSQL archive holds, read from its db_version rows without restoring anything; 0 when
// the archive has none.
int archiveVersion(const QSqlDatabase &db, const QString &source, const PgTarget &t)
{
    const QString dump = QString::fromUtf8(runClient(db, QStringLiteral("pg_restore"),
        {QStringLiteral("--data-only"), QStringLiteral("--table=db_version"), QStringLiteral("--file=-"), source}, t));
    int version = 0;
    bool inCopy = false;
    for (const QString &line : dump.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("COPY ")) && line.contains(QLatin1String("db_version"))) {
            inCopy = true;
            continue;
        }
        if (inCopy && line == QLatin1String("\\."))
            break;
        if (inCopy)
            version = qMax(version, line.section(QLatin1Char('\t'), 0, 0).toInt());
    }
    return version;
}

// A SQLite backup made before an upgrade: a private copy of it brought to this program's version, which the
// restore then reads. The copy lives in dir.
QString upgradedCopy(const QString &source, const QTemporaryDir &dir)
{
    const QString copy = dir.filePath(QStringLiteral("restore.sqlite"));
    if (!QFile::copy(source, copy) || !sys::makeOwnerOnly(copy))
        throw db::Error(QStringLiteral("无法复制文件 %1").arg(source));
    const QString name = QStringLiteral("vex_restore_upgrade");
    try {
        QSqlDatabase c = db::open(QStringLiteral("Driver=QSQLITE;Database=") + copy, name);
        upgrade::run(c);
    } catch (...) {
        db::close(name);
        throw;
    }
    db::close(name);
    return copy;
}

// The archive format a PostgreSQL custom-format backup is written in, from its header: its major and minor number,
// and its revision where it has one ("1.14", "1.12.1"); empty when the file is none.
QString archiveFormat(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    const QByteArray head = f.read(8);
    if (head.size() < 8 || !head.startsWith("PGDMP"))
        return QString();
    const QString format = QStringLiteral("%1.%2").arg(quint8(head[5])).arg(quint8(head[6]));
    return quint8(head[7]) == 0 ? format : format + QStringLiteral(".%1").arg(quint8(head[7]));
}

// Whether format a is later than b (both as archiveFormat gives them).
bool laterFormat(const QString &a, const QString &b)
{
    const QStringList x = a.split(QLatin1Char('.')), y = b.split(QLatin1Char('.'));
    for (int i = 0; i < 3; ++i)
        if (x.value(i).toInt() != y.value(i).toInt())
            return x.value(i).toInt() > y.value(i).toInt();
    return false;
}

// The archive format this workstation's client programs write (and the latest its pg_restore reads): that of a
// backup of the definition of the set's table db_version, made now. Empty when it could not be made.
QString ownArchiveFormat(const QSqlDatabase &db, const PgTarget &target)
{
    QTemporaryDir dir;
    if (!dir.isValid())
        return QString();
    PgTarget t = target;
    const ClientRun run = startClientRun(db, QStringLiteral("pg_dump"));
    t.session = run.name;
    const QString probe = dir.filePath(QStringLiteral("format.backup"));
    QStringList args{QStringLiteral("--format=custom"), QStringLiteral("--schema-only"),
                     QStringLiteral("--table=db_version"), QStringLiteral("--file=") + probe};
    args << connectionArgs(t) << databaseConnection(t);
    if (!runClientProgram(QStringLiteral("pg_dump"), args, t).ok) {
        endClientSession(db, run);
        return QString();
    }
    return archiveFormat(probe);
}

// What the restore of a PostgreSQL set found it did, once its client program failed.
enum class Restored { Yes, No, Unknown };

// A mark of the live set that only a committed restore takes away: the identity of its table db_version, which
// pg_restore --clean drops and makes anew from the backup in its one transaction (the backup holds every table of the
// set, db_version among them: its version was read from it). Empty when the set has none.
QString liveSetMark(const QSqlDatabase &db)
{
    return db::scalar(db, QStringLiteral("SELECT CAST(CAST(to_regclass('db_version') AS oid) AS text)")).toString();
}

// Whether the restore whose run ended `end` replaced the set, read from what the server holds: the live set's mark
// still there, nothing was restored; gone, the restore was committed. Only once the run's session has left the server
// is that final; a session still there, or a server that cannot be reached, leaves it unknown.
Restored restoredByMark(const QSqlDatabase &db, const QString &mark, ClientSessionEnd end)
{
    if (mark.isEmpty() || (end != ClientSessionEnd::Gone && end != ClientSessionEnd::Ended))
        return Restored::Unknown;
    const QString name = QStringLiteral("restore_mark");
    Restored found = Restored::Unknown;
    try {
        const QSqlDatabase c = db::open(db::ConnectionSpec::of(db), name);
        found = db::scalar(c, QStringLiteral("SELECT EXISTS (SELECT 1 FROM pg_class WHERE oid = CAST(? AS oid))"),
                           {mark})
                        .toBool()
                    ? Restored::No
                    : Restored::Yes;
    } catch (const db::Error &e) {
        qCWarning(lcDatabase).noquote() << "whether the set was restored was not read:" << e.cause();
    }
    if (QSqlDatabase::contains(name))
        db::close(name);
    return found;
}

void restorePostgres(const QSqlDatabase &db, const QString &source)
{
    PgTarget t = pgTarget(db);
    // Is it a whole archive, of an account set this program reads? pg_restore reads all of it into nothing, on this
    // workstation alone: a file cut short or of another kind fails here, before anything on the server is touched.
    // An archive in a later format than this workstation's pg_restore reads is whole, perhaps, but not readable here.
    const auto notWhole = [&](const QString &) {
        const QString format = archiveFormat(source);
        if (!format.isEmpty()) {
            const QString own = ownArchiveFormat(db, t);
            if (!own.isEmpty() && laterFormat(format, own))
                throw db::Refusal(QString(), QStringLiteral(
                    "文件 %1 是较新版本的 PostgreSQL 程序（pg_dump）做的备份（格式 %2），本机的 pg_restore 只能读格式 %3"
                    "及以前的备份，读不了它。请在本机安装与做备份的工作站相同或更新版本的 PostgreSQL 客户端程序，然后再恢复。"
                    "没有恢复，帐套没有改变。")
                    .arg(source, format, own));
        }
        throw db::Refusal(QString(), notWholeBackupText(source, db::Engine::PostgreSQL));
    };
    runClient(db, QStringLiteral("pg_restore"), {QStringLiteral("--file=/dev/null"), source}, t, notWhole);
    const int version = archiveVersion(db, source, t);
    if (version <= 0)
        throw db::Refusal(QString(), notWholeBackupText(source, db::Engine::PostgreSQL));
    if (version > upgrade::programVersion())
        throw db::Refusal(QString(), upgrade::newerMessage(source, version));
    if (version < upgrade::programVersion())
        throw db::Refusal(QString(), QStringLiteral(
            "文件 %1 是升级前（第 %2 版）帐套的备份，本程序是第 %3 版。请这样恢复：用 pg_restore 把它恢复到一个新数据库，"
            "再运行 vexdb upgrade <新数据库名> 把它升级，然后用 vexdb use <新数据库名> 把它设为当前帐套。")
                        .arg(source).arg(version).arg(upgrade::programVersion()));

    // A session this workstation's own earlier run left is no other workstation.
    endLeftClientSessions(db);
    // Held whole before the check: a workstation that connects after it finds the set held, and stores nothing.
    const db::SetToItself whole(db, [&] { return othersText(otherWorkstations(db)); });
    if (const QStringList others = otherWorkstations(db); !others.isEmpty())
        throw db::Refusal(QString(), othersText(others));
    const QString mark = liveSetMark(db);

    QStringList args{QStringLiteral("--clean"), QStringLiteral("--if-exists"), QStringLiteral("--single-transaction"),
                     QStringLiteral("--exit-on-error"), QStringLiteral("--no-owner"),
                     QStringLiteral("--no-privileges")};
    const ClientRun run = startClientRun(db, QStringLiteral("pg_restore"));
    t.session = run.name;
    args << connectionArgs(t) << QStringLiteral("--dbname=") + databaseConnection(t) << source;
    const ClientRan ran = runClientProgram(QStringLiteral("pg_restore"), args, t);
    if (ran.ok)
        return;
    // What the restore did is read from the server, whatever pg_restore said and in whatever words: its session is
    // ended first (behind a forwarder it may outlive pg_restore, with every table of the set locked, or be committing
    // still), then the live set's mark tells. pg_restore's words only say why, where they tell of a lost line.
    switch (restoredByMark(db, mark, endClientSession(db, run))) {
    case Restored::Yes:
        qCInfo(lcDatabase) << "pg_restore did not end well, but the set was restored";
        return;
    case Restored::No:
        throw db::Error(db::saysConnectionLost(ran.words)
                            ? QStringLiteral("恢复时与数据库服务器的连接断开：帐套没有恢复，仍是恢复前的样子。"
                                             "请重新登录后再恢复一次。")
                            : QStringLiteral("pg_restore 没有成功（原因已记入日志）：帐套没有恢复，仍是恢复前的样子。"),
                        QString(), db::ErrorKind::None, QStringLiteral("pg_restore"), ran.words);
    case Restored::Unknown:
        break;
    }
    throw db::Error(QStringLiteral(
        "恢复没有正常结束，无法确定帐套是否已经恢复：帐套可能已经恢复成备份中的内容，也可能仍是恢复前的样子。"
        "请重新登录后查看帐套（例如最近的单据）是否已是备份中的内容，不是则请再恢复一次。"),
        QString(), db::ErrorKind::CommitUnknown, QStringLiteral("pg_restore"), ran.words);
}

// SQLite: the backup's rows replace the rows of every table of the schema, in one transaction on the live connection;
// the table and column names come from the schema definition. A backup of an older version is first brought to this
// one, in a private copy.
void restoreSqlite(const QSqlDatabase &db, const QString &source)
{
    QTemporaryDir scratch;
    // The file attached as vex_restore, and the set's version it holds (0: none). A file that is not a whole SQLite
    // database (cut short, of another kind) is refused before anything of the set is touched: SQLite reads every page
    // of it and finds it damaged (SQLITE_CORRUPT) or no database (SQLITE_NOTADB).
    const auto attachedVersion = [&](const QString &file) {
        bool whole = false;
        try {
            db::exec(db, QStringLiteral("ATTACH DATABASE ? AS vex_restore"), {file});
            whole = db::scalar(db, QStringLiteral("PRAGMA vex_restore.quick_check(1)")).toString()
                    == QLatin1String("ok");
        } catch (const db::Error &e) {
            const int primary = e.nativeCode().toInt() & 0xff;
            if (primary != 11 && primary != 26)
                throw;
        }
        if (!whole)
            throw db::Refusal(QString(), notWholeBackupText(source, db::Engine::SQLite));
        try {
            return db::scalar(db, QStringLiteral("SELECT MAX(version) FROM vex_restore.db_version")).toInt();
        } catch (const db::Error &) {
            return 0;
        }
    };
    try {
        const int version = attachedVersion(source);
        if (version <= 0)
            throw db::Refusal(QString(), notWholeBackupText(source, db::Engine::SQLite));
        if (version > schema::version())
            throw db::Refusal(QString(), upgrade::newerMessage(source, version));
        if (version < schema::version()) {
            db::exec(db, QStringLiteral("DETACH DATABASE vex_restore"));
            if (attachedVersion(upgradedCopy(source, scratch)) != schema::version())
                throw db::Error(QStringLiteral("文件 %1 没能升级到本版本").arg(source));
        }
        // Held whole from the check that no other program has the file open to the end of the replacement.
        const db::SetToItself whole(db, [] { return othersText({QStringLiteral("本机的其他程序")}); });
        db::Transaction tx(db);
        for (const schema::Table &table : schema::tables()) {
            QStringList cols;
            for (const schema::Column &c : table.columns)
                cols << c.name;
            const QString list = cols.join(QStringLiteral(", "));
            db::exec(db, QStringLiteral("DELETE FROM main.") + table.name);
            db::exec(db, QStringLiteral("INSERT INTO main.%1 (%2) SELECT %2 FROM vex_restore.%1").arg(table.name, list));
        }
        tx.commit();
    } catch (...) {
        QSqlQuery q(db);
        q.exec(QStringLiteral("DETACH DATABASE vex_restore"));
        throw;
    }
    db::exec(db, QStringLiteral("DETACH DATABASE vex_restore"));
}

} // namespace

void backupDatabase(const QSqlDatabase &db, const QString &file)
{
    const db::ExemptWrites tools(db, db::Exemption::AccountSetTools);
    checkNoTransaction(db);
    endLeftClientSessions(db);
    const QString target = QFileInfo(file).absoluteFilePath();
    if (liveDatabaseFiles(db).contains(resolvedPath(target)))
        throw db::Refusal(QString(),
                          QStringLiteral("%1 是正在使用的帐套数据库文件，不能用作备份文件，请另选文件名").arg(target));
    removeLeftScratch(target);
    Scratch scratch(target);
    if (db::engineOf(db) == db::Engine::SQLite) {
        db::exec(db, QStringLiteral("VACUUM INTO ?"), {scratch.path()});
        // The backup is a file of its own: copied over the set in place, the set's programs tell it apart.
        if (!db::renewFileIdentity(scratch.path()))
            throw db::Error(QStringLiteral("无法写入文件 %1").arg(scratch.path()));
    } else {
        PgTarget t = pgTarget(db);
        const ClientRun run = startClientRun(db, QStringLiteral("pg_dump"));
        t.session = run.name;
        // pg_dump waits at most kLockWaitSeconds for each table another session holds, then fails (it sets the server's
        // lock_timeout to 0 itself).
        QStringList args{QStringLiteral("--format=custom"), QStringLiteral("--no-owner"),
                         QStringLiteral("--no-privileges"), QStringLiteral("--file=") + scratch.path(),
                         QStringLiteral("--lock-wait-timeout=%1").arg(kLockWaitSeconds * 1000)};
        args << connectionArgs(t) << databaseConnection(t);
        QElapsedTimer ran;
        ran.start();
        try {
            runClient(db, QStringLiteral("pg_dump"), args, t, [&](const QString &words) {
                const QString unreadable = unreadableText(db);
                if (!unreadable.isEmpty())
                    throw db::Error(unreadable, QString(), db::ErrorKind::None, QStringLiteral("pg_dump"), words);
                // Its wait for a table ran out: pg_dump failed at its LOCK TABLE (its own words) once the whole limit
                // had passed (it bounds the wait with a statement timeout; taking a free table's lock takes no time).
                if (words.contains(QLatin1String("Query was: LOCK TABLE")) && ran.elapsed() >= kLockWaitSeconds * 1000)
                    throw db::Error(lockedOutText(db), QString(), db::ErrorKind::Busy, QStringLiteral("pg_dump"), words);
            });
        } catch (const db::Error &) {
            // pg_dump's session may outlive it behind a forwarder, idle inside its transaction: every later restore
            // would be refused for it.
            endClientSession(db, run);
            throw;
        }
    }
    scratch.replace(target);
}

void restoreDatabase(const QSqlDatabase &db, const QString &file)
{
    const db::ExemptWrites tools(db, db::Exemption::AccountSetTools);
    checkNoTransaction(db);
    const QString source = QFileInfo(file).absoluteFilePath();
    if (!QFileInfo(source).isFile() || !QFileInfo(source).isReadable())
        throw db::Error(QStringLiteral("无法读取文件 %1").arg(source));
    // The file is read whole and judged first, on this workstation alone; then the set is held whole (no other
    // workstation stores anything in it) from the check that it is free to the restore's end (set_exclusion.h).
    if (db::engineOf(db) == db::Engine::PostgreSQL)
        restorePostgres(db, source);
    else
        restoreSqlite(db, source);
}

} // namespace accountsets
