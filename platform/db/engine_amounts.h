// What each engine keeps of an amount in a `num` column, and the engine of the account set the program works on.
// PostgreSQL's numeric keeps every amount of the range (db::Decimal). SQLite keeps a whole number as an integer and
// any other as an 8-byte REAL, some 15 significant digits: 33333333333333.33 would read back as 33333333333333.3281.
// An amount the set's engine cannot keep to its last decimal is refused before it is written, as one beyond the range
// is (ui::boxNumber, ui::lineMoneyFits, the dataset's post).
#pragma once
#include "platform/db/db.h"
#include "platform/db/decimal.h"

#include <optional>

struct sqlite3;

namespace db {

// Whether an 8-byte REAL keeps the amount to its last decimal: it is whole, or the REAL nearest it reads back
// (Decimal::fromVariant) as it.
bool keptByReal(Decimal amount);
// Whether the engine keeps the amount to its last decimal.
bool keepsAmount(Engine engine, Decimal amount);
// The message refusing an amount the database cannot keep to its last decimal: `what` names it ("售价"), `shown` is
// the amount as typed.
QString unkeptText(const QString &what, const QString &shown);
// Inside a write: throws a Refusal in unkeptText's words when the engine of `db` cannot keep `amount`, a figure the
// write stores (a typed one, or one it adds up: a line's money, a line added to, a bill's total, a payment's sum), so
// nothing of the write is kept. `what` names the figure for the user ("总金额").
void refuseUnkept(const QSqlDatabase &db, const QString &what, Decimal amount);

// The exact sum of amounts, the one every layer adds stored figures up with (a bill's total, what is paid or owed, a
// stocktake's or price change's total, a footer's sum). PostgreSQL's SUM of numerics is exact. SQLite's SUM adds
// REALs as doubles, which lose the cents of a large sum (411522630041.15 + 0.03 comes to 411522630041.1801): there
// the program's own aggregate `vex_exact_sum` reads each value as Decimal::fromVariant does and adds them exactly.
// Over no value the sum is NULL; a whole sum is an integer, any other its exact decimal text; a sum beyond the range
// of a number (or of a value beyond it) is a REAL near it, which Decimal refuses.
// So on SQLite a sum that is not whole cannot be compared in SQL: a text is greater than any number there, and
// arithmetic or abs() takes it back into a REAL, losing again what the sum kept. Read it (Decimal::fromVariant) and
// compare in the program.
//
// exactSumOf: the aggregate of the engine over an expression of the statement ("fact_money" → "SUM(fact_money)").
QString exactSumOf(Engine engine, const QString &expression);
// exactAddOf: the exact sum of expressions of one row, for a figure kept by adding to it in SQL (a balance updated in
// place): PostgreSQL's + ("(cb_money + ?)"); on SQLite, whose + adds REALs as doubles, the program's function
// `vex_exact_add`, which reads and gives its values as vex_exact_sum does, and NULL when one of them is NULL. What it
// stores in a `num` column SQLite takes as the number its text spells, as it takes a Decimal bound as text.
QString exactAddOf(Engine engine, const QStringList &terms);
// The exact sum of the first column of the statement's rows (0 when it has none); a sum beyond the range throws.
Decimal exactSum(const QSqlDatabase &db, const QString &sql, const QVariantList &params = {});

// The engine of the account set the program works on, for the layers that judge a typed amount without a connection
// at hand (ui::boxNumber): the program registers its lookup (the set's connection). nullopt without a lookup or a set.
using SetEngineLookup = std::optional<Engine> (*)();
void setSetEngineLookup(SetEngineLookup lookup);
std::optional<Engine> setEngine();

namespace sqlite {
// Gives an SQLite connection (its handle, sqlite_direct.h) the program's exact sums, vex_exact_sum and vex_exact_add;
// false when SQLite refused them. Every SQLite connection the program opens has them.
bool installExactSum(sqlite3 *handle);
} // namespace sqlite

} // namespace db
