// TForm_info "单位基本信息表": the company record (factory_info) and this workstation's options (jxc_jbxx of the
// local settings file, plus the shared detail-grid flag).
#pragma once
#include "platform/ui/window.h"
#include "platform/ui/write_view.h"

#include <QPointer>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

class TForm_info;
extern QPointer<TForm_info> Form_info;
class TForm_info : public ui::Window<TForm_info> {
    Q_OBJECT
public:
    explicit TForm_info(QWidget *parent = nullptr);

    QTabWidget *PageControl1;
    QWidget *TabSheet1; // 单位信息设置
    QWidget *TabSheet2; // 系统信息配置
    QLineEdit *Edit_bh;
    QLineEdit *Edit_mc;
    QLineEdit *Edit_dz;
    QLineEdit *Edit_lxdh;
    QLineEdit *Edit_dzyj;
    QLineEdit *Edit_lxr;
    QLineEdit *Edit_yb;
    QLineEdit *Edit_year;
    QPushButton *BitBtn_save;
    QPushButton *BitBtn1;
    QPushButton *BitBtn3;
    QLabel *Label7;
    QComboBox *ComboBox_pysrf;
    QCheckBox *CheckBox_menu;
    QCheckBox *CheckBox_showbutton;
    QCheckBox *CheckBox_showmxlist;
    QPushButton *BitBtn_sysinfosave;
    QPushButton *BitBtn_close;

    void shown() override;
    void BitBtn_saveClick();
    void BitBtn1Click();
    void BitBtn_sysinfosaveClick();
    void FormKeyDown(QKeyEvent *event);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    // Shows what a save did; after an unknown outcome the record and the settings are read again as stored.
    ui::WriteView view_{this, [this] { shown(); }};
};

