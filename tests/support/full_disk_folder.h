// A folder on a disk with no room left: a small tmpfs mounted for the test and filled up, so every write into it
// fails with ENOSPC as on a full disk. With some room left, a larger write starts and the disk fills during it. Mounting needs the right to mount (root in the test container); without it
// the folder is not there and whyNot() says so.
//
//   FullDiskFolder disk;
//   if (!disk.ready())
//       GTEST_SKIP() << disk.whyNot();
//   export to disk.path("list.xls") …
#pragma once
#include <QString>
#include <QTemporaryDir>

namespace vextest {

class FullDiskFolder {
public:
    explicit FullDiskFolder(qint64 roomLeft = 0);
    ~FullDiskFolder();
    FullDiskFolder(const FullDiskFolder &) = delete;
    FullDiskFolder &operator=(const FullDiskFolder &) = delete;

    bool ready() const { return mounted_ && full_; }
    std::string whyNot() const { return whyNot_.toStdString(); }
    // A file in the full folder.
    QString path(const QString &name) const;

private:
    QTemporaryDir dir_;
    bool mounted_ = false;
    bool full_ = false;
    QString whyNot_;
};

} // namespace vextest
