// Every administration window, and the About box of the menu 关于, is registered with the form registry under the
// class its menu entries open.
#include "tests/shell/admin/admintest.h"
#include "shell/about_box.h"
#include "shell/admin/admin.h"
#include "common/forms.h"
#include "common/menumodel.h"

TEST(AdminForms, MenuEntriesFindTheirWindows)
{
    // The registry is emptied before registering, so classes left by an earlier test cannot
    // satisfy isRegistered or the start-up list; it is emptied again at the end for the tests that
    // follow.
    forms::unregisterAll();
    admin::registerForms();
    registerAboutBox();
    // The classes the two registration calls are expected to provide: the administration windows
    // plus TAboutBox.
    const QStringList mine = {"TForm_info", "TForm_clzhgl", "TForm_xgmm", "TForm_back", "TForm_restore",
                              "TForm_clxtcsh", "TAboutBox", "TForm_storetype", "TForm_gzbmgl", "TForm_gzzgxxb",
                              "TForm_ysgl", "TForm_logtab", "TForm_pos_set"};
    for (const QString &cls : mine)
        EXPECT_TRUE(forms::isRegistered(cls)) << cls.toStdString();
    // The show mode of each menu entry is the registered one.
    for (const menus::Item &item : menus::mainMenu()) {
        // Only menu entries that open a form whose class is in the list above are compared; every
        // other entry is skipped.
        if (item.action != menus::Action::OpenForm || !mine.contains(item.formClass))
            continue;
        const forms::FormClass *f = forms::find(item.formClass);
        ASSERT_NE(f, nullptr);
        // Both sides are reduced to "modal or not", so a registered Modal form must match a Modal
        // menu entry, and any other show mode must match any non-modal entry.
        EXPECT_EQ(f->showMode == forms::ShowMode::Modal, item.show == menus::Show::Modal) << item.name.toStdString();
    }
    // Start-up instances: the login log, the departments and the initialisation.
    QStringList startup;
    // The start-up list keeps the order of the list above: TForm_clxtcsh, TForm_gzbmgl and
    // TForm_logtab sit at its sixth, tenth and twelfth places, which is the expected order.
    for (const QString &cls : mine)
        if (forms::find(cls)->createAtStartup)
            startup << cls;
    EXPECT_EQ(startup, (QStringList{"TForm_clxtcsh", "TForm_gzbmgl", "TForm_logtab"}));
    forms::unregisterAll();
}

TEST_F(AdminTest, RegisteredWindowsAreCreatedWithTheirNames)
{
    forms::unregisterAll();
    admin::registerForms();
    registerAboutBox();
    // Every registered class, not only the listed ones, must be creatable with a null parent and
    // must report its own class name through Qt's meta-object, so a factory that builds the wrong
    // class fails here.
    for (const QString &cls : forms::registeredClasses()) {
        QWidget *w = forms::create(cls, nullptr);
        ASSERT_NE(w, nullptr) << cls.toStdString();
        EXPECT_EQ(w->metaObject()->className(), cls);
        // The widget has no parent, so the test owns it and deletes it before the next class.
        delete w;
    }
    forms::unregisterAll();
}

#include "shell/main_window.h"
#include "tests/support/seeding.h"

#include <QDialog>

TEST_F(AdminTest, MenuEntriesOpenTheAdministrationWindows)
{
    forms::unregisterAll();
    admin::registerForms();
    registerAboutBox();
    // The admin role gets one sys_roleconfig row for each right the menu knows, so every entry's
    // right is present when ApplyMenuRights reads them.
    for (const auto &[id, caption] : menus::allRights())
        vextest::seed(db(), "INSERT INTO sys_roleconfig (mainmenuid, roleid, menuid, menuname) VALUES ('jxc', 'admin', ?, ?)",
                      {id, caption});
    // The global Form_Main is kept and put back at the end, because MenuItemClick runs on a local
    // main window.
    TLoginContext *saved = Form_Main;
    {
        TForm_Main main;
        // Only the TLoginContext base of the local window is assigned, copying the test's login
        // into it.
        static_cast<TLoginContext &>(main) = *saved;
        main.ApplyMenuRights();
        const QStringList entries = {"N17", "N12", "N40", "N69", "N67", "POS1", "N23", "N46", "N35", "N37", "N38",
                                     "N4", "N31"};
        for (const QString &name : entries) {
            const menus::Item *item = menus::find(name);
            ASSERT_NE(item, nullptr);
            script().clear();
            QString opened;
            if (item->show == menus::Show::Modal)
                script().modal([&opened](QDialog *d) {
                    opened = d->metaObject()->className();
                    d->reject();
                });
            main.MenuItemClick(name);
            if (item->show == menus::Show::Modeless) {
                // A modeless entry's window is found as the newest instance of its class; it must
                // be visible, and the test deletes it before the next entry.
                QWidget *w = forms::newest(item->formClass);
                ASSERT_NE(w, nullptr) << name.toStdString();
                EXPECT_TRUE(w->isVisible());
                opened = w->metaObject()->className();
                delete w;
            }
            EXPECT_EQ(opened, item->formClass) << name.toStdString();
            // A dialog the script did not expect, or any message of kind "error", fails the entry
            // that caused it.
            EXPECT_TRUE(script().unexpected().isEmpty()) << name.toStdString() << ": " << recorded().toStdString();
            for (const auto &m : script().messages())
                EXPECT_NE(m.kind, "error") << name.toStdString() << ": " << m.text.toStdString();
        }
    }
    Form_Main = saved;
    forms::unregisterAll();
}
