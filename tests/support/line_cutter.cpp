#include "tests/support/line_cutter.h"

#include <QByteArray>
#include <QFile>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <set>
#include <vector>

namespace vextest {

namespace {

// The end of a simple-protocol query text ending in COMMIT (alone, or after the check that travels with it in one
// round trip), as the program sends it; the server's CommandComplete of a COMMIT carried out (a COMMIT of a failed
// transaction completes as ROLLBACK, one that a failure before it skipped does not complete); and the server's
// ReadyForQuery, the last message of its answer.
const QByteArray kCommitEnd("COMMIT\0", 7);
const QByteArray kCommitted("C\0\0\0\x0b" "COMMIT\0", 11);
const QByteArray kReady("Z\0\0\0\x05", 5);

// The ErrorResponse a server being stopped (fast) sends each session before it ends it.
QByteArray stoppingMessage()
{
    QByteArray fields;
    for (const auto &[code, text] : {std::pair{'S', "FATAL"}, std::pair{'V', "FATAL"}, std::pair{'C', "57P01"},
                                     std::pair{'M', "terminating connection due to administrator command"}})
        fields += code + QByteArray(text) + '\0';
    fields += '\0';
    const quint32 length = quint32(fields.size() + 4);
    QByteArray m(1, 'E');
    for (int shift = 24; shift >= 0; shift -= 8)
        m += char((length >> shift) & 0xff);
    return m + fields;
}
const QByteArray kStopping = stoppingMessage();

quint32 be32(const char *p)
{
    return quint32(uchar(p[0])) << 24 | quint32(uchar(p[1])) << 16 | quint32(uchar(p[2])) << 8 | quint32(uchar(p[3]));
}

// The requests for an encrypted line (TLS, GSSAPI) a client may send before its startup message: the length (8) and
// the request's code, without a type byte.
constexpr quint32 kSslRequest = 80877103;
constexpr quint32 kGssEncRequest = 80877104;

// The program's side of one connection, read message by message: tells whether what came last sent a COMMIT — a
// simple query whose text ends in COMMIT, or the run (Bind) of a statement prepared from the text COMMIT, as the
// statements the program sends together in one round trip are.
class CommitWatch {
public:
    bool feed(const char *data, ssize_t size)
    {
        buffer_.append(data, size);
        bool commit = false;
        for (;;) {
            if (startup_) {
                // The startup message, and the encryption requests before it, have no type byte.
                if (buffer_.size() < 8)
                    break;
                const quint32 length = be32(buffer_.constData());
                if (quint32(buffer_.size()) < length)
                    break;
                const quint32 code = be32(buffer_.constData() + 4);
                if (code != kSslRequest && code != kGssEncRequest)
                    startup_ = false;
                buffer_.remove(0, length);
                continue;
            }
            if (buffer_.size() < 5)
                break;
            const char type = buffer_.at(0);
            const quint32 length = be32(buffer_.constData() + 1);
            if (quint32(buffer_.size()) < 1 + length)
                break;
            const QByteArray body = buffer_.mid(5, length - 4);
            buffer_.remove(0, 1 + length);
            if (type == 'Q' && body.endsWith(kCommitEnd)) {
                commit = true;
            } else if (type == 'P') { // Parse: statement name, text, …
                const QByteArray name(body.constData());
                const QByteArray text(body.constData() + name.size() + 1);
                if (text == "COMMIT")
                    commits_.insert(name);
                else
                    commits_.erase(name);
            } else if (type == 'B') { // Bind: portal name, statement name, …
                const QByteArray portal(body.constData());
                if (commits_.count(QByteArray(body.constData() + portal.size() + 1)))
                    commit = true;
            }
        }
        return commit;
    }

private:
    QByteArray buffer_;
    bool startup_ = true;
    std::set<QByteArray> commits_; // statements prepared from COMMIT
};

int connectTo(const QString &host, int port)
{
    // A folder, as the client library takes it: the server's Unix socket in it.
    if (host.startsWith(QLatin1Char('/'))) {
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        const QByteArray path = QFile::encodeName(host + QStringLiteral("/.s.PGSQL.%1").arg(port));
        if (path.size() >= qsizetype(sizeof a.sun_path))
            return -1;
        std::memcpy(a.sun_path, path.constData(), size_t(path.size()));
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
            ::close(fd);
            return -1;
        }
        return fd;
    }
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    if (getaddrinfo(host.toUtf8().constData(), QByteArray::number(port).constData(), &hints, &found) != 0)
        return -1;
    int fd = -1;
    for (addrinfo *a = found; a && fd < 0; a = a->ai_next) {
        fd = ::socket(a->ai_family, a->ai_socktype, a->ai_protocol);
        if (fd >= 0 && ::connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
            ::close(fd);
            fd = -1;
        }
    }
    freeaddrinfo(found);
    return fd;
}

bool sendAll(int fd, const char *data, ssize_t size)
{
    while (size > 0) {
        const ssize_t n = ::send(fd, data, size_t(size), MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        data += n;
        size -= n;
    }
    return true;
}

// The relay reads the line, so it speaks no encryption, as a plain forwarder does: each request for an encrypted line
// is answered 'N' here, never passed to the server (which would answer it, and the client would then speak TLS through
// the relay), and the client goes on in the clear; a server with TLS on still accepts the plain line. Returns through
// `rest` what the client sent after its requests (its startup message, or the start of it), to be passed on; false
// when the client went or the relay stops first.
bool declineEncryption(int client, QByteArray *rest, const std::atomic<bool> &stop)
{
    QByteArray got;
    while (!stop) {
        if (got.size() >= 8) {
            const quint32 length = be32(got.constData()), code = be32(got.constData() + 4);
            if (length != 8 || (code != kSslRequest && code != kGssEncRequest)) {
                *rest = got;
                return true;
            }
            if (!sendAll(client, "N", 1))
                return false;
            got.remove(0, 8);
            continue;
        }
        pollfd p{client, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0)
            continue;
        char buffer[512];
        const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
        if (n <= 0)
            return false;
        got.append(buffer, n);
    }
    return false;
}

} // namespace

LineCutter::LineCutter(const QString &host, int port) : host_(host), serverPort_(port)
{
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    socklen_t len = sizeof a;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0
        || ::listen(listener_, 16) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr *>(&a), &len) != 0) {
        whyNot_ = QString::fromLocal8Bit(std::strerror(errno));
        if (listener_ >= 0)
            ::close(listener_);
        listener_ = -1;
        return;
    }
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { run(); });
}

