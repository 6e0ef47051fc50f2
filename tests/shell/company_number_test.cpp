// A company without a number, logged in to a set as `vexdb create` makes it (or as an older program left it, the
// company row and its records holding NULL): the windows that keep records under the company's number save and show
// them, and when 系统信息设置 later gives the company its number the records stay in their windows, whichever
// workstation gave it while the other was logged in; bills are numbered under the number the set holds.
#include "bills/bill_windows.h"
#include "database/procedures/procedures.h"
#include "masterdata/customers.h"
#include "masterdata/lens_ranges.h"
#include "masterdata/price_definitions.h"
#include "masterdata/suppliers.h"
#include "platform/grid/dataset.h"
#include "shell/admin/admin_store.h"
#include "platform/ui/picker.h"
#include "shell/admin/info.h"
#include "tests/shell/shell_fixture.h"
#include "tests/support/other_workstation.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QProcess>
#include <QTreeWidget>

inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

using namespace shelltest;
using vextest::click;
using vextest::type;

namespace {

// The texts of the tree's nodes under its root, in order.
QStringList nodes(QWidget *window)
{
    auto *tree = vextest::find<QTreeWidget>(window, QStringLiteral("TreeView1"));
    QStringList out;
    if (tree && tree->topLevelItemCount() > 0)
        for (int i = 0; i < tree->topLevelItem(0)->childCount(); ++i)
            out << tree->topLevelItem(0)->child(i)->text(0);
    return out;
}

void clickNode(QWidget *window, const QString &text)
{
    auto *tree = vextest::find<QTreeWidget>(window, QStringLiteral("TreeView1"));
    ASSERT_NE(tree, nullptr);
    const auto found = tree->findItems(text, Qt::MatchStartsWith | Qt::MatchRecursive);
    ASSERT_FALSE(found.isEmpty()) << "no node " << text.toStdString();
    emit tree->itemClicked(found.first(), 0);
}

// How the set's company row came to have no number.
enum class Made { ByCreate, ByOlderProgram };

// The workstation B that runs as a program of its own: the number it gives, and the program folder it shares.
const char *const kOtherNumber = "VEX_COMPANY_NUMBER_CHILD";
const char *const kOtherHome = "VEX_COMPANY_NUMBER_HOME";

} // namespace

class CompanyWithoutNumber : public OfficeTest {
protected:
    // A set made as `vexdb create` makes one, current in the catalogue, logged in as its administrator. A set of an
    // older program holds NULL in the company row and in the records it stored under no number: a supplier, and a
    // customer with an eye test.
    void startOnNewSet(Made made)
    {
        demoOnly();
        set = unique(QStringLiteral("nonumber"));
        accountsets::Catalogue cat(env->server);
        cat.create(set, QStringLiteral("无编号帐套"), QStringLiteral("admin"), sys::MD5Hex(QStringLiteral("admin")), false);
        env->sets << set;
        cat.use(set);
        env->withSet(set, [made](QSqlDatabase c) {
            vextest::seed(c, "INSERT INTO storetype (lxbh, lxmc) VALUES ('01', '仓库')");
            vextest::seed(c, "INSERT INTO storeroom (room_id, room_name, lxbh) VALUES ('R1', '一号库', '01')");
            vextest::seed(c, "INSERT INTO material_list (material_id, material_name, class_id, class_name, "
                             "material_unit, jj) VALUES ('01_G1_A1-1.00-0.50', '单光镜片', '01', '镜片', '片', 10)");
            vextest::seed(c, "INSERT INTO material_list_room (room_id, material_id, current_num) "
                             "VALUES ('R1', '01_G1_A1-1.00-0.50', 2)");
            if (made == Made::ByOlderProgram) {
                vextest::seed(c, "UPDATE factory_info SET factory_id = NULL");
                vextest::seed(c, "UPDATE provider SET factory_id = NULL");
                vextest::seed(c, "INSERT INTO provider (provider_id, flag, provider_name, factory_id) "
                                 "VALUES ('100000001', '1', '旧供方', NULL), ('200000009', '2', '老顾客', NULL)");
                vextest::seed(c, "INSERT INTO ygb (provider_id, factory_id) VALUES ('200000009', NULL)");
            }
        });
        start();
        ASSERT_FALSE(ProgramEndRequested()) << script->texts().join('|').toStdString();
        script->clear();
    }
    QVariant value(const QString &sql, const QVariantList &params = {}) const
    {
        return db::scalar(DM->ADOConnection, sql, params);
    }

