/*
 * Shows the company-information dialog, with the company record on its first page and this
 * workstation's display options on its second. shown() fills both pages from admin::companyInfo
 * and from Form_Main's stored flags. BitBtn1 reloads both pages the same way. The company save
 * builds a CompanyInfo from the boxes and writes it through view_, then copies the number and name
 * into Form_Main. The settings save writes through saveDisplaySettings and only afterwards applies
 * the menu, toolbar and flags. Both saves consult view_.readIfDue() first and stop when it answers
 * false.
 */
#include "shell/admin/info.h"
#include "platform/ui/window.h"
#include "shell/admin/admin.h"
#include "shell/admin/admin_store.h"
#include "shell/admin/adminutil.h"
#include "common/context.h"
#include "database/records/company.h"
#include "platform/db/db.h"
#include "platform/ui/ui.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

QPointer<TForm_info> Form_info;

TForm_info::TForm_info(QWidget *parent) : Window(Form_info, parent)
{
    // Sets the object name, the title, the dialog border and the 383×406 size in one call.
    admin::frameDialog(this, QStringLiteral("Form_info"), QStringLiteral("单位基本信息表"), {383, 406});
    // makeTwoPages fills TabSheet1 and TabSheet2 through the out pointers, so it must run before
    // either page is used as a parent below.
    PageControl1 = admin::makeTwoPages(this, QStringLiteral("单位信息设置"), QStringLiteral("系统信息配置"), &TabSheet1,
                                       &TabSheet2);

    // Company page, in tab order.
    auto *form = new QFormLayout;
    Edit_bh = ui::make<QLineEdit>(TabSheet1, QStringLiteral("Edit_bh"));
    // The company number box accepts at most five characters.
    Edit_bh->setMaxLength(5);
    Edit_mc = ui::make<QLineEdit>(TabSheet1, QStringLiteral("Edit_mc"));
    Edit_dz = ui::make<QLineEdit>(TabSheet1, QStringLiteral("Edit_dz"));
    Edit_lxdh = ui::make<QLineEdit>(TabSheet1, QStringLiteral("Edit_lxdh"));
    Edit_dzyj = ui::make<QLineEdit>(TabSheet1, QStringLiteral("Edit_dzyj"));
    Edit_lxr = ui::make<QLineEdit>(TabSheet1, QStringLiteral("Edit_lxr"));
    Edit_yb = ui::make<QLineEdit>(TabSheet1, QStringLiteral("Edit_yb"));
    Edit_year = ui::make<QLineEdit>(TabSheet1, QStringLiteral("Edit_year"));
    // The year box is disabled, so it only ever shows the stored curryear; a record whose curryear
    // is empty therefore cannot be saved from this window.
    Edit_year->setEnabled(false);
    form->addRow(QStringLiteral("单位编号"), Edit_bh);
    form->addRow(QStringLiteral("单位名称"), Edit_mc);
    form->addRow(QStringLiteral("单位地址"), Edit_dz);
    form->addRow(QStringLiteral("联系电话"), Edit_lxdh);
    form->addRow(QStringLiteral("电子邮件"), Edit_dzyj);
    form->addRow(QStringLiteral("联系人"), Edit_lxr);
    form->addRow(QStringLiteral("地区编码"), Edit_yb);
    form->addRow(QStringLiteral("开帐年月"), Edit_year);
    BitBtn_save = ui::make<QPushButton>(TabSheet1, QStringLiteral("BitBtn_save"), QStringLiteral("保存"));
    BitBtn1 = ui::make<QPushButton>(TabSheet1, QStringLiteral("BitBtn1"), QStringLiteral("重置"));
    BitBtn3 = ui::make<QPushButton>(TabSheet1, QStringLiteral("BitBtn3"), QStringLiteral("关闭"));
    auto *buttons1 = new QHBoxLayout;
    buttons1->addStretch();
    buttons1->addWidget(BitBtn_save);
    buttons1->addWidget(BitBtn1);
    buttons1->addWidget(BitBtn3);
    auto *page1 = new QVBoxLayout(TabSheet1);
    page1->addLayout(form);
    page1->addStretch();
    page1->addLayout(buttons1);

    // Workstation options page.
    Label7 = new QLabel(QStringLiteral("拼音输入法设置"), TabSheet2);
    Label7->setObjectName(QStringLiteral("Label7"));
    ComboBox_pysrf = new QComboBox(TabSheet2);
    ComboBox_pysrf->setObjectName(QStringLiteral("ComboBox_pysrf"));
    CheckBox_menu = new QCheckBox(QStringLiteral("显示系统菜单"), TabSheet2);
    CheckBox_menu->setObjectName(QStringLiteral("CheckBox_menu"));
    CheckBox_showbutton = new QCheckBox(QStringLiteral("显示系统按钮"), TabSheet2);
    CheckBox_showbutton->setObjectName(QStringLiteral("CheckBox_showbutton"));
    CheckBox_showmxlist = new QCheckBox(QStringLiteral("显示销售明细"), TabSheet2);
    CheckBox_showmxlist->setObjectName(QStringLiteral("CheckBox_showmxlist"));
    BitBtn_sysinfosave = ui::make<QPushButton>(TabSheet2, QStringLiteral("BitBtn_sysinfosave"), QStringLiteral("保存"));
    BitBtn_close = ui::make<QPushButton>(TabSheet2, QStringLiteral("BitBtn_close"), QStringLiteral("关闭"));
    auto *ime = new QHBoxLayout;
    ime->addWidget(Label7);
    ime->addWidget(ComboBox_pysrf, 1);
    auto *buttons2 = new QHBoxLayout;
    buttons2->addStretch();
    buttons2->addWidget(BitBtn_sysinfosave);
    buttons2->addWidget(BitBtn_close);
    auto *page2 = new QVBoxLayout(TabSheet2);
    page2->addLayout(ime);
    page2->addWidget(CheckBox_menu);
    page2->addWidget(CheckBox_showbutton);
    page2->addWidget(CheckBox_showmxlist);
    page2->addStretch();
    page2->addLayout(buttons2);

    auto *top = new QVBoxLayout(this);
    top->addWidget(PageControl1);

    ui::on(BitBtn_save, &QPushButton::clicked, this, &TForm_info::BitBtn_saveClick);
    ui::on(BitBtn1, &QPushButton::clicked, this, &TForm_info::BitBtn1Click);
    ui::on(BitBtn_sysinfosave, &QPushButton::clicked, this, &TForm_info::BitBtn_sysinfosaveClick);
    connect(BitBtn3, &QPushButton::clicked, this, &QDialog::reject);
    // Both close buttons only reject the dialog, so nothing is saved.
    connect(BitBtn_close, &QPushButton::clicked, this, &QDialog::reject);
}

