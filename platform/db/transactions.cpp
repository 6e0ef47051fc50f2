#include "platform/db/db.h"
#include "platform/db/connection_state.h"
#include "platform/db/sqlite_direct.h"
#include "platform/sys/logging.h"

#include <QSqlQuery>
#include <sqlite3.h>
#include <utility>

// Transactions and their commit: begin, commit and rollback (nested ones as savepoints), the savepoints of procedure
// calls, and which call the COMMIT follows. Every COMMIT's own answer is read: a refusal there saved nothing, a lost
// answer leaves the outcome unknown.
namespace db {

namespace detail {

const QList<Statement> kCommitStatements{
    {QStringLiteral("SELECT 1 / (COALESCE(current_setting('vex.tx', true), '') = 'open')::int"), {}},
    {QStringLiteral("COMMIT"), {}}};

int depth(const QSqlDatabase &db)
{
    QMutexLocker l(&stateMutex);
    auto it = states().find(db.connectionName());
    return it == states().end() ? 0 : it->second.depth;
}

void setDepth(const QSqlDatabase &db, int d)
{
    QMutexLocker l(&stateMutex);
    ConnState &st = states()[db.connectionName()];
    st.depth = qMax(d, 0);
    // A transaction level that ends or begins releases, or nests over, a call savepoint held at the old depth.
    st.heldCall = 0;
}

FinalStep::FinalStep(const QSqlDatabase &db) : name_(db.connectionName())
{
    QMutexLocker l(&stateMutex);
    ConnState &st = states()[name_];
    // Only the COMMIT of the connection's outermost transaction ends the write; inside another, its end is a
    // savepoint's release and the caller's work goes on.
    marked_ = st.depth == 1 && st.calls.isEmpty() && !st.finalStep;
    if (marked_)
        st.finalStep = true;
}

FinalStep::~FinalStep()
{
    if (!marked_)
        return;
    QMutexLocker l(&stateMutex);
    auto it = states().find(name_);
    if (it != states().end())
        it->second.finalStep = false;
}

void enterCall(const QSqlDatabase &db, bool own)
{
    QMutexLocker l(&stateMutex);
    ConnState &st = states()[db.connectionName()];
    // A call in a transaction of its own commits right after it; a call made directly in a write's final step is
    // followed by that write's COMMIT alone. A call inside another call is followed by the rest of that one.
    st.calls.append(own || (st.finalStep && st.calls.isEmpty()));
}

void leaveCall(const QSqlDatabase &db)
{
    QMutexLocker l(&stateMutex);
    auto it = states().find(db.connectionName());
    if (it != states().end() && !it->second.calls.isEmpty())
        it->second.calls.removeLast();
}

} // namespace detail

using namespace detail;

namespace {

// Whether a finished call's savepoint is held at depth d (the newest savepoint of the connection); it is no longer
// held afterwards: the caller releases or nests over it.
bool takeHeldCall(const QSqlDatabase &db, int d)
{
    QMutexLocker l(&stateMutex);
    ConnState &st = states()[db.connectionName()];
    const bool held = d > 0 && st.heldCall == d;
    st.heldCall = 0;
    return held;
}

void holdCall(const QSqlDatabase &db, int d)
{
    QMutexLocker l(&stateMutex);
    states()[db.connectionName()].heldCall = d;
}


Error refusedMix(const QString &statement)
{
    return Error(QStringLiteral("数据库事务被混用：连接上的事务不是由本程序的事务管理开始或结束的"), QString(), ErrorKind::None,
                 statement, QString());
}

} // namespace

bool commitFollows(const QSqlDatabase &db)
{
    QMutexLocker l(&stateMutex);
    auto it = states().find(db.connectionName());
    return it != states().end() && !it->second.calls.isEmpty() && it->second.calls.last();
}

// ---- Transactions --------------------------------------------------------------------------------------------------

void begin(const QSqlDatabase &db)
{
    ensureUsable(db);
    const int d = depth(db);
    if (d > 0) {
        const QString savepoint = QStringLiteral("SAVEPOINT tx_%1").arg(d);
        execRaw(db, takeHeldCall(db, d) ? kCallRelease + QStringLiteral("; ") + savepoint : savepoint);
        setDepth(db, d + 1);
        return;
    }
    if (engineOf(db) == Engine::SQLite) {
        checkSameFile(db, QStringLiteral("BEGIN"));
        QSqlError failure;
        if (!runOwn(db, QStringLiteral("BEGIN IMMEDIATE"), &failure)) {
            // A BEGIN that fails leaves the connection outside a transaction; one inside after it found one open.
            if (sqlite3 *h = sqlite::handleOf(db); h && !sqlite3_get_autocommit(h))
                throw refusedMix(QStringLiteral("BEGIN IMMEDIATE"));
            raise(db, failure, QStringLiteral("BEGIN IMMEDIATE"));
        }
    } else {
        // A transaction already open on the connection (one begun by QSqlDatabase::transaction()) is refused instead
        // of nested silently. The client library knows, unless a result of Qt's is still being read: then a
        // transaction-local marker set before BEGIN tells, as it survives only in a transaction that was open.
        const pg::TxState state = pg::transactionState(pg::handleOf(db));
        if (state == pg::TxState::Open)
            throw refusedMix(QStringLiteral("BEGIN"));
        // Every write transaction waits at most the lock timeout for a row another workstation holds (E21).
        // Its kept statements run on their generic plans: they look rows up by key, and where one goods holds far
        // more rows than the others (a lens goods' emptied batches) the server would otherwise plan such a
        // statement anew on every run, which costs more than the run. A statement over many rows that needs
        // plans for its values sets plan_cache_mode back (the report procedures do). The marker set "open" tells
        // the commit that the transaction is still this one.
        const QString settings = kBeginSettings
                                 + QStringLiteral("set_config('lock_timeout', '%1ms', true), "
                                                  "set_config('plan_cache_mode', 'force_generic_plan', true)")
                                       .arg(lockTimeout());
        // The session's transactions are read-only; a Write's, or one under an exemption, may write.
        const QString &beginText = writesPass(db) ? kBeginWrite : kBegin;
        if (state == pg::TxState::None) {
            // BEGIN and the settings go to the server with the transaction's first statement (which decides then
            // whether it may write, takeHeld).
            holdStatements(db, {{kBegin, {}}, {settings, {}}});
        } else {
            execRaw(db, QStringLiteral("SELECT set_config('vex.tx', 'probe', true)"));
            execRaw(db, beginText);
            QVariant marker;
            runOwn(db, settings, nullptr, &marker);
            if (marker.toString() == QLatin1String("probe"))
                throw refusedMix(QStringLiteral("BEGIN"));
            if (&beginText == &kBeginWrite) {
                // The transaction's share of the set (set_exclusion.h); it is the layer's, so a refusal rolls it
                // back with the layer's depth set.
                setDepth(db, 1);
                try {
                    execRaw(db, kWriteGuard);
                } catch (...) {
                    rollback(db);
                    throw;
                }
                return;
            }
        }
    }
    setDepth(db, 1);
}

namespace {

// The answer of a COMMIT sent with a last step's statements (runGuarded), taken off the connection.
std::optional<ConnState::SentCommit> takeSentCommit(const QSqlDatabase &db)
{
    QMutexLocker l(&stateMutex);
    auto it = states().find(db.connectionName());
    if (it == states().end() || !it->second.sentCommit)
        return std::nullopt;
    sentCommits.fetchAndSubRelaxed(1);
    return std::exchange(it->second.sentCommit, std::nullopt);
}

// What a COMMIT's answer says: saved (the transaction ends), refused (rolled back, raised) or unknown (the line went
// with the answer: CommitUnknown).
void finishCommit(const QSqlDatabase &db, bool ok, const QSqlError &failure)
{
    const bool pg = engineOf(db) == Engine::PostgreSQL;
    if (!ok) {
        const QSqlError e = failure;
        if (pg && e.nativeErrorCode() == QLatin1String("22012")) {
            setDepth(db, 0);
            throw refusedMix(QStringLiteral("COMMIT"));
        }
        // SQLite: a COMMIT refused as a plain error (no I/O or disk failure, which may roll back by themselves) on a
        // connection outside a transaction found none open: another hand ended it.
        if (sqlite3 *h = pg ? nullptr : sqlite::handleOf(db);
            h && e.nativeErrorCode() == QLatin1String("1") && sqlite3_get_autocommit(h)) {
            setDepth(db, 0);
            throw refusedMix(QStringLiteral("COMMIT"));
        }
        if (pg && e.nativeErrorCode() == QLatin1String(kIdleTransactionEnded)) {
            // The server ended the session for the transaction's wait before the COMMIT came, and rolled it back:
            // nothing is stored. The next use reconnects.
            markLost(db);
            setDepth(db, 0);
            const Error lost = lostError(QStringLiteral("COMMIT"),
                                         (e.databaseText().isEmpty() ? e.text() : e.databaseText()).simplified(),
                                         e.nativeErrorCode());
            qCWarning(lcDb).noquote() << lost.cause();
            throw lost;
        }
        if (pg && (!db.isOpen() || classify(e) == ErrorKind::ConnectionLost)) {
            // The COMMIT may have reached the server and been carried out before the line went: nobody can say
            // whether the work was saved. The session is gone with its transaction; the next use reconnects.
            markLost(db);
            setDepth(db, 0);
            const Error unknown(QStringLiteral("提交时与服务器的连接断开，无法确定是否已经保存，请重新查询单据后再操作"),
                                QString(), ErrorKind::CommitUnknown, QStringLiteral("COMMIT"),
                                (e.databaseText().isEmpty() ? e.text() : e.databaseText()).simplified(),
                                e.nativeErrorCode());
            qCWarning(lcDb).noquote() << unknown.cause();
            throw unknown;
        }
        rollback(db);
        raise(db, e, QStringLiteral("COMMIT"));
    }
    setDepth(db, 0);
}

} // namespace

void commit(const QSqlDatabase &db)
{
    const int d = depth(db);
    if (d <= 0)
        throw Error(QStringLiteral("没有进行中的事务"));
    if (d == 1) {
        // The COMMIT went with the last step's statements: its answer decides, as below.
        if (std::optional<ConnState::SentCommit> sent = takeSentCommit(db)) {
            finishCommit(db, sent->ok, sent->failure);
            return;
        }
    }
    if (isLost(db)) {
        // The work went with the session: nothing of it was saved, and nothing held for it is ever sent.
        takeHeld(db);
        setDepth(db, d - 1);
        const Error e = lostError(QStringLiteral("COMMIT"), QStringLiteral("connection lost before the commit"));
        qCWarning(lcDb).noquote() << e.cause();
        throw e;
    }
    if (d > 1) {
        // A RELEASE that fails (a held write refused on its way, the line lost) takes the level back to its
        // savepoint: the caller's transaction goes on, or ends, at the depth it had before this level began.
        try {
            execRaw(db, QStringLiteral("RELEASE SAVEPOINT tx_%1").arg(d - 1));
        } catch (...) {
            rollback(db);
            throw;
        }
        setDepth(db, d - 1);
        return;
    }
    const bool pg = engineOf(db) == Engine::PostgreSQL;
    if (!pg) {
        // The work goes into the file only if the file is still the set's.
        try {
            checkSameFile(db, QStringLiteral("COMMIT"));
        } catch (const Error &) {
            rollback(db);
            throw;
        }
    }
    // PostgreSQL: a QSqlDatabase::commit() in between has ended this transaction already: its later statements ran
    // outside it, so the work is not one unit any more. The marker check goes with the COMMIT in one round trip (a
    // division by zero when the marker is gone stops it before the COMMIT), so a posting holds its locks no longer;
    // the writes held for the commit go in the same round trip, before them. Every statement's answer is read, the
    // COMMIT's own included: a COMMIT the server refuses (a deferred check) saved nothing.
    bool ok = false;
    QSqlError failure;
    if (pg) {
        const QList<Statement> held = takeHeld(db);
        std::optional<pg::PipeOutcome> piped = pipe(db, held + kCommitStatements);
        if (piped) {
            // A held write refused: the transaction is aborted and the COMMIT did not run. (A connection lost on the
            // way leaves the outcome unknown, whichever answer it took with it.)
            if (piped->failed >= 0 && piped->failed < held.size()
                && classify(piped->error) != ErrorKind::ConnectionLost) {
                rollback(db);
                raise(db, piped->error, held.at(piped->failed).sql);
            }
            // Every answer arrived, the COMMIT's too, and the line went before the end of the round trip: saved,
            // and the next use reconnects.
            ok = piped->error.type() == QSqlError::NoError || piped->lostAfterAnswers;
            failure = ok ? QSqlError() : piped->error;
            if (piped->lostAfterAnswers)
                markLost(db);
        } else {
            // The connection takes no pipeline now: the held writes, the marker and the COMMIT one by one.
            try {
                runOneByOne(db, held);
            } catch (const Error &) {
                rollback(db);
                throw;
            }
            ok = runOwn(db, kCommitStatements.first().sql, &failure)
                 && runOwn(db, QStringLiteral("COMMIT"), &failure);
        }
    } else {
        ok = runOwn(db, QStringLiteral("COMMIT"), &failure);
    }
    finishCommit(db, ok, failure);
}

void rollback(const QSqlDatabase &db)
{
    if (const std::optional<ConnState::SentCommit> sent = takeSentCommit(db)) {
        // The COMMIT already went with the last step: the transaction ended on the server either way.
        if (sent->ok)
            qCWarning(lcDb).noquote() << "a rollback after the transaction's COMMIT went through";
        setDepth(db, 0);
        return;
    }
    // What is held belongs to the level rolled back (sending a savepoint sends what was held before it).
    const bool neverBegun = dropHeldTransaction(db);
    const int d = depth(db);
    if (isLost(db)) {
        setDepth(db, d - 1); // the server ended the transaction with the session
        return;
    }
    // A rollback's failure is not the caller's: the failure it unwinds from is.
    QSqlError ignored;
    if (d > 1) {
        runOwn(db, QStringLiteral("ROLLBACK TO SAVEPOINT tx_%1").arg(d - 1), &ignored);
        runOwn(db, QStringLiteral("RELEASE SAVEPOINT tx_%1").arg(d - 1), &ignored);
        setDepth(db, d - 1);
        return;
    }
    if (d == 1 && !neverBegun)
        runOwn(db, QStringLiteral("ROLLBACK"), &ignored);
    setDepth(db, 0);
}

bool inTransaction(const QSqlDatabase &db) { return depth(db) > 0; }

void openCallSavepoint(const QSqlDatabase &db)
{
    refuseAfterSentCommit(db, kCallSavepoint);
    ensureUsable(db);
    if (engineOf(db) != Engine::PostgreSQL) {
        execKept(db, kCallSavepoint);
        return;
    }
    // The savepoint (after the release of a finished call's, held at this level) goes with the next statement.
    if (takeHeldCall(db, depth(db)))
        holdStatements(db, {{kCallRelease, {}}, {kCallSavepoint, {}}});
    else
        holdStatements(db, {{kCallSavepoint, {}}});
}

void releaseCallSavepoint(const QSqlDatabase &db)
{
    const int d = depth(db);
    if (engineOf(db) != Engine::PostgreSQL) {
        execKept(db, kCallRelease);
        return;
    }
    // A call made inside this one left its savepoint held above ours: release that one now. After the COMMIT went
    // with the call's last statements there is no savepoint left to release.
    if (commitSent(db)) {
        takeHeldCall(db, d);
        return;
    }
    if (takeHeldCall(db, d))
        execRaw(db, kCallRelease);
    holdCall(db, d);
}

void undoCallSavepoint(const QSqlDatabase &db)
{
    // A finished inner call's savepoint held above this call's: back to it, release it into this call's, and only
    // then back to this call's own (RELEASE is refused while the failed statement holds the transaction aborted).
    // A savepoint that has not reached the server yet is undone by dropping it with what was held after it.
    const int levels = takeHeldCall(db, depth(db)) ? 2 : 1;
    const bool pg = engineOf(db) == Engine::PostgreSQL;
    if (pg && commitSent(db))
        return; // the COMMIT ended the transaction with its savepoints: commit or rollback takes its answer
    const int sent = pg ? levels - dropHeldSavepoints(db, levels) : levels;
    QStringList statements;
    for (int i = 0; i < sent; ++i)
        statements << kCallRollback << kCallRelease;
    if (pg) {
        if (!statements.isEmpty()) {
            QSqlError ignored;
            runOwn(db, statements.join(QStringLiteral("; ")), &ignored);
        }
        return;
    }
    try {
        for (const QString &s : statements)
            execKept(db, s, false);
    } catch (const Error &) {
        // The failure the caller is unwinding from is the one to report.
    }
}

Transaction::Transaction(const QSqlDatabase &db) : db_(db)
{
    begin(db_);
    open_ = true;
    epoch_ = epochOf(db_);
}

Transaction::~Transaction()
{
    // After a reconnection the transaction died with the old session; nothing of it is left to roll back.
    if (open_ && epoch_ == epochOf(db_))
        db::rollback(db_);
}

void Transaction::commit()
{
    if (!open_)
        throw Error(QStringLiteral("没有进行中的事务"));
    open_ = false;
    db::commit(db_);
}

void Transaction::rollback()
{
    if (open_) {
        open_ = false;
        if (epoch_ == epochOf(db_))
            db::rollback(db_);
    }
}

ReadSnapshot::ReadSnapshot(const QSqlDatabase &db) : db_(db)
{
    ensureUsable(db_);
    if (depth(db_) > 0)
        return;
    if (engineOf(db_) == Engine::SQLite) {
        sqlite3 *h = sqlite::handleOf(db_);
        if (h && !sqlite3_get_autocommit(h))
            return; // a snapshot of the caller's is open
        execRaw(db_, QStringLiteral("BEGIN"));
    } else {
        if (pg::transactionState(pg::handleOf(db_)) != pg::TxState::None)
            return;
        execRaw(db_, QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"));
    }
    open_ = true;
    epoch_ = epochOf(db_);
    QMutexLocker l(&stateMutex);
    ++states()[db_.connectionName()].snapshots;
}

ReadSnapshot::~ReadSnapshot()
{
    // After a reconnection the snapshot ended with the old session; on a lost one it ends with it.
    if (!open_)
        return;
    {
        QMutexLocker l(&stateMutex);
        auto it = states().find(db_.connectionName());
        if (it != states().end() && it->second.snapshots > 0)
            --it->second.snapshots;
    }
    if (epoch_ != epochOf(db_) || isLost(db_) || !db_.isOpen())
        return;
    QSqlError failure;
    if (!runOwn(db_, QStringLiteral("ROLLBACK"), &failure))
        qCWarning(lcDb).noquote() << "end of a read snapshot:" << failure.text();
}

} // namespace db
