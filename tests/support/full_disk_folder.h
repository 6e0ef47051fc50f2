// A folder on a disk with no room left: a small tmpfs mounted for the test and filled up, so every write into it
// fails with ENOSPC as on a full disk. With some room left, a larger write starts and the disk fills during it.
// Mounting needs the right to mount (root in the test container); without it the folder is not there and whyNot()
// says so.
//
//   FullDiskFolder disk;
//   if (!disk.ready())
//       GTEST_SKIP() << disk.whyNot();
//   export to disk.path("list.xls") …
//
// A test that needs its own files on the disk first (an account set) mounts a larger folder unfilled, puts them
// there, and fills it then:
//
//   FullDiskFolder disk(FullDiskFolder::Unfilled{4 << 20});
//   copy the set to disk.path("set.sqlite") …
//   disk.fill(roomLeft);
#pragma once
#include <QString>
#include <QTemporaryDir>

namespace vextest {

class FullDiskFolder {
public:
    struct Unfilled {
        qint64 size; // bytes
    };
    explicit FullDiskFolder(qint64 roomLeft = 0);
    explicit FullDiskFolder(Unfilled unfilled);
    ~FullDiskFolder();
    FullDiskFolder(const FullDiskFolder &) = delete;
    FullDiskFolder &operator=(const FullDiskFolder &) = delete;

    bool ready() const { return mounted_ && full_; }
    bool mounted() const { return mounted_; }
    std::string whyNot() const { return whyNot_.toStdString(); }
    // A file in the full folder.
    QString path(const QString &name) const;
    // Fills the folder up to roomLeft bytes; false (whyNot() says why) when it could not.
    bool fill(qint64 roomLeft = 0);
    // Gives the room back: the disk is no longer full.
    void release();

private:
    bool mount(qint64 size);
    QTemporaryDir dir_;
    qint64 size_ = 0;
    bool mounted_ = false;
    bool full_ = false;
    QString whyNot_;
};

} // namespace vextest
