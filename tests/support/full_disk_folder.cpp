/*
 * Mounts a small tmpfs on a temporary folder and fills it with one filler file until writes fail
 * with ENOSPC, so files made there meet a full disk. mount() must succeed before fill() does
 * anything. release() deletes the filler, and the destructor detaches the mount. Failures are kept
 * in whyNot_ rather than thrown.
 */
#include "tests/support/full_disk_folder.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace vextest {

namespace {
const char *const kFiller = "/filler";
}

FullDiskFolder::FullDiskFolder(qint64 roomLeft)
{
    // The default folder is 64 KiB, and it is filled only when the mount succeeded.
    if (mount(64 * 1024))
        fill(roomLeft);
}

FullDiskFolder::FullDiskFolder(Unfilled unfilled) { mount(unfilled.size); }

bool FullDiskFolder::mount(qint64 size)
{
    if (!dir_.isValid()) {
        whyNot_ = QStringLiteral("no temporary folder");
        return false;
    }
    const QByteArray where = QFile::encodeName(dir_.path());
    const QByteArray options = "size=" + QByteArray::number(size) + ",mode=0777";
    if (::mount("tmpfs", where.constData(), "tmpfs", 0, options.constData()) != 0) {
        whyNot_ = QStringLiteral("a full disk is made by mounting a small tmpfs, which this test may not do here (%1)")
                      .arg(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    size_ = size;
    mounted_ = true;
    return true;
}

bool FullDiskFolder::fill(qint64 roomLeft)
{
    if (!mounted_)
        return false;
    // Filled until the system says there is no room left.
    const int fd = ::open(QFile::encodeName(dir_.path() + QLatin1String(kFiller)).constData(),
                          O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) {
        whyNot_ = QStringLiteral("cannot fill the tmpfs");
        return false;
    }
    const QByteArray block(4096, 'x');
    off_t filled = 0;
    full_ = false;
    // The loop writes one more 4096-byte block than the size holds, so ENOSPC comes before it
    // ends: 65536/4096 = 16 gives 17 writes.
    for (qint64 i = 0; i <= size_ / block.size(); ++i) {
        const ssize_t n = ::write(fd, block.constData(), size_t(block.size()));
        if (n < 0) {
            full_ = errno == ENOSPC;
            break;
        }
        filled += n;
    }
    // Shrinking the filler by roomLeft frees that many bytes; a failed truncate reports the folder
    // as not full.
    if (full_ && roomLeft > 0 && ::ftruncate(fd, filled - off_t(roomLeft)) != 0)
        full_ = false;
    ::close(fd);
    if (!full_)
        whyNot_ = QStringLiteral("the tmpfs did not fill up");
    return full_;
}

void FullDiskFolder::release()
{
    QFile::remove(dir_.path() + QLatin1String(kFiller));
    full_ = false;
}

FullDiskFolder::~FullDiskFolder()
{
    if (mounted_)
        ::umount2(QFile::encodeName(dir_.path()).constData(), MNT_DETACH);
}

QString FullDiskFolder::path(const QString &name) const { return dir_.filePath(name); }

} // namespace vextest
