/*
 * Tests the stored-procedure layer by registering three procedures once per process, creating the
 * tables p and h for each test, and calling the procedures by name with hand-built parameter lists
 * or through typed ProcCall objects. Each test checks the error code a call gives, the rows left
 * in p or h, and whether a transaction stays open. codeOf turns any db::Error into its code and
 * success into "ok", so cases compare codes as strings. Tests that open a db::Transaction check
 * that a failed call undoes only its own work and leaves the caller's transaction usable.
 */
#include "platform/db/procs.h"
#include "platform/db/write.h"
#include "tests/support/support.h"
#include "tests/support/seeding.h"

#include <functional>
#include <optional>

using db::ParamDir;
using db::ParamKind;

namespace {

// A procedure that writes a row, then fails when asked to.
void registerTestProcs()
{
    // Registration is process-wide, but SetUp runs before every test, so the static flag makes
    // later calls return at once.
    static bool done = false;
    if (done)
        return;
    done = true;
    // The @fail input picks the outcome: 0 succeeds, 1 raises the procedure error E09, 2 inserts
    // the same name again, 3 throws a non-exception type, and 4 throws a Refusal. The width 10 on
    // @name is what makes the 11-character name in ValidationErrors give E03.
    db::registerProc("test_put",
                     {{"@name", ParamKind::Text, ParamDir::In, 10},
                      {"@qty", ParamKind::Float, ParamDir::In, 0, false, true},
                      {"@flag1", ParamKind::Text, ParamDir::In, 1},
                      {"@fail", ParamKind::Integer, ParamDir::In},
                      {"@current_num", ParamKind::Integer, ParamDir::Out}},
                     [](db::ProcCall &c) {
                         // The row is inserted before any failure is raised, so every failure mode
                         // has work of its own that must be undone.
                         vextest::seed(c.db(), "INSERT INTO p (name, qty) VALUES (?, ?)",
                                       {c.text("@name"), c.num("@qty").toVariant()});
                         if (c.integer("@fail") == 1)
                             db::procError("E09", "库存不足");
                         // A second row with the same name breaks p's primary key, so the failure
                         // comes from the database, and the tests expect it as E99.
                         if (c.integer("@fail") == 2)
                             vextest::seed(c.db(), "INSERT INTO p (name, qty) VALUES (?, 1)", {c.text("@name")});
                         if (c.integer("@fail") == 3)
                             throw 42; // not even a std::exception
                         if (c.integer("@fail") == 4)
                             throw db::Refusal(QStringLiteral("信息提示"), QStringLiteral("数量不能为零！"),
                                               QStringLiteral("Edit_sl"));
                         // Reached only on success; callers seed @current_num with -1, so reading
                         // 0 afterwards proves the output was written back.
                         c.setOut("@current_num", 0);
                     });
    // A procedure that writes its own row, posts through another one (the inner writes "<name>-in"), then fails
    // when asked to.
    db::registerProc("test_outer",
                     {{"@name", ParamKind::Text, ParamDir::In, 10},
                      {"@fail", ParamKind::Integer, ParamDir::In},
                      {"@current_num", ParamKind::Integer, ParamDir::Out}},
                     [](db::ProcCall &c) {
                         vextest::seed(c.db(), "INSERT INTO p (name, qty) VALUES (?, 2)", {c.text("@name")});
                         // The inner call runs on the same connection inside the outer body, so
                         // its "<name>-in" row counts as the outer call's work: when the outer
                         // call then fails, both rows go.
                         db::ProcCall::of("test_put")
                             .set("@name", c.text("@name") + "-in")
                             .set("@qty", 1)
                             .set("@flag1", "0")
                             .run(c.db());
                         if (c.integer("@fail") == 1)
                             db::procError("E09", "库存不足");
                         c.setOut("@current_num", 0);
                     });
    // A bill-header writer: a duplicate number is the procedure's own error, not a database error.
    db::registerProc("test_header",
                     {{"@bill_id", ParamKind::Text, ParamDir::In, 50, false, false, 10},
                      {"@mode", ParamKind::Text, ParamDir::In, 1, false, false, 0, {"A", "B"}},
                      {"@note", ParamKind::Text, ParamDir::In, 20},
                      {"@current_num", ParamKind::Integer, ParamDir::Out}},
                     [](db::ProcCall &c) {
                         // Only a unique-key failure is turned into the procedure's own E18 naming
                         // the bill; any other db::Error is rethrown unchanged.
                         try {
                             vextest::seed(c.db(), "INSERT INTO h (bill_id, note) VALUES (?, ?)",
                                           {c.text("@bill_id"), c.text("@note")});
                         } catch (const db::Error &e) {
                             if (e.kind() == db::ErrorKind::Unique)
                                 db::procError("E18", QStringLiteral("单据编号 %1 重复").arg(c.text("@bill_id")));
                             throw;
                         }
                         c.setOut("@current_num", 0);
                     });
}

// Builds a list in the same order, kinds and directions as test_put's declaration, which the E24
// cases then break on purpose. Defaults give a call that succeeds.
db::ProcParams params(const QVariant &name, const QVariant &qty, int fail = 0, const QString &flag1 = "0")
{
    db::ProcParams p;
    p.add("@name", ParamKind::Text, ParamDir::In, 10, name)
        .add("@qty", ParamKind::Float, ParamDir::In, 0, qty)
        .add("@flag1", ParamKind::Text, ParamDir::In, 1, flag1)
        .add("@fail", ParamKind::Integer, ParamDir::In, 0, fail)
        .add("@current_num", ParamKind::Integer, ParamDir::Out, 0, -1);
    return p;
}

class Procs : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerTestProcs();
        // name is the primary key, which is what lets @fail=2 provoke a database error.
        vextest::seed(d.db(), "CREATE TABLE p (name varchar(10) PRIMARY KEY, qty numeric(18,4))");
        // bill_id is only 10 wide here, although @bill_id is declared 50; the 12-character case in
        // TypedCallFromTheDeclaration still expects E03.
        vextest::seed(d.db(), "CREATE TABLE h (bill_id varchar(10) PRIMARY KEY, note varchar(20) NOT NULL DEFAULT '')");
    }
    int rows() { return vextest::count(d.db(), "p"); }
    // The default upper-case name relies on the case-insensitive lookup checked in
    // CallsByNameIgnoringCaseAndSetsOutputs.
    QString codeOf(db::ProcParams p, const QString &name = "TEST_PUT")
    {
        try {
            db::callProc(d.db(), name, p);
        } catch (const db::Error &e) {
            return e.code();
        }
        return "ok";
    }
    // The procedure layer's own tests call procedures directly, below the write door.
    vextest::EmptyDatabase d;
    // Members are built in declaration order, so d exists before seeding takes d.db().
    vextest::Seeding seeding{d.db()};
};

