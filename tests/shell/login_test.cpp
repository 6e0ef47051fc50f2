// Start-up and login: connection, account-set choice, user list, password check, login context, caption, log row,
// and every way the login ends the program.
#include "apps/vexoffice/startup.h"
#include "platform/db/set_exclusion.h"
#include "shell_fixture.h"
#include "tests/support/private_server.h"
#include "tests/support/seeding.h"
#include "tests/support/table_holder.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QRandomGenerator>
#include <QTimer>
#include <QToolBar>
#include <libpq-fe.h>
#include <memory>

using namespace shelltest;

namespace {

// Caption of the first information box.
QString infoCaption(const ui::Script &s)
{
    for (const auto &m : s.messages())
        if (m.kind == "info")
            return m.caption;
    return QString();
}

QString companyOfConnection()
{
    return db::scalar(DM->ADOConnection, "SELECT factory_name FROM factory_info WHERE id = 1").toString();
}

} // namespace

class Login : public OfficeTest {};

TEST_F(Login, DemoSetWithoutCatalogueFillsTheContextCaptionStatusAndLog)
{
    demoOnly();
    start();
    ASSERT_FALSE(ProgramEndRequested()) << script->texts().join('|').toStdString();
    EXPECT_TRUE(script->texts().isEmpty()) << script->texts().join('|').toStdString();
    EXPECT_EQ(main->AccountSetName, "演示帐套");
    EXPECT_EQ(main->AccountSetDb, "gzjxc");
    EXPECT_EQ(companyOfConnection(), "演示公司");

    // The context fields of the login, in the table's order of sources.
    EXPECT_EQ(main->CurrentUserId, "admin");
    EXPECT_EQ(main->CurrentUserName, "系统管理员");
    EXPECT_EQ(main->IsAdmin, "1");
    EXPECT_EQ(main->FactoryId, "001");
    EXPECT_EQ(main->FactoryName, "演示公司");
    EXPECT_EQ(main->CurrentYear, "2024");
    EXPECT_EQ(main->SupportQQ, "10001");
    EXPECT_EQ(main->FactoryAddr, "光明路1号");
    EXPECT_EQ(main->FactoryTel, "0571-1234");
    EXPECT_EQ(main->FactoryPost, "310000");
    EXPECT_EQ(main->ShowDetailGridFlag, "0");
    EXPECT_EQ(main->VersionText, "V1.0");
    EXPECT_EQ(main->PosId, "");
    EXPECT_EQ(main->LocalIp, sys::localIpAddress());
    EXPECT_EQ(main->MacAddress, sys::macAddress());
    EXPECT_EQ(main->DateFormatSettings.ShortDateFormat, "yyyy-mm-dd");
    EXPECT_EQ(Form_Main, static_cast<TLoginContext *>(main.get()));

    EXPECT_EQ(main->windowTitle(), "演示公司V1.0【admin|系统管理员|001库房】");
    EXPECT_EQ(main->StatusPanelText(0), "当前用户");
    EXPECT_EQ(main->StatusPanelText(1), "【admin|系统管理员】");
    EXPECT_EQ(main->StatusPanelText(2), "帐套: 演示帐套【gzjxc】");
    EXPECT_EQ(main->StatusPanelText(3), "业务时间: " + QDate::currentDate().toString("yyyy-MM-dd") + " ");
    EXPECT_EQ(main->StatusPanelText(4), "开账时间: 2024 ");

    // One log row, the back office's terminal being the super-user company.
    QSqlQuery q = db::exec(DM->ADOConnection, "SELECT user_id, user_name, pos_id, login_ip, login_mac, login_time "
                                              "FROM logtab");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), "admin");
    EXPECT_EQ(q.value(1).toString(), "系统管理员");
    EXPECT_EQ(q.value(2).toString(), "admin");
    EXPECT_EQ(q.value(3).toString(), main->LocalIp);
    EXPECT_EQ(q.value(4).toString(), main->MacAddress);
    EXPECT_EQ(q.value(5).toString().size(), 19);
    EXPECT_FALSE(q.next());

    // The main window is usable and the navigation window sits inside it.
    EXPECT_TRUE(main->isEnabled());
    ASSERT_TRUE(Form_daohang);
    EXPECT_EQ(main->mdiArea()->subWindowList().size(), 1);
    EXPECT_TRUE(Form_daohang->isVisible());
}

