// The demo account set: enough consistent master data for every window, and nothing that only procedures may write.
#include "database/accountsets/demo.h"
#include "database/schema/schema.h"
#include "platform/sys/sys.h"
#include "tests/support/support.h"

#include <QDate>
#include <QRegularExpression>

namespace {

using vextest::count;

// gtest builds a new fixture for each test, so every test gets its own database with the schema
// created and the demo set filled once.
class DemoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The schema comes first because the demo fill writes into its tables.
        schema::create(db());
        accountsets::fillDemo(db());
    }
    QSqlDatabase db() const { return empty_.db(); }
    // Returns the first column of each row as text, in the order the query gives; a query with no
    // rows gives an empty list.
    QStringList column(const QString &sql) const
    {
        QStringList out;
        QSqlQuery q = db::exec(db(), sql);
        while (q.next())
            out << q.value(0).toString();
        return out;
    }
    QVariant value(const QString &sql) const { return db::scalar(db(), sql); }

    vextest::EmptyDatabase empty_;
};

// The pattern is anchored with ^ and $, so a whole code must match: "\\d{2}" refuses "012". An
// empty list fails, so a table the fill left empty cannot pass vacuously. Duplicates show as a set
// smaller than the list.
void expectAllMatch(const QStringList &codes, const QString &pattern, const char *what)
{
    const QRegularExpression re(QStringLiteral("^%1$").arg(pattern));
    EXPECT_FALSE(codes.isEmpty()) << what;
    for (const QString &c : codes)
        EXPECT_TRUE(re.match(c).hasMatch()) << what << ": " << c.toStdString();
    EXPECT_EQ(QSet<QString>(codes.begin(), codes.end()).size(), codes.size()) << what << ": duplicate code";
}

// Thirteen digits whose last is the check digit. The first twelve are weighted 1,3,1,3… from the
// left. For "100000000000" the sum is 1, so the check digit is (10 - 1) % 10 = 9. The outer % 10
// turns a sum ending in 0 into check digit 0, not 10.
bool validEan13(const QString &code)
{
    if (!QRegularExpression(QStringLiteral("^\\d{13}$")).match(code).hasMatch())
        return false;
    int sum = 0;
    for (int i = 0; i < 12; ++i)
        sum += code.at(i).digitValue() * (i % 2 ? 3 : 1);
    return (10 - sum % 10) % 10 == code.at(12).digitValue();
}

TEST_F(DemoTest, CodesFollowTheConventionsAndAreUnique)
{
    expectAllMatch(column("SELECT material_id FROM material_list"), "\\d{8}", "goods");
    expectAllMatch(column("SELECT provider_id FROM provider"), "[12]\\d{8}", "partners");
    expectAllMatch(column("SELECT class_id FROM material_class"), "\\d{2}", "categories");
    expectAllMatch(column("SELECT room_id FROM storeroom"), "K\\d{2}", "rooms");
    expectAllMatch(column("SELECT lxbh FROM storetype"), "L[1-9]\\d*", "room types");
    // The regex confirms thirteen digits; the loop below also checks each check digit.
    expectAllMatch(column("SELECT tmcode FROM material_list"), "\\d{13}", "barcodes");
    for (const QString &code : column("SELECT tmcode FROM material_list"))
        EXPECT_TRUE(validEan13(code)) << code.toStdString();
    // A partner code's first digit is its kind.
    EXPECT_EQ(count(db(), "provider", "substr(provider_id, 1, 1) <> flag"), 0);
}

