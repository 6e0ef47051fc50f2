// Stock invariants of an account set: stock rows equal the movement ledger, goods totals equal the stock rows,
// nothing negative (quantities, and values and costs of stock), bill totals equal their lines.
#pragma once
#include <QSqlDatabase>
#include <QStringList>
#include <functional>

namespace accountsets {

// One rule of the check: its words, and what it finds (one line per violation, "words：the row").
struct CheckRule {
    QString what;
    std::function<QStringList(const QSqlDatabase &)> find;
};

// The stock rules, in the order checkStock runs them; each reads its tables once.
QList<CheckRule> stockRules();
// Returns one line per violation; an empty list when every invariant holds.
QStringList checkStock(const QSqlDatabase &db);

} // namespace accountsets
