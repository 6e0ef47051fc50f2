#include "platform/db/db.h"
#include "platform/db/bound_texts.h"
#include "platform/db/connection_state.h"
#include "platform/db/sqlite_direct.h"
#include "platform/sys/logging.h"

#include <QScopeGuard>
#include <QSqlDriver>
#include <QSqlField>
#include <QSqlRecord>
#include <libpq-fe.h>
#include <sqlite3.h>

// Kept statements: prepared once per connection by their SQL text and reused (db::Query, db::exec, db::scalar), run
// directly through SQLite's own interface where they can be.
namespace db {

namespace detail {

// The kept entry for sql, if any (under stateMutex).
ConnState::Kept *findKept(ConnState &st, const QString &sql)
{
    // An entry is looked for in four slots from the one its address hashes to; a new one takes the first free of
    // them, or that first slot.
    const auto at = quint64(reinterpret_cast<quintptr>(sql.constData()));
    const std::size_t home = (at * 0x9E3779B97F4A7C15ULL) >> 56;
    ConnState::Recent *free = nullptr;
    for (std::size_t i = 0; i < 4; ++i) {
        ConnState::Recent &slot = st.recent[(home + i) % st.recent.size()];
        if (slot.text == sql.constData() && slot.size == sql.size())
            return slot.kept;
        if (!slot.text && !free)
            free = &slot;
    }
    auto it = st.statements.find(sql);
    if (it == st.statements.end())
        return nullptr;
    if (it->first.constData() == sql.constData())
        *(free ? free : &st.recent[home]) = {sql.constData(), sql.size(), &it->second};
    return &it->second;
}

namespace {

// Statements of a PostgreSQL session that has gone. Destroyed now, each would have Qt's driver send its DEALLOCATE on
// the dead handle, and print the library's refusal. They stay, unused, with the driver until it is destroyed: by then
// the driver has cut their link to it, so they end without a word to any server. Their server-side statements ended
// with the session.
class DeadStatements : public QObject {
public:
    using QObject::QObject;
    std::vector<QSqlQuery> queries;
};

// Whether statements prepared on the connection belong to a session that has gone: PostgreSQL, and the connection
// marked lost, closed, or its handle broken.
bool sessionGone(const QSqlDatabase &db, bool lost)
{
    if (!db.isValid() || !db.driver() || engineOf(db) != Engine::PostgreSQL)
        return false;
    PGconn *const h = pg::handleOf(db);
    return lost || !h || PQstatus(h) != CONNECTION_OK;
}

void keepUntilTheDriverGoes(const QSqlDatabase &db, QSqlQuery &&q)
{
    QSqlDriver *const driver = db.driver();
    auto *dead = driver->findChild<DeadStatements *>(QString(), Qt::FindDirectChildrenOnly);
    if (!dead)
        dead = new DeadStatements(driver);
    dead->queries.push_back(std::move(q));
}

} // namespace

// Drops a connection's kept statements (outside the mutex: a statement's destructor talks to the driver). Those of a
// session that has gone are not destroyed while the driver lives (keepUntilTheDriverGoes).
void dropStatements(const QString &name)
{
    std::unordered_map<QString, ConnState::Kept, SqlTextHash> dropped;
    bool lost = false;
    {
        QMutexLocker l(&stateMutex);
        auto it = states().find(name);
        if (it != states().end()) {
            dropped.swap(it->second.statements);
            it->second.recent.fill({});
            it->second.piped.clear();
            lost = it->second.lost;
        }
    }
    if (dropped.empty())
        return;
    const QSqlDatabase db = QSqlDatabase::database(name, false);
    if (sessionGone(db, lost))
        for (auto &entry : dropped)
            if (entry.second.idle)
                keepUntilTheDriverGoes(db, std::move(entry.second.q));
}


QSqlQuery newQuery(const QSqlDatabase &db)
{
    QSqlQuery q(db);
    // PostgreSQL numerics arrive as their exact decimal text instead of a double.
    if (engineOf(db) == Engine::PostgreSQL)
        q.setNumericalPrecisionPolicy(QSql::HighPrecision);
    else
        // Rows are read front to back. A scrollable SQLite result sets up a cache of 128 rows on every run, which
        // costs a posted line about a sixth of its instructions; PostgreSQL keeps scrollable results, as its
        // forward-only mode reads row by row from the server and gives up the rest when another query runs.
        q.setForwardOnly(true);
    return q;
}

void execRaw(const QSqlDatabase &db, const QString &sql) { runOwn(db, sql); }


} // namespace detail

namespace {

using namespace detail;

// A direct run's room kept with its statement (ConnState::Kept::values and texts).
struct DirectRoom {
    QVariantList values;
    QByteArray texts;
};

// A prepared statement for sql: an idle kept one, or a new one, prepared at the door (a caller's text judged as the
// door judges it, the layer's own as it is). stmt (when asked for): SQLite's prepared statement of a kept one, null
// when not known; room (when asked for): what a direct run kept with it.
QSqlQuery takeStatement(const QSqlDatabase &db, const QString &sql, sqlite3_stmt **stmt = nullptr,
                        DirectRoom *room = nullptr, Sender sender = Sender::Caller)
{
    if (stmt)
        *stmt = nullptr;
    if (db.isOpen()) {
        QMutexLocker l(&stateMutex);
        auto st = states().find(db.connectionName());
        if (st != states().end() && !st->second.lost) {
            ConnState::Kept *kept = findKept(st->second, sql);
            if (kept && kept->idle) {
                kept->idle = false;
                if (stmt)
                    *stmt = kept->stmt;
                if (room) {
                    room->values = std::move(kept->values);
                    room->texts = std::move(kept->texts);
                }
                return std::move(kept->q); // the entry keeps an empty query until the statement comes back
            }
        }
    }
    ensureUsable(db);
    if (!db.isOpen())
        dropStatements(db.connectionName()); // closed behind the layer's back: what was kept is gone
    // Prepared at the door: the text judged by the engine's own parse, what it does judged as it runs.
    const AtTheDoor at(sender == Sender::Layer);
    QSqlQuery q = newQuery(db);
    if (!q.prepare(TextJudge(db, sender)(sql)))
        raise(db, q.lastError(), sql);
    return q;
}

// Keeps a statement for the next use of the same SQL (when none is kept yet and the connection is well). stmt:
// SQLite's prepared statement of q, or null; room: what a direct run keeps with it. Returns whether it was kept.
bool giveBack(const QSqlDatabase &db, const QString &sql, QSqlQuery &&q, sqlite3_stmt *stmt = nullptr,
              DirectRoom *room = nullptr)
{
    q.finish(); // SQLite: ends the statement's read, so no snapshot stays open
    QMutexLocker l(&stateMutex);
    auto st = states().find(db.connectionName());
    if (st != states().end() && st->second.lost) {
        l.unlock();
        if (sessionGone(db, true))
            keepUntilTheDriverGoes(db, std::move(q));
        return false;
    }
    if (st == states().end())
        return false; // not kept: the caller's object drops it, after the lock is released
    ConnState::Kept *kept = findKept(st->second, sql);
    if (!kept) {
        auto &all = st->second.statements;
        if (all.size() >= kMaxStatements)
            return false;
        kept = &all.try_emplace(sql).first->second;
    } else if (kept->idle) {
        return false; // one is kept already
    }
    // What it replaces is the empty query left when the statement was taken.
    kept->q = std::move(q);
    kept->stmt = stmt;
    if (room) {
        kept->values = std::move(room->values);
        kept->texts = std::move(room->texts);
    }
    kept->idle = true;
    return true;
}

// A column's name as Qt's driver gives it (without double quotes).
QString columnName(sqlite3_stmt *stmt, int column)
{
    return QString::fromUtf8(sqlite3_column_name(stmt, column)).remove(QLatin1Char('"'));
}

} // namespace

namespace detail {

// Runs a statement without parameters on a kept prepared statement: on SQLite the savepoints of procedure calls,
// which are otherwise prepared anew for every call, stepped directly. raiseErrors false: a failure is left for the
// caller to notice.
void execKept(const QSqlDatabase &db, const QString &sql, bool raiseErrors)
{
    QSqlQuery q{static_cast<QSqlResult *>(nullptr)};
    sqlite3_stmt *st = nullptr;
    QSqlError failure;
    auto p = Steps(
        sql,
        [&](const TextJudge &) {
            q = takeStatement(db, sql, &st, nullptr, Sender::Layer);
            if (!st && engineOf(db) == Engine::SQLite)
                st = sqlite::statementOf(q);
        },
        [] { return static_cast<sqlite3_stmt *>(nullptr); },
        [&] {
            if (st) {
                sqlite3_reset(st);
                const int rc = sqlite3_step(st);
                if (rc != SQLITE_DONE && rc != SQLITE_ROW)
                    failure = sqlite::stepError(st, rc);
                sqlite3_reset(st);
                giveBack(db, sql, std::move(q), st);
                return;
            }
            if (!q.exec())
                failure = q.lastError();
            giveBack(db, sql, std::move(q));
        },
        [](QByteArray *, bool *) { return false; });
    door(db, p, Sender::Layer);
    if (failure.type() != QSqlError::NoError && raiseErrors)
        raise(db, failure, sql);
}

} // namespace detail

using namespace detail;

void checkBoundTexts(const QSqlDatabase &db, const QVariantList &values)
{
    if (engineOf(db) != Engine::PostgreSQL)
        return;
    for (const QVariant &v : values)
        if (v.typeId() == QMetaType::QString && v.toString().contains(QChar(u'\0'))) {
            qCInfo(lcDb, "a text with a NUL character refused before it reached PostgreSQL");
            throw Refusal(QStringLiteral("信息提示"), QString::fromUtf8(kNulInText));
        }
}

// ---- Queries -------------------------------------------------------------------------------------------------------

Query::Query(const QSqlDatabase &db) : db_(db), q_(newQuery(db)) {}

Query::Taken Query::take(const QSqlDatabase &db, const QString &sql)
{
    sqlite3_stmt *stmt = nullptr;
    DirectRoom room;
    QSqlQuery q = takeStatement(db, sql, &stmt, &room);
    return Taken{std::move(q), stmt, std::move(room.values), std::move(room.texts)};
}

Query::Query(const QSqlDatabase &db, const QString &sql) : Query(db, sql, take(db, sql)) {}

Query::Query(const QSqlDatabase &db, const QString &sql, Taken &&taken)
    : db_(db), q_(std::move(taken.q)), sql_(sql), cached_(true), stmt_(taken.stmt), values_(std::move(taken.values)),
      texts_(std::move(taken.texts))
{
    findDirect();
}

void Query::findDirect()
{
    if (!stmt_ && engineOf(db_) == Engine::SQLite)
        stmt_ = sqlite::statementOf(q_);
    if (stmt_)
        values_.reserve(sqlite3_bind_parameter_count(stmt_));
}

Query::~Query() { release(); }

Query::Query(Query &&other) noexcept
    : db_(std::move(other.db_)), q_(std::move(other.q_)), sql_(std::move(other.sql_)), cached_(other.cached_),
      stmt_(other.stmt_), values_(std::move(other.values_)), named_(std::move(other.named_)),
      texts_(std::move(other.texts_)), viaQt_(other.viaQt_),
      row_(other.row_)
{
    other.cached_ = false;
    other.stmt_ = nullptr;
}

void Query::release()
{
    sqlite3_stmt *const kept = stmt_;
    if (stmt_)
        sqlite3_reset(stmt_); // ends the statement's read, so no snapshot stays open
    stmt_ = nullptr;
    values_.clear();
    if (cached_) {
        cached_ = false;
        // The bound texts go back with the statement, which still points into them.
        DirectRoom room{std::move(values_), std::move(texts_)};
        if (giveBack(db_, sql_, std::move(q_), kept, &room))
            return;
        texts_ = std::move(room.texts);
    }
    if (kept && !texts_.isEmpty())
        sqlite3_clear_bindings(kept); // they point into texts_, which the statement does not keep
    texts_.clear();
}

void Query::prepare(const QString &sql)
{
    release();
    sql_ = sql;
    DirectRoom room;
    q_ = takeStatement(db_, sql, &stmt_, &room);
    values_ = std::move(room.values);
    texts_ = std::move(room.texts);
    cached_ = true;
    values_.clear();
    named_.clear();
    findDirect();
    row_ = Row::None;
}

Query &Query::bind(const QString &placeholder, const QVariant &value)
{
    if (stmt_)
        named_.append({placeholder, value});
    else
        q_.bindValue(placeholder, value);
    return *this;
}

Query &Query::add(const QVariant &value)
{
    if (stmt_)
        values_.append(value);
    else
        q_.addBindValue(value);
    return *this;
}

bool Query::execDirect(const QVariantList &values, const QList<std::pair<QString, QVariant>> &named)
{
    sqlite3_reset(stmt_);
    // Positional values replace every parameter; named ones may leave some, which then bind as NULL.
    if (!named.isEmpty())
        sqlite3_clear_bindings(stmt_);
    const int wanted = sqlite3_bind_parameter_count(stmt_);
    bool bound = named.isEmpty() ? values.size() == wanted : values.isEmpty();
    // The texts are written over the last run's, which the statement reads no more once reset: every parameter is
    // bound anew before it runs. Room for all of them is reserved at once, so none moves once bound.
    qsizetype room = 0;
    for (const QVariant &v : values)
        room += sqlite::textRoom(v);
    for (const auto &[placeholder, v] : named)
        room += sqlite::textRoom(v);
    texts_.resize(0);
    texts_.reserve(room);
    for (qsizetype i = 0; bound && i < values.size(); ++i)
        bound = sqlite::bindValue(stmt_, int(i) + 1, values.at(i), &texts_);
    for (qsizetype i = 0; bound && i < named.size(); ++i) {
        const int at = sqlite3_bind_parameter_index(stmt_, named.at(i).first.toUtf8().constData());
        bound = at > 0 && sqlite::bindValue(stmt_, at, named.at(i).second, &texts_);
    }
    if (!bound) {
        sqlite3_clear_bindings(stmt_); // Qt binds afresh
        texts_.clear();
        return false;
    }
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) {
        row_ = Row::First;
    } else if (rc == SQLITE_DONE) {
        row_ = Row::End;
    } else {
        row_ = Row::End;
        raise(db_, sqlite::stepError(stmt_, rc), sql_);
    }
    return true;
}