TEST_F(Procs, CallsByNameIgnoringCaseAndSetsOutputs)
{
    // "  a  " is expected back as "a", and the text "2.5" must be stored as a number that formats
    // back as "2.5".
    auto p = params("  a  ", "2.5");
    db::callProc(d.db(), "Test_Put", p);
    EXPECT_EQ(p.value("@current_num").toInt(), 0);
    EXPECT_EQ(db::scalar(d.db(), "SELECT name FROM p").toString(), "a"); // trimmed
    EXPECT_EQ(db::fmtNum(db::scalar(d.db(), "SELECT qty FROM p")), "2.5");
}

// Expected codes: E01 for a non-number, E02 for an empty quantity, E03 for a name over 10
// characters, and E26 for "2" in @flag1.
TEST_F(Procs, ValidationErrors)
{
    struct Case {
        db::ProcParams p;
        const char *code;
    } cases[] = {
        {params("a", "abc"), "E01"},
        {params("a", ""), "E02"},
        {params("abcdefghijk", "1"), "E03"},
        {params("a", "1", 0, "2"), "E26"},
    };
    for (Case &c : cases)
        EXPECT_EQ(codeOf(c.p), QString(c.code));
    // A list with a parameter missing, out of order, extra, or naming an unknown procedure is
    // refused with E24 in every case.
    auto missing = params("a", "1");
    missing.removeAt(1);
    EXPECT_EQ(codeOf(missing), "E24");
    auto swapped = params("a", "1");
    swapped.swapItemsAt(0, 1);
    EXPECT_EQ(codeOf(swapped), "E24");
    auto extra = params("a", "1");
    extra.add("@more", ParamKind::Text, ParamDir::In, 1, "x");
    EXPECT_EQ(codeOf(extra), "E24");
    EXPECT_EQ(codeOf(params("a", "1"), "no_such_proc"), "E24");
    // The body inserts before it can fail, so no rows at all means none of these calls kept any
    // work.
    EXPECT_EQ(rows(), 0);
}

