// The till driven as a cashier drives it: first start, login, sales, payment, receipt, the own-sales list, the side
// windows, and what the till must refuse.
#include "tests/till/till_fixture.h"
#include "platform/db/set_exclusion.h"
#include "tests/support/printed.h"
#include "tests/support/line_cutter.h"
#include "tests/support/other_workstation.h"
#include "tests/support/private_server.h"
#include "tests/support/refusal.h"
#include "bills/bill_kind.h"
#include "database/accountsets/accountsets.h"
#include "database/accountsets/invariants.h"
#include "database/accountsets/vexdb_tool.h"
#include "bills/bill_store.h"
#include "bills/bill_windows.h"
#include "platform/db/write.h"
#include "platform/report/report.h"
#include "common/routines.h"
#include "till/info.h"
#include "till/login.h"
#include "till/main_window.h"
#include "till/side.h"
#include "tests/support/seeding.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QMenuBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <optional>
#include <atomic>
#include <thread>

using namespace tilltest;

namespace {

// Fills the first page of the settings window as a technician does and saves it.
void fillSettings(till::TForm_info *w, const till::Settings &s)
{
    w->ComboBox_driver->setCurrentIndex(s.dbDriver == QLatin1String("QPSQL") ? 1 : 0);
    vextest::type(w->Edit_server_ip, s.serverIp);
    vextest::type(w->Edit_db_port, s.dbPort);
    vextest::type(w->Edit_db_user, s.dbUser);
    vextest::type(w->Edit_zhangtao_db, s.zhangtaoDb);
    vextest::type(w->Edit_zhangtao_name, s.zhangtaoName);
    vextest::type(w->Edit_room_id, s.roomId);
    vextest::type(w->Edit_room_name, s.roomName);
    vextest::type(w->Edit_pos_id, s.posId);
    vextest::click(w->BitBtn_save);
}

// The login as a cashier answers it.
std::function<void(QDialog *)> logIn(const QString &user, const QString &password)
{
    return [user, password](QDialog *d) {
        auto *l = qobject_cast<till::TForm_Login *>(d);
        ASSERT_TRUE(l);
        QApplication::processEvents(); // the window connects once it is shown
        if (!l->isVisible())
            return; // the connection failed and closed it
        l->ComboBox_User->setCurrentIndex(l->ComboBox_User->findText(user));
        vextest::type(l->Edit_PWD, password);
        vextest::click(l->BitBtn_OK);
    };
}

} // namespace

// The back office's link with a catalogue of a test's own: the demo set (its company record is the demo company's)
// and a set of the owner's own, both with a room K03 named 西湖店; the demo set is current. Dropped at the end.
class FirstStartSets {
public:
    FirstStartSets()
    {
        const QString tag = QStringLiteral("_%1").arg(QCoreApplication::applicationPid());
        if (vextest::onPostgres()) {
            server_ = db::ConnectionSpec::parse(qEnvironmentVariable("VEX_TEST_PG"));
            server_.database = QStringLiteral("gzjxc");
            server_.catalog = QStringLiteral("msdb_till") + tag;
        } else {
            server_.driver = QStringLiteral("QSQLITE");
            server_.database = sys::programPath(QStringLiteral("data/gzjxc.sqlite"));
        }
        demo = QStringLiteral("demo_till") + tag;
        own = QStringLiteral("own_till") + tag;
        catalogue.emplace(server_);
        const QString digest = sys::MD5Hex(QStringLiteral("pw"));
        catalogue->create(demo, QStringLiteral("演示帐套"), QStringLiteral("admin"), digest, false); // the first: current
        catalogue->create(own, QStringLiteral("一号帐套"), QStringLiteral("admin"), digest, false);
        exec(demo, "UPDATE factory_info SET factory_id = '0001', factory_name = '明视眼镜连锁有限公司'");
        for (const QString &set : {demo, own})
            exec(set, "INSERT INTO storeroom (room_id, room_name, lxbh) VALUES ('K03', '西湖店', '02')");
    }
    ~FirstStartSets()
    {
        for (const QString &set : {demo, own})
            try {
                catalogue->drop(set);
            } catch (...) {
            }
        if (server_.driver == QLatin1String("QPSQL")) {
            {
                QSqlDatabase pg = db::open(server_.withDatabase(QStringLiteral("postgres")), "drop_till_catalogue");
                vextest::seed(pg, QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(server_.catalog));
            }
            db::close("drop_till_catalogue");
        }
    }
    QString link() const { return server_.toString(); }
    // A statement of the test's own seeding on one of the sets.
    void exec(const QString &set, const char *sql, const QVariantList &params = {})
    {
        {
            QSqlDatabase c = db::open(catalogue->setSpec(set), "till_first_start_test");
            vextest::seed(c, QString::fromUtf8(sql), params);
        }
        db::close("till_first_start_test");
    }
    // Whether the workstation's row reaches the set.
    void expectReaches(const till::Settings &s, const QString &set) const
    {
        const db::ConnectionSpec reached = till::serverSpec(s), want = catalogue->setSpec(set);
        if (want.isSqlite()) {
            EXPECT_EQ(reached.sqlitePath(), want.sqlitePath());
        } else {
            EXPECT_EQ(reached.host, want.host);
            EXPECT_EQ(reached.port, want.port);
            EXPECT_EQ(reached.database, want.database);
            EXPECT_EQ(reached.user, want.user);
        }
    }

    QString demo, own;
    std::optional<accountsets::Catalogue> catalogue;

private:
    db::ConnectionSpec server_;
};

class TillFlow : public TillTest {
protected:
    void TearDown() override
    {
        main_.reset();
        TillTest::TearDown();
    }
    // A till main window on this test's program folder (its workstation file), closing without the question.
    till::TForm_Main *startMain()
    {
        ResetProgramEnd();
        main_ = std::make_unique<till::TForm_Main>();
        main_->AskOnClose = false;
        return main_.get();
    }
    void configure(const till::Settings &s)
    {
        QSqlDatabase ws = workstation();
        till::saveBasic(ws, s, QStringLiteral("2026-01-01 00:00:00"));
        ws = QSqlDatabase();
        db::close(QStringLiteral("ws_test"));
    }
    std::unique_ptr<till::TForm_Main> main_;
};

// The owner's own set is current at the till's first start: the settings window opens before the login with the
// set filled in and says why; the room and the terminal chosen there take the cashier to the login on that set.
TEST_F(TillFlow, FirstStartOnAnOwnSetOpensTheSettingsFilledAndSaysWhy)
{
    FirstStartSets sets;
    sets.catalogue->use(sets.own);
    sets.exec(sets.own, "INSERT INTO sys_user (factory_id, user_id, user_name, password) VALUES ('K03', '3003', ?, ?)",
              {QStringLiteral("李静"), sys::MD5Hex(QStringLiteral("456"))});
    till::TForm_Main *m = startMain();
    m->SettingsReason = till::setUpWorkstation(sets.link()).why;
    const db::ConnectionSpec own = sets.catalogue->setSpec(sets.own);
    script().modal([&](QDialog *d) {
        auto *w = qobject_cast<till::TForm_info *>(d);
        ASSERT_TRUE(w) << d->metaObject()->className();
        auto *reason = vextest::find<QLabel>(w, "Label_reason");
        EXPECT_TRUE(reason->isVisibleTo(w));
        EXPECT_TRUE(reason->text().contains(QStringLiteral("已填入后台的当前帐套“一号帐套”（%1）；它不是演示帐套")
                                                .arg(sets.own)))
            << reason->text().toStdString();
        EXPECT_TRUE(reason->text().contains(QStringLiteral("销售库房编号、销售库房名称和POS编号")));
        EXPECT_EQ(w->ComboBox_driver->currentData().toString(), own.driver);
        EXPECT_EQ(w->Edit_server_ip->text(),
                  own.isSqlite() ? QFileInfo(own.sqlitePath()).absolutePath() : own.host);
        EXPECT_EQ(w->Edit_db_port->text(), own.isSqlite() ? QString() : QString::number(own.port));
        EXPECT_EQ(w->Edit_db_user->text(), own.isSqlite() ? QString() : own.user);
        EXPECT_EQ(w->Edit_zhangtao_db->text(), sets.own);
        EXPECT_EQ(w->Edit_zhangtao_name->text(), "一号帐套");
        for (QLineEdit *e : {w->Edit_room_id, w->Edit_room_name, w->Edit_pos_id})
            EXPECT_EQ(e->text(), "") << e->objectName().toStdString();
        vextest::type(w->Edit_room_id, "K03");
        vextest::type(w->Edit_room_name, "西湖店");
        vextest::type(w->Edit_pos_id, "002");
        vextest::click(w->BitBtn_save);
        vextest::click(w->BitBtn3);
    });
    script().modal([&](QDialog *d) {
        auto *l = qobject_cast<till::TForm_Login *>(d);
        ASSERT_TRUE(l);
        QApplication::processEvents();
        EXPECT_EQ(l->Edit_room_id->text(), "K03");
        ASSERT_EQ(l->ComboBox_User->count(), 1);
        EXPECT_EQ(l->ComboBox_User->itemText(0), "3003");
        logIn(QStringLiteral("3003"), QStringLiteral("456"))(d);
    });
    m->start();
    ASSERT_FALSE(ProgramEndRequested()) << script().texts().join('|').toStdString();
    EXPECT_TRUE(script().hasText(QStringLiteral("修改完成,登录时生效！")));
    EXPECT_EQ(m->CurrentUserId, "3003");
    EXPECT_EQ(m->Panels[2]->text(), QStringLiteral("帐套: 一号帐套(%1)").arg(sets.own));

    // A workstation whose settings are incomplete for another reason says so too.
    m->SettingsReason.clear();
    vextest::seed(DM->ADOConn_access, "UPDATE jxc_jbxx SET pos_id = '' WHERE id = 1");
    script().modal([&](QDialog *d) {
        auto *w = qobject_cast<till::TForm_info *>(d);
        ASSERT_TRUE(w);
        EXPECT_EQ(vextest::find<QLabel>(w, "Label_reason")->text(), till::incompleteSettingsReason());
        EXPECT_EQ(w->Edit_zhangtao_db->text(), sets.own);
        vextest::click(w->BitBtn3);
    });
    m->LoadLocalSettings();
    EXPECT_EQ(script().unexpected(), QStringList());
    // The till lets go of the set before it is dropped.
    DM->ADOConnection = QSqlDatabase();
    db::close(TDM::connectionName());
}