void Query::exec()
{
    viaQt_ = false;
    row_ = Row::None;
    // The values are used up by this run, whatever its end; the lists keep their room for the next.
    const auto useUp = qScopeGuard([this] {
        values_.clear();
        named_.clear();
    });
    // Prepared as it was made (takeStatement, at the door); judged and run here.
    auto p = Steps(
        sql_, [](const TextJudge &) {}, [this] { return stmt_; },
        [this] {
            if (needsOutsideChecks(db_))
                checkWriteTarget(db_, sql_);
            if (stmt_) {
                if (execDirect(values_, named_))
                    return;
                // A value Qt's driver binds in its own way: the statement runs through Qt, with every value bound.
                viaQt_ = true;
                for (const QVariant &v : std::as_const(values_))
                    q_.addBindValue(v);
                for (const auto &[placeholder, v] : std::as_const(named_))
                    q_.bindValue(placeholder, v);
            }
            checkBoundTexts(db_, q_.boundValues());
            if (!q_.exec())
                raise(db_, q_.lastError(), sql_);
        },
        [this](QByteArray *tag, bool *command) { return !stmt_ && answerOf(q_, tag, command); },
        false); // prepared on the session it runs on: a lost one fails as the loss it is
    door(db_, p);
}

bool Query::next()
{
    if (!direct())
        return q_.next();
    switch (row_) {
    case Row::First:
        row_ = Row::Current;
        return true;
    case Row::Current: {
        const int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW)
            return true;
        row_ = Row::End;
        if (rc != SQLITE_DONE)
            raise(db_, sqlite::stepError(stmt_, rc), sql_);
        return false;
    }
    default:
        return false;
    }
}

