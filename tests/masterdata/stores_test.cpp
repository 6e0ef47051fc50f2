// The master-data stores: numbering, saving by state, the catalogue's cost rules, delete guards and cascades,
// company restriction, customers' passwords, literal searches and the label list.
#include "masterdata/category_store.h"
#include "masterdata/codes.h"
#include "masterdata/combo_fills.h"
#include "masterdata/goods_store.h"
#include "masterdata/label_store.h"
#include "masterdata/partner_store.h"
#include "masterdata/product_store.h"
#include "masterdata/room_store.h"
#include "platform/sys/sys.h"
#include "common/routines.h"
#include "tests/masterdata/masterdata_fixture.h"
#include "tests/support/refusal.h"
#include "tests/support/seeding.h"

#include <QSqlRecord>

using namespace masterdata;

namespace {

// Runs a built Select and returns one code per row in result order. It reads material_id when the
// result has that column and provider_id otherwise, so goods searches and customer searches can
// share this helper.
QStringList codesOf(const QSqlDatabase &d, const Select &s)
{
    QStringList out;
    db::Query q(d, s.sql);
    // Parameters are bound in the order the Select lists them, matching the order of its "?"
    // marks.
    for (const QVariant &p : s.params)
        q.add(p);
    q.exec();
    while (q.next())
        out << q.value(q.record().indexOf(QStringLiteral("material_id")) >= 0 ? QStringLiteral("material_id")
                                                                                     : QStringLiteral("provider_id"))
                   .toString();
    return out;
}

} // namespace

TEST_F(MasterTest, NextCodesCountOnlyNumberedCodesAndStopAtTheLimit)
{
    // Each case empties the table, inserts the listed codes and asks for the next one. Example:
    // "00000009" and "00000003" give the highest number 9, so the result is 10 padded to width 8,
    // "00000010". The expected text "" stands for no code at all.
    const struct {
        const char *table, *column, *prefix;
        int width;
        qint64 limit;
        QStringList existing;
        const char *expected; // "" = past the limit
    } cases[] = {
        {"material_list", "material_id", "", 8, 0, {}, "00000001"},
        {"material_list", "material_id", "", 8, 0, {"00000009", "00000003"}, "00000010"},
        // Composite lens codes and letters beside the numbered codes change nothing.
        {"material_list", "material_id", "", 8, 0, {"00000005", "01_100000007_A1-2.00", "ABC99999999"}, "00000006"},
        {"material_list", "material_id", "", 8, 0, {"123456789"}, "123456790"},
        {"storeroom", "room_id", "K", 2, 99, {}, "K01"},
        {"storeroom", "room_id", "K", 2, 99, {"K09", "K02"}, "K10"},
        {"storeroom", "room_id", "K", 2, 99, {"K99"}, ""},
        {"material_class", "class_id", "", 2, 99, {"09"}, "10"},
        {"material_class", "class_id", "", 2, 99, {"99"}, ""},
    };
    for (const auto &c : cases) {
        const QString table = QString::fromLatin1(c.table), column = QString::fromLatin1(c.column);
        // Each case starts from an empty table so that rows from an earlier case never count
        // toward the highest number.
        vextest::seed(db(), QStringLiteral("DELETE FROM %1").arg(table));
        for (const QString &code : c.existing)
            put(table, {{column, code}});
        // With limit 0, the material_list cases still get a code when the number outgrows the
        // width ("123456789" gives "123456790"). With limit 99, "K99" or "99" leaves no next code,
        // and value_or turns that into an empty string.
        const auto next = nextNumberedCode(db(), table, column, QString::fromLatin1(c.prefix), c.width, c.limit);
        EXPECT_EQ(next.value_or(QString()), QString::fromLatin1(c.expected)) << c.table << " " << c.expected;
    }
}

