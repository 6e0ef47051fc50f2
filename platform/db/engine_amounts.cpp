#include "platform/db/engine_amounts.h"

#include <limits>
#include <sqlite3.h>

namespace db {

bool keptByReal(Decimal amount)
{
    if (amount.raw() % Decimal::Scale == 0)
        return true;
    // The nearest REAL, as SQLite converts a number's text on storing it (QString reads it correctly rounded, in
    // any locale).
    const double stored = amount.toString().toDouble();
    return Decimal::tryFromVariant(QVariant(stored)) == amount;
}

bool keepsAmount(Engine engine, Decimal amount) { return engine != Engine::SQLite || keptByReal(amount); }

QString unkeptText(const QString &what, const QString &shown)
{
    return QStringLiteral("%1“%2”位数太多：SQLite 数据库不能精确保存它的最后一位小数，请减少位数后重新输入！").arg(what, shown);
}

void refuseUnkept(const QSqlDatabase &db, const QString &what, Decimal amount)
{
    if (!keepsAmount(engineOf(db), amount))
        throw Refusal(QString(), unkeptText(what, amount.toString()));
}

namespace {
SetEngineLookup setEngines = nullptr;

// ---- SQLite's exact sum ---------------------------------------------------------------------------------------------

// What an exact sum holds between rows: the units of the scale added exactly (128 bits take any count of rows of the
// range), and the values beyond the range, added as the engine adds them.
struct ExactSumState {
    __int128 units;
    long double beyond;
    bool any;
    bool inexact; // a value beyond the range was added
};

// A value's units as Decimal reads it (a REAL as the nearest amount of 4 decimals, a number's text exactly); nullopt
// for a value beyond the range, or a text that is no number (read then as SQLite reads it, into `approx`).
std::optional<int64_t> unitsOf(sqlite3_value *v, long double &approx)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER: {
        const sqlite3_int64 n = sqlite3_value_int64(v);
        if (n > Decimal::MaxRaw / Decimal::Scale || n < -Decimal::MaxRaw / Decimal::Scale)
            break;
        return n * Decimal::Scale;
    }
    case SQLITE_FLOAT:
        if (const std::optional<Decimal> d = Decimal::tryFromVariant(QVariant(sqlite3_value_double(v))))
            return d->raw();
        break;
    default: {
        const QString text = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(v)),
                                               sqlite3_value_bytes(v));
        if (const std::optional<Decimal> d = Decimal::tryFromVariant(QVariant(text)))
            return d->raw();
        break;
    }
    }
    approx = sqlite3_value_double(v);
    return std::nullopt;
}

// Adds one value that is not NULL.
void addValue(ExactSumState *s, sqlite3_value *v)
{
    s->any = true;
    long double approx = 0;
    if (const std::optional<int64_t> units = unitsOf(v, approx))
        s->units += *units;
    else {
        s->beyond += approx;
        s->inexact = true;
    }
}

void exactSumStep(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    auto *s = static_cast<ExactSumState *>(sqlite3_aggregate_context(ctx, sizeof(ExactSumState)));
    if (!s) {
        sqlite3_result_error_nomem(ctx);
        return;
    }
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return;
    addValue(s, argv[0]);
}

// The sum's value, as the aggregate and the function of one row give it.
void giveSum(sqlite3_context *ctx, const ExactSumState *s)
{
    if (!s || !s->any) {
        sqlite3_result_null(ctx);
        return;
    }
    const __int128 whole = s->units / Decimal::Scale;
    if (!s->inexact && s->units % Decimal::Scale == 0 && whole <= std::numeric_limits<sqlite3_int64>::max()
        && whole >= std::numeric_limits<sqlite3_int64>::min()) {
        sqlite3_result_int64(ctx, sqlite3_int64(whole));
        return;
    }
    if (!s->inexact && s->units <= Decimal::MaxRaw && s->units >= -Decimal::MaxRaw) {
        const QByteArray text = Decimal::fromRaw(int64_t(s->units)).toString().toLatin1();
        sqlite3_result_text(ctx, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        return;
    }
    sqlite3_result_double(ctx, double(static_cast<long double>(s->units) / Decimal::Scale + s->beyond));
}

void exactSumFinal(sqlite3_context *ctx)
{
    giveSum(ctx, static_cast<ExactSumState *>(sqlite3_aggregate_context(ctx, 0)));
}

// The exact sum of the arguments of one row; NULL when one of them is, as SQL's + gives.
void exactAdd(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    ExactSumState s{};
    for (int i = 0; i < argc; ++i) {
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL) {
            sqlite3_result_null(ctx);
            return;
        }
        addValue(&s, argv[i]);
    }
    giveSum(ctx, &s);
}

} // namespace

QString exactSumOf(Engine engine, const QString &expression)
{
    return (engine == Engine::SQLite ? QStringLiteral("vex_exact_sum(") : QStringLiteral("SUM(")) + expression
           + QLatin1Char(')');
}

QString exactAddOf(Engine engine, const QStringList &terms)
{
    if (engine == Engine::SQLite)
        return QStringLiteral("vex_exact_add(%1)").arg(terms.join(QStringLiteral(", ")));
    return QLatin1Char('(') + terms.join(QStringLiteral(" + ")) + QLatin1Char(')');
}

Decimal exactSum(const QSqlDatabase &db, const QString &sql, const QVariantList &params)
{
    const QString sum = exactSumOf(engineOf(db), QStringLiteral("v"));
    return Decimal::fromVariant(
        scalar(db, QStringLiteral("WITH summed(v) AS (%1) SELECT %2 FROM summed").arg(sql, sum), params));
}

namespace sqlite {

bool installExactSum(sqlite3 *handle)
{
    return sqlite3_create_function_v2(handle, "vex_exact_sum", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                      nullptr, exactSumStep, exactSumFinal, nullptr)
               == SQLITE_OK
           && sqlite3_create_function_v2(handle, "vex_exact_add", -1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                         exactAdd, nullptr, nullptr, nullptr)
                  == SQLITE_OK;
}

} // namespace sqlite

void setSetEngineLookup(SetEngineLookup lookup) { setEngines = lookup; }

std::optional<Engine> setEngine() { return setEngines ? setEngines() : std::nullopt; }

} // namespace db