QVariant Query::value(int index) const
{
    if (!direct())
        return q_.value(index);
    if (row_ != Row::Current || index < 0 || index >= sqlite3_column_count(stmt_))
        return QVariant();
    return sqlite::columnValue(stmt_, index);
}

QVariant Query::value(const QString &field) const
{
    if (!direct())
        return q_.value(field);
    for (int i = 0, n = sqlite3_column_count(stmt_); i < n; ++i)
        if (field.compare(columnName(stmt_, i), Qt::CaseInsensitive) == 0)
            return value(i);
    return QVariant();
}

QSqlRecord Query::record() const
{
    if (!direct())
        return q_.record();
    QSqlRecord r;
    for (int i = 0, n = sqlite3_column_count(stmt_); i < n; ++i)
        r.append(QSqlField(columnName(stmt_, i)));
    return r;
}

int Query::rowsAffected() const
{
    if (!direct())
        return q_.numRowsAffected();
    return sqlite3_changes(sqlite3_db_handle(stmt_));
}

Result::Result(QSqlDatabase db, QSqlQuery q, const QString &sql, bool cached)
    : db_(std::move(db)), q_(std::move(q)), sql_(sql), cached_(cached)
{
}

Result::~Result()
{
    if (cached_)
        giveBack(db_, sql_, std::move(q_));
}

