// What platform/db knows of each open connection, and the steps its files share: connections and reconnection
// (connection.cpp), kept statements (statements.cpp), transactions and commit (transactions.cpp), the SQLite set
// file (set_file.cpp) and the PostgreSQL pipeline (pg_pipeline.cpp). Included by platform/db alone.
//
// How nested writes and a COMMIT sent ahead fail, on both engines:
// - A write nested in a caller's transaction is a savepoint. When its RELEASE fails (a held write refused on its way
//   with the RELEASE, the line lost), the level is rolled back to its savepoint and the depth is the one the write
//   found; the failure goes on to the caller. A lost line leaves every level to its owner's rollback, which runs
//   nothing, and the next use outside the transaction reconnects. So a failed nested write never leaves a level, or
//   the outer BEGIN, open for later writes to nest into.
// - Once runGuarded has sent the COMMIT with a last step's statements, no statement runs on the connection until
//   commit or rollback has taken that COMMIT's answer: each throws (the outcome unknown, or nothing saved where the
//   COMMIT was refused), and nothing runs in autocommit after the transaction ended. Savepoint ends of the calls
//   still open are skipped: the COMMIT ended them.
// - A lost line drops every statement held for the connection (markLost), and nothing is held or sent for a
//   transaction of a lost line afterwards: held statements would otherwise go, one by one through a statement that
//   reconnects first, to the next session, where a write told as not saved would land outside its transaction.
// - A round trip of statements sent together whose every statement was answered, and whose end was lost (the server
//   stopped, the line went): what the statements did stands, so a COMMIT answered among them saved the work
//   (commit, runGuarded); the connection is marked lost and its next use reconnects.
// - A db::Refusal raised inside a procedure leaves callProc as that Refusal, its text and box unchanged; any other
//   failure without a code of its own leaves it as E99.
#pragma once
#include "platform/db/db.h"
#include "platform/db/pg_direct.h"

#include <QAtomicInt>
#include <QList>
#include <QMutex>
#include <QSqlError>
#include <QSqlQuery>
#include <array>
#include <functional>
#include <map>
#include <optional>
#include <unordered_map>

struct sqlite3;
struct sqlite3_stmt;

