// Start-up on the sets a user really has: a fresh install whose only set is not the demo set, and the sets the login
// refuses or upgrades (damaged, newer than the program, older).
#include "database/accountsets/vexdb_tool.h"
#include "database/schema/upgrade.h"
#include "shell_fixture.h"
#include "tests/support/released_sets.h"
#include "tests/support/seeding.h"

#include <QFile>

using namespace shelltest;

namespace {

class StartUp : public OfficeTest {};

TEST_F(StartUp, FreshInstallWithOneNamedSetReachesTheCatalogueAndLogsIn)
{
    // As a user does it: vexdb create, then vexoffice; no demo set anywhere.
    const QString set = env->pg() ? unique("shop") : QStringLiteral("shop1");
    env->sets << set;
    QStringList args{"create", set, "--name", "一号帐套"};
    if (env->pg()) {
        env->writeIni(env->linkSource());
        args << "--connection" << env->linkSource();
    }
    qputenv("VEX_ADMIN_PASSWORD", "s3cret");
    ASSERT_EQ(vexdb::run(args), 0);
    qunsetenv("VEX_ADMIN_PASSWORD");
    if (!env->pg()) {
        ASSERT_FALSE(QFileInfo::exists(env->folder.file("data/gzjxc.sqlite")));
    }

    start(QStringLiteral("admin"), QStringLiteral("s3cret"));
    ASSERT_FALSE(ProgramEndRequested()) << script->texts().join('|').toStdString();
    EXPECT_TRUE(script->texts().isEmpty()) << script->texts().join('|').toStdString();
    EXPECT_EQ(main->AccountSetName, "一号帐套");
    EXPECT_EQ(main->AccountSetDb, set);
    EXPECT_EQ(main->CurrentUserId, "admin");
    EXPECT_EQ(vextest::count(DM->ADOConnection, "logtab"), 1);
    if (!env->pg()) {
        EXPECT_FALSE(QFileInfo::exists(env->folder.file("data/gzjxc.sqlite"))); // no empty demo file made
    }
}

TEST_F(StartUp, CatalogueWithoutTheDemoSetAndNoCurrentSetNamesTheDemoSet)
{
    env->createSet(unique("seta"), QStringLiteral("一号帐套"), QStringLiteral("一号公司"), false);
    env->writeIni(env->linkSource());
    start();
    EXPECT_TRUE(ProgramEndRequested());
    ASSERT_EQ(script->texts().size(), 1);
    // The words every workstation knows, then the database tried and why.
    const QStringList lines = script->texts().first().split('\n');
    EXPECT_EQ(lines.first(), "尝试连接帐套：gzjxc失败1！");
    EXPECT_TRUE(lines.size() == 2 && lines.at(1).contains(env->pg() ? "服务器上没有数据库 gzjxc。" : "gzjxc.sqlite不存在"))
        << lines.join('|').toStdString();
}

// A step the program gains later, for the sets that are older.
// The program's own steps and one more that the sets made here lack.
QList<upgrade::Step> laterSteps()
{
    QList<upgrade::Step> steps = upgrade::steps();
    steps.append({upgrade::programVersion() + 1, QStringLiteral("演练"), [](const QSqlDatabase &d) {
                      vextest::seed(d, QStringLiteral("CREATE TABLE upgrade_probe (id INTEGER)"));
                  }});
    return steps;
}

TEST_F(StartUp, SetsTheLoginRefusesOrUpgrades)
{
    enum class Change { None, Newer, Damaged };
    struct Case {
        const char *name;
        Change change;
        bool later;      // the program has a step the set lacks
        bool answer;     // to the upgrade question
        bool loggedIn;
        const char *message; // part of the one message shown (empty: none besides the question)
        int version;     // the set's version afterwards, above the program's (-1: not read)
    };
    const int base = upgrade::programVersion();
    const Case cases[] = {
        {"current", Change::None, false, false, true, "", 0},
        {"older, upgraded", Change::None, true, true, true, "", 1},
        {"older, not upgraded", Change::None, true, false, false, "", 0},
        {"newer", Change::Newer, false, false, false, "请使用新版本的程序", 1},
        {"damaged", Change::Damaged, false, false, false, "已损坏", -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.change == Change::Damaged && env->pg())
            continue; // damaging a file is SQLite's case
        TearDown();
        SetUp();
        demoOnly();
        const QString set = unique("sets");
        env->createSet(set, QStringLiteral("五号帐套"), QStringLiteral("五号公司"), true);
        if (c.change == Change::Newer)
            env->withSet(set, [](QSqlDatabase d) {
                vextest::seed(d, "INSERT INTO db_version (version, applied_at) VALUES (?, '2030-01-01 00:00:00')",
                              {upgrade::programVersion() + 1});
            });
        if (c.change == Change::Damaged)
            vextest::damage(env->folder.file("data/" + set + ".sqlite"));
        std::unique_ptr<upgrade::StepsOverride> later;
        if (c.later) {
            later = std::make_unique<upgrade::StepsOverride>(laterSteps());
            script->answer(c.answer);
            // The administration right the upgrade takes.
            env->withSet(set, [](QSqlDatabase d) {
                for (const char *item : {"N1", "N40"})
                    vextest::seed(d, "INSERT INTO sys_roleconfig (mainmenuid, roleid, menuid, menuname) VALUES ('jxc', "
                                     "'admin', ?, ?)",
                                  {item, item});
            });
        }
        start();

        EXPECT_EQ(ProgramEndRequested(), !c.loggedIn) << script->texts().join('|').toStdString();
        EXPECT_EQ(main->CurrentUserId, c.loggedIn ? "admin" : "");
        QStringList shown;
        for (const auto &m : script->messages())
            if (m.kind != "ask" && m.kind != "modal")
                shown << m.text;
        if (QString(c.message).isEmpty()) {
            EXPECT_TRUE(shown.isEmpty()) << shown.join('|').toStdString();
        } else {
            ASSERT_EQ(shown.size(), 1) << shown.join('|').toStdString();
            EXPECT_TRUE(shown[0].contains(c.message)) << shown[0].toStdString();
            EXPECT_TRUE(shown[0].contains("五号帐套")) << shown[0].toStdString();
        }
        EXPECT_TRUE(script->unexpected().isEmpty()) << script->unexpected().join('|').toStdString();
        main.reset();
        dm->Close();
        if (c.version >= 0)
            env->withSet(set, [&](QSqlDatabase d) { EXPECT_EQ(upgrade::setVersion(d), base + c.version); });
    }
}

// A set made by the previous release, upgraded at the login's question: all of it, or (when a step fails) none of it,
// with a message naming the step; the set then still is the one the previous release made.
TEST_F(StartUp, ASetOfThePreviousReleaseIsUpgradedAtTheLoginOrLeftAsItWas)
{
    const QList<int> released = vextest::releasedVersions();
    ASSERT_GE(released.size(), 2);
    const int previous = released.at(released.size() - 2);
    for (const bool failing : {false, true}) {
        SCOPED_TRACE(failing ? "a step fails" : "upgraded");
        TearDown();
        SetUp();
        demoOnly();
        const QString set = unique("previous");
        env->createSet(set, QStringLiteral("六号帐套"), QStringLiteral("六号公司"), true);
        vextest::placeReleasedSet(previous, env->server.withDatabase(set));
        // The set's tables, columns, indexes and (PostgreSQL) constraints as text, to find them unchanged after a
        // failed upgrade.
        const auto schemaText = [](QSqlDatabase d) {
            return db::scalar(d, db::engineOf(d) == db::Engine::SQLite
                                     ? QStringLiteral("SELECT group_concat(x, ';') FROM (SELECT COALESCE(sql, name) AS x "
                                                      "FROM sqlite_master ORDER BY name)")
                                     : QStringLiteral("SELECT string_agg(x, ';' ORDER BY x) FROM (SELECT table_name || '.' "
                                                      "|| column_name AS x FROM information_schema.columns WHERE "
                                                      "table_schema = current_schema() UNION ALL SELECT indexdef FROM "
                                                      "pg_indexes WHERE schemaname = current_schema() UNION ALL SELECT "
                                                      "conname || ' ' || pg_get_constraintdef(oid) FROM pg_constraint "
                                                      "WHERE connamespace = current_schema()::regnamespace) s"))
                .toString();
        };
        int bills = 0;
        QString schema;
        env->withSet(set, [&](QSqlDatabase d) {
            bills = vextest::count(d, "store_bill");
            schema = schemaText(d);
        });
        ASSERT_GT(bills, 0);

        QList<upgrade::Step> steps = upgrade::steps();
        if (failing) {
            const auto real = steps.last().run;
            steps.last().run = [real](const QSqlDatabase &d) {
                real(d);
                vextest::seed(d, QStringLiteral("INSERT INTO no_such_table (x) VALUES (1)"));
            };
        }
        upgrade::StepsOverride override(steps);
        script->answer(true);
        start(QStringLiteral("admin"), QStringLiteral("pw"));

        EXPECT_EQ(ProgramEndRequested(), failing) << script->texts().join('|').toStdString();
        QStringList shown;
        for (const auto &m : script->messages())
            if (m.kind != "ask" && m.kind != "modal")
                shown << m.text;
        if (failing) {
            ASSERT_EQ(shown.size(), 1) << shown.join('|').toStdString();
            EXPECT_TRUE(shown[0].contains(QStringLiteral("升级到版本 %1（%2）失败").arg(steps.last().version)
                                              .arg(steps.last().what)))
                << shown[0].toStdString();
        } else {
            EXPECT_TRUE(shown.isEmpty()) << shown.join('|').toStdString();
            EXPECT_EQ(main->CurrentUserId, "admin");
        }
        main.reset();
        dm->Close();
        env->withSet(set, [&](QSqlDatabase d) {
            EXPECT_EQ(upgrade::setVersion(d), failing ? previous : upgrade::programVersion());
            if (failing) {
                EXPECT_EQ(schemaText(d), schema);
            }
            EXPECT_EQ(vextest::count(d, "store_bill"), bills);
        });
    }
}

// Released older sets at the login: the users are listed and the password checked against the set's own version;
// only then is the upgrade offered, and only to an operator with the administration right (用户及权限). A head-office
// operator without it is told to ask an administrator, and a wrong password gets no further: in both the program ends
// with the set at its version, nothing written.
TEST_F(StartUp, AnOlderSetIsUpgradedOnlyByAnAdministratorAfterThePassword)
{
    enum class Outcome { Upgraded, AskAnAdministrator, WrongPassword };
    struct Case {
        int version;
        const char *user;
        const char *password;
        Outcome outcome;
    };
    QList<int> older = vextest::releasedVersions();
    older.removeAll(upgrade::programVersion());
    ASSERT_FALSE(older.isEmpty());
    QList<Case> cases;
    for (const int v : older) // the administrator of the released sets: admin / pw, with 用户及权限
        cases.append({v, "admin", "pw", Outcome::Upgraded});
    for (const int v : {older.first(), older.last()}) {
        cases.append({v, "1001", "clerk", Outcome::AskAnAdministrator}); // a head-office operator without it
        cases.append({v, "admin", "wrong", Outcome::WrongPassword});
    }
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("version %1, %2 / %3").arg(c.version).arg(c.user, c.password).toStdString());
        TearDown();
        SetUp();
        demoOnly();
        const QString set = unique("released");
        env->createSet(set, QStringLiteral("七号帐套"), QStringLiteral("七号公司"), true);
        vextest::placeReleasedSet(c.version, env->server.withDatabase(set));
        int versionRows = 0, logins = 0;
        env->withSet(set, [&](QSqlDatabase d) {
            vextest::seed(d, "UPDATE sys_user SET password = ? WHERE user_id = ?",
                          {sys::MD5Hex(QStringLiteral("clerk")), QStringLiteral("1001")});
            versionRows = vextest::count(d, "db_version");
            logins = vextest::count(d, "logtab");
        });
        if (c.outcome == Outcome::Upgraded)
            script->answer(true);
        start(QString::fromLatin1(c.user), QString::fromLatin1(c.password));

