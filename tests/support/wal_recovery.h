// Another workstation's program recovering a SQLite set's WAL, as the first to read the set after a writer died in
// the middle of a commit: a process of its own that holds the WAL's write, checkpoint and recovery locks while the
// index of the WAL (the set's "-shm" file) does not read as whole. Every other reader of the set then waits for it,
// and is told busy (SQLITE_BUSY_RECOVERY) once its own wait for the lock runs out. When it lets go, the index is as it
// found it and the set reads as before.
#pragma once
#include <QString>
#include <sys/types.h>

namespace vextest {

class WalRecovery {
public:
    // `set`: the set's file, open in WAL mode on a connection of this process (so its index exists).
    explicit WalRecovery(const QString &set);
    ~WalRecovery();
    WalRecovery(const WalRecovery &) = delete;
    WalRecovery &operator=(const WalRecovery &) = delete;
    // Whether it holds the locks; whyNot() when it does not.
    bool held() const { return held_; }
    QString whyNot() const { return whyNot_; }
    // Ends the recovery: the index whole again, the locks let go, the process gone.
    void letGo();

private:
    pid_t child_ = -1;
    int release_ = -1; // the pipe whose end tells the process to let go
    bool held_ = false;
    QString whyNot_;
};

} // namespace vextest
