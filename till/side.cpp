/*
 * Builds three small dialogs in code: the cashier's password change, the about box and the
 * local-account manager. Each constructor fetches its child widgets by object name, lays them out
 * and connects the buttons; shown() refills the boxes each time the window is shown. The two
 * editing windows send their writes through a ui::WriteView that holds a reload callback and a
 * clear callback. Each handler first checks readIfDue, and the outcome of the write decides
 * whether the boxes are cleared and the list reloaded. The global QPointers are handed to each
 * window's base and read null once that window is destroyed.
 */
#include "till/side.h"
#include "platform/grid/datagrid.h"
#include "platform/grid/dataset.h"
#include "platform/sys/sys.h"
#include "common/routines.h"
#include "till/cashier_store.h"
#include "till/context.h"
#include "till/settings.h"
#include "platform/ui/ui.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace till {

QPointer<TForm_xgmm> Form_xgmm;
QPointer<TAboutBox> AboutBox;
QPointer<TForm_zhgl> Form_zhgl;

namespace {

using ui::kInfo;

// A password box: any length, as the login and vexdb take a password.
QLineEdit *passwordBox(QWidget *parent, const QString &name)
{
    // Unlike the account id and name boxes, no maximum length is set here.
    auto *e = ui::make<QLineEdit>(parent, name);
    e->setEchoMode(QLineEdit::Password);
    return e;
}

} // namespace

// ---- 修改密码 ---------------------------------------------------------------------------------------------------------

TForm_xgmm::TForm_xgmm(QWidget *parent) : Window(Form_xgmm, parent)
{
    setWindowTitle(QStringLiteral("修改密码"));
    Edit_id = child<QLineEdit>(QStringLiteral("Edit_id"));
    // The id and name are read-only and filled from the logged-in user in shown(), so the password
    // changed is always that user's.
    Edit_id->setEnabled(false);
    Edit_name = child<QLineEdit>(QStringLiteral("Edit_name"));
    Edit_name->setEnabled(false);
    Edit_ysmm = passwordBox(this, QStringLiteral("Edit_ysmm"));
    Edit_psd = passwordBox(this, QStringLiteral("Edit_psd"));
    Edit_psd1 = passwordBox(this, QStringLiteral("Edit_psd1"));
    Button1 = child<QPushButton>(QStringLiteral("Button1"), QStringLiteral("修改"));
    BitBtn3 = child<QPushButton>(QStringLiteral("BitBtn3"), QStringLiteral("关闭"));
    auto *f = new QFormLayout;
    f->addRow(QStringLiteral("操作员编号"), Edit_id);
    f->addRow(QStringLiteral("操作员名称"), Edit_name);
    f->addRow(QStringLiteral("原 密 码"), Edit_ysmm);
    f->addRow(QStringLiteral("新 密 码"), Edit_psd);
    f->addRow(QStringLiteral("确认密码"), Edit_psd1);
    auto *b = new QHBoxLayout;
    b->addStretch();
    b->addWidget(Button1);
    b->addWidget(BitBtn3);
    auto *v = new QVBoxLayout(this);
    v->addLayout(f);
    v->addLayout(b);
    ui::on(Button1, &QPushButton::clicked, this, &TForm_xgmm::Button1Click);
    connect(BitBtn3, &QPushButton::clicked, this, &QDialog::reject);
}

void TForm_xgmm::shown()
{
    // Also called by view_ when the cashier is read again, per the header's callback.
    Edit_id->setText(context().CurrentUserId);
    Edit_name->setText(context().CurrentUserName);
}

