// The shell's procedures: jxc_xtcsh (system initialisation) and jxc_connstate (terminal presence).
#include "tests/shell/admin/admintest.h"
#include "database/procedures/procedures.h"
#include "platform/db/procs.h"
#include "tests/support/seeding.h"

namespace {

// What the initialisation empties, as the procedure design lists it.
const QStringList kEmptied = {
    "store_bill", "store_bill_list", "store_bill_list_pchz", "store_move", "owe_money_list", "pd_bill", "pd_bill_list",
    "pd_bill_list_pchz", "tj_bill", "tj_bill_list", "buhuo_bill", "buhuo_bill_list", "jpjgb", "material_list_room",
    "jptypetmp", "jpjgtmp", "jjtypetmp", "buhuo_jptypetmp", "buhuo_jpjgtmp", "buhuo_jjtypetmp", "material_query",
    "material_selectmid", "rbbtmp", "ybbtmp", "nbbtmp", "rbb", "cpbj_mid", "clbj_mid", "product_finish",
    "product_room", "sell_bill", "sell_bill_list", "stock_money_list", "bmlllsb", "rep_spcgmx", "rep_spcghz",
    "rep_ghsghmx", "rep_ghsghhz", "rep_cgnbb", "rep_spxsmx", "rep_spxshz", "rep_khxsmx", "rep_khxshz", "rep_ywyxsmx",
    "rep_ywyxshz", "rep_ywyyjb", "rep_ckkdmx", "rep_ckkdhz", "rep_ckhphw_tmp", "rep_zmkchz", "rep_zmkcmxb",
    "rep_zmkcslhz", "rep_zmkcslmxb"};

// What it keeps (rows added by the test, besides the initial rows of every account set).
const QStringList kKept = {"sys_roleconfig", "logtab", "storetype", "storeroom", "gz_bumen", "gz_zgjbxxb",
                           "provider_jppz", "provider_jpfwb", "product", "product_class", "priceforcustom", "ygb"};

// Runs the initialisation the way the tests need it: a Seeding scope and a transaction are opened
// first, the procedure is called, and the transaction is committed before both go out of scope at
// return. The result is whatever the procedure wrote to @current_num, and
// XtcshEmptiesTheBooksAndKeepsTheRest expects 0.
int runXtcsh(const QSqlDatabase &c)
{
    vextest::Seeding seeding(c);
    db::Transaction tx(c);
    db::ProcParams p;
    // The out value starts at -1, so a call that never sets it is told apart from the 0 the test
    // expects.
    p.add("@current_num", db::ParamKind::Integer, db::ParamDir::Out, 50, -1);
    db::callProc(c, "jxc_xtcsh", p);
    tx.commit();
    return p.value("@current_num").toInt();
}

// Reports one workstation's presence: four text inputs and one integer out value, all sized 50.
// The call is made while the Presence exemption object is alive. matched is optional, and the
// stale-terminal test passes none.
void connstate(const QSqlDatabase &c, const QString &mac, const QString &ip, const QString &user,
               const QString &name, int *matched = nullptr)
{
    db::ProcParams p;
    p.add("@pos_mac", db::ParamKind::Text, db::ParamDir::In, 50, mac)
        .add("@pos_ip", db::ParamKind::Text, db::ParamDir::In, 50, ip)
        .add("@user_id", db::ParamKind::Text, db::ParamDir::In, 50, user)
        .add("@user_name", db::ParamKind::Text, db::ParamDir::In, 50, name)
        .add("@current_num", db::ParamKind::Integer, db::ParamDir::Out, 50, -1);
    // The exemption object stays alive until this function returns, so it covers the whole
    // procedure call.
    db::ExemptWrites presence(c, db::Exemption::Presence);
    db::callProc(c, "jxc_connstate", p);
    // With matched null, the out value is never read.
    if (matched)
        *matched = p.value("@current_num").toInt();
}

} // namespace

