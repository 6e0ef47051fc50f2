/*
 * Builds and runs the till's MDI frame, which also serves as the process-wide login context and
 * frame interface through the Form_Main, Till and TillFrame pointers it sets in its constructor
 * and clears in its destructor. start() is the sequence the frame needs once it is constructed: it
 * reads the workstation file, opening the settings window modally when the settings are
 * incomplete, then runs the login window modally, then fills the status bar and applies the menu
 * and tool bar flags. It stops after any step that requested the program's end. After a login,
 * StartPresence reports the workstation through Timer1Timer at once and then on Timer1's interval.
 */
#include "till/main_window.h"
#include "till/logging.h"
#include "database/accountsets/localfiles.h"
#include "masterdata/customers.h"
#include "platform/db/procs.h"
#include "platform/db/write_wall.h"
#include "platform/sys/sys.h"
#include "common/forms.h"
#include "common/main_frame.h"
#include "common/routines.h"
#include "till/info.h"
#include "till/login.h"
#include "till/sale.h"
#include "till/side.h"
#include "platform/ui/ui.h"

#include <QCloseEvent>
#include <QLocale>
#include <QMdiSubWindow>
#include <QStyle>
#include <functional>
#include <QLabel>
#include <QMenuBar>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

namespace till {

using namespace mainframe;

// Guarded pointer to the frame; QPointer turns null by itself once the frame is destroyed.
QPointer<TForm_Main> Form_MainWindow;

namespace {

const QString kTitle = QStringLiteral("Vexilo系列管理软件POS收银客户端");
using ui::kInfo;

} // namespace

TForm_Main::TForm_Main(QWidget *parent) : ui::MdiFrame(parent)
{
    setObjectName(QStringLiteral("Form_Main"));
    setWindowTitle(kTitle);
    // One object stands behind all four global pointers; the destructor clears each of them only
    // while it still points here.
    Form_Main = this;
    Till = this;
    TillFrame = this;
    Form_MainWindow = this;
    buildMenu();
    buildToolBar();
    // Five panels with these widths; Panels[0] keeps its caption and FillStatusBar writes panels 1
    // to 4.
    StatusBar1 = buildStatusBar(this, {70, 160, 260, 200, 160}, Panels);
    Panels[0]->setText(QStringLiteral("当前用户"));
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // Each timeout makes one presence report; the interval and the start of the timer are set by
    // StartPresence, not here.
    connect(Timer1, &QTimer::timeout, this, [this] { ui::guarded([this] { Timer1Timer(); }); });
    resize(1100, 760);
}

TForm_Main::~TForm_Main()
{
    // The timer is stopped first, so no further timeout is delivered while the frame is being torn
    // down.
    Timer1->stop();
    // Each global has a different base type; static_cast gives this object's address as that base,
    // so the comparison matches only while the global still points at this frame.
    if (Form_Main == static_cast<TLoginContext *>(this))
        Form_Main = nullptr;
    if (Till == static_cast<TTillContext *>(this))
        Till = nullptr;
    if (TillFrame == static_cast<TTillFrame *>(this))
        TillFrame = nullptr;
}

void TForm_Main::buildMenu()
{
    MainMenu1 = menuBar();
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    // item adds an action to the given menu or, for a null menu, straight onto the menu bar (关于 is
    // such a top-level entry), and connects it to the handler through ui::on.
    auto item = [this](QMenu *m, const char *name, const QString &caption, void (TForm_Main::*handler)()) {
        QAction *a = m ? m->addAction(caption) : MainMenu1->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        ui::on(a, &QAction::triggered, this, handler);
    };
    QMenu *n1 = MainMenu1->addMenu(QStringLiteral("基本信息"));
    n1->setObjectName(QStringLiteral("N1"));
    item(n1, "N17", QStringLiteral("系统信息设置"), &TForm_Main::N17Click);
    item(n1, "N9", QStringLiteral("顾客信息"), &TForm_Main::N9Click);
    item(n1, "N67", QStringLiteral("修改密码"), &TForm_Main::N67Click);
    QMenu *n7 = MainMenu1->addMenu(QStringLiteral("零售业务"));
    n7->setObjectName(QStringLiteral("N7"));
    item(n7, "N43", QStringLiteral("商品零售出库"), &TForm_Main::N43Click);
    QMenu *n13 = MainMenu1->addMenu(QStringLiteral("系统管理"));
    n13->setObjectName(QStringLiteral("N13"));
    item(n13, "N14", QStringLiteral("退出"), &TForm_Main::N14Click);
    item(nullptr, "N31", QStringLiteral("关于"), &TForm_Main::N31Click);
}

void TForm_Main::buildToolBar()
{
    ToolBar1 = addToolBar(QStringLiteral("ToolBar1"));
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    ToolBar1->setMovable(false);
    auto button = [this](const char *name, const QString &caption, QStyle::StandardPixmap icon,
                         std::function<void()> handler) {
        // A null handler leaves the button unconnected: 耗材配送, POS设备 and 计算器 are shown but trigger
        // nothing here.
        QAction *a = ToolBar1->addAction(style()->standardIcon(icon), caption);
        a->setObjectName(QString::fromLatin1(name));
        if (handler)
            connect(a, &QAction::triggered, this, [handler] { ui::guarded(handler); });
    };
    button("ToolButton2", QStringLiteral("耗材配送"), QStyle::SP_FileDialogListView, nullptr);
    button("tb5", QStringLiteral("POS设备"), QStyle::SP_ComputerIcon, nullptr);
    button("ToolButton1", QStringLiteral("计算器"), QStyle::SP_FileDialogDetailedView, nullptr);
    button("tb6", QStringLiteral("软件升级"), QStyle::SP_BrowserReload, [this] { tb6Click(); });
    button("tb7", QStringLiteral("万年历"), QStyle::SP_FileDialogInfoView, [this] { tb7Click(); });
    button("tb3", QStringLiteral("天气预报"), QStyle::SP_DriveNetIcon, [this] { tb3Click(); });
    button("tb8", QStringLiteral("QQ支持"), QStyle::SP_MessageBoxInformation, [this] { tb8Click(); });
    button("ToolButton3", QStringLiteral("系统设置"), QStyle::SP_FileDialogContentsView, [this] { N17Click(); });
    button("tb9", QStringLiteral("帮助"), QStyle::SP_DialogHelpButton, [this] { tb9Click(); });
    button("ToolButton7", QStringLiteral("退出"), QStyle::SP_DialogCloseButton, [this] { N14Click(); });
}

void TForm_Main::start()
{
    DateFormatSettings = TFormatSettings::standard();
    LoadLocalSettings();
    // When a program end was requested during the settings step, the login is never shown.
    if (ProgramEndRequested())
        return;
    {
        // The login runs its own modal loop; self turns null if the frame is destroyed meanwhile,
        // and start then returns without touching any member. The login window is deleted as soon
        // as its loop ends.
        QPointer<QObject> self(this);
        auto *login = new TForm_Login(this);
        ui::showModal(login);
        delete login;
        if (!self)
            return;
    }
    // Every way out of the login without a logged-in cashier requests the program's end, so the
    // lines below run only after a login.
    if (ProgramEndRequested())
        return;
    FillStatusBar();
    // Only the value "0" hides the menu or the tool bar; any other value, empty included, leaves
    // them shown.
    if (ShowMenuFlag == QLatin1String("0"))
        SetMainMenuShown(false);
    if (ShowToolbarFlag == QLatin1String("0"))
        SetToolBarShown(false);
}

void TForm_Main::LoadLocalSettings()
{
    // The workstation connection is opened anew on each call: the handle in DM is dropped before
    // db::close, so no copy of it is held while the connection closes.
    if (QSqlDatabase::contains(TDM::accessConnectionName())) {
        DM->ADOConn_access = QSqlDatabase();
        db::close(TDM::accessConnectionName());
    }
    DM->ADOConn_access = localfiles::openWorkstation(TDM::accessConnectionName());
    MacAddress = GetMacAddress();
    LocalIp = sys::localIpAddress();
    const auto s = readSettings(DM->ADOConn_access);
    // An absent row leaves the context as it was; a present row is taken even when it is
    // incomplete.
    if (s)
        takeSettings(*s);
    // No row, or incomplete settings: the terminal is configured before the login.
    if (!s || !isComplete(*s)) {
        // SettingsReason, when set, replaces the generic wording about incomplete settings.
        const QString why = SettingsReason.isEmpty() ? incompleteSettingsReason() : SettingsReason;
        forms::open<TForm_info>(this, forms::ShowMode::Modal, [&](TForm_info *w) {
            w->ShowReason(why);
            if (SettingsProposal)
                w->ProposeConnection(*SettingsProposal);
        });
    }
}

// Panel 1 reads "id|name", e.g. user 01 named A gives "01|A"; panel 3 shows today's date, not the
// date picked in the login window.
void TForm_Main::FillStatusBar()
{
    Panels[1]->setText(CurrentUserId + QLatin1Char('|') + CurrentUserName);
    Panels[2]->setText(QStringLiteral("帐套: ") + AccountSetName + QLatin1Char('(') + AccountSetDb + QLatin1Char(')'));
    Panels[3]->setText(QStringLiteral("业务时间: ") + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))
                       + QLatin1Char(' '));
    Panels[4]->setText(QStringLiteral("销售仓库: [") + RoomId + QLatin1Char(']'));
}

