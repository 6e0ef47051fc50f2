// A PostgreSQL server of one test's own, for tests that stop and start the server under a running window (other
// test programs share the VEX_TEST_PG server and must not see it go away).
//
// The server's programs come from VEX_TEST_PG_BIN (the folder holding initdb and pg_ctl; the test scripts set it).
// While the object lives, VEX_TEST_PG names this server, so the account sets of the fixtures are made on it; the
// destructor stops the server, removes its files and gives VEX_TEST_PG its value back.
//
//   class TillRestartTest : public vextest::OnOwnServer<TillTest> {};
//   TEST_F(TillRestartTest, …) { … ASSERT_TRUE(server_->restart()); … }   // stopped and started on the same port
#pragma once
#include "tests/support/support.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

namespace vextest {

class PrivateServer {
public:
    // How the server is set up beyond the plain one: TLS on (a certificate made for the server, as packaged servers
    // ship, so that a client of libpq's default sslmode speaks TLS to it), and settings of its own ("name=value").
    struct Options {
        bool tls = false;
        QStringList settings;
    };
    PrivateServer();
    explicit PrivateServer(const Options &options);
    // A server whose role vex logs in only with this password (scram-sha-256) over the network. VEX_TEST_PG is left
    // as it was: the server is for tests of what a refused or missing password does.
    explicit PrivateServer(const QString &password);
    ~PrivateServer();
    PrivateServer(const PrivateServer &) = delete;
    PrivateServer &operator=(const PrivateServer &) = delete;

    bool running() const { return running_; }
    // Why the server is not running: no programs given, or what initdb or pg_ctl said.
    QString whyNot() const { return whyNot_; }
    // Stops the server (fast: the sessions are ended) and starts it again on the same port; false when either
    // failed (whyNot() tells).
    bool restart();
    // Stops the server (fast) or starts it again on its port; false when pg_ctl failed (whyNot() tells).
    bool stop();
    bool start();
    int port() const { return port_; }
    // The folder of the server's Unix socket (a host, as the client library takes one).
    QString socketFolder() const { return dir_ ? dir_->path() : QString(); }

private:
    void setUp(const QString &password);
    bool makeCertificate();
    bool run(const QString &program, const QStringList &args);

    std::unique_ptr<QTemporaryDir> dir_;
    QString bin_;
    int port_ = 0;
    bool running_ = false;
    QString whyNot_;
    Options options_;
    QByteArray previousSetting_;
    bool settingChanged_ = false;
};

// For a test of a line that dies: moves the program into a network of its own (own_network.h) and starts a server of
// the test's own there. The server, or nullptr and why not (the test is skipped then).
std::unique_ptr<PrivateServer> serverInOwnNetwork(QString &whyNot);

// What a workstation meets on a server of PrivateServer(password): no password anywhere, a wrong one, the right one
// with no account set on the server (neither the set's database nor the catalogue's), or the server stopped. While
// the object lives PGPASSWORD and PGPASSFILE say so (the password file named is one that does not exist), and the
// server is down for ServerDown; the destructor gives both settings back and starts the server again.
class ServerSituation {
public:
    enum Kind { NoPassword, WrongPassword, DatabaseMissing, ServerDown };
    static constexpr Kind kAll[] = {NoPassword, WrongPassword, DatabaseMissing, ServerDown};
    ServerSituation(PrivateServer &server, Kind kind, const QString &rightPassword);
    ~ServerSituation();
    ServerSituation(const ServerSituation &) = delete;
    ServerSituation &operator=(const ServerSituation &) = delete;

    const char *name() const;
    // The connection settings naming the server's database `database` as role vex.
    QString link(const QString &database = QStringLiteral("gzjxc")) const;
    // What the user is told of the cause, in words every message about it holds.
    QString cause() const;
    // The password file the situation names (it does not exist).
    QString passwordFile() const { return passFile_; }

private:
    PrivateServer &server_;
    Kind kind_;
    QByteArray password_, passFileBefore_;
    bool hadPassword_ = false, hadPassFile_ = false;
    QString passFile_;
};

// A test fixture whose account set lives on a server of the test's own: Fixture's set-up runs once that server is
// up. Skipped, saying why, without PostgreSQL or without the server's programs.
template <typename Fixture>
class OnOwnServer : public Fixture {
protected:
    // How the server is set up (a fixture of its own may want TLS or settings of its own).
    virtual PrivateServer::Options serverOptions() const { return {}; }
    void SetUp() override
    {
        if (!onPostgres())
            GTEST_SKIP() << "a server of the test's own needs PostgreSQL: VEX_TEST_PG is not set";
        server_ = std::make_unique<PrivateServer>(serverOptions());
        if (!server_->running())
            GTEST_SKIP() << server_->whyNot().toStdString();
        Fixture::SetUp();
        setUp_ = true;
    }
    void TearDown() override
    {
        if (setUp_)
            Fixture::TearDown();
        server_.reset();
    }
    std::unique_ptr<PrivateServer> server_;
    bool setUp_ = false;
};

} // namespace vextest