LineCutter::~LineCutter()
{
    stop_ = true;
    if (thread_.joinable())
        thread_.join();
    if (listener_ >= 0)
        ::close(listener_);
}

db::ConnectionSpec LineCutter::through(db::ConnectionSpec spec) const
{
    spec.host = QStringLiteral("127.0.0.1");
    spec.port = port_;
    return spec;
}

void LineCutter::cutAfterNextCommit()
{
    cut_ = false;
    passAnswer_ = false;
    passCompletion_ = false;
    withhold_ = false;
    holdCommit_ = false;
    armed_ = true;
}

void LineCutter::cutAfterNextCommitAnswer()
{
    cut_ = false;
    passAnswer_ = true;
    passCompletion_ = false;
    withhold_ = false;
    holdCommit_ = false;
    armed_ = true;
}

void LineCutter::cutAfterNextCommitCompletion(bool serverStops)
{
    cut_ = false;
    passAnswer_ = false;
    passCompletion_ = true;
    farewell_ = serverStops;
    withhold_ = false;
    holdCommit_ = false;
    armed_ = true;
}

void LineCutter::cutAtNextCommit()
{
    cut_ = false;
    passAnswer_ = false;
    passCompletion_ = false;
    withhold_ = true;
    holdCommit_ = false;
    armed_ = true;
}

