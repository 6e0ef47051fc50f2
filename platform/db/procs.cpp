#include "platform/db/procs.h"

#include <QHash>
#include <QMutex>
#include <QSqlError>

namespace db {

ProcParams &ProcParams::add(const QString &name, ParamKind kind, ParamDir dir, int size, const QVariant &value)
{
    append(ProcParam{name, kind, dir, size, value});
    return *this;
}

int ProcParams::indexOf(const QString &name) const
{
    for (int i = 0; i < size(); ++i)
        if (at(i).name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant ProcParams::value(const QString &name) const
{
    const int i = indexOf(name);
    return i < 0 ? QVariant() : at(i).value;
}

void ProcParams::setValue(const QString &name, const QVariant &value)
{
    const int i = indexOf(name);
    if (i >= 0)
        (*this)[i].value = value;
}

void procError(const QString &code, const QString &text) { throw Error(text, code); }

namespace {

struct Registered {
    QString name;
    QList<ParamDecl> params;
    ProcBody body;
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

bool isFloatText(const QString &t)
{
    static const QRegularExpression re(QStringLiteral("^[+-]?(\\d+(\\.\\d*)?|\\.\\d+)$"));
    return re.match(t).hasMatch();
}

// Checks the caller's list against the declaration and normalises the inputs (E24, E01, E02, E03, E26).
void validate(const Registered &proc, ProcParams &params)
{
    int pos = 0;
    for (const ParamDecl &d : proc.params) {
        const bool here = pos < params.size() && params.at(pos).name.compare(d.name, Qt::CaseInsensitive) == 0;
        if (!here) {
            if (d.optional && params.indexOf(d.name) < 0)
                continue;
            if (params.indexOf(d.name) < 0)
                procError("E24", e24(proc.name, QStringLiteral("缺少参数 %1").arg(d.name)));
            procError("E24", e24(proc.name, QStringLiteral("参数 %1 的位置不符").arg(d.name)));
        }
        ProcParam &p = params[pos++];
        if (d.dir == ParamDir::Out)
            continue;
        switch (d.kind) {
        case ParamKind::Text: {
            const QString t = p.value.isNull() ? QString() : p.value.toString().trimmed();
            if (d.size > 0 && t.size() > d.size)
                procError("E03", QStringLiteral("参数 %1 超过 %2 个字符").arg(d.name).arg(d.size));
            if (d.name.compare("@flag1", Qt::CaseInsensitive) == 0 && t != "0" && t != "1")
                procError("E26", QStringLiteral("参数 @flag1 只能是 0 或 1"));
            p.value = t;
            break;
        }
        case ParamKind::Float: {
            if (p.value.typeId() == QMetaType::Double || p.value.typeId() == QMetaType::Int
                || p.value.typeId() == QMetaType::LongLong) {
                p.value = Decimal::fromVariant(p.value).toDouble();
                break;
            }
            const QString t = p.value.isNull() ? QString() : p.value.toString().trimmed();
            if (t.isEmpty()) {
                if (d.required)
                    procError("E02", QStringLiteral("参数 %1 不能为空").arg(d.name));
                p.value = QVariant();
                break;
            }
            if (!isFloatText(t))
                procError("E01", QStringLiteral("参数 %1 的值“%2”不是有效数字").arg(d.name, t));
            p.value = t;
            break;
        }
        case ParamKind::Integer: {
            bool ok = true;
            if (!p.value.isNull() && !p.value.toString().trimmed().isEmpty())
                p.value.toString().trimmed().toLongLong(&ok);
            if (!ok)
                procError("E01", QStringLiteral("参数 %1 的值“%2”不是有效数字").arg(d.name, p.value.toString()));
            break;
        }
        }
    }
    if (pos != params.size())
        procError("E24", e24(proc.name, QStringLiteral("多余的参数 %1").arg(params.at(pos).name)));
}

QAtomicInt savepointCounter;

} // namespace

ProcCall::ProcCall(QSqlDatabase db, const QList<ParamDecl> &decls, ProcParams &params)
    : db_(std::move(db)), decls_(decls), params_(params)
{
}

bool ProcCall::has(const QString &name) const { return params_.indexOf(name) >= 0; }

QString ProcCall::text(const QString &name) const
{
    const QVariant v = params_.value(name);
    return v.isNull() ? QString() : v.toString().trimmed();
}

Decimal ProcCall::num(const QString &name) const { return Decimal::fromVariant(params_.value(name)); }

qlonglong ProcCall::integer(const QString &name) const { return params_.value(name).toLongLong(); }

void ProcCall::setOut(const QString &name, const QVariant &value) { params_.setValue(name, value); }

void registerProc(const QString &name, const QList<ParamDecl> &params, ProcBody body)
{
    QMutexLocker l(&registryMutex);
    registry().insert(name.toLower(), Registered{name, params, std::move(body)});
}

bool procExists(const QString &name)
{
    QMutexLocker l(&registryMutex);
    return registry().contains(name.toLower());
}

void callProc(const QSqlDatabase &db, const QString &name, ProcParams &params)
{
    Registered proc;
    {
        QMutexLocker l(&registryMutex);
        auto it = registry().constFind(name.trimmed().toLower());
        if (it == registry().constEnd())
            procError("E24", e24(name, QStringLiteral("过程不存在")));
        proc = *it;
    }
    validate(proc, params);

    const bool own = !inTransaction(db);
    const QString sp = QStringLiteral("proc_%1").arg(savepointCounter.fetchAndAddRelaxed(1));
    if (own) {
        begin(db);
    } else {
        exec(db, QStringLiteral("SAVEPOINT ") + sp);
    }
    try {
        if (engineOf(db) == Engine::PostgreSQL)
            exec(db, QStringLiteral("SET LOCAL lock_timeout = '10s'"));
        ProcCall call(db, proc.params, params);
        proc.body(call);
        if (own)
            commit(db);
        else
            exec(db, QStringLiteral("RELEASE SAVEPOINT ") + sp);
    } catch (const Error &e) {
        if (own) {
            rollback(db);
        } else {
            QSqlQuery q(db);
            q.exec(QStringLiteral("ROLLBACK TO SAVEPOINT ") + sp);
            q.exec(QStringLiteral("RELEASE SAVEPOINT ") + sp);
        }
        if (e.code().isEmpty())
            throw Error(e.text(), QStringLiteral("E99"));
        throw;
    } catch (const std::exception &e) {
        if (own) {
            rollback(db);
        } else {
            QSqlQuery q(db);
            q.exec(QStringLiteral("ROLLBACK TO SAVEPOINT ") + sp);
            q.exec(QStringLiteral("RELEASE SAVEPOINT ") + sp);
        }
        throw Error(QStringLiteral("数据库错误：%1").arg(QString::fromUtf8(e.what())), QStringLiteral("E99"));
    }
}

} // namespace db