void TForm_info::shown()
{
    // If factory_info has no row 1, every company box is filled with empty text.
    const admin::CompanyInfo c = admin::companyInfo(DM->ADOConnection);
    Edit_bh->setText(c.id);
    Edit_mc->setText(c.name);
    Edit_dz->setText(c.address);
    Edit_lxdh->setText(c.tel);
    Edit_dzyj->setText(c.email);
    Edit_lxr->setText(c.linkman);
    Edit_yb->setText(c.post);
    Edit_year->setText(c.year);

    // There is no list of input methods to choose from here: the one entry stands for the system's own, and an
    // empty or out-of-range position selects it.
    ComboBox_pysrf->clear();
    ComboBox_pysrf->addItems(admin::inputMethods());
    bool ok = false;
    // For example, an ImeIndex of " 2 " parses to 2; with one entry, 2 is not below count 1, so
    // entry 0 is chosen. A non-number such as "abc" leaves ok false and also selects 0.
    const int pos = Form_Main->ImeIndex.trimmed().toInt(&ok);
    ComboBox_pysrf->setCurrentIndex(ok && pos >= 0 && pos < ComboBox_pysrf->count() ? pos : 0);

    // A box is checked only for the exact text "1"; an empty or any other value leaves it
    // unchecked.
    CheckBox_menu->setChecked(Form_Main->ShowMenuFlag == QLatin1String("1"));
    CheckBox_showbutton->setChecked(Form_Main->ShowToolbarFlag == QLatin1String("1"));
    CheckBox_showmxlist->setChecked(c.detailGridFlag == QLatin1String("1"));
}