void TForm_xgmm::Button1Click()
{
    // Nothing happens unless readIfDue() returns true.
    if (!view_.readIfDue())
        return;
    // The digests of the trimmed texts, as the login computes them, so the new password opens the next login.
    const QString fresh = typedNewPassword(Edit_psd, Edit_psd1);
    // An empty result from typedNewPassword ends the click with nothing written.
    if (fresh.isEmpty())
        return;
    const QString id = Edit_id->text().trimmed();
    // A wrong old password is refused inside the write, the old password's box to correct.
    if (!view_.write([&] { CashierStore(DM->ADOConnection).changePassword(context().RoomId, id, Edit_ysmm->text(), fresh); },
                     {.failed = QStringLiteral("密码修改失败！"),
                      .saved = QStringLiteral("密码修改成功，修改后的密码在下次登录时生效！")})) {
        // Focus moves to the old password only when no reread is pending.
        if (!view_.due())
            Edit_ysmm->setFocus();
        return;
    }
    // After a successful change, all three password boxes are emptied.
    clearPasswords();
}

void TForm_xgmm::clearPasswords()
{
    for (QLineEdit *e : {Edit_ysmm, Edit_psd, Edit_psd1})
        e->clear();
}

// ---- 关于 ------------------------------------------------------------------------------------------------------------

TAboutBox::TAboutBox(QWidget *parent) : Window(AboutBox, parent)
{
    setWindowTitle(QStringLiteral("关于"));
    ProductName = child<QLabel>(QStringLiteral("ProductName"), QStringLiteral("Vexilo系列管理系统(POS收银)"));
    Version = child<QLabel>(QStringLiteral("Version"), QStringLiteral("版本V3.0"));
    OKButton = child<QPushButton>(QStringLiteral("OKButton"), QStringLiteral("确认"));
    auto *v = new QVBoxLayout(this);
    v->addWidget(ProductName);
    v->addWidget(Version);
    v->addWidget(OKButton, 0, Qt::AlignRight);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
}

// ---- 帐户管理 -------------------------------------------------------------------------------------------------------

TForm_zhgl::TForm_zhgl(QWidget *parent)
    : Window(Form_zhgl, parent), view_(this, [this] { reload(); }, [this] { clearBoxes(); })
{
    setWindowTitle(QStringLiteral("帐户管理"));
    Edit_id = child<QLineEdit>(QStringLiteral("Edit_id"));
    // Ids are limited to 8 characters and names (below) to 10.
    Edit_id->setMaxLength(8);
    Edit_name = child<QLineEdit>(QStringLiteral("Edit_name"));
    Edit_name->setMaxLength(10);
    Edit_psd = passwordBox(this, QStringLiteral("Edit_psd"));
    Edit_psd1 = passwordBox(this, QStringLiteral("Edit_psd1"));
    // Parented to this window. The grid shows it read-only, one whole row at a time.
    ADOQ_access0 = new grid::Dataset(this);
    DBGrid1 = child<grid::DataGrid>(QStringLiteral("DBGrid1"));
    DBGrid1->setColumns({{.fieldName = "operid", .title = "用户账号", .width = 90},
                         {.fieldName = "opername", .title = "用户名称", .width = 120}});
    DBGrid1->setRowSelect(true);
    DBGrid1->setReadOnly(true);
    DBGrid1->setDataset(ADOQ_access0);
    BitBtn1 = child<QPushButton>(QStringLiteral("BitBtn1"), QStringLiteral("编辑"));
    BitBtn2 = child<QPushButton>(QStringLiteral("BitBtn2"), QStringLiteral("删除"));
    BitBtn4 = child<QPushButton>(QStringLiteral("BitBtn4"), QStringLiteral("保存"));
    BitBtn3 = child<QPushButton>(QStringLiteral("BitBtn3"), QStringLiteral("关闭"));
    auto *f = new QFormLayout;
    f->addRow(QStringLiteral("用户编号"), Edit_id);
    f->addRow(QStringLiteral("用户名称"), Edit_name);
    f->addRow(QStringLiteral("登录密码"), Edit_psd);
    f->addRow(QStringLiteral("确认密码"), Edit_psd1);
    auto *b = new QHBoxLayout;
    for (QPushButton *p : {BitBtn1, BitBtn2, BitBtn4, BitBtn3})
        b->addWidget(p);
    auto *v = new QVBoxLayout(this);
    v->addLayout(f);
    v->addWidget(DBGrid1, 1);
    v->addLayout(b);
    ui::on(BitBtn1, &QPushButton::clicked, this, &TForm_zhgl::BitBtn1Click);
    ui::on(BitBtn2, &QPushButton::clicked, this, &TForm_zhgl::BitBtn2Click);
    ui::on(BitBtn4, &QPushButton::clicked, this, &TForm_zhgl::BitBtn4Click);
    connect(BitBtn3, &QPushButton::clicked, this, &QDialog::reject);
    // Save is enabled only while the id box holds non-blank text.
    connect(Edit_id, &QLineEdit::textChanged, this,
            [this] { BitBtn4->setEnabled(!Edit_id->text().trimmed().isEmpty()); });
}

