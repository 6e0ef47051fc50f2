// A program folder with DATAEXP.ini, account sets on the run's engine (SQLite files under data/, or PostgreSQL
// databases with a catalogue of their own), and a back office started as the program does: main window, data module,
// the login answered through the script.
#pragma once
#include "database/accountsets/accountsets.h"
#include "database/accountsets/localfiles.h"
#include "database/schema/schema.h"
#include "platform/sys/sys.h"
#include "common/context.h"
#include "common/forms.h"
#include "common/menumodel.h"
#include "shell/login.h"
#include "shell/main_window.h"
#include "shell/navigation.h"
#include "tests/support/support.h"
#include "tests/support/seeding.h"

#include <QDialog>
#include <QRandomGenerator>
#include <memory>

namespace shelltest {

inline QString unique(const QString &head)
{
    return QStringLiteral("%1%2x%3").arg(head).arg(QCoreApplication::applicationPid()).arg(
        QRandomGenerator::global()->bounded(1000000));
}

// A window class the tests register in place of the real windows of later folders: counts its instances.
class FakeWindow : public QDialog {
public:
    explicit FakeWindow(QWidget *owner, const QString &name) : QDialog(owner)
    {
        setObjectName(name);
        ++created;
    }
    ~FakeWindow() override { ++destroyed; }
    static inline int created = 0;
    static inline int destroyed = 0;
};

// Registers every window class named by the menu model as a fake, plus records which class was opened last.
inline QStringList &openedClasses()
{
    static QStringList list;
    return list;
}

inline void registerFakeWindows()
{
    forms::unregisterAll();
    QStringList classes;
    for (const menus::Item &i : menus::mainMenu())
        if (!i.formClass.isEmpty() && !classes.contains(i.formClass))
            classes << i.formClass;
    for (const QString &cls : classes)
        forms::registerForm(
            cls,
            [cls](QWidget *owner) -> QWidget * {
                openedClasses() << cls;
                return new FakeWindow(owner, cls);
            },
            false, forms::ShowMode::Modal);
}

class ShellEnv {
public:
    ShellEnv()
    {
        if (vextest::onPostgres()) {
            server = db::ConnectionSpec::parse(qEnvironmentVariable("VEX_TEST_PG"));
            server.database = QStringLiteral("gzjxc");
            server.catalog = unique(QStringLiteral("msdb"));
        } else {
            server.driver = QStringLiteral("QSQLITE");
            server.database = QStringLiteral("data/gzjxc.sqlite");
        }
    }
    ~ShellEnv()
    {
        accountsets::Catalogue cat(server);
        for (const QString &s : sets) {
            try {
                cat.drop(s);
            } catch (...) {
            }
        }
        if (vextest::onPostgres()) {
            QStringList drop = pgCreated;
            drop << server.catalog;
            for (const QString &d : drop)
                pgAdmin(QStringLiteral("DROP DATABASE IF EXISTS \"%1\" WITH (FORCE)").arg(d));
        }
    }

    bool pg() const { return vextest::onPostgres(); }
    QString linkSource() const { return server.toString(); }

    void writeIni(const QString &linksou, const QString &version = QStringLiteral("V1.0"))
    {
        sys::IniFile ini(sys::dataexpPath());
        ini.write(QStringLiteral("LINK1"), QStringLiteral("LINKSOU"), linksou);
        ini.write(QStringLiteral("LINK1"), QStringLiteral("Version"), version);
    }

    // A database named exactly dbName with the schema, outside the catalogue (the demo set, or a capitalised name).
    void createPlain(const QString &dbName, const QString &company)
    {
        const QString conn = unique(QStringLiteral("plain"));
        {
            db::ConnectionSpec spec = server;
            if (pg()) {
                pgAdmin(QStringLiteral("DROP DATABASE IF EXISTS \"%1\" WITH (FORCE)").arg(dbName));
                pgAdmin(QStringLiteral("CREATE DATABASE \"%1\" ENCODING 'UTF8' LC_COLLATE 'C' LC_CTYPE 'C' "
                                       "TEMPLATE template0").arg(dbName));
                pgCreated << dbName;
                spec.database = dbName;
            } else {
                spec.database = QStringLiteral("data/%1.sqlite").arg(dbName);
            }
            QSqlDatabase c = db::open(spec, conn);
            schema::create(c);
            vextest::seed(c, "INSERT INTO sys_user (user_id, user_name, password, factory_id) VALUES (?, ?, ?, 'admin')",
                          {QStringLiteral("admin"), QStringLiteral("系统管理员"), sys::MD5Hex(QStringLiteral("admin"))});
            seed(c, company);
        }
        db::close(conn);
    }

    // A set of the catalogue.
    void createSet(const QString &dbName, const QString &ztName, const QString &company, bool current)
    {
        accountsets::Catalogue cat(server);
        cat.create(dbName, ztName, QStringLiteral("admin"), sys::MD5Hex(QStringLiteral("admin")), false);
        sets << dbName;
        if (current)
            cat.use(dbName);
        withSet(dbName, [&](QSqlDatabase c) { seed(c, company); });
    }

