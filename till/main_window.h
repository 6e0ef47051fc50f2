// TForm_Main "Vexilo系列管理软件POS收银客户端": the till's MDI frame with its menu, tool bar, status bar and presence
// report; it carries the till's login context and reads the workstation settings at start-up.
#pragma once
#include "platform/ui/window.h"
#include "till/context.h"
#include "till/settings.h"

#include <QPointer>
#include <optional>

class QLabel;
class QMenu;
class QTimer;
class QToolBar;

namespace till {

class TForm_Main;
extern QPointer<TForm_Main> Form_MainWindow;

class TForm_Main : public ui::MdiFrame, public TTillContext, public TTillFrame {
    Q_OBJECT
public:
    explicit TForm_Main(QWidget *parent = nullptr);
    ~TForm_Main() override;

    QMenuBar *MainMenu1;
    QToolBar *ToolBar1;
    QStatusBar *StatusBar1;
    QLabel *Panels[5];
    QTimer *Timer1;

    // Start-up: the settings, the login (modal), the status bar, menu and tool bar flags.
    void start();
    // Reads the workstation file into the context; opens the settings window when the settings are incomplete.
    void LoadLocalSettings();
    void FillStatusBar();
    // One presence report (jxc_connstate) with this workstation and cashier.
    void Timer1Timer();

    void N17Click(); // 系统信息设置
    void N9Click();  // 顾客信息
    void N67Click(); // 修改密码
    void N43Click(); // 商品零售出库
    // A new sale window, maximised in the frame (the menu entry, and the one the program starts with).
    QWidget *OpenSale();
    void N14Click(); // 退出
    void N31Click(); // 关于
    void tb6Click(); // 软件升级
    void tb7Click(); // 万年历
    void tb3Click(); // 天气预报
    void tb8Click(); // QQ支持
    void tb9Click(); // 帮助

    // TTillFrame
    void SetMainMenuShown(bool shown) override;
    void SetToolBarShown(bool shown) override;
    bool MainMenuShown() const override;
    bool ToolBarShown() const override;
    void StartPresence(int minutes) override;

    // Why the settings window opens at start-up, when the start has more to say than that they are incomplete.
    QString SettingsReason;
    // The connection the settings window shows then, when the workstation has none of its own yet.
    std::optional<Settings> SettingsProposal;
    // Whether closing asks first (the program's own close; tests switch it off).
    bool AskOnClose = true;

protected:
    void closeEvent(QCloseEvent *event) override; // FormCloseQuery

private:
    void buildMenu();
    void buildToolBar();
};

} // namespace till
