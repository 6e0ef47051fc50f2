#include "tests/support/private_server.h"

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
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0)
        return 0;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    int port = 0;
    if (::bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0
        && ::getsockname(s, reinterpret_cast<sockaddr *>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    ::close(s);
    return port;
}

} // namespace

PrivateServer::PrivateServer()
{
    bin_ = qEnvironmentVariable("VEX_TEST_PG_BIN");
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
    QFile::setPermissions(dir_->path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                            | QFileDevice::ReadGroup | QFileDevice::ExeGroup
                                            | QFileDevice::ReadOther | QFileDevice::ExeOther);
    // The server refuses to run as root: then it runs as the postgres user, which owns its folder.
    if (::geteuid() == 0) {
        const passwd *pw = ::getpwnam("postgres");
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
    if (!run(QStringLiteral("initdb"), {QStringLiteral("-D"), dir_->filePath(QStringLiteral("data")),
                                        QStringLiteral("-U"), QStringLiteral("vex"), QStringLiteral("--auth=trust"),
                                        QStringLiteral("-E"), QStringLiteral("UTF8"), QStringLiteral("--locale=C")}))
        return;
    if (!start())
        return;
    previousSetting_ = qgetenv("VEX_TEST_PG");
    settingChanged_ = true;
    qputenv("VEX_TEST_PG",
            QStringLiteral("Driver=QPSQL;Host=127.0.0.1;Port=%1;User=vex;Database=postgres").arg(port_).toLocal8Bit());
}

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

bool PrivateServer::restart() { return stop() && start(); }

bool PrivateServer::start()
{
    running_ = run(QStringLiteral("pg_ctl"),
                   {QStringLiteral("-D"), dir_->filePath(QStringLiteral("data")), QStringLiteral("-l"),
                    dir_->filePath(QStringLiteral("server.log")), QStringLiteral("-w"), QStringLiteral("-o"),
                    QStringLiteral("-p %1 -k %2 -c listen_addresses=127.0.0.1 -c fsync=off").arg(port_).arg(dir_->path()),
                    QStringLiteral("start")});
    return running_;
}

bool PrivateServer::stop()
{
    const bool stopped = run(QStringLiteral("pg_ctl"), {QStringLiteral("-D"), dir_->filePath(QStringLiteral("data")),
                                                        QStringLiteral("-m"), QStringLiteral("fast"),
                                                        QStringLiteral("-w"), QStringLiteral("stop")});
    running_ = running_ && !stopped;
    return stopped;
}

bool PrivateServer::run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.setWorkingDirectory(dir_->path());
    const QString path = bin_ + QLatin1Char('/') + program;
    if (::geteuid() == 0)
        p.start(QStringLiteral("runuser"), QStringList{QStringLiteral("-u"), QStringLiteral("postgres"),
                                                       QStringLiteral("--"), path} + args);
    else
        p.start(path, args);
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        whyNot_ = program + QStringLiteral(": ") + QString::fromLocal8Bit(p.readAll()).trimmed() + p.errorString();
        return false;
    }
    return true;
}

} // namespace vextest
