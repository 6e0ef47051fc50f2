#include "tests/support/full_disk_folder.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace vextest {

FullDiskFolder::FullDiskFolder(qint64 roomLeft)
{
    if (!dir_.isValid()) {
        whyNot_ = QStringLiteral("no temporary folder");
        return;
    }
    const QByteArray where = QFile::encodeName(dir_.path());
    if (::mount("tmpfs", where.constData(), "tmpfs", 0, "size=64k,mode=0777") != 0) {
        whyNot_ = QStringLiteral("a full disk is made by mounting a small tmpfs, which this test may not do here (%1)")
                      .arg(QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    mounted_ = true;
    // Filled until the system says there is no room left.
    const int fd = ::open((where + "/filler").constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) {
        whyNot_ = QStringLiteral("cannot fill the tmpfs");
        return;
    }
    const QByteArray block(4096, 'x');
    off_t filled = 0;
    for (int i = 0; i < 1024; ++i) {
        const ssize_t n = ::write(fd, block.constData(), size_t(block.size()));
        if (n < 0) {
            full_ = errno == ENOSPC;
            break;
        }
        filled += n;
    }
    if (full_ && roomLeft > 0 && ::ftruncate(fd, filled - off_t(roomLeft)) != 0)
        full_ = false;
    ::close(fd);
    if (!full_)
        whyNot_ = QStringLiteral("the tmpfs did not fill up");
}

FullDiskFolder::~FullDiskFolder()
{
    if (mounted_)
        ::umount2(QFile::encodeName(dir_.path()).constData(), MNT_DETACH);
}

QString FullDiskFolder::path(const QString &name) const { return dir_.filePath(name); }

} // namespace vextest
