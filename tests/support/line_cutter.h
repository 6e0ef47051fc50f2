// A TCP relay between the program and a PostgreSQL server that can drop the line at the worst moment: after the
// server has carried out a COMMIT and before its answer reaches the program, as a network that fails then does.
//
// The relay listens on a port of its own on 127.0.0.1 and passes every connection through to the server, in a
// thread of its own (the program's statements block the test's thread while they wait for an answer). Given the
// folder of the server's Unix socket for its host (as the client library takes a host), it reaches the server through
// that socket: a forwarder (a tunnel, a relay service, a pooler) whose own line to the server stays alive when the
// program's line to it dies, as the test's network's loopback is taken down. The relay reads what passes, so it speaks
// no TLS: it answers a client's request for an encrypted line itself, with no, and the connection goes in the clear,
// while the program's direct connections to a server with TLS on keep their TLS.
//
//   vextest::LineCutter cutter(spec.host, spec.port);
//   QSqlDatabase c = db::open(cutter.through(spec), "till");
//   cutter.cutAfterNextCommit();  … the next COMMIT is carried out, its answer never arrives …
//   EXPECT_TRUE(cutter.cut());
//
//   vextest::LineCutter forwarder(server.socketFolder(), server.port());   // its line to the server is no network's
#pragma once
#include "platform/db/db.h"

#include <QByteArray>
#include <QString>
#include <atomic>
#include <memory>
#include <thread>

namespace vextest {

class LineCutter {
public:
    LineCutter(const QString &host, int port);
    ~LineCutter();
    LineCutter(const LineCutter &) = delete;
    LineCutter &operator=(const LineCutter &) = delete;

    // False when the relay could not listen (whyNot() tells).
    bool listening() const { return listener_ >= 0; }
    QString whyNot() const { return whyNot_; }
    // The connection settings of a connection that goes through the relay.
    db::ConnectionSpec through(db::ConnectionSpec spec) const;
    // The next COMMIT a connection sends is passed on; once the server has answered it, that connection is dropped
    // on both sides without the answer. A COMMIT the server did not carry out (a statement sent before it failed)
    // passes with its answer, and the cut waits for the next one. Connections made afterwards pass through again.
    void cutAfterNextCommit();
    // As cutAfterNextCommit, but the COMMIT's answer reaches the program first: the line drops right after it, before
    // the program's next statement.
    void cutAfterNextCommitAnswer();
    // As cutAfterNextCommit, but the COMMIT's own completion reaches the program: the line drops before the rest of
    // the round trip's answer (the server's word that it is ready again), as when the server stops right after the
    // COMMIT of statements sent together. serverStops: the program first gets the farewell a server that is being
    // stopped sends each session (a fatal error, SQLSTATE 57P01); otherwise the line just drops.
    void cutAfterNextCommitCompletion(bool serverStops = true);
    // The next statement a connection sends whose text holds `text` never reaches the server: that connection is
    // dropped on both sides while the statement is on its way. Connections made afterwards pass through again.
    // passing: that many such statements go through first.
    void cutAtNext(const QByteArray &text, int passing = 0);
    // As cutAtNext, but the line stays up: the statement is kept from the server, and the program waits for its
    // answer until the server ends the connection (a server stopped meanwhile) or the test ends. held() tells when
    // the statement is kept.
    void holdAtNext(const QByteArray &text, int passing = 0);
    bool held() const { return held_.load(); }
    // The next COMMIT a connection sends never reaches the server: that connection is dropped as it sends it (with
    // whatever it sends together with it), so the server rolls its transaction back and the program waits in vain
    // for an answer.
    void cutAtNextCommit();
    // As cutAtNextCommit, but the line stays up: the COMMIT (with whatever is sent together with it) is kept from the
    // server, which meanwhile sees its session wait idle inside the transaction; what the server sends still reaches
    // the program, until the server ends the connection. held() tells when the COMMIT is kept.
    void holdAtNextCommit();
    // Whether a connection was dropped by an armed cut since it was armed.
    bool cut() const { return cut_.load(); }
    // While on, a new connection is dropped at once, as a server that is still away: a reconnection fails.
    void refuseNewConnections(bool on) { refusing_ = on; }
    // From the moment an armed cut strikes, a new connection is dropped at once: the server stays out of reach for
    // whatever the program tries after the cut.
    void refuseNewConnectionsOnceCut() { refusingOnceCut_ = true; }
    // While on, a connection dropped on the program's side keeps its line to the server, as a forwarder whose own line
    // outlives the shop's (a pooler, a relay service): the server's session lives on until the server ends it.
    void keepServerSide(bool on) { keepServer_ = on; }

private:
    void run();
    void relay(int client);

    int listener_ = -1;
    int port_ = 0;
    QString host_;
    int serverPort_ = 0;
    QString whyNot_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> armed_{false};
    std::atomic<bool> cut_{false};
    std::atomic<bool> passAnswer_{false};
    std::atomic<bool> passCompletion_{false}; // the armed cut passes the answer up to the COMMIT's completion
    std::atomic<bool> farewell_{false};       // and then the stopping server's fatal error
    std::atomic<bool> withhold_{false}; // the armed cut drops the COMMIT itself
    std::atomic<bool> holdCommit_{false}; // the armed cut keeps the COMMIT from the server, the line up
    std::atomic<bool> refusing_{false};
    std::atomic<bool> refusingOnceCut_{false};
    std::atomic<bool> keepServer_{false};
    std::atomic<bool> cutAtText_{false};
    std::atomic<bool> holdAtText_{false}; // the statement holding cutText_ is kept, the line left up
    std::atomic<bool> held_{false};
    std::atomic<int> passing_{0};         // statements holding cutText_ still to go through
    QByteArray cutText_; // written before cutAtText_ is set, read after it was seen set
    std::thread thread_;
};

} // namespace vextest