// The second name differs from the first only in letter case, so it checks that lookup ignores
// case.
TEST_F(AdminTest, ProceduresAreRegisteredByName)
{
    EXPECT_TRUE(db::procExists("jxc_xtcsh"));
    EXPECT_TRUE(db::procExists("JXC_CONNSTATE")); // names ignore case
}

TEST_F(AdminTest, XtcshEmptiesTheBooksAndKeepsTheRest)
{
    // fillRow is called once per table, and the count of 1 expected after the call assumes each
    // kept table held nothing else before.
    for (const QString &t : kEmptied)
        fillRow(t);
    for (const QString &t : kKept)
        fillRow(t);
    // Worked values: good 00000001 has jj 12.5, avg_price 20 and stock 7, and should end with
    // avg_price 12.5 and stock 0. Good 00000002 has jj NULL, and its avg_price 3 should end as 0.
    vextest::seed(db(), "INSERT INTO material_list (material_id, material_name, class_id, jj, avg_price, current_num) "
                        "VALUES ('00000001', 'a', '01', 12.5, 20, 7), ('00000002', 'b', '01', NULL, 3, 1)");
    // A terminal with every state column filled, so the test can check that the call clears those
    // columns while keeping pos_id, pos_name and pos_mac.
    vextest::seed(db(), "INSERT INTO pos_set (pos_id, pos_name, pos_ip, pos_mac, pos_connflag, czybh, czyname, begin_time) "
                        "VALUES ('001', 'till', '10.0.0.1', 'AA-BB', '在线', 'u1', 'n1', '2024-01-01 10:00:00')");
    const int seq = value("SELECT next_no FROM bill_no_seq WHERE tbl = 'store_bill'").toInt();
    vextest::seed(db(), "UPDATE bill_no_seq SET next_no = 41 WHERE tbl = 'store_bill'");
    // Counts are taken before the call so the checks after it prove these tables lost no rows.
    const int users = vextest::count(db(), "sys_user");
    const int providers = vextest::count(db(), "provider");
    const int kinds = vextest::count(db(), "flag_value");
    ASSERT_GE(seq, 0);

    EXPECT_EQ(runXtcsh(db()), 0);

    for (const QString &t : kEmptied)
        EXPECT_EQ(vextest::count(db(), t), 0) << t.toStdString();
    for (const QString &t : kKept)
        EXPECT_EQ(vextest::count(db(), t), 1) << t.toStdString();
    EXPECT_EQ(vextest::count(db(), "sys_user"), users);
    EXPECT_EQ(vextest::count(db(), "provider"), providers);
    EXPECT_EQ(vextest::count(db(), "flag_value"), kinds);
    // Exactly one factory_info row must remain after initialisation.
    EXPECT_EQ(vextest::count(db(), "factory_info"), 1);
    EXPECT_GE(vextest::count(db(), "db_version"), 1);
    EXPECT_EQ(value("SELECT next_no FROM bill_no_seq WHERE tbl = 'store_bill'").toInt(), 41); // numbers go on

    // Goods stay, without stock, at their purchase price as average cost.
    EXPECT_EQ(vextest::count(db(), "material_list", "material_id IN ('00000001', '00000002')"), 2);
    // No good may keep stock, whatever it started with, such as the 7 on 00000001.
    EXPECT_EQ(vextest::count(db(), "material_list", "current_num <> 0"), 0);
    EXPECT_DOUBLE_EQ(value("SELECT avg_price FROM material_list WHERE material_id = '00000001'").toDouble(), 12.5);
    EXPECT_DOUBLE_EQ(value("SELECT avg_price FROM material_list WHERE material_id = '00000002'").toDouble(), 0);

    // Terminals stay, their state is cleared, what was typed for them is kept.
    EXPECT_EQ(vextest::count(db(), "pos_set",
                             "pos_id = '001' AND pos_name = 'till' AND pos_mac = 'AA-BB' AND pos_connflag IS NULL "
                             "AND czybh IS NULL AND czyname IS NULL AND begin_time IS NULL"),
              1);
}