TEST_F(Login, CurrentSetOfTheCatalogueIsChosenAndConnected)
{
    demoOnly();
    const QString setA = unique("seta"), setB = unique("setb");
    env->createSet(setA, QStringLiteral("一号帐套"), QStringLiteral("一号公司"), false);
    env->createSet(setB, QStringLiteral("二号帐套"), QStringLiteral("二号公司"), true);
    start();
    ASSERT_FALSE(ProgramEndRequested()) << script->texts().join('|').toStdString();
    EXPECT_EQ(main->AccountSetName, "二号帐套");
    EXPECT_EQ(main->AccountSetDb, setB);
    EXPECT_EQ(companyOfConnection(), "二号公司");
    EXPECT_EQ(main->StatusPanelText(2), "帐套: 二号帐套【" + setB + "】");
    // The log row is written into the chosen set.
    EXPECT_EQ(vextest::count(DM->ADOConnection, "logtab"), 1);
}

TEST_F(Login, CatalogueWithoutCurrentSetUsesTheDemoSet)
{
    demoOnly();
    env->createSet(unique("seta"), QStringLiteral("一号帐套"), QStringLiteral("一号公司"), false);
    start();
    ASSERT_FALSE(ProgramEndRequested());
    EXPECT_EQ(main->AccountSetName, "演示帐套");
    EXPECT_EQ(main->AccountSetDb, "gzjxc");
    EXPECT_EQ(companyOfConnection(), "演示公司");
}

TEST_F(Login, DatabaseNameInCapitalsIsStillSwitched)
{
    // The connection string names the demo database in capitals; the first "gzjxc" in any case is replaced.
    env->createPlain(QStringLiteral("GZJXC"), QStringLiteral("大写公司"));
    const QString set = unique("setc");
    env->createSet(set, QStringLiteral("三号帐套"), QStringLiteral("三号公司"), true);
    QString link = env->linkSource();
    link.replace(QStringLiteral("gzjxc"), QStringLiteral("GZJXC"));
    ASSERT_TRUE(link.contains("GZJXC"));
    env->writeIni(link);
    start();
    ASSERT_FALSE(ProgramEndRequested()) << script->texts().join('|').toStdString();
    EXPECT_EQ(main->AccountSetDb, set);
    EXPECT_EQ(companyOfConnection(), "三号公司");
}

TEST_F(Login, UnreachableServerEndsTheProgramWithItsMessage)
{
    // SQLite: the named file does not exist (never made by logging in); PostgreSQL: nothing listens on the port.
    QString link = env->linkSource();
    if (env->pg())
        link.replace(QRegularExpression("Port=\\d+"), "Port=1");
    env->writeIni(link);
    start();
    EXPECT_TRUE(ProgramEndRequested());
    ASSERT_EQ(script->texts().size(), 1);
    // The words every workstation knows, then why.
    const QStringList lines = script->texts().first().split('\n');
    EXPECT_EQ(lines.first(), "尝试连接数据库失败1！");
    EXPECT_TRUE(lines.size() > 1 && lines.at(1).contains(env->pg() ? "连接不上服务器" : "gzjxc.sqlite不存在"))
        << lines.join('|').toStdString();
    EXPECT_EQ(infoCaption(*script), "系统提示");
    EXPECT_FALSE(main->isEnabled());
    EXPECT_FALSE(Form_daohang);
    EXPECT_EQ(main->CurrentUserId, "");
    if (!env->pg()) {
        EXPECT_FALSE(QFileInfo::exists(env->folder.file("data/gzjxc.sqlite")));
    }
}