TEST_F(DemoTest, EveryWindowHasSomethingToShow)
{
    // Floors on row counts, so that each table a window reads holds some rows.
    EXPECT_GE(count(db(), "storeroom", "lxbh = 'L1'"), 2);
    EXPECT_GE(count(db(), "storeroom", "lxbh = 'L2'"), 3);
    EXPECT_GE(count(db(), "gz_bumen"), 2);
    EXPECT_GE(count(db(), "gz_zgjbxxb"), 4);
    EXPECT_GE(count(db(), "material_class"), 5);
    EXPECT_GE(value("SELECT COUNT(DISTINCT class_id) FROM material_list").toInt(), 5);
    EXPECT_GE(count(db(), "material_list"), 10);
    EXPECT_GE(count(db(), "provider", "flag = '1'"), 2);
    // Leaves out the initial row '200000001' (checked below), so at least two customers come from
    // the fill itself.
    EXPECT_GE(count(db(), "provider", "flag = '2' AND provider_id <> '200000001'"), 2);
    EXPECT_GE(count(db(), "provide_list"), 1);
    EXPECT_GE(count(db(), "provider_jppz"), 1);
    EXPECT_GE(count(db(), "provider_jpfwb"), 1);
    EXPECT_GE(count(db(), "pos_set"), 1);

    // Exactly two users store the MD5 hex digest of "123" as their password.
    const QString digest = sys::MD5Hex(QStringLiteral("123"));
    EXPECT_EQ(count(db(), "sys_user", "password = ?", {digest}), 2);
    EXPECT_EQ(count(db(), "sys_user", "factory_id = 'admin'"), 1);
    EXPECT_GE(count(db(), "sys_roleconfig", "mainmenuid = 'jxc' AND menuid = '主菜单'"), 1);

    EXPECT_EQ(value("SELECT factory_id FROM factory_info WHERE id = 1").toString(), "0001");
    EXPECT_FALSE(value("SELECT factory_name FROM factory_info WHERE id = 1").toString().isEmpty());
    // Compared with today's year when the test runs, so the fill must take curryear from the
    // current date.
    EXPECT_EQ(value("SELECT curryear FROM factory_info WHERE id = 1").toString(),
              QString::number(QDate::currentDate().year()));
    // The initial rows of the set are kept.
    EXPECT_EQ(count(db(), "provider", "provider_id = '200000001' AND provider_name = '散客'"), 1);
    EXPECT_EQ(count(db(), "material_class", "class_id IN ('01', '03')"), 2);
}

TEST_F(DemoTest, RowsReferToExistingRows)
{
    // "IS NULL OR" is needed because NOT IN on a NULL key yields NULL, not true, so a row with no
    // key would slip past the count.
    EXPECT_EQ(count(db(), "storeroom", "lxbh IS NULL OR lxbh NOT IN (SELECT lxbh FROM storetype)"), 0);
    EXPECT_EQ(count(db(), "material_list", "class_id IS NULL OR class_id NOT IN (SELECT class_id FROM material_class)"),
              0);
    // A goods' stored class_name must equal its class's name, not just point to an existing class.
    EXPECT_EQ(count(db(), "material_list",
                    "class_name <> (SELECT c.class_name FROM material_class c WHERE c.class_id = material_list.class_id)"),
              0);
    EXPECT_EQ(count(db(), "gz_zgjbxxb", "bumenid NOT IN (SELECT bumenid FROM gz_bumen) OR zgh1 <> zgh"), 0);
    EXPECT_EQ(count(db(), "provide_list",
                    "provider_id NOT IN (SELECT provider_id FROM provider WHERE flag = '1') "
                    "OR material_id NOT IN (SELECT material_id FROM material_list)"),
              0);
    // Every user other than admin is named by a room code.
    EXPECT_EQ(count(db(), "sys_user",
                    "factory_id <> 'admin' AND factory_id NOT IN (SELECT room_id FROM storeroom)"),
              0);
    // Each role configuration belongs to an existing user.
    EXPECT_EQ(count(db(), "sys_roleconfig", "roleid NOT IN (SELECT user_id FROM sys_user)"), 0);
    EXPECT_EQ(count(db(), "provider_jpfwb",
                    "NOT EXISTS (SELECT 1 FROM provider_jppz j WHERE j.class_id = provider_jpfwb.class_id "
                    "AND j.provider_id = provider_jpfwb.provider_id AND j.jppz_id = provider_jpfwb.jppz_id)"),
              0);
}

TEST_F(DemoTest, NoStockAndNoBills)
{
    // Stock, movements, bills and debts stay empty, since the fill writes only master data.
    for (const char *table : {"material_list_room", "store_move", "store_bill", "store_bill_list", "pd_bill",
                              "tj_bill", "buhuo_bill", "owe_money_list"})
        EXPECT_EQ(count(db(), table), 0) << table;
    // Every goods as a goods without movements: no stock, average cost = purchase price.
    EXPECT_EQ(count(db(), "material_list", "current_num <> 0 OR avg_price <> jj"), 0);
    // Every bill number sequence still starts at 0.
    EXPECT_EQ(count(db(), "bill_no_seq", "next_no <> 0"), 0);
}

// A second fill must throw db::Error. The unchanged counts and the closed transaction show that
// nothing it wrote before failing was kept.
TEST_F(DemoTest, SecondFillIsRefusedWhole)
{
    const int goods = count(db(), "material_list");
    const int rooms = count(db(), "storeroom");
    EXPECT_THROW(accountsets::fillDemo(db()), db::Error);
    EXPECT_EQ(count(db(), "material_list"), goods);
    EXPECT_EQ(count(db(), "storeroom"), rooms);
    EXPECT_FALSE(db::inTransaction(db()));
}

} // namespace