// On insert, the average cost starts at the purchase price (12.35) and the stock at 0. On update,
// both columns keep what is stored, even after the purchase price changes to 15.
TEST_F(MasterTest, CatalogueNeverWritesAverageCostOrStock)
{
    Goods g;
    g.code = QStringLiteral("00000001");
    g.name = QStringLiteral("树脂镜片");
    g.classId = QStringLiteral("01");
    g.className = QStringLiteral("镜片");
    g.unit = QStringLiteral("片");
    // parse returns an optional; these literals are well-formed, so it is dereferenced directly.
    g.jj = *db::Decimal::parse("12.35");
    g.spsx = QStringLiteral("0");
    g.cbhsfs = QStringLiteral("0");
    ASSERT_EQ(GoodsStore::save(db(), g, true).outcome, SaveOutcome::Inserted);
    EXPECT_EQ(db::Decimal::fromVariant(value("SELECT avg_price FROM material_list")).toString(), "12.35");
    EXPECT_EQ(db::Decimal::fromVariant(value("SELECT current_num FROM material_list")).toString(), "0");

    // The stock routine has moved cost and stock since; an edit of the goods leaves both.
    vextest::seed(db(), "UPDATE material_list SET avg_price = 9.5, current_num = 7");
    g.name = QStringLiteral("树脂镜片1.56");
    g.jj = *db::Decimal::parse("15");
    // The third argument is false here, so this save is an update of an existing code, not an
    // insert.
    ASSERT_EQ(GoodsStore::save(db(), g, false).outcome, SaveOutcome::Updated);
    EXPECT_EQ(db::Decimal::fromVariant(value("SELECT avg_price FROM material_list")).toString(), "9.5");
    EXPECT_EQ(db::Decimal::fromVariant(value("SELECT current_num FROM material_list")).toString(), "7");
    EXPECT_EQ(value("SELECT material_name FROM material_list").toString(), "树脂镜片1.56");
}