// A chain's server that refuses the workstation: the message names the server, the database and the role tried,
// and why — the password missing (and where it is looked for) or refused, no such database, the server down.
TEST_F(Login, ARefusingServerSaysWhyUnderTheFailedConnection)
{
    vextest::PrivateServer server(QStringLiteral("right-pw"));
    if (!server.running())
        GTEST_SKIP() << server.whyNot().toStdString();
    for (const auto kind : vextest::ServerSituation::kAll) {
        vextest::ServerSituation situation(server, kind, QStringLiteral("right-pw"));
        SCOPED_TRACE(situation.name());
        ResetProgramEnd();
        script->clear();
        env->writeIni(situation.link());
        start();
        EXPECT_TRUE(ProgramEndRequested());
        ASSERT_EQ(script->texts().size(), 1);
        const QString text = script->texts().first();
        EXPECT_TRUE(text.startsWith(QStringLiteral("尝试连接数据库失败1！\n无法连接数据库 gzjxc（服务器 127.0.0.1:%1，登录用户 vex）：")
                                        .arg(server.port())))
            << text.toStdString();
        EXPECT_TRUE(text.contains(situation.cause())) << text.toStdString();
        if (kind == vextest::ServerSituation::DatabaseMissing) { // the catalogue was looked for too
            EXPECT_TRUE(text.contains("服务器上没有数据库 msdb。")) << text.toStdString();
        }
        EXPECT_EQ(infoCaption(*script), "系统提示");
        main.reset();
    }
}

// A password file on which the group or the others hold a permission is one the client library passes over, with a
// line of its own in English on standard error: the workstation's terminal shows none of it, and the failed connection
// names the file and what to do. Made the owner's alone, the file gives the server its password.
TEST_F(Login, APasswordFileOthersCanUseIsNamedInTheFailedConnectionNotOnTheTerminal)
{
    vextest::PrivateServer server(QStringLiteral("right-pw"));
    if (!server.running())
        GTEST_SKIP() << server.whyNot().toStdString();
    vextest::ServerSituation situation(server, vextest::ServerSituation::NoPassword, QStringLiteral("right-pw"));
    const QString file = situation.passwordFile();
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("127.0.0.1:%1:*:vex:right-pw\n").arg(server.port()).toUtf8());
    }
    const QString words =
        QStringLiteral("密码文件 %1 的权限让别人也能访问，PostgreSQL 不读取其中的密码：请执行 chmod 600 %1").arg(file);
    const struct {
        QFileDevice::Permissions mode;
        const char *what;
        bool passedOver;
    } modes[] = {
        {QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther, "0644", true},
        {QFileDevice::ReadOwner | QFileDevice::WriteOwner, "0600", false},
    };
    for (const auto &m : modes) {
        SCOPED_TRACE(m.what);
        ASSERT_TRUE(QFile::setPermissions(file, m.mode));
        ResetProgramEnd();
        script->clear();
        env->writeIni(situation.link());
        const auto [status, terminal] = vextest::withErrorOutput([&] {
            start();
            return 0;
        });
        EXPECT_FALSE(terminal.contains(QStringLiteral("WARNING"))) << terminal.toStdString();
        // The server has no account set: the login ends either way, for want of the password or of the database.
        EXPECT_TRUE(ProgramEndRequested());
        ASSERT_EQ(script->texts().size(), 1);
        const QString text = script->texts().first();
        EXPECT_EQ(text.count(words), m.passedOver ? 1 : 0) << text.toStdString();
        EXPECT_EQ(text.contains(QStringLiteral("服务器要求登录用户 vex 的密码，但本机没有找到")), m.passedOver)
            << text.toStdString();
        main.reset();
    }
}

TEST_F(Login, MissingSettingsFileIsAFailedConnection)
{
    start();
    EXPECT_TRUE(ProgramEndRequested());
    ASSERT_EQ(script->texts().size(), 1);
    EXPECT_TRUE(script->texts().first().startsWith("尝试连接数据库失败1！\n")) << script->lastText().toStdString();
    EXPECT_EQ(main->VersionText, "--");
}

