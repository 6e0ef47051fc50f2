/*
 * Starts the till program. It registers procedures and windows, fills a blank workstation row on
 * first start when asked to, builds the main window and the data module, runs the Qt event loop,
 * then tears everything down in reverse.
 */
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
    // Each window type is registered with how it is shown, modal or modeless.
    forms::registerForm<TForm_info>(false, ShowMode::Modal);
    forms::registerForm<TForm_zhgl>(true, ShowMode::Modal);
    forms::registerForm<TForm_xgmm>(false, ShowMode::Modeless);
    forms::registerForm<TAboutBox>(false, ShowMode::Modeless);
    forms::registerForm<TForm_clztb>(true, ShowMode::Modal);
    forms::registerForm<TForm_yxprovider>(false, ShowMode::Modal);
    // The back office's retail sale opens stored sales.
    bills::registerKindWindow<TForm_store_xs1>(bills::tillSale(), false, ShowMode::Modeless, QString(), false);
}

FirstStart setUpWorkstation(const QString &link)
{
    // Any std::exception, including the db errors setUpFirstStart lets through, becomes a why for
    // the settings window instead of stopping startup.
    try {
        const QString name = QStringLiteral("till_first_start");
        FirstStart first;
        {
            // The inner scope destroys the handle before db::close removes the connection.
            const QSqlDatabase local = localfiles::openWorkstation(name);
            first = setUpFirstStart(local, link);
            if (first.setUp)
                qCInfo(lcTill, "workstation set up as terminal 001 of the shop K03 西湖店 in the demo set %s",
                       qPrintable(first.setDb));
            else if (!first.why.isEmpty())
                qCInfo(lcTill, "workstation left to 设置: %s", qPrintable(first.why));
        }
        db::close(name);
        return first;
    } catch (const std::exception &e) {
        qCWarning(lcTill, "workstation not set up: %s", e.what());
        const auto *error = dynamic_cast<const db::Error *>(&e);
        QString cause = error ? error->text() : QString::fromUtf8(e.what());
        // Trailing 。 are stripped because the message adds its own after the cause, so "X。。"
        // becomes "X".
        while (cause.endsWith(QStringLiteral("。")))
            cause.chop(1);
        FirstStart none;
        none.why = QStringLiteral("本机还没有设置，读取后台的当前帐套时出错：%1。请填写本机要连接的帐套、销售库房和POS编号，"
                                  "再按“保存”。")
                       .arg(cause);
        return none;
    }
}

int runTill(QApplication &app, const QStringList &args)
{
    ui::setProgramTitle(QStringLiteral("Vexilo系列管理软件POS收银客户端"));
    ResetProgramEnd();
    procedures::registerAll();
    registerForms();

    // Only --demo-terminal triggers the first-start setup. Otherwise why is empty and nothing is
    // proposed.
    const FirstStart first =
        args.contains(QStringLiteral("--demo-terminal")) ? setUpWorkstation(sys::linkSource()) : FirstStart();

    auto main = std::make_unique<TForm_Main>();
    main->SettingsReason = first.why;
    main->SettingsProposal = first.proposed;
    auto dm = std::make_unique<TDM>();
    // DM is set before startup instances and the sale window are created, since windows reach the
    // databases through DM.
    DM = dm.get();
    forms::createStartupInstances();
    // The sale window stands in the frame from the start, before anybody has logged in.
    main->OpenSale();

    main->showMaximized();
    // start() runs on the first turn of the event loop, after the window is shown. An end request
    // then makes exec() return 0. The reference capture is valid because main lives until after
    // exec().
    QTimer::singleShot(0, main.get(), [&] {
        main->start();
        if (ProgramEndRequested())
            QCoreApplication::exit(0);
    });
    const int status = app.exec();
    // The main window is destroyed first, then the startup instances, and only then is DM closed
    // and cleared.
    main.reset();
    forms::destroyStartupInstances();
    dm->Close();
    DM = nullptr;
    return status;
}

} // namespace till
