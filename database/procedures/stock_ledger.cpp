#include "database/procedures/movement_types.h"
#include "database/procedures/sql_binding.h"
#include "database/procedures/stock_ledger.h"
#include "database/procedures/stock_columns.h"
#include "database/procedures/bill_moments.h"
#include "platform/db/procs.h"

#include <QDate>
#include <algorithm>

namespace stock {

namespace {

QString key(const QString &room, const QString &pcbh) { return room + QChar(0x1f) + pcbh; }

QVariant dv(Decimal d) { return d.toVariant(); }

// The header table of a movement key's source.
QString headerTable(const QString &src)
{
    return src == "S" ? QStringLiteral("store_bill") : src == "P" ? QStringLiteral("pd_bill") : QStringLiteral("tj_bill");
}

} // namespace

// The goods lock of tills: the transaction-scoped advisory lock on the goods they queue on (see lockTogether), then
// the goods row lock, reading the goods' catalogue values where `read`. `where` (with its values) is added to both.
QList<db::Statement> goodsLockStatements(const QString &goods, const QString &where, const QVariantList &values,
                                         bool read)
{
    const QString queue = QStringLiteral("SELECT pg_advisory_xact_lock((k >> 32)::int, ((k & 4294967295) - "
                                         "2147483648)::int) FROM (SELECT hashtextextended(?, 0) AS k) g WHERE true")
                          + where;
    const QString lock = (read ? QStringLiteral("SELECT material_id, cbhsfs, material_name, material_no, material_unit, "
                                                "class_id, class_name, jj, avg_price, current_num, p_qjds, p_zjds, "
                                                "(SELECT curryear FROM factory_info ORDER BY id LIMIT 1), kc_money "
                                                "FROM material_list WHERE material_id = ?")
                               : QStringLiteral("SELECT 1 FROM material_list WHERE material_id = ?"))
                         + where + QStringLiteral(" FOR UPDATE");
    const QVariantList params = sql::nvs({goods}) + values;
    return {{queue, params}, {lock, params}};
}

namespace {

// A product or quotient beyond the range of num is refused: stored, it would be a wrapped or clipped value.
Decimal inRange(const std::optional<Decimal> &d, const char *operation)
{
    if (!d)
        db::procError(QStringLiteral("E25"), Decimal::rangeText(QString::fromUtf8(operation)));
    return *d;
}

} // namespace

Decimal mulR2(Decimal a, Decimal b) { return inRange(Decimal::mulDiv(a, b, Decimal::fromInt(1), 2), "乘"); }

Decimal mulDivR2(Decimal a, Decimal b, Decimal c) { return inRange(Decimal::mulDiv(a, b, c, 2), "乘除"); }

Decimal divR4(Decimal a, Decimal b) { return inRange(Decimal::mulDiv(a, Decimal::fromInt(1), b, 4), "除"); }

QString fmt(Decimal d) { return d.toString(); }

// Writes waiting to run. PostgreSQL takes them as one statement (each a data-modifying WITH part, the new rows' ids
// read back by the main SELECT), so they cost one round trip; SQLite runs them one by one. They touch distinct rows
// and none reads what another writes, so running them on one snapshot changes nothing. The server runs the parts of
// one statement in no set order, while the ledger is read back in the order of its ids: the rows one INSERT text
// adds go in as a single multi-row INSERT, in the order they were added.
class PendingWrites {
public:
    // An INSERT … RETURNING id gives its id to *id.
    void add(const QString &statement, const QVariantList &params, qint64 *id = nullptr)
    {
        if (parts_.capacity() == 0)
            parts_.reserve(8); // a posted line's writes, in one allocation
        parts_ << Part{statement, params, id};
    }
    void run(const QSqlDatabase &db, db::Engine engine)
    {
        const QList<Part> parts = std::exchange(parts_, {});
        if (engine != db::Engine::PostgreSQL || parts.size() == 1) {
            for (const Part &p : parts) {
                sql::Query q(db, p.statement);
                for (const QVariant &v : p.params)
                    q.add(v);
                q.exec();
                if (p.id)
                    *p.id = q.next() ? q.value(0).toLongLong() : 0;
            }
            return;
        }
        if (parts.isEmpty())
            return;
        const auto [statement, params] = combined(parts);
        sql::Query q(db, statement);
        for (const QVariant &v : params)
            q.add(v);
        q.exec();
        q.next();
        int at = 0;
        for (const Part &p : parts)
            if (p.id)
                *p.id = q.value(at++).toLongLong();
    }
    // PostgreSQL: hands the waiting writes, as the one statement run() would send, to the connection to go to the
    // server with the transaction's next statement or its commit (db::holdWrite). False, with nothing handed, when
    // one of them gives back an id.
    bool hold(const QSqlDatabase &db)
    {
        if (std::any_of(parts_.cbegin(), parts_.cend(), [](const Part &p) { return p.id != nullptr; }))
            return false;
        const QList<Part> parts = std::exchange(parts_, {});
        if (parts.size() == 1) {
            db::holdWrite(db, {parts.first().statement, sql::nvs(parts.first().params)});
        } else if (!parts.isEmpty()) {
            const auto [statement, params] = combined(parts);
            db::holdWrite(db, {statement, sql::nvs(params)});
        }
        return true;
    }

private:
    struct Part {
        QString statement;
        QVariantList params;
        qint64 *id;
    };
    // The parts as one statement with its values: each part a WITH, the ids given back read by the main SELECT in
    // the order of their parts.
    static std::pair<QString, QVariantList> combined(const QList<Part> &parts)
    {
        QStringList with, ids;
        QVariantList params;
        QList<bool> merged(parts.size(), false);
        for (int i = 0; i < parts.size(); ++i) {
            if (merged.at(i))
                continue;
            const Part &p = parts.at(i);
            QString statement = p.statement;
            params << p.params;
            if (const qsizetype values = rowValuesAt(p); values > 0) {
                const QString row = p.statement.mid(values);
                for (int j = i + 1; j < parts.size(); ++j)
                    if (!merged.at(j) && !parts.at(j).id && parts.at(j).statement == p.statement) {
                        statement += QStringLiteral(", ") + row;
                        params << parts.at(j).params;
                        merged[j] = true;
                    }
            }
            with << QStringLiteral("w%1 AS (%2)").arg(with.size()).arg(statement);
            if (p.id)
                ids << QStringLiteral("(SELECT id FROM w%1)").arg(with.size() - 1);
        }
        if (ids.isEmpty())
            ids << QStringLiteral("1");
        return {QStringLiteral("WITH %1 SELECT %2").arg(with.join(QStringLiteral(", ")), ids.join(QStringLiteral(", "))),
                params};
    }
    // Where the row of a one-row "INSERT INTO … VALUES (…)" begins, 0 for any other statement (an INSERT that gives
    // back its id, or with anything after its row).
    static qsizetype rowValuesAt(const Part &p)
    {
        static const QString values = QStringLiteral(" VALUES (");
        if (p.id || !p.statement.startsWith(QLatin1String("INSERT INTO ")) || !p.statement.endsWith(QLatin1Char(')')))
            return 0;
        const qsizetype at = p.statement.indexOf(values);
        if (at < 0 || p.statement.indexOf(values, at + 1) >= 0)
            return 0;
        // The row runs to the end: its closing parenthesis is the last character.
        int depth = 0;
        for (qsizetype i = at + values.size() - 1; i < p.statement.size(); ++i) {
            const QChar ch = p.statement.at(i);
            if (ch == QLatin1Char('('))
                ++depth;
            else if (ch == QLatin1Char(')') && --depth == 0)
                return i == p.statement.size() - 1 ? at + values.size() - 1 : 0;
        }
        return 0;
    }
    QList<Part> parts_;
};

struct StockLedger::Row {
    qint64 id = 0; // 0: not stored yet
    QString room, pcbh;
    Decimal v[NCols];
    QString t[NText];
};

struct StockLedger::Goods {
    QString id;
    bool batch = false;
    QString text[NText]; // catalogue copies (cbhsfs trimmed)
    QVariant pqj, pzj; // as stored, NULL included
    Decimal jj, avg, cur, val; // catalogue price; average, Σ quantity and Σ value as stored
    // Σ quantity and Σ value over every stock row as the ledger now says: the stored totals moved by every ledger row
    // the call writes or deletes.
    Decimal totQ, totV;
    QMap<QString, Row> base; // as stored
    QMap<QString, Row> rows; // as the ledger now says
    QSet<QString> maybeEmpty;
    QSet<QString> touchedBatches;
    // Batch goods read only the rows a call reaches: a row is read with the other rooms' rows of its batch (a
    // batch's cost is written to all of them), a sale reads the room's rows that hold stock in batch order until
    // they cover it. Their totals are the kept ones (totQ, totV), never sums over the rows read.
    bool partial = false;
    QSet<QString> loadedBatches;
    bool allLoaded = false;
};

StockLedger::StockLedger(const QSqlDatabase &db)
    : pending_(std::make_unique<PendingWrites>()), db_(db), engine_(db::engineOf(db))
{
}

// The account year: read with the first goods locked (one statement less per call), else on first use.
void StockLedger::setYear(const QVariant &curryear) const
{
    const QString y = curryear.toString().trimmed().left(4);
    static const QRegularExpression four(QStringLiteral("^\\d{4}$"));
    year_ = four.match(y).hasMatch() ? y : now().left(4);
}

const QString &StockLedger::year() const
{
    if (year_.isEmpty())
        setYear(sql::scalar(db_, QStringLiteral("SELECT curryear FROM factory_info ORDER BY id")));
    return year_;
}

StockLedger::~StockLedger() { qDeleteAll(goods_); }

QString StockLedger::now() const
{
    if (now_.isEmpty())
        now_ = db::dialect::serverNowText(db_);
    return now_;
}

StockLedger::Goods &StockLedger::g(const QString &goods)
{
    auto it = goods_.find(goods);
    if (it == goods_.end())
        throw db::Error(QStringLiteral("商品 %1 未锁定").arg(goods), QStringLiteral("E99"));
    return **it;
}

const StockLedger::Goods &StockLedger::g(const QString &goods) const
{
    return const_cast<StockLedger *>(this)->g(goods);
}

namespace {

// The kept and copied columns of a stock row, in this order, as a column list.
const QString &rowColumns()
{
    static const QString list = [] {
        QStringList cols;
        for (const char *c : kColNames)
            cols << QString::fromLatin1(c);
        for (const char *c : kTextCols)
            cols << QString::fromLatin1(c);
        return cols.join(QStringLiteral(", "));
    }();
    return list;
}

// "column = ?" of kept column i, and of copied column NCols + i.
const QString &assignment(int i)
{
    static const QList<QString> sets = [] {
        QList<QString> out;
        for (const char *c : kColNames)
            out << QString::fromLatin1(c) + QStringLiteral(" = ?");
        for (const char *c : kTextCols)
            out << QString::fromLatin1(c) + QStringLiteral(" = ?");
        return out;
    }();
    return sets.at(i);
}

static_assert(NCols + NText <= 64, "a stock row's columns fit one bit each in 64");

// "UPDATE material_list_room SET … WHERE id = ?" of the columns whose bits `changed` has, in column order. Each
// text is made once per thread (the few sets of columns a movement changes come again and again), so the statement
// is found again by the text's address.
QString rowUpdate(quint64 changed)
{
    thread_local QHash<quint64, QString> texts;
    auto it = texts.constFind(changed);
    if (it != texts.cend())
        return *it;
    QStringList sets;
    for (int i = 0; i < NCols + NText; ++i)
        if (changed & (quint64(1) << i))
            sets << assignment(i);
    const QString text = QStringLiteral("UPDATE material_list_room SET %1 WHERE id = ?").arg(sets.join(QStringLiteral(", ")));
    if (texts.size() >= 256)
        return text;
    return *texts.insert(changed, text);
}

} // namespace

void StockLedger::lockGoods(const QString &goods)
{
    if (goods_.contains(goods))
        return;
    // SQLite reads the latest month of the goods' month-end rows with it (writeMonthEnds).
    if (engine_ == db::Engine::SQLite) {
        const QString lock =
            QStringLiteral("SELECT material_id, cbhsfs, material_name, material_no, material_unit, class_id, "
                           "class_name, jj, avg_price, current_num, p_qjds, p_zjds, "
                           "(SELECT curryear FROM factory_info ORDER BY id LIMIT 1), kc_money, "
                           "(SELECT MAX(e.month) FROM store_month_end e WHERE e.material_id = material_list.material_id "
                           "AND e.room_id = '') FROM material_list WHERE material_id = ?");
        sql::Query q(db_, lock);
        q.add(goods);
        q.exec();
        if (!q.next())
            db::procError(QStringLiteral("E05"), QStringLiteral("商品 %1 不存在").arg(goods));
        addLocked(goods, [&q](int i) { return q.value(i); }, nullptr);
        return;
    }
    lockTogether(goods, {}, nullptr);
}

QList<QList<QVariantList>> StockLedger::lockGoodsAfter(const QString &goods, const QList<db::Statement> &first,
                                                       const db::Statement &guard)
{
    if (engine_ != db::Engine::PostgreSQL || goods_.contains(goods))
        return db::runTogether(db_, first);
    return lockTogether(goods, first, &guard);
}

namespace {


} // namespace


QList<QList<QVariantList>> StockLedger::lockTogether(const QString &goods, const QList<db::Statement> &first,
                                                     const db::Statement *guard)
{
    // PostgreSQL: every stored row of an average-costed goods comes in the same round trip as the lock, read by a
    // statement of its own that the server runs once the lock is had, so it sees what the last holder committed. A
    // batch-costed goods reads the rows a call reaches later: for it that statement reads nothing.
    //
    // With queueOnGoods() the lock first queues on a transaction-scoped advisory lock on the goods (a 64-bit hash of
    // its id, in the two-number key space no other lock uses). The server hands that lock to the next in the queue
    // as the holder ends, where a queue on the row itself makes each next holder re-read the row the last one
    // changed and pass its place on: under many tills selling one goods, the goods is held that much less per sale.
    // The row lock still excludes every other writer of the goods, and the advisory lock is only ever held with it,
    // so it adds no wait the row lock would not.
    const QString where = guard ? QStringLiteral(" AND ") + guard->sql : QString();
    const QList<db::Statement> locks = goodsLockStatements(goods, where, guard ? guard->params : QVariantList());
    const QString allRows = QStringLiteral("SELECT id, room_id, pcbh, %1 FROM material_list_room WHERE "
                                           "material_id = ? AND (SELECT trim(cbhsfs) FROM material_list WHERE "
                                           "material_id = ?) IS DISTINCT FROM '1'")
                                .arg(rowColumns())
                            + where;
    QVariantList rowValues = sql::nvs({goods, goods});
    if (guard)
        rowValues += guard->params;
    QList<db::Statement> statements = first;
    if (queue_)
        statements << locks.at(0);
    statements << locks.at(1) << db::Statement{allRows, rowValues};
    QList<QList<QVariantList>> read = db::runTogether(db_, statements);
    const QList<QList<QVariantList>> firstRows = read.mid(0, first.size());
    read.remove(0, first.size() + (queue_ ? 1 : 0));
    if (read.at(0).isEmpty()) {
        if (!first.isEmpty())
            return firstRows; // the guard did not hold, or there is no such goods (lockGoods tells)
        db::procError(QStringLiteral("E05"), QStringLiteral("商品 %1 不存在").arg(goods));
    }
    const QVariantList &head = read.at(0).first();
    addLocked(goods, [&head](int i) { return head.value(i); }, &read.at(1));
    return firstRows;
}

template <class Value>
void StockLedger::addLocked(const QString &goods, const Value &value, const QList<QVariantList> *stored)
{
    const bool sqlite = engine_ == db::Engine::SQLite;
    auto *s = new Goods;
    s->id = goods;
    s->text[0] = value(1).toString().trimmed();
    for (int i = 1; i < NText; ++i)
        s->text[i] = value(1 + i).toString();
    s->batch = s->text[0] == QLatin1String("1");
    s->jj = Decimal::fromVariant(value(7));
    s->avg = Decimal::fromVariant(value(8));
    s->cur = Decimal::fromVariant(value(9));
    s->val = Decimal::fromVariant(value(13));
    s->totQ = s->cur;
    s->totV = s->val;
    // An untyped null binds as NULL; a null text would be bound as '' (sql::nv).
    s->pqj = value(10).isNull() ? QVariant() : value(10);
    s->pzj = value(11).isNull() ? QVariant() : value(11);
    if (year_.isEmpty())
        setYear(value(12));
    if (sqlite)
        lastMonth_.insert(goods, value(14).toString());
    goods_.insert(goods, s);
    s->base.clear();
    s->rows.clear();
    s->partial = s->batch;
    s->allLoaded = !s->partial;
    if (s->partial)
        return;
    if (!stored) {
        loadRowsWhere(*s, QString(), {});
        return;
    }
    std::pair<int, QString> read{0, QString()};
    for (const QVariantList &row : *stored)
        joinStoredRow(*s, [&row](int i) { return row.value(i); }, &read);
}

void StockLedger::write(const QString &statement, const QVariantList &params)
{
    if (defer_)
        pending_->add(statement, params);
    else
        sql::exec(db_, statement, params);
}

void StockLedger::setBookDate(const QString &billId, const QVariant &stored)
{
    bookDateBill_ = billId;
    bookDate_ = stored.isNull() ? QVariant() : stored; // a null text would be bound as ''
}

void StockLedger::flush()
{
    pending_->run(db_, engine_);
    pendingMoves_.clear();
}

// The goods' stored rows that match `where` and are not loaded yet join the stored and the current rows. Returns
// the number of rows read and the batch of the last.
std::pair<int, QString> StockLedger::loadRowsWhere(Goods &s, const QString &where, const QVariantList &params)
{
    // The statement's text for each condition, made once per thread: the statement is found again by the text's
    // address.
    thread_local QHash<QString, QString> texts;
    auto text = texts.constFind(where);
    if (text == texts.cend())
        text = texts.insert(where, QStringLiteral("SELECT id, room_id, pcbh, %1 FROM material_list_room WHERE "
                                                  "material_id = ?%2")
                                       .arg(rowColumns(), where));
    sql::Query q(db_, *text);
    q.add(s.id);
    for (const QVariant &p : params)
        q.add(p);
    q.exec();
    std::pair<int, QString> read{0, QString()};
    while (q.next())
        joinStoredRow(s, [&q](int i) { return q.value(i); }, &read);
    return read;
}

template <class Value>
void StockLedger::joinStoredRow(Goods &s, const Value &value, std::pair<int, QString> *read)
{
    Row r;
    r.id = value(0).toLongLong();
    r.room = value(1).toString();
    r.pcbh = value(2).toString();
    ++read->first;
    read->second = r.pcbh;
    const QString k = key(r.room, r.pcbh);
    if (s.base.contains(k))
        return;
    for (int i = 0; i < NCols; ++i)
        r.v[i] = Decimal::fromVariant(value(3 + i));
    for (int i = 0; i < NText; ++i)
        r.t[i] = value(3 + NCols + i).toString();
    s.base.insert(k, r);
    s.rows.insert(k, r);
}

namespace {

// The rows of a room that hold stock, in the words of the partial index over them.
const QString kHeldInRoom =
    QStringLiteral(" AND room_id = ? AND (current_num <> 0 OR kc_money <> 0) AND current_num > 0");

} // namespace

void StockLedger::loadRoomStock(Goods &s, const QString &room)
{
    if (s.partial && !s.allLoaded)
        loadRowsWhere(s, kHeldInRoom, {room});
}

// The room's stored rows with stock, a few at a time in batch order, until those read (as the call has left them)
// cover the quantity or none is left. Rows not read lie beyond the last batch read, so first in, first out over the
// rows read takes the same rows as over all.
void StockLedger::loadFifo(Goods &s, const QString &room, Decimal need)
{
    if (!s.partial || s.allLoaded)
        return;
    QString after;
    bool first = true;
    for (int chunk = 4;; chunk *= 4) {
        const auto [read, last] = loadRowsWhere(
            s, kHeldInRoom + (first ? QString() : QStringLiteral(" AND pcbh > ?")) + QStringLiteral(" ORDER BY pcbh LIMIT ?"),
            first ? QVariantList{room, chunk} : QVariantList{room, after, chunk});
        if (read < chunk)
            return;
        Decimal have;
        for (const Row &r : std::as_const(s.rows))
            if (r.room == room && r.pcbh <= last && r.v[Cur] > Decimal())
                have += r.v[Cur];
        if (have >= need)
            return;
        after = last;
        first = false;
    }
}

void StockLedger::loadBatch(Goods &s, const QString &pcbh)
{
    if (!s.partial || s.allLoaded || s.loadedBatches.contains(pcbh))
        return;
    s.loadedBatches.insert(pcbh);
    loadRowsWhere(s, QStringLiteral(" AND pcbh = ?"), {pcbh});
}

void StockLedger::loadAll(Goods &s)
{
    if (s.allLoaded)
        return;
    s.allLoaded = true;
    loadRowsWhere(s, QString(), {});
}

const StockLedger::Row *StockLedger::findRow(const QString &room, const QString &goods, const QString &pcbh) const
{
    auto *self = const_cast<StockLedger *>(this);
    Goods &s = self->g(goods);
    const QString k = key(room, pcbh);
    auto it = s.rows.constFind(k);
    if (it == s.rows.constEnd() && !s.base.contains(k)) {
        self->loadBatch(s, pcbh);
        it = s.rows.constFind(k);
    }
    return it == s.rows.constEnd() ? nullptr : &*it;
}

bool StockLedger::isBatch(const QString &goods) const { return g(goods).batch; }
QString StockLedger::cbhsfs(const QString &goods) const { return g(goods).text[0]; }
QString StockLedger::unit(const QString &goods) const { return g(goods).text[3]; }
QVariant StockLedger::pQj(const QString &goods) const { return g(goods).pqj; }
QVariant StockLedger::pZj(const QString &goods) const { return g(goods).pzj; }
Decimal StockLedger::avgPrice(const QString &goods) const { return g(goods).avg; }

Decimal StockLedger::rowQty(const QString &room, const QString &goods, const QString &pcbh) const
{
    const Row *r = findRow(room, goods, pcbh);
    return r ? r->v[Cur] : Decimal();
}

Decimal StockLedger::rowValue(const QString &room, const QString &goods, const QString &pcbh) const
{
    const Row *r = findRow(room, goods, pcbh);
    return r ? r->v[Kc] : Decimal();
}

bool StockLedger::hasRow(const QString &room, const QString &goods, const QString &pcbh) const
{
    return findRow(room, goods, pcbh) != nullptr;
}

Decimal StockLedger::roomQty(const QString &room, const QString &goods) const
{
    const_cast<StockLedger *>(this)->loadRoomStock(const_cast<StockLedger *>(this)->g(goods), room);
    Decimal sum;
    for (const Row &r : g(goods).rows)
        if (r.room == room && r.v[Cur] > Decimal())
            sum += r.v[Cur];
    return sum;
}

Decimal StockLedger::totalQty(const QString &goods) const
{
    if (g(goods).partial)
        return g(goods).totQ;
    Decimal sum;
    for (const Row &r : g(goods).rows)
        sum += r.v[Cur];
    return sum;
}

Decimal StockLedger::totalValue(const QString &goods) const
{
    if (g(goods).partial)
        return g(goods).totV;
    Decimal sum;
    for (const Row &r : g(goods).rows)
        sum += r.v[Kc];
    return sum;
}

// ---- batches ---------------------------------------------------------------------------------------------------

namespace {
// A batch's ledger rows, the batch bound twice. It is matched as a range of one value, which under the column's
// binary collation is the same as equality: a kept plan, made without the batch, takes most ledger rows to share one
// (most goods have none) and, given an equality, reads every ledger row of the goods by the goods-and-id index. Given
// the range it reads the goods-and-batch index, whose order "ORDER BY pcbh, id" names (id order, for one batch).
const QString kBatchLedgerRows = QStringLiteral("pcbh >= ? AND pcbh <= ?");
} // namespace

std::optional<Decimal> StockLedger::batchCost(const QString &goods, const QString &pcbh) const
{
    sql::Query q(db_, QStringLiteral("SELECT cb_price FROM store_move WHERE material_id = ? AND ") + kBatchLedgerRows +
                          QStringLiteral(" AND qty > 0 ORDER BY pcbh, id LIMIT 1"));
    q.add(goods).add(pcbh).add(pcbh);
    q.exec();
    if (q.next())
        return Decimal::fromVariant(q.value(0));
    // The waiting ledger rows come after every stored one.
    for (const PendingMove &m : pendingMoves_)
        if (m.goods == goods && m.pcbh == pcbh && m.qty > Decimal())
            return m.price;
    return std::nullopt;
}

bool StockLedger::batchExists(const QString &goods, const QString &pcbh) const
{
    if (pcbh.isEmpty())
        return false;
    for (const Row &r : g(goods).rows)
        if (r.pcbh == pcbh)
            return true;
    // A stock row exists while it has ledger rows; rows not loaded are found by their ledger rows.
    const_cast<StockLedger *>(this)->flush();
    return sql::scalar(db_, QStringLiteral("SELECT 1 FROM store_move WHERE material_id = ? AND ") + kBatchLedgerRows +
                                QStringLiteral(" LIMIT 1"),
                       {goods, pcbh, pcbh})
        .isValid();
}

QString StockLedger::receiptBatch(const QString &goods, const QString &wanted, Decimal cost) const
{
    QString cand = wanted;
    for (int n = 2;; ++n) {
        const auto c = batchCost(goods, cand);
        if (!c || *c == cost)
            return cand;
        cand = wanted + QStringLiteral("-%1").arg(n);
    }
}

QString StockLedger::generatedBatch(const QString &moment)
{
    QString digits;
    for (QChar ch : moment)
        if (ch.isDigit())
            digits += ch;
    return digits.left(14);
}

QString StockLedger::returnBatch(const QString &goods, const QString &room, const QString &wanted) const
{
    if (!wanted.isEmpty()) {
        if (!batchExists(goods, wanted))
            db::procError(QStringLiteral("E15"), QStringLiteral("商品 %1 的批次“%2”不存在").arg(goods, wanted));
        return wanted;
    }
    // The newest batch of the goods' stock rows in the room, else in any room. A stock row exists while it has
    // ledger rows, so the ledger names them all, those with no stock (not loaded) included.
    const_cast<StockLedger *>(this)->flush();
    QString best = sql::scalar(db_, QStringLiteral("SELECT MAX(pcbh) FROM store_move WHERE material_id = ? AND "
                                                   "room_id = ? AND pcbh <> ''"),
                               {goods, room})
                       .toString();
    if (best.isEmpty())
        best = sql::scalar(db_, QStringLiteral("SELECT MAX(pcbh) FROM store_move WHERE material_id = ? AND pcbh <> ''"),
                           {goods})
                   .toString();
    if (best.isEmpty())
        db::procError(QStringLiteral("E15"), QStringLiteral("商品 %1 的批次“%2”不存在").arg(goods, QString()));
    return best;
}

Decimal StockLedger::costIn(const QString &goods, const QString &kclx, const QString &room, const QString &batch,
                            Decimal linePrice, const QString &roomoutBillId) const
{
    const movement::Type *type = movement::find(kclx);
    if (type && type->cost == movement::Cost::Line)
        return linePrice;
    const_cast<StockLedger *>(this)->flush();
    if (type && type->cost == movement::Cost::Sender && !roomoutBillId.isEmpty()) {
        sql::Query q(db_, QStringLiteral("SELECT SUM(amount), SUM(cb_money) FROM store_bill_list WHERE bill_id = ? "
                                        "AND material_id = ?"));
        q.add(roomoutBillId).add(goods);
        q.exec();
        if (q.next()) {
            const Decimal a = Decimal::fromVariant(q.value(0));
            if (a > Decimal())
                return divR4(Decimal::fromVariant(q.value(1)), a);
        }
    }
    const Goods &s = g(goods);
    if (s.batch) {
        if (auto c = batchCost(goods, batch))
            return *c;
        const QVariant newest = sql::scalar(db_, QStringLiteral("SELECT MAX(pcbh) FROM store_move WHERE material_id = ? "
                                                               "AND qty > 0 AND pcbh <> ''"), {goods});
        if (!newest.toString().isEmpty())
            if (auto c = batchCost(goods, newest.toString()))
                return *c;
        return average(s, totalQty(goods), totalValue(goods));
    }
    const Decimal q = rowQty(room, goods, QString());
    if (q > Decimal())
        return divR4(rowValue(room, goods, QString()), q);
    // The goods' average as the operations so far leave it (a replaced line already reversed), not as it was
    // stored before them.
    return average(s, totalQty(goods), totalValue(goods));
}

// ---- writing ---------------------------------------------------------------------------------------------------

void StockLedger::insertMove(const MoveKey &mk, const QString &room, const QString &pcbh, Decimal qty, Decimal price,
                             Decimal money, const QString &kclx, const QString &moment)
{
    // One text per header table, made once: the statement is found again by the text's address.
    static const auto insert = [](const char *header) {
        return QStringLiteral("INSERT INTO store_move (src, bill_id, material_id, line_pcbh, room_id, pcbh, qty, "
                              "cb_price, cb_money, kclx, book_date) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, (SELECT "
                              "input_date FROM %1 WHERE bill_id = ?))")
            .arg(QLatin1String(header));
    };
    static const QString fromStore = insert("store_bill"), fromStocktake = insert("pd_bill"),
                         fromTransfer = insert("tj_bill");
    static const QString withDate = QStringLiteral("INSERT INTO store_move (src, bill_id, material_id, line_pcbh, "
                                                   "room_id, pcbh, qty, cb_price, cb_money, kclx, book_date) VALUES "
                                                   "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    const QString table = headerTable(mk.src);
    if (table == QLatin1String("store_bill") && !bookDateBill_.isEmpty() && mk.billId == bookDateBill_)
        write(withDate, {mk.src, mk.billId, mk.goods, mk.linePcbh, room, pcbh, dv(qty), dv(price), dv(money), kclx,
                         bookDate_});
    else
        write(table == QLatin1String("store_bill") ? fromStore
              : table == QLatin1String("pd_bill")  ? fromStocktake
                                                   : fromTransfer,
              {mk.src, mk.billId, mk.goods, mk.linePcbh, room, pcbh, dv(qty), dv(price), dv(money), kclx, mk.billId});
    if (defer_)
        pendingMoves_ << PendingMove{mk.goods, mk.src, pcbh, qty, price};
    bookMonthEnd(mk.goods, room, moment, qty, money);
    Goods &s = g(mk.goods);
    apply(s, room, pcbh, qty, money, kclx, moment, 1);
    if (!pcbh.isEmpty())
        s.touchedBatches.insert(pcbh);
}

void StockLedger::insertAdjustment(Goods &s, const QString &room, const QString &pcbh, Decimal money)
{
    const QString kclx = movement::codeOf(movement::Source::CostAdjustment);
    write(QStringLiteral("INSERT INTO store_move (src, bill_id, material_id, line_pcbh, room_id, pcbh, qty, cb_price, "
                         "cb_money, kclx, move_date, book_date) VALUES ('A', '', ?, '', ?, ?, 0, 0, ?, ?, ?, ?)"),
          {s.id, room, pcbh, dv(money), kclx, now(), now()});
    if (defer_)
        pendingMoves_ << PendingMove{s.id, QStringLiteral("A"), pcbh, Decimal(), Decimal()};
    bookMonthEnd(s.id, room, now(), Decimal(), money);
    apply(s, room, pcbh, Decimal(), money, kclx, now(), 1);
}

void StockLedger::apply(Goods &s, const QString &room, const QString &pcbh, Decimal qty, Decimal money,
                        const QString &kclx, const QString &moment, int mult)
{
    if (room.isEmpty())
        return; // the cost marker of a revaluation without stock is no stock row
    const QString k = key(room, pcbh);
    if (!s.rows.contains(k) && !s.base.contains(k))
        loadBatch(s, pcbh);
    auto it = s.rows.find(k);
    if (it == s.rows.end()) {
        Row r;
        r.room = room;
        r.pcbh = pcbh;
        it = s.rows.insert(k, r);
    }
    if (mult < 0) {
        qty = -qty;
        money = -money;
        s.maybeEmpty.insert(k);
    }
    Row &r = *it;
    r.v[Cur] += qty;
    r.v[Kc] += money;
    s.totQ += qty;
    s.totV += money;
    const QString y = moment.left(4);
    if (y <= year()) {
        r.v[Nmkc] += qty;
        r.v[Nmkcje] += money;
        if (y < year()) {
            r.v[Nckc] += qty;
        } else {
            const auto [col, factor] = category(kclx, mult < 0 ? -qty : qty);
            if (col >= 0)
                r.v[col] += factor > 0 ? qty : -qty;
        }
    }
}

QString StockLedger::momentOf(const MoveKey &mk) const
{
    const_cast<StockLedger *>(this)->flush();
    const QVariant d = sql::scalar(db_, QStringLiteral("SELECT input_date FROM %1 WHERE bill_id = ?").arg(headerTable(mk.src)),
                                   {mk.billId});
    if (!d.isValid())
        return QString();
    if (auto t = stock::normTsOpt(d.toString()))
        return *t;
    db::procError(QStringLiteral("E20"), QStringLiteral("日期“%1”无效").arg(d.toString()) + QStringLiteral("（单据 %1）").arg(mk.billId));
}

void StockLedger::e09(const QString &goods, const QString &room, const QString &batch, Decimal have, Decimal need) const
{
    const QString what = batch.isEmpty() ? goods : QStringLiteral("%1（批次“%2”）").arg(goods, batch);
    db::procError(QStringLiteral("E09"), QStringLiteral("库存不足：商品 %1 在库房 %2 现有 %3，需要 %4")
                                             .arg(what, room, fmt(have), fmt(need)));
}

// ---- operations ------------------------------------------------------------------------------------------------

Portion StockLedger::receive(const MoveKey &mk, const QString &kclx, const QString &moment, const QString &room,
                             const QString &batch, Decimal q, Decimal c)
{
    const Decimal money = mulR2(q, c);
    insertMove(mk, room, batch, q, c, money, kclx, moment);
    return Portion{room, batch, q, money};
}

QList<Portion> StockLedger::issue(const MoveKey &mk, bool perPortionKey, const QString &kclx, const QString &moment,
                                  const QString &room, Decimal q, const std::optional<QString> &batch)
{
    Goods &s = g(mk.goods);
    struct Take { QString pcbh; Decimal have, value; };
    QList<Take> rows;
    if (batch) {
        const Decimal have = rowQty(room, mk.goods, *batch);
        if (have < q)
            e09(mk.goods, room, *batch, have < Decimal() ? Decimal() : have, q);
        rows << Take{*batch, have, rowValue(room, mk.goods, *batch)};
    } else {
        loadFifo(s, room, q);
        Decimal avail;
        for (const Row &r : s.rows)
            if (r.room == room && r.v[Cur] > Decimal()) {
                rows << Take{r.pcbh, r.v[Cur], r.v[Kc]};
                avail += r.v[Cur];
            }
        if (avail < q)
            e09(mk.goods, room, QString(), avail, q);
        std::sort(rows.begin(), rows.end(), [](const Take &a, const Take &b) { return a.pcbh < b.pcbh; });
    }
    QList<Portion> out;
    Decimal rest = q;
    for (const Take &t : rows) {
        if (rest.isZero())
            break;
        const Decimal p = std::min(rest, t.have);
        const Decimal cost = p == t.have ? t.value : mulDivR2(p, t.value, t.have);
        MoveKey k = mk;
        if (perPortionKey)
            k.linePcbh = t.pcbh;
        insertMove(k, room, t.pcbh, -p, divR4(cost, p), -cost, kclx, moment);
        out << Portion{room, t.pcbh, p, cost};
        rest -= p;
    }
    return out;
}

QList<Portion> StockLedger::transfer(const MoveKey &mk, bool perPortionKey, const QString &kclx, const QString &moment,
                                     const QString &from, const QString &to, Decimal q,
                                     const std::optional<QString> &batch)
{
    const QList<Portion> out = issue(mk, perPortionKey, kclx, moment, from, q, batch);
    for (const Portion &p : out) {
        MoveKey k = mk;
        if (perPortionKey)
            k.linePcbh = p.pcbh;
        insertMove(k, to, p.pcbh, p.qty, divR4(p.cost, p.qty), p.cost, kclx, moment);
    }
    return out;
}

Portion StockLedger::passThrough(const MoveKey &mk, const QString &kclx, const QString &moment, const QString &room,
                                 const QString &batch, Decimal q, Decimal c)
{
    const Decimal money = mulR2(q, c);
    insertMove(mk, room, batch, q, c, money, kclx, moment);
    insertMove(mk, room, batch, -q, c, -money, kclx, moment);
    return Portion{room, batch, q, money};
}

void StockLedger::revalue(const MoveKey &mk, const QString &moment, Decimal c)
{
    Goods &s = g(mk.goods);
    if (s.batch)
        db::procError(QStringLiteral("E16"), QStringLiteral("商品 %1 按批次核算成本，不能调价").arg(mk.goods));
    bool any = false;
    const QList<Row> rows = s.rows.values();
    for (const Row &r : rows) {
        if (r.v[Cur] <= Decimal())
            continue;
        any = true;
        insertMove(mk, r.room, r.pcbh, Decimal(), c, mulR2(r.v[Cur], c) - r.v[Kc], movement::codeOf(movement::Source::PriceAdjustment), moment);
    }
    if (!any)
        insertMove(mk, QString(), QString(), Decimal(), c, Decimal(), movement::codeOf(movement::Source::PriceAdjustment), moment);
}

void StockLedger::reverse(const MoveKey &mk, const QList<qint64> *onlyIds)
{
    flush();
    Goods &s = g(mk.goods);
    sql::Query q(db_, QStringLiteral("SELECT id, room_id, pcbh, qty, cb_money, kclx, book_date FROM store_move WHERE "
                                    "src = ? AND bill_id = ? AND material_id = ? AND line_pcbh = ? ORDER BY id"));
    q.add(mk.src).add(mk.billId).add(mk.goods).add(mk.linePcbh);
    q.exec();
    struct M { qint64 id; QString room, pcbh, kclx; Decimal qty, money; QString bookDate; };
    QList<M> moves;
    while (q.next()) {
        M m{q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString(), q.value(5).toString(),
            Decimal::fromVariant(q.value(3)), Decimal::fromVariant(q.value(4)), q.value(6).toString()};
        if (onlyIds && !onlyIds->contains(m.id))
            continue;
        moves << m;
    }
    if (moves.isEmpty())
        return;
    const QString moment = momentOf(mk);
    const QString when = moment.isEmpty() ? now() : moment;
    if (mk.src == "T") {
        qint64 maxId = 0;
        for (const M &m : moves)
            maxId = std::max(maxId, m.id);
        const QVariant later = sql::scalar(db_, QStringLiteral("SELECT 1 FROM store_move WHERE material_id = ? AND id > ?"),
                                          {mk.goods, maxId});
        if (later.isValid())
            db::procError(QStringLiteral("E23"), QStringLiteral("调价后商品 %1 已有出入库，不能撤销调价").arg(mk.goods));
    }
    // Per stock row: Σ quantity, Σ value and the newest id of the key's rows there. Rows that receive go first,
    // so a transfer names its receiving room when its goods have been used there.
    struct K { QString room, pcbh; Decimal q, m; qint64 maxId = 0; };
    QList<K> ks;
    for (const M &m : moves) {
        auto it = std::find_if(ks.begin(), ks.end(), [&](const K &k) { return k.room == m.room && k.pcbh == m.pcbh; });
        if (it == ks.end()) {
            ks << K{m.room, m.pcbh, {}, {}, 0};
            it = ks.end() - 1;
        }
        it->q += m.qty;
        it->m += m.money;
        it->maxId = std::max(it->maxId, m.id);
    }
    std::stable_sort(ks.begin(), ks.end(), [](const K &a, const K &b) { return a.q > b.q; });
    struct Adj { QString room, pcbh; Decimal money; };
    QList<Adj> adjustments;
    for (const K &k : ks) {
        if (k.room.isEmpty())
            continue;
        const Decimal Q = rowQty(k.room, mk.goods, k.pcbh);
        const Decimal V = rowValue(k.room, mk.goods, k.pcbh);
        const Decimal Q2 = Q - k.q;
        if (Q2 < Decimal())
            db::procError(QStringLiteral("E22"), QStringLiteral("无法撤销：商品 %1 在库房 %2 的库存已被后续单据使用")
                                                     .arg(mk.goods, k.room));
        Decimal V2 = V - k.m;
        if (k.q > Decimal() && !s.batch) {
            const QVariant later = sql::scalar(db_, QStringLiteral("SELECT 1 FROM store_move WHERE material_id = ? AND "
                                                                  "room_id = ? AND pcbh = ? AND id > ?"),
                                              {mk.goods, k.room, k.pcbh, k.maxId});
            if (later.isValid()) {
                const Decimal removed = Q2.isZero() ? V : mulDivR2(k.q, V, Q);
                V2 = V - removed;
                adjustments << Adj{k.room, k.pcbh, k.m - removed};
            }
        }
        if (Q2.isZero() && !V2.isZero())
            adjustments << Adj{k.room, k.pcbh, -V2};
    }
    QStringList marks;
    QVariantList ids;
    for (const M &m : moves) {
        marks << QStringLiteral("?");
        ids << m.id;
        apply(s, m.room, m.pcbh, m.qty, m.money, m.kclx, when, -1);
        bookMonthEnd(mk.goods, m.room, m.bookDate, -m.qty, -m.money);
        if (!m.pcbh.isEmpty())
            s.touchedBatches.insert(m.pcbh);
    }
    sql::exec(db_, QStringLiteral("DELETE FROM store_move WHERE id IN (%1)").arg(marks.join(QLatin1Char(','))), ids);
    for (const Adj &a : adjustments)
        insertAdjustment(s, a.room, a.pcbh, a.money);
    dropEmptiedRows(s);
}

// A stock row exists while it has ledger rows: one whose last rows a reversal removed is gone at once, so what
// follows in the same call (a re-post's batch check, its costs) sees the stock as the reversal left it.
void StockLedger::dropEmptiedRows(Goods &s)
{
    flush();
    for (const QString &k : std::as_const(s.maybeEmpty)) {
        auto it = s.rows.find(k);
        if (it == s.rows.end())
            continue;
        const QVariant any = sql::scalar(db_, QStringLiteral("SELECT 1 FROM store_move WHERE material_id = ? AND "
                                                            "room_id = ? AND pcbh = ?"),
                                        {s.id, it->room, it->pcbh});
        if (!any.isValid())
            s.rows.erase(it);
    }
    s.maybeEmpty.clear();
}

Decimal StockLedger::average(const Goods &s, Decimal sumQ, Decimal sumV) const
{
    if (sumQ > Decimal())
        return divR4(sumV, sumQ);
    // The waiting ledger rows come after every stored one.
    for (auto m = pendingMoves_.crbegin(); m != pendingMoves_.crend(); ++m)
        if (m->goods == s.id && (m->src == "S" || m->src == "P" || m->src == "T"))
            return average(s, sumQ, sumV, m->price);
    const QVariant p = sql::scalar(db_, QStringLiteral("SELECT cb_price FROM store_move WHERE material_id = ? "
                                                      "AND src IN ('S', 'P', 'T') ORDER BY id DESC LIMIT 1"),
                                  {s.id});
    return average(s, sumQ, sumV, p.isValid() ? std::optional<Decimal>(Decimal::fromVariant(p)) : std::nullopt);
}

Decimal StockLedger::average(const Goods &s, Decimal sumQ, Decimal sumV, const std::optional<Decimal> &newest) const
{
    if (sumQ > Decimal())
        return divR4(sumV, sumQ);
    return newest.value_or(s.jj);
}

// ---- derived values --------------------------------------------------------------------------------------------

void StockLedger::refresh(const QString &goods)
{
    Goods &s = g(goods);
    const bool deferred = std::exchange(defer_, true);
    finish(s, s.rows, false, false, {}, std::nullopt);
    writeMonthEnds(goods);
    flush();
    s.base = s.rows; // with the ids of the rows the flush inserted
    defer_ = deferred;
}

void StockLedger::refreshLast(const QString &goods)
{
    Goods &s = g(goods);
    const bool deferred = std::exchange(defer_, true);
    finish(s, s.rows, false, false, {}, std::nullopt);
    writeMonthEnds(goods);
    if (engine_ != db::Engine::PostgreSQL || !pending_->hold(db_))
        flush();
    pendingMoves_.clear();
    s.base = s.rows;
    defer_ = deferred;
}

QStringList StockLedger::rebuild(const QString &goods, bool dryRun)
{
    flush();
    Goods &s = g(goods);
    loadAll(s);
    sql::Query q(db_, QStringLiteral(
                         "SELECT m.src, m.room_id, m.pcbh, m.qty, m.cb_price, m.cb_money, m.kclx, m.move_date, "
                         "CASE m.src WHEN 'S' THEN (SELECT b.input_date FROM store_bill b WHERE b.bill_id = m.bill_id) "
                         "WHEN 'P' THEN (SELECT p.input_date FROM pd_bill p WHERE p.bill_id = m.bill_id) "
                         "WHEN 'T' THEN (SELECT t.input_date FROM tj_bill t WHERE t.bill_id = m.bill_id) END "
                         "FROM store_move m WHERE m.material_id = ? ORDER BY m.id"));
    q.add(goods);
    q.exec();
    QHash<QString, Decimal> batchCosts;
    std::optional<Decimal> newest;
    // The same per-row arithmetic as the incremental path, on a scratch copy of the goods.
    Goods scratch;
    scratch.id = goods;
    while (q.next()) {
        const QString src = q.value(0).toString();
        const QString room = q.value(1).toString();
        const QString pcbh = q.value(2).toString();
        const Decimal qty = Decimal::fromVariant(q.value(3));
        const Decimal price = Decimal::fromVariant(q.value(4));
        const QString when = src == "A" || q.value(8).isNull() ? q.value(7).toString() : q.value(8).toString();
        const QString moment = stock::normTsOpt(when).value_or(when);
        apply(scratch, room, pcbh, qty, Decimal::fromVariant(q.value(5)), q.value(6).toString(), moment, 1);
        if (qty > Decimal() && !batchCosts.contains(pcbh))
            batchCosts.insert(pcbh, price);
        if (src == "S" || src == "P" || src == "T")
            newest = price;
    }
    // Keep the stored ids so the comparison updates rows in place.
    for (auto it = scratch.rows.begin(); it != scratch.rows.end(); ++it) {
        auto b = s.base.constFind(it.key());
        if (b != s.base.constEnd())
            it->id = b->id;
    }
    QStringList diff = finish(s, scratch.rows, dryRun, true, batchCosts, newest);
    diff << rebuildBookStock(goods, dryRun);
    if (!dryRun) {
        s.rows = s.base;
        s.maybeEmpty.clear();
        s.touchedBatches.clear();
    }
    return diff;
}

QStringList StockLedger::finish(Goods &s, QMap<QString, Row> &rows, bool dryRun, bool fromScan,
                                const QHash<QString, Decimal> &scanBatchCost, const std::optional<Decimal> &scanNewest)
{
    QStringList diff;
    for (const QString &pcbh : std::as_const(s.touchedBatches))
        loadBatch(s, pcbh);
    // A batch goods' rows not read hold stock too: its totals are the kept ones, but for a full recomputation.
    Decimal sumQ = s.totQ, sumV = s.totV;
    if (fromScan || !s.partial) {
        sumQ = sumV = Decimal();
        for (const Row &r : rows) {
            sumQ += r.v[Cur];
            sumV += r.v[Kc];
        }
    }
    const Decimal avg = fromScan ? average(s, sumQ, sumV, scanNewest) : average(s, sumQ, sumV);
    QHash<QString, Decimal> costs;
    for (Row &r : rows) {
        if (s.batch) {
            if (fromScan || r.id == 0 || s.touchedBatches.contains(r.pcbh)) {
                if (!costs.contains(r.pcbh)) {
                    std::optional<Decimal> c;
                    if (fromScan) {
                        if (scanBatchCost.contains(r.pcbh))
                            c = scanBatchCost.value(r.pcbh);
                    } else {
                        c = batchCost(s.id, r.pcbh);
                    }
                    costs.insert(r.pcbh, c.value_or(avg));
                }
                r.v[Cb] = costs.value(r.pcbh);
            }
        } else {
            r.v[Cb] = r.v[Cur] > Decimal() ? divR4(r.v[Kc], r.v[Cur]) : avg;
        }
        for (int i = 0; i < NText; ++i)
            r.t[i] = s.text[i];
    }
    s.touchedBatches.clear();

    // Write what differs from the stored rows; a recomputation also says what it found different.
    const bool report = fromScan;
    bool staleText = false; // a stored row's catalogue copies differ from the catalogue
    for (auto b = s.base.constBegin(); b != s.base.constEnd(); ++b) {
        if (rows.contains(b.key()))
            continue;
        if (report)
            diff << QStringLiteral("删除库存行 %1/%2/%3").arg(b->room, s.id, b->pcbh);
        if (!dryRun)
            pending_->add(QStringLiteral("DELETE FROM material_list_room WHERE id = ?"), {b->id});
    }
    for (Row &r : rows) {
        auto b = s.base.constFind(key(r.room, r.pcbh));
        if (b == s.base.constEnd()) {
            if (report)
                diff << QStringLiteral("新建库存行 %1/%2/%3").arg(r.room, s.id, r.pcbh);
            if (!dryRun) {
                QStringList marks;
                QVariantList params{r.room, s.id, r.pcbh};
                for (int i = 0; i < NCols; ++i)
                    params << dv(r.v[i]);
                for (int i = 0; i < NText; ++i)
                    params << r.t[i];
                for (int i = 0; i < params.size(); ++i)
                    marks << QStringLiteral("?");
                pending_->add(QStringLiteral("INSERT INTO material_list_room (room_id, material_id, pcbh, %1) "
                                          "VALUES (%2) RETURNING id")
                               .arg(rowColumns(), marks.join(QStringLiteral(", "))),
                           params, &r.id);
            }
            continue;
        }
        r.id = b->id;
        quint64 changed = 0; // bit i: column i is set
        QVariantList params;
        for (int i = 0; i < NCols; ++i)
            if (r.v[i] != b->v[i]) {
                changed |= quint64(1) << i;
                params << dv(r.v[i]);
                if (report)
                    diff << QStringLiteral("库存行 %1/%2/%3 的 %4：%5 → %6")
                                .arg(r.room, s.id, r.pcbh, QString::fromLatin1(kColNames[i]), fmt(b->v[i]), fmt(r.v[i]));
            }
        for (int i = 0; i < NText; ++i)
            if (r.t[i] != b->t[i]) {
                changed |= quint64(1) << (NCols + i);
                params << r.t[i];
                staleText = true;
            }
        if (changed && !dryRun) {
            params << r.id;
            pending_->add(rowUpdate(changed), params);
        }
    }
    // The catalogue changed since the rows were written: the rows not loaded take its copies too.
    if (staleText && !s.allLoaded && !dryRun) {
        QStringList sets;
        QVariantList params;
        for (int i = 0; i < NText; ++i) {
            sets << assignment(NCols + i);
            params << s.text[i];
        }
        params << s.id;
        sql::exec(db_, QStringLiteral("UPDATE material_list_room SET %1 WHERE material_id = ?").arg(sets.join(QStringLiteral(", "))),
                 params);
    }
    if (sumQ != s.cur || avg != s.avg || sumV != s.val) {
        if (report && sumQ != s.cur)
            diff << QStringLiteral("商品 %1 的 current_num：%2 → %3").arg(s.id, fmt(s.cur), fmt(sumQ));
        if (report && sumV != s.val)
            diff << QStringLiteral("商品 %1 的 kc_money：%2 → %3").arg(s.id, fmt(s.val), fmt(sumV));
        if (report && avg != s.avg)
            diff << QStringLiteral("商品 %1 的 avg_price：%2 → %3").arg(s.id, fmt(s.avg), fmt(avg));
        if (!dryRun) {
            pending_->add(QStringLiteral("UPDATE material_list SET current_num = ?, kc_money = ?, avg_price = ? WHERE "
                                         "material_id = ?"),
                       {dv(sumQ), dv(sumV), dv(avg), s.id});
            s.cur = sumQ;
            s.val = sumV;
            s.avg = avg;
        }
    }
    if (!dryRun) {
        s.totQ = sumQ;
        s.totV = sumV;
    }
    if (!defer_)
        flush();
    if (!dryRun)
        s.base = rows;
    return diff;
}

Decimal StockLedger::keyMoney(const MoveKey &mk, int sign) const
{
    const_cast<StockLedger *>(this)->flush();
    const QVariant m = sql::scalar(db_, QStringLiteral("SELECT SUM(cb_money) FROM store_move WHERE src = ? AND bill_id = ? "
                                                      "AND material_id = ? AND line_pcbh = ? AND ")
                                           + (sign > 0 ? QStringLiteral("qty > 0") : QStringLiteral("qty < 0")),
                                  {mk.src, mk.billId, mk.goods, mk.linePcbh});
    const Decimal d = Decimal::fromVariant(m);
    return d < Decimal() ? -d : d;
}

void StockLedger::writeLineCost(const MoveKey &mk, int sign)
{
    const Decimal money = keyMoney(mk, sign);
    const Decimal amount = Decimal::fromVariant(
        sql::scalar(db_, QStringLiteral("SELECT amount FROM store_bill_list WHERE bill_id = ? AND material_id = ? AND pcbh = ?"),
                   {mk.billId, mk.goods, mk.linePcbh}));
    const Decimal price = amount.isZero() ? Decimal() : divR4(money, amount < Decimal() ? -amount : amount);
    sql::exec(db_, QStringLiteral("UPDATE store_bill_list SET cb_price = ?, cb_money = ? WHERE bill_id = ? AND "
                                 "material_id = ? AND pcbh = ?"),
             {dv(price), dv(money), mk.billId, mk.goods, mk.linePcbh});
}

} // namespace stock