TEST_F(Procs, NumberTextsTakeASignDigitsAndOnePoint)
{
    int n = 0;
    // n numbers each accepted call so the names stay unique under the primary key; the rejected
    // texts can all reuse "b" because none may insert.
    for (const char *ok : {"12", "-1.5", "+7", "3.", ".25", " 4 "})
        EXPECT_EQ(codeOf(params(QStringLiteral("n%1").arg(n++), QString::fromUtf8(ok))), "ok") << ok;
    for (const char *bad : {"1.2.3", ".", "-", "+.", "1e5", "--1", "1 2", "0x10", "\u0661\u0662"})
        EXPECT_EQ(codeOf(params("b", QString::fromUtf8(bad))), "E01") << bad;
    EXPECT_EQ(rows(), n);
}

TEST_F(Procs, FailureInsideCallerTransactionLeavesNothingAndKeepsItUsable)
{
    db::Transaction tx(d.db());
    vextest::seed(d.db(), "INSERT INTO p (name, qty) VALUES ('before', 1)");
    // Both failing calls insert a row first; only 'before' and 'z' may survive the commit.
    EXPECT_EQ(codeOf(params("x", "1", 1)), "E09");
    EXPECT_EQ(codeOf(params("y", "1", 2)), "E99"); // a database error inside the body
    auto ok = params("z", "1");
    db::callProc(d.db(), "test_put", ok);
    tx.commit(); // even a careless commit keeps none of the failed calls' work
    QStringList names;
    QSqlQuery q = db::exec(d.db(), "SELECT name FROM p ORDER BY name");
    while (q.next())
        names << q.value(0).toString();
    EXPECT_EQ(names, (QStringList{"before", "z"}));
}

TEST_F(Procs, OutsideATransactionRunsInItsOwn)
{
    // With no caller transaction the call gets one of its own: the failure rolls back its row, and
    // nothing is left open afterwards.
    EXPECT_EQ(codeOf(params("x", "1", 1)), "E09");
    EXPECT_EQ(rows(), 0);
    EXPECT_FALSE(db::inTransaction(d.db()));
    auto ok = params("z", "1");
    db::callProc(d.db(), "test_put", ok);
    EXPECT_EQ(rows(), 1);
}

TEST_F(Procs, CatchAllLeavesNoTransactionOrSavepointOpen)
{
    // throw 42 is not a db::Error, so codeOf does not catch it and it reaches EXPECT_ANY_THROW.
    EXPECT_ANY_THROW(codeOf(params("x", "1", 3)));
    EXPECT_FALSE(db::inTransaction(d.db()));
    EXPECT_EQ(rows(), 0);

    db::Transaction tx(d.db());
    // The same foreign throw inside a caller's transaction must still leave it able to run and
    // commit the next call.
    EXPECT_ANY_THROW(codeOf(params("y", "1", 3)));
    auto ok = params("z", "1");
    db::callProc(d.db(), "test_put", ok);
    tx.commit();
    EXPECT_EQ(db::scalar(d.db(), "SELECT name FROM p").toString(), "z");
    EXPECT_EQ(rows(), 1);
}

