// The goods list component on the database: the check per class, the receipt and its resubmit, returns against the
// room's stock, the order list that merges its rows and creates its goods, and the text-file import.
#include "optical/text_file.h"
#include "tests/support/gbk.h"
#include "bills/bill_store.h"
#include "platform/db/procs.h"
#include "tests/optical/optical_fixture.h"
#include "tests/support/seeding.h"

#include <QFile>
#include <QTemporaryDir>

using namespace optical;

namespace {

class GoodsListTest : public optest::OpticalTest {
protected:
    // Builds a list for the given config. The window defaults to W1 and the order stays empty
    // unless given; the order tests pass an empty window and an order number instead.
    GoodsList list(GoodsListConfig cfg, const QString &window = QStringLiteral("W1"), const QString &order = QString())
    {
        // key() comes from the fixture, and only its order part is replaced here, so every other
        // part stays as the fixture sets it.
        WorkKey k = key(window);
        k.order = order;
        return GoodsList(db(), cfg, k);
    }
    // Inserts one raw row straight into the config's table without going through the list's own
    // checks, so bad input can be checked later. Returns the new row's id.
    qint64 row(const GoodsList &l, const QString &model, const QString &colour, const QString &qty, const QString &price,
               const QString &rim = QStringLiteral("全框"), const QString &note = QString())
    {
        // The stamp's columns and values lead the insert, which is what makes the row show up in
        // this list and not in another window's or order's list.
        QVariantMap m = l.stamp();
        // A QVariantMap's keys() and values() come out in the same key order, so column names and
        // values stay aligned one for one.
        QStringList cols = m.keys();
        QVariantList vals = m.values();
        cols << "jjxh" << "kuangjia" << "sehao" << "shuliang" << "danjia" << "note" << "yanse";
        // The colour name is always 黑, and it later surfaces as material_list.ys and inside
        // generated goods names.
        vals << model << rim << colour << qty << price << note << QStringLiteral("黑");
        QStringList marks;
        // One placeholder per column; for example, a stamp of two columns plus the seven fixed
        // ones gives nine marks.
        for (int i = 0; i < cols.size(); ++i)
            marks << "?";
        vextest::seed(db(), QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(l.config().table, cols.join(", "), marks.join(", ")),
                      vals);
        // MAX(id) is taken as the new row's id, which relies on ids growing with each insert.
        return db::scalar(db(), QStringLiteral("SELECT MAX(id) FROM %1").arg(l.config().table)).toLongLong();
    }
    // The class defaults to 06; passing 11 selects a class the check reports as having no coding
    // rule.
    static GoodsSelection frames(const char *cls = "06")
    {
        return {QLatin1String(cls), QStringLiteral("镜架"), QStringLiteral("3"), QStringLiteral("金属架")};
    }
    // The goods code the check expects for model ab and colour C1 in class 06; tests create it
    // with goods() so the check can pass.
    const QString F = QStringLiteral("06_100000007_3_AB_K0_C1");
};

TEST_F(GoodsListTest, CheckAppliesTheRulesOfTheClassToTheUsersOwnRows)
{
    GoodsList mine = list(GoodsListConfig::receipt());
    GoodsList other = list(GoodsListConfig::receipt(), "W9");
    row(other, "zz", "C1", "1", "10", QStringLiteral("圆框")); // another window's bad rim text is not this list's fault
    row(mine, "ab", "C1", "1", "10");
    // The only complaint is that F is not yet a known goods code, and the message names the code,
    // the model and the colour.
    EXPECT_EQ(mine.check(header(), frames()),
              QStringList{QStringLiteral("产品编码%1不存在:型号ab色号C1,请检查或手工进行编码!").arg(F)});
    // The check writes kuangjiabh on this list's row (全框 becomes 0), while the other window's row
    // stays unset.
    EXPECT_EQ(value("SELECT kuangjiabh FROM jjtypetmp WHERE jjxh = 'ab'"), QStringLiteral("0"));
    EXPECT_EQ(value("SELECT kuangjiabh FROM jjtypetmp WHERE jjxh = 'zz'"), QString());
    // Creating F under class 06 removes the only complaint.
    goods(F, "06");
    EXPECT_EQ(mine.check(header(), frames()), QStringList());

    // Each case runs on an emptied list with one row, and lines holds every expected message in
    // order. A trailing space in the rim text is enough to fail, and a zero quantity with an empty
    // price gives two messages, one per missing field.
    struct Case {
        const char *cls, *model, *colour, *qty, *price, *rim;
        QStringList lines;
    } cases[] = {
        {"06", "ab", "", "1", "10", "全框", {"型号:ab错误:你没有填写色号,校验失败,请检查! "}},
        {"06", "ab", "C1", "1", "10", "全框 ", {"型号:ab错误:镜架框架的内容(全框,半框,无框)有的填写不正确,校验失败,请检查! "}},
        {"06", "ab", "C1", "0", "", "全框", {"型号ab的位置还没有填写数量信息!", "型号ab的位置还没有填写价格信息!"}},
        {"11", "ab", "C1", "1", "10", "全框", {"大类11没有编码规则,无法生成商品编码,请检查!"}},
        // A line whose money leaves the range (a barcode scanned into the quantity), as the submit refuses it.
        {"06", "ab", "C1", "6901234567890", "270", "全框",
         {"型号ab色号C1：" + db::Decimal::lineMoneyText("6901234567890", "270")}},
    };
    for (const Case &c : cases) {
        // clear() empties this list's rows so the previous case's row adds no messages.
        mine.clear();
        row(mine, c.model, c.colour, c.qty, c.price, QString::fromUtf8(c.rim));
        // The streamed class and rim identify the failing case in the test output.
        EXPECT_EQ(mine.check(header(), frames(c.cls)), c.lines) << c.cls << c.rim;
    }
}

TEST_F(GoodsListTest, ReceiptResubmitUpdatesItsBillAndRefusesBadRows)
{
    goods(F, "06");
    const QString F2 = QStringLiteral("06_100000007_3_CD_K1_C2");
    goods(F2, "06");
    GoodsList l = list(GoodsListConfig::receipt());
    row(l, "ab", "C1", "3", "120");
    row(l, "cd", "C2", "2", "80", QStringLiteral("半框"));
    EXPECT_EQ(l.check(header(), frames()), QStringList());
    // A list that has never been submitted writes a new bill.
    ASSERT_TRUE(l.writesNewBill());
    // false marks a first submit, so the stock of each code rises by its row's quantity.
    GoodsList::SubmitResult r = l.submit(header(), frames(), "F1_1_5", false);
    EXPECT_EQ(r.saved, 2);
    EXPECT_EQ(stock("K1", F), QStringLiteral("3"));
    EXPECT_EQ(stock("K1", F2), QStringLiteral("2"));
    // 3 × 120 + 2 × 80 = 520.
    EXPECT_EQ(value("SELECT total_money FROM store_bill WHERE bill_id = 'F1_1_5'"), QStringLiteral("520"));
    // The colour name that row() always sets is copied to the goods' ys.
    EXPECT_EQ(value("SELECT ys FROM material_list WHERE material_id = ?", {F}), QStringLiteral("黑"));
    expectClean();

    // The second submit finds the bill of the rows: it updates it and takes back the goods no longer listed.
    ASSERT_FALSE(l.writesNewBill());
    EXPECT_EQ(l.submittedBill(), QStringLiteral("F1_1_5"));
    // With the cd row gone from the list table, the resubmit must take F2's 2 back out of stock.
    vextest::seed(db(), "DELETE FROM jjtypetmp WHERE jjxh = 'cd'");
    // Passing submittedBill() with true updates that same bill, so the count stays at one.
    r = l.submit(header(), frames(), l.submittedBill(), true);
    EXPECT_EQ(vextest::count(db(), "store_bill"), 1);
    EXPECT_EQ(stock("K1", F2), QStringLiteral("0"));
    // Only ab remains: 3 × 120 = 360.
    EXPECT_EQ(value("SELECT total_money FROM store_bill"), QStringLiteral("360"));

    // A quantity of 0 ends the submit before anything is written: the bill keeps its line.
    vextest::seed(db(), "UPDATE jjtypetmp SET shuliang = '0.0'");
    EXPECT_THROW(l.submit(header(), frames(), "F1_1_5", true), db::Error);
    // Stock still shows 3, so the refused submit wrote nothing.
    EXPECT_EQ(stock("K1", F), QStringLiteral("3"));
    // Class 11 has no coding rule, so the submit throws as the check reported.
    EXPECT_THROW(l.submit(header(), frames("11"), "F1_1_5", true), db::Error);
    // So does a line whose money leaves the range (a barcode scanned into the quantity).
    vextest::seed(db(), "UPDATE jjtypetmp SET shuliang = '6901234567890', danjia = '270'");
    try {
        l.submit(header(), frames(), "F1_1_5", true);
        ADD_FAILURE() << "a line beyond the range was submitted";
    } catch (const db::Error &e) {
        // The submit's error carries the same text that lineMoneyText gives, so the check and the
        // submit word the refusal alike.
        EXPECT_TRUE(e.text().contains(db::Decimal::lineMoneyText("6901234567890", "270"))) << e.text().toStdString();
    }
    EXPECT_EQ(stock("K1", F), QStringLiteral("3"));
    expectClean();
}

TEST_F(GoodsListTest, FrameReturnBeyondTheRoomsStockIsRefused)
{
    goods(F, "06");
    GoodsList in = list(GoodsListConfig::receipt());
    row(in, "ab", "C1", "3", "120");
    // Puts 3 of F into the room's stock through a receipt.
    in.submit(header(), frames(), "F1_1_5", false);

    // The return list uses its own window R1 so it does not mix with the receipt rows.
    GoodsList back = list(GoodsListConfig::returns(), "R1");
    row(back, "ab", "C1", "5", "120");
    // The check compares the 5 to return with the stock of 3 before anything is written.
    EXPECT_EQ(back.check(header(), frames()),
              QStringList{QStringLiteral("编码%1当前库存为3 要出库的数量为5 无法完成出库操作!").arg(F)});
    try {
        back.submit(header(), frames(), "F1_2_6", false);
        ADD_FAILURE() << "return beyond stock written";
    } catch (const bills::Shortage &r) {
        EXPECT_TRUE(r.text().startsWith(QStringLiteral("库存不足"))) << r.text().toStdString();
    }
    EXPECT_EQ(vextest::count(db(), "store_bill", "flag = '2'"), 0);
    // Lowering the quantity to exactly the stock lets the same return go through and empties it.
    vextest::seed(db(), "UPDATE jjtypetmp SET shuliang = '3' WHERE winid = 'R1'");
    back.submit(header(), frames(), "F1_2_6", false);
    EXPECT_EQ(stock("K1", F), QStringLiteral("0"));
    // The return's bill line is written with the unit 只.
    EXPECT_EQ(value("SELECT unit FROM store_bill_list WHERE bill_id = 'F1_2_6'"), QStringLiteral("只"));
    expectClean();
}

TEST_F(GoodsListTest, OrderMergesItsRowsAndCreatesGoodsWithTheOrder)
{
    // Order lists have no window here, so the order number alone keeps them apart.
    GoodsList o = list(GoodsListConfig::order(), "", "BHF1_1_7");
    GoodsList elsewhere = list(GoodsListConfig::order(), "", "BHF1_1_8");
    row(elsewhere, "ab", "c1", "9", "99");
    const GoodsSelection acc{QStringLiteral("08"), QStringLiteral("附件"), QStringLiteral("3"), QStringLiteral("配件")};
    // The note 先 is only on the first row, and the rim is left empty.
    row(o, "ab", "c1", "1", "10", QString(), QStringLiteral("先"));
    row(o, "ab", "c1", "2", "12");
    row(o, "ab", "c1", "3", "");
    // Three rows share model and colour: quantities 1 + 2 + 3 = 6, prices 10 and 12 differ while
    // the empty one is left out, so 10, the first, is kept.
    const QStringList lines = o.check(header(), acc);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("型号:ab的3行已合并为一行,数量合计6,价格不同(10/12),保留10")))
        << lines[0].toStdString();
    ASSERT_EQ(o.rows().size(), 1);
    EXPECT_EQ(o.rows().first().shuliang, QStringLiteral("6"));
    // The merged row keeps the first row's note.
    EXPECT_EQ(o.rows().first().note, QStringLiteral("先"));
    // The other order's row is not merged.
    EXPECT_EQ(elsewhere.rows().first().shuliang, QStringLiteral("9"));

    // The goods code the submit creates for model ab; the colour entered as c1 is stored as C1 in
    // sh.
    const QString code = QStringLiteral("08_100000007_3_AB_C1");
    GoodsList::SubmitResult r = o.submit(header("BHF1_1_7"), acc, "BHF1_1_7", false);
    EXPECT_EQ(r.saved, 1);
    EXPECT_EQ(value("SELECT material_name || '|' || material_no || '|' || sh || '|' || jxfs FROM material_list "
                    "WHERE material_id = ?",
                    {code}),
              QStringLiteral("配件型号ab色名黑|ab|C1|普通销售"));
    EXPECT_EQ(vextest::count(db(), "provide_list", "material_id = ?", {code}), 1);
    EXPECT_EQ(value("SELECT amount FROM buhuo_bill_list WHERE bill_id = 'BHF1_1_7'"), QStringLiteral("6"));
    // flag, plbz and plclass_id joined together; the trailing 08 is the selection's class.
    EXPECT_EQ(value("SELECT flag || plbz || plclass_id FROM buhuo_bill"), QStringLiteral("1108"));
    // An order writes no store bill.
    EXPECT_EQ(vextest::count(db(), "store_bill"), 0);

    // Again: the order is written anew and its goods updated, each said.
    r = o.submit(header("BHF1_1_7"), acc, "BHF1_1_7", false);
    EXPECT_EQ(vextest::count(db(), "buhuo_bill_list"), 1);
    // Goods that already exist are reported in messages rather than failing the submit.
    EXPECT_TRUE(r.messages.contains(code + QStringLiteral("在插入provide_list和material_list表时,可能表中已经存在本编码！")));

    // A failing row takes the goods created before it back with it.
    o.clear();
    row(o, "new1", "c1", "1", "10");
    row(o, "new2", "c1", "1", "10");
    // xjjg of new2 is made non-numeric.
    vextest::seed(db(), "UPDATE buhuo_jjtypetmp SET xjjg = 'abc' WHERE jjxh = 'new2'"); // fails once new1 is created
    EXPECT_THROW(o.submit(header("BHF1_1_7"), acc, "BHF1_1_7", false), db::Error);
    // Neither new goods remains, so the failure also took back new1, which was created first.
    EXPECT_EQ(vextest::count(db(), "material_list", "material_id LIKE '08_%NEW%'"), 0);
    // On SQLite a price it cannot keep to its last decimal is named so.
    if (engine() == db::Engine::SQLite) {
        // Sixteen significant digits, which the message says SQLite cannot keep to the last
        // decimal.
        vextest::seed(db(), "UPDATE buhuo_jjtypetmp SET xjjg = '33333333333333.33' WHERE jjxh = 'new2'");
        try {
            o.submit(header("BHF1_1_7"), acc, "BHF1_1_7", false);
            ADD_FAILURE() << "a price SQLite cannot keep was submitted";
        } catch (const db::Error &e) {
            EXPECT_EQ(e.text(), "型号new2的价格“33333333333333.33”位数太多：SQLite 数据库不能精确保存它的最后一位小数，"
                                "请减少位数后重新输入！");
        }
        EXPECT_EQ(vextest::count(db(), "material_list", "material_id LIKE '08_%NEW%'"), 0);
    }
    EXPECT_THROW(o.submit(header(), acc, "", false), db::Error); // never an empty order number
    // No bill with an empty id is left behind.
    EXPECT_EQ(vextest::count(db(), "buhuo_bill", "bill_id = ''"), 0);
    expectClean();
}

