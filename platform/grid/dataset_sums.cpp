// Footer sums read in the background: a task of a thread pool opens a connection of its own, sums the field over the
// dataset's statement and hands the sum to the dataset through its event loop (see Dataset::sumNow and
// BackgroundSums).
#include "platform/grid/dataset.h"
#include "platform/grid/dataset_internal.h"

#include "platform/db/pg_direct.h"
#include "platform/db/door.h"
#include "platform/db/sqlite_direct.h"
#include "platform/sys/logging.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QPointer>
#include <QSqlError>
#include <QThreadPool>
#include <libpq-fe.h>
#include <sqlite3.h>

namespace grid {

namespace {

QAtomicInt sumConnections;

// The pool the sums are read in: the application's, so it waits for its tasks before the application ends.
QThreadPool *sumPool()
{
    static QPointer<QThreadPool> pool;
    if (!pool)
        pool = new QThreadPool(QCoreApplication::instance());
    return pool;
}

} // namespace

std::optional<db::ConnectionSpec> BackgroundSums::reopened(const QSqlDatabase &db)
{
    db::ConnectionSpec spec;
    spec.driver = db.driverName();
    if (db::engineOf(db) == db::Engine::SQLite) {
        const QString path = db.databaseName();
        if (path.isEmpty() || path == QLatin1String(":memory:") || path.startsWith(QLatin1String("file:")) ||
            db.connectOptions().contains(QLatin1String("QSQLITE_OPEN_READONLY")))
            return std::nullopt;
        spec.database = path;
        return spec;
    }
    spec.host = db.hostName();
    spec.port = db.port() > 0 ? db.port() : spec.port;
    spec.database = db.databaseName();
    spec.user = db.userName();
    return spec;
}

void BackgroundSums::start(const std::shared_ptr<BackgroundSums> &sums, Job job)
{
    sumPool()->start([sums, job = std::move(job)] { sums->run(job); });
}

void BackgroundSums::interrupt(Running &r)
{
    if (r.interrupted)
        return;
    r.interrupted = true;
    if (r.lite)
        sqlite3_interrupt(r.lite);
    if (r.pg) {
        char why[256];
        PQcancel(r.pg, why, int(sizeof why));
    }
}

void BackgroundSums::newRound(quint64 round)
{
    std::lock_guard lock(mutex_);
    round_ = round;
    for (auto &[task, r] : running_)
        if (r.round != round)
            interrupt(r);
}

void BackgroundSums::detach()
{
    std::lock_guard lock(mutex_);
    ds_ = nullptr;
    for (auto &[task, r] : running_)
        interrupt(r);
}

void BackgroundSums::run(const Job &job)
{
    int task = 0;
    {
        std::lock_guard lock(mutex_);
        if (!ds_ || job.round != round_)
            return; // a sum nobody waits for any more
        task = nextTask_++;
        running_[task].round = job.round;
    }
    const QString name = QStringLiteral("vex_sum_%1").arg(sumConnections.fetchAndAddRelaxed(1));
    QVariant sum;
    QString failure;
    bool opened = false;
    try {
        const QSqlDatabase c = db::open(job.spec, name);
        opened = true;
        {
            std::lock_guard lock(mutex_);
            Running &r = running_[task];
            if (db::engineOf(c) == db::Engine::SQLite)
                r.lite = db::sqlite::handleOf(c);
            else if (pg_conn *h = db::pg::handleOf(c))
                r.pg = PQgetCancel(h);
        }
        QSqlQuery q(c);
        q.setForwardOnly(true);
        q.setNumericalPrecisionPolicy(QSql::HighPrecision);
        db::runThroughDoor(c, q, job.sql, [&](QSqlQuery &bound) {
            for (const QVariant &p : job.params)
                bound.addBindValue(p);
        });
        if (q.next())
            sum = q.value(0);
    } catch (const db::Error &e) {
        failure = e.cause();
    }
    bool interrupted = false;
    {
        std::lock_guard lock(mutex_);
        Running &r = running_[task];
        interrupted = r.interrupted;
        if (r.pg)
            PQfreeCancel(r.pg);
        running_.erase(task);
    }
    if (opened)
        db::close(name);
    std::lock_guard lock(mutex_);
    if (interrupted || !ds_)
        return;
    Dataset *ds = ds_;
    const quint64 round = job.round;
    const int field = job.field;
    // Posted while the dataset cannot go (detach waits for the lock); a post it does not live to take is dropped.
    QMetaObject::invokeMethod(
        ds, [ds, round, field, sum, failure] { ds->takeSum(round, field, sum, failure); }, Qt::QueuedConnection);
}

// ---- The dataset's side ---------------------------------------------------------------------------------------------

Dataset::SumState Dataset::sumNow(int field, std::optional<QVariant> &sum) const
{
    sum.reset();
    if (!reader_ || field < 0 || field >= int(fields_.size()) || fields_[size_t(field)].calculated)
        return SumState::Ready; // the caller sums the records
    if (const auto it = sums_.find(field); it != sums_.end()) {
        sum = it->second;
        return SumState::Ready;
    }
    if (sumFailed_.count(field))
        return SumState::Failed;
    if (summing_.count(field))
        return SumState::Waiting;
    const std::optional<db::ConnectionSpec> spec = BackgroundSums::reopened(db_);
    if (!spec) {
        // A connection that cannot be opened twice: summed on it.
        sum = sumOf(field);
        return SumState::Ready;
    }
    auto *self = const_cast<Dataset *>(this);
    if (!sumReaders_) {
        self->sumReaders_ = std::make_shared<BackgroundSums>(self);
        sumReaders_->newRound(sumRound_);
    }
    summing_.insert(field);
    BackgroundSums::start(sumReaders_, {*spec, sumStatement(field), params_, field, sumRound_});
    return SumState::Waiting;
}

void Dataset::forgetSums() const
{
    sums_.clear();
    summing_.clear();
    sumFailed_.clear();
    ++sumRound_;
    if (sumReaders_)
        sumReaders_->newRound(sumRound_);
}

void Dataset::takeSum(quint64 round, int field, const QVariant &sum, const QString &failure)
{
    if (round != sumRound_ || !reader_ || field >= int(fields_.size()))
        return;
    summing_.erase(field);
    if (failure.isEmpty()) {
        sums_[field] = sumValue(field, sum);
    } else {
        // The footer shows no sum; the log says why.
        qCWarning(lcGrid).noquote() << "the sum of" << fields_[size_t(field)].name << "could not be read:" << failure;
        sumFailed_.insert(field);
    }
    emit sumsChanged();
}

} // namespace grid