Result::Result(Result &&other) noexcept
    : db_(std::move(other.db_)), q_(std::move(other.q_)), sql_(std::move(other.sql_)), cached_(other.cached_)
{
    other.cached_ = false;
}

Result::operator QSqlQuery() &&
{
    cached_ = false;
    return std::move(q_);
}

Result exec(const QSqlDatabase &db, const QString &sql, const QVariantList &params)
{
    const bool pg = engineOf(db) == Engine::PostgreSQL;
    QSqlQuery q{static_cast<QSqlResult *>(nullptr)};
    QString text;
    const auto stmt = [&] { return pg ? nullptr : sqlite::statementOf(q); };
    const auto answer = [&](QByteArray *tag, bool *command) { return answerOf(q, tag, command); };
    if (params.isEmpty()) {
        // PostgreSQL runs the text the server parsed as one statement; SQLite's statement is held to the wall
        // before it runs.
        auto p = Steps(
            sql,
            [&](const TextJudge &judge) {
                text = judge(sql);
                q = newQuery(db);
                if (!pg && !q.prepare(text))
                    raise(db, q.lastError(), sql);
            },
            stmt,
            [&] {
                checkWriteTarget(db, sql);
                if (!(pg ? q.exec(text) : q.exec()))
                    raise(db, q.lastError(), sql);
            },
            answer);
        door(db, p);
        return Result(db, std::move(q), sql, false);
    }
    checkBoundTexts(db, params);
    bool taken = false;
    auto p = Steps(
        sql,
        [&](const TextJudge &) {
            q = takeStatement(db, sql);
            taken = true;
        },
        stmt,
        [&] {
            checkWriteTarget(db, sql);
            for (const QVariant &v : params)
                q.addBindValue(v);
            if (!q.exec())
                raise(db, q.lastError(), sql);
        },
        answer);
    try {
        door(db, p);
    } catch (...) {
        if (taken)
            giveBack(db, sql, std::move(q));
        throw;
    }
    return Result(db, std::move(q), sql, true);
}

QVariant scalar(const QSqlDatabase &db, const QString &sql, const QVariantList &params)
{
    if (params.isEmpty()) {
        Result r = exec(db, sql, params);
        return r.next() ? r.value(0) : QVariant();
    }
    Query q(db, sql);
    for (const QVariant &v : params)
        q.add(v);
    q.exec();
    return q.next() ? q.value(0) : QVariant();
}

} // namespace db