// A store's refusal raised inside a procedure reaches the caller as that refusal, with its text and its box, and the
// call's work is undone, in a transaction of its own or in the caller's, and through a write's outcome.
TEST_F(Procs, ARefusalInsideAProcedureStaysARefusal)
{
    // An empty code shows the refusal came through as a refusal and not as a coded db::Error.
    const auto expectRefusal = [](const db::Refusal *r) {
        ASSERT_NE(r, nullptr) << "not a refusal";
        EXPECT_EQ(r->text(), "数量不能为零！");
        EXPECT_EQ(r->caption(), "信息提示");
        EXPECT_EQ(r->focus(), "Edit_sl");
        EXPECT_TRUE(r->code().isEmpty()) << r->code().toStdString();
    };
    const auto refused = [&] {
        auto p = params("x", "1", 4);
        db::callProc(d.db(), "test_put", p);
    };
    // The first pass runs the call in its own transaction, the second inside one opened here.
    for (const bool inCaller : {false, true}) {
        SCOPED_TRACE(inCaller ? "in the caller's transaction" : "in its own transaction");
        std::optional<db::Transaction> tx;
        if (inCaller)
            tx.emplace(d.db());
        try {
            refused();
            ADD_FAILURE() << "the refused call went through";
        } catch (const db::Refusal &r) {
            expectRefusal(&r);
        } catch (const db::Error &e) {
            ADD_FAILURE() << "a refusal became " << e.code().toStdString() << ": " << e.text().toStdString();
        }
        // A successful call after the refusal proves the caller's transaction still works; its
        // committed "z" is the single row counted at the end.
        if (tx) {
            auto ok = params("z", "1");
            db::callProc(d.db(), "test_put", ok);
            tx->commit();
        }
        EXPECT_EQ(db::scalar(d.db(), "SELECT COUNT(*) FROM p WHERE name = 'x'").toInt(), 0);
    }
    // Through a Write, the refusal must come back in the outcome with nothing saved and no
    // transaction left open.
    const db::WriteOutcome written = db::Write::outcome([&] { db::Write(d.db()).run({}, refused); });
    EXPECT_EQ(written.saved(), db::Saved::No);
    expectRefusal(written.refusal());
    EXPECT_FALSE(db::inTransaction(d.db()));
    EXPECT_EQ(rows(), 1);
}

TEST_F(Procs, TypedCallFromTheDeclaration)
{
    // Unset inputs are the empty text, stored as '' in a NOT NULL column (never NULL).
    auto call = db::ProcCall::of("TEST_HEADER");
    // The padded bill id is stored as "B1", and the unset @note as the empty text.
    call.set("@bill_id", "  B1 ").set("@mode", "A");
    call.run(d.db());
    EXPECT_EQ(call.out("@current_num").toInt(), 0);
    EXPECT_EQ(vextest::count(d.db(), "h", "bill_id = ? AND note = ?", {"B1", ""}), 1);

    // The old list form with a null text value: stored as '' too.
    db::ProcParams p;
    p.add("@bill_id", ParamKind::Text, ParamDir::In, 50, "B2")
        .add("@mode", ParamKind::Text, ParamDir::In, 1, "B")
        .add("@note", ParamKind::Text, ParamDir::In, 20, QVariant())
        .add("@current_num", ParamKind::Integer, ParamDir::Out, 0, -1);
    db::callProc(d.db(), "test_header", p);
    EXPECT_EQ(vextest::count(d.db(), "h", "bill_id = ? AND note = ?", {"B2", ""}), 1);

    // Same contract as codeOf, for a typed call.
    auto codeOfCall = [&](db::ProcCall c) {
        try {
            c.run(d.db());
        } catch (const db::Error &e) {
            return e.code();
        }
        return QString("ok");
    };
    struct Case {
        const char *bill, *mode, *code;
    } cases[] = {
        {"B1", "A", "E18"},          // duplicate number: a unique index, turned into the procedure's error
        {"B12345678901", "A", "E03"}, // longer than the column it is stored in (declared 50)
        {"B3", "C", "E32"},          // outside the declared values
        {"B3", "", "E32"},
    };
    for (const Case &c : cases) {
        auto call = db::ProcCall::of("test_header");
        call.set("@bill_id", c.bill).set("@mode", c.mode);
        EXPECT_EQ(codeOfCall(call), QString(c.code)) << c.bill << " " << c.mode;
    }
    // Setting an unknown name or an output, or naming an unknown procedure, throws at once, before
    // any run.
    EXPECT_THROW(db::ProcCall::of("test_header").set("@no_such", 1), db::Error);
    EXPECT_THROW(db::ProcCall::of("test_header").set("@current_num", 1), db::Error);
    EXPECT_THROW(db::ProcCall::of("no_such_proc"), db::Error);

    // A caller whose list disagrees with the declaration in kind or direction is refused.
    db::ProcParams wrongKind = p;
    // Index 2 is @note and index 3 is @current_num in the list built above.
    wrongKind[2].kind = ParamKind::Float;
    EXPECT_EQ(codeOf(wrongKind, "test_header"), "E24");
    db::ProcParams wrongDir = p;
    wrongDir[3].dir = ParamDir::In;
    EXPECT_EQ(codeOf(wrongDir, "test_header"), "E24");
    // Only B1 and B2 remain; every failing call afterwards added nothing.
    EXPECT_EQ(vextest::count(d.db(), "h"), 2);
}

