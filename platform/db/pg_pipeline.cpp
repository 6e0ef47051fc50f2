#include "platform/db/db.h"
#include "platform/db/bound_texts.h"
#include "platform/db/connection_state.h"
#include "platform/sys/logging.h"

// The PostgreSQL pipeline: statements held to go to the server with the next statement or the COMMIT, and
// statements sent together in one round trip, each answer read.
namespace db {

namespace detail {

QAtomicInt heldCount = 0;
QAtomicInt sentCommits = 0;

void refuseAfterSentCommit(const QSqlDatabase &db, const QString &statement)
{
    if (sentCommits.loadRelaxed() == 0)
        return;
    QMutexLocker l(&stateMutex);
    auto it = states().find(db.connectionName());
    if (it == states().end() || !it->second.sentCommit)
        return;
    const ConnState::SentCommit sent = *it->second.sentCommit;
    l.unlock();
    qCWarning(lcDb).noquote() << "a statement after the transaction's COMMIT was sent, not run:" << statement;
    // Saved or not, the work the caller meant to go on with did not run: only a refused COMMIT says what is stored,
    // or a session the server had ended for its transaction's wait before the COMMIT came (nothing stored).
    if (sent.failure.nativeErrorCode() == QLatin1String(kIdleTransactionEnded))
        throw lostError(statement, sent.failure.databaseText().simplified(), sent.failure.nativeErrorCode());
    if (sent.ok || classify(sent.failure) == ErrorKind::ConnectionLost)
        throw Error(QStringLiteral("事务已经提交，之后的操作没有执行，无法确定是否已经保存，请重新查询单据后再操作"), QString(),
                    ErrorKind::CommitUnknown, statement, QStringLiteral("statement after the COMMIT was sent"));
    throw Error(QStringLiteral("事务提交失败，没有保存任何数据"), QString(), ErrorKind::None, statement,
                (sent.failure.databaseText().isEmpty() ? sent.failure.text() : sent.failure.databaseText()).simplified(),
                sent.failure.nativeErrorCode());
}

bool commitSent(const QSqlDatabase &db)
{
    if (sentCommits.loadRelaxed() == 0)
        return false;
    QMutexLocker l(&stateMutex);
    auto it = states().find(db.connectionName());
    return it != states().end() && it->second.sentCommit.has_value();
}

// The writes held on a connection, taken off it.
QList<Statement> takeHeld(const QSqlDatabase &db)
{
    if (heldCount.loadRelaxed() == 0)
        return {};
    QMutexLocker l(&stateMutex);
    auto it = states().find(db.connectionName());
    if (it == states().end() || it->second.held.isEmpty())
        return {};
    heldCount.fetchAndSubRelaxed(int(it->second.held.size()));
    QList<Statement> held = std::exchange(it->second.held, {});
    l.unlock();
    // A transaction's BEGIN held for its first statement says READ ONLY itself, and allows writes when a Write or an
    // exemption is open on the connection as it goes to the server (an exemption may open after the transaction's
    // begin). A transaction that may write takes its share of the set after its settings, and fails with nothing of
    // it run while a restore holds the set whole (set_exclusion.h).
    if (held.first().sql == kBegin && writesPass(db)) {
        held.first().sql = kBeginWrite;
        held.insert(held.size() > 1 && held.at(1).sql.startsWith(kBeginSettings) ? 2 : 1, Statement{kWriteGuard, {}});
    }
    return held;
}

bool ownStatement(const QString &sql)
{
    return sql == kBegin || sql == kBeginWrite || sql == kCallSavepoint || sql == kCallRelease || sql == kCallRollback
           || sql == kWriteGuard || sql.startsWith(kBeginSettings);
}

const QString kBegin = QStringLiteral("BEGIN READ ONLY");
const QString kBeginSettings = QStringLiteral("SELECT current_setting('vex.tx', true), set_config('vex.tx', 'open', true), ");
const QString kBeginWrite = QStringLiteral("BEGIN READ WRITE");
const QString kCallSavepoint = QStringLiteral("SAVEPOINT proc_call");
const QString kCallRelease = QStringLiteral("RELEASE SAVEPOINT proc_call");
const QString kCallRollback = QStringLiteral("ROLLBACK TO SAVEPOINT proc_call");

// PostgreSQL: statements of the layer's own (BEGIN and its settings, a call's savepoint) held to go to the server
// with the next statement, as held writes do.
void holdStatements(const QSqlDatabase &db, const QList<Statement> &statements)
{
    QMutexLocker l(&stateMutex);
    states()[db.connectionName()].held << statements;
    heldCount.fetchAndAddRelaxed(int(statements.size()));
}

// Drops everything held; true when the transaction's BEGIN was among it (nothing of the transaction reached the
// server).
bool dropHeldTransaction(const QSqlDatabase &db)
{
    const QList<Statement> held = takeHeld(db);
    return !held.isEmpty() && (held.first().sql == kBegin || held.first().sql == kBeginWrite);
}

// Undoes the newest `levels` call savepoints as far as they are still held: when all of them are, drops them with
// everything held after them and returns `levels` (nothing to send); else drops everything held (it all came after
// the oldest savepoint undone, which reached the server) and returns how many of them were held.
int dropHeldSavepoints(const QSqlDatabase &db, int levels)
{
    if (heldCount.loadRelaxed() == 0)
        return 0;
    QMutexLocker l(&stateMutex);
    auto it = states().find(db.connectionName());
    if (it == states().end())
        return 0;
    QList<Statement> &held = it->second.held;
    int found = 0;
    qsizetype cut = -1;
    for (qsizetype i = held.size() - 1; i >= 0 && found < levels; --i)
        if (held.at(i).sql == kCallSavepoint) {
            ++found;
            cut = i;
        }
    const qsizetype from = found == levels ? cut : 0;
    heldCount.fetchAndSubRelaxed(int(held.size() - from));
    held.resize(from);
    return found == levels ? levels : found;
}

// The statements one by one, as exec and Query run them, with their rows.
QList<QList<QVariantList>> runOneByOne(const QSqlDatabase &db, const QList<Statement> &statements)
{
    QList<QList<QVariantList>> out;
    out.reserve(statements.size());
    const auto rowsOf = [](auto &r) {
        QList<QVariantList> rows;
        const int cols = r.record().count();
        while (r.next()) {
            QVariantList row;
            row.reserve(cols);
            for (int c = 0; c < cols; ++c)
                row << r.value(c);
            rows << row;
        }
        return rows;
    };
    for (const Statement &s : statements) {
        if (s.params.isEmpty() && ownStatement(s.sql)) {
            runOwn(db, s.sql); // a held BEGIN, its settings or a call's savepoint
            out << QList<QVariantList>();
            continue;
        }
        if (s.params.isEmpty()) {
            Result r = exec(db, s.sql);
            out << rowsOf(r);
            continue;
        }
        // A kept statement, run directly on SQLite.
        Query q(db, s.sql);
        for (const QVariant &v : s.params)
            q.add(v);
        q.exec();
        out << rowsOf(q);
    }
    return out;
}

// Runs the statements in one pipeline, each on a statement prepared on the server under a name of its own the first
// time its text comes (beyond the connection's limit of kept statements, unnamed). std::nullopt, with nothing sent,
// when the connection cannot take a pipeline: a value Qt binds its own way, or a result of Qt's still being read.
std::optional<pg::PipeOutcome> pipe(const QSqlDatabase &db, const QList<Statement> &all)
{
    pg_conn *conn = pg::handleOf(db);
    if (!conn)
        return std::nullopt;
    for (const Statement &s : all)
        if (!pg::bindsAsText(s.params))
            return std::nullopt;
    QList<pg::Piped> piped;
    piped.reserve(all.size());
    {
        QMutexLocker l(&stateMutex);
        ConnState &st = states()[db.connectionName()];
        if (st.pipedConn != conn) {
            st.piped.clear();
            st.pipedConn = conn;
        }
        std::unordered_map<QString, QByteArray, SqlTextHash> fresh; // prepared by this pipeline
        for (const Statement &s : all) {
            pg::Piped p;
            p.params = s.params;
            if (auto it = st.piped.find(s.sql); it != st.piped.end()) {
                p.name = it->second;
            } else if (auto f = fresh.find(s.sql); f != fresh.end()) {
                p.name = f->second;
            } else {
                p.text = pg::numbered(s.sql, &p.paramCount);
                if (st.piped.size() + fresh.size() < kMaxStatements) {
                    p.name = QByteArrayLiteral("vex_piped_") + QByteArray::number(++st.pipedCount);
                    p.prepare = true;
                    fresh.emplace(s.sql, p.name);
                }
            }
            piped << p;
        }
    }
    pg::PipeOutcome o = pg::runPipeline(conn, piped);
    if (!o.entered)
        return std::nullopt;
    QMutexLocker l(&stateMutex);
    ConnState &st = states()[db.connectionName()];
    // A statement the session no longer knows (its server-side statements went with a session opened anew behind
    // the layer's back): all are prepared afresh from the next use on.
    if (o.error.nativeErrorCode() == QLatin1String("26000")) {
        st.piped.clear();
        return o;
    }
    for (qsizetype i = 0; i < piped.size(); ++i)
        if (piped.at(i).prepare && o.prepared.at(i))
            st.piped.emplace(all.at(i).sql, piped.at(i).name);
    return o;
}

namespace {

// The statements in one round trip where the connection takes a pipeline, else one by one (each then through the
// door on its own); throws the first failure. tags (when given): each statement's command tag, as far as known.
QList<QList<QVariantList>> runStatements(const QSqlDatabase &db, const QList<Statement> &all,
                                         QList<QByteArray> *tags = nullptr)
{
    std::optional<pg::PipeOutcome> o = pipe(db, all);
    if (!o)
        return runOneByOne(db, all); // a value Qt binds its own way, or a result of Qt's being read
    if (o->error.type() != QSqlError::NoError)
        raise(db, o->error, o->failed >= 0 ? all.at(o->failed).sql : QStringLiteral("pipeline"));
    if (tags)
        *tags = o->tags;
    return o->rows;
}

// What a statement of a round trip was, from its tag and rows: a command's answer when it gave no rows and its tag
// counts some (a query answered with none says "SELECT 0").
bool answerIn(const QList<QByteArray> &tags, const QList<QList<QVariantList>> &rows, qsizetype i, QByteArray *tag,
              bool *command)
{
    if (i < 0 || i >= tags.size() || tags.at(i).isEmpty())
        return false;
    *tag = tags.at(i);
    *command = i >= rows.size() || (rows.at(i).isEmpty() && *tag != "SELECT 0");
    return true;
}

// Statements a caller sends in one round trip (runTogether, runGuarded, holdWrite): each judged by the door; the
// server's extended protocol parses each as one statement.
class RoundTrip : public Passage {
public:
    RoundTrip(const QList<Statement> &statements, std::function<void()> run)
        : statements_(statements), run_(std::move(run))
    {
    }
    qsizetype count() const override { return statements_.size(); }
    const QString &text(qsizetype i) const override { return statements_.at(i).sql; }
    bool sendsHeldFirst() const override { return false; } // what is held goes in the same round trip
    void prepare(const TextJudge &) override {}
    void run() override { run_(); }
    bool answer(qsizetype i, QByteArray *tag, bool *command) const override
    {
        return answerIn(tags, rows, i, tag, command);
    }
    QList<QByteArray> tags;        // each statement's, as far as known
    QList<QList<QVariantList>> rows;
private:
    const QList<Statement> &statements_;
    std::function<void()> run_;
};

} // namespace

void sendHeld(const QSqlDatabase &db)
{
    refuseAfterSentCommit(db, QStringLiteral("statement"));
    const QList<Statement> held = takeHeld(db);
    // On a lost connection they are dropped: they belong to the dead session's transaction, and the statement that
    // follows reconnects first.
    if (!held.isEmpty() && !isLost(db))
        runStatements(db, held);
}

} // namespace detail

using namespace detail;

QList<QList<QVariantList>> runTogether(const QSqlDatabase &db, const QList<Statement> &statements)
{
    if (engineOf(db) != Engine::PostgreSQL || statements.isEmpty())
        return runOneByOne(db, statements);
    for (const Statement &s : statements)
        checkBoundTexts(db, s.params);
    RoundTrip *self = nullptr;
    RoundTrip p(statements, [&] {
        QList<Statement> all = takeHeld(db);
        const qsizetype first = all.size();
        all << statements;
        QList<QByteArray> tags;
        self->rows = runStatements(db, all, &tags).mid(first);
        self->tags = tags.mid(first);
    });
    self = &p;
    door(db, p);
    return p.rows;
}

namespace {

// runGuarded's round trip, judged by the door: what is held, the statements under a savepoint of their own, and the
// COMMIT where only it follows. tags and rows: the statements' own, where they ran and no COMMIT went along.
bool sendGuarded(const QSqlDatabase &db, const QList<Statement> &statements, QList<QByteArray> &tags,
                 QList<QList<QVariantList>> &rows)
{
    static const QString savepoint = QStringLiteral("SAVEPOINT vex_guard");
    static const QString release = QStringLiteral("RELEASE SAVEPOINT vex_guard");
    QList<Statement> held = takeHeld(db);
    QList<Statement> block{{savepoint, {}}};
    block << statements << Statement{release, {}};
    // Where only the COMMIT of the transaction follows, it goes in the same round trip, so the locks the block takes
    // are held for no answer more. A failure in the block stops it on the server, as it stops every statement after.
    const bool withCommit = commitFollows(db) && depth(db) == 1;
    const QList<Statement> after = withCommit ? kCommitStatements : QList<Statement>();
    std::optional<pg::PipeOutcome> o = pipe(db, held + block + after);
    qsizetype first = held.size(); // where the block starts among the statements of o
    if (!o) {
        // One by one (a value Qt binds its own way, or a result of Qt's being read): what was held first, then the
        // block in one round trip of its own.
        runOneByOne(db, held);
        o = pipe(db, block + after);
        if (!o)
            throw Error(QStringLiteral("连接正忙，无法发送语句"));
        first = 0;
    }
    const qsizetype end = first + block.size(); // the first of `after`
    const ErrorKind kind = o->error.type() == QSqlError::NoError ? ErrorKind::None : classify(o->error);
    // Every statement answered, the COMMIT too where it went along, though the line went before the round trip's
    // end: the statements stand, and the next use of the connection reconnects.
    const bool ran = o->error.type() == QSqlError::NoError || o->lostAfterAnswers;
    if (o->lostAfterAnswers)
        markLost(db);
    if (withCommit && (ran || o->failed >= end || kind == ErrorKind::ConnectionLost)) {
        // The COMMIT's answer, or an answer lost on the way after the COMMIT was sent: commit decides from it.
        QMutexLocker l(&stateMutex);
        states()[db.connectionName()].sentCommit =
            ConnState::SentCommit{ran, ran ? QSqlError() : o->error};
        sentCommits.fetchAndAddRelaxed(1);
        return true;
    }
    if (ran && !o->lostAfterAnswers) {
        // The block ran in the Write's transaction, which a statement that changed the tables now rolls back (the
        // door reads what each was).
        tags = o->tags.mid(first + 1, statements.size());
        rows = o->rows.mid(first + 1, statements.size());
        return true;
    }
    const QList<Statement> sent = first > 0 ? held + block + after : block + after;
    // A failure before the block's own statements, of its savepoint or its release, or one that no other way can
    // mend (the connection lost, a lock not had) is the write's.
    if (o->failed <= first || o->failed >= end - 1 || kind == ErrorKind::ConnectionLost || kind == ErrorKind::Busy
        || kind == ErrorKind::Deadlock)
        raise(db, o->error,
              o->failed >= 0 && o->failed < sent.size() ? sent.at(o->failed).sql : QStringLiteral("pipeline"));
    execRaw(db, QStringLiteral("ROLLBACK TO SAVEPOINT vex_guard; RELEASE SAVEPOINT vex_guard"));
    return false;
}

} // namespace

bool runGuarded(const QSqlDatabase &db, const QList<Statement> &statements)
{
    if (engineOf(db) != Engine::PostgreSQL || !inTransaction(db) || statements.isEmpty())
        return false;
    for (const Statement &s : statements)
        checkBoundTexts(db, s.params);
    bool ran = false;
    RoundTrip *self = nullptr;
    RoundTrip p(statements, [&] { ran = sendGuarded(db, statements, self->tags, self->rows); });
    self = &p;
    door(db, p);
    return ran;
}


void holdWrite(const QSqlDatabase &db, const Statement &write)
{
    if (engineOf(db) != Engine::PostgreSQL || !inTransaction(db)) {
        exec(db, write.sql, write.params);
        return;
    }
    checkBoundTexts(db, write.params);
    // Judged by the door as it is held (a transaction whose line was lost takes no more writes: they would wait for
    // a session that never sends them); it runs with the next statement or the COMMIT.
    const QList<Statement> one{write};
    RoundTrip p(one, [&] {
        QMutexLocker l(&stateMutex);
        states()[db.connectionName()].held << write;
        heldCount.fetchAndAddRelaxed(1);
    });
    door(db, p);
}

} // namespace db
