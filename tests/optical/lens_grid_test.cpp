// The lens grid component on the database: generation, prices and sums, submit and resubmit with stock, ledger and
// catalogue, refusals that leave nothing written, returns against the room's stock, text-file import, separate
// grids per window, and the expansion of a stored bill.
#include "database/schema/upgrade.h"
#include "bills/bill_store.h"
#include "platform/db/procs.h"
#include "platform/db/record_stamp.h"
#include "tests/optical/optical_fixture.h"
#include "tests/support/seeding.h"

#include <QFile>
#include <QTemporaryDir>
#include <memory>

using namespace optical;

namespace {

// A is the goods the tests count at sphere 1.00 in column s0050, the lens whose stock follows that
// cell.
const QString A = QStringLiteral("01_100000007_A1-1.00-0.50");
// B is the goods the tests count at sphere 1.50 in column s0000, the other lens these tests store.
const QString B = QStringLiteral("01_100000007_A1-1.50-0.00");

class LensGridTest : public optest::OpticalTest {
protected:
    // Builds a grid with the receipt configuration, keyed to factory F1, user admin and the given
    // window. Grids built with different windows therefore work on separate rows of the same
    // tables.
    LensGrid receipt(const QString &window = QStringLiteral("W1"))
    {
        return LensGrid(db(), LensGridConfig::receipt(), key(window));
    }
    // Inserts one price range into the configuration's range table under bill 99: spheres q0 to
    // q1, cylinders z0 to z1, price jj. A null xjjg is stored as a typed SQL NULL rather than an
    // empty string.
    void range(const LensGrid &g, const char *q0, const char *q1, const char *z0, const char *z1, const char *jj,
               const char *xjjg = nullptr)
    {
        // The range takes the grid's own key, so only that grid's window sees it.
        const WorkKey k = g.key();
        vextest::seed(db(),
                      QStringLiteral("INSERT INTO %1 (bill_id, room_id, userid, winid, q_begin, q_end, z_begin, z_end, jj, "
                                     "xjjg) VALUES ('99', ?, ?, ?, ?, ?, ?, ?, ?, ?)")
                          .arg(g.config().rangeTable),
                      {k.factory, k.user, k.window, q0, q1, z0, z1, jj,
                       xjjg ? QVariant(xjjg) : QVariant(QMetaType(QMetaType::QString))});
    }
};

// The range covers spheres 1.00–2.00 and cylinders 0.00–0.50 at price 30. Only the cells
// 1.50/s0050 and 1.00/s0025 lie inside it. Sphere 2.25 falls outside the sphere bound, and s0075
// (cylinder 0.75) outside the cylinder bound.
TEST_F(LensGridTest, PricesAndSumsFollowTheRanges)
{
    LensGrid g = receipt();
    g.generate();
    cell(g, "1.50", "s0050", "5/28");
    cell(g, "1.00", "s0025", "2");
    cell(g, "2.25", "s0050", "7");
    cell(g, "1.50", "s0075", "4");
    range(g, "1.00", "2.00", "0.00", "0.50", "30");
    // Sums only the quantity part of each cell inside the range: 5 from "5/28" plus 2 gives 7, and
    // 7 × 30 gives 210.
    g.sumRangeQuantities();
    // Gives each cell inside the range the range's price, replacing a typed one: "5/28" becomes
    // "5/30", and "2" becomes "2/30".
    g.loadRangePrices();
    struct C {
        const char *sphere, *column, *text;
    } cases[] = {{"1.50", "s0050", "5/30"}, {"1.00", "s0025", "2/30"}, {"2.25", "s0050", "7"}, {"1.50", "s0075", "4"}};
    for (const C &c : cases)
        EXPECT_EQ(cellText(g, c.sphere, c.column), QLatin1String(c.text)) << c.sphere << c.column;
    EXPECT_EQ(value("SELECT sl FROM jpjgtmp"), QStringLiteral("7"));
    EXPECT_EQ(value("SELECT je FROM jpjgtmp"), QStringLiteral("210"));
    // Drops the price part again, leaving the bare quantity.
    g.stripPrices();
    EXPECT_EQ(cellText(g, "1.50", "s0050"), QStringLiteral("5"));
}

// Summing a range refuses a cell whose quantity is no number, or one the set cannot keep, in those words and writes
// no sum; so is a range whose money (price × quantity) the set cannot keep. PostgreSQL keeps the long figures and
// stores them.
TEST_F(LensGridTest, ARangeSumRefusesAQuantityItCannotTakeInItsOwnWords)
{
    // Only SQLite refuses the long figures; a null refusal makes the case expect the sums instead.
    const bool sqlite = engine() == db::Engine::SQLite;
    struct C {
        const char *quantity, *price, *refusal, *sum, *money;
    } cases[] = {
        {"x", "30", "球镜1.00柱镜0.25的数量“x”不是数字", nullptr, nullptr},
        {"3333333333333.33", "30",
         sqlite ? "球镜1.00柱镜0.25的数量“3333333333333.33”位数太多：SQLite 数据库不能精确保存它的最后一位小数，"
                  "请减少位数后重新输入！"
                : nullptr,
         "3333333333333.33", "99999999999999.9"},
        {"7", "411522630041.15",
         sqlite ? "价格范围的金额“2880658410288.05”位数太多：SQLite 数据库不能精确保存它的最后一位小数，"
                  "请减少位数后重新输入！"
                : nullptr,
         "7", "2880658410288.05"},
    };
    // Each case runs on a fresh grid.
    for (const C &c : cases) {
        LensGrid g = receipt();
        g.generate();
        // Empties jpjgtmp, where the sums are read, so a row from an earlier case cannot be read
        // here.
        vextest::seed(db(), QStringLiteral("DELETE FROM jpjgtmp"));
        cell(g, "1.00", "s0025", c.quantity);
        range(g, "1.00", "2.00", "0.00", "0.50", c.price);
        if (c.refusal) {
            try {
                g.sumRangeQuantities();
                ADD_FAILURE() << c.quantity << " was summed";
            } catch (const db::Refusal &e) {
                EXPECT_EQ(e.text(), QString::fromUtf8(c.refusal));
            }
            // Casting sl and je to text with nulls as empty joins them into one string; an empty
            // result means the refused sum wrote neither.
            EXPECT_EQ(value("SELECT COALESCE(CAST(sl AS TEXT), '') || COALESCE(CAST(je AS TEXT), '') FROM jpjgtmp"),
                      QString())
                << c.quantity;
        } else {
            // Case 3 shows the money check: 7 × 411522630041.15 = 2880658410288.05, which
            // PostgreSQL stores as it is.
            g.sumRangeQuantities();
            EXPECT_EQ(value("SELECT sl FROM jpjgtmp"), QString::fromUtf8(c.sum)) << c.quantity;
            EXPECT_EQ(value("SELECT je FROM jpjgtmp"), QString::fromUtf8(c.money)) << c.quantity;
        }
    }
}

TEST_F(LensGridTest, SubmitWritesBillStockAndPricesAndResubmitGivesBackRemovedGoods)
{
    LensGrid g = receipt();
    g.generate();
    // Generating fills one row per sphere, 40 in all.
    ASSERT_EQ(g.rows().size(), 40);
    cell(g, "1.00", "s0050", "2");
    cell(g, "1.50", "s0000", "3");
    // The range covers both cells at price 25 and sets xjjg 40, which the submit carries into
    // material_list.
    range(g, "0.00", "3.00", "0.00", "2.00", "25", "40");
    g.sumRangeQuantities();
    g.loadRangePrices();
    int filled = 0;
    // An empty message list means the check passes; filled counts the two non-empty cells.
    EXPECT_EQ(g.check(header(), lens(), &filled), QStringList());
    EXPECT_EQ(filled, 2);
    // With no bill number, the submit would create a bill.
    ASSERT_TRUE(g.writesNewBill(QString()));

    // The last argument is false for a first submit and true when resubmitting a bill the grid
    // already holds.
    const LensGrid::SubmitResult r = g.submit(header(), lens(), "F1_1_1", false);
    EXPECT_EQ(r.saved, 2);
    EXPECT_EQ(value("SELECT kclx || flag || plbz || plclass_id || plpzflag || pljsysflag FROM store_bill"),
              QStringLiteral("CR11" "01a10"));
    EXPECT_EQ(value("SELECT amount FROM store_bill_list WHERE material_id = ?", {A}), QStringLiteral("2"));
    EXPECT_EQ(value("SELECT fact_money FROM store_bill_list WHERE material_id = ?", {A}), QStringLiteral("50"));
    EXPECT_EQ(value("SELECT unit || note || qj || zj FROM store_bill_list WHERE material_id = ?", {A}),
              QStringLiteral("副批量入库F1_1_1-1.00-0.50"));
    // 2 × 25 for A plus 3 × 25 for B gives 125.
    EXPECT_EQ(value("SELECT total_money FROM store_bill"), QStringLiteral("125"));
    EXPECT_EQ(value("SELECT wjzbfje FROM store_bill"), QStringLiteral("125"));
    EXPECT_EQ(value("SELECT jj FROM material_list WHERE material_id = ?", {A}), QStringLiteral("25"));
    EXPECT_EQ(value("SELECT xjjg FROM material_list WHERE material_id = ?", {B}), QStringLiteral("40"));
    // The submit copies the grid's price ranges to jpjgb under the bill number.
    EXPECT_EQ(value("SELECT COUNT(*) FROM jpjgb WHERE bill_id = 'F1_1_1' AND jj = 25"), QStringLiteral("1"));
    EXPECT_EQ(stock("K1", A), QStringLiteral("2"));
    EXPECT_EQ(stock("K1", B), QStringLiteral("3"));
    // After the submit, the cell reads only its quantity, 2.
    EXPECT_EQ(cellText(g, "1.00", "s0050"), QStringLiteral("2"));
    // Every remaining work row is stamped with the new bill's number.
    EXPECT_EQ(vextest::count(db(), "jptypetmp", "bill_id <> 'F1_1_1'"), 0);
    expectClean();

    // The same rows again, one cell fewer: the bill is overwritten and the removed goods' stock goes back.
    ASSERT_FALSE(g.writesNewBill("F1_1_1"));
    cell(g, "1.50", "s0000", "");
    cell(g, "1.00", "s0050", "4/26");
    // The resubmit first undoes the old lines' stock. A therefore ends at 4, not 2 + 4, and B
    // drops back to 0. The total is 4 × 26 = 104.
    const LensGrid::SubmitResult again = g.submit(header("F1_1_1"), lens(), "F1_1_1", true);
    EXPECT_EQ(again.saved, 1);
    EXPECT_EQ(vextest::count(db(), "store_bill"), 1);
    EXPECT_EQ(vextest::count(db(), "store_bill_list"), 1);
    EXPECT_EQ(vextest::count(db(), "jpjgb"), 1);
    EXPECT_EQ(stock("K1", A), QStringLiteral("4"));
    EXPECT_EQ(stock("K1", B), QStringLiteral("0"));
    EXPECT_EQ(value("SELECT total_money FROM store_bill"), QStringLiteral("104"));
    expectClean();

    // The stored bill expanded back into the grid of another window.
    {
        vextest::Seeding seeding(db());
        // The stored procedure expands bill F1_1_1 into the work rows of window W2 for user admin.
        db::ProcCall::of("yj_jpbillchange")
            .set("@bill_id", "F1_1_1")
            .set("@room_id", "F1")
            .set("@userid", "admin")
            .set("@winid", "W2")
            .run(db());
    }
    LensGrid w2 = receipt("W2");
    EXPECT_EQ(w2.rows().size(), 40);
    EXPECT_EQ(cellText(w2, "1.00", "s0050"), QStringLiteral("4/26"));
    // W2's range row carries the stored range price 25, not the 26 typed into the cell.
    EXPECT_EQ(value("SELECT jj FROM jpjgtmp WHERE winid = 'W2'"), QStringLiteral("25"));
}

// Two workstations read one stored batch bill into their grids: the first submit goes, the second would overwrite it
// and is refused, naming who submitted; read again, it submits over the first's.
TEST_F(LensGridTest, ASubmitOverABillAnotherWorkstationSubmittedIsRefused)
{
    LensGrid g = receipt();
    g.generate();
    cell(g, "1.00", "s0050", "2/25");
    g.submit(header(), lens(), "F1_1_1", false);
    // Two grids of different windows read the same stored bill.
    LensGrid mine = receipt("W2"), theirs = receipt("W3");
    for (const LensGrid *w : {&mine, &theirs})
        loadStoredLensBill(db(), "F1_1_1", w->key());

    // The submit records the current user name, so the other workstation's submit is made under
    // another name, and the original is restored afterwards.
    const QString me = Form_Main->CurrentUserName;
    Form_Main->CurrentUserName = QStringLiteral("李明");
    cell(theirs, "1.00", "s0050", "5/25");
    theirs.submit(header("F1_1_1"), lens(), "F1_1_1", true);
    Form_Main->CurrentUserName = me;

    cell(mine, "1.50", "s0000", "7/25");
    try {
        // mine read the bill before theirs rewrote it, so its resubmit is refused. Stock keeps
        // theirs' quantities: A at 5, B at 0.
        mine.submit(header("F1_1_1"), lens(), "F1_1_1", true);
        ADD_FAILURE() << "the other's submit was overwritten";
    } catch (const db::RecordChanged &e) {
        EXPECT_TRUE(e.changedBy().startsWith(QStringLiteral("李明"))) << e.changedBy().toStdString();
        EXPECT_TRUE(e.text().contains(QStringLiteral("请重新读取"))) << e.text().toStdString();
    }
    EXPECT_EQ(stock("K1", A), QStringLiteral("5"));
    EXPECT_EQ(stock("K1", B), QStringLiteral("0"));
    EXPECT_EQ(vextest::count(db(), "store_bill_list"), 1);

    // Reading the bill again gives mine theirs' rows, after which its resubmit is accepted.
    loadStoredLensBill(db(), "F1_1_1", mine.key());
    EXPECT_EQ(cellText(mine, "1.00", "s0050"), QStringLiteral("5/25"));
    cell(mine, "1.50", "s0000", "7/25");
    EXPECT_EQ(mine.submit(header("F1_1_1"), lens(), "F1_1_1", true).saved, 2);
    EXPECT_EQ(stock("K1", A), QStringLiteral("5"));
    EXPECT_EQ(stock("K1", B), QStringLiteral("7"));
    // The grid that wrote the bill last goes on submitting it.
    cell(mine, "1.50", "s0000", "6/25");
    mine.submit(header("F1_1_1"), lens(), "F1_1_1", true);
    EXPECT_EQ(stock("K1", B), QStringLiteral("6"));
    expectClean();
}

TEST_F(LensGridTest, RefusedSubmitsWriteNothing)
{
    struct Case {
        const char *what, *sphere, *column, *text;
        bool internal;
        const char *message;
        const char *checkSays = nullptr; // what 校验 says of the cell, where it refuses it before the submit
        bool onSqliteOnly = false;       // PostgreSQL keeps the amount and takes the cell
    } cases[] = {
        {"code missing", "2.50", "s0050", "1/20", false, "不存在,请手工添加后再进行校验,插入失败!"},
        {"quantity 0", "1.00", "s0050", "0/20", false, "不是大于0的数字"},
        {"quantity not a number", "1.00", "s0050", "x/20", false, "不是大于0的数字"},
        {"internal return without room", "1.00", "s0050", "1/20", true, "退货库房不能为空,请重新选择"},
        {"money beyond the range", "1.00", "s0050", "6901234567890/270", false, "的金额超出范围", "的金额超出范围"},
        {"quantity SQLite cannot keep", "1.00", "s0050", "33333333333333.33/1", false,
         "的数量“33333333333333.33”位数太多：SQLite 数据库不能精确保存它的最后一位小数，请减少位数后重新输入！",
         "的位置数量“33333333333333.33”位数太多：SQLite 数据库不能精确保存它的最后一位小数，请减少位数后重新输入！", true},
        {"price SQLite cannot keep", "1.00", "s0050", "1/33333333333333.33", false,
         "的价格“33333333333333.33”位数太多：SQLite 数据库不能精确保存它的最后一位小数，请减少位数后重新输入！",
         "的位置价格“33333333333333.33”位数太多：SQLite 数据库不能精确保存它的最后一位小数，请减少位数后重新输入！", true},
    };
    for (const Case &c : cases) {
        // Cases whose figures PostgreSQL keeps are skipped on other engines.
        if (c.onSqliteOnly && engine() != db::Engine::SQLite)
            continue;
        LensGrid g = receipt();
        g.generate();
        // The good cell B is refused together with the bad one: B's stock stays 0 and no bill or
        // line is written.
        cell(g, "1.50", "s0000", "3/10"); // a good cell before the bad one
        cell(g, c.sphere, c.column, c.text);
        bills::BillHeader h = header();
        // An internal return without a return room is refused; the header gives none.
        h.internalReturn = c.internal;
        // Only cases with checkSays also ask the check; the others are refused by the submit
        // alone.
        if (c.checkSays) {
            int filled = 0;
            const QStringList said = g.check(h, lens(), &filled);
            EXPECT_TRUE(said.join('|').contains(QString::fromUtf8(c.checkSays))) << c.what << ": "
                                                                                   << said.join('|').toStdString();
        }
        try {
            g.submit(h, lens(), "F1_1_9", false);
            ADD_FAILURE() << c.what << " was not refused";
        } catch (const db::Error &e) {
            EXPECT_TRUE(e.text().contains(QString::fromUtf8(c.message))) << c.what << ": " << e.text().toStdString();
        }
        EXPECT_EQ(vextest::count(db(), "store_bill"), 0) << c.what;
        EXPECT_EQ(vextest::count(db(), "store_bill_list"), 0) << c.what;
        EXPECT_EQ(stock("K1", B), QStringLiteral("0")) << c.what;
    }
    expectClean();
}

// Each case stores a bill under F1_1_1 whose flag or kind differs from the receipt's. The
// receipt's submit of the same number must leave that bill as it is.
TEST_F(LensGridTest, NumberOfAnotherKindOrMovementTypeIsNeverWrittenInto)
{
    // A stored bill under the number, of another movement type of the same kind code, or of another kind.
    struct Case {
        const char *flag, *kclx;
    } cases[] = {{"1", "NR"}, {"2", "CT"}};
    for (const Case &c : cases) {
        // Both tables are emptied so each case starts with only its own stored bill.
        vextest::seed(db(), "DELETE FROM store_bill");
        vextest::seed(db(), "DELETE FROM store_bill_list");
        vextest::seed(db(), "INSERT INTO store_bill (bill_id, flag, kclx, room_id, input_date, jzflag, total_money) VALUES "
                            "('F1_1_1', ?, ?, 'K1', '2026-03-01', '0', 0)",
                      {c.flag, c.kclx});
        LensGrid g = receipt();
        g.generate();
        cell(g, "1.00", "s0050", "2/25");
        try {
            g.submit(header(), lens(), "F1_1_1", false);
            ADD_FAILURE() << c.flag << c.kclx << " was written into";
        } catch (const db::Error &e) {
            EXPECT_EQ(e.text(), QStringLiteral("可能有重复单号已经存在，主单保存失败,请重新操作!")) << c.flag << c.kclx;
        }
        EXPECT_EQ(vextest::count(db(), "store_bill_list"), 0) << c.flag << c.kclx;
        // The seeded row, found by its zero total, keeps its own flag and kind.
        EXPECT_EQ(value("SELECT flag || kclx FROM store_bill WHERE total_money = 0"),
                  QLatin1String(c.flag) + QLatin1String(c.kclx));
        EXPECT_EQ(stock("K1", A), QStringLiteral("0")) << c.flag << c.kclx;
    }
}

TEST_F(LensGridTest, ReturnBeyondTheRoomsStockIsRefused)
{
    // Puts 2 of A into room K1, the only stock the return can draw on.
    LensGrid in = receipt();
    in.generate();
    cell(in, "1.00", "s0050", "2/25");
    in.submit(header(), lens(), "F1_1_1", false);

    // A grid with the return configuration, in its own window R1.
    LensGrid back(db(), LensGridConfig::returns(), key("R1"));
    back.generate();
    cell(back, "1.00", "s0050", "3/25");
    int filled = 0;
    // The check compares the 3 to return with A's stock of 2 in K1 and names both figures.
    EXPECT_EQ(back.check(header(), lens(), &filled),
              QStringList{QStringLiteral("编码%1当前库存为2 要退货的数量为3 无法完成退货!").arg(A)});
    try {
        back.submit(header(), lens(), "F1_2_2", false);
        ADD_FAILURE() << "return beyond stock written";
    } catch (const bills::Shortage &r) {
        EXPECT_TRUE(r.text().startsWith(QStringLiteral("库存不足"))) << r.text().toStdString();
    }
    EXPECT_EQ(vextest::count(db(), "store_bill", "flag = '2'"), 0);
    // The stock of another room does not count.
    bills::BillHeader other = header();
    other.roomId = QStringLiteral("K2");
    cell(back, "1.00", "s0050", "1/25");
    EXPECT_THROW(back.submit(other, lens(), "F1_2_2", false), db::Error);

    // Returning 1 of the 2 in K1 is accepted and leaves 1.
    back.submit(header(), lens(), "F1_2_2", false);
    EXPECT_EQ(value("SELECT kclx FROM store_bill WHERE flag = '2'"), QStringLiteral("CT"));
    EXPECT_EQ(stock("K1", A), QStringLiteral("1"));
    // Resubmitting the return over itself may take back what it already took.
    cell(back, "1.00", "s0050", "2/25");
    back.submit(header("F1_2_2"), lens(), "F1_2_2", true);
    EXPECT_EQ(stock("K1", A), QStringLiteral("0"));
    expectClean();
}

TEST_F(LensGridTest, TwoWindowsOfOneUserKeepSeparateGrids)
{
    // Both grids belong to user admin and differ only by window.
    LensGrid one = receipt("W1"), two = receipt("W2");
    one.generate();
    two.generate();
    cell(one, "1.00", "s0050", "2");
    EXPECT_EQ(cellText(two, "1.00", "s0050"), QString());
    two.generate(); // regenerating one grid leaves the other's cells
    EXPECT_EQ(cellText(one, "1.00", "s0050"), QStringLiteral("2"));
    one.submit(header(), lens(), "F1_1_1", false);
    // A bill submitted from window W1 does not make W2's grid hold it, so W2 would still create a
    // bill under that number.
    EXPECT_TRUE(two.writesNewBill("F1_1_1"));
}

// A refused cell is quoted in the message by its first 40 characters, however long it is.
TEST_F(LensGridTest, ImportMessagesQuoteAtMostFortyCharactersOfACell)
{
    LensGrid g = receipt();
    QTemporaryDir dir;
    const QString path = dir.filePath("grid.txt");
    // The cell begins with a digit and is followed by 30720 'x' bytes.
    const QByteArray huge = QByteArray("9") + QByteArray(30 * 1024, 'x'); // a 30 KB cell
    const QByteArray cases[] = {
        "jsds,0," + huge + "\r\n1.5,2,3\r\n", // a cylinder heading
        "jsds,0\r\n" + huge + ",2\r\n",       // a sphere
        "jsds,0,0.5\r\n1.5,2," + huge + "\r\n", // a cell of the grid
    };
    // The quotation is the cell's first 40 characters, the 9 and 39 x's, followed by an ellipsis.
    const QString quoted = QString::fromLatin1(huge.left(40)) + QStringLiteral("…");
    for (const QByteArray &text : cases) {
        // Each case rewrites the file from empty.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
        f.close();
        try {
            g.importFile(path);
            ADD_FAILURE() << text.left(20).toStdString();
        } catch (const db::Error &e) {
            EXPECT_TRUE(e.text().contains(QStringLiteral("“") + quoted + QStringLiteral("”"))) << e.text().left(200).toStdString();
            // The whole message stays under 80 characters, so nothing else from the cell is added.
            EXPECT_LT(e.text().size(), 80) << e.text().left(200).toStdString();
        }
    }
}

TEST_F(LensGridTest, ImportRefusesABadLineAndKeepsTheOldRows)
{
    LensGrid g = receipt();
    g.generate();
    cell(g, "1.00", "s0050", "2");
    QTemporaryDir dir;
    const QString path = dir.filePath("grid.txt");
    // QFile opened write-only truncates the file; leaving the lambda closes it.
    auto write = [&](const QByteArray &bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    QByteArray manyRows("jsds,0\n"); // one line more than the 40 sphere rows and the header
    // A header plus 41 sphere lines makes 42 lines in all.
    for (int i = 0; i < 41; ++i)
        manyRows += "1.00,1\n";
    struct Bad {
        QByteArray text;
        const char *message;
    } bad[] = {
        {"jsds,0,0.25,0.5\r\n1.5,2,,3/40\r\n2,1,2\r\n", "第3行"},        // one item short
        {"jsds,0,10\r\n1.5,2,3\r\n", "第1行"},                             // no column for cylinder 10
        {"jsds,0;drop table jptypetmp\r\n1.5,2\r\n", "第1行"},             // a column that is no cylinder
        {"jsds,0,0.5\r\n1.5,2,3\r\n\r\n2,1,1\r\n", "第3行"},               // an empty line
        {"jsds,0,0.5\r\n1.5,\xb0\xa1,3\r\n", "第2行"},                     // a cell that is no quantity
        {"jsds,0,0.5\r\n1,2,\r\n0.5,1,1\r\n1.00,3,\r\n", "第4行：球镜“1.00”与第2行重复"}, // one sphere twice
        {"jsds,0,0.5\r\n", "没有球镜数据行"},                                // a header and no rows
        {"jsds,0,0.5\r\n1.5,2,3\r\n2,2/10/7,1\r\n", "“2/10/7”"},          // a cell of three parts
        {QByteArray("jsds,0\r\n1.5,2\r\n2,1\0\r\n", 21), "第3行"},        // a NUL byte
        {manyRows, "最多导入41行"},                                               // more lines than the grid has rows
        {"jsds,0\r\n" + QByteArray(41 * 1024, ' ') + "\r\n", "最多导入41行"},      // too large to be a grid
    };
    // After each refusal, the grid keeps its 40 generated rows and the typed cell.
    for (const Bad &b : bad) {
        write(b.text);
        try {
            g.importFile(path);
            ADD_FAILURE() << b.text.left(80).toStdString();
        } catch (const db::Error &e) {
            EXPECT_TRUE(e.text().contains(QString::fromUtf8(b.message))) << e.text().toStdString();
        }
        EXPECT_EQ(g.rows().size(), 40);
        EXPECT_EQ(cellText(g, "1.00", "s0050"), QStringLiteral("2"));
    }
    // A UTF-8 file with a byte-order mark and a quoted cell.
    write(QByteArray("\xEF\xBB\xBF") + "jsds,0,0.25,0.5\n1.5,2,,\"3/40\"\n0.5,1,1,1\n");
    // The import returns the count of rows read and replaces the grid's rows with them.
    EXPECT_EQ(g.importFile(path), 2);
    EXPECT_EQ(g.rows().size(), 2);
    EXPECT_EQ(cellText(g, "1.50", "s0000"), QStringLiteral("2"));
    EXPECT_EQ(cellText(g, "1.50", "s0050"), QStringLiteral("3/40"));
    // The 0.5 sphere comes first, although the file lists it second, and is written with two
    // decimals.
    EXPECT_EQ(g.rows().first().jsds, QStringLiteral("0.50"));
    // Importing leaves the grid holding no bill, so F1_1_1 would be created anew.
    EXPECT_TRUE(g.writesNewBill(QStringLiteral("F1_1_1")));
}

} // namespace

namespace {

// Sets made before the grids were keyed by window get the key column from the upgrade.
TEST(OpticalUpgrade, WorkTablesGetTheWindowKey)
{
    // The set is kept outside the brace, where the step override ends.
    std::unique_ptr<vextest::AccountSet> set;
    {
        // While the override holds, the set is made with an empty step list.
        upgrade::StepsOverride first(QList<upgrade::Step>{});
        set = std::make_unique<vextest::AccountSet>();
    }
    const QSqlDatabase c = set->db();
    const QStringList tables = {"jptypetmp", "buhuo_jptypetmp", "jpjgtmp", "buhuo_jpjgtmp", "jjtypetmp", "buhuo_jjtypetmp"};
    // Dropping winid from each work table leaves the set in the shape the upgrade has to repair.
    for (const QString &t : tables)
        vextest::seed(c, QStringLiteral("ALTER TABLE %1 DROP COLUMN winid").arg(t));
    ASSERT_EQ(upgrade::setVersion(c), upgrade::kFirstVersion);
    // At least one step has to run to add the column back.
    EXPECT_GE(upgrade::run(c), 1);
    for (const QString &t : tables)
        EXPECT_NO_THROW(db::exec(c, QStringLiteral("SELECT winid FROM %1").arg(t))) << t.toStdString();
    // After the run, the set reports itself current.
    EXPECT_EQ(upgrade::state(c), upgrade::State::Current);
}

} // namespace