TEST_F(Procs, DuplicateKeyInsideTheCallerTransactionGivesE18AndKeepsItUsable)
{
    db::Transaction tx(d.db());
    // Both calls share one caller transaction, so the duplicate is found by the unique key of h
    // inside it.
    auto first = db::ProcCall::of("test_header");
    first.set("@bill_id", "B1").set("@mode", "A");
    first.run(d.db());
    auto second = db::ProcCall::of("test_header");
    second.set("@bill_id", "B1").set("@mode", "B").set("@note", "again");
    try {
        second.run(d.db());
        FAIL() << "duplicate accepted";
    } catch (const db::Error &e) {
        EXPECT_EQ(e.code(), "E18");
        EXPECT_EQ(e.text(), "单据编号 B1 重复");
    }
    auto third = db::ProcCall::of("test_header");
    third.set("@bill_id", "B2").set("@mode", "B");
    third.run(d.db()); // on PostgreSQL too: the savepoint kept the transaction alive
    tx.commit();
    EXPECT_EQ(vextest::count(d.db(), "h"), 2);
}

// Calls inside a caller's transaction, mixed with nested transactions: what a failed call or a rolled-back level
// undoes is exactly its own work, whatever savepoints earlier calls left behind.
TEST_F(Procs, CallsInsideTheCallerTransactionUndoExactlyTheirOwnWork)
{
    // put always passes quantity "1"; fail follows test_put's @fail codes.
    const auto put = [&](const char *name, int fail = 0) { return codeOf(params(name, "1", fail)); };
    const auto outer = [&](const char *name, int fail = 0) {
        try {
            db::ProcCall::of("test_outer").set("@name", name).set("@fail", fail).run(d.db());
        } catch (const db::Error &e) {
            return e.code();
        }
        return QString("ok");
    };
    const auto names = [&] {
        QStringList out;
        db::Result q = db::exec(d.db(), "SELECT name FROM p ORDER BY name");
        while (q.next())
            out << q.value(0).toString();
        return out.join(' ');
    };
    struct Case {
        const char *what;
        std::function<void()> steps;
        const char *rows;
    } cases[] = {
        {"a call that posted through an inner one, then failed",
         [&] {
             EXPECT_EQ(put("a"), "ok");
             EXPECT_EQ(outer("b", 1), "E09");
             EXPECT_EQ(outer("c"), "ok");
             EXPECT_EQ(put("d", 1), "E09");
         },
         "a c c-in"},
        {"a nested level rolled back after calls on both levels",
         [&] {
             EXPECT_EQ(put("a"), "ok");
             {
                 // This level is destroyed without commit, so b, c and c-in go while a and d stay.
                 db::Transaction inner(d.db());
                 EXPECT_EQ(put("b"), "ok");
                 EXPECT_EQ(outer("c"), "ok");
             }
             EXPECT_EQ(put("d"), "ok");
         },
         "a d"},
        {"a nested level committed, then a failed call",
         [&] {
             EXPECT_EQ(outer("a"), "ok");
             {
                 // Committing this level keeps b; the failed c was already undone on its own.
                 db::Transaction inner(d.db());
                 EXPECT_EQ(put("b"), "ok");
                 EXPECT_EQ(put("c", 1), "E09");
                 inner.commit();
             }
             // @fail=2 inserts d twice; the duplicate gives E99 and takes the first d with it.
             EXPECT_EQ(put("d", 2), "E99");
             EXPECT_EQ(put("e"), "ok");
         },
         "a a-in b e"},
    };
    for (const Case &c : cases) {
        // Clears p outside any transaction so each case starts empty.
        vextest::seed(d.db(), "DELETE FROM p");
        {
            db::Transaction tx(d.db());
            c.steps();
            tx.commit();
        }
        EXPECT_EQ(names(), QString(c.rows)) << c.what;
        EXPECT_FALSE(db::inTransaction(d.db())) << c.what;
    }
    // The whole transaction rolled back after calls leaves nothing.
    vextest::seed(d.db(), "DELETE FROM p");
    {
        // Never committed, so destroying tx undoes a, b and b-in together.
        db::Transaction tx(d.db());
        EXPECT_EQ(put("a"), "ok");
        EXPECT_EQ(outer("b"), "ok");
    }
    EXPECT_EQ(rows(), 0);
}

} // namespace
