/*
 * Runs another workstation's write in a thread of its own and holds it open until this workstation
 * is seen waiting for it. The constructor waits until run() has either finished the work inside
 * its db::Write or failed. run() then stays inside the write, watching for the wait, and only
 * after that lets the write return. failure() and the destructor join the thread, so failure_ is
 * read only once run() has finished with it.
 */
#include "tests/support/other_workstation.h"
#include "platform/db/write.h"

#include <QThread>

namespace vextest {

namespace {

const QString kConnection = QStringLiteral("workstation_b");

// Returns once a lock wait is seen or after 200 polls of 20 ms (about 4 s) in any case, so the
// other write never stays open for good.
void waitForTheOther(const db::ConnectionSpec &spec)
{
    if (spec.isSqlite()) {
        QThread::msleep(500);
        return;
    }
    const QString name = QStringLiteral("workstation_b_watch");
    {
        const QSqlDatabase watch = db::open(spec, name);
        for (int i = 0; i < 200; ++i) {
            if (db::scalar(watch, QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE datname = "
                                                 "current_database() AND wait_event_type = 'Lock'"))
                    .toInt()
                > 0)
                break;
            QThread::msleep(20);
        }
    }
    db::close(name);
}

} // namespace

OtherWorkstation::OtherWorkstation(const db::ConnectionSpec &spec, std::function<void(const QSqlDatabase &)> work)
    : thread_([this, spec, work = std::move(work)] { run(spec, work); })
{
    // done_ ends the wait too, so a work or open that fails before holding_ is set does not leave
    // the constructor spinning.
    while (!holding_ && !done_)
        QThread::msleep(10);
}

OtherWorkstation::~OtherWorkstation()
{
    if (thread_.joinable())
        thread_.join();
}

QString OtherWorkstation::failure()
{
    if (thread_.joinable())
        thread_.join();
    return failure_;
}

void OtherWorkstation::run(const db::ConnectionSpec &spec, const std::function<void(const QSqlDatabase &)> &work)
{
    try {
        const QSqlDatabase c = db::open(spec, kConnection);
        db::Write(c).run([&] {
            work(c);
            // Set only after work has returned inside the write, so the constructor's caller sees
            // the work done and still uncommitted.
            holding_ = true;
            waitForTheOther(spec);
        });
    } catch (const db::Error &e) {
        failure_ = e.text();
    }
    db::close(kConnection);
    done_ = true;
}

} // namespace vextest
