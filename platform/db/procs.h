// Database procedures: C++ functions registered by name and called by the windows with the parameter list they build.
//
//   db::ProcParams p;
//   p.add("@bill_id", db::ParamKind::Text, db::ParamDir::In, 50, billNo);
//   p.add("@current_num", db::ParamKind::Integer, db::ParamDir::Out, 0, -1);
//   db::callProc(conn, "jxc_cgrk1", p);      // throws db::Error (code "E01" … "E99") with the procedure's text
//   p.value("@current_num");
//
// Inside an open transaction a procedure runs under a savepoint (rolled back on failure, so the caller's transaction
// stays usable); outside one it runs in a transaction of its own.
#pragma once
#include "platform/db/db.h"
#include "platform/db/decimal.h"

#include <QList>
#include <functional>

namespace db {

enum class ParamKind { Text, Float, Integer };
enum class ParamDir { In, Out, InOut };

struct ProcParam {
    QString name; // with "@"
    ParamKind kind = ParamKind::Text;
    ParamDir dir = ParamDir::In;
    int size = 0;
    QVariant value;
};

class ProcParams : public QList<ProcParam> {
public:
    ProcParams &add(const QString &name, ParamKind kind, ParamDir dir, int size, const QVariant &value);
    int indexOf(const QString &name) const; // ignoring case, -1 when absent
    QVariant value(const QString &name) const;
    void setValue(const QString &name, const QVariant &value);
};

// A declared parameter of a registered procedure.
struct ParamDecl {
    QString name;
    ParamKind kind = ParamKind::Text;
    ParamDir dir = ParamDir::In;
    int size = 0;           // text: characters allowed (0 = no limit)
    bool optional = false;  // may be left out by the caller
    bool required = false;  // float: an empty text raises E02
};

// What a procedure body sees: the connection, the validated inputs and the outputs to set.
class ProcCall {
public:
    ProcCall(QSqlDatabase db, const QList<ParamDecl> &decls, ProcParams &params);
    QSqlDatabase db() const { return db_; }
    Engine engine() const { return engineOf(db_); }
    bool has(const QString &name) const;
    QString text(const QString &name) const;    // trimmed; null gives ""
    Decimal num(const QString &name) const;     // 4-decimal fixed point; empty text gives 0
    qlonglong integer(const QString &name) const;
    void setOut(const QString &name, const QVariant &value);
private:
    QSqlDatabase db_;
    const QList<ParamDecl> &decls_;
    ProcParams &params_;
};

using ProcBody = std::function<void(ProcCall &)>;

// Registers a procedure under its name (lookup ignores case). A second registration under one name replaces the first.
void registerProc(const QString &name, const QList<ParamDecl> &params, ProcBody body);
bool procExists(const QString &name);

// Raises a procedure error with its code and text (procedure bodies use it).
[[noreturn]] void procError(const QString &code, const QString &text);

void callProc(const QSqlDatabase &db, const QString &name, ProcParams &params);

} // namespace db