void TForm_info::BitBtn1Click()
{
    // This reloads through the global pointer, which discards any unsaved edits on both pages;
    // when the pointer is null nothing happens.
    if (Form_info)
        Form_info->shown();
}

void TForm_info::BitBtn_saveClick()
{
    if (!view_.readIfDue())
        return;
    // Because the year box cannot be edited, this check fails only when the stored curryear is
    // empty.
    if (Edit_year->text().trimmed().isEmpty()) {
        ui::info(ui::kInfo, QStringLiteral("请将当前年度信息填写完整！"));
        return;
    }
    admin::CompanyInfo c;
    // The number goes through records::companyNumber, the same conversion companyInfo applies when
    // reading, while every other field is trimmed.
    c.id = records::companyNumber(Edit_bh->text());
    c.name = Edit_mc->text().trimmed();
    c.address = Edit_dz->text().trimmed();
    c.post = Edit_yb->text().trimmed();
    c.email = Edit_dzyj->text().trimmed();
    c.tel = Edit_lxdh->text().trimmed();
    c.year = Edit_year->text().trimmed();
    c.linkman = Edit_lxr->text().trimmed();
    // When the write fails, Form_Main keeps its old number and name.
    if (!view_.write([&] { admin::saveCompanyInfo(DM->ADOConnection, c); },
                     {.failed = QStringLiteral("修改数据失败！"), .saved = QStringLiteral("修改成功！")}))
        return;
    // The context changes only after the save has been stored.
    Form_Main->FactoryId = c.id;
    Form_Main->FactoryName = c.name;
}

void TForm_info::BitBtn_sysinfosaveClick()
{
    if (!view_.readIfDue())
        return;
    // With an empty combo box this is -1, which skips both the pysrf update and the ImeIndex
    // change below.
    const int ime = ComboBox_pysrf->currentIndex();
    const QString menuFlag = CheckBox_menu->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    const QString toolbarFlag = CheckBox_showbutton->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    const QString detailFlag = CheckBox_showmxlist->isChecked() ? QStringLiteral("1") : QStringLiteral("0");

    // Every setting is stored first; the screen and the context change only when all of them are. A failure
    // changes nothing.
    if (!view_.write(
            [&] {
                admin::saveDisplaySettings(admin::localSettings(), DM->ADOConnection, ime, menuFlag, toolbarFlag,
                                           detailFlag);
            },
            {}))
        return;

    // Form_Main's ImeIndex is updated only for a non-negative index, matching what
    // saveDisplaySettings wrote.
    if (ime >= 0)
        Form_Main->ImeIndex = QString::number(ime);
    // Each flag is applied to the main window first and then recorded in Form_Main.
    admin::showMainMenu(menuFlag == QLatin1String("1"));
    Form_Main->ShowMenuFlag = menuFlag;
    admin::showMainToolbar(toolbarFlag == QLatin1String("1"));
    Form_Main->ShowToolbarFlag = toolbarFlag;
    // The detail flag is only stored in the context; nothing on screen changes here.
    Form_Main->ShowDetailGridFlag = detailFlag;
    ui::info(ui::kInfo, QStringLiteral("系统设置成功！"));
}

void TForm_info::FormKeyDown(QKeyEvent *event)
{
    // The save buttons are the window's cancel buttons: Esc saves the visible page.
    if (event->key() == Qt::Key_Escape) {
        // Whichever page is visible decides which save button Esc presses.
        QPushButton *b = PageControl1->currentWidget() == TabSheet2 ? BitBtn_sysinfosave : BitBtn_save;
        // A disabled button is not clicked, but Esc is still accepted and the function returns
        // before the base handler, so Esc never gets its default handling.
        if (b->isEnabled())
            b->click();
        event->accept();
        return;
    }
    ui::DialogWindow::keyPressEvent(event);
}

// Every key press goes through FormKeyDown, which passes keys other than Esc on to the base class.
void TForm_info::keyPressEvent(QKeyEvent *event) { FormKeyDown(event); }
