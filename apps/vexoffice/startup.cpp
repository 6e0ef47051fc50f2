#include "apps/vexoffice/startup.h"
#include "database/procedures/procedures.h"
#include "bills/bill_windows.h"
#include "stock/stock_bills.h"
#include "masterdata/masterdata.h"
#include "reports/query_window.h"
#include "optical/optical.h"
#include "distribution/distribution.h"
#include "transfers/transfers.h"
#include "replenishment/replenishment.h"
#include "distribution/heads.h"
#include "transfers/heads.h"
#include "replenishment/heads.h"
#include "replenishment/shipment_members.h"
#include "shell/about_box.h"
#include "shell/admin/admin.h"
#include "common/context.h"
#include "common/forms.h"
#include "shell/login.h"
#include "shell/main_window.h"
#include "platform/ui/ui.h"

#include <QApplication>
#include <QTimer>
#include <memory>

namespace vexoffice {

void registerAllForms()
{
    // Window classes register here, folder by folder (each folder's registerForms() calls
    // forms::registerForm<TForm_x>(createAtStartup, showMode) for its classes).
    admin::registerForms();
    registerAboutBox();
    masterdata::registerForms();
    bills::registerForms();
    stock::registerForms();
    reports::registerForms();
    optical::registerForms();
    distribution::registerForms();
    transfers::registerForms();
    replenishment::registerForms();
    distribution::registerHeads();
    transfers::registerHeads();
    replenishment::registerHeads();
    replenishment::registerShipmentMembers();
}

int run(QApplication &app)
{
    ui::setProgramTitle(QStringLiteral("Vexilo系列管理软件系统"));
    ResetProgramEnd();
    procedures::registerAll();
    registerAllForms();

    // The main window first: it is the application's main window.
    auto main = std::make_unique<TForm_Main>();
    // The start-up login window is never shown; the login that runs is a fresh one made by the main window.
    auto startupLogin = std::make_unique<TForm_Login>();
    Form_Login = startupLogin.get();
    auto dm = std::make_unique<TDM>();
    DM = dm.get();

    main->showMaximized();
    // Everything else happens when the message loop has shown the main window.
    QTimer::singleShot(0, main.get(), [&] {
        main->start();
        if (ProgramEndRequested())
            QCoreApplication::exit(0);
    });
    // The windows made at start-up follow, one per turn of the loop, from when the login window is up.
    forms::createStartupInstancesWhenIdle();
    const int status = app.exec();

    main.reset();
    startupLogin.reset();
    forms::destroyStartupInstances();
    dm->Close();
    DM = nullptr;
    return status;
}

} // namespace vexoffice