TEST_F(AdminTest, XtcshRolledBackWithItsCallerLeavesEverything)
{
    fillRow("store_bill");
    {
        // The same steps as runXtcsh, but without tx.commit(), so the changes are dropped when
        // this block ends.
        vextest::Seeding seeding(db());
        db::Transaction tx(db());
        db::ProcParams p;
        p.add("@current_num", db::ParamKind::Integer, db::ParamDir::Out, 50, -1);
        db::callProc(db(), "jxc_xtcsh", p);
        // Inside the open transaction the deletion is already visible: the one filled store_bill
        // row is gone.
        EXPECT_EQ(vextest::count(db(), "store_bill"), 0);
    } // not committed
    EXPECT_EQ(vextest::count(db(), "store_bill"), 1);
}

TEST_F(AdminTest, ConnstateMarksTheMatchingTerminal)
{
    // Terminal 001's MAC has surrounding spaces and lowercase letters, and 003 has an empty MAC.
    // These exercise trimmed, case-blind matching and the IP fallback.
    vextest::seed(db(), "INSERT INTO pos_set (pos_id, pos_name, pos_ip, pos_mac) VALUES "
                        "('001', 'A', '10.0.0.1', ' aa-bb-cc-00-11-22 '), ('002', 'B', '10.0.0.2', 'DD-EE'), "
                        "('003', 'C', '10.0.0.3', '')");
    int matched = -1;
    // By network address: trimmed and ignoring case.
    connstate(db(), "AA-BB-CC-00-11-22", "10.0.0.9", "u1", "张三", &matched);
    EXPECT_EQ(matched, 1);
    EXPECT_EQ(vextest::count(db(), "pos_set",
                             "pos_id = '001' AND pos_connflag = '在线' AND czybh = 'u1' AND czyname = '张三' "
                             "AND length(begin_time) = 19"),
              1);
    // What was typed for the terminal stays.
    EXPECT_EQ(value("SELECT pos_ip FROM pos_set WHERE pos_id = '001'").toString(), "10.0.0.1");
    // Only terminal 001 is marked; the others keep a NULL connection flag.
    EXPECT_EQ(vextest::count(db(), "pos_set", "pos_connflag IS NOT NULL"), 1);

    // No address match: by IP address.
    connstate(db(), "99-99", "10.0.0.3", "u2", "李四", &matched);
    EXPECT_EQ(matched, 1);
    EXPECT_EQ(vextest::count(db(), "pos_set", "pos_id = '003' AND czybh = 'u2' AND pos_connflag = '在线'"), 1);

    // A workstation not in the list inserts nothing.
    connstate(db(), "77-77", "192.168.9.9", "u3", "王五", &matched);
    // An unknown MAC and IP give 0 matches and leave the table at its three seeded rows.
    EXPECT_EQ(matched, 0);
    EXPECT_EQ(vextest::count(db(), "pos_set"), 3);
    EXPECT_EQ(vextest::count(db(), "pos_set", "czybh = 'u3'"), 0);
}

