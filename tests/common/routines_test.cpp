// The shared routines: tables of cases for the text routines, and the database routines on the account set.
#include "common/context.h"
#include "common/routines.h"
#include "tests/support/support.h"
#include "tests/support/seeding.h"

#include <QDateEdit>
#include <QTimeEdit>
#include <set>

using vextest::DbTest;

// Each valid input turns into fourteen digits: year, month, day, hour, minute and second. A date
// with no time gets "000000", and a year below 1000 keeps four digits ("0999"). Text that is not a
// real date-time throws std::runtime_error rather than returning a partial number.
TEST(SharedRoutines, GetBatchNo)
{
    const std::pair<const char *, const char *> cases[] = {
        {"2024-03-05 07:08:09", "20240305070809"},
        {"2024-12-31 23:59:59", "20241231235959"},
        {"2024-03-05", "20240305000000"},
        {"0999-01-02 03:04:05", "09990102030405"},
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(GetBatchNo(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
    // The bad inputs cover empty text, month 13, a day February does not have, and a plain word.
    for (const char *bad : {"", "2024-13-01 00:00:00", "2024-02-30", "yesterday"})
        EXPECT_THROW(GetBatchNo(QString::fromUtf8(bad)), std::runtime_error) << bad;
}

// The side letter is matched without regard to case. Text already at or past the length comes back
// unchanged. A pad of several characters is added whole until the length is reached or passed, so
// 4, "7", "ab", "L" gives "abab7". An unknown side or an empty pad leaves the text as it was.
TEST(SharedRoutines, PadString)
{
    struct Case {
        int len;
        const char *text, *pad, *side, *out;
    };
    const Case cases[] = {
        {2, "7", "0", "L", "07"},   {3, "7", "0", "R", "700"},  {2, "123", "0", "L", "123"},
        {9, "1", "0", "l", "000000001"}, {3, "", "0", "r", "000"}, {4, "7", "ab", "L", "abab7"},
        {4, "7", "0", "X", "7"},    {4, "7", "", "L", "7"},     {3, "镜", "0", "L", "0镜"}, // GBK: two bytes
    };
    for (const Case &c : cases)
        EXPECT_EQ(PadString(c.len, QString::fromUtf8(c.text), QString::fromUtf8(c.pad), QString::fromUtf8(c.side)),
                  QString::fromUtf8(c.out))
            << c.text << " " << c.side;
}

TEST(SharedRoutines, PickerDateTimeTextAndDateFormat)
{
    QDateEdit date(QDate(2024, 3, 5));
    QTimeEdit time(QTime(7, 8, 9));
    // Both overloads write "yyyy-MM-dd HH:mm:ss": one reads the picker widgets, the other takes a
    // date and a time.
    EXPECT_EQ(PickerDateTimeText(&date, &time), "2024-03-05 07:08:09");
    EXPECT_EQ(PickerDateTimeText(QDate(2024, 12, 31), QTime(0, 0, 0)), "2024-12-31 00:00:00");
    // A midnight date-time keeps its time when written with the format record.
    const TFormatSettings fs = TFormatSettings::standard();
    EXPECT_EQ(DateTimeToStr(QDateTime(QDate(2024, 3, 5), QTime(0, 0)), fs), "2024-03-05 00:00:00");
    // The standard record uses '-' between date parts and ':' between time parts, and its long
    // date format includes the time.
    EXPECT_EQ(fs.DateSeparator, '-');
    EXPECT_EQ(fs.TimeSeparator, ':');
    EXPECT_EQ(fs.LongDateFormat, "yyyy-MM-dd HH:mm:ss");
    EXPECT_EQ(fs.LongTimeFormat, "HH:mm:ss");
}

TEST(SharedRoutines, MacAddressAndDigest)
{
    const QString mac = GetMacAddress();
    // An empty address is accepted, as a machine may report none. Otherwise the address must be
    // six upper-case hex pairs joined by hyphens.
    if (!mac.isEmpty()) {
        EXPECT_TRUE(QRegularExpression("^([0-9A-F]{2}-){5}[0-9A-F]{2}$").match(mac).hasMatch()) << mac.toStdString();
    }
    // MD5Hex is checked against the lower-case hex MD5 digest of "admin".
    EXPECT_EQ(MD5Hex("admin"), "21232f297a57a5a743894a0e4a801fc3");
}

// ---- Database routines -------------------------------------------------------------------------------------------

class NumberRoutines : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // The company number is set in the account set's table and in Form_Main->FactoryId, so
        // every draw below starts from "001".
        vextest::seed(db(), "UPDATE factory_info SET factory_id = '001' WHERE id = 1");
        Form_Main->FactoryId = QStringLiteral("001");
    }
};

TEST_F(NumberRoutines, BillNumbersAreReservedOnePerCall)
{
    // A number is company_kind_counter, and the kind is trimmed: " 4 " draws as "4". Store bills
    // share one counter across kinds, so kinds 4, 4, 1 get 0, 1, 2, and next_no ends at 3.
    // Stocktake, price-change and replenish numbers count on their own from 0. Replenish numbers
    // also carry the "BH" prefix.
    EXPECT_EQ(NewStoreBillNo("4"), "001_4_0");
    EXPECT_EQ(NewStoreBillNo(" 4 "), "001_4_1");
    EXPECT_EQ(NewStoreBillNo("1"), "001_1_2"); // one counter per header table, whatever the kind
    EXPECT_EQ(NewStocktakeBillNo("5"), "001_5_0");
    EXPECT_EQ(NewPriceChangeBillNo("D"), "001_D_0");
    EXPECT_EQ(NewReplenishBillNo("A"), "BH001_A_0");
    EXPECT_EQ(NewReplenishBillNo("6"), "BH001_6_1");
    EXPECT_EQ(db::scalar(db(), "SELECT next_no FROM bill_no_seq WHERE tbl = 'store_bill'").toInt(), 3);
}

TEST_F(NumberRoutines, BillNumbersContinueAfterExistingHeaders)
{
    // A set whose counter was set from its newest header (57) numbers on from there.
    vextest::seed(db(), "UPDATE bill_no_seq SET next_no = 57 WHERE tbl = 'store_bill'");
    EXPECT_EQ(NewStoreBillNo("4"), "001_4_57");
    EXPECT_EQ(NewStoreBillNo("4"), "001_4_58");
}

// The number is drawn under the company's number the set holds when it is drawn, whatever the login read.
TEST_F(NumberRoutines, BillNumbersFollowTheCompanyNumberTheSetHolds)
{
    // The padded ' 007 ' in the table comes out trimmed in each member's number.
    // Form_Main->FactoryId stays "001", so the draw reads the table each time and ignores the
    // value held in memory.
    vextest::seed(db(), "UPDATE factory_info SET factory_id = ' 007 ' WHERE id = 1");
    const std::pair<QString (*)(const QString &), const char *> members[] = {
        {NewStoreBillNo, "007_4_0"},
        {NewStocktakeBillNo, "007_4_0"},
        {NewPriceChangeBillNo, "007_4_0"},
        {NewReplenishBillNo, "BH007_4_0"},
    };
    for (const auto &[draw, expected] : members)
        EXPECT_EQ(draw(QStringLiteral("4")), QString::fromLatin1(expected));
    EXPECT_EQ(Form_Main->FactoryId, "001");
}

TEST_F(NumberRoutines, NoNumberWithoutUnitNumberOrKind)
{
    const QString before = db::scalar(db(), "SELECT next_no FROM bill_no_seq WHERE tbl = 'store_bill'").toString();
    // An empty or blank kind, or a blank company number, gives "" and leaves next_no where it was.
    EXPECT_EQ(NewStoreBillNo(""), "");
    EXPECT_EQ(NewStoreBillNo("  "), "");
    vextest::seed(db(), "UPDATE factory_info SET factory_id = '  ' WHERE id = 1");
    EXPECT_EQ(NewStoreBillNo("4"), "");
    EXPECT_EQ(NewReplenishBillNo("A"), "");
    // Nothing was reserved.
    EXPECT_EQ(db::scalar(db(), "SELECT next_no FROM bill_no_seq WHERE tbl = 'store_bill'").toString(), before);
}

TEST_F(NumberRoutines, NumbersAreNeverDrawnInsideATransaction)
{
    // While this transaction is open on the connection, drawing a number throws std::logic_error.
    db::Transaction tx(db());
    EXPECT_THROW(NewStoreBillNo("4"), std::logic_error);
}

TEST_F(NumberRoutines, NewProviderId)
{
    // The walk-in customer 200000001 exists from the start.
    EXPECT_EQ(NewProviderId("2"), "200000002");
    EXPECT_EQ(NewProviderId("1"), "100000001");
    EXPECT_EQ(NewProviderId(""), "");
    EXPECT_EQ(NewProviderId(" "), "");
    vextest::seed(db(), "INSERT INTO provider (provider_id, provider_name, flag) VALUES ('100000041', 'A', '1')");
    vextest::seed(db(), "INSERT INTO provider (provider_id, provider_name, flag) VALUES ('100000009', 'B', '1')");
    EXPECT_EQ(NewProviderId("1"), "100000042");
    // A flag of partners with a departments' code: nine digits beyond the reach of a 32-bit integer.
    vextest::seed(db(), "INSERT INTO provider (provider_id, provider_name, flag) VALUES ('300000005', 'C', '3')");
    EXPECT_EQ(NewProviderId("3"), "300000006");
}

TEST_F(NumberRoutines, NewProviderIdPassesOverCodesWithLetters)
{
    // A chain's letter-coded partners and a code too long for a 64-bit integer sit beside the numbered ones.
    vextest::seed(db(), "INSERT INTO provider (provider_id, provider_name, flag) VALUES ('K01', 'X', '1')");
    vextest::seed(db(), "INSERT INTO provider (provider_id, provider_name, flag) VALUES ('999999999A', 'Y', '1')");
    vextest::seed(db(), "INSERT INTO provider (provider_id, provider_name, flag) VALUES ('12345678901234567890', 'Z', '1')");
    // Codes with letters, hyphens or twenty digits are skipped when the highest code is sought, so
    // flag 1 still starts at 100000001 and flag 2 at 200000002.
    EXPECT_EQ(NewProviderId("1"), "100000001");
    vextest::seed(db(), "INSERT INTO provider (provider_id, provider_name, flag) VALUES ('100000007', 'A', '1')");
    EXPECT_EQ(NewProviderId("1"), "100000008");
    vextest::seed(db(), "INSERT INTO provider (provider_id, provider_name, flag) VALUES ('C-9', 'W', '2')");
    EXPECT_EQ(NewProviderId("2"), "200000002");
}

TEST_F(NumberRoutines, WriteLoginLogBindsEveryValueAndNeverFails)
{
    // The name carries quotes and an SQL fragment. It must be stored as written, and sys_user must
    // keep its one row.
    const QString name = QStringLiteral("O'Brien'); DELETE FROM sys_user; --");
    EXPECT_EQ(WriteLoginLog("u1", name, "admin", "10.0.0.1", "00-11-22-33-44-55"), "0");
    QSqlQuery q = db::exec(db(), "SELECT user_id, user_name, pos_id, login_ip, login_mac, login_time FROM logtab");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(1).toString(), name);
    EXPECT_EQ(q.value(2).toString(), "admin");
    EXPECT_EQ(q.value(4).toString(), "00-11-22-33-44-55");
    EXPECT_TRUE(QRegularExpression("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$")
                    .match(q.value(5).toString())
                    .hasMatch());
    // finish releases the open read before the count and the DROP run on the same connection.
    q.finish();
    EXPECT_EQ(vextest::count(db(), "sys_user"), 1);
    // An insert the database refuses is ignored.
    vextest::seed(db(), "DROP TABLE logtab");
    // With logtab gone the insert fails, yet the call still returns "0".
    EXPECT_EQ(WriteLoginLog("u2", "x", "admin", "", ""), "0");
}

// Two workstations drawing store-bill numbers at the same time never receive the same one.
TEST_F(NumberRoutines, ConcurrentWorkstationsGetDifferentNumbers)
{
    constexpr int perThread = 40;
    const db::ConnectionSpec spec = set_->spec();
    QStringList results[2];
    // Each workstation has its own connection.
    vextest::onWorkstations(spec, 2, [&](const QSqlDatabase &c, int t) {
        for (int i = 0; i < perThread; ++i)
            results[t] << DrawBillNumber(c, QStringLiteral("store_bill"), QStringLiteral("4"));
    });
    std::set<QString> all;
    for (int t = 0; t < 2; ++t) {
        EXPECT_EQ(results[t].size(), perThread);
        for (const QString &n : results[t])
            all.insert(n);
    }
    EXPECT_EQ(int(all.size()), 2 * perThread);
    EXPECT_EQ(NewStoreBillNo("4"), QStringLiteral("001_4_%1").arg(2 * perThread));
}
