// A logged-in back office for window tests driven from the main menu: the test's account set, every window class of
// the program registered, and the main window with the logged-in user's menu rights applied. For test programs that
// link the back office (vexofficestartup).
//
//   class Receipt : public vextest::MainWindowTest {};
//   TEST_F(Receipt, OpensFromTheMenu)
//   {
//       grantAll("admin");
//       TForm_Main *main = logIn();
//       script().modal([](QDialog *d) { ... });
//       vextest::chooseMenu(main, {"业务管理", "产品进仓处理"});
//   }
#pragma once
#include "common/forms.h"
#include "common/menumodel.h"
#include "shell/main_window.h"
#include "apps/vexoffice/startup.h"
#include "tests/support/support.h"
#include "tests/support/seeding.h"

#include <memory>

namespace vextest {

// Base is the fixture whose account set and data the main window works on (DbTest, or a fixture derived from it).
template <typename Base>
class MainWindowTestOn : public Base {
protected:
    using Base::db;
    void SetUp() override
    {
        Base::SetUp();
        forms::unregisterAll();
        vexoffice::registerAllForms();
    }
    void TearDown() override
    {
        logOut();
        forms::unregisterAll();
        Base::TearDown();
    }

    // Grants menu items to a user (sys_roleconfig rows, as the rights editor stores them).
    void grant(const QString &userId, const QStringList &items)
    {
        for (const QString &item : items) {
            const menus::Item *i = menus::find(item);
            vextest::seed(db(),
                          "INSERT INTO sys_roleconfig (mainmenuid, roleid, menuid, menuname) VALUES (?, ?, ?, ?)",
                          {menus::mainMenuId(), userId, item, i ? i->caption : item});
        }
    }
    // Every item of the main menu, as the first administrator holds them.
    void grantAll(const QString &userId)
    {
        for (const auto &[id, caption] : menus::allRights())
            vextest::seed(db(),
                          "INSERT INTO sys_roleconfig (mainmenuid, roleid, menuid, menuname) VALUES (?, ?, ?, ?)",
                          {menus::mainMenuId(), userId, id, caption});
    }

    // The main window with userId logged in (the test's login context under that user id) and that user's rights
    // applied. Only one main window lives at a time: a second call logs the first out.
    TForm_Main *logIn(const QString &userId = QStringLiteral("admin"))
    {
        logOut();
        context_ = Form_Main;
        TLoginContext login = *context_;
        login.CurrentUserId = userId;
        mainWindow = std::make_unique<TForm_Main>();
        static_cast<TLoginContext &>(*mainWindow) = login;
        mainWindow->show();
        mainWindow->ApplyMenuRights();
        return mainWindow.get();
    }
    void logOut()
    {
        if (!mainWindow)
            return;
        mainWindow.reset();
        Form_Main = context_;
    }

    std::unique_ptr<TForm_Main> mainWindow;

private:
    TLoginContext *context_ = nullptr;
};

using MainWindowTest = MainWindowTestOn<DbTest>;

} // namespace vextest
