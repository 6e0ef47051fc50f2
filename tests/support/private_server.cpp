/*
 * Runs a throwaway PostgreSQL cluster for one test. setUp checks the programs, makes a temporary
 * folder, picks a port and runs initdb. It may make a TLS certificate, then starts the server with
 * pg_ctl and, for the passwordless kind, points VEX_TEST_PG at it. Each failing step writes
 * whyNot_ and returns with running_ false, so callers only need running(). Every program goes
 * through run(), which switches to the postgres user under root. ServerSituation borrows a server,
 * rewrites PGPASSWORD and PGPASSFILE for its lifetime (and stops the server for ServerDown), and
 * restores them in its destructor.
 */
#include "tests/support/private_server.h"
#include "tests/support/own_network.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vextest {

namespace {

// A port no one listens on now: the system's choice for a socket bound to port 0.
int freePort()
{
    // A result of 0 means no port; setUp treats it as failure.
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0)
        return 0;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    int port = 0;
    // Binding to port 0 on loopback lets the system choose; getsockname reads the chosen port back
    // before the socket is closed.
    if (::bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0
        && ::getsockname(s, reinterpret_cast<sockaddr *>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    ::close(s);
    return port;
}

} // namespace

// Both passwordless constructors pass an empty password, which makes setUp choose trust
// authentication and set VEX_TEST_PG.
PrivateServer::PrivateServer() { setUp(QString()); }

PrivateServer::PrivateServer(const Options &options) : options_(options) { setUp(QString()); }

std::unique_ptr<PrivateServer> serverInOwnNetwork(QString &whyNot)
{
    // An empty reason means the process is now in its own network; any text is handed back and no
    // server is made.
    whyNot = enterOwnNetworkForPostgres();
    if (!whyNot.isEmpty())
        return nullptr;
    auto server = std::make_unique<PrivateServer>();
    if (!server->running()) {
        whyNot = server->whyNot();
        return nullptr;
    }
    return server;
}

PrivateServer::PrivateServer(const QString &password) { setUp(password); }

// Steps run in order, each one returning early on failure; the QTemporaryDir still removes its
// folder when the object goes.
void PrivateServer::setUp(const QString &password)
{
    bin_ = qEnvironmentVariable("VEX_TEST_PG_BIN");
    // Only pg_ctl is checked here; a missing initdb shows up later as run()'s failure text.
    if (bin_.isEmpty() || !QFile::exists(bin_ + QStringLiteral("/pg_ctl"))) {
        whyNot_ = QStringLiteral("VEX_TEST_PG_BIN names no folder holding initdb and pg_ctl, so this test cannot stop "
                                 "and start a PostgreSQL server of its own");
        return;
    }
    dir_ = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/vexpg-restart-XXXXXX"));
    if (!dir_->isValid()) {
        whyNot_ = QStringLiteral("no temporary folder for the server");
        return;
    }
    // Mode 0755: only the owner writes, while other users, clients of the socket among them, may
    // enter the folder.
    QFile::setPermissions(dir_->path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                            | QFileDevice::ReadGroup | QFileDevice::ExeGroup
                                            | QFileDevice::ReadOther | QFileDevice::ExeOther);
    // The server refuses to run as root: then it runs as the postgres user, which owns its folder.
    if (::geteuid() == 0) {
        const passwd *pw = ::getpwnam("postgres");
        // The folder goes to postgres so that initdb, run as that user, can create the data folder
        // inside it.
        if (!pw || ::chown(QFile::encodeName(dir_->path()).constData(), pw->pw_uid, pw->pw_gid) != 0) {
            whyNot_ = QStringLiteral("running as root without a postgres user to run the server");
            return;
        }
    }
    port_ = freePort();
    if (port_ == 0) {
        whyNot_ = QStringLiteral("no free port for the server");
        return;
    }
    // -U makes vex the cluster's superuser; UTF8 and locale C give the same encoding and sorting
    // on every machine.
    QStringList init{QStringLiteral("-D"), dir_->filePath(QStringLiteral("data")), QStringLiteral("-U"),
                     QStringLiteral("vex"), QStringLiteral("-E"), QStringLiteral("UTF8"), QStringLiteral("--locale=C")};
    if (password.isEmpty()) {
        init << QStringLiteral("--auth=trust");
    } else {
        QFile file(dir_->filePath(QStringLiteral("password")));
        // The password reaches initdb through this file, which initdb reads through --pwfile.
        if (!file.open(QIODevice::WriteOnly) || file.write(password.toUtf8() + '\n') < 0) {
            whyNot_ = QStringLiteral("no file for the role's password");
            return;
        }
        file.close();
        // ReadOther lets the postgres user read a file that root wrote.
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
        // With a password, TCP logins need scram-sha-256 while the Unix socket stays trusted.
        init << QStringLiteral("--auth-host=scram-sha-256") << QStringLiteral("--auth-local=trust")
             << QStringLiteral("--pwfile=") + file.fileName();
    }
    // run() fills whyNot_ itself, so these early returns need no text of their own.
    if (!run(QStringLiteral("initdb"), init))
        return;
    // The certificate goes into the data folder, so it can only come after initdb made that
    // folder.
    if (options_.tls && !makeCertificate())
        return;
    if (!start())
        return;
    // A password server leaves VEX_TEST_PG alone; settingChanged_ stays false, so the destructor
    // restores nothing.
    if (!password.isEmpty())
        return;
    // An unset and an empty previous value are both kept as empty, and the destructor unsets the
    // variable for either.
    previousSetting_ = qgetenv("VEX_TEST_PG");
    settingChanged_ = true;
    // Loopback host and port_ match the listen address and port that start() gives the server.
    qputenv("VEX_TEST_PG",
            QStringLiteral("Driver=QPSQL;Host=127.0.0.1;Port=%1;User=vex;Database=postgres").arg(port_).toLocal8Bit());
}

// After this body the member dir_ is destroyed, which removes the data folder and log.
PrivateServer::~PrivateServer()
{
    if (running_)
        stop();
    if (!settingChanged_)
        return;
    if (previousSetting_.isEmpty())
        qunsetenv("VEX_TEST_PG");
    else
        qputenv("VEX_TEST_PG", previousSetting_);
}

// start() runs only if the stop succeeded; the port stays port_, so connection settings made
// earlier still apply.
bool PrivateServer::restart() { return stop() && start(); }

bool PrivateServer::makeCertificate()
{
    // A self-signed certificate in the data folder, its key readable by the server's user alone (the server refuses
    // a key others may read).
    const QString data = dir_->filePath(QStringLiteral("data"));
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    // -nodes writes the key without a passphrase so the server can load it unattended; -days 2
    // makes the certificate valid for two days.
    p.start(QStringLiteral("openssl"),
            {QStringLiteral("req"), QStringLiteral("-new"), QStringLiteral("-x509"), QStringLiteral("-days"),
             QStringLiteral("2"), QStringLiteral("-nodes"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
             QStringLiteral("-subj"), QStringLiteral("/CN=localhost"), QStringLiteral("-keyout"),
             data + QStringLiteral("/server.key"), QStringLiteral("-out"), data + QStringLiteral("/server.crt")});
    // Merged channels put openssl's messages into readAll(), so they become the reason given.
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        whyNot_ = QStringLiteral("openssl: ") + QString::fromLocal8Bit(p.readAll()).trimmed() + p.errorString();
        return false;
    }
    // Under root both files must belong to the server's user, because their mode below lets only
    // the owner read them.
    for (const char *file : {"/server.key", "/server.crt"}) {
        const QByteArray path = QFile::encodeName(data + QLatin1String(file));
        if (::geteuid() == 0) {
            const passwd *pw = ::getpwnam("postgres");
            if (!pw || ::chown(path.constData(), pw->pw_uid, pw->pw_gid) != 0) {
                whyNot_ = QStringLiteral("the certificate could not be given to the server's user");
                return false;
            }
        }
        // Mode 0600 on both; the server refuses a key that others may read.
        QFile::setPermissions(QString::fromLocal8Bit(path), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    return true;
}

bool PrivateServer::start()
{
    // -k puts the Unix socket in the temporary folder, apart from any other server's; fsync=off
    // skips flushing writes to disk.
    QString settings = QStringLiteral("-p %1 -k %2 -c listen_addresses=127.0.0.1 -c fsync=off").arg(port_).arg(dir_->path());
    if (options_.tls)
        settings += QStringLiteral(" -c ssl=on");
    // Each setting becomes its own -c, e.g. "max_connections=20" appends " -c max_connections=20".
    for (const QString &s : std::as_const(options_.settings))
        settings += QStringLiteral(" -c ") + s;
    // -w makes pg_ctl wait until the server accepts connections, so running_ true means it is
    // ready.
    running_ = run(QStringLiteral("pg_ctl"),
                   {QStringLiteral("-D"), dir_->filePath(QStringLiteral("data")), QStringLiteral("-l"),
                    dir_->filePath(QStringLiteral("server.log")), QStringLiteral("-w"), QStringLiteral("-o"), settings,
                    QStringLiteral("start")});
    return running_;
}

bool PrivateServer::stop()
{
    // Fast mode ends open sessions instead of waiting for them to disconnect.
    const bool stopped = run(QStringLiteral("pg_ctl"), {QStringLiteral("-D"), dir_->filePath(QStringLiteral("data")),
                                                        QStringLiteral("-m"), QStringLiteral("fast"),
                                                        QStringLiteral("-w"), QStringLiteral("stop")});
    // A failed stop leaves running_ as it was, so the destructor still tries to stop the server.
    running_ = running_ && !stopped;
    return stopped;
}

bool PrivateServer::run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.setWorkingDirectory(dir_->path());
    const QString path = bin_ + QLatin1Char('/') + program;
    // As root the program runs through runuser as postgres, since the server refuses to run as
    // root.
    if (::geteuid() == 0)
        p.start(QStringLiteral("runuser"), QStringList{QStringLiteral("-u"), QStringLiteral("postgres"),
                                                       QStringLiteral("--"), path} + args);
    else
        p.start(path, args);
    // A two-minute timeout, a crash or a non-zero exit each count as failure; the output and
    // QProcess's error string become whyNot_.
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        whyNot_ = program + QStringLiteral(": ") + QString::fromLocal8Bit(p.readAll()).trimmed() + p.errorString();
        return false;
    }
    return true;
}

ServerSituation::ServerSituation(PrivateServer &server, Kind kind, const QString &rightPassword)
    : server_(server), kind_(kind)
{
    // Each variable's value and whether it was set at all are kept, so the destructor can tell an
    // empty value from an unset one.
    hadPassword_ = qEnvironmentVariableIsSet("PGPASSWORD");
    password_ = qgetenv("PGPASSWORD");
    hadPassFile_ = qEnvironmentVariableIsSet("PGPASSFILE");
    passFileBefore_ = qgetenv("PGPASSFILE");
    // The file is named after the port and removed first, so the password file PGPASSFILE names
    // does not exist.
    passFile_ = QDir::tempPath() + QStringLiteral("/vex-no-password-file-%1").arg(server.port());
    QFile::remove(passFile_);
    qputenv("PGPASSFILE", passFile_.toLocal8Bit());
    // DatabaseMissing and ServerDown get the right password; their failures come from the database
    // named or the stopped server.
    if (kind == NoPassword)
        qunsetenv("PGPASSWORD");
    else
        qputenv("PGPASSWORD", kind == WrongPassword ? QByteArray("not-the-password") : rightPassword.toUtf8());
    if (kind == ServerDown)
        server_.stop();
}

ServerSituation::~ServerSituation()
{
    if (hadPassword_)
        qputenv("PGPASSWORD", password_);
    else
        qunsetenv("PGPASSWORD");
    if (hadPassFile_)
        qputenv("PGPASSFILE", passFileBefore_);
    else
        qunsetenv("PGPASSFILE");
    // Only ServerDown stopped the server, so only it starts it again.
    if (kind_ == ServerDown)
        server_.start();
}

const char *ServerSituation::name() const
{
    switch (kind_) {
    case NoPassword: return "no password";
    case WrongPassword: return "a wrong password";
    case DatabaseMissing: return "no such database";
    case ServerDown: return "the server down";
    }
    // Reached only for a value outside the enum.
    return "?";
}

QString ServerSituation::link(const QString &database) const
{
    return QStringLiteral("Driver=QPSQL;Host=127.0.0.1;Port=%1;User=vex;Database=%2").arg(server_.port()).arg(database);
}

QString ServerSituation::cause() const
{
    switch (kind_) {
    // The NoPassword text ends with passFile_, the same path passwordFile() returns.
    case NoPassword: return QStringLiteral("服务器要求登录用户 vex 的密码，但本机没有找到：请把密码写入PostgreSQL 的密码文件 ") + passFile_;
    case WrongPassword: return QStringLiteral("服务器拒绝了登录用户 vex 的密码（这个密码取自环境变量 PGPASSWORD）");
    case DatabaseMissing: return QStringLiteral("服务器上没有数据库 gzjxc。");
    case ServerDown: return QStringLiteral("连接不上服务器：服务器没有运行");
    }
    return QString();
}

} // namespace vextest
