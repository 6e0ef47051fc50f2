// Passwords of any length, as vexdb sets them and the login checks them: the administrator logs in with the password
// vexdb gave, changes it in 修改密码 opened from the menu, and the next login takes the whole new password.
#include "database/accountsets/vexdb_tool.h"
#include "shell/admin/operators.h"
#include "shell_fixture.h"
#include "tests/support/seeding.h"

#include <QMenuBar>

using namespace shelltest;

namespace {

class Passwords : public OfficeTest {
protected:
    void TearDown() override
    {
        vexdb::setAdminRights({});
        qunsetenv("VEX_ADMIN_PASSWORD");
        OfficeTest::TearDown();
    }
    int runVexdb(const QStringList &args) { return vexdb::run(args + QStringList{"--connection", env->linkSource()}); }
    // The administrator's digest in the set.
    QString storedDigest(const QString &set)
    {
        QString digest;
        env->withSet(set, [&](QSqlDatabase c) {
            digest = db::scalar(c, "SELECT password FROM sys_user WHERE user_id = 'admin'").toString();
        });
        return digest;
    }
};

} // namespace

TEST_F(Passwords, AWholePasswordFromVexdbOrTheWindowLogsIn)
{
    enum class SetBy { Create, Passwd };
    const struct {
        const char *what;
        SetBy setBy;
        QString old, fresh;
    } cases[] = {
        {"13 characters from vexdb create, 12 typed in 修改密码", SetBy::Create, "created-pw-13", "admin-new-99"},
        {"13 characters from vexdb passwd, 23 typed in 修改密码", SetBy::Passwd, "vexdb-pass-13", "a-password-of-23-chars!"},
    };
    demoOnly();
    vexdb::setAdminRights(menus::allRights());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(c.old.size(), 13);
        const QString set = unique(QStringLiteral("pw"));
        ASSERT_EQ(runVexdb({"create", set, "--name", "口令帐套", "--password",
                         c.setBy == SetBy::Create ? c.old : QStringLiteral("admin")}),
                  0);
        env->sets << set;
        if (c.setBy == SetBy::Passwd) {
            qputenv("VEX_ADMIN_PASSWORD", c.old.toUtf8());
            ASSERT_EQ(runVexdb({"passwd", set, "admin"}), 0);
            qunsetenv("VEX_ADMIN_PASSWORD");
        }
        ASSERT_EQ(runVexdb({"use", set}), 0);

        // The login takes the whole password vexdb gave.
        registerFakeWindows();
        forms::registerForm<TForm_xgmm>(false, forms::ShowMode::Modeless);
        ResetProgramEnd();
        script->clear();
        start(QStringLiteral("admin"), c.old);
        ASSERT_FALSE(ProgramEndRequested()) << script->texts().join('|').toStdString();
        ASSERT_EQ(main->AccountSetDb, set);

        // 修改密码 takes the whole old password and the whole new one.
        auto *w = qobject_cast<TForm_xgmm *>(vextest::chooseMenu(main.get(), {"基本信息", "修改密码"}));
        ASSERT_NE(w, nullptr);
        vextest::type(w, "Edit_ysmm", c.old);
        vextest::type(w, "Edit_psd", c.fresh);
        vextest::type(w, "Edit_psd1", c.fresh);
        vextest::click(w, "Button1");
        EXPECT_EQ(script->lastText(), "密码修改成功，修改后的密码在下次登录时生效！");
        EXPECT_EQ(storedDigest(set), sys::MD5Hex(c.fresh));
        w->close();

        // The next login takes the whole new password, and none of its beginnings.
        for (const QString &typed : {c.fresh.left(8), c.fresh}) {
            main.reset();
            ResetProgramEnd();
            script->clear();
            start(QStringLiteral("admin"), typed);
            EXPECT_EQ(ProgramEndRequested(), typed != c.fresh) << typed.toStdString();
            EXPECT_EQ(script->texts(), typed == c.fresh ? QStringList{} : QStringList{"密码错误！"});
        }
        main.reset();
    }
}
