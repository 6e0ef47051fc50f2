// Another workstation's write held open on a connection of its own, in a thread, while this workstation acts: it
// commits once this workstation is seen waiting for it (PostgreSQL: a session of the database waits on a lock;
// SQLite: a moment, as its writer waits for the file's lock whenever it got there).
#pragma once
#include "platform/db/db.h"

#include <QSqlDatabase>
#include <QString>
#include <atomic>
#include <functional>
#include <thread>

namespace vextest {

class OtherWorkstation {
public:
    // Runs work in one db::Write on a connection of its own and returns once the work is done and held uncommitted
    // (or failed).
    OtherWorkstation(const db::ConnectionSpec &spec, std::function<void(const QSqlDatabase &)> work);
    ~OtherWorkstation();
    // The other write's failure, where it had one, once it is over (committed or not).
    QString failure();

private:
    void run(const db::ConnectionSpec &spec, const std::function<void(const QSqlDatabase &)> &work);
    std::atomic<bool> holding_ = false, done_ = false;
    QString failure_;
    std::thread thread_;
};

} // namespace vextest