void TForm_zhgl::reload()
{
    listLocalAccounts(DM->ADOConn_access, ADOQ_access0);
    // Edit and Delete are enabled only when the list has rows.
    BitBtn1->setEnabled(!ADOQ_access0->isEmpty());
    BitBtn2->setEnabled(!ADOQ_access0->isEmpty());
}

void TForm_zhgl::shown()
{
    for (QLineEdit *e : {Edit_id, Edit_name, Edit_psd, Edit_psd1})
        e->clear();
    // Clearing an already empty box may not emit textChanged, so Save is disabled here explicitly,
    // and Edit and Delete wait for reload().
    BitBtn4->setEnabled(false);
    BitBtn1->setEnabled(false);
    BitBtn2->setEnabled(false);
    reload();
}

void TForm_zhgl::BitBtn1Click()
{
    // Needs a current row. The id box is disabled so the edited account keeps its id; a save
    // enables it again.
    if (ADOQ_access0->currentRow() < 0)
        return;
    Edit_id->setEnabled(false);
    Edit_id->setText(ADOQ_access0->text(QStringLiteral("operid")));
    Edit_name->setText(ADOQ_access0->text(QStringLiteral("opername")));
    // The stored digest is never shown: the password is typed anew.
    Edit_psd->clear();
    Edit_psd1->clear();
}

void TForm_zhgl::BitBtn2Click()
{
    // Needs a fresh read and a current row, then asks for confirmation.
    if (!view_.readIfDue() || ADOQ_access0->currentRow() < 0)
        return;
    if (!ui::ask(kInfo, QStringLiteral("确认要删除当前数据吗？")))
        return;
    // The id is read before the write because reload() replaces the dataset's rows.
    const QString operid = ADOQ_access0->text(QStringLiteral("operid"));
    view_.write([&] { deleteLocalAccount(DM->ADOConn_access, operid); }, {}, [this] {
        clearBoxes();
        reload();
    });
}

void TForm_zhgl::BitBtn4Click()
{
    if (!view_.readIfDue())
        return;
    Edit_id->setEnabled(true);
    const QString psd = Edit_psd->text().trimmed();
    // Both texts are compared trimmed, so "abc " and "abc" match. An empty password is refused
    // before the mismatch check.
    if (psd.isEmpty() || psd != Edit_psd1->text().trimmed()) {
        ui::info(kInfo, psd.isEmpty() ? QStringLiteral("密码为空，请检查您的输入！")
                                      : QStringLiteral("两次输入密码不一致，请检查您的输入！"));
        Edit_psd->setFocus();
        Edit_psd->selectAll();
        return;
    }
    // Updates a known id or inserts a new one (see saveLocalAccount). On success the boxes are
    // cleared and the list reloaded.
    view_.write([&] { saveLocalAccount(DM->ADOConn_access, Edit_id->text(), Edit_name->text(), psd); },
                {.failed = QStringLiteral("校验用户身份出现异常，请重试！"), .saved = QStringLiteral("保存成功！")},
                [this] {
                    clearBoxes();
                    reload();
                });
}

void TForm_zhgl::clearBoxes()
{
    for (QLineEdit *e : {Edit_id, Edit_name, Edit_psd, Edit_psd1})
        e->clear();
}

} // namespace till
