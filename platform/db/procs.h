// Database procedures: C++ functions registered by name, each with its parameter list declared once beside it.
//
// A caller builds its call from that declaration, so a window and its procedure cannot disagree on names, kinds,
// directions or sizes:
//
//   auto call = db::ProcCall::of("jxc_connstate");  // every declared parameter: inputs empty, outputs -1
//   call.set("@pos_mac", mac).set("@user_id", userId);
//   call.run(conn);                                   // throws db::Error (code "E01" … "E99") with the procedure's text
//   call.out("@current_num");
//
// The list form the windows have always built still works and is checked against the same declaration:
//
//   db::ProcParams p;
//   p.add("@bill_id", db::ParamKind::Text, db::ParamDir::In, 50, billNo);
//   p.add("@current_num", db::ParamKind::Integer, db::ParamDir::Out, 0, -1);
//   db::callProc(conn, "jxc_cgrk1", p);
//   p.value("@current_num");
//
// The generic validator checks what a declaration says — presence and order (E24), kind and direction (E24), number
// texts (E01), required values (E02), sizes, also of the column a value is stored in (E03), allowed values (E26 for
// @flag1, E32 otherwise); the procedure itself checks its business rules. Text inputs are trimmed and an empty one is
// the empty text '' (never NULL).
//
// Inside an open transaction a procedure runs under a savepoint (rolled back on any failure, so the caller's
// transaction stays usable); outside one it runs in a transaction of its own. A driver failure inside a body keeps its
// class: catch (const db::Error &e) { if (e.kind() == db::ErrorKind::Unique) db::procError("E18", …); throw; }
// A db::Refusal a body raises reaches the caller as that Refusal, with its caption, text and box.
#pragma once
#include "platform/db/db.h"
#include "platform/db/decimal.h"

#include <QList>
#include <QStringList>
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

} // namespace db
// Texts and variants move by their pointer: a list of parameters grows by moving its memory.
Q_DECLARE_TYPEINFO(db::ProcParam, Q_RELOCATABLE_TYPE);
namespace db {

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
    int size = 0;             // text: characters allowed (0 = no limit)
    bool optional = false;    // may be left out by the caller
    bool required = false;    // float: an empty text raises E02
    int columnSize = 0;       // text: size of the column the value is stored in, when shorter than size (E03)
    QStringList allowed = {}; // text: the only values accepted (@flag1: "0", "1" unless declared otherwise)
};
} // namespace db
Q_DECLARE_TYPEINFO(db::ParamDecl, Q_RELOCATABLE_TYPE);
namespace db {

// One call of a procedure: built by the caller from the declaration (of), then what the body sees (text, num,
// integer, setOut).
class ProcCall {
public:
    // A call of a registered procedure with every declared parameter: inputs empty, outputs -1. Throws E24 when no
    // procedure has that name.
    static ProcCall of(const QString &name);
    // Sets an input. Throws E24 for a name the procedure does not declare or an output.
    ProcCall &set(const QString &name, const QVariant &value);
    // Validates and runs the call on a connection (see callProc); outputs are read with out() afterwards.
    void run(const QSqlDatabase &db);
    QVariant out(const QString &name) const;
    const ProcParams &params() const { return list(); }

    // The body's view of a running call.
    ProcCall(QSqlDatabase db, const QList<ParamDecl> &decls, ProcParams &params);
    QSqlDatabase db() const { return db_; }
    Engine engine() const { return engineOf(db_); }
    bool has(const QString &name) const;
    QString text(const QString &name) const;    // trimmed; never a null QString (empty binds as '')
    Decimal num(const QString &name) const;     // 4-decimal fixed point; empty text gives 0
    qlonglong integer(const QString &name) const;
    void setOut(const QString &name, const QVariant &value);

private:
    ProcCall() = default;
    const ProcParams &list() const { return external_ ? *external_ : own_; }
    ProcParams &list() { return external_ ? *external_ : own_; }
    QString name_;
    QSqlDatabase db_;
    QList<ParamDecl> decls_;
    ProcParams own_;
    ProcParams *external_ = nullptr;
};

using ProcBody = std::function<void(ProcCall &)>;

// Registers a procedure under its name (lookup ignores case). A second registration under one name replaces the first.
void registerProc(const QString &name, const QList<ParamDecl> &params, ProcBody body);
bool procExists(const QString &name);
// The declaration of a registered procedure (E24 when unknown).
QList<ParamDecl> procParams(const QString &name);

// Raises a procedure error with its code and text (procedure bodies use it).
[[noreturn]] void procError(const QString &code, const QString &text);

void callProc(const QSqlDatabase &db, const QString &name, ProcParams &params);

} // namespace db