TEST_F(TillFlow, FirstStartSettingsLoginSaleReceiptAndBackOffice)
{
    till::TForm_Main *m = startMain();
    // A new workstation: the settings window comes before the login.
    script().modal([&](QDialog *d) {
        auto *w = qobject_cast<till::TForm_info *>(d);
        ASSERT_TRUE(w) << d->metaObject()->className();
        EXPECT_EQ(w->Edit_server_ip->text(), "");
        fillSettings(w, reachable());
        vextest::click(w->BitBtn3);
    });
    script().modal([&](QDialog *d) {
        auto *l = qobject_cast<till::TForm_Login *>(d);
        ASSERT_TRUE(l);
        QApplication::processEvents();
        EXPECT_EQ(l->Edit_room_id->text(), "K1");
        EXPECT_EQ(l->Edit_pos_id->text(), "001");
        // Only the cashiers of the till's room are listed.
        ASSERT_EQ(l->ComboBox_User->count(), 1);
        EXPECT_EQ(l->ComboBox_User->itemText(0), kCashier);
        logIn(kCashier, QStringLiteral("123"))(d);
    });
    m->start();
    ASSERT_FALSE(ProgramEndRequested()) << script().texts().join('|').toStdString();
    EXPECT_TRUE(script().hasText(QStringLiteral("修改完成,登录时生效！")));
    EXPECT_EQ(m->CurrentUserId, kCashier);
    EXPECT_EQ(m->Panels[1]->text(), "2001|王芳");
    EXPECT_EQ(m->Panels[4]->text(), "销售仓库: [K1]");
    EXPECT_EQ(m->Panels[3]->text().trimmed(),
              QStringLiteral("业务时间: ") + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
    EXPECT_EQ(value("SELECT COUNT(*) FROM logtab WHERE user_id = '2001' AND pos_id = '001'").toInt(), 1);
    // The server's password is never kept on the workstation.
    EXPECT_EQ(db::scalar(DM->ADOConn_access, "SELECT tmcode FROM jxc_jbxx WHERE id = 1").toString(), "");

    // The sale: one goods found by name with a quantity, one scanned.
    auto w = saleWindow();
    w->setConnection(DM->ADOConnection);
    vextest::click(w->BitBtn_new);
    EXPECT_EQ(w->Edit_dwmc->text(), "散客");
    sell(w.get(), "A1", "2");
    scan(w.get(), "690002");
    ASSERT_EQ(w->ADOQ3->recordCount(), 2) << script().texts().join('|').toStdString();
    const QString no = w->Edit_billno->text();
    EXPECT_TRUE(no.endsWith("_4_" + value("SELECT next_no - 1 FROM bill_no_seq WHERE tbl = 'store_bill'").toString()));
    EXPECT_EQ(db::fmtNum(value("SELECT amount FROM store_bill_list WHERE bill_id = ? AND material_id = 'B1'", {no})),
              "1");
    EXPECT_EQ(stockOf("A1"), "18");
    EXPECT_EQ(stockOf("B1"), "9");

    // Payment with change: due 22.5, tendered 50.
    vextest::click(w->BitBtn_shenhe);
    EXPECT_EQ(w->Edit_ys->text(), "22.5");
    vextest::type(w->Edit_sk, "50");
    EXPECT_EQ(w->Edit_zl->text(), "27.5");
    vextest::click(w->BitBtn_queding);
    EXPECT_EQ(w->Edit_ss->text(), "22.5");
    EXPECT_EQ(value("SELECT jzflag FROM store_bill WHERE bill_id = ?", {no}).toString(), "1");
    EXPECT_EQ(db::fmtNum(value("SELECT jzbfje FROM store_bill WHERE bill_id = ?", {no})), "22.5");
    // Paid in full: nothing of the total is outstanding.
    EXPECT_EQ(db::fmtNum(value("SELECT total_money FROM store_bill WHERE bill_id = ?", {no})) + "|" +
                  db::fmtNum(value("SELECT wjzbfje FROM store_bill WHERE bill_id = ?", {no})),
              "22.5|0");
    EXPECT_EQ(value("SELECT sh_czybh FROM store_bill WHERE bill_id = ?", {no}).toString(), kCashier);
    EXPECT_EQ(value("SELECT pos_id FROM store_bill WHERE bill_id = ?", {no}).toString(), "001");

    // The receipt on paper.
    report::Report r;
    ASSERT_TRUE(r.load(sys::programPath(QStringLiteral("printtable/ceshi.frf"))));
    w->PrepareReceipt(r);
    QTemporaryDir out;
    const QString pdf = out.filePath(QStringLiteral("receipt.pdf"));
    ASSERT_TRUE(r.exportPdf(pdf));
    const QString text = vextest::pdfText(pdf, true);
    for (const QString &t : {QStringLiteral("西湖店"), no, QStringLiteral("王芳"), QStringLiteral("镜布"),
                             QStringLiteral("眼镜盒"), QStringLiteral("22.50"), QStringLiteral("50.00"),
                             QStringLiteral("27.50"), QStringLiteral("收银员"), QStringLiteral("找零"),
                             QStringLiteral("收款")})
        EXPECT_TRUE(text.contains(t)) << t.toStdString() << "\n" << text.toStdString();
    // The screen's 实收 is the amount taken into the sale; the receipt names the tendered amount as the screen does.
    EXPECT_FALSE(text.contains(QStringLiteral("实收")));
    // The change is legible, and a receipt printed again after 返回 still shows what was tendered and given back.
    EXPECT_TRUE(w->Edit_zl->isEnabled());
    EXPECT_TRUE(w->Edit_zl->isReadOnly());
    vextest::click(w->BitBtn6);
    {
        report::Report again;
        ASSERT_TRUE(again.load(sys::programPath(QStringLiteral("printtable/ceshi.frf"))));
        w->PrepareReceipt(again);
        EXPECT_EQ(again.variable("var_ss").toString(), "50");
        EXPECT_EQ(again.variable("var_zl").toString(), "27.5");
    }

    // The back office sees the sale at once: its retail-sale list and window.
    grid::Dataset list;
    bills::BillStore(db(), bills::retailSale())
        .listBills(&list, "2000-01-01 00:00:00", "2999-12-31 23:59:59", bills::AuditFilter::Audited, no);
    ASSERT_EQ(list.recordCount(), 1);
    EXPECT_EQ(db::fmtNum(list.value(0, "total_money")), "22.5");
    TForm_store_xs1 office;
    office.LoadBill(no);
    EXPECT_EQ(office.Edit_billno->text(), no);
    EXPECT_EQ(office.ADOQ4->recordCount(), 2);
    // And its goods sales report.
    {
        const vextest::Seeding seeding(db());
        db::Transaction tx(db());
        db::ProcCall::of("jxc_rep_spxsmx")
            .set("@kfbm", kRoom)
            .set("@datetime_b", "2000-01-01 00:00:00")
            .set("@datetime_e", "2999-12-31 23:59:59")
            .set("@czybh", "admin")
            .run(db());
        tx.commit();
    }
    QStringList sold;
    db::Result q = db::exec(db(), "SELECT material_id, amount, fact_money FROM rep_spxsmx WHERE czybh = 'admin' AND "
                                  "bill_id = ? ORDER BY material_id",
                            {no});
    while (q.next())
        sold << q.value(0).toString() + "|" + db::fmtNum(q.value(1)) + "|" + db::fmtNum(q.value(2));
    EXPECT_EQ(sold, (QStringList{"A1|2|20", "B1|1|2.5"}));
}

TEST_F(TillFlow, LoginRefusalsEndTheProgramWithTheirMessage)
{
    enum class Settings { Before, After, Never }; // when the settings window opens (closed unchanged)
    struct Case {
        const char *name;
        std::function<till::Settings(till::Settings)> settings;
        QString user, password;
        QString message;
        Settings window;
    };
    const auto same = [](till::Settings s) { return s; };
    const Case cases[] = {
        {"wrong password", same, kCashier, "124", "密码错误！", Settings::Never},
        {"no user chosen", same, "", "123", "密码错误！", Settings::Never},
        {"a cashier of another room", same, "3001", "123", "密码错误！", Settings::Never},
        // The character would turn into "?" in the digest.
        {"a character GBK cannot hold", same, kCashier, QStringLiteral("12\U0001F600"),
         "密码中有不能使用的字符（如表情符号或生僻字），请换一个密码！", Settings::Never},
        {"blank terminal id",
         [](till::Settings s) {
             s.posId = QStringLiteral(" ");
             return s;
         },
         kCashier, "123", "请填写完整“客户端编号”再执行本操作，系统退出！", Settings::Before},
        {"unreachable server",
         [](till::Settings s) {
             s.zhangtaoDb = QStringLiteral("nosuchset");
             return s;
         },
         kCashier, "123", "尝试连接数据库失败1！", Settings::After},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        script().clear();
        configure(c.settings(reachable()));
        till::TForm_Main *m = startMain();
        QStringList opened;
        const auto settingsWindow = [&](QDialog *d) {
            opened << d->metaObject()->className();
            d->reject();
        };
        if (c.window == Settings::Before)
            script().modal(settingsWindow);
        script().modal(logIn(c.user, c.password));
        if (c.window == Settings::After)
            script().modal(settingsWindow);
        m->start();
        QApplication::processEvents();
        EXPECT_TRUE(ProgramEndRequested());
        // A failed connection's message goes on with why, on a line of its own.
        const QStringList texts = script().texts();
        EXPECT_TRUE(std::any_of(texts.begin(), texts.end(),
                                [&](const QString &t) { return t == c.message || t.startsWith(c.message + '\n'); }))
            << texts.join('|').toStdString();
        EXPECT_EQ(opened, c.window == Settings::Never ? QStringList{} : QStringList{"till::TForm_info"});
        EXPECT_TRUE(script().unexpected().isEmpty()) << script().unexpected().join('|').toStdString();
        EXPECT_EQ(value("SELECT COUNT(*) FROM logtab").toInt(), 0);
        main_.reset();
    }
}

// A till started while another workstation restores its set is told so and ends, its settings left alone (they are
// not at fault); started again afterwards, it logs in on the restored set.
TEST_F(TillFlow, ATillStartedWhileARestoreHoldsTheSetIsToldSoAndEnds)
{
    configure(reachable());
    {
        const db::SetToItself whole(db(), [] { return QStringLiteral("others"); });
        till::TForm_Main *m = startMain();
        script().modal(logIn(kCashier, "123"));
        m->start();
        QApplication::processEvents();
        EXPECT_TRUE(ProgramEndRequested());
        EXPECT_EQ(script().texts(), QStringList{QStringLiteral("尝试连接数据库失败1！\n") + db::restoreUnderWayText()});
        EXPECT_TRUE(script().unexpected().isEmpty()) << script().unexpected().join('|').toStdString();
        main_.reset();
    }
    ResetProgramEnd();
    script().clear();
    till::TForm_Main *m = startMain();
    script().modal(logIn(kCashier, "123"));
    m->start();
    QApplication::processEvents();
    EXPECT_FALSE(ProgramEndRequested()) << script().texts().join('|').toStdString();
    EXPECT_EQ(value("SELECT COUNT(*) FROM logtab").toInt(), 1);
    main_.reset();
}

// A chain's server that refuses the till. A till set up on it keeps its settings: the message and the settings window
// say why the server cannot be reached (the server, the set and the role tried, and the cause), above the settings
// as they were. A blank till started on such a back office shows the back office's server and set, not kept until
// saved, and says why it could not reach them.
TEST_F(TillFlow, ARefusingServerKeepsTheSettingsAndSaysWhy)
{
    vextest::PrivateServer server(QStringLiteral("right-pw"));
    if (!server.running())
        GTEST_SKIP() << server.whyNot().toStdString();
    const QString tried = QStringLiteral("无法连接数据库 gzjxc（服务器 127.0.0.1:%1，登录用户 vex）：").arg(server.port());
    const auto expectServerShown = [&](till::TForm_info *w) {
        EXPECT_EQ(w->ComboBox_driver->currentData().toString(), "QPSQL");
        EXPECT_EQ(w->Edit_server_ip->text(), "127.0.0.1");
        EXPECT_EQ(w->Edit_db_port->text(), QString::number(server.port()));
        EXPECT_EQ(w->Edit_db_user->text(), "vex");
        EXPECT_EQ(w->Edit_zhangtao_db->text(), "gzjxc");
    };
    for (const auto kind : vextest::ServerSituation::kAll) {
        vextest::ServerSituation situation(server, kind, QStringLiteral("right-pw"));
        SCOPED_TRACE(situation.name());
        till::Settings onServer = reachable();
        onServer.dbDriver = QStringLiteral("QPSQL");
        onServer.serverIp = QStringLiteral("127.0.0.1");
        onServer.dbPort = QString::number(server.port());
        onServer.dbUser = QStringLiteral("vex");
        onServer.zhangtaoDb = QStringLiteral("gzjxc");
        configure(onServer);
        script().clear();
        till::TForm_Main *m = startMain();
        script().modal(logIn(kCashier, "123"));
        script().modal([&](QDialog *d) {
            auto *w = qobject_cast<till::TForm_info *>(d);
            ASSERT_TRUE(w) << d->metaObject()->className();
            auto *reason = vextest::find<QLabel>(w, "Label_reason");
            EXPECT_TRUE(reason->isVisibleTo(w));
            EXPECT_TRUE(reason->text().startsWith("本机的设置连接不上帐套：" + tried)) << reason->text().toStdString();
            EXPECT_TRUE(reason->text().contains(situation.cause())) << reason->text().toStdString();
            EXPECT_FALSE(reason->text().contains("。。")) << reason->text().toStdString();
            expectServerShown(w);
            EXPECT_EQ(w->Edit_room_id->text(), onServer.roomId);
            EXPECT_EQ(w->Edit_pos_id->text(), onServer.posId);
            vextest::click(w->BitBtn3);
        });
        m->start();
        QApplication::processEvents();
        EXPECT_TRUE(ProgramEndRequested());
        ASSERT_FALSE(script().texts().isEmpty());
        const QString message = script().texts().first();
        EXPECT_TRUE(message.startsWith("尝试连接数据库失败1！\n" + tried)) << message.toStdString();
        EXPECT_TRUE(message.contains(situation.cause())) << message.toStdString();
        EXPECT_TRUE(script().unexpected().isEmpty()) << script().unexpected().join('|').toStdString();
        main_.reset();

        if (kind == vextest::ServerSituation::DatabaseMissing)
            continue; // the server answers: the first start says the set is not there
        // A blank till on a back office whose link names the server.
        configure(till::Settings{});
        script().clear();
        m = startMain();
        const till::FirstStart first = till::setUpWorkstation(situation.link());
        m->SettingsReason = first.why;
        m->SettingsProposal = first.proposed;
        script().modal([&](QDialog *d) {
            auto *w = qobject_cast<till::TForm_info *>(d);
            ASSERT_TRUE(w) << d->metaObject()->className();
            const QString why = vextest::find<QLabel>(w, "Label_reason")->text();
            EXPECT_TRUE(why.contains(QStringLiteral("后台使用的服务器和帐套数据库 gzjxc，但现在连接不上：")
                                     + QString(tried).replace("gzjxc", "postgres")))
                << why.toStdString();
            EXPECT_TRUE(why.contains(situation.cause().replace("gzjxc", "postgres"))) << why.toStdString();
            EXPECT_FALSE(why.contains("。。")) << why.toStdString();
            expectServerShown(w);
            vextest::click(w->BitBtn3);
        });
        m->LoadLocalSettings();
        EXPECT_TRUE(script().unexpected().isEmpty()) << script().unexpected().join('|').toStdString();
        // Shown, not kept.
        QSqlDatabase ws = workstation();
        EXPECT_EQ(till::readSettings(ws)->serverIp, "");
        ws = QSqlDatabase();
        db::close(QStringLiteral("ws_test"));
        main_.reset();
    }
}

// After a failed connection the settings window says what 保存 and 关闭 do, and they do it: 保存 stores the settings
// and says "修改完成,登录时生效！", the window staying and nothing connecting; 关闭 then connects with them, without a
// restart. 关闭 with nothing saved ends the program, the settings as they were.
TEST_F(TillFlow, AfterAFailedConnectionSaveStoresAndCloseConnectsOrEnds)
{
    till::Settings wrong = reachable();
    wrong.zhangtaoDb = QStringLiteral("nosuchset");
    for (const bool save : {true, false}) {
        SCOPED_TRACE(save ? "saved, then closed" : "closed unsaved");
        configure(wrong);
        script().clear();
        till::TForm_Main *m = startMain();
        script().modal([&](QDialog *d) {
            auto *login = qobject_cast<till::TForm_Login *>(d);
            ASSERT_TRUE(login);
            QApplication::processEvents(); // fails, opens the settings (next modal), then connects again or ends
            if (!save)
                return;
            ASSERT_EQ(login->ComboBox_User->count(), 1);
            logIn(kCashier, "123")(d);
        });
        script().modal([&](QDialog *d) {
            auto *w = qobject_cast<till::TForm_info *>(d);
            ASSERT_TRUE(w);
            // The login window whose connection failed, waiting under the settings.
            auto *login = qobject_cast<till::TForm_Login *>(w->parentWidget());
            ASSERT_TRUE(login);
            const QString why = vextest::find<QLabel>(w, "Label_reason")->text();
            EXPECT_TRUE(why.contains(QStringLiteral("改正后按“保存”，再按“关闭”，本机即用新的设置再连接；"
                                                    "没有保存就按“关闭”，程序退出。")))
                << why.toStdString();
            if (save) {
                fillSettings(w, reachable());
                EXPECT_EQ(script().lastText(), QStringLiteral("修改完成,登录时生效！"));
                EXPECT_TRUE(w->isVisible());
                EXPECT_EQ(login->ComboBox_User->count(), 0); // not connected until 关闭
            }
            vextest::click(w->BitBtn3);
        });
        m->start();
        QApplication::processEvents();
        EXPECT_EQ(ProgramEndRequested(), !save) << script().texts().join('|').toStdString();
        EXPECT_EQ(m->CurrentUserId, save ? kCashier : QString());
        QSqlDatabase ws = workstation();
        EXPECT_EQ(till::readSettings(ws)->zhangtaoDb, save ? reachable().zhangtaoDb : wrong.zhangtaoDb);
        ws = QSqlDatabase();
        db::close(QStringLiteral("ws_test"));
        EXPECT_TRUE(script().unexpected().isEmpty()) << script().unexpected().join('|').toStdString();
        main_.reset();
    }
}

TEST_F(TillFlow, PasswordsAreTrimmedOnlyNeverStripped)
{
    // The password window stores the digest of the trimmed text, which the next login computes the same way, so a
    // password with a quote and a trailing blank still opens the till.
    till::TForm_xgmm x;
    x.show();
    vextest::type(x.Edit_ysmm, "123");
    vextest::type(x.Edit_psd, "a'b<c ");
    vextest::type(x.Edit_psd1, "a'b<c");
    vextest::click(x.Button1);
    ASSERT_TRUE(script().hasText("密码修改成功，修改后的密码在下次登录时生效！")) << script().lastText().toStdString();
    EXPECT_EQ(value("SELECT password FROM sys_user WHERE user_id = '2001'").toString(), sys::MD5Hex("a'b<c"));
    // A wrong old password changes nothing.
    vextest::type(x.Edit_ysmm, "123");
    vextest::type(x.Edit_psd, "x");
    vextest::type(x.Edit_psd1, "x");
    vextest::click(x.Button1);
    EXPECT_EQ(script().lastText(), "原始密码输入错误，请重新输入！");

    configure(reachable());
    till::TForm_Main *m = startMain();
    script().modal(logIn(kCashier, " a'b<c "));
    m->start();
    EXPECT_FALSE(ProgramEndRequested()) << script().texts().join('|').toStdString();
    EXPECT_EQ(m->CurrentUserId, kCashier);
}

// A cashier's password is taken whole wherever it is typed: the one vexdb passwd gave opens the till and is the old
// password of 修改密码 opened from the menu; the next login takes the whole new one, and not its first 8 characters.
TEST_F(TillFlow, AWholePasswordFromVexdbOrThePasswordWindowOpensTheTill)
{
    FirstStartSets sets;
    sets.catalogue->use(sets.own);
    sets.exec(sets.own, "INSERT INTO sys_user (factory_id, user_id, user_name, password) VALUES ('K03', '3003', ?, ?)",
              {QStringLiteral("李静"), sys::MD5Hex(QStringLiteral("456"))});
    till::Settings settings = reaching(sets.catalogue->setSpec(sets.own));
    settings.roomId = QStringLiteral("K03");
    configure(settings);
    const struct {
        const char *what;
        QString old, fresh;
    } cases[] = {
        {"13 characters from vexdb passwd, 12 typed in 修改密码", "till-pass-13x", "cashier-pw12"},
        {"3 characters from vexdb passwd, 23 typed in 修改密码", "789", "a-password-of-23-chars!"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        qputenv("VEX_ADMIN_PASSWORD", c.old.toUtf8());
        const int status = vexdb::run({"passwd", sets.own, "3003", "--connection", sets.link()});
        qunsetenv("VEX_ADMIN_PASSWORD");
        ASSERT_EQ(status, 0);

        script().clear();
        till::TForm_Main *m = startMain();
        script().modal(logIn(QStringLiteral("3003"), c.old));
        m->start();
        ASSERT_FALSE(ProgramEndRequested()) << script().texts().join('|').toStdString();
        vextest::chooseMenu(m, {QStringLiteral("基本信息"), QStringLiteral("修改密码")});
        ASSERT_NE(till::Form_xgmm.data(), nullptr);
        vextest::type(till::Form_xgmm->Edit_ysmm, c.old);
        vextest::type(till::Form_xgmm->Edit_psd, c.fresh);
        vextest::type(till::Form_xgmm->Edit_psd1, c.fresh);
        vextest::click(till::Form_xgmm->Button1);
        EXPECT_EQ(script().lastText(), "密码修改成功，修改后的密码在下次登录时生效！");
        EXPECT_EQ(db::scalar(DM->ADOConnection, "SELECT password FROM sys_user WHERE user_id = '3003'").toString(),
                  sys::MD5Hex(c.fresh));
        delete till::Form_xgmm.data();

        for (const QString &typed : {c.fresh.left(8), c.fresh}) {
            script().clear();
            m = startMain();
            script().modal(logIn(QStringLiteral("3003"), typed));
            m->start();
            EXPECT_EQ(ProgramEndRequested(), typed != c.fresh) << typed.toStdString();
            EXPECT_EQ(script().texts().contains(QStringLiteral("密码错误！")), typed != c.fresh)
                << script().texts().join('|').toStdString();
        }
        main_.reset();
    }
    // The till lets go of the set before it is dropped.
    DM->ADOConnection = QSqlDatabase();
    db::close(TDM::connectionName());
}

TEST_F(TillFlow, AFailedLoginLogIsReportedAndTheLoginGoesOn)
{
    configure(reachable());
    vextest::seed(db(), "DROP TABLE logtab");
    till::TForm_Main *m = startMain();
    script().modal(logIn(kCashier, "123"));
    m->start();
    EXPECT_FALSE(ProgramEndRequested());
    EXPECT_EQ(m->CurrentUserId, kCashier);
    EXPECT_TRUE(script().texts().join('|').contains("登录日志写入失败")) << script().texts().join('|').toStdString();
}

TEST_F(TillFlow, MissingOrIncompleteSettingsOpenTheSettingsWindow)
{
    // No row at all (a damaged file): the row comes back blank and the terminal is configured first.
    {
        QSqlDatabase ws = workstation();
        vextest::seed(ws, "DELETE FROM jxc_jbxx");
        ws = QSqlDatabase();
        db::close("ws_test");
    }
    for (const bool blankPos : {false, true}) {
        if (blankPos) {
            till::Settings s = reachable();
            s.posId = QStringLiteral("  ");
            configure(s);
        }
        till::TForm_Main *m = startMain();
        DM->ADOConn_access = QSqlDatabase();
        QString opened;
        script().modal([&](QDialog *d) { opened = d->metaObject()->className(); });
        m->LoadLocalSettings();
        EXPECT_EQ(opened, "till::TForm_info") << blankPos;
        main_.reset();
    }
}

// 保存 on the first page stores the settings as typed whatever the set holds; when the set they reach has not their
// room, the same message says so and where it is mended. A terminal id the terminal list has not is no fault (the
// till enters itself at the login), and a set that cannot be reached is not asked.
TEST_F(TillFlow, SavingSettingsSaysWhenTheSetHasNotTheirRoom)
{
    const QString missingK9 = QStringLiteral("\n但帐套“测试帐套”（%1）中没有库房“K9”，登录时不会列出用户：请先在后台的"
                                             "“基本信息 → 库房设置”中建立这个库房，或改正销售库房编号后再按“保存”。")
                                  .arg(reachable().zhangtaoDb);
    struct Case {
        const char *name;
        std::function<void(till::Settings &)> typed;
        bool loggedIn;
        QString told;
    };
    const Case cases[] = {
        {"the set's room", [](till::Settings &) {}, false, QStringLiteral("修改完成,登录时生效！")},
        {"a terminal the list has not", [](till::Settings &s) { s.posId = QStringLiteral("099"); }, false,
         QStringLiteral("修改完成,登录时生效！")},
        {"a room the set has not", [](till::Settings &s) { s.roomId = QStringLiteral("K9"); }, false,
         QStringLiteral("修改完成,登录时生效！") + missingK9},
        {"a room the set has not, logged in", [](till::Settings &s) { s.roomId = QStringLiteral("K9"); }, true,
         QStringLiteral("修改完成,重新启动程序才能生效！") + missingK9},
        // Only a blank differs from the set's room: the login matches the code as stored.
        {"the set's room with a blank", [](till::Settings &s) { s.roomId = QStringLiteral("K1 "); }, false,
         QStringLiteral("修改完成,登录时生效！\n但帐套“测试帐套”（%1）中没有库房“K1 ”，登录时不会列出用户："
                        "请先在后台的“基本信息 → 库房设置”中建立这个库房，或改正销售库房编号后再按“保存”。")
             .arg(reachable().zhangtaoDb)},
        {"a room and a set that cannot be reached",
         [](till::Settings &s) {
             s.roomId = QStringLiteral("K9");
             s.zhangtaoDb = QStringLiteral("nosuchset");
         },
         false, QStringLiteral("修改完成,登录时生效！")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        till::Settings typed = reachable();
        c.typed(typed);
        configure(till::Settings{});
        script().clear();
        till::TForm_Main *m = startMain();
        if (c.loggedIn)
            m->CurrentUserId = kCashier;
        script().modal([&](QDialog *d) {
            auto *w = qobject_cast<till::TForm_info *>(d);
            ASSERT_TRUE(w) << d->metaObject()->className();
            fillSettings(w, typed);
            EXPECT_TRUE(w->isVisible());
            vextest::click(w->BitBtn3);
        });
        m->LoadLocalSettings();
        EXPECT_EQ(script().texts(), QStringList{c.told});
        EXPECT_TRUE(script().unexpected().isEmpty()) << script().unexpected().join('|').toStdString();
        // Stored as typed, and the till's context follows it.
        QSqlDatabase ws = workstation();
        const auto stored = till::readSettings(ws);
        ws = QSqlDatabase();
        db::close(QStringLiteral("ws_test"));
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->roomId, typed.roomId);
        EXPECT_EQ(stored->posId, typed.posId);
        EXPECT_EQ(stored->zhangtaoDb, typed.zhangtaoDb);
        EXPECT_EQ(stored->roomName, typed.roomName);
        EXPECT_EQ(m->RoomId, typed.roomId);
        main_.reset();
    }
    // The set is only read.
    EXPECT_EQ(vextest::count(db(), "storeroom"), 2);
    EXPECT_EQ(vextest::count(db(), "pos_set"), 0);
}

// A login whose list is empty says why: the set has not the till's room (its code, where the code is set and where
// rooms are made), or the room has no cashier yet. After the room is put right in 设置 the same window lists the
// room's cashiers and logs in.
TEST_F(TillFlow, ALoginListingNobodySaysWhy)
{
    vextest::seed(db(), "INSERT INTO storeroom (room_id, room_name, lxbh) VALUES ('K3', '湖滨店', '02')");
    const QString set = reachable().zhangtaoDb;
    const struct {
        QString room;
        QString told; // "" when the list has cashiers
    } cases[] = {
        {QStringLiteral("K1"), QString()},
        {QStringLiteral("K9"),
         QStringLiteral("帐套“测试帐套”（%1）中没有库房“K9”，所以没有可以登录的用户。\n“K9”是本机的销售库房编号，"
                        "在本窗口的“设置”（POS端基本信息）中填写；库房在后台的“基本信息 → 库房设置”中建立。")
             .arg(set)},
        {QStringLiteral("K3"),
         QStringLiteral("库房“K3”（湖滨店）还没有收银员，所以没有可以登录的用户。\n请在后台的“基本信息 → 用户及权限”中"
                        "为这个库房建立操作员，所属仓库选这个库房。")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.room.toStdString());
        till::Settings s = reachable();
        s.roomId = c.room;
        configure(s);
        script().clear();
        till::TForm_Main *m = startMain();
        int listed = -1;
        script().modal([&](QDialog *d) {
            auto *l = qobject_cast<till::TForm_Login *>(d);
            ASSERT_TRUE(l);
            QApplication::processEvents();
            listed = l->ComboBox_User->count();
            EXPECT_TRUE(l->isVisible()); // the cashier reads it and may use 设置
            vextest::click(l->BitBtn_Can);
        });
        m->start();
        EXPECT_EQ(listed, c.told.isEmpty() ? 1 : 0);
        EXPECT_EQ(script().texts(), c.told.isEmpty() ? QStringList{} : QStringList{c.told});
        EXPECT_TRUE(ProgramEndRequested());
        EXPECT_TRUE(script().unexpected().isEmpty()) << script().unexpected().join('|').toStdString();
        EXPECT_EQ(vextest::count(db(), "logtab"), 0);
        main_.reset();
    }

    // The room put right in 设置: the login connects again and lists the room's cashier.
    till::Settings wrong = reachable();
    wrong.roomId = QStringLiteral("K9");
    configure(wrong);
    script().clear();
    till::TForm_Main *m = startMain();
    script().modal([&](QDialog *d) {
        auto *l = qobject_cast<till::TForm_Login *>(d);
        ASSERT_TRUE(l);
        QApplication::processEvents();
        ASSERT_EQ(l->ComboBox_User->count(), 0);
        vextest::click(l->BitBtn_set);
        ASSERT_EQ(l->ComboBox_User->count(), 1);
        logIn(kCashier, QStringLiteral("123"))(d);
    });
    script().modal([&](QDialog *d) {
        auto *w = qobject_cast<till::TForm_info *>(d);
        ASSERT_TRUE(w);
        EXPECT_EQ(w->Edit_room_id->text(), "K9");
        vextest::type(w->Edit_room_id, "K1");
        vextest::click(w->BitBtn_save);
        vextest::click(w->BitBtn3);
    });
    m->start();
    ASSERT_FALSE(ProgramEndRequested()) << script().texts().join('|').toStdString();
    EXPECT_EQ(m->CurrentUserId, kCashier);
    EXPECT_EQ(m->RoomId, "K1");
    EXPECT_EQ(script().texts().size(), 2) << script().texts().join('|').toStdString();
    EXPECT_TRUE(script().texts().first().startsWith(QStringLiteral("帐套“测试帐套”（%1）中没有库房“K9”").arg(set)));
    EXPECT_EQ(script().lastText(), QStringLiteral("修改完成,登录时生效！"));
}

TEST_F(TillFlow, MenuAndToolBarFlagsAndThePresenceReport)
{
    till::Settings s = reachable();
    configure(s);
    {
        QSqlDatabase ws = workstation();
        till::saveFlag(ws, "showmenu", QStringLiteral("0"));
        till::saveFlag(ws, "showbutton", QStringLiteral("1"));
        ws = QSqlDatabase();
        db::close("ws_test");
    }
    vextest::seed(db(), "UPDATE factory_info SET pos_refresh_time = 5");
    till::TForm_Main *m = startMain();
    script().modal(logIn(kCashier, "123"));
    m->start();
    EXPECT_FALSE(m->MainMenuShown());
    EXPECT_TRUE(m->ToolBarShown());
    EXPECT_TRUE(m->Timer1->isActive());
    EXPECT_EQ(m->Timer1->interval(), 300000);
    // The login is reported at once: the terminal list shows the selling till without anybody typing it there.
    EXPECT_EQ(vextest::count(db(), "pos_set", "pos_id = '001' AND pos_connflag = '在线' AND czybh = ?", {kCashier}), 1);
    // The sale window's popup brings the menu back without storing it.
    auto w = saleWindow();
    w->N4->trigger();
    EXPECT_TRUE(m->MainMenuShown());
    EXPECT_EQ(db::scalar(DM->ADOConn_access, "SELECT showmenu FROM jxc_jbxx WHERE id = 1").toString(), "0");
    // One report reaches the server; a failing one is said and the timer keeps running.
    m->Timer1Timer();
    EXPECT_FALSE(script().hasText("连接服务器失败！请联系管理人员！"));
    DM->ADOConnection.close();
    m->Timer1Timer();
    EXPECT_TRUE(script().hasText("连接服务器失败！请联系管理人员！"));
    EXPECT_TRUE(m->Timer1->isActive());
    for (const int minutes : {0, -1}) {
        m->StartPresence(minutes);
        EXPECT_FALSE(m->Timer1->isActive());
    }
}

// ---- The sale window ------------------------------------------------------------------------------------------------

TEST_F(TillTest, TwoTillsSellTheLastUnitOnlyOneGetsIt)
{
    auto a = saleWindow();
    auto b = saleWindow();
    QSqlDatabase other = set_->openAnother(QStringLiteral("till_b"));
    b->setConnection(other);
    for (auto *w : {a.get(), b.get()}) {
        vextest::click(w->BitBtn_new);
        search(w, "太阳镜");
        ASSERT_TRUE(w->ADOQ2->locate("material_id", "C1"));
        vextest::click(w->BitBtn3);
        EXPECT_EQ(w->Edit_dqsl->text(), "1"); // both saw the last unit
    }
    vextest::click(a->BitBtn_Add);
    vextest::click(b->BitBtn_Add);
    EXPECT_EQ(a->ADOQ3->recordCount(), 1);
    EXPECT_EQ(script().texts(), QStringList{"操作失败：出库数量大于库存数量,请重新填写！"});
    EXPECT_EQ(stockOf("C1"), "0");
    EXPECT_EQ(value("SELECT COUNT(*) FROM store_bill_list WHERE material_id = 'C1' AND bill_id IN "
                    "(SELECT bill_id FROM store_bill WHERE flag = '4')").toInt(), 1);
    // The refused till's number has no sale behind it.
    EXPECT_FALSE(value("SELECT 1 FROM store_bill WHERE bill_id = ?", {b->Edit_billno->text()}).isValid());
}

// A goods scanned again adds to its line inside the line's write, under the sale's lock: another till adding to the
// same line at once is counted too.
TEST_F(TillTest, TwoTillsAddingToOneLineBothCount)
{
    auto w = saleWindow();
    vextest::click(w->BitBtn_new);
    sell(w.get(), "B1", "2");
    const QString no = w->Edit_billno->text();
    ASSERT_EQ(w->ADOQ3->recordCount(), 1);
    bills::BillHeader h;
    h.billNo = no;
    h.partnerId = w->Edit_dwbh->text().trimmed();
    bills::BillLine l;
    l.materialId = QStringLiteral("B1");
    l.amount = *db::Decimal::parse(QStringLiteral("3"));
    l.unitPrice = *db::Decimal::parse(QStringLiteral("2.5"));
    l.unit = QStringLiteral("个");
    l.cbhsfs = QStringLiteral("0");
    {
        vextest::OtherWorkstation b(set_->spec(), [&](const QSqlDatabase &other) {
            till::SaleStore(other).callLine(till::Poster{kRoom, kCashier, QStringLiteral("002"), kMac}, h, l,
                                            bills::LineAction::AddToLine);
        });
        sell(w.get(), "B1", "1");
        EXPECT_EQ(b.failure(), QString());
    }
    EXPECT_EQ(script().texts(), QStringList());
    EXPECT_EQ(db::fmtNum(value("SELECT SUM(amount) FROM store_bill_list WHERE bill_id = ? AND material_id = 'B1'", {no})),
              "6");
    EXPECT_EQ(stockOf("B1"), "4");
    ASSERT_EQ(w->ADOQ3->recordCount(), 1);
    EXPECT_EQ(db::fmtNum(w->ADOQ3->value(QStringLiteral("amount"))), "6");
}

// Writes lock goods in one order, code order, whatever the order of a sale's lines. This till holds A1 (a line it has
// not committed yet) while another deletes a sale whose lines are B1 then A1; this till then sells B1 too. The
// deletion waits for A1 before it takes B1, so this till gets B1 at once, and both writes go through: taken in the
// lines' order, the deletion would hold B1 and wait for A1 while this till waited for B1, and the server would refuse
// one of them as a deadlock (PostgreSQL; SQLite's writer holds the whole file and the deletion waits for it).
TEST_F(TillTest, ASaleDeletedWhileAnotherTillSellsItsGoodsTakesThemInCodeOrder)
{
    const till::Poster here{kRoom, kCashier, QStringLiteral("001"), kMac};
    const till::Poster there{kRoom, kCashier, QStringLiteral("002"), kMac};
    const auto line = [](const char *goods, const char *qty) {
        bills::BillLine l;
        l.materialId = QString::fromLatin1(goods);
        l.amount = *db::Decimal::parse(QString::fromLatin1(qty));
        l.unitPrice = *db::Decimal::parse(QStringLiteral("2"));
        return l;
    };
    const auto sale = [](const char *no) {
        bills::BillHeader h;
        h.billNo = QString::fromLatin1(no);
        return h;
    };
    const till::SaleStore store(db());
    for (const char *goods : {"B1", "A1"}) // against code order
        store.callLine(here, sale("F1_4_1"), line(goods, "1"), bills::LineAction::Post);

    QString deletionFailed;
    std::atomic<bool> deletionDone = false;
    QString thisTillFailed;
    {
        db::Transaction tx(db());
        store.callLine(here, sale("F1_4_2"), line("A1", "2"), bills::LineAction::Post); // holds A1
        std::thread other([&] {
            const QString name = QStringLiteral("till_deleting");
            try {
                const QSqlDatabase c = db::open(set_->spec(), name);
                till::SaleStore(c).deleteSale(there, QStringLiteral("F1_4_1"));
            } catch (const db::Error &e) {
                deletionFailed = e.cause();
            }
            db::close(name);
            deletionDone = true;
        });
        // The deletion is waiting for A1 (PostgreSQL: a session waits on a lock; SQLite: for the file).
        if (vextest::onPostgres()) {
            const QSqlDatabase watch = set_->openAnother(QStringLiteral("watch"));
            bool waits = false;
            for (int i = 0; i < 200 && !waits && !deletionDone; ++i) {
                waits = db::scalar(watch, "SELECT COUNT(*) FROM pg_stat_activity WHERE datname = current_database() "
                                          "AND wait_event_type = 'Lock'")
                            .toInt() > 0;
                if (!waits)
                    QThread::msleep(20);
            }
            EXPECT_TRUE(waits);
        } else {
            QThread::msleep(300);
        }
        try {
            store.callLine(here, sale("F1_4_2"), line("B1", "3"), bills::LineAction::Post);
            tx.commit();
        } catch (const db::Error &e) {
            thisTillFailed = e.cause();
        }
        if (!thisTillFailed.isEmpty())
            tx.rollback();
        other.join();
    }
    EXPECT_EQ(thisTillFailed, QString());
    EXPECT_EQ(deletionFailed, QString());
    EXPECT_EQ(vextest::count(db(), "store_bill", "bill_id = 'F1_4_1'"), 0);
    EXPECT_EQ(vextest::count(db(), "store_bill_list", "bill_id = 'F1_4_2'"), 2);
    EXPECT_EQ(stockOf("A1"), "18");
    EXPECT_EQ(stockOf("B1"), "7");
    EXPECT_TRUE(accountsets::checkInvariants(db()).isEmpty()) << accountsets::checkInvariants(db()).join('\n').toStdString();
}

// The till over a PostgreSQL server of its own, which the test stops and starts again between two actions.
class TillRestartTest : public vextest::OnOwnServer<TillTest> {
protected:
    // After the restart the first action may say once that the connection was lost, nothing else.
    void expectAtMostTheLossSaid()
    {
        const QStringList said = script().texts();
        EXPECT_LE(said.size(), 1) << said.join('|').toStdString();
        for (const QString &t : said)
            EXPECT_TRUE(t.contains("与数据库服务器的连接已断开")) << t.toStdString();
        script().clear();
    }
    // Restarts the server, then clicks: a first click told of the loss is clicked again, and then nothing is said.
    void clickAfterRestart(QAbstractButton *button)
    {
        ASSERT_TRUE(server_->restart()) << server_->whyNot().toStdString();
        vextest::click(button);
        if (!script().texts().isEmpty()) {
            expectAtMostTheLossSaid();
            vextest::click(button);
        }
        EXPECT_TRUE(script().texts().isEmpty()) << script().texts().join('|').toStdString();
    }
};

TEST_F(TillRestartTest, AfterAServerRestartTheNextActionsWorkWithoutRestartingTheTill)
{
    auto w = saleWindow();
    vextest::click(w->BitBtn_new);
    sell(w.get(), "B1", "2");
    ASSERT_EQ(w->ADOQ3->recordCount(), 1);
    const QString no = w->Edit_billno->text();

    // A goods search (a grid query) after the restart.
    ASSERT_TRUE(server_->restart()) << server_->whyNot().toStdString();
    search(w.get(), "镜布");
    expectAtMostTheLossSaid();
    search(w.get(), "镜布");
    EXPECT_TRUE(script().texts().isEmpty()) << script().texts().join('|').toStdString();
    EXPECT_TRUE(w->ADOQ2->locate("material_id", "A1"));

    // A line posted after a restart: posted once, whether the first try was told of the loss or not.
    vextest::click(w->BitBtn3);
    vextest::type(w->Edit_cl_amount, "3");
    clickAfterRestart(w->BitBtn_Add);
    EXPECT_EQ(stockOf("A1"), "17");

    // 确认 after a restart settles the bill once.
    vextest::click(w->BitBtn_shenhe);
    vextest::type(w->Edit_sk, "40");
    clickAfterRestart(w->BitBtn_queding);
    EXPECT_EQ(value("SELECT jzflag FROM store_bill WHERE bill_id = ?", {no}).toString(), "1");
    EXPECT_EQ(value("SELECT COUNT(*) FROM store_bill_list WHERE bill_id = ?", {no}).toInt(), 2);
}

TEST_F(TillTest, ALostConnectionIsSaidAndTheNextActionWorksWithoutPostingTwice)
{
    auto w = saleWindow();
    vextest::click(w->BitBtn_new);
    sell(w.get(), "B1", "2");
    ASSERT_EQ(w->ADOQ3->recordCount(), 1);
    const QString no = w->Edit_billno->text();

    // The goods search (a grid query) right after the loss: said once, then it works again.
    vextest::loseConnection(db());
    search(w.get(), "镜布");
    EXPECT_TRUE(script().lastText().contains("与数据库服务器的连接已断开")) << script().lastText().toStdString();
    script().clear();
    search(w.get(), "镜布");
    EXPECT_TRUE(script().texts().isEmpty()) << script().texts().join('|').toStdString();
    EXPECT_TRUE(w->ADOQ2->locate("material_id", "A1"));

    // 确认 right after the loss: the cashier reads that the connection was lost, and nothing is settled.
    vextest::click(w->BitBtn_shenhe);
    vextest::type(w->Edit_sk, "10");
    vextest::loseConnection(db());
    script().clear();
    vextest::click(w->BitBtn_queding);
    EXPECT_TRUE(script().lastText().contains("与数据库服务器的连接已断开")) << script().lastText().toStdString();
    EXPECT_FALSE(script().hasText("收银金额有错误，请检查！"));
    EXPECT_NE(value("SELECT jzflag FROM store_bill WHERE bill_id = ?", {no}).toString(), "1");
    // The next 确认 settles it, once.
    script().clear();
    vextest::click(w->BitBtn_queding);
    EXPECT_TRUE(script().texts().isEmpty()) << script().texts().join('|').toStdString();
    EXPECT_EQ(value("SELECT jzflag FROM store_bill WHERE bill_id = ?", {no}).toString(), "1");
    EXPECT_EQ(db::Decimal::fromVariant(value("SELECT jzbfje FROM store_bill WHERE bill_id = ?", {no})).toString(), "5");

    // A line posted right after the loss is reported as not saved, and posted once when the cashier tries again.
    vextest::click(w->BitBtn_new);
    take(w.get(), "A1", "3");
    vextest::loseConnection(db());
    script().clear();
    vextest::click(w->BitBtn_Add);
    EXPECT_TRUE(script().lastText().contains("与数据库服务器的连接已断开")) << script().lastText().toStdString();
    EXPECT_EQ(stockOf("A1"), "20");
    script().clear();
    vextest::click(w->BitBtn_Add);
    EXPECT_TRUE(script().texts().isEmpty()) << script().texts().join('|').toStdString();
    EXPECT_EQ(stockOf("A1"), "17");
    EXPECT_EQ(value("SELECT COUNT(*) FROM store_bill_list WHERE material_id = 'A1' AND bill_id IN "
                    "(SELECT bill_id FROM store_bill WHERE flag = '4')").toInt(), 1);
}

// The line to the server goes after it has carried out a COMMIT and before the answer arrives (the till's
// connection runs through a relay that drops it then). The till says it cannot tell whether the sale was saved,
// reads the sale again, and a second press never posts the goods twice.
class TillCutLineTest : public TillTest {
protected:
    void SetUp() override
    {
        TillTest::SetUp();
        if (!vextest::onPostgres())
            GTEST_SKIP() << "PostgreSQL: only a server's answer can be lost";
        cutter_ = std::make_unique<vextest::LineCutter>(set_->spec().host, set_->spec().port);
        ASSERT_TRUE(cutter_->listening()) << cutter_->whyNot().toStdString();
        DM->ADOConnection = db::open(cutter_->through(set_->spec()), QStringLiteral("till_through_cutter"));
    }
    void TearDown() override
    {
        if (cutter_) {
            DM->ADOConnection = db();
            db::close(QStringLiteral("till_through_cutter"));
            cutter_.reset();
        }
        TillTest::TearDown();
    }
    // Clicks with the line to be cut after the COMMIT the click sends.
    void clickCut(QAbstractButton *button)
    {
        cutter_->cutAfterNextCommit();
        script().clear();
        vextest::click(button);
        EXPECT_TRUE(cutter_->cut());
        EXPECT_EQ(script().lastText(), kUnknown) << script().texts().join('|').toStdString();
    }
    QString amountOnSale(const QString &no, const QString &goods) const
    {
        return db::fmtNum(value("SELECT SUM(amount) FROM store_bill_list WHERE bill_id = ? AND material_id = ?",
                                {no, goods}));
    }
    const QString kUnknown = QStringLiteral("提交时与服务器的连接断开，无法确定是否已经保存，请重新查询单据后再操作");
    std::unique_ptr<vextest::LineCutter> cutter_;
};

TEST_F(TillCutLineTest, ALineWhoseCommitAnswerIsLostIsReadAgainAndNeverPostedTwice)
{
    auto w = saleWindow();
    vextest::click(w->BitBtn_new);
    sell(w.get(), "A1", "1"); // the sale and its number exist
    ASSERT_EQ(stockOf("B1"), "10");
    take(w.get(), "B1", "1");
    clickCut(w->BitBtn_Add);
    const QString no = w->Edit_billno->text();
    // Saved after all: the window shows the sale as stored, and the entry is empty.
    EXPECT_EQ(stockOf("B1"), "9");
    ASSERT_TRUE(w->ADOQ3->locate("material_id", "B1"));
    EXPECT_EQ(db::fmtNum(w->ADOQ3->value(QStringLiteral("amount"))), "1");
    EXPECT_TRUE(w->Edit_cl_bh->text().isEmpty());
    // The cashier presses again: the entry is empty, and nothing is posted.
    script().clear();
    vextest::click(w->BitBtn_Add);
    EXPECT_EQ(script().lastText(), "出库商品数量填写错误，请重新填写！");
    EXPECT_EQ(stockOf("B1"), "9");
    EXPECT_EQ(amountOnSale(no, "B1"), "1");

    // The server still away after the loss: the next action reads the sale first, and does nothing else until it
    // could.
    take(w.get(), "B1", "2");
    cutter_->refuseNewConnections(true);
    clickCut(w->BitBtn_Add);
    EXPECT_EQ(amountOnSale(no, "B1"), "3");
    script().clear();
    vextest::click(w->BitBtn_Add); // still away: said, nothing done
    EXPECT_TRUE(script().lastText().contains("重新连接没有成功")) << script().lastText().toStdString();
    cutter_->refuseNewConnections(false);
    take(w.get(), "B1", "2");
    script().clear();
    vextest::click(w->BitBtn_Add); // back: the sale is read again in place of the post
    EXPECT_EQ(script().texts(), QStringList{bills::kBillReadAgain});
    ASSERT_TRUE(w->ADOQ3->locate("material_id", "B1"));
    EXPECT_EQ(db::fmtNum(w->ADOQ3->value(QStringLiteral("amount"))), "3");
    EXPECT_EQ(amountOnSale(no, "B1"), "3");
    EXPECT_EQ(stockOf("B1"), "7");

    // A settlement whose answer is lost: the sale is settled once, and shown so when the cashier opens the payment.
    vextest::click(w->BitBtn_shenhe);
    vextest::type(w->Edit_sk, "50");
    clickCut(w->BitBtn_queding);
    EXPECT_EQ(value("SELECT jzflag FROM store_bill WHERE bill_id = ?", {no}).toString(), "1");
    EXPECT_FALSE(w->Panel1->isVisible());
    vextest::click(w->BitBtn_shenhe);
    EXPECT_FALSE(w->Edit_sk->isEnabled());
    EXPECT_EQ(w->Edit_ss->text(), w->Edit_ys->text());
}

// The line drops right after the COMMIT's answer reached the till, before the sale is read again: the line is saved,
// and the till says so; pressed again, 增加 reads the sale and posts nothing, so the sale holds one line of one and
// the stock went down by one.
TEST_F(TillCutLineTest, ALineSavedBeforeTheLineDroppedIsNeverReportedUnsaved)
{
    auto w = saleWindow();
    vextest::click(w->BitBtn_new);
    ASSERT_EQ(stockOf("B1"), "10");
    take(w.get(), "B1", "1");
    cutter_->cutAfterNextCommitAnswer();
    script().clear();
    vextest::click(w->BitBtn_Add);
    EXPECT_TRUE(cutter_->cut());
    EXPECT_EQ(script().texts(), QStringList{QString::fromUtf8(db::kSavedNotShown)});
    const QString no = w->Edit_billno->text();
    script().clear();
    vextest::click(w->BitBtn_Add);
    EXPECT_EQ(script().texts(), QStringList{bills::kBillReadAgain});
    EXPECT_EQ(amountOnSale(no, "B1"), "1");
    EXPECT_EQ(value("SELECT COUNT(*) FROM store_bill_list WHERE bill_id = ?", {no}).toInt(), 1);
    EXPECT_EQ(stockOf("B1"), "9");
    ASSERT_TRUE(w->ADOQ3->locate("material_id", "B1"));
    EXPECT_EQ(db::fmtNum(w->ADOQ3->value(QStringLiteral("amount"))), "1");
}

// The server ends the till's session because its transaction waited idle past the server's limit (here 1 s in place
// of the minute) before the line's COMMIT reached it (the relay keeps the COMMIT back): the server rolled the line back
// first. The till says that the server ended a transaction that waited a minute and that nothing was saved, never
// that it cannot tell; nothing is posted, and pressed again the line is posted once.
TEST_F(TillCutLineTest, ALineWhoseSessionTheServerEndedBeforeItsCommitIsNotSavedAndPostsOnceAgain)
{
    auto w = saleWindow();
    vextest::click(w->BitBtn_new);
    sell(w.get(), "A1", "1"); // the sale and its number exist
    const QString no = w->Edit_billno->text();
    ASSERT_EQ(stockOf("B1"), "10");
    db::scalar(DM->ADOConnection, "SELECT set_config('idle_in_transaction_session_timeout', '1000', false)");
    take(w.get(), "B1", "1");
    cutter_->holdAtNextCommit();
    script().clear();
    vextest::click(w->BitBtn_Add);
    EXPECT_TRUE(cutter_->held());
    EXPECT_EQ(script().texts(), QStringList{QStringLiteral("数据库服务器结束了一个等待超过一分钟的事务，本次操作没有完成，"
                                                           "也没有保存任何数据；再次操作时将重新连接。")});
    EXPECT_EQ(stockOf("B1"), "10");
    EXPECT_EQ(amountOnSale(no, "B1"), "");
    // Pressed again, on a session opened anew (with the minute's limit back): the line is posted once.
    if (w->Edit_cl_bh->text().isEmpty())
        take(w.get(), "B1", "1");
    script().clear();
    vextest::click(w->BitBtn_Add);
    EXPECT_TRUE(script().texts().isEmpty()) << script().texts().join('|').toStdString();
    EXPECT_EQ(stockOf("B1"), "9");
    EXPECT_EQ(amountOnSale(no, "B1"), "1");
    EXPECT_EQ(db::scalar(DM->ADOConnection, "SELECT current_setting('idle_in_transaction_session_timeout')").toString(),
              "1min");
}

TEST_F(TillTest, LineChecksComeBeforeTheNumberAndAnEmptyNumberNeverPosts)
{
    auto w = saleWindow();
    vextest::click(w->BitBtn_new);
    const QVariant counter = value("SELECT next_no FROM bill_no_seq WHERE tbl = 'store_bill'");
    struct Case {
        const char *qty, *price;
        QString message;
    };
    const Case cases[] = {
        {"0", "10", "出库商品数量填写错误，请重新填写！"},
        {"", "10", "出库商品数量填写错误，请重新填写！"},
        {"1.2.3", "10", "出库商品数量填写错误，请重新填写！"},
        {"1", "", "商品单价不能为空,请重新填写！"},
        {"1", "1..5", "商品单价填写错误，请重新填写！"},
        // A barcode scanned into the quantity box: its money would leave the range.
        {"6901234567890", "270", db::Decimal::lineMoneyText("6901234567890", "270")},
        {"99999999999", "99999", db::Decimal::lineMoneyText("99999999999", "99999")},
        {"123456789012345", "10", "出库商品数量填写错误，请重新填写！"},
        {"1", "999999999999999", "商品单价填写错误，请重新填写！"},
        {"1", "\xEF\xBC\x91\xEF\xBC\x92", "商品单价填写错误，请重新填写！"}, // full-width "１２"
    };
    for (const Case &c : cases) {
        search(w.get(), "A1");
        vextest::click(w->BitBtn3);
        w->Edit_cl_amount->setText(QString::fromUtf8(c.qty));
        w->Edit_cl_dj->setText(QString::fromUtf8(c.price));
        vextest::click(w->BitBtn_Add);
        EXPECT_EQ(script().lastText(), c.message) << c.qty << " " << c.price;
    }
    vextest::type(w->Edit_cl_name, "");
    w->clearchild();
    w->Edit_cl_amount->setText("1");
    vextest::click(w->BitBtn_Add);
    EXPECT_EQ(script().lastText(), "商品不能为空,请重新填写！");
    EXPECT_EQ(w->Edit_billno->text(), "");
    EXPECT_EQ(value("SELECT next_no FROM bill_no_seq WHERE tbl = 'store_bill'"), counter);

    // No company id: no number, nothing posted.
    vextest::seed(db(), "UPDATE factory_info SET factory_id = '' WHERE id = 1");
    sell(w.get(), "A1", "1");
    EXPECT_EQ(script().lastText(), "单位基本信息表中没有填写单位编号，请先填写完整！");
    EXPECT_EQ(w->Edit_billno->text(), "");
    EXPECT_EQ(vextest::count(db(), "store_bill", "flag = '4'"), 0);
    EXPECT_EQ(stockOf("A1"), "20");
}

// A goods scanned or picked again adds to its line: three scans of one goods and one of another give quantities 3
// and 1, with totals and stock to match; a pick with a quantity adds that quantity, within the room's stock.
TEST_F(TillTest, ScanningAGoodsAgainAddsToItsLine)
{
    auto w = saleWindow();
    vextest::click(w->BitBtn_new);
    for (const char *code : {"690001", "690002", "690001", "690001"})
        scan(w.get(), QString::fromLatin1(code));
    ASSERT_EQ(w->ADOQ3->recordCount(), 2);
    const QString no = w->Edit_billno->text();
    const auto line = [&](const char *goods, const char *column) {
        return db::fmtNum(value(QStringLiteral("SELECT %1 FROM store_bill_list_pchz WHERE bill_id = ? AND material_id = ?")
                                    .arg(QLatin1String(column)),
                                {no, QString::fromLatin1(goods)}));
    };
    EXPECT_EQ(line("A1", "amount"), "3");
    EXPECT_EQ(line("A1", "fact_money"), "30");
    EXPECT_EQ(line("B1", "amount"), "1");
    EXPECT_EQ(db::fmtNum(value("SELECT SUM(fact_money) FROM store_bill_list WHERE bill_id = ?", {no})), "32.5");
    EXPECT_EQ(stockOf("A1"), "17");
    EXPECT_EQ(stockOf("B1"), "9");

    sell(w.get(), "A1", "2");
    EXPECT_EQ(line("A1", "amount"), "5");
    EXPECT_EQ(stockOf("A1"), "15");
    sell(w.get(), "A1", "16"); // more than the 15 left
    EXPECT_EQ(script().lastText(), "操作失败：出库数量大于库存数量,请重新填写！");
    EXPECT_EQ(line("A1", "amount"), "5");
    EXPECT_EQ(stockOf("A1"), "15");
}

// A goods sold again adds to its line: the line's new quantity and money are stored exactly, or the line is refused
// in words before it is posted. SQLite cannot keep 3 × 393800063565.48 to its last decimal; PostgreSQL can.
TEST_F(TillTest, ALineAddedToIsStoredExactlyOrRefusedBeforeItIsPosted)
{
    goods("G1", "镜架", "JJ-9", "副", "393800063565.48", "690019");
    stock("G1", "10");
    auto w = saleWindow();
    vextest::click(w->BitBtn_new);
    sell(w.get(), "G1", "1");
    const QString no = w->Edit_billno->text();
    const auto line = [&](const char *column) {
        return db::Decimal::fromVariant(
                   value(QStringLiteral("SELECT %1 FROM store_bill_list_pchz WHERE bill_id = ? AND material_id = 'G1'")
                             .arg(QLatin1String(column)),
                         {no}))
            .toString();
    };
    const auto total = [&] {
        return db::Decimal::fromVariant(value("SELECT total_money FROM store_bill WHERE bill_id = ?", {no})).toString();
    };
    ASSERT_EQ(line("fact_money"), "393800063565.48") << script().texts().join('|').toStdString();
    script().clear();
    sell(w.get(), "G1", "2");
    if (engine() != db::Engine::SQLite) {
        EXPECT_EQ(script().messages().size(), 0) << script().texts().join('|').toStdString();
        EXPECT_EQ(line("amount"), "3");
        EXPECT_EQ(line("fact_money"), "1181400190696.44");
        EXPECT_EQ(total(), "1181400190696.44");
        EXPECT_EQ(stockOf("G1"), "7");
        return;
    }
    ASSERT_EQ(script().messages().size(), 1) << script().texts().join('|').toStdString();
    EXPECT_EQ(script().messages().last().text,
              "本条明细加上已有数量后的总金额“1181400190696.44”位数太多：SQLite 数据库不能精确保存它的最后一位小数，"
              "请减少位数后重新输入！");
    EXPECT_EQ(script().messages().last().caption, ui::kInfo);
    EXPECT_EQ(w->focusWidget(), w->Edit_cl_amount);
    EXPECT_EQ(line("amount"), "1");
    EXPECT_EQ(line("fact_money"), "393800063565.48");
    EXPECT_EQ(total(), "393800063565.48");
    EXPECT_EQ(stockOf("G1"), "9");
}

// A sale line whose own money fits but that takes the sale's total, or the room's retail of the account year, past
// the range of a number is refused before it is posted, naming the figure, in an information box on the quantity
// box; the sale, its lines and the stock stay as they were.
TEST_F(TillTest, ASaleLineTakingTheTotalOrTheYearsRetailPastTheRangeIsRefused)
{
    const QString year = value("SELECT curryear FROM factory_info ORDER BY id").toString();
    goods("T1", "镜架", "JJ-1", "副", "9999999", "690011");
    goods("T2", "镜架", "JJ-2", "副", "9999999", "690012");
    goods("R1", "镜绳", "JS-1", "根", "1", "690013");
    stock("T1", "9999999");
    stock("T2", "9999999");
    int posted = 0;
    const auto post = [&](const char *proc, const char *qty, const char *price, const QString &date) {
        const vextest::Seeding seeding(db());
        db::ProcCall::of(QLatin1String(proc))
            .set("@bill_id", QStringLiteral("EARLIER%1").arg(++posted))
            .set("@kfbm", kRoom)
            .set("@dwbh", QLatin1String(proc) == QLatin1String("jxc_cgrk1") ? "S1" : "200000001")
            .set("@jsr", "op")
            .set("@user_id", "admin")
            .set("@input_date", date + " 00:00:00")
            .set("@ycl", "R1")
            .set("@shuliang", QLatin1String(qty))
            .set("@jj", QLatin1String(price))
            .set("@flag1", "0")
            .run(db());
    };
    // The room sold as much of R1 as a number holds this year, and holds 1 received the year before.
    post("jxc_cgrk1", "99999999999999", "0.0001", year + "-01-05");
    post("jxc_spls1", "99999999999999", "0", year + "-01-06");
    post("jxc_cgrk1", "1", "0.0001", QString::number(year.toInt() - 1) + "-06-01");
    struct Case {
        const char *what, *first, *goods; // first: a line sold before, none when empty
        QString text;
    };
    const Case cases[] = {
        {"the sale's total", "T1", "T2",
         "本单总金额99999980000001,增加本条明细后超出范围，总金额的绝对值不能超过 99999999999999.99，操作中止！"},
        {"the year's retail", "", "R1",
         "*西湖店*库房现有产品本年零售99999999999999,出库后本年零售超出范围，绝对值不能超过 99999999999999.9999，"
         "操作中止！"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto w = saleWindow();
        vextest::click(w->BitBtn_new);
        if (*c.first)
            sell(w.get(), QString::fromLatin1(c.first), QStringLiteral("9999999"));
        const QString no = w->Edit_billno->text();
        const int lines = vextest::count(db(), "store_bill_list", "bill_id = ?", {no});
        const QString stockBefore = stockOf(QString::fromLatin1(c.goods));
        script().clear();
        sell(w.get(), QString::fromLatin1(c.goods), *c.first ? QStringLiteral("9999999") : QStringLiteral("1"));
        ASSERT_EQ(script().messages().size(), 1) << script().texts().join('|').toStdString();
        EXPECT_EQ(script().messages().last().text, c.text);
        EXPECT_EQ(script().messages().last().caption, ui::kInfo);
        EXPECT_EQ(w->focusWidget(), w->Edit_cl_amount);
        EXPECT_EQ(vextest::count(db(), "store_bill_list", "bill_id = ?", {no}), lines);
        EXPECT_EQ(stockOf(QString::fromLatin1(c.goods)), stockBefore);
        EXPECT_TRUE(accountsets::checkInvariants(db()).isEmpty())
            << accountsets::checkInvariants(db()).join('\n').toStdString();
    }
}

TEST_F(TillTest, TheTenderedBoxTakesWhatAnAmountHoldsWithoutAMessagePerKey)
{
    auto w = saleWindow();
    vextest::click(w->BitBtn_new);
    sell(w.get(), "A1", "1");
    vextest::click(w->BitBtn_shenhe);
    w->Edit_sk->clear();
    QTest::keyClicks(w->Edit_sk, QStringLiteral("1234567890123456.789"));
    EXPECT_EQ(w->Edit_sk->text(), QStringLiteral("12345678901234.78"));
    EXPECT_TRUE(script().texts().isEmpty()) << script().texts().join('|').toStdString();
    vextest::click(w->BitBtn_queding);
    EXPECT_EQ(value("SELECT jzflag FROM store_bill WHERE bill_id = ?", {w->Edit_billno->text()}).toString(), "1");
}

// A room's stock past 2^31 shows whole in the search list's 当前库存 and in the 当前数量 box of the goods taken.
TEST_F(TillTest, AStockPast32BitsShowsWholeInTheListAndTheStockBox)
{
    goods("D1", "隐形镜片", "YX-4", "片", "1", "690004");
    stock("D1", "3000000000");
    auto w = saleWindow();
    vextest::click(w->BitBtn_new);
    search(w.get(), "D1");
    ASSERT_TRUE(w->ADOQ2->locate(QStringLiteral("material_id"), QStringLiteral("D1")));
    EXPECT_EQ(w->DBGridEh2->cellText(w->ADOQ2->currentRow(), 3), "3000000000");
    vextest::click(w->BitBtn3);
    EXPECT_EQ(w->Edit_dqsl->text(), "3000000000");
}

TEST_F(TillTest, ModifyKeepsTheLinePriceAndTheProcedureJudgesTheStock)
{
    auto w = saleWindow();
    vextest::click(w->BitBtn_new);
    search(w.get(), "A1");
    vextest::click(w->BitBtn3);
    vextest::type(w->Edit_cl_amount, "2");
    vextest::type(w->Edit_cl_dj, "9"); // a price agreed at the counter
    vextest::click(w->BitBtn_Add);
    ASSERT_EQ(w->ADOQ3->recordCount(), 1);
    selectLine(w.get(), "A1");
    emit w->DBGridEh4->doubleClicked();
    EXPECT_EQ(w->Edit_cl_dj->text(), "9");
    EXPECT_EQ(w->Edit_dqsl->text(), "18");
    // 18 left + 2 on the line: 20 can be sold, 21 cannot.
    struct Case {
        const char *qty;
        bool posted;
    };
    for (const Case c : {Case{"21", false}, Case{"20", true}}) {
        selectLine(w.get(), "A1");
        emit w->DBGridEh4->doubleClicked();
        vextest::type(w->Edit_cl_amount, QString::fromLatin1(c.qty));
        vextest::click(w->BitBtn_Add);
        EXPECT_EQ(db::fmtNum(value("SELECT amount FROM store_bill_list_pchz WHERE material_id = 'A1' AND bill_id = ?",
                                   {w->Edit_billno->text()})),
                  c.posted ? QString::fromLatin1(c.qty) : QStringLiteral("2"));
        EXPECT_EQ(db::fmtNum(value("SELECT unit_price FROM store_bill_list_pchz WHERE material_id = 'A1'")), "9");
    }
    EXPECT_TRUE(script().hasText("操作失败：出库数量大于库存数量,请重新填写！"));
    EXPECT_EQ(stockOf("A1"), "0");
    // Modify mode on one line, the grid moved to another: refused.
    sell(w.get(), "B1", "1");
    selectLine(w.get(), "B1");
    emit w->DBGridEh4->doubleClicked();
    selectLine(w.get(), "A1");
    vextest::click(w->BitBtn_Add);
    EXPECT_EQ(script().lastText(),
              "你要修改的内容不是当前记录，请从明细列表中双击选择要修改的记录，然后再操作！！！");
}

TEST_F(TillTest, ASettledSaleRefusesEveryChangeAndIsNotRestamped)
{
    auto w = saleWindow();
    vextest::click(w->BitBtn_new);
    sell(w.get(), "A1", "2");
    sell(w.get(), "B1", "2");
    const QString no = w->Edit_billno->text();
    // Short by a cent: refused, nothing stored.
    pay(w.get(), "24.99");
    EXPECT_EQ(script().lastText(), "收银金额有错误，请检查！");
    EXPECT_EQ(w->Edit_ss->text(), "0");
    EXPECT_NE(value("SELECT jzflag FROM store_bill WHERE bill_id = ?", {no}).toString(), "1");
    vextest::type(w->Edit_sk, "25");
    vextest::click(w->BitBtn_queding);
    EXPECT_EQ(w->Edit_zl->text(), "0");
    vextest::seed(db(), "UPDATE store_bill SET sh_date = '2026-01-01 08:00:00' WHERE bill_id = ?", {no});
    const QStringList before = [&] {
        QStringList rows;
        db::Result q = db::exec(db(), "SELECT material_id, amount FROM store_bill_list ORDER BY id");
        while (q.next())
            rows << q.value(0).toString() + ":" + db::fmtNum(q.value(1));
        return rows;
    }();

    script().clear();
    sell(w.get(), "C1", "1"); // a new line
    selectLine(w.get(), "A1");
    emit w->DBGridEh4->doubleClicked();
    vextest::type(w->Edit_cl_amount, "1"); // a changed line
    vextest::click(w->BitBtn_Add);
    selectLine(w.get(), "A1");
    vextest::click(w->BitBtn_Del);
    vextest::click(w->BitBtn_del_all);
    const QStringList texts = script().texts();
    ASSERT_EQ(texts.size(), 4) << texts.join('|').toStdString();
    EXPECT_TRUE(texts[0].contains("已审核")) << texts[0].toStdString();
    EXPECT_TRUE(texts[1].contains("已审核")) << texts[1].toStdString();
    EXPECT_EQ(texts[2], "本单据已经自动审核，无法删除");
    EXPECT_EQ(texts[3], "本单据已经自动审核，无法删除");
    // 收银 and 确认 again: shown as paid, not stamped again.
    vextest::click(w->BitBtn_shenhe);
    EXPECT_FALSE(w->Edit_sk->isEnabled());
    EXPECT_EQ(w->Edit_sk->text(), "25");
    vextest::click(w->BitBtn_queding);
    EXPECT_EQ(value("SELECT sh_date FROM store_bill WHERE bill_id = ?", {no}).toString(), "2026-01-01 08:00:00");
    QStringList after;
    db::Result q = db::exec(db(), "SELECT material_id, amount FROM store_bill_list ORDER BY id");
    while (q.next())
        after << q.value(0).toString() + ":" + db::fmtNum(q.value(1));
    EXPECT_EQ(after, before);
    EXPECT_EQ(stockOf("C1"), "1");

    // Loaded from the list, the settled sale has its entry buttons locked.
    auto other = saleWindow();
    other->LoadBill(no);
    EXPECT_FALSE(other->BitBtn_Add->isEnabled());
    EXPECT_FALSE(other->BitBtn_Del->isEnabled());
    EXPECT_FALSE(other->BitBtn_del_all->isEnabled());
    EXPECT_TRUE(other->BitBtn_shenhe->isEnabled());
}

TEST_F(TillTest, TheSaleStoreRefusesAndWritesNothing)
{
    const till::SaleStore store(db());
    const till::Poster poster{kRoom, kCashier, QStringLiteral("001"), kMac};
    auto w = saleWindow();
    vextest::click(w->BitBtn_new);
    sell(w.get(), "A1", "2");
    const QString no = w->Edit_billno->text();
    const auto header = store.header(no);
    ASSERT_TRUE(header);

    // More than the room holds: the quantity box is the one to correct.
    bills::BillLine line;
    line.materialId = QStringLiteral("C1");
    line.amount = *db::Decimal::parse("5");
    line.unitPrice = *db::Decimal::parse("199");
    const db::Refusal shortStock =
        vextest::refusalOf([&] { store.callLine(poster, *header, line, bills::LineAction::Post); });
    EXPECT_EQ(shortStock.text(), "操作失败：出库数量大于库存数量,请重新填写！");
    EXPECT_EQ(shortStock.focus(), "Edit_cl_amount");
    EXPECT_EQ(stockOf("C1"), "1");

    // Tendered below the stored lines: refused with the stored due, nothing stamped.
    try {
        store.settle(no, *db::Decimal::parse("19"), kCashier, QStringLiteral("王芳"));
        ADD_FAILURE() << "a short tender was settled";
    } catch (const till::ShortTender &r) {
        EXPECT_EQ(r.due().toString(), "20");
        EXPECT_EQ(r.focus(), "Edit_sk");
    }
    EXPECT_NE(value("SELECT jzflag FROM store_bill WHERE bill_id = ?", {no}).toString(), "1");

    // No such sale: neither settled nor deleted.
    const db::Decimal due = *db::Decimal::parse("20");
    EXPECT_EQ(vextest::refusalOf([&] { store.settle("NONE", due, kCashier, QStringLiteral("王芳")); }).text(),
              "单据不存在,无法收银！");
    EXPECT_EQ(vextest::refusalOf([&] { store.deleteSale(poster, "NONE"); }).text(), "单据不存在,没有可删除的内容！");

    // A settled sale keeps its lines and its stock.
    EXPECT_FALSE(store.settle(no, due, kCashier, QStringLiteral("王芳")).before);
    EXPECT_TRUE(store.settle(no, due, kCashier, QStringLiteral("王芳")).before);
    EXPECT_EQ(vextest::refusalOf([&] { store.deleteSale(poster, no); }).text(), "本单据已经自动审核，无法删除");
    EXPECT_EQ(vextest::count(db(), "store_bill_list", "bill_id = ?", {no}), 1);
    EXPECT_EQ(stockOf("A1"), "18");
}

TEST_F(TillTest, TheReceiptNamesTheSalesRoomAndItsTime)
{
    auto w = saleWindow();
    vextest::click(w->BitBtn_new);
    sell(w.get(), "A1", "1");
    const QString no = w->Edit_billno->text();
    const auto receipt = [&] {
        report::Report r;
        EXPECT_TRUE(r.load(sys::programPath(QStringLiteral("printtable/ceshi.frf"))));
        w->PrepareReceipt(r);
        return std::pair{r.variable(QStringLiteral("var_shop")).toString(), r.variable(QStringLiteral("var_rq")).toString()};
    };
    const auto [shop, time] = receipt();
    EXPECT_EQ(shop, "西湖店");
    EXPECT_TRUE(time.startsWith(value("SELECT input_date FROM store_bill WHERE bill_id = ?", {no}).toString().left(10)))
        << time.toStdString();
    // A room row that is gone: the receipt names the till's room.
    vextest::seed(db(), "DELETE FROM storeroom WHERE room_id = ?", {kRoom});
    EXPECT_EQ(receipt().first, kRoom);
}

TEST_F(TillTest, DeletingLinesAndSales)
{
    auto w = saleWindow();
    vextest::click(w->BitBtn_new);
    // Nothing to delete yet.
    vextest::click(w->BitBtn_del_all);
    EXPECT_EQ(script().lastText(), "单据不存在,没有可删除的内容！");
    sell(w.get(), "A1", "3");
    sell(w.get(), "B1", "1");
    const QString no = w->Edit_billno->text();
    selectLine(w.get(), "B1");
    script().answer(true);
    vextest::click(w->BitBtn_Del);
    EXPECT_EQ(w->ADOQ3->recordCount(), 1);
    EXPECT_EQ(stockOf("B1"), "10");
    // Another window deletes the sale first: this one is told, not congratulated.
    auto other = saleWindow();
    other->LoadBill(no);
    script().answer(true);
    vextest::click(other->BitBtn_del_all);
    EXPECT_EQ(script().lastText(), "删除成功!");
    EXPECT_EQ(stockOf("A1"), "20");
    EXPECT_EQ(vextest::count(db(), "store_bill_list", "bill_id = ?", {no}), 0);
    vextest::click(w->BitBtn_del_all);
    EXPECT_EQ(script().lastText(), "单据不存在,没有可删除的内容！");
}

TEST_F(TillTest, ABillOfAnotherKindUnderTheSaleNumberIsLeftAlone)
{
    // What the till could change: the header under the number, its lines and the room's stock.
    const auto snapshot = [&](const QString &no) {
        QStringList out;
        db::Result h = db::exec(db(),
                                "SELECT flag, kclx, COALESCE(jzflag, ''), COALESCE(sh_czybh, ''), total_money, "
                                "row_version FROM store_bill WHERE bill_id = ?",
                                {no});
        while (h.next())
            out << QStringList{h.value(0).toString(), h.value(1).toString(), h.value(2).toString(),
                               h.value(3).toString(), db::fmtNum(h.value(4)), h.value(5).toString()}
                       .join('|');
        for (const char *table : {"store_bill_list", "store_bill_list_pchz"}) {
            db::Result l = db::exec(
                db(), QString("SELECT material_id, amount FROM %1 WHERE bill_id = ? ORDER BY id").arg(table), {no});
            while (l.next())
                out << QString(table) + ':' + l.value(0).toString() + ':' + db::fmtNum(l.value(1));
        }
        return out << stockOf("A1") << stockOf("B1");
    };
    // The sale's number comes to be held by a bill of another movement type of its kind code, or of another kind.
    const std::pair<const char *, const char *> others[] = {{"4", "LT"}, {"9", "LT"}};
    for (const auto &[flag, kclx] : others) {
        SCOPED_TRACE(flag);
        auto w = saleWindow();
        vextest::click(w->BitBtn_new);
        sell(w.get(), "A1", "2");
        const QString no = w->Edit_billno->text();
        vextest::seed(db(), "UPDATE store_bill SET flag = ?, kclx = ? WHERE bill_id = ?", {flag, kclx, no});
        const QStringList before = snapshot(no);
        const QString refusal = bills::otherKindText(no);

        script().clear();
        sell(w.get(), "B1", "1");
        EXPECT_EQ(script().lastText(), refusal);
        selectLine(w.get(), "A1");
        script().answer(true);
        vextest::click(w->BitBtn_Del);
        EXPECT_EQ(script().lastText(), refusal);
        vextest::click(w->BitBtn_del_all);
        EXPECT_EQ(script().lastText(), "单据不存在,没有可删除的内容！");
        pay(w.get(), "100");
        EXPECT_EQ(script().lastText(), refusal);
        EXPECT_EQ(snapshot(no), before);

        auto other = saleWindow();
        other->LoadBill(no);
        EXPECT_EQ(other->Edit_billno->text(), QString());
        EXPECT_EQ(other->ADOQ3->recordCount(), 0);
        script().clear();
    }
}

TEST_F(TillTest, OwnSalesListAndLoadingASaleWhoseCustomerIsGone)
{
    auto w = saleWindow();
    vextest::click(w->BitBtn_new);
    sell(w.get(), "A1", "1");
    const QString mine = w->Edit_billno->text();
    pay(w.get(), "10");
    vextest::click(w->BitBtn_new);
    sell(w.get(), "B1", "2");
    const QString open = w->Edit_billno->text();
    // A sale of another terminal of the same cashier is not listed.
    ctx_.PosId = QStringLiteral("002");
    vextest::click(w->BitBtn_new);
    sell(w.get(), "B1", "1");
    const QString elsewhere = w->Edit_billno->text();
    ctx_.PosId = QStringLiteral("001");

    // Right after start-up the period runs from now to now, which holds none of the earlier sales.
    vextest::seed(db(), "UPDATE store_bill SET input_date = ? WHERE flag = '4'",
                  {QDateTime::currentDateTime().addSecs(-3600).toString("yyyy-MM-dd HH:mm:ss")});
    w->shown();
    vextest::click(w->BitBtn_query);
    EXPECT_EQ(w->ADOQ_cx->recordCount(), 0);
    vextest::choose(w.get(), "ComboBox_sjd", "一周");
    struct Case {
        QString state, number;
        QStringList bills;
    };
    const Case cases[] = {
        {"全部", "", {mine, open}},
        {"已审核", "", {mine}},
        {"未审核", "", {open}},
        {"", open.right(3), {open}},
        {"", "%", {}},
    };
    for (const Case &c : cases) {
        w->ComboBox_zhuangtai->setCurrentIndex(w->ComboBox_zhuangtai->findText(c.state));
        vextest::type(w->Edit_cx_bill_id, c.number);
        vextest::click(w->BitBtn_query);
        QStringList got;
        for (int i = 0; i < w->ADOQ_cx->recordCount(); ++i)
            got << w->ADOQ_cx->value(i, "bill_id").toString();
        got.sort();
        QStringList want = c.bills;
        want.sort();
        EXPECT_EQ(got, want) << c.state.toStdString() << " " << c.number.toStdString();
        EXPECT_FALSE(got.contains(elsewhere));
    }

    // The walk-in customer's row is gone: the sale still loads with its lines.
    vextest::seed(db(), "DELETE FROM provider WHERE provider_id = '200000001'");
    w->ComboBox_zhuangtai->setCurrentIndex(w->ComboBox_zhuangtai->findText("未审核"));
    vextest::type(w->Edit_cx_bill_id, "");
    vextest::click(w->BitBtn_query);
    ASSERT_EQ(w->ADOQ_cx->recordCount(), 1);
    w->DBGridEh5->setCurrentRow(0);
    emit w->DBGridEh5->doubleClicked();
    EXPECT_EQ(w->Edit_billno->text(), open);
    EXPECT_EQ(w->ADOQ3->recordCount(), 1);
    EXPECT_TRUE(w->BitBtn_Add->isEnabled());
}

// ---- Workstation file ---------------------------------------------------------------------------------------------

TEST_F(TillTest, WorkstationSettingsAreBoundAndKeepNoPassword)
{
    QSqlDatabase ws = workstation();
    vextest::seed(ws, "UPDATE jxc_jbxx SET tmcode = 'secret' WHERE id = 1");
    till::Settings s = reachable();
    s.roomName = QStringLiteral("O'Brien店 --");
    s.lxr = QStringLiteral("a'; DELETE FROM zhb; --");
    ASSERT_EQ(till::saveBasic(ws, s, "2026-02-02 10:00:00"), 1);
    const auto back = till::readSettings(ws);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->roomName, s.roomName);
    EXPECT_EQ(back->lxr, s.lxr);
    EXPECT_EQ(db::scalar(ws, "SELECT tmcode FROM jxc_jbxx").toString(), "");
    EXPECT_TRUE(till::isComplete(*back));
    // A set name that is no set name is refused before anything is opened.
    s.zhangtaoDb = QStringLiteral("../etc/x");
    EXPECT_THROW(till::serverSpec(s), db::Error);
    // The first start fills only a blank row.
    const till::FirstStart kept = till::setUpFirstStart(ws, "Driver=QSQLITE;Database=data/gzjxc.sqlite");
    EXPECT_FALSE(kept.setUp);
    EXPECT_FALSE(kept.setFilled);
    EXPECT_EQ(kept.why, "");
    EXPECT_EQ(till::readSettings(ws)->roomName, s.roomName);
    ws = QSqlDatabase();
    db::close("ws_test");
}

// The first start of a blank workstation takes the shop K03 西湖店 of the set the back office opens when that set is
// the demo set; on any other set, or a demo set without that shop, it fills in the set and leaves the room and the
// terminal to the settings window, saying why.
TEST_F(TillTest, FirstStartTakesTheShopOfTheDemoSetOnly)
{
    FirstStartSets sets;
    QSqlDatabase ws = workstation();
    const auto blank = [&] {
        vextest::seed(ws, "UPDATE jxc_jbxx SET server_ip = '', zhangtao_name = '', zhangtao_db = '', room_id = '', "
                          "room_name = '', pos_id = '', db_driver = '', db_port = NULL, db_user = '' WHERE id = 1");
    };
    struct Case {
        QString current, renameShop;
        bool setUp;
        QString name, room, pos, why;
    };
    const Case cases[] = {
        {sets.demo, QString(), true, QStringLiteral("演示帐套"), QStringLiteral("K03"), QStringLiteral("001"), QString()},
        // A room named as the demo's shop does not make a set the demo set.
        {sets.own, QString(), false, QStringLiteral("一号帐套"), QString(), QString(),
         QStringLiteral("本机还没有设置，已填入后台的当前帐套“一号帐套”（%1）；它不是演示帐套").arg(sets.own)},
        {sets.demo, QStringLiteral("东门店"), false, QStringLiteral("演示帐套"), QString(), QString(),
         QStringLiteral("本机还没有设置，已填入后台的当前帐套“演示帐套”（%1）；这是演示帐套，但其中没有门店 K03 西湖店")
             .arg(sets.demo)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.current + c.renameShop).toStdString());
        sets.catalogue->use(c.current);
        if (!c.renameShop.isEmpty())
            sets.exec(c.current, "UPDATE storeroom SET room_name = ? WHERE room_id = 'K03'", {c.renameShop});
        blank();
        const till::FirstStart first = till::setUpFirstStart(ws, sets.link());
        EXPECT_EQ(first.setUp, c.setUp);
        EXPECT_EQ(first.setFilled, !c.setUp);
        EXPECT_TRUE(first.why.startsWith(c.why)) << first.why.toStdString();
        EXPECT_EQ(first.why.isEmpty(), c.why.isEmpty());
        const auto s = till::readSettings(ws);
        ASSERT_TRUE(s);
        EXPECT_EQ(s->zhangtaoDb, c.current);
        EXPECT_EQ(s->zhangtaoName, c.name);
        EXPECT_EQ(s->roomId, c.room);
        EXPECT_EQ(s->posId, c.pos);
        EXPECT_EQ(till::isComplete(*s), c.setUp);
        sets.expectReaches(*s, c.current);
    }
    ws = QSqlDatabase();
    db::close("ws_test");
}

TEST_F(TillTest, LocalAccountsKeepDigestsAndOldFilesAreConverted)
{
    // A file of the old layout with a password as typed.
    const QString path = folder_->file("DATABASE/old.sqlite");
    QDir().mkpath(QFileInfo(path).absolutePath());
    {
        QSqlDatabase old = db::open(QStringLiteral("Driver=QSQLITE;Database=") + path, "old_ws");
        vextest::seed(old, "CREATE TABLE zhb (operid TEXT PRIMARY KEY CHECK (length(operid) <= 8), "
                      "opername TEXT CHECK (length(opername) <= 10), PSWD TEXT CHECK (length(PSWD) <= 8))");
        vextest::seed(old, "INSERT INTO zhb VALUES ('01', '店长', 'pw1 ')");
    }
    db::close("old_ws");
    QSqlDatabase ws = localfiles::openWorkstation("ws_old", path);
    EXPECT_EQ(db::scalar(ws, "SELECT PSWD FROM zhb WHERE operid = '01'").toString(), sys::MD5Hex("pw1"));
    ws = QSqlDatabase();
    db::close("ws_old");

    // The window: a new id adds, a known id replaces name and password; the grid never shows a password.
    DM->ADOConn_access = localfiles::openWorkstation(TDM::accessConnectionName());
    till::TForm_zhgl z;
    z.show();
    EXPECT_EQ(z.DBGrid1->columnIndex("PSWD"), -1);
    struct Step {
        const char *id, *name, *pw, *pw2, *message;
    };
    const Step steps[] = {
        {"02", "收银员", "abc", "abc", "保存成功！"},
        {"02", "收银二", "xyz", "xyz", "保存成功！"},
        {"03", "甲", "", "", "密码为空，请检查您的输入！"},
        {"03", "甲", "a", "b", "两次输入密码不一致，请检查您的输入！"},
    };
    for (const Step &s : steps) {
        vextest::type(z.Edit_id, QString::fromUtf8(s.id));
        vextest::type(z.Edit_name, QString::fromUtf8(s.name));
        vextest::type(z.Edit_psd, QString::fromUtf8(s.pw));
        vextest::type(z.Edit_psd1, QString::fromUtf8(s.pw2));
        vextest::click(z.BitBtn4);
        EXPECT_EQ(script().lastText(), QString::fromUtf8(s.message));
    }
    const QSqlDatabase a = DM->ADOConn_access;
    EXPECT_EQ(vextest::count(a, "zhb"), 1);
    EXPECT_EQ(db::scalar(a, "SELECT opername FROM zhb WHERE operid = '02'").toString(), "收银二");
    EXPECT_EQ(db::scalar(a, "SELECT PSWD FROM zhb WHERE operid = '02'").toString(), sys::MD5Hex("xyz"));
    DM->ADOConn_access = QSqlDatabase();
}

// The sale's line is saved but the line drops before the sale is read again; at 确认 the sale is read first, and the
// line drops again on that read after the till reconnected: the cashier reads that the connection was lost and that
// nothing was saved. The sale is then not settled, not by the next sale the till makes (its number drawn and its
// first line written on the session made anew) nor later; settled from the cashier's list, it is stamped once.
TEST_F(TillCutLineTest, ASettleWhoseReadBeforeItFailedNeverLandsWithTheNextSale)
{
    auto main = std::make_unique<till::TForm_Main>();
    main->AskOnClose = false;
    static_cast<till::TTillContext &>(*main) = ctx_;
    main->show();
    vextest::chooseMenu(main.get(), {QStringLiteral("零售业务"), QStringLiteral("商品零售出库")});
    auto *w = qobject_cast<till::TForm_store_xs1 *>(
        main->mdiArea()->activeSubWindow() ? main->mdiArea()->activeSubWindow()->widget() : nullptr);
    ASSERT_NE(w, nullptr);
    const auto stamps = [&](const QString &no) {
        db::Result r = db::exec(db(), "SELECT jzflag, sh_czybh, sh_date FROM store_bill WHERE bill_id = ?", {no});
        return r.next() ? QStringList{r.value(0).toString().trimmed(), r.value(1).toString().trimmed(),
                                      r.value(2).toString().trimmed()}
                        : QStringList{QStringLiteral("missing")};
    };

    vextest::click(w->BitBtn_new);
    sell(w, "A1", "1");
    const QString first = w->Edit_billno->text();
    take(w, "B1", "1");
    cutter_->cutAfterNextCommitAnswer();
    script().clear();
    vextest::click(w->BitBtn_Add);
    ASSERT_TRUE(cutter_->cut());
    EXPECT_EQ(script().texts(), QStringList{QString::fromUtf8(db::kSavedNotShown)});

    // 确认: the read before it drops on its way.
    vextest::type(w->Edit_sk, "100");
    cutter_->cutAtNext("LEFT JOIN material_class");
    script().clear();
    vextest::click(w->BitBtn_queding);
    ASSERT_TRUE(cutter_->cut());
    EXPECT_EQ(script().texts(), QStringList{QStringLiteral("与数据库服务器的连接已断开，本次操作没有完成，也没有保存任何数据；"
                                                           "再次操作时将重新连接。")});
    EXPECT_EQ(stamps(first), (QStringList{"0", "", ""}));

    // The next sale, made and settled.
    script().clear();
    vextest::click(w->BitBtn_new);
    sell(w, "C1", "1");
    const QString next = w->Edit_billno->text();
    ASSERT_NE(next, first);
    pay(w, "199");
    EXPECT_TRUE(script().texts().isEmpty()) << script().texts().join('|').toStdString();
    EXPECT_EQ(stamps(next).mid(0, 2), (QStringList{"1", kCashier}));
    EXPECT_EQ(stamps(first), (QStringList{"0", "", ""}));
    EXPECT_EQ(value("SELECT COUNT(*) FROM store_bill_list WHERE bill_id = ?", {first}).toInt(), 2);
    EXPECT_EQ(value("SELECT COUNT(*) FROM store_bill_list WHERE bill_id = ?", {next}).toInt(), 1);

    // The first sale from the cashier's list: 确认 settles it, once.
    vextest::choose(w, "ComboBox_sjd", "一周");
    w->ComboBox_zhuangtai->setCurrentIndex(w->ComboBox_zhuangtai->findText("未审核"));
    vextest::type(w->Edit_cx_bill_id, first);
    vextest::click(w->BitBtn_query);
    ASSERT_EQ(w->ADOQ_cx->recordCount(), 1);
    w->DBGridEh5->setCurrentRow(0);
    emit w->DBGridEh5->doubleClicked();
    ASSERT_EQ(w->Edit_billno->text(), first);
    pay(w, "20");
    EXPECT_TRUE(script().texts().isEmpty()) << script().texts().join('|').toStdString();
    EXPECT_EQ(stamps(first).mid(0, 2), (QStringList{"1", kCashier}));
    EXPECT_EQ(db::Decimal::fromVariant(value("SELECT jzbfje FROM store_bill WHERE bill_id = ?", {first})).toString(),
              "12.5");
}

// The server stops right after carrying out a COMMIT the till sent together with other statements: the COMMIT's
// completion reaches the till, the end of that round trip does not. A line (增加) and a settlement (确认) whose COMMIT
// completed are stored, and the till says nothing of a failure for either; its next sale goes on a connection made
// anew.
TEST_F(TillCutLineTest, AWriteWhoseCommitCompletedBeforeTheLineDroppedIsToldSaved)
{
    auto w = saleWindow();
    vextest::click(w->BitBtn_new);
    sell(w.get(), "A1", "1");
    const QString no = w->Edit_billno->text();
    ASSERT_FALSE(no.isEmpty());

    take(w.get(), "B1", "2");
    cutter_->cutAfterNextCommitCompletion();
    script().clear();
    vextest::click(w->BitBtn_Add);
    ASSERT_TRUE(cutter_->cut());
    EXPECT_TRUE(script().texts().isEmpty()) << script().texts().join('|').toStdString();
    EXPECT_EQ(amountOnSale(no, "B1"), "2");
    EXPECT_EQ(stockOf("B1"), "8");
    EXPECT_TRUE(w->ADOQ3->locate("material_id", "B1"));
    EXPECT_EQ(db::fmtNum(w->ADOQ3->value(QStringLiteral("amount"))), "2");

    vextest::click(w->BitBtn_shenhe);
    vextest::type(w->Edit_sk, "20");
    cutter_->cutAfterNextCommitCompletion();
    script().clear();
    vextest::click(w->BitBtn_queding);
    ASSERT_TRUE(cutter_->cut());
    EXPECT_TRUE(script().texts().isEmpty()) << script().texts().join('|').toStdString();
    db::Result r = db::exec(db(), "SELECT jzflag, sh_czybh, jzbfje FROM store_bill WHERE bill_id = ?", {no});
    ASSERT_TRUE(r.next());
    EXPECT_EQ(r.value(0).toString().trimmed(), "1");
    EXPECT_EQ(r.value(1).toString().trimmed(), kCashier);
    EXPECT_EQ(db::Decimal::fromVariant(r.value(2)).toString(), "15");
    EXPECT_EQ(w->Edit_ss->text(), "15");
    EXPECT_EQ(w->Edit_zl->text(), "5");

    script().clear();
    vextest::click(w->BitBtn_new);
    sell(w.get(), "C1", "1");
    EXPECT_TRUE(script().texts().isEmpty()) << script().texts().join('|').toStdString();
    EXPECT_NE(w->Edit_billno->text(), no);
    EXPECT_EQ(stockOf("C1"), "0");
}
