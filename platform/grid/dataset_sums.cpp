// A list's count and footer sums read in the background: a task of a thread pool opens a connection of its own, reads
// the records' keys and sums the fields over the dataset's statement in one read snapshot, and hands them to the
// dataset through its event loop (see Dataset::countAside, Dataset::sumNow and BackgroundSums).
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
    const db::ConnectionSpec spec = db::ConnectionSpec::of(db);
    if (db::engineOf(db) == db::Engine::SQLite) {
        const QString &path = spec.database;
        if (path.isEmpty() || path == QLatin1String(":memory:") || path.startsWith(QLatin1String("file:")) ||
            db.connectOptions().contains(QLatin1String("QSQLITE_OPEN_READONLY")))
            return std::nullopt;
    }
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
            return; // a count nobody waits for any more
        task = nextTask_++;
        running_[task].round = job.round;
    }
    const QString name = QStringLiteral("vex_sum_%1").arg(sumConnections.fetchAndAddRelaxed(1));
    std::shared_ptr<RecordKeys> keys;
    std::shared_ptr<Dataset::RecordRoom> room;
    std::map<int, QVariant> sums;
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
        // The count and every sum of one moment.
        const db::ReadSnapshot moment(c);
        if (!job.keysSql.isEmpty()) {
            keys = std::make_shared<RecordKeys>();
            Dataset::readKeysOn(c, job.keysSql, job.keysParams, job.keyKinds, *keys);
        }
        // A sum that fails leaves the count standing: it and the sums after it are handed over unread, and the log
        // says why.
        QString sumFailure;
        for (const BackgroundSums::Sum &s : job.sums) {
            if (!sumFailure.isEmpty()) {
                sums[s.field] = QVariant();
                continue;
            }
            QSqlQuery q(c);
            q.setForwardOnly(true);
            q.setNumericalPrecisionPolicy(QSql::HighPrecision);
            try {
                db::runThroughDoor(c, q, s.sql, [&](QSqlQuery &bound) {
                    for (const QVariant &p : job.params)
                        bound.addBindValue(p);
                });
            } catch (const db::Error &e) {
                sumFailure = e.cause();
            }
            // A sum read is held inside a value of its own (a sum of no value is null, or even invalid).
            sums[s.field] = sumFailure.isEmpty() && q.next() ? QVariant::fromValue(q.value(0)) : QVariant();
        }
        if (!sumFailure.isEmpty())
            qCWarning(lcGrid).noquote() << "the sums of the list could not be read:" << sumFailure;
        if (keys)
            room = std::make_shared<Dataset::RecordRoom>(keys->size());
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
    // Posted while the dataset cannot go (detach waits for the lock); a post it does not live to take is dropped.
    QMetaObject::invokeMethod(
        ds,
        [ds, round, keys, room, sums = std::move(sums), failure] { ds->takeTotals(round, keys, room, sums, failure); },
        Qt::QueuedConnection);
}

// ---- The dataset's side ---------------------------------------------------------------------------------------------

bool Dataset::startTotals() const
{
    const std::optional<db::ConnectionSpec> spec = BackgroundSums::reopened(db_);
    if (!spec)
        return false;
    auto *self = const_cast<Dataset *>(this);
    // A round of its own: what an earlier round still reads is dropped.
    ++sumRound_;
    if (!sumReaders_)
        self->sumReaders_ = std::make_shared<BackgroundSums>(self);
    sumReaders_->newRound(sumRound_);
    sums_.clear();
    sumFailed_.clear();
    BackgroundSums::Job job;
    job.spec = *spec;
    job.keysSql = keysStatement(job.keysParams);
    job.keyKinds = reader_->keyKinds;
    for (const int field : fieldsToSum())
        job.sums.push_back({field, sumStatement(field)});
    job.params = params_;
    job.round = sumRound_;
    totalsPending_ = true;
    BackgroundSums::start(sumReaders_, std::move(job));
    return true;
}

std::set<int> Dataset::fieldsToSum() const
{
    std::set<int> fields = sumsWanted_;
    for (const QString &name : summedFields_) {
        const int field = fieldIndex(name);
        if (field >= 0 && !fields_[size_t(field)].calculated)
            fields.insert(field);
    }
    return fields;
}

void Dataset::countAside()
{
    freeRetired();
    if (!reader_ || counted_ >= 0 || totalsPending_ || countFailed_)
        return;
    if (reader_->keys.isEmpty() || !startTotals())
        countRecords();
}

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
    const bool asked = fieldsToSum().count(field) > 0;
    sumsWanted_.insert(field);
    if (totalsPending_ && asked)
        return SumState::Waiting;
    // Counted again with the sums: the count and the sums of the footer stay those of one moment.
    if (reader_->keys.isEmpty() || !startTotals()) {
        sum = sumOf(field);
        return SumState::Ready;
    }
    return SumState::Waiting;
}

void Dataset::forgetSums() const
{
    sums_.clear();
    sumFailed_.clear();
    totalsPending_ = false;
    ++sumRound_;
    if (sumReaders_)
        sumReaders_->newRound(sumRound_);
}

void Dataset::takeTotals(quint64 round, const std::shared_ptr<RecordKeys> &keys,
                         const std::shared_ptr<RecordRoom> &room, const std::map<int, QVariant> &sums,
                         const QString &failure)
{
    if (round != sumRound_ || !reader_)
        return;
    totalsPending_ = false;
    const bool counting = counted_ < 0;
    if (!failure.isEmpty()) {
        // The footer shows no count or sum; the log says why. A count needed later (the last record, a print) is
        // read on the dataset's connection, where a failure is the caller's to tell.
        qCWarning(lcGrid).noquote() << "the count and sums of the list could not be read:" << failure;
        if (counting)
            countFailed_ = true;
        else
            for (const int field : fieldsToSum())
                sumFailed_.insert(field);
        emit sumsChanged();
        if (counting)
            emit recordsCounted();
        return;
    }
    std::map<int, QVariant> held;
    std::set<int> unread;
    for (const auto &[field, sum] : sums)
        if (field < int(fields_.size()))
            sum.isValid() ? void(held[field] = sumValue(field, sum.value<QVariant>())) : void(unread.insert(field));
    placeKeys(std::move(*keys), held, room.get());
    if (reader_)
        sumFailed_.insert(unread.begin(), unread.end()); // the count stands; those sums show as none
    emit sumsChanged();
    emit recordsCounted();
}

} // namespace grid