void TForm_Main::StartPresence(int minutes)
{
    // The login is reported at once, so the terminal list shows the till from then on; the interval repeats it
    // (0 or nothing: no repetition).
    Timer1Timer();
    // Example: 5 minutes give an interval of 300000 ms; 0 or a negative value stops any running
    // timer after the one report.
    if (minutes <= 0) {
        Timer1->stop();
        return;
    }
    Timer1->setInterval(minutes * 60000);
    Timer1->start();
}

void TForm_Main::Timer1Timer()
{
    // A failure is logged and shown but not rethrown, so a running timer keeps going and the next
    // interval tries again.
    try {
        // The exemption object is held for the procedure call only and ends with the try block.
        const db::ExemptWrites presence(DM->ADOConnection, db::Exemption::Presence);
        db::ProcCall::of(QStringLiteral("jxc_connstate"))
            .set(QStringLiteral("@pos_mac"), MacAddress.trimmed())
            .set(QStringLiteral("@pos_ip"), LocalIp.trimmed())
            .set(QStringLiteral("@user_id"), CurrentUserId.trimmed())
            .set(QStringLiteral("@user_name"), CurrentUserName.trimmed())
            .set(QStringLiteral("@pos_id"), PosId.trimmed())
            .run(DM->ADOConnection);
    } catch (const db::Error &e) {
        qCWarning(lcTill, "presence report failed: %s", e.what());
        ui::info(kInfo, QStringLiteral("连接服务器失败！请联系管理人员！"));
    }
}