    template <typename F>
    void withSet(const QString &dbName, F f)
    {
        const QString conn = unique(QStringLiteral("set"));
        {
            QSqlDatabase c = db::open(server.withDatabase(dbName), conn);
            f(c);
        }
        db::close(conn);
    }

    // Company record and users: boss of the empty company, clerk of a room.
    static void seed(const QSqlDatabase &c, const QString &company)
    {
        vextest::seed(c,
                      "UPDATE factory_info SET factory_id = '001', factory_name = ?, curryear = '2024', qq = '10001', "
                      "factory_addr = '光明路1号', tel = '0571-1234', factory_post = '310000', showmxgridflag = '0' "
                      "WHERE id = 1",
                      {company});
        vextest::seed(c, "INSERT INTO sys_user (user_id, user_name, password, factory_id) VALUES (?, ?, ?, '')",
                      {QStringLiteral("boss"), QStringLiteral("老板"), sys::MD5Hex(QStringLiteral("boss"))});
        vextest::seed(c, "INSERT INTO sys_user (user_id, user_name, password, factory_id) VALUES (?, ?, ?, 'K01')",
                      {QStringLiteral("clerk"), QStringLiteral("店员"), sys::MD5Hex(QStringLiteral("clerk"))});
    }

    static void pgAdmin(const QString &sql)
    {
        db::ConnectionSpec spec = db::ConnectionSpec::parse(qEnvironmentVariable("VEX_TEST_PG"));
        spec.database = QStringLiteral("postgres");
        const QString name = unique(QStringLiteral("pgadmin"));
        {
            QSqlDatabase c = db::open(spec, name);
            vextest::seed(c, sql);
        }
        db::close(name);
    }

    vextest::ProgramFolder folder;
    db::ConnectionSpec server;
    QStringList sets;
    QStringList pgCreated;
};

// How the scripted login leaves the window.
enum class Way { Ok, Cancel, Close };

// The back office as the program starts it, with the login answered by the script.
class OfficeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetProgramEnd();
        registerFakeWindows();
        openedClasses().clear();
        env = std::make_unique<ShellEnv>();
        script = std::make_unique<ui::Script>();
        dm = std::make_unique<TDM>();
        DM = dm.get();
    }
    void TearDown() override
    {
        main.reset();
        dm->Close();
        DM = nullptr;
        script.reset();
        forms::unregisterAll();
        env.reset();
        ResetProgramEnd();
    }

    // The usual start: the demo set holds the users; DATAEXP.ini names it.
    void demoOnly()
    {
        env->createPlain(QStringLiteral("gzjxc"), QStringLiteral("演示公司"));
        env->writeIni(env->linkSource());
    }

    void login(const QString &user, const QString &password, Way way = Way::Ok)
    {
        script->modal([=](QDialog *d) {
            auto *l = qobject_cast<TForm_Login *>(d);
            ASSERT_NE(l, nullptr);
            if (!l->isVisible())
                return; // the login already ended the program
            if (!user.isEmpty())
                vextest::choose(l, QStringLiteral("ComboBox_User"), user);
            vextest::type(l, QStringLiteral("Edit_PWD"), password);
            if (way == Way::Ok)
                vextest::click(l, QStringLiteral("BitBtn_OK"));
            else if (way == Way::Cancel)
                vextest::click(l, QStringLiteral("BitBtn_Can"));
            else
                l->close();
        });
    }

    // Starts the main window and runs its first show with the scripted login.
    void start(const QString &user = QStringLiteral("admin"), const QString &password = QStringLiteral("admin"),
               Way way = Way::Ok)
    {
        login(user, password, way);
        main = std::make_unique<TForm_Main>();
        main->show();
        main->start();
    }

    void grant(const QString &user, const QStringList &items)
    {
        for (const QString &i : items)
            vextest::seed(DM->ADOConnection,
                          "INSERT INTO sys_roleconfig (mainmenuid, roleid, menuid, menuname) VALUES ('jxc', ?, ?, ?)",
                          {user, i, i});
    }

    // Grants before the login: on the demo set's own connection.
    void grantOnDemo(const QString &user, const QStringList &items)
    {
        QSqlDatabase c;
        const QString conn = unique(QStringLiteral("grant"));
        {
            db::ConnectionSpec spec = env->server;
            if (!env->pg())
                spec.database = QStringLiteral("data/gzjxc.sqlite");
            c = db::open(spec, conn);
            for (const QString &i : items)
                vextest::seed(c, "INSERT INTO sys_roleconfig (mainmenuid, roleid, menuid, menuname) VALUES ('jxc', ?, ?, ?)",
                              {user, i, i});
            c = QSqlDatabase();
        }
        db::close(conn);
    }

    bool visible(const QString &item) const
    {
        QAction *a = main->menuAction(item);
        return a && a->isVisible() && a->isEnabled();
    }

    std::unique_ptr<ShellEnv> env;
    std::unique_ptr<ui::Script> script;
    std::unique_ptr<TDM> dm;
    std::unique_ptr<TForm_Main> main;
};

} // namespace shelltest
