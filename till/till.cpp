#include "till/till.h"
#include "bills/kind_registry.h"
#include "till/logging.h"
#include "database/accountsets/localfiles.h"
#include "database/procedures/procedures.h"
#include "masterdata/categories.h"
#include "masterdata/customers.h"
#include "platform/sys/sys.h"
#include "common/forms.h"
#include "till/info.h"
#include "till/login.h"
#include "till/main_window.h"
#include "till/sale.h"
#include "till/settings.h"
#include "till/side.h"

#include <QApplication>
#include <QMdiSubWindow>
#include <QTimer>
#include <memory>

namespace till {

void registerForms()
{
    using forms::ShowMode;
    forms::registerForm<TForm_info>(false, ShowMode::Modal);
    forms::registerForm<TForm_zhgl>(true, ShowMode::Modal);
    forms::registerForm<TForm_xgmm>(false, ShowMode::Modeless);
    forms::registerForm<TAboutBox>(false, ShowMode::Modeless);
    forms::registerForm<TForm_clztb>(true, ShowMode::Modal);
    forms::registerForm<TForm_yxprovider>(false, ShowMode::Modal);
    // The back office's retail sale opens stored sales.
    bills::registerKindWindow<TForm_store_xs1>(bills::tillSale(), false, ShowMode::Modeless, QString(), false);
}

int runTill(QApplication &app, const QStringList &args)
{
    ui::setProgramTitle(QStringLiteral("Vexilo系列管理软件POS收银客户端"));
    ResetProgramEnd();
    procedures::registerAll();
    registerForms();

    if (args.contains(QStringLiteral("--demo-terminal"))) {
        try {
            const QString name = QStringLiteral("till_demo_setup");
            {
                const QSqlDatabase local = localfiles::openWorkstation(name);
                const FirstStart first = setUpDemoTerminal(local, sys::linkSource());
                if (first.setUp)
                    qCInfo(lcTill, "workstation set up as terminal 001 of the shop K03 西湖店 in the account set %s",
                           qPrintable(first.setDb));
                else if (!first.leftWhy.isEmpty())
                    qCInfo(lcTill, "workstation not set up: %s; choose the set, the room and the terminal under 设置 "
                                   "in the login window", qPrintable(first.leftWhy));
            }
            db::close(name);
        } catch (const std::exception &e) {
            qCWarning(lcTill, "workstation not set up: %s; choose the set, the room and the terminal under 设置 in the "
                              "login window", e.what());
        }
    }

    auto main = std::make_unique<TForm_Main>();
    auto dm = std::make_unique<TDM>();
    DM = dm.get();
    forms::createStartupInstances();
    // The sale window stands in the frame from the start, before anybody has logged in.
    main->OpenSale();

    main->showMaximized();
    QTimer::singleShot(0, main.get(), [&] {
        main->start();
        if (ProgramEndRequested())
            QCoreApplication::exit(0);
    });
    const int status = app.exec();
    main.reset();
    forms::destroyStartupInstances();
    dm->Close();
    DM = nullptr;
    return status;
}

} // namespace till