TEST_F(AdminTest, ATillNamingItsTerminalShowsInTheListEvenWhenNobodyTypedItThere)
{
    // Calls through the ProcCall interface so that it can also pass @pos_id, which the connstate
    // helper never sets. The out count is returned while the Presence exemption object is still in
    // scope.
    const auto report = [&](const char *posId, const char *mac, const char *ip, const char *user) {
        auto call = db::ProcCall::of("jxc_connstate");
        call.set("@pos_mac", mac).set("@pos_ip", ip).set("@user_id", user).set("@user_name", "收银员").set("@pos_id", posId);
        db::ExemptWrites presence(db(), db::Exemption::Presence);
        call.run(db());
        return call.out("@current_num").toInt();
    };
    // An empty list: the till's row is made with its addresses.
    EXPECT_EQ(report("001", "AA-01", "10.0.0.1", "2001"), 1);
    EXPECT_EQ(vextest::count(db(), "pos_set", "pos_id = '001' AND pos_mac = 'AA-01' AND pos_ip = '10.0.0.1' AND "
                                              "pos_connflag = '在线' AND czybh = '2001' AND length(begin_time) = 19"),
              1);
    // A typed row of that number keeps what was typed; the report finds it by the number, whatever its addresses.
    vextest::seed(db(), "INSERT INTO pos_set (pos_id, pos_name, pos_ip, pos_mac) VALUES ('002', '二号台', '10.9.9.9', 'ZZ')");
    EXPECT_EQ(report("002", "AA-02", "10.0.0.2", "2002"), 1);
    EXPECT_EQ(vextest::count(db(), "pos_set", "pos_id = '002' AND pos_name = '二号台' AND pos_ip = '10.9.9.9' AND "
                                              "pos_mac = 'ZZ' AND czybh = '2002'"),
              1);
    // A second report for 001 updates the existing row's operator to 2003 instead of adding a row,
    // so the table stays at two rows.
    EXPECT_EQ(report("001", "AA-01", "10.0.0.1", "2003"), 1);
    EXPECT_EQ(vextest::count(db(), "pos_set"), 2);
    EXPECT_EQ(value("SELECT czybh FROM pos_set WHERE pos_id = '001'").toString(), "2003");
}

TEST_F(AdminTest, ConnstateMarksStaleTerminalsOffline)
{
    // The refresh interval is set to 5, and the two begin_time values below lie far before and far
    // after the current time.
    vextest::seed(db(), "UPDATE factory_info SET pos_refresh_time = 5");
    vextest::seed(db(), "INSERT INTO pos_set (pos_id, pos_mac, pos_connflag, begin_time) VALUES "
                        "('001', 'AA', '在线', '2000-01-01 00:00:00'), ('002', 'BB', '在线', '2999-01-01 00:00:00'), "
                        "('003', 'CC', NULL, NULL)");
    // Reporting CC marks 003 online. Row 001, begun in 2000, is marked offline, and 002, dated in
    // the future, keeps its flag.
    connstate(db(), "CC", "", "u1", "n1");
    EXPECT_EQ(value("SELECT pos_connflag FROM pos_set WHERE pos_id = '001'").toString(), "离线");
    EXPECT_EQ(value("SELECT pos_connflag FROM pos_set WHERE pos_id = '002'").toString(), "在线");
    EXPECT_EQ(value("SELECT pos_connflag FROM pos_set WHERE pos_id = '003'").toString(), "在线");

    // Without an interval nothing goes stale.
    vextest::seed(db(), "UPDATE factory_info SET pos_refresh_time = NULL");
    // Row 001 is put back online by hand, so only a NULL interval can keep it online on the next
    // call.
    vextest::seed(db(), "UPDATE pos_set SET pos_connflag = '在线' WHERE pos_id = '001'");
    connstate(db(), "CC", "", "u1", "n1");
    EXPECT_EQ(value("SELECT pos_connflag FROM pos_set WHERE pos_id = '001'").toString(), "在线");
}

TEST_F(AdminTest, ConnstateRefusesAUserIdLongerThanItsColumn)
{
    vextest::seed(db(), "INSERT INTO pos_set (pos_id, pos_mac) VALUES ('001', 'AA')");
    try {
        // A 31-character user id is one over the 30-character limit named in the expected message.
        connstate(db(), "AA", "", QString(31, 'u'), "n");
        // Reached only if the call returned normally instead of throwing db::Error.
        FAIL() << "no error";
    } catch (const db::Error &e) {
        EXPECT_EQ(e.code(), "E03");
        EXPECT_EQ(e.text(), "参数 @user_id 超过 30 个字符");
    }
    // The refusal happens before any write, so no terminal gets an operator.
    EXPECT_EQ(vextest::count(db(), "pos_set", "czybh IS NOT NULL"), 0);
}
