/*
 * Keeps a registry of procedures, each with its declared parameters, a body, a default parameter
 * list and the values each parameter allows, guarded by one mutex. callProc finds a procedure by
 * its trimmed, lower-cased name and checks the caller's list against the declaration, rewriting
 * the inputs in place. It then runs the body in a transaction of its own, or under a savepoint
 * inside the caller's transaction. On success it commits or releases; on any exception it undoes
 * that work first. ProcCall gives the body named access to the list, and ProcCall::of starts a
 * call from a copy of the registered defaults.
 */
#include "platform/db/procs.h"
#include "platform/db/connection_state.h"

#include <QHash>
#include <QScopeGuard>
#include <QMutex>
#include <QSqlError>

#include "platform/sys/logging.h"

namespace db {

ProcParams &ProcParams::add(const QString &name, ParamKind kind, ParamDir dir, int size, const QVariant &value)
{
    append(ProcParam{name, kind, dir, size, value});
    return *this;
}

int ProcParams::indexOf(const QString &name) const
{
    // Names are mostly written as declared: an exact match is looked for first. Case folds one character to one,
    // so only names of the same length can match.
    for (int i = 0; i < size(); ++i)
        if (at(i).name == name)
            return i;
    for (int i = 0; i < size(); ++i)
        if (at(i).name.size() == name.size() && at(i).name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// An unknown name gives a null QVariant, just as a parameter whose value is null does.
QVariant ProcParams::value(const QString &name) const
{
    const int i = indexOf(name);
    return i < 0 ? QVariant() : at(i).value;
}

// An unknown name is ignored, so the list never grows here.
void ProcParams::setValue(const QString &name, const QVariant &value)
{
    const int i = indexOf(name);
    if (i >= 0)
        (*this)[i].value = value;
}

// Always throws, so no code after a procError call runs; validate relies on this to pick exactly
// one E24 message.
void procError(const QString &code, const QString &text) { throw Error(text, code); }

namespace {

// lookup hands out copies of this, so a body runs without holding registryMutex.
struct Registered {
    QString name;
    QList<ParamDecl> params;
    ProcBody body;
    ProcParams defaults; // the list a call starts from: the inputs empty texts, the outputs -1
    QList<QStringList> allowed; // each parameter's allowed values (allowedValues), empty: any
};

QMutex registryMutex;
QHash<QString, Registered> &registry()
{
    static QHash<QString, Registered> r;
    return r;
}

QString e24(const QString &name, const QString &why)
{
    return QStringLiteral("数据库过程 %1 不存在或参数不符：%2").arg(name, why);
}

// A decimal number as the caller writes it: an optional sign, then digits with an optional point and digits after it,
// or a point and digits ("12", "-1.5", "3.", ".25").
bool isFloatText(QStringView t)
{
    // Any character other than one sign, digits and one point leaves i short of the end: "1e5"
    // stops at 'e' and is refused. "-." is refused because neither side of the point has digits.
    qsizetype i = 0;
    if (i < t.size() && (t[i] == u'+' || t[i] == u'-'))
        ++i;
    const auto digits = [&] {
        const qsizetype from = i;
        while (i < t.size() && t[i] >= u'0' && t[i] <= u'9')
            ++i;
        return i - from;
    };
    const qsizetype whole = digits();
    if (i < t.size() && t[i] == u'.') {
        ++i;
        if (digits() == 0 && whole == 0)
            return false;
    } else if (whole == 0) {
        return false;
    }
    return i == t.size();
}

// The empty text that binds as '' (a null QString binds as NULL).
QString emptyText()
{
    static const QString empty = QString::fromLatin1(""); // one shared text: a copy allocates nothing
    return empty;
}

// A null variant and a blank text both become emptyText, so an input binds as '' and never as
// NULL. For example, "  ab " becomes "ab".
QString trimmedText(const QVariant &v)
{
    const QString t = v.isNull() ? QString() : v.toString().trimmed();
    return t.isNull() ? emptyText() : t;
}

// A "@flag1" declared with no allowed list still takes only "0" or "1". validate reports a breach
// of it as E26 rather than E32.
QStringList allowedValues(const ParamDecl &d)
{
    if (d.allowed.isEmpty() && d.name.compare(QLatin1String("@flag1"), Qt::CaseInsensitive) == 0)
        return {QStringLiteral("0"), QStringLiteral("1")};
    return d.allowed;
}

// Checks the caller's list against the declaration and normalises the inputs (E24, E01, E02, E03, E26, E32).
void validate(const Registered &proc, ProcParams &params)
{
    // pos walks the caller's list while the loop walks the declarations, so parameters must come
    // in declared order. A declaration is matched only against the entry at pos.
    int pos = 0;
    for (qsizetype at = 0; at < proc.params.size(); ++at) {
        const ParamDecl &d = proc.params.at(at);
        const bool here = pos < params.size()
                          && (params.at(pos).name == d.name
                              || params.at(pos).name.compare(d.name, Qt::CaseInsensitive) == 0);
        // When the entry at pos is not this declaration, there are three cases. An optional
        // parameter absent everywhere is skipped without using up an entry. A name absent
        // everywhere is missing. A name present elsewhere is out of place.
        if (!here) {
            if (d.optional && params.indexOf(d.name) < 0)
                continue;
            if (params.indexOf(d.name) < 0)
                procError("E24", e24(proc.name, QStringLiteral("缺少参数 %1").arg(d.name)));
            procError("E24", e24(proc.name, QStringLiteral("参数 %1 的位置不符").arg(d.name)));
        }
        ProcParam &p = params[pos++];
        if (p.kind != d.kind || p.dir != d.dir)
            procError("E24", e24(proc.name, QStringLiteral("参数 %1 的类型或方向不符").arg(d.name)));
        // Outputs keep whatever value the caller gave; only kind and direction are checked.
        if (d.dir == ParamDir::Out)
            continue;
        switch (d.kind) {
        case ParamKind::Text: {
            const QString t = trimmedText(p.value);
            // Both limits apply to the trimmed text, so surrounding spaces never count towards a
            // length.
            if (d.size > 0 && t.size() > d.size)
                procError("E03", QStringLiteral("参数 %1 超过 %2 个字符").arg(d.name).arg(d.size));
            if (d.columnSize > 0 && t.size() > d.columnSize)
                procError("E03", QStringLiteral("参数 %1 超过 %2 个字符").arg(d.name).arg(d.columnSize));
            // proc.allowed is indexed by declaration position, which stays in step with
            // proc.params because registerProc builds both in one loop.
            const QStringList &allowed = proc.allowed.at(at);
            if (!allowed.isEmpty() && !allowed.contains(t)) {
                if (d.name.compare(QLatin1String("@flag1"), Qt::CaseInsensitive) == 0)
                    procError("E26", QStringLiteral("参数 @flag1 只能是 0 或 1"));
                procError("E32", QStringLiteral("参数 %1 的值“%2”无效").arg(d.name, t));
            }
            p.value = t;
            break;
        }
        case ParamKind::Float: {
            const bool number = p.value.typeId() == QMetaType::Double || p.value.typeId() == QMetaType::Int
                || p.value.typeId() == QMetaType::LongLong;
            const QString t = number ? QString() : trimmedText(p.value);
            // A blank text becomes NULL unless the parameter is required, in which case it is E02.
            // Numeric variants never count as blank.
            if (!number && t.isEmpty()) {
                if (d.required)
                    procError("E02", QStringLiteral("参数 %1 不能为空").arg(d.name));
                p.value = QVariant();
                break;
            }
            if (!number && !isFloatText(t))
                procError("E01", QStringLiteral("参数 %1 的值“%2”不是有效数字").arg(d.name, t));
            // Held as the exact 4-decimal value (E01 when beyond the range of a number column).
            const auto value = Decimal::tryFromVariant(number ? p.value : QVariant(t));
            if (!value)
                procError("E01", QStringLiteral("参数 %1 的值“%2”不是有效数字").arg(d.name, p.value.toString()));
            // The value is stored as the Decimal's text, not as a double, so it binds without
            // losing precision.
            p.value = value->toString();
            break;
        }
        case ParamKind::Integer: {
            bool ok = true;
            // Integers are only checked, not rewritten. A null or blank value passes, and " 12 "
            // is left as given.
            if (!p.value.isNull() && !p.value.toString().trimmed().isEmpty())
                p.value.toString().trimmed().toLongLong(&ok);
            if (!ok)
                procError("E01", QStringLiteral("参数 %1 的值“%2”不是有效数字").arg(d.name, p.value.toString()));
            break;
        }
        }
    }
    // Any entry left past pos is an extra parameter; only the first one is named.
    if (pos != params.size())
        procError("E24", e24(proc.name, QStringLiteral("多余的参数 %1").arg(params.at(pos).name)));
}

Registered lookup(const QString &name)
{
    // Trimmed here, while registerProc only lower-cases. A name registered with surrounding spaces
    // is therefore never found.
    QMutexLocker l(&registryMutex);
    auto it = registry().constFind(name.trimmed().toLower());
    if (it == registry().constEnd())
        procError("E24", e24(name, QStringLiteral("过程不存在")));
    return *it;
}

} // namespace

ProcCall::ProcCall(QSqlDatabase db, const QList<ParamDecl> &decls, ProcParams &params)
    : db_(std::move(db)), decls_(decls), external_(&params)
{
}

ProcCall ProcCall::of(const QString &name)
{
    // The call holds its own copy of the defaults: inputs are empty texts and outputs are -1. It
    // is bound to no connection until run is given one.
    const Registered proc = lookup(name);
    ProcCall call;
    call.name_ = proc.name;
    call.decls_ = proc.params;
    call.own_ = proc.defaults;
    return call;
}

ProcCall &ProcCall::set(const QString &name, const QVariant &value)
{
    // Both unknown names and outputs are refused, so a caller can only set inputs.
    const int i = list().indexOf(name);
    if (i < 0 || list().at(i).dir == ParamDir::Out)
        procError("E24", e24(name_, QStringLiteral("没有输入参数 %1").arg(name)));
    list()[i].value = value;
    return *this;
}

void ProcCall::run(const QSqlDatabase &db) { callProc(db, name_, list()); }

QVariant ProcCall::out(const QString &name) const { return list().value(name); }

bool ProcCall::has(const QString &name) const { return list().indexOf(name) >= 0; }

QString ProcCall::text(const QString &name) const { return trimmedText(list().value(name)); }

Decimal ProcCall::num(const QString &name) const
{
    const QVariant v = list().value(name);
    // A blank text gives a default Decimal rather than being read by fromVariant.
    if (v.typeId() == QMetaType::QString && v.toString().trimmed().isEmpty())
        return Decimal();
    return Decimal::fromVariant(v);
}

qlonglong ProcCall::integer(const QString &name) const { return list().value(name).toLongLong(); }

void ProcCall::setOut(const QString &name, const QVariant &value) { list().setValue(name, value); }

void registerProc(const QString &name, const QList<ParamDecl> &params, ProcBody body)
{
    // A second registration under the same lower-cased name replaces the first.
    QMutexLocker l(&registryMutex);
    ProcParams defaults;
    QList<QStringList> allowed;
    defaults.reserve(params.size());
    for (const ParamDecl &d : params) {
        const bool out = d.dir == ParamDir::Out;
        defaults.add(d.name, d.kind, d.dir, d.size, out ? QVariant(-1) : QVariant(emptyText()));
        allowed << allowedValues(d);
    }
    registry().insert(name.toLower(), Registered{name, params, std::move(body), defaults, allowed});
}

bool procExists(const QString &name)
{
    QMutexLocker l(&registryMutex);
    return registry().contains(name.toLower());
}

QList<ParamDecl> procParams(const QString &name) { return lookup(name).params; }

namespace {

// Undoes what a failed call did: its own transaction, or its savepoint inside the caller's.
void undo(const QSqlDatabase &db, bool own)
{
    if (own)
        rollback(db);
    else
        undoCallSavepoint(db);
}

} // namespace

void callProc(const QSqlDatabase &db, const QString &name, ProcParams &params)
{
    // guardCall comes before validate, and validate comes before begin. A refused call or a bad
    // parameter list therefore opens no transaction and no savepoint.
    const Registered proc = lookup(name);
    detail::guardCall(db, proc.name);
    validate(proc, params);

    // The transaction (begun by db::begin) carries the lock timeout of PostgreSQL.
    const bool own = !inTransaction(db);
    if (own)
        begin(db);
    else
        openCallSavepoint(db);
    detail::enterCall(db, own);
    // Set up only after enterCall, so leaveCall runs on every exit that follows it, whether it
    // returns or throws.
    const auto running = qScopeGuard([&db] { detail::leaveCall(db); });
    try {
        // The ProcCall wraps the caller's own list, so outputs the body sets reach the caller
        // through params.
        ProcCall call(db, proc.params, params);
        proc.body(call);
        if (own)
            commit(db);
        else
            releaseCallSavepoint(db);
    } catch (const Refusal &r) {
        // A store's refusal keeps its text and the box it names.
        undo(db, own);
        qCInfo(lcDb).noquote() << "procedure" << proc.name << "refused:" << r.cause();
        throw;
    } catch (const Error &e) {
        undo(db, own);
        qCInfo(lcDb).noquote() << "procedure" << proc.name << "failed:" << e.cause();
        // An Error without a code gets E99 and keeps its text, kind, statement and driver details.
        if (e.code().isEmpty())
            throw Error(e.text(), QStringLiteral("E99"), e.kind(), e.statement(), e.driverText(), e.nativeCode());
        throw;
    } catch (const std::exception &e) {
        undo(db, own);
        qCWarning(lcDb).noquote() << "procedure" << proc.name << "failed:" << e.what();
        // A standard exception becomes an E99 Error carrying its what() text.
        throw Error(QStringLiteral("数据库错误：%1").arg(QString::fromUtf8(e.what())), QStringLiteral("E99"));
    } catch (...) {
        undo(db, own);
        qCWarning(lcDb).noquote() << "procedure" << proc.name << "failed with an unknown exception";
        throw;
    }
}

} // namespace db
