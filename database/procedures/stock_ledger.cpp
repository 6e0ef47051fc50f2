// The stock routine's ledger itself: its exact arithmetic, the account year and the server's time, the goods it has
// locked and the writes it holds back (see stock_ledger_internal.h for the other files of the routine).
#include "database/procedures/sql_binding.h"
#include "database/procedures/stock_ledger_internal.h"
#include "platform/db/procs.h"

#include <QRegularExpression>
#include <algorithm>

namespace ledger {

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

void PendingWrites::add(const QString &statement, const QVariantList &params, qint64 *id)
{
    if (parts_.capacity() == 0)
        parts_.reserve(8); // a posted line's writes, in one allocation
    parts_ << Part{statement, params, id};
}

void PendingWrites::run(const QSqlDatabase &db, db::Engine engine)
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

bool PendingWrites::hold(const QSqlDatabase &db)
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

// The parts as one statement with its values: each part a WITH, the ids given back read by the main SELECT in
// the order of their parts.
std::pair<QString, QVariantList> PendingWrites::combined(const QList<Part> &parts)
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
qsizetype PendingWrites::rowValuesAt(const Part &p)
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

} // namespace ledger
