#include "platform/db/procs.h"
#include "tests/support/support.h"

using db::ParamDir;
using db::ParamKind;

namespace {

// A procedure that writes a row, then fails when asked to.
void registerTestProcs()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    db::registerProc("test_put",
                     {{"@name", ParamKind::Text, ParamDir::In, 10},
                      {"@qty", ParamKind::Float, ParamDir::In, 0, false, true},
                      {"@flag1", ParamKind::Text, ParamDir::In, 1},
                      {"@fail", ParamKind::Integer, ParamDir::In},
                      {"@current_num", ParamKind::Integer, ParamDir::Out}},
                     [](db::ProcCall &c) {
                         db::exec(c.db(), "INSERT INTO p (name, qty) VALUES (?, ?)",
                                  {c.text("@name"), c.num("@qty").toVariant()});
                         if (c.integer("@fail") == 1)
                             db::procError("E09", "库存不足");
                         if (c.integer("@fail") == 2)
                             db::exec(c.db(), "INSERT INTO p (name, qty) VALUES (?, 1)", {c.text("@name")});
                         c.setOut("@current_num", 0);
                     });
}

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
        db::exec(d.db(), "CREATE TABLE p (name varchar(10) PRIMARY KEY, qty numeric(18,4))");
    }
    int rows() { return vextest::count(d.db(), "p"); }
    QString codeOf(db::ProcParams p, const QString &name = "TEST_PUT")
    {
        try {
            db::callProc(d.db(), name, p);
        } catch (const db::Error &e) {
            return e.code();
        }
        return "ok";
    }
    vextest::EmptyDatabase d;
};

TEST_F(Procs, CallsByNameIgnoringCaseAndSetsOutputs)
{
    auto p = params("  a  ", "2.5");
    db::callProc(d.db(), "Test_Put", p);
    EXPECT_EQ(p.value("@current_num").toInt(), 0);
    EXPECT_EQ(db::scalar(d.db(), "SELECT name FROM p").toString(), "a"); // trimmed
    EXPECT_EQ(db::fmtNum(db::scalar(d.db(), "SELECT qty FROM p")), "2.5");
}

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
    EXPECT_EQ(rows(), 0);
}

TEST_F(Procs, FailureInsideCallerTransactionLeavesNothingAndKeepsItUsable)
{
    db::Transaction tx(d.db());
    db::exec(d.db(), "INSERT INTO p (name, qty) VALUES ('before', 1)");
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
    EXPECT_EQ(codeOf(params("x", "1", 1)), "E09");
    EXPECT_EQ(rows(), 0);
    EXPECT_FALSE(db::inTransaction(d.db()));
    auto ok = params("z", "1");
    db::callProc(d.db(), "test_put", ok);
    EXPECT_EQ(rows(), 1);
}

} // namespace
