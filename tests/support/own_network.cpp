/*
 * Gives the test program a network namespace of its own and switches its loopback on and off
 * through interface flags. The namespace is entered once per process, and the first result is kept
 * for every later call.
 */
#include "tests/support/own_network.h"
#include "tests/support/support.h"

#include <cerrno>
#include <cstring>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vextest {

bool setLoopback(bool up)
{
    const int s = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (s < 0)
        return false;
    ifreq r{};
    // The zero-initialised ifreq and the copy limit of IFNAMSIZ - 1 keep the name terminated.
    std::strncpy(r.ifr_name, "lo", IFNAMSIZ - 1);
    bool ok = ::ioctl(s, SIOCGIFFLAGS, &r) == 0;
    if (ok) {
        // The flags read just before are written back with only IFF_UP changed, so the interface's
        // other flags stay as they were.
        r.ifr_flags = short(up ? (r.ifr_flags | IFF_UP) : (r.ifr_flags & ~IFF_UP));
        ok = ::ioctl(s, SIOCSIFFLAGS, &r) == 0;
    }
    ::close(s);
    return ok;
}

QString enterOwnNetwork()
{
    // The static lambda runs once, so repeated calls never unshare a second time; each later call
    // returns the first call's answer.
    static const QString whyNot = []() -> QString {
        if (::geteuid() != 0)
            return QStringLiteral("a network namespace of its own needs root");
        if (::unshare(CLONE_NEWNET) != 0)
            return QStringLiteral("no network namespace of its own: ") + QString::fromLocal8Bit(std::strerror(errno));
        if (!setLoopback(true))
            return QStringLiteral("the namespace's loopback does not come up: ") +
                   QString::fromLocal8Bit(std::strerror(errno));
        return QString();
    }();
    return whyNot;
}

QString enterOwnNetworkForPostgres()
{
    if (!onPostgres())
        return QStringLiteral("a PostgreSQL line: VEX_TEST_PG is not set");
    return enterOwnNetwork();
}

} // namespace vextest