// Each case clears the goods and all five movement tables, then puts one row that names the goods
// in the case's table. A row in any of these tables makes a change of cbhsfs fail with the message
// below.
TEST_F(MasterTest, CostMethodIsLockedOnceTheGoodsHasMovements)
{
    const struct {
        const char *table; // "" none
        bool locked;
    } cases[] = {{"", false},           {"store_bill_list", true}, {"pd_bill_list", true},
                 {"tj_bill_list", true}, {"store_move", true},      {"material_list_room", true}};
    for (const auto &c : cases) {
        vextest::seed(db(), "DELETE FROM material_list");
        for (const char *t : {"store_bill_list", "pd_bill_list", "tj_bill_list", "store_move", "material_list_room"})
            vextest::seed(db(), QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
        goods("00000001");
        // An empty table name is the case with no movement, where the change is allowed.
        if (*c.table)
            put(QString::fromLatin1(c.table), {{"material_id", "00000001"}});
        Goods g = *GoodsStore::load(db(), "00000001");
        g.cbhsfs = QStringLiteral("1");
        // r lives outside the lambda so that the outcome can be checked after refusalOf returns.
        SaveResult r;
        EXPECT_EQ(vextest::refusalOf([&] { r = GoodsStore::save(db(), g, false); }).text(),
                  c.locked ? "本商品已经有出入库记录，不能修改成本核算方式！" : "")
            << c.table;
        if (!c.locked) {
            EXPECT_EQ(r.outcome, SaveOutcome::Updated) << c.table;
            // The second save below starts from the stamp this save returned, not the one the
            // goods was loaded with.
            g.stamp = r.stamp; // the window goes on from the goods as saved
        }
        // When locked, cbhsfs keeps the "0" written by goods(), even though the save asked for
        // "1".
        EXPECT_EQ(value("SELECT cbhsfs FROM material_list").toString(), c.locked ? "0" : "1") << c.table;
        // Other changes of a locked goods still save while the cost method stays.
        g.cbhsfs = QString::fromLatin1(c.locked ? "0" : "1");
        g.name = QStringLiteral("改名");
        EXPECT_EQ(GoodsStore::save(db(), g, false).outcome, SaveOutcome::Updated) << c.table;
    }
}

TEST_F(MasterTest, ANewCodeTakenByAnotherWorkstationGetsTheNextFreeCode)
{
    // A second connection to the same account set stands in for another workstation.
    QSqlDatabase other = set_->openAnother(QStringLiteral("other"));
    Goods mine, theirs;
    mine.code = GoodsStore::nextCode(db());
    theirs.code = GoodsStore::nextCode(other);
    // Both connections compute the next code before either one saves, so both hold "00000001".
    ASSERT_EQ(mine.code, theirs.code);
    mine.name = QStringLiteral("我的");
    theirs.name = QStringLiteral("他的");
    for (Goods *g : {&mine, &theirs}) {
        g->classId = "01";
        g->unit = "副";
        g->spsx = "0";
        g->cbhsfs = "0";
    }
    EXPECT_EQ(GoodsStore::save(other, theirs, true).outcome, SaveOutcome::Inserted);
    const SaveResult r = GoodsStore::save(db(), mine, true);
    // The second insert finds its code taken. It stores the row under the next free code and
    // reports that code in r.code; the other workstation's row stays under "00000001".
    EXPECT_EQ(r.outcome, SaveOutcome::InsertedUnderNext);
    EXPECT_EQ(r.code, "00000002");
    EXPECT_EQ(value("SELECT material_name FROM material_list WHERE material_id = '00000001'").toString(), "他的");
    EXPECT_EQ(value("SELECT material_name FROM material_list WHERE material_id = '00000002'").toString(), "我的");

    // The same for partners and rooms.
    PartnerStore::Fields f{{"provider_name", "供方甲"}};
    // One code is used by both saves so that the second save collides.
    const QString code = NewProviderId("1");
    ASSERT_EQ(PartnerStore::saveSupplier(other, code, f, true).outcome, SaveOutcome::Inserted);
    f["provider_name"] = QStringLiteral("供方乙");
    const SaveResult p = PartnerStore::saveSupplier(db(), code, f, true);
    EXPECT_EQ(p.outcome, SaveOutcome::InsertedUnderNext);
    EXPECT_EQ(value("SELECT provider_name FROM provider WHERE provider_id = ?", {code}).toString(), "供方甲");
    EXPECT_EQ(value("SELECT provider_name FROM provider WHERE provider_id = ?", {p.code}).toString(), "供方乙");

    // With "K99" present, no room code is left below the limit, so the save is refused and the
    // table keeps only that row.
    put("storeroom", {{"room_id", "K99"}});
    EXPECT_EQ(vextest::refusalOf([&] { RoomStore::save(db(), Room{"K99", "新仓", "", "", ""}, true); }).text(),
              "系统最多设置99个仓库，增加失败！");
    EXPECT_EQ(vextest::count(db(), "storeroom"), 1);
    db::close(QStringLiteral("other"));
}

// Each case seeds the same goods, two partners, room and category, plus one row that names the
// record being deleted. The delete must be refused and all seeded records must stay. After the
// naming row is removed, the same delete must succeed, and then every table is emptied for the
// next case.
TEST_F(MasterTest, DeleteGuardsRefuseAndChangeNothing)
{
    const QString goodsBills = QStringLiteral("本商品已经包含在库信息中，删除失败！");
    const QString roomBills = QStringLiteral("本库房在出入库或调拨时有记录，删除失败！");
    const struct {
        const char *kind; // goods, supplier, customer, room, category
        const char *table;
        QVariantMap row;
        const char *message;
    } cases[] = {
        {"goods", "product_conf", {{"material_id", "00000001"}}, "本商品已经包含在产品配额中，删除失败！"},
        {"goods", "store_bill_list", {{"material_id", "00000001"}}, ""},
        {"goods", "pd_bill_list", {{"material_id", "00000001"}}, ""},
        {"goods", "tj_bill_list", {{"material_id", "00000001"}}, ""},
        {"goods", "material_list_room", {{"material_id", "00000001"}, {"room_id", "K01"}, {"current_num", 2}},
         "本商品还有库存，删除失败！"},
        {"supplier", "store_bill", {{"provide_id", "100000001"}, {"flag", "2"}}, "该供货商有采购记录，删除失败！"},
        {"supplier", "owe_money_list", {{"provider_id", "100000001"}, {"flag", "2"}}, "该供货商有欠帐记录，删除失败！"},
        {"customer", "store_bill", {{"provide_id", "200000002"}, {"flag", "9"}}, "该客户有采购记录，删除失败！"},
        {"customer", "store_bill", {{"roomout_id", "200000002"}, {"flag", "B"}}, "该客户有采购记录，删除失败！"},
        {"customer", "owe_money_list", {{"provider_id", "200000002"}, {"flag", "1"}}, "该客户有欠帐记录，删除失败！"},
        {"room", "store_bill", {{"room_id", "K01"}}, ""},
        {"room", "store_bill", {{"roomout_id", "K01"}}, ""},
        {"room", "product_finish", {{"roomout_id", "K01"}}, "产成品信息中已经有本库房的记录，删除失败！"},
        {"room", "sell_bill_list", {{"room_id", "K01"}}, "产品销售信息中已经有本库房的记录，删除失败！"},
        {"room", "sys_user", {{"factory_id", "K01"}, {"user_id", "c1"}}, "本库房已经有操作员，删除失败！"},
        {"room", "store_move", {{"room_id", "K01"}, {"material_id", "00000009"}}, "本库房有库存记录，删除失败！"},
        {"category", "material_list", {{"material_id", "00000077"}, {"class_id", "05"}},
         "本产品类别已经包含原材料，删除失败！"},
    };
    for (const auto &c : cases) {
        const QString kind = QString::fromLatin1(c.kind);
        goods("00000001");
        put("provider", {{"provider_id", "100000001"}, {"flag", "1"}, {"factory_id", "A01"}});
        put("provider", {{"provider_id", "200000002"}, {"flag", "2"}, {"factory_id", "A01"}});
        put("storeroom", {{"room_id", "K01"}, {"lxbh", "L1"}});
        put("material_class", {{"class_id", "05"}, {"class_name", "太阳镜"}});
        put(QString::fromLatin1(c.table), c.row);

        // Each branch returns the bool from the store. refusalOf ignores it; the second call
        // checks that the delete went through.
        const auto remove = [&]() {
            if (kind == "goods")
                return GoodsStore::remove(db(), "00000001");
            if (kind == "supplier")
                return PartnerStore::removeSupplier(db(), "100000001");
            if (kind == "customer")
                return PartnerStore::removeCustomer(db(), "200000002");
            if (kind == "room")
                return RoomStore::remove(db(), "K01");
            return CategoryStore::remove(db(), "05");
        };
        // A case with an empty message falls back to the shared text. For example,
        // goods/store_bill_list expects goodsBills, and room/store_bill expects roomBills.
        const QString expected = *c.message ? QString::fromUtf8(c.message) : kind == "goods" ? goodsBills : roomBills;
        EXPECT_EQ(vextest::refusalOf(remove).text(), expected) << c.kind << " " << c.table;
        EXPECT_EQ(vextest::count(db(), "material_list", "material_id = '00000001'"), 1);
        EXPECT_EQ(vextest::count(db(), "provider", "provider_id IN ('100000001', '200000002')"), 2);
        EXPECT_EQ(vextest::count(db(), "storeroom"), 1);
        EXPECT_EQ(vextest::count(db(), "material_class", "class_id = '05'"), 1);

        // Without the naming row the same delete goes through.
        vextest::seed(db(), QStringLiteral("DELETE FROM %1").arg(QLatin1String(c.table)));
        if (kind == "category")
            vextest::seed(db(), "DELETE FROM material_list WHERE class_id = '05'");
        EXPECT_TRUE(remove()) << c.kind << " " << c.table;
        // provide_list, ygb and product_room are cleared as well, so no row is left over for the
        // next case's puts.
        for (const char *t : {"material_list", "provider", "storeroom", "material_class", "material_list_room",
                              "provide_list", "ygb", "product_room"})
            vextest::seed(db(), QStringLiteral("DELETE FROM %1 WHERE 1 = 1").arg(QLatin1String(t)));
    }
}

// A product is refused while a production or sales row names it. Its product_conf rows stay with
// it, and once both naming rows are gone, the product and its configuration go together.
TEST_F(MasterTest, AProductNamedByProductionOrSalesIsRefusedAndKept)
{
    const struct {
        const char *table, *message;
    } cases[] = {{"product_finish", "该产品有生产记录，删除失败！"}, {"sell_bill_list", "该产品有销售记录，删除失败！"}};
    put("product", {{"product_id", "P1"}, {"product_name", "老花镜"}});
    put("product_conf", {{"product_id", "P1"}, {"material_id", "00000001"}});
    for (const auto &c : cases) {
        put(QString::fromLatin1(c.table), {{"product_id", "P1"}});
        EXPECT_EQ(vextest::refusalOf([&] { products::remove(db(), "P1"); }).text(), QString::fromUtf8(c.message))
            << c.table;
        EXPECT_EQ(vextest::count(db(), "product"), 1) << c.table;
        EXPECT_EQ(vextest::count(db(), "product_conf"), 1) << c.table;
        vextest::seed(db(), QStringLiteral("DELETE FROM %1").arg(QLatin1String(c.table)));
    }
    EXPECT_EQ(vextest::refusalOf([&] { products::remove(db(), "P1"); }).text(), "");
    EXPECT_EQ(vextest::count(db(), "product"), 0);
    EXPECT_EQ(vextest::count(db(), "product_conf"), 0);
}

// Each delete also removes the rows that depend on the deleted record.
TEST_F(MasterTest, DeletesCascadeInOneTransaction)
{
    goods("00000001");
    put("provide_list", {{"provider_id", "100000001"}, {"material_id", "00000001"}, {"factory_id", "A01"}});
    EXPECT_TRUE(GoodsStore::remove(db(), "00000001"));
    EXPECT_EQ(vextest::count(db(), "provide_list"), 0);

    put("storeroom", {{"room_id", "K03"}});
    // A stock row with current_num 0 does not block the room delete, while current_num 2 in the
    // delete-guard cases does.
    put("material_list_room", {{"room_id", "K03"}, {"material_id", "00000001"}, {"current_num", 0}});
    put("product_room", {{"room_id", "K03"}, {"product_id", "P1"}});
    EXPECT_TRUE(RoomStore::remove(db(), "K03"));
    EXPECT_EQ(vextest::count(db(), "material_list_room"), 0);
    EXPECT_EQ(vextest::count(db(), "product_room"), 0);

    put("provider", {{"provider_id", "200000002"}, {"flag", "2"}, {"factory_id", "A01"}});
    put("ygb", {{"provider_id", "200000002"}, {"factory_id", "A01"}});
    put("ygb", {{"provider_id", "200000002"}, {"factory_id", "B02"}});
    EXPECT_TRUE(PartnerStore::removeCustomer(db(), "200000002"));
    // Only the A01 row of ygb is removed with the customer; the B02 row stays, so one remains.
    EXPECT_EQ(vextest::count(db(), "ygb"), 1);
}

// Every row here belongs to company B02 while the login is A01. Updates report NoRow, removes
// return false, the rows and their supplied goods stay as they were, and the supplier list of the
// current company is empty.
TEST_F(MasterTest, PartnerChangesTouchOnlyTheCurrentCompany)
{
    put("provider", {{"provider_id", "100000001"}, {"flag", "1"}, {"factory_id", "B02"}, {"provider_name", "乙的"}});
    put("provide_list", {{"provider_id", "100000001"}, {"material_id", "00000001"}, {"factory_id", "B02"}});
    put("provider", {{"provider_id", "200000002"}, {"flag", "2"}, {"factory_id", "B02"}, {"provider_name", "乙客"}});

    EXPECT_EQ(PartnerStore::saveSupplier(db(), "100000001", {{"provider_name", "改"}}, false).outcome,
              SaveOutcome::NoRow);
    EXPECT_FALSE(PartnerStore::removeSupplier(db(), "100000001"));
    EXPECT_EQ(PartnerStore::saveCustomer(db(), "200000002", {{"provider_name", "改"}}, false, "")
                  .outcome,
              SaveOutcome::NoRow);
    EXPECT_FALSE(PartnerStore::removeCustomer(db(), "200000002"));
    EXPECT_EQ(value("SELECT factory_id || provider_name FROM provider WHERE provider_id = '100000001'").toString(),
              "B02乙的");
    EXPECT_EQ(value("SELECT factory_id || provider_name FROM provider WHERE provider_id = '200000002'").toString(),
              "B02乙客");
    EXPECT_EQ(vextest::count(db(), "provide_list"), 1);
    EXPECT_TRUE(PartnerStore::suppliers(db()).isEmpty());
}

TEST_F(MasterTest, CustomerPasswordsComeFromTheSettingAndSurviveEdits)
{
    // Without a settings line, a new customer's password is the MD5 hex of sys::initPassword().
    PartnerStore::Fields f{{"provider_name", "张三"}};
    // No setting: the setting's default value.
    const SaveResult byDefault = PartnerStore::saveCustomer(db(), NewProviderId("2"), f, true,
                                                            PartnerStore::initialPasswordDigest());
    EXPECT_EQ(value("SELECT password FROM provider WHERE provider_id = ?", {byDefault.code}).toString(),
              sys::MD5Hex(sys::initPassword()));

    // initialPasswordDigest is called after the file is written, so it picks up the new value
    // s3cret.
    writeSettings("InitPassword=s3cret");
    const SaveResult r = PartnerStore::saveCustomer(db(), NewProviderId("2"), f, true,
                                                    PartnerStore::initialPasswordDigest());
    EXPECT_EQ(value("SELECT password FROM provider WHERE provider_id = ?", {r.code}).toString(), sys::MD5Hex("s3cret"));
    // The stored password is changed by hand. The update below must keep it, even though a digest
    // is passed again.
    vextest::seed(db(), "UPDATE provider SET password = ? WHERE provider_id = ?", {sys::MD5Hex("mine"), r.code});
    f["provider_name"] = QStringLiteral("张三丰");
    ASSERT_EQ(PartnerStore::saveCustomer(db(), r.code, f, false, PartnerStore::initialPasswordDigest())
                  .outcome,
              SaveOutcome::Updated);
    EXPECT_EQ(value("SELECT password FROM provider WHERE provider_id = ?", {r.code}).toString(), sys::MD5Hex("mine"));
    EXPECT_EQ(value("SELECT tbbz FROM provider WHERE provider_id = ?", {r.code}).toString(), " ");
}

// Typed "%" and "_" match only themselves, never as LIKE wildcards. "折%特" finds 五折%特价 but not
// 五折X特价, and "a_b" does not find axb. "A_B" still finds a_b, so case is ignored.
TEST_F(MasterTest, SearchesTakeTypedPatternCharactersLiterally)
{
    goods("00000001", "五折%特价");
    goods("00000002", "五折X特价");
    goods("00000003", "a_b");
    goods("00000004", "axb");
    const struct {
        const char *typed;
        QStringList expected;
    } cases[] = {{"折%特", {"00000001"}}, {"a_b", {"00000003"}}, {"A_B", {"00000003"}}, {"特价", {"00000001", "00000002"}}};
    for (const auto &c : cases) {
        const QString typed = QString::fromUtf8(c.typed);
        // The same typed text goes through the catalogue browse, the supplier goods lookup and the
        // label search, and all three must agree.
        EXPECT_EQ(codesOf(db(), GoodsStore::browse(typed, "", "")), c.expected) << c.typed;
        EXPECT_EQ(codesOf(db(), PartnerStore::goodsLookup(typed)), c.expected) << c.typed;
        EXPECT_EQ(codesOf(db(), LabelStore::search("", typed, true)), c.expected) << c.typed;
    }

    // The customer search: a code finds that customer or the customer with that card, never other kinds.
    put("provider", {{"provider_id", "200000002"}, {"flag", "2"}, {"provider_name", "王_五"}, {"kh", "777"}});
    put("provider", {{"provider_id", "100000005"}, {"flag", "1"}, {"provider_name", "供方"}, {"kh", "777"}});
    put("provider", {{"provider_id", "200000003"}, {"flag", "2"}, {"provider_name", "王X五"}});
    // "777" matches the card of customer 200000002. Supplier 100000005 has the same card but a
    // different flag and is left out.
    EXPECT_EQ(codesOf(db(), PartnerStore::searchCustomers("777", "")), QStringList{"200000002"});
    EXPECT_EQ(codesOf(db(), PartnerStore::searchCustomers("", "王_")), QStringList{"200000002"});
    // A code and a name together must both match. 200000003 is 王X五, which the literal "王_" does
    // not match, so nothing is found.
    EXPECT_EQ(codesOf(db(), PartnerStore::searchCustomers("200000003", "王_")), QStringList{});
}

// Renaming category 01 rewrites class_name in the goods that copy it. A save of an unknown code
// such as 42 reports NoRow.
TEST_F(MasterTest, CategoryRenameFollowsIntoTheGoods)
{
    goods("00000001", "镜片A", "01");
    const SaveResult r = CategoryStore::save(db(), "01", "光学镜片", "说明", false);
    EXPECT_EQ(r.outcome, SaveOutcome::Updated);
    EXPECT_EQ(value("SELECT class_name FROM material_list").toString(), "光学镜片");
    EXPECT_EQ(CategoryStore::save(db(), "42", "没有", "", false).outcome, SaveOutcome::NoRow);

    // A new category under a code taken meanwhile moves to the next one.
    const SaveResult moved = CategoryStore::save(db(), "03", "框架", "", true);
    EXPECT_EQ(moved.outcome, SaveOutcome::InsertedUnderNext);
    EXPECT_EQ(moved.code, "04");
    EXPECT_EQ(value("SELECT class_name FROM material_class WHERE class_id = '03'").toString(), "隐型");
}

// EAN-13 check digit for 690123456789: the weighted sum with alternating weights 1 and 3 is 128,
// so the check digit is (10 − 8) mod 10 = 2. That makes …892 valid and …890 not. Twelve digits or
// a letter fail, and surrounding spaces are ignored.
TEST_F(MasterTest, LabelListCopiesAndAmounts)
{
    const struct {
        const char *code;
        bool ean;
    } barcodes[] = {{"6901234567892", true}, {"6901234567890", false}, {"690123456789", false},
                    {"690123456789A", false}, {" 6901234567892 ", true}};
    for (const auto &b : barcodes)
        EXPECT_EQ(LabelStore::isEan13(QString::fromLatin1(b.code)), b.ean) << b.code;

    const struct {
        const char *typed;
        bool positiveOnly;
        const char *parsed; // "" refused
    } amounts[] = {{"3", true, "3"}, {"0", true, ""}, {"-2", true, ""}, {"abc", true, ""}, {"", true, ""},
                   {"-2", false, "-2"}, {"1.5", false, "1.5"}};
    // With positiveOnly, zero, negatives, non-numbers and empty input give nullopt. Without it, -2
    // and 1.5 pass through unchanged.
    for (const auto &a : amounts) {
        const auto d = LabelStore::parseAmount(QString::fromLatin1(a.typed), a.positiveOnly);
        EXPECT_EQ(d ? d->toString() : QString(), QString::fromLatin1(a.parsed)) << a.typed;
    }

    // jj and current_num are null and tmcode is empty. The empty tmcode is stored as a single
    // space.
    QVariantMap row{{"material_id", "00000001"}, {"material_name", "镜架"}, {"tmcode", ""}, {"jj", QVariant()},
                    {"sj", 20}, {"current_num", QVariant()}};
    LabelStore::add(local(), row, db::Decimal::fromInt(3));
    row["material_id"] = QStringLiteral("00000002");
    LabelStore::add(local(), row, db::Decimal::fromInt(2));
    EXPECT_EQ(db::scalar(local(), "SELECT tmcode FROM material_select WHERE material_id = '00000001'").toString(), " ");
    // Each row is repeated as many times as its amount, in the order the rows were added: 3 copies
    // of 00000001 and 2 of 00000002 give the last characters "11122".
    const auto copies = LabelStore::labelCopies(local());
    QStringList order;
    for (const auto &c : copies)
        order << c.values.value("material_id").toString().right(1);
    EXPECT_EQ(order.join(""), "11122");
    LabelStore::clear(local());
    EXPECT_TRUE(LabelStore::labelCopies(local()).isEmpty());
}

// Entries read "code|name" ordered by code. 02 is inserted after 01 and 03 but is listed between
// them.
TEST_F(MasterTest, CategoryAndLensVarietyLists)
{
    put("material_class", {{"class_id", "02"}, {"class_name", "镜架"}});
    EXPECT_EQ(categoryEntries(db()), (QStringList{"01|镜片", "02|镜架", "03|隐型"}));
    put("provider_jppz", {{"class_id", "01"}, {"provider_id", "100000001"}, {"jppz_id", "B2"}, {"jppz_name", "非球面"}});
    put("provider_jppz", {{"class_id", "01"}, {"provider_id", "100000001"}, {"jppz_id", "A1"}, {"jppz_name", "球面"}});
    put("provider_jppz", {{"class_id", "03"}, {"provider_id", "100000001"}, {"jppz_id", "C1"}, {"jppz_name", "日抛"}});
    put("provider_jppz", {{"class_id", "01"}, {"provider_id", "100000002"}, {"jppz_id", "D1"}, {"jppz_name", "别家"}});
    // Only class 01 and supplier 100000001 are listed, ordered by jppz_id, so A1 comes before B2
    // despite the order of insertion.
    EXPECT_EQ(lensVarietyEntries(db(), "01", "100000001"), (QStringList{"A1|球面", "B2|非球面"}));
    EXPECT_EQ(entryCode("A1|球面"), "A1");
    // Text without a "|" has no code part and yields an empty string. The name part is trimmed of
    // the spaces around it.
    EXPECT_EQ(entryCode("A1"), "");
    EXPECT_EQ(entryName("A1| 球面 "), "球面");
}