    // Workstation B, a program of its own on the same program folder, gives the company its number through its
    // 系统信息设置 (OtherWorkstationProgram); what it was told.
    QStringList giveNumberFromAnotherProgram(const QString &number) const
    {
        QProcess p;
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert(QString::fromLatin1(kOtherNumber), number);
        e.insert(QString::fromLatin1(kOtherHome), env->folder.path());
        p.setProcessEnvironment(e);
        p.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=CompanyWithoutNumber.OtherWorkstationProgram")});
        EXPECT_TRUE(p.waitForFinished(120000));
        QStringList told;
        for (const QString &line : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n')))
            if (line.startsWith(QLatin1String("told ")))
                told << line.mid(5).trimmed();
        if (told.isEmpty())
            ADD_FAILURE() << "workstation B said nothing: " << p.readAllStandardError().toStdString();
        return told;
    }

    // A new supplier "远大光学" saved in the window, then a goods it supplies added: its code.
    QString addSupplierWithGoods(TForm_ghsxx &suppliers)
    {
        click(&suppliers, "BitBtn_add");
        const QString supplier = suppliers.Edit_xssbm->text();
        type(&suppliers, "Edit_xssmc", "远大光学");
        script->answer(true); // go on with its goods
        click(&suppliers, "BitBtn_save");
        EXPECT_TRUE(script->hasText("保存成功！")) << script->texts().join('|').toStdString();
        EXPECT_TRUE(nodes(&suppliers).contains(supplier + "|远大光学")) << nodes(&suppliers).join(',').toStdString();
        type(&suppliers, "Edit_cl_name", "单光");
        click(&suppliers, "Button4");
        click(&suppliers, "BitBtn7");
        type(&suppliers, "Edit_cl_dj", "8");
        click(&suppliers, "BitBtn1");
        EXPECT_EQ(script->lastText(), "插入成功！");
        EXPECT_EQ(suppliers.ADOQ2->recordCount(), 1);
        return supplier;
    }

    // A new customer "张三" saved in the window, then chosen again, given the address and saved again: its code.
    QString addCustomerAndChangeIt(TForm_yxprovider &customers, const QString &address)
    {
        click(&customers, "BitBtn_add");
        const QString customer = customers.Edit_xssbm->text();
        type(&customers, "Edit_xssmc", "张三");
        click(&customers, "BitBtn_save");
        EXPECT_EQ(script->lastText(), "保存成功！");
        clickNode(&customers, customer + "|");
        type(&customers, "Edit_dz", address);
        click(&customers, "BitBtn_save");
        EXPECT_EQ(script->lastText(), "保存成功！");
        EXPECT_EQ(value("SELECT provider_addr FROM provider WHERE provider_id = ?", {customer}).toString(), address);
        return customer;
    }

    QString set;
};

// Workstation B's program, started by giveNumberFromAnotherProgram: logs in to the set the shared program folder's
// DATAEXP.ini names, as the administrator, gives the company its number through 系统信息设置 and prints what it was
// told.
TEST_F(CompanyWithoutNumber, OtherWorkstationProgram)
{
    const QString number = qEnvironmentVariable(kOtherNumber);
    if (number.isEmpty())
        GTEST_SKIP() << "runs only as workstation B's program";
    qputenv("VEX_HOME", qgetenv(kOtherHome));
    start();
    ASSERT_FALSE(ProgramEndRequested()) << script->texts().join('|').toStdString();
    script->clear();
    TForm_info info;
    info.show();
    type(&info, "Edit_bh", number);
    click(&info, "BitBtn_save");
    for (const QString &t : script->texts() + script->unexpected())
        std::printf("told %s\n", t.toUtf8().constData());
}

// Workstation A logs in while the company has no number; B, a program of its own, then gives it its first number.
// What A saves afterwards in the windows it had open is stored under the number the set holds, so A lists, changes
// and deletes it as the company's own, and so does every later window (A's next login included).
TEST_F(CompanyWithoutNumber, AWorkstationLoggedInBeforeAnotherGaveTheNumberSavesUnderIt)
{
    startOnNewSet(Made::ByCreate);
    TForm_ghsxx suppliers;
    suppliers.show();
    TForm_yxprovider customers;
    customers.show();
    EXPECT_EQ(giveNumberFromAnotherProgram(QStringLiteral("01")), QStringList{"修改成功！"});
    EXPECT_EQ(main->FactoryId, ""); // A's login read none

    const QString supplier = addSupplierWithGoods(suppliers);
    EXPECT_EQ(nodes(&suppliers), QStringList{supplier + "|远大光学"});
    const QString customer = addCustomerAndChangeIt(customers, QStringLiteral("西湖路1号"));
    EXPECT_EQ(value("SELECT COUNT(*) FROM provider WHERE factory_id = '01' AND provider_id IN (?, ?)",
                    {supplier, customer}).toInt(),
              2);
    EXPECT_EQ(value("SELECT factory_id FROM provide_list WHERE provider_id = ?", {supplier}).toString(), "01");

    // A later window, as after A's next login: the supplier, its goods and the lens range classes' list.
    TForm_ghsxx later;
    later.show();
    EXPECT_EQ(nodes(&later), QStringList{supplier + "|远大光学"});
    clickNode(&later, supplier + "|");
    EXPECT_EQ(later.ADOQ2->recordCount(), 1);
    TForm_jpfwfl ranges;
    ranges.show();
    EXPECT_EQ(nodes(&ranges), QStringList{supplier + "|远大光学"});
    script->answer(true);
    click(&later, "BitBtn_del");
    EXPECT_EQ(script->lastText(), "删除成功！");
    EXPECT_EQ(value("SELECT COUNT(*) FROM provide_list WHERE provider_id = ?", {supplier}).toInt(), 0);
    EXPECT_TRUE(script->unexpected().isEmpty()) << script->texts().join('|').toStdString();
}

// A's purchase receipt window, open since A logged in to a set without a number: after B, a program of its own, gives
// the company its first number and later changes it, each new bill A posts there is numbered under the number the set
// holds, and the number the window shows is the one stored.
TEST_F(CompanyWithoutNumber, ABillWindowNumbersUnderTheNumberTheSetHoldsWhenTheLineIsPosted)
{
    startOnNewSet(Made::ByCreate);
    procedures::registerAll(); // the receipt's line procedure, as the program registers it
    vextest::seed(DM->ADOConnection, "INSERT INTO provider (provider_id, flag, provider_name, factory_id) "
                                     "VALUES ('100000001', '1', '远大光学', '')");
    TForm_plstore receipts;
    receipts.show();
    const auto pick = [&](const char *box, const char *button, ui::PickerPanel *panel, const QString &text) {
        type(&receipts, box, text);
        click(&receipts, button);
        ASSERT_GT(panel->view()->model()->rowCount(), 0) << "nothing listed for " << text.toStdString();
        panel->choose();
    };
    QStringList stored;
    for (const QString &number : {QStringLiteral("01"), QStringLiteral("0002")}) { // given, then changed
        SCOPED_TRACE(number.toStdString());
        EXPECT_EQ(giveNumberFromAnotherProgram(number), QStringList{"修改成功！"});
        EXPECT_EQ(main->FactoryId, ""); // A's login read none
        script->clear();
        click(&receipts, "BitBtn_new");
        pick("Edit_kfname", "Button3", receipts.RoomPanel, QStringLiteral("R1"));
        pick("Edit_dwname", "Button7", receipts.PartnerPanel, QStringLiteral("100000001"));
        pick("Edit_cl_name", "Button4", receipts.GoodsPanel, QStringLiteral("单光"));
        type(&receipts, "Edit_cl_amount", "3");
        click(&receipts, "BitBtn_Add");
        EXPECT_TRUE(script->texts().isEmpty()) << script->texts().join('|').toStdString();
        const QString shown = receipts.Edit_billno->text();
        EXPECT_TRUE(shown.startsWith(number + QStringLiteral("_1_"))) << shown.toStdString();
        EXPECT_EQ(value("SELECT COUNT(*) FROM store_bill_list WHERE bill_id = ?", {shown}).toInt(), 1);
        EXPECT_EQ(value("SELECT flag FROM store_bill WHERE bill_id = ?", {shown}).toString(), "1");
        stored << shown;
    }
    EXPECT_EQ(value("SELECT COUNT(*) FROM store_bill").toInt(), 2) << stored.join(',').toStdString();
    EXPECT_TRUE(script->unexpected().isEmpty()) << script->texts().join('|').toStdString();
}

// B gives the first number while A saves: A's write waits for B's and stores under the number B gave, never under
// the none B's write took the records from (PostgreSQL: A waits for the company row B holds; SQLite: for the file).
TEST_F(CompanyWithoutNumber, ASaveWhileAnotherWorkstationGivesTheNumberWaitsAndStoresUnderIt)
{
    startOnNewSet(Made::ByCreate);
    TForm_ghsxx suppliers;
    suppliers.show();
    TForm_yxprovider customers;
    customers.show();
    const struct {
        QWidget *window;
        const char *number, *name, *node;
    } cases[] = {{&suppliers, "01", "远大光学", "|远大光学"}, {&customers, "02", "张三", "|张三"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.number);
        script->clear();
        click(c.window, "BitBtn_add");
        const QString code = vextest::find<QLineEdit>(c.window, QStringLiteral("Edit_xssbm"))->text();
        type(c.window, "Edit_xssmc", QString::fromUtf8(c.name));
        {
            vextest::OtherWorkstation b(env->server.withDatabase(set), [&](const QSqlDatabase &other) {
                admin::CompanyInfo company = admin::companyInfo(other);
                company.id = QString::fromLatin1(c.number);
                admin::saveCompanyInfo(other, company);
            });
            if (c.window == &suppliers)
                script->answer(false); // its question about the supplier's goods
            click(c.window, "BitBtn_save");
            EXPECT_EQ(b.failure(), QString());
        }
        EXPECT_TRUE(script->hasText("保存成功！")) << script->texts().join('|').toStdString();
        EXPECT_TRUE(nodes(c.window).contains(code + QString::fromUtf8(c.node))) << nodes(c.window).join(',').toStdString();
        EXPECT_EQ(value("SELECT factory_id FROM provider WHERE provider_id = ?", {code}).toString(),
                  QString::fromLatin1(c.number));
    }
}

class CompanyWithoutNumberInSets : public CompanyWithoutNumber, public ::testing::WithParamInterface<Made> {};

TEST_P(CompanyWithoutNumberInSets, RecordsAreSavedShownAndKeptWhenTheCompanyGetsItsNumber)
{
    startOnNewSet(GetParam());
    EXPECT_EQ(main->FactoryId, "");
    const QString older = GetParam() == Made::ByOlderProgram ? QStringLiteral("100000001|旧供方") : QString();
    if (!older.isEmpty()) {
        // Stored under NULL by the older program: listed as the company's own before it has a number, and changed
        // and deleted as such.
        TForm_ghsxx listed;
        listed.show();
        EXPECT_EQ(nodes(&listed), QStringList{older});
        TForm_yxprovider olderCustomer;
        olderCustomer.show();
        clickNode(&olderCustomer, "200000009|");
        type(&olderCustomer, "Edit_dz", "东街3号");
        click(&olderCustomer, "BitBtn_save");
        EXPECT_EQ(script->lastText(), "保存成功！");
        EXPECT_EQ(value("SELECT provider_addr FROM provider WHERE provider_id = '200000009'").toString(), "东街3号");
        clickNode(&olderCustomer, "200000009|");
        script->answer(true);
        click(&olderCustomer, "BitBtn_del");
        EXPECT_EQ(script->lastText(), "删除成功！");
        EXPECT_EQ(value("SELECT COUNT(*) FROM provider WHERE provider_id = '200000009'").toInt(), 0);
        EXPECT_EQ(value("SELECT COUNT(*) FROM ygb WHERE provider_id = '200000009'").toInt(), 0);
        script->clear();
    }

    // A supplier and what it supplies; a customer saved, then changed and saved again.
    TForm_ghsxx suppliers;
    suppliers.show();
    const QString supplier = addSupplierWithGoods(suppliers);
    TForm_yxprovider customers;
    customers.show();
    const QString customer = addCustomerAndChangeIt(customers, QStringLiteral("西湖路1号"));

    // The lens range classes list the supplier.
    TForm_jpfwfl ranges;
    ranges.show();
    EXPECT_TRUE(nodes(&ranges).contains(supplier + "|远大光学"));

    // The price definitions select the room's goods and change their issue price.
    TForm_jj_jgdyb prices;
    prices.show();
    type(&prices, "Edit_kfname", "一号");
    click(&prices, "Button1");
    prices.Panel2->choose();
    click(&prices, "BitBtn_query");
    ASSERT_EQ(prices.ADOQ1->recordCount(), 1);
    prices.CheckBox1->click();
    type(&prices, "Edit_ckjg", "50");
    click(&prices, "Button2");
    EXPECT_EQ(script->lastText(), "已修改1个商品的价格！");

    // 系统信息设置 gives the company its number; every record stays in its window.
    TForm_info info;
    info.show();
    type(&info, "Edit_bh", "01");
    click(&info, "BitBtn_save");
    EXPECT_EQ(script->lastText(), "修改成功！");
    EXPECT_EQ(main->FactoryId, "01");

    TForm_ghsxx suppliersAfter;
    suppliersAfter.show();
    QStringList expected{supplier + "|远大光学"};
    if (!older.isEmpty())
        expected.prepend(older); // stored under NULL by the older program: it takes the number too
    EXPECT_EQ(nodes(&suppliersAfter), expected);
    clickNode(&suppliersAfter, supplier + "|");
    EXPECT_EQ(suppliersAfter.ADOQ2->recordCount(), 1);

    TForm_yxprovider customersAfter;
    customersAfter.show();
    clickNode(&customersAfter, customer + "|");
    type(&customersAfter, "Edit_dz", "西湖路2号");
    click(&customersAfter, "BitBtn_save");
    EXPECT_EQ(script->lastText(), "保存成功！");
    EXPECT_EQ(value("SELECT factory_id || provider_addr FROM provider WHERE provider_id = ?", {customer}).toString(),
              "01西湖路2号");

    TForm_jpfwfl rangesAfter;
    rangesAfter.show();
    EXPECT_EQ(nodes(&rangesAfter), expected);
    EXPECT_TRUE(script->unexpected().isEmpty()) << script->texts().join('|').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Sets, CompanyWithoutNumberInSets, ::testing::Values(Made::ByCreate, Made::ByOlderProgram),
                         [](const auto &info) {
                             return std::string(info.param == Made::ByCreate ? "MadeByCreate" : "MadeByOlderProgram");
                         });