// The current set's database that cannot be reached ends the program: under the words every workstation knows, the
// box names the server and the database tried and why. A LINKSOU whose database is not gzjxc leads to that database,
// not the set's, and the box says so.
TEST_F(Login, CurrentSetThatCannotBeReachedSaysWhyAndEndsTheProgram)
{
    const QString set = unique("setd");
    const QString other = unique("shopdb");
    const auto server = [&](const QString &database) {
        return env->pg() ? QStringLiteral("无法连接数据库 %1（服务器 %2:%3，登录用户 %4）：服务器上没有数据库 %1。")
                               .arg(database, env->server.host)
                               .arg(env->server.port)
                               .arg(env->server.user)
                         : QStringLiteral("帐套文件 %1不存在").arg(env->folder.file("data/" + database + ".sqlite"));
    };
    const struct {
        const char *what;
        std::function<void()> arrange;
        QStringList lines; // of the box, after its first
    } cases[] = {
        {"the set's database gone",
         [&] {
             env->writeIni(env->linkSource());
             if (env->pg())
                 ShellEnv::pgAdmin(QStringLiteral("DROP DATABASE %1 WITH (FORCE)").arg(set));
             else
                 QFile::remove(env->folder.file("data/" + set + ".sqlite"));
         },
         {server(set)}},
        {"a LINKSOU naming another database",
         [&] {
             db::ConnectionSpec link = env->server;
             link.database = env->pg() ? other : QStringLiteral("data/%1.sqlite").arg(other);
             env->writeIni(link.toString());
         },
         {server(other),
          QStringLiteral("DATAEXP.ini 的 LINKSOU 一行指向的数据库是 %1，不是帐套的数据库 %2：这一行的数据库名要写 gzjxc，"
                         "程序才能换成当前帐套的数据库。")
              .arg(other, set)}},
    };
    demoOnly();
    for (const auto &k : cases) {
        SCOPED_TRACE(k.what);
        ResetProgramEnd();
        script->clear();
        env->createSet(set, QStringLiteral("四号帐套"), QStringLiteral("四号公司"), true);
        k.arrange();
        start();
        EXPECT_TRUE(ProgramEndRequested());
        EXPECT_EQ(script->texts(), QStringList{(QStringList{"尝试连接帐套：" + set + "失败1！"} + k.lines).join('\n')});
        EXPECT_EQ(infoCaption(*script), "系统提示");
        EXPECT_FALSE(main->isEnabled());
        main.reset();
        accountsets::Catalogue(env->server).drop(set);
    }
}

