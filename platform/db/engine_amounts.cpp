#include "platform/db/engine_amounts.h"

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
} // namespace

void setSetEngineLookup(SetEngineLookup lookup) { setEngines = lookup; }

std::optional<Engine> setEngine() { return setEngines ? setEngines() : std::nullopt; }

} // namespace db