// The same modal settings window as the 系统设置 tool button.
void TForm_Main::N17Click() { forms::open<TForm_info>(this, forms::ShowMode::Modal); }

void TForm_Main::N9Click() { forms::open<TForm_yxprovider>(this, forms::ShowMode::Modal); }

void TForm_Main::N67Click() { forms::open<TForm_xgmm>(this, forms::ShowMode::Modeless); }

void TForm_Main::N43Click() { OpenSale(); }

// The window is created without a parent and then placed in the MDI area, whose new sub-window
// takes it in; the caller gets back what forms::open returns.
QWidget *TForm_Main::OpenSale()
{
    // A sale window of its own, maximised in the frame.
    return forms::open<TForm_store_xs1>(nullptr, forms::ShowMode::Modeless, [this](TForm_store_xs1 *w) {
        mdiArea()->addSubWindow(w)->showMaximized();
    });
}

// close() goes through closeEvent, so 退出 asks first while AskOnClose is set.
void TForm_Main::N14Click() { close(); }

void TForm_Main::N31Click()
{
    forms::open<TAboutBox>(this, forms::ShowMode::Modeless);
}

void TForm_Main::tb6Click() { startProgram(kUpdater); }
void TForm_Main::tb7Click() { openPage(kCalendarPage); }
void TForm_Main::tb3Click() { openPage(kWeatherPage); }

void TForm_Main::tb8Click() { openSupportChat(SupportQQ); }
void TForm_Main::tb9Click() { openHelp(); }

void TForm_Main::SetMainMenuShown(bool shown) { MainMenu1->setVisible(shown); }
void TForm_Main::SetToolBarShown(bool shown) { ToolBar1->setVisible(shown); }
// isHidden rather than isVisible: the answer follows setVisible alone, so it also holds before the
// frame itself is on screen.
bool TForm_Main::MainMenuShown() const { return !MainMenu1->isHidden(); }
bool TForm_Main::ToolBarShown() const { return !ToolBar1->isHidden(); }

void TForm_Main::closeEvent(QCloseEvent *event)
{
    // With AskOnClose off the close is accepted without a question; declining the question ignores
    // the event and the frame stays open.
    if (AskOnClose && !ui::ask(ui::kInfo, QStringLiteral("确定要退出程序吗?"), ui::Icon::Information)) {
        event->ignore();
        return;
    }
    event->accept();
}

} // namespace till