        const bool upgraded = c.outcome == Outcome::Upgraded;
        EXPECT_EQ(ProgramEndRequested(), !upgraded) << script->texts().join('|').toStdString();
        EXPECT_EQ(main->CurrentUserId, upgraded ? c.user : "");
        QStringList asked, shown;
        for (const auto &m : script->messages()) {
            if (m.kind == "ask")
                asked << m.text;
            else if (m.kind != "modal")
                shown << m.text;
        }
        EXPECT_EQ(asked.size(), upgraded ? 1 : 0) << asked.join('|').toStdString();
        if (upgraded) {
            EXPECT_TRUE(asked[0].contains(QStringLiteral("数据库版本为 %1").arg(c.version))) << asked[0].toStdString();
            EXPECT_TRUE(shown.isEmpty()) << shown.join('|').toStdString();
        } else {
            ASSERT_EQ(shown.size(), 1) << shown.join('|').toStdString();
            if (c.outcome == Outcome::WrongPassword) {
                EXPECT_EQ(shown[0], "密码错误！");
            } else {
                EXPECT_TRUE(shown[0].contains("七号帐套") && shown[0].contains("请联系管理员")
                            && shown[0].contains("帐套没有任何改动"))
                    << shown[0].toStdString();
            }
        }
        EXPECT_TRUE(script->unexpected().isEmpty()) << script->unexpected().join('|').toStdString();
        main.reset();
        dm->Close();
        env->withSet(set, [&](QSqlDatabase d) {
            EXPECT_EQ(upgrade::setVersion(d), upgraded ? upgrade::programVersion() : c.version);
            EXPECT_EQ(vextest::count(d, "db_version"),
                      versionRows + (upgraded ? upgrade::programVersion() - c.version : 0));
            EXPECT_EQ(vextest::count(d, "logtab"), logins + (upgraded ? 1 : 0));
        });
    }
}

} // namespace
