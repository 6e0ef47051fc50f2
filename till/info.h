// TForm_info "POS端基本信息": the terminal's settings in the workstation file (server, account set, room,
// terminal id, support contacts; input method, main menu and tool bar).
#pragma once
#include "platform/ui/window.h"
#include "platform/ui/write_view.h"
#include "till/settings.h"

#include <QPointer>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QTabWidget;

namespace till {

class TForm_info;
extern QPointer<TForm_info> Form_info;

class TForm_info : public ui::Window<TForm_info> {
    Q_OBJECT
public:
    explicit TForm_info(QWidget *parent = nullptr);

    QTabWidget *PageControl1;
    // POS基本信息
    QLabel *Label_reason; // why the window opened by itself at start-up; hidden otherwise
    QComboBox *ComboBox_driver;
    QLineEdit *Edit_server_ip, *Edit_db_port, *Edit_db_user, *Edit_zhangtao_db, *Edit_zhangtao_name;
    QLineEdit *Edit_room_id, *Edit_room_name, *Edit_pos_id, *Edit_moditime, *Edit_tel, *Edit_lxr, *Edit_qq;
    QLineEdit *Edit_pos_mac;
    QPushButton *BitBtn_save, *BitBtn1, *BitBtn3;
    // POS其它信息
    QComboBox *ComboBox_pysrf;
    QCheckBox *CheckBox_menu, *CheckBox_showbutton;
    QPushButton *BitBtn_sysinfosave, *BitBtn2;

    void shown() override; // also 重置
    // Says above the boxes why the window opened before the login.
    void ShowReason(const QString &why);
    // Shows this connection in the boxes while the workstation's own settings name no server and no set (also after
    // 重置); it is kept only when 保存 stores it.
    void ProposeConnection(const Settings &s);
    void BitBtn_saveClick();
    void BitBtn_sysinfosaveClick();

    // Whether a save of the first page stored complete settings (the login window then connects with them).
    bool savedComplete() const { return savedComplete_; }
    // Opens the window modal through the registry, saying why when why is not empty; answers whether it saved
    // complete settings before it closed.
    static bool OpenAndSave(QWidget *owner, const QString &why = QString());

private:
    bool savedComplete_ = false;
    std::optional<Settings> proposal_;
    // Shows what a save did; the settings are read again into the boxes when it is not known.
    ui::WriteView view_;
};

} // namespace till
