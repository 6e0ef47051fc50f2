#include "tests/support/wal_recovery.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vextest {

namespace {

// SQLite's WAL index: two copies of its header (48 bytes each), then the checkpoint record, then the lock bytes. A
// reader takes the header as whole only when both copies agree; the change counter (iChange) of the second copy sits
// 8 bytes into it. The locks: write at 120, checkpoint at 121, recovery at 122.
constexpr off_t kSecondChangeCounter = 48 + 8;
constexpr off_t kWriteLock = 120;
constexpr off_t kLocksHeld = 3;

// What the process recovering the WAL does between fork and _exit: system calls alone (the parent has threads, so
// nothing that may take a lock of the C library). It tells the parent 'y' once it holds the locks ('n' when it cannot)
// and waits until the parent closes its end of `release`.
[[noreturn]] void recover(const char *index, int ready, int release)
{
    const auto tell = [ready](char c) {
        while (write(ready, &c, 1) < 0 && errno == EINTR) {
        }
    };
    const int fd = open(index, O_RDWR);
    struct flock lock{};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = kWriteLock;
    lock.l_len = kLocksHeld;
    unsigned char counter = 0;
    if (fd < 0 || fcntl(fd, F_SETLK, &lock) != 0 || pread(fd, &counter, 1, kSecondChangeCounter) != 1) {
        tell('n');
        _exit(1);
    }
    const unsigned char changed = counter ^ 0xff;
    if (pwrite(fd, &changed, 1, kSecondChangeCounter) != 1) {
        tell('n');
        _exit(1);
    }
    tell('y');
    char c = 0;
    while (read(release, &c, 1) < 0 && errno == EINTR) {
    }
    // The index whole again, and the locks go with the process.
    [[maybe_unused]] const ssize_t restored = pwrite(fd, &counter, 1, kSecondChangeCounter);
    _exit(0);
}

} // namespace

WalRecovery::WalRecovery(const QString &set)
{
    const QByteArray index = (set + QStringLiteral("-shm")).toLocal8Bit();
    int ready[2], release[2];
    if (pipe2(ready, O_CLOEXEC) != 0 || pipe2(release, O_CLOEXEC) != 0) {
        whyNot_ = QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    child_ = fork();
    if (child_ == 0) {
        close(ready[0]);
        close(release[1]);
        recover(index.constData(), ready[1], release[0]);
    }
    close(ready[1]);
    close(release[0]);
    release_ = release[1];
    if (child_ < 0) {
        whyNot_ = QString::fromLocal8Bit(std::strerror(errno));
        close(ready[0]);
        return;
    }
    char answer = 0;
    ssize_t n = 0;
    while ((n = read(ready[0], &answer, 1)) < 0 && errno == EINTR) {
    }
    close(ready[0]);
    held_ = n == 1 && answer == 'y';
    if (!held_) {
        whyNot_ = QStringLiteral("the WAL index %1 could not be opened and locked").arg(QString::fromLocal8Bit(index));
        letGo();
    }
}

WalRecovery::~WalRecovery() { letGo(); }

void WalRecovery::letGo()
{
    if (release_ >= 0) {
        close(release_);
        release_ = -1;
    }
    if (child_ > 0) {
        while (waitpid(child_, nullptr, 0) < 0 && errno == EINTR) {
        }
        child_ = -1;
    }
    held_ = false;
}

} // namespace vextest