namespace db::detail {

// Idle prepared statements kept per connection; beyond this many, further statements are not kept.
constexpr std::size_t kMaxStatements = 256;

// A hash of an SQL text from its length and about 40 of its characters: texts differ in their length or spread over
// their whole length, so this spreads them well at a fraction of the cost of hashing every character.
struct SqlTextHash {
    std::size_t operator()(const QString &sql) const noexcept
    {
        const qsizetype n = sql.size();
        const QChar *d = sql.constData();
        std::size_t h = std::size_t(n);
        const qsizetype step = n / 32 + 1;
        for (qsizetype i = 0; i < n; i += step)
            h = h * 31 + d[i].unicode();
        for (qsizetype i = qMax<qsizetype>(0, n - 8); i < n; ++i)
            h = h * 31 + d[i].unicode();
        return h;
    }
};

// What this layer knows of each open connection, by connection name.
struct ConnState {
    int depth = 0;     // transactions begun through this layer (1 = the transaction, more = savepoints)
    // PostgreSQL: the depth at which the newest savepoint is a finished procedure call's, kept for its release to
    // travel with the next savepoint (0: none).
    int heldCall = 0;
    bool lost = false; // the server went away: reconnect before the next use
    int epoch = 0;     // incremented by every reconnection
    // SQLite: the path of the file the connection opened; a write transaction refuses to begin when the path names
    // another file or none, since the writes would go into a file nobody reads any more.
    QString path;
    // The identity tag the set carries (SQLite's application_id, 0: none), and whether the file's own header holds
    // it yet (a tag just given waits in the WAL until a checkpoint copies it into the file).
    quint32 tag = 0;
    bool tagOnDisk = false;
    // Prepared statements by SQL text. An entry stays while its statement is in use (idle false), so taking and
    // giving back a statement only moves it, and the text is hashed once each way.
    struct Kept {
        QSqlQuery q{static_cast<QSqlResult *>(nullptr)};
        sqlite3_stmt *stmt = nullptr; // SQLite: q's prepared statement
        // SQLite, run directly (db::Query): the room for its values, and the texts its parameters are bound to,
        // which stay with the statement until they are bound anew.
        QVariantList values;
        QByteArray texts;
        bool idle = false;
    };
    std::unordered_map<QString, Kept, SqlTextHash> statements;
    // Entries of `statements` last found, by the address of their key's characters. A caller passing the key's own
    // characters (a literal, or a copy of the text the statement was kept under) finds its entry here without
    // hashing or comparing the text: the key holds those characters, so no other text can have their address.
    struct Recent {
        const QChar *text = nullptr;
        qsizetype size = 0;
        Kept *kept = nullptr;
    };
    std::array<Recent, 256> recent{};
    // PostgreSQL: the names of the statements prepared on the server for runTogether, by SQL text (they live as long
    // as the session), and the statements held for the transaction's next statement or its commit: BEGIN and its
    // settings, call savepoints (holdStatements) and writes (holdWrite).
    std::unordered_map<QString, QByteArray, SqlTextHash> piped;
    pg_conn *pipedConn = nullptr; // the session they were prepared on
    int pipedCount = 0;
    QList<Statement> held;
    // The procedure calls running on the connection, innermost last: whether the COMMIT follows each. And whether
    // a write's final step is running (Write::run): a call made directly in it is followed by the COMMIT alone.
    QList<bool> calls;
    bool finalStep = false;
    // PostgreSQL: the COMMIT went to the server with the guarded statements of the transaction's last step
    // (runGuarded); its answer waits here for commit, which decides from it as from its own.
    struct SentCommit {
        bool ok = false;
        QSqlError failure;
    };
    std::optional<SentCommit> sentCommit;
    // The read snapshots (db::ReadSnapshot) the layer has open on the connection outside its transactions.
    int snapshots = 0;
};

// The number of connections whose sent COMMIT's answer waits in sentCommit: a statement looks for its connection's
// only when there are any.
extern QAtomicInt sentCommits;
// Throws when the connection's COMMIT went with the guarded statements and its answer was not taken yet (what runs
// a statement calls it first, through sendHeld).
void refuseAfterSentCommit(const QSqlDatabase &db, const QString &statement);
// Whether that COMMIT's answer waits (what ends a call's savepoint has nothing left to end then).
bool commitSent(const QSqlDatabase &db);

// Every connection's state, by connection name, under stateMutex.
extern QMutex stateMutex;
std::map<QString, ConnState> &states();
// The number of statements held on all connections: a statement checks its connection's only when there are any.
extern QAtomicInt heldCount;

// The statements of the layer's own that travel held (pg_pipeline.cpp) and that transactions send.
extern const QString kBegin;      // the BEGIN of a transaction outside a Write: READ ONLY
extern const QString kBeginWrite; // the BEGIN of a Write's transaction, or one under an exemption
extern const QString kBeginSettings; // how the settings a transaction begins with start
extern const QString kCallSavepoint;
extern const QString kCallRelease;
extern const QString kCallRollback;

// ---- A set held whole (set_exclusion.cpp) ----
// PostgreSQL: the share of the set's advisory lock a write transaction takes as it begins (it fails, SQLSTATE 22012,
// while a restore holds the set whole); what a session runs as an exemption lets it write (its share, held until
// kEndShareForWrites, and the read-only default off; answers 'held' and changes nothing while a restore holds the set);
// and the same as a column of a new session's settings, for a session opened while an exemption lasts (it answers
// 'on' and leaves the session read-only while a restore holds the set).
extern const QString kWriteGuard;
extern const QString kShareForWrites;
extern const QString kEndShareForWrites;
extern const QString kSharedOnOpen;
// What a connection or a write that met a set held whole throws: its words (restoreUnderWayText), kind Busy, E21.
Error restoreUnderWay(const QString &what);

// ---- Connection and reconnection (connection.cpp) ----
// Session settings of a freshly opened connection.
void configure(const QSqlDatabase &db);
// The SQLSTATE of a session the server ended because its transaction waited idle past the server's limit
// (idle_in_transaction_session_timeout): the server rolled the transaction back before it ended the session.
inline constexpr char kIdleTransactionEnded[] = "25P03";
// The error of a connection that went away: nothing of the operation was saved. Its words say so, and for a session
// the server ended for a transaction that waited too long (kIdleTransactionEnded), that it was that.
Error lostError(const QString &statement, const QString &driverText, const QString &nativeCode = QString());
// Reconnects a connection whose server went away, before it is used again; a transaction open at the loss must be
// rolled back first (throws ConnectionLost until then, or when the server is still away).
void ensureUsable(const QSqlDatabase &db);
bool isLost(const QSqlDatabase &db);
// Marks the connection lost: its next use reconnects.
void markLost(const QSqlDatabase &db);
int epochOf(const QSqlDatabase &db);
// The user's text of a driver failure of a kind (db.cpp); diskFull: the system said the disk has no room left, where
// the driver's code does not.
Error makeError(const QSqlError &error, const QString &what, ErrorKind kind, bool diskFull = false);

// ---- Kept statements (statements.cpp) ----
QSqlQuery newQuery(const QSqlDatabase &db);
// Sends what is held, then runs one statement without parameters through Qt; throws its failure.
void execRaw(const QSqlDatabase &db, const QString &sql);
// Runs a statement without parameters on a kept prepared statement (on SQLite stepped directly). raiseErrors false:
// a failure is left for the caller to notice.
void execKept(const QSqlDatabase &db, const QString &sql, bool raiseErrors = true);
// Drops a connection's kept statements.
void dropStatements(const QString &name);

// ---- Transactions (transactions.cpp) ----
// What commit sends after a transaction's work on PostgreSQL: the check that the transaction is still this layer's
// (a division by zero when another hand ended it) and the COMMIT.
extern const QList<Statement> kCommitStatements;
int depth(const QSqlDatabase &db);
void setDepth(const QSqlDatabase &db, int d);
// Marks, while it lives, the final step of a write whose transaction is the connection's outermost (Write::run).
class FinalStep {
public:
    explicit FinalStep(const QSqlDatabase &db);
    ~FinalStep();
    FinalStep(const FinalStep &) = delete;
    FinalStep &operator=(const FinalStep &) = delete;
private:
    QString name_;
    bool marked_ = false;
};
// A procedure call begins (own: in a transaction of its own) and ends; commitFollows tells the call's body whether
// only the COMMIT follows it.
void enterCall(const QSqlDatabase &db, bool own);
void leaveCall(const QSqlDatabase &db);

// ---- The SQLite set file (set_file.cpp) ----
// A connection that has its SQLite file open: gives the file an identity tag where it has none, and records the
// path and the tag for checkSameFile.
void adoptFileTag(const QSqlDatabase &db, const QString &path, ConnState &st);
// Refuses a write on a SQLite connection whose file was moved, deleted or replaced under it.
void checkSameFile(const QSqlDatabase &db, const QString &statement);
// Whether a statement about to run outside a transaction needs checkWriteTarget's work.
bool needsOutsideChecks(const QSqlDatabase &db);
// A write outside a transaction on SQLite checks the file first (a transaction checked it at its begin).
void checkWriteTarget(const QSqlDatabase &db, const QString &sql);

// ---- The PostgreSQL pipeline (pg_pipeline.cpp) ----
// The statements held on a connection, taken off it; statements of the layer's own held to go with the next one.
QList<Statement> takeHeld(const QSqlDatabase &db);
void holdStatements(const QSqlDatabase &db, const QList<Statement> &statements);
// Drops everything held; true when the transaction's BEGIN was among it (nothing of it reached the server).
bool dropHeldTransaction(const QSqlDatabase &db);
// Undoes the newest `levels` call savepoints as far as they are still held (see pg_pipeline.cpp).
int dropHeldSavepoints(const QSqlDatabase &db, int levels);
// Sends what is held on the connection.
void sendHeld(const QSqlDatabase &db);
// The statements one by one, as exec and Query run them, with their rows.
QList<QList<QVariantList>> runOneByOne(const QSqlDatabase &db, const QList<Statement> &statements);
// The statements in one pipeline; nullopt, with nothing sent, when the connection cannot take one now.
std::optional<pg::PipeOutcome> pipe(const QSqlDatabase &db, const QList<Statement> &all);

// ---- The statement door and the wall (write_wall.cpp) ----
// Marks a Write open on the connection, for its thread, while it lives (Write::run).
class OpenWrite {
public:
    explicit OpenWrite(const QSqlDatabase &db);
    ~OpenWrite();
    OpenWrite(const OpenWrite &) = delete;
    OpenWrite &operator=(const OpenWrite &) = delete;
};
// Whether a Write or an exemption is open on the connection for this thread: its transactions begin read-write.
bool writesPass(const QSqlDatabase &db);
// Whether an exemption is open on the connection for this thread: a session opened for it allows writes.
bool exemptionOpenOn(const QSqlDatabase &db);

// Who sends statements through the door: a caller of the layer (every entry: exec, scalar, Query, runTogether,
// runGuarded, holdWrite, the grid's reads, procedures), or the layer itself for the transactions it opens and ends
// and the session settings it keeps (BEGIN, COMMIT, ROLLBACK, savepoints, the read-only default set back).
enum class Sender { Caller, Layer };

// The judgement of a text the door hands to a passage's prepare, as at the door (write_wall.h), then the engine's own
// parse of it: on PostgreSQL the server parses a text
// holding a ';' once as one statement (a text without one is one statement); on SQLite the text up to its first
// statement's end, where only blanks and comments follow. A text of several statements is refused, and nothing of it
// runs. The layer's own texts pass as they are.
class TextJudge {
public:
    TextJudge(const QSqlDatabase &db, Sender sender) : db_(db), sender_(sender) {}
    QString operator()(const QString &sql) const;
private:
    const QSqlDatabase &db_;
    Sender sender_;
};

// One entry's way of preparing and running its statements, which the door drives: it judges, has the passage
// prepare, judges what was prepared, has it run, and judges what ran.
class Passage {
public:
    virtual ~Passage() = default;
    // The statements' texts, in order (one for most entries; a round trip's several).
    virtual qsizetype count() const { return 1; }
    virtual const QString &text(qsizetype i) const = 0;
    // Whether what is held on the connection goes to the server before the statements (those that do not take it
    // along themselves, in their own round trip).
    virtual bool sendsHeldFirst() const { return true; }
    // Whether a connection whose server went away is opened again before the statements (a statement prepared on the
    // old session fails instead, as the loss it is).
    virtual bool reconnectsFirst() const { return true; }
    // Prepares the statements, each text prepared anew as `judge` hands it; a failure is raised.
    virtual void prepare(const TextJudge &judge) = 0;
    // SQLite: statement i as prepared, for the door to judge before it runs (null: nothing of SQLite's to judge).
    virtual sqlite3_stmt *statement(qsizetype) const { return nullptr; }
    // Runs them; a failure is raised.
    virtual void run() = 0;
    // PostgreSQL, after the run: what statement i was, as the server answered it (its command tag; whether the
    // answer was a command's, with no rows), when known.
    virtual bool answer(qsizetype, QByteArray *tag, bool *command) const
    {
        Q_UNUSED(tag);
        Q_UNUSED(command);
        return false;
    }
};

// The one door of every statement: judges the connection's record against its real state and the statements'
// texts, has the passage prepare them, judges what was prepared (SQLite), has them run and judges what ran
// (PostgreSQL). A statement refused never runs; it is recorded, logged and thrown with the statement named.
void door(const QSqlDatabase &db, Passage &p, Sender sender = Sender::Caller);
// PostgreSQL: what a statement run on a Qt query was, as the server answered it (its command tag; whether the answer
// was a command's, with no rows); false when not known.
bool answerOf(const QSqlQuery &q, QByteArray *tag, bool *command);
// Runs one statement of the layer's own through the door on a Qt query; false (with the failure in *failure) when it
// fails, raised instead when failure is null.
// first (when given): the first row's first value.
bool runOwn(const QSqlDatabase &db, const QString &sql, QSqlError *failure = nullptr, QVariant *first = nullptr);
// Whether a held statement is one of the layer's own (a transaction's BEGIN and settings, a call's savepoint).
bool ownStatement(const QString &sql);
// Marks, while it lives, a statement the door prepares (the kept statement a db::Query takes as it is made included):
// SQLite's authorizer leaves what it does to the door's judgement as it runs.
class AtTheDoor {
public:
    explicit AtTheDoor(bool own = false);
    ~AtTheDoor();
    AtTheDoor(const AtTheDoor &) = delete;
    AtTheDoor &operator=(const AtTheDoor &) = delete;
private:
    bool own_;
};
// A passage of lambdas: the text, how it is prepared, SQLite's statement, how it runs, and what the server answered.
template <class Prepare, class Stmt, class Run, class Answer>
class Steps final : public Passage {
public:
    Steps(const QString &sql, Prepare prepare, Stmt stmt, Run run, Answer answer, bool reconnectsFirst = true)
        : sql_(sql), prepare_(prepare), stmt_(stmt), run_(run), answer_(answer), reconnectsFirst_(reconnectsFirst)
    {
    }
    const QString &text(qsizetype) const override { return sql_; }
    bool reconnectsFirst() const override { return reconnectsFirst_; }
    void prepare(const TextJudge &judge) override { prepare_(judge); }
    sqlite3_stmt *statement(qsizetype) const override { return stmt_(); }
    void run() override { run_(); }
    bool answer(qsizetype, QByteArray *tag, bool *command) const override { return answer_(tag, command); }
private:
    const QString &sql_;
    Prepare prepare_;
    Stmt stmt_;
    Run run_;
    Answer answer_;
    bool reconnectsFirst_;
};
// While it lives, statements of the thread are the layer's own to SQLite's authorizer (the file's identity tag set
// up in a transaction of its own, the statistics refreshed at close).
class OwnStatements {
public:
    OwnStatements();
    ~OwnStatements();
    OwnStatements(const OwnStatements &) = delete;
    OwnStatements &operator=(const OwnStatements &) = delete;
};

// A driver failure that is the engine refusing a statement at the wall (PostgreSQL's read-only transaction, SQLite's
// authorizer): recorded and thrown as the wall's refusal.
void throwIfWallRefusal(const QSqlDatabase &db, const QSqlError &error, const QString &what);
// SQLite: installs the authorizer that denies, at their parse, changes of the tables outside the exemptions that
// build them, transactions the layer does not begin or end, and data changes outside a Write or an exemption in
// statements prepared outside the door (Qt's own QSqlQuery); and turns on defensive mode.
void installTableWall(const QSqlDatabase &db);
// The same for a procedure call, whatever its body does.
void guardCall(const QSqlDatabase &db, const QString &procedure);

} // namespace db::detail