TEST_F(Login, UserListHoldsTheBackOfficeUsersSortedAndNoRoomUser)
{
    demoOnly();
    QStringList listed;
    QString password = "x";
    script->modal([&](QDialog *d) {
        auto *cb = d->findChild<QComboBox *>("ComboBox_User");
        for (int i = 0; i < cb->count(); ++i)
            listed << cb->itemText(i);
        EXPECT_EQ(cb->currentIndex(), -1);
        EXPECT_FALSE(cb->isEditable());
        password = d->findChild<QLineEdit *>("Edit_PWD")->text();
        // Enter moves on as Tab does: from the user box to the password box, then to OK.
        d->activateWindow();
        cb->setFocus();
        QTest::keyClick(cb, Qt::Key_Return);
        EXPECT_EQ(QApplication::focusWidget(), d->findChild<QLineEdit *>("Edit_PWD"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_EQ(QApplication::focusWidget(), d->findChild<QWidget *>("BitBtn_OK"));
        vextest::click(d, "BitBtn_Can");
    });
    main = std::make_unique<TForm_Main>();
    main->start();
    EXPECT_EQ(listed, (QStringList{"admin", "boss"}));
    EXPECT_EQ(password, "");
    EXPECT_TRUE(ProgramEndRequested());
}

// Every way out of the login and what it leaves behind.
struct LoginCase {
    const char *title;
    const char *user;
    const char *password;
    Way way;
    bool loggedIn;
    const char *message; // "" none
    const char *isAdmin;
};

class LoginCases : public OfficeTest, public ::testing::WithParamInterface<LoginCase> {};

TEST_P(LoginCases, EndsAsExpected)
{
    const LoginCase &c = GetParam();
    demoOnly();
    // Users whose id or password hold characters that once were stripped or spliced into the statement.
    env->withSet(QStringLiteral("gzjxc"), [](QSqlDatabase s) {
        vextest::seed(s, "INSERT INTO sys_user (user_id, user_name, password, factory_id) VALUES (?, ?, ?, 'admin')",
                      {QStringLiteral("x' OR '1'='1"), QStringLiteral("引号"), sys::MD5Hex(QStringLiteral("secret"))});
        vextest::seed(s, "INSERT INTO sys_user (user_id, user_name, password, factory_id) VALUES (?, ?, ?, 'admin')",
                      {QStringLiteral("sharp"), QStringLiteral("符号"), sys::MD5Hex(QStringLiteral("a'b--c<d>e！"))});
        // The digest a password with a character GBK cannot hold would give: the character as "?".
        vextest::seed(s, "INSERT INTO sys_user (user_id, user_name, password, factory_id) VALUES (?, ?, ?, 'admin')",
                      {QStringLiteral("mapped"), QStringLiteral("问号"), sys::MD5Hex(QStringLiteral("a?b"))});
    });
    start(QString::fromUtf8(c.user), QString::fromUtf8(c.password), c.way);
    EXPECT_EQ(ProgramEndRequested(), !c.loggedIn);
    EXPECT_EQ(main->isEnabled(), c.loggedIn);
    const QString message = QString::fromUtf8(c.message);
    EXPECT_EQ(script->texts(), message.isEmpty() ? QStringList() : QStringList{message});
    if (!message.isEmpty()) {
        EXPECT_EQ(infoCaption(*script), "信息提示");
    }
    EXPECT_EQ(main->IsAdmin, QString::fromUtf8(c.isAdmin));
    if (c.loggedIn) {
        EXPECT_EQ(main->CurrentUserId, QString::fromUtf8(c.user));
        EXPECT_EQ(vextest::count(DM->ADOConnection, "logtab", "user_id = ?", {QString::fromUtf8(c.user)}), 1);
    } else {
        EXPECT_EQ(main->CurrentUserId, "");
        EXPECT_EQ(main->windowTitle(), "Vexilo系列管理软件系统");
        EXPECT_EQ(vextest::count(DM->ADOConnection, "logtab"), 0);
        EXPECT_FALSE(Form_daohang);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Ways, LoginCases,
    ::testing::Values(
        LoginCase{"right", "admin", "admin", Way::Ok, true, "", "1"},
        LoginCase{"blanksAroundPassword", "admin", "  admin ", Way::Ok, true, "", "1"},
        LoginCase{"userOfTheEmptyCompany", "boss", "boss", Way::Ok, true, "", ""},
        LoginCase{"passwordWithFormerlyStrippedCharacters", "sharp", "a'b--c<d>e！", Way::Ok, true, "", "1"},
        LoginCase{"strippedFormDoesNotMatch", "sharp", "abcde", Way::Ok, false, "密码错误！", ""},
        LoginCase{"wrongPassword", "admin", "nimda", Way::Ok, false, "密码错误！", ""},
        LoginCase{"emptyUser", "", "admin", Way::Ok, false, "密码错误！", ""},
        LoginCase{"injectionInUserBox", "x' OR '1'='1", "whatever", Way::Ok, false, "密码错误！", ""},
        LoginCase{"injectionInPassword", "admin", "' OR '1'='1", Way::Ok, false, "密码错误！", ""},
        LoginCase{"quotedUserRightPassword", "x' OR '1'='1", "secret", Way::Ok, true, "", "1"},
        LoginCase{"characterGbkCannotHold", "mapped", "a\U0001F600b", Way::Ok, false,
                  "密码中有不能使用的字符（如表情符号或生僻字），请换一个密码！", ""},
        LoginCase{"cancel", "admin", "admin", Way::Cancel, false, "", ""},
        LoginCase{"closed", "admin", "admin", Way::Close, false, "", ""}),
    [](const auto &info) { return std::string(info.param.title); });

TEST_F(Login, RoomUserCannotLogInEvenWithItsPassword)
{
    demoOnly();
    // A room user sharing an id with a back-office user: only the back-office user's password counts.
    env->withSet(QStringLiteral("gzjxc"), [](QSqlDatabase s) {
        vextest::seed(s, "INSERT INTO sys_user (user_id, user_name, password, factory_id) VALUES (?, ?, ?, 'K01')",
                      {QStringLiteral("boss"), QStringLiteral("店长"), sys::MD5Hex(QStringLiteral("shop"))});
    });
    start("boss", "shop");
    EXPECT_TRUE(ProgramEndRequested());
    EXPECT_EQ(script->texts(), QStringList{"密码错误！"});
}

TEST_F(Login, WorkstationOptionsSwitchMenuAndToolBar)
{
    struct Case {
        QVariant pysrf;
        const char *showmenu, *showbutton;
        bool menuShown, toolbarShown;
        const char *imeIndex;
    };
    const Case cases[] = {
        {2, "0", "0", false, false, "2"},
        {2, "0", "1", false, true, "2"},
        {1, "1", "0", true, false, "1"},
        {QVariant(), "0", "0", true, true, ""}, // no input method chosen: the flags are not applied
    };
    demoOnly();
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2 %3").arg(c.pysrf.toString(), c.showmenu, c.showbutton).toStdString());
        ResetProgramEnd();
        {
            QSqlDatabase local = localfiles::openWorkstation("ws_test");
            vextest::seed(local, "UPDATE jxc_jbxx SET pysrf = ?, showmenu = ?, showbutton = ? WHERE id = 1",
                          {c.pysrf, QString::fromUtf8(c.showmenu), QString::fromUtf8(c.showbutton)});
        }
        db::close("ws_test");
        main.reset();
        start();
        ASSERT_FALSE(ProgramEndRequested());
        EXPECT_EQ(main->ImeIndex, QString::fromUtf8(c.imeIndex));
        EXPECT_EQ(!main->MainMenu1->isHidden(), c.menuShown);
        EXPECT_EQ(!main->ToolBar1->isHidden(), c.toolbarShown);
        EXPECT_TRUE(Form_daohang && Form_daohang->isVisible()); // the navigation window is always there
    }
}

// The sessions of backups and restores this workstation could not end when their runs failed (the server out of reach
// then) are ended at the next login to their server, before the login reads the tables they hold, whatever address
// reaches the server now (a forwarder's then, a direct line now), and their names are forgotten. A name kept for
// another server waits for that one; one kept before the server's identity was noted is judged by its address.
TEST_F(Login, SessionsRunsLeftOnTheServerAreEndedAtTheNextLogin)
{
    if (!env->pg())
        GTEST_SKIP() << "a server's sessions";
    demoOnly();
    const db::ConnectionSpec at = db::ConnectionSpec::parse(env->linkSource());
    QString here;
    {
        const QSqlDatabase c = db::open(at, "identity");
        here = db::scalar(c, "SELECT CAST(system_identifier AS text) FROM pg_control_system()").toString();
    }
    db::close("identity");
    ASSERT_FALSE(here.isEmpty());
    const auto named = [](const char *program) {
        return db::applicationName(QStringLiteral("%1-%2").arg(QLatin1String(program)).arg(
            QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0')));
    };
    const struct Kept {
        const char *what;
        QString name, host;
        int port;
        QString server;
        bool alive;     // its session is still on the server, idle inside its transaction with a table locked
        bool forgotten; // after the login
    } kept[] = {
        {"a restore's, kept by address", named("pg_restore"), at.host, at.port, QStringLiteral(""), true, true},
        {"a backup's, kept under a forwarder's address", named("pg_dump"), QStringLiteral("127.0.0.1"), 1, here, true,
         true},
        {"one of this server's, over already", named("pg_dump"), QStringLiteral("192.0.2.7"), 5432, here, false, true},
        {"one of another server's", named("pg_dump"), QStringLiteral("192.0.2.7"), 5432, QStringLiteral("12345"), false,
         false},
        {"one kept by another address", named("pg_dump"), QStringLiteral("192.0.2.7"), 5432, QStringLiteral(""), false,
         false},
    };
    std::vector<std::unique_ptr<vextest::TableHolder>> sessions;
    {
        QSqlDatabase local = localfiles::openWorkstation("ws_test");
        for (const Kept &k : kept) {
            vextest::seed(local, "INSERT INTO left_sessions (name, host, port, server) VALUES (?, ?, ?, ?)",
                          {k.name, k.host, k.port, k.server});
            if (k.alive) {
                // Each holds a table of its own that the login reads.
                sessions.push_back(std::make_unique<vextest::TableHolder>(at, k.name,
                                                                          sessions.empty() ? "db_version" : "sys_user"));
                ASSERT_TRUE(sessions.back()->held()) << sessions.back()->whyNot().toStdString();
            }
        }
    }
    db::close("ws_test");
    start();
    ASSERT_FALSE(ProgramEndRequested()) << script->texts().join('|').toStdString();
    for (const auto &session : sessions) {
        PGresult *r = PQexec(session->connection(), "SELECT 1");
        EXPECT_NE(PQresultStatus(r), PGRES_TUPLES_OK) << "a left session still answers";
        PQclear(r);
    }
    QStringList left;
    {
        QSqlDatabase local = localfiles::openWorkstation("ws_test");
        for (db::Result q = db::exec(local, "SELECT name FROM left_sessions"); q.next();)
            left << q.value(0).toString();
    }
    db::close("ws_test");
    for (const Kept &k : kept)
        EXPECT_EQ(!left.contains(k.name), k.forgotten) << k.what;
}

// A workstation file made before the left sessions were kept with their server's identity gets the column, and keeps
// the sessions it noted.
TEST_F(Login, AWorkstationFileOfLeftSessionsByAddressIsKeptAsItWas)
{
    const QString path = env->folder.file("DATABASE/DB1.sqlite");
    QDir().mkpath(QFileInfo(path).absolutePath());
    {
        QSqlDatabase c = db::open(QStringLiteral("Driver=QSQLITE;Database=") + path, "old_file");
        vextest::seed(c, "CREATE TABLE left_sessions (name TEXT PRIMARY KEY, host TEXT NOT NULL, port INTEGER NOT NULL)");
        vextest::seed(c, "INSERT INTO left_sessions (name, host, port) VALUES ('pg_dump-1@shop', 'db.shop', 5432)");
    }
    db::close("old_file");
    {
        QSqlDatabase local = localfiles::openWorkstation("ws_test");
        db::Result q = db::exec(local, "SELECT name, host, port, server FROM left_sessions");
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toString(), "pg_dump-1@shop");
        EXPECT_EQ(q.value(1).toString(), "db.shop");
        EXPECT_EQ(q.value(2).toInt(), 5432);
        EXPECT_EQ(q.value(3).toString(), "");
        EXPECT_FALSE(q.next());
    }
    db::close("ws_test");
}

// While another workstation's restore holds the set whole, the login says so at once and goes no further: nothing it
// would read or store there is of the set that comes.
TEST_F(Login, ALoginWhileARestoreHoldsTheSetIsToldSo)
{
    demoOnly();
    db::ConnectionSpec at = env->server;
    if (env->pg())
        at.database = QStringLiteral("gzjxc");
    else
        at.database = QStringLiteral("data/gzjxc.sqlite");
    {
        const QSqlDatabase restorer = db::open(at, "restorer");
        const db::SetToItself whole(restorer, [] { return QStringLiteral("others"); });
        start();
        EXPECT_TRUE(ProgramEndRequested());
        const QString told = script->texts().join('|');
        EXPECT_TRUE(told.contains(db::restoreUnderWayText())) << told.toStdString();
    }
    db::close("restorer");
}

// A set another workstation's restore holds whole: the login waits for it no longer than a write would, and says the
// set is busy, not that it is no account set.
TEST_F(Login, ASetAnotherWorkstationsRestoreHoldsIsToldBusy)
{
    if (!env->pg())
        GTEST_SKIP() << "a server's sessions";
    demoOnly();
    const db::ConnectionSpec at = db::ConnectionSpec::parse(env->linkSource());
    const vextest::TableHolder restore(at, QStringLiteral("pg_restore"), "db_version");
    ASSERT_TRUE(restore.held()) << restore.whyNot().toStdString();
    const int timeout = db::lockTimeout();
    db::setLockTimeout(1000); // the login's connection is opened under the shorter limit
    start();
    db::setLockTimeout(timeout);
    EXPECT_TRUE(ProgramEndRequested());
    const QString told = script->texts().join('|');
    EXPECT_TRUE(told.contains("数据正被其他工作站使用，请稍后重试")) << told.toStdString();
    EXPECT_FALSE(told.contains("不是帐套数据库")) << told.toStdString();
}

TEST_F(Login, EmptyCompanyRecordStillLogsInAndLogs)
{
    demoOnly();
    env->withSet(QStringLiteral("gzjxc"), [](QSqlDatabase s) { vextest::seed(s, "DELETE FROM factory_info"); });
    start();
    ASSERT_FALSE(ProgramEndRequested());
    EXPECT_EQ(main->FactoryId, "");
    EXPECT_EQ(main->MacAddress, "");
    EXPECT_EQ(main->LocalIp, "");
    EXPECT_EQ(main->windowTitle(), "Vexilo系列管理软件系统");
    EXPECT_EQ(main->StatusPanelText(4), "开账时间:  ");
    EXPECT_EQ(vextest::count(DM->ADOConnection, "logtab"), 1);
}

TEST_F(Login, LocalSettingsFileIsMadeForItsUserOnly)
{
    demoOnly();
    start();
    const QFileInfo f(env->folder.file("DATABASE/DB1.sqlite"));
    ASSERT_TRUE(f.exists());
    EXPECT_EQ(f.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther), 0);
    EXPECT_TRUE(DM->ADOConn_access.isOpen());
}

// The program block as vexoffice runs it: the message loop shows the main window, whose first show logs in.
TEST_F(Login, ProgramBlockEndsWhenTheLoginFails)
{
    env->writeIni(QStringLiteral("Driver=QSQLITE;Database=data/nothing_here.sqlite"));
    dm.reset(new TDM);
    script->modal([](QDialog *d) { EXPECT_FALSE(d->isVisible()); }); // the login has already ended
    EXPECT_EQ(vexoffice::run(*qApp), 0);
    EXPECT_TRUE(ProgramEndRequested());
    ASSERT_EQ(script->texts().size(), 1);
    EXPECT_TRUE(script->texts().first().startsWith("尝试连接数据库失败1！\n")) << script->lastText().toStdString();
    EXPECT_FALSE(Form_MainWindow);
    EXPECT_EQ(DM, nullptr);
    DM = dm.get();
}

TEST_F(Login, ProgramBlockRunsUntilTheMainWindowCloses)
{
    demoOnly();
    QString title;
    script->modal([&](QDialog *d) {
        vextest::choose(d, "ComboBox_User", "admin");
        vextest::type(d, "Edit_PWD", "admin");
        vextest::click(d, "BitBtn_OK");
        // Once the main window is usable, the user quits.
        QTimer::singleShot(0, qApp, [&] {
            title = Form_MainWindow->windowTitle();
            EXPECT_TRUE(Form_MainWindow->isEnabled());
            EXPECT_TRUE(Form_daohang && Form_daohang->isVisible());
            vextest::click(Form_MainWindow, "ToolButton7");
        });
    });
    EXPECT_EQ(vexoffice::run(*qApp), 0);
    EXPECT_FALSE(ProgramEndRequested());
    EXPECT_EQ(title, "演示公司V1.0【admin|系统管理员|001库房】");
    EXPECT_TRUE(script->unexpected().isEmpty()) << script->unexpected().join('|').toStdString();
    DM = dm.get();
}
