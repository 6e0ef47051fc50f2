// Stock invariants of an account set: stock rows equal the movement ledger, goods totals equal the stock rows,
// nothing negative (quantities, and values and costs of stock), bill totals equal their lines.
#pragma once
#include <QSqlDatabase>
#include <QStringList>
#include <QVariantList>
#include <functional>

namespace accountsets {

// One rule of the check: its words, and what it finds (one line per violation, "words：the row").
struct CheckRule {
    QString what;
    std::function<QStringList(const QSqlDatabase &)> find;
};

// How far two figures a rule compares may differ: not at all (to the last of their 4 decimals), or by half a cent.
enum class Within { Exact, HalfCent };

// The rows a rule's statement finds wrong, each "words：the row". A rule that compares figures (`pairs` not empty)
// adds them with the exact sum: every "SUM(" of its statement is the engine's exact sum (db::exactSumOf). Its rows
// give the words naming the row, a flag (not 0: the row is wrong whatever its figures) and two figures for each of
// `pairs`; a row is wrong when a pair differs by more than the pair allows. A pair holding NULL is not judged, as
// SQL's comparison would not be. Without pairs every row given is wrong. On PostgreSQL, whose numeric sums are exact,
// the statement compares the figures itself (figuresDifferInSql) and gives only the rows found wrong, so the check's
// snapshot never waits while the program reads every row; on SQLite an exact sum that is not whole is a text, which
// SQL would compare as a text or take back into a REAL, so every row comes and its figures are compared here.
QStringList findRuleRows(const QSqlDatabase &db, const QString &what, const QString &sql,
                         const QVariantList &params = {}, const QList<Within> &pairs = {});
// The statement with every "SUM(" of it the engine's exact sum.
QString withExactSums(const QSqlDatabase &db, const QString &sql);
// Whether two figures a rule read differ by more than `within` allows: never when one is NULL, as SQL's comparison
// would not say; always when one is a sum beyond the range of a number, which no figure of the set is.
bool figuresDiffer(const QVariant &a, const QVariant &b, Within within);
// The same judgement in PostgreSQL's SQL over two expressions of numeric: true when they differ by more than `within`
// allows, NULL (never true) when one of them is NULL.
QString figuresDifferInSql(const QString &a, const QString &b, Within within);

// The stock rules, in the order checkStock runs them; each reads its tables once.
QList<CheckRule> stockRules();
// Returns one line per violation; an empty list when every invariant holds.
QStringList checkStock(const QSqlDatabase &db);

} // namespace accountsets