TEST_F(GoodsListTest, ImportReadsGbkLinesAndRefusesABadFileWhole)
{
    GoodsList l = list(GoodsListConfig::receipt());
    GoodsList other = list(GoodsListConfig::receipt(), "W2");
    // Each list holds one row first, so a refused import can be seen to leave them as they were.
    row(l, "old", "C9", "1", "1");
    row(other, "theirs", "C9", "1", "1");
    QTemporaryDir dir;
    const QString path = dir.filePath("list.txt");
    // Writes to the same path each time; QFile's WriteOnly truncates, so the previous content is
    // gone.
    auto write = [&](const QByteArray &bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    write(vextest::encodeGbk(QStringLiteral("a1,全框,黑,C3/C1,2,120\r\na2 半框 红 c2 1 90\r\na3,全框,黑,C1,1,1,7\r\n")));
    try {
        l.importFile(path);
        ADD_FAILURE() << "seven items accepted";
    } catch (const db::Error &e) {
        EXPECT_TRUE(e.text().startsWith(QStringLiteral("第3行"))) << e.text().toStdString();
    }
    // The whole file is refused, and the list keeps its old row.
    ASSERT_EQ(l.rows().size(), 1);
    EXPECT_EQ(l.rows().first().jjxh, QStringLiteral("old"));
    QByteArray many;
    // <= writes maxImportRows + 1 lines, one more than a list may take.
    for (int i = 0; i <= GoodsList::maxImportRows; ++i)
        many += "a,q,b,C1,1,1\n";
    const struct {
        QByteArray text;
        const char *message;
    } refused[] = {
        {QByteArray("a1,q,b,C1,2,120\na2,q,b,C1,2\0,120\n", 33), "第2行"}, // a NUL byte
        {many, "最多导入5000行"},                                                     // more rows than a list holds
        {QByteArray(5001 * 1024, 'a'), "最多导入5000行"},                             // too large to be read
    };
    // Each refused file must name its reason and leave the single old row.
    for (const auto &r : refused) {
        write(r.text);
        try {
            l.importFile(path);
            ADD_FAILURE() << r.message;
        } catch (const db::Error &e) {
            EXPECT_TRUE(e.text().contains(QString::fromUtf8(r.message))) << e.text().toStdString();
        }
        EXPECT_EQ(l.rows().size(), 1);
    }

    // A valid file with CRLF and LF line ends; quotes keep spaces inside a field.
    write(vextest::encodeGbk(QStringLiteral("a1,全框,黑,C3/C1,2,120\r\na2 半框 红 c2 1 90\n\"a 3\",\"无框 \",黑,,1,1\r\n")));
    // importFile returns the count of rows read, and the old row is replaced.
    EXPECT_EQ(l.importFile(path), 3);
    const QList<GoodsRow> rows = l.rows();
    ASSERT_EQ(rows.size(), 3);
    struct E {
        const char *jjxh, *kuangjia, *kuangjiabh, *sehao, *shuliang;
    } want[] = {{"a1", "全框", "0", "C1/C3", "2"}, {"a2", "半框", "1", "c2", "1"}, {"a 3", "无框 ", "", "", "1"}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(rows[i].jjxh, QString::fromUtf8(want[i].jjxh));
        EXPECT_EQ(rows[i].kuangjia, QString::fromUtf8(want[i].kuangjia));
        EXPECT_EQ(rows[i].kuangjiabh, QString::fromUtf8(want[i].kuangjiabh));
        EXPECT_EQ(rows[i].sehao, QString::fromUtf8(want[i].sehao));
        EXPECT_EQ(rows[i].shuliang, QString::fromUtf8(want[i].shuliang));
    }
    // The other window's row is untouched by the import.
    EXPECT_EQ(other.rows().size(), 1);
}

TEST_F(GoodsListTest, StoredBillExpandsIntoTheList)
{
    goods(F, "06");
    // Fills the goods' model, rim, colour and colour-name columns that the bill expansion reads
    // back; kuangjia 0 returns as 全框.
    vextest::seed(db(), "UPDATE material_list SET material_no = 'ab', kuangjia = '0', sh = 'C1', ys = '黑' WHERE material_id = ?",
                  {F});
    GoodsList l = list(GoodsListConfig::receipt());
    row(l, "ab", "C1", "3", "120");
    l.submit(header(), frames(), "F1_1_5", false);
    {
        vextest::Seeding seeding(db());
        // Expands the stored bill F1_1_5 into list rows for window W5.
        db::ProcCall::of("yj_jjbillchange")
            .set("@bill_id", "F1_1_5")
            .set("@room_id", "F1")
            .set("@userid", "admin")
            .set("@winid", "W5")
            .run(db());
    }
    // A fresh list on W5 reads the rows the procedure wrote.
    const QList<GoodsRow> rows = list(GoodsListConfig::receipt(), "W5").rows();
    ASSERT_EQ(rows.size(), 1);
    // ab, 全框, C1, 3, 120 and F1_1_5 joined together, so the row also carries its bill id.
    EXPECT_EQ(rows[0].jjxh + rows[0].kuangjia + rows[0].sehao + rows[0].shuliang + rows[0].danjia + rows[0].billId,
              QStringLiteral("ab全框C13120F1_1_5"));
    vextest::Seeding seeding(db());
    // yj_jpbillchange, called here without @winid, must throw.
    EXPECT_THROW(db::ProcCall::of("yj_jpbillchange")
                     .set("@bill_id", "F1_1_5")
                     .set("@room_id", "F1")
                     .set("@userid", "admin")
                     .run(db()),
                 db::Error);
}

} // namespace