void LineCutter::holdAtNextCommit()
{
    cutAtNextCommit();
    held_ = false;
    holdCommit_ = true;
}

void LineCutter::cutAtNext(const QByteArray &text, int passing)
{
    cut_ = false;
    held_ = false;
    holdAtText_ = false;
    passing_ = passing;
    cutText_ = text;
    cutAtText_ = true;
}

void LineCutter::holdAtNext(const QByteArray &text, int passing)
{
    cutAtNext(text, passing);
    holdAtText_ = true;
}

void LineCutter::run()
{
    std::vector<std::thread> relays;
    while (!stop_) {
        pollfd p{listener_, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0)
            continue;
        const int client = ::accept(listener_, nullptr, nullptr);
        if (client >= 0 && (refusing_ || (refusingOnceCut_ && cut_)))
            ::close(client);
        else if (client >= 0)
            relays.emplace_back([this, client] { relay(client); });
    }
    for (std::thread &t : relays)
        t.join();
}

void LineCutter::relay(int client)
{
    const int server = connectTo(host_, serverPort_);
    if (server < 0) {
        ::close(client);
        return;
    }
    bool cutting = false; // the COMMIT went on: the answer is swallowed and the line dropped after it
    bool holding = false; // a statement is kept from the server: nothing more of the program's reaches it
    QByteArray swallowed;
    CommitWatch watch;
    char buffer[65536];
    QByteArray startup;
    bool open = declineEncryption(client, &startup, stop_);
    if (open) {
        watch.feed(startup.constData(), startup.size());
        open = sendAll(server, startup.constData(), startup.size());
    }
    while (open && !stop_) {
        pollfd p[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
        if (::poll(p, 2, 50) <= 0)
            continue;
        if (p[0].revents) {
            const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            if (holding)
                continue;
            if (cutAtText_ && QByteArray::fromRawData(buffer, n).contains(cutText_) && passing_.fetch_sub(1) <= 0
                && cutAtText_.exchange(false)) {
                if (holdAtText_) {
                    holding = true;
                    held_ = true;
                    continue;
                }
                cut_ = true;
                break;
            }
            if (watch.feed(buffer, n) && !cutting && armed_.exchange(false)) {
                if (holdCommit_) {
                    holding = true;
                    held_ = true;
                    continue;
                }
                if (withhold_) {
                    cut_ = true;
                    break;
                }
                cutting = true;
            }
            if (!sendAll(server, buffer, n))
                break;
        }
        if (p[1].revents) {
            const ssize_t n = ::recv(server, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            if (cutting) {
                swallowed.append(buffer, n);
                if (!swallowed.contains(kReady))
                    continue;
                if (const qsizetype committed = swallowed.indexOf(kCommitted); committed >= 0) {
                    // Marked before the answer passes: the program may look as soon as it has the answer.
                    cut_ = true;
                    if (passAnswer_)
                        sendAll(client, swallowed.constData(), swallowed.size());
                    else if (passCompletion_
                             && sendAll(client, swallowed.constData(),
                                        committed + 1 + be32(swallowed.constData() + committed + 1))
                             && farewell_)
                        sendAll(client, kStopping.constData(), kStopping.size());
                    break;
                }
                // The COMMIT was not carried out: its answer passes, and the cut waits for the next COMMIT.
                cutting = false;
                armed_ = true;
                const bool passed = sendAll(client, swallowed.constData(), swallowed.size());
                swallowed.clear();
                if (!passed)
                    break;
                continue;
            }
            if (!sendAll(client, buffer, n))
                break;
        }
    }
    ::shutdown(client, SHUT_RDWR);
    ::close(client);
    // The server's side stays until the server ends the session; what it sends goes nowhere.
    while (keepServer_ && !stop_) {
        pollfd p{server, POLLIN, 0};
        if (::poll(&p, 1, 50) > 0 && ::recv(server, buffer, sizeof buffer, 0) <= 0)
            break;
    }
    ::shutdown(server, SHUT_RDWR);
    ::close(server);
}

} // namespace vextest
