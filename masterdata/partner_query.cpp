/*
 * Two query windows. TForm_yxkhxxb searches the provider table by type, code, name, address and
 * phone; a double-clicked row opens TForm_yxprovider for flag "2" or TForm_ghsxx for flag "1".
 * TForm_stock_moneycx lists per-partner debt totals filtered by name, code and status, and
 * previews the grid as a printed report. Each window fills its name and code boxes from a
 * PickerPanel over a second dataset (ADOQ2), while ADOQ1 holds the main grid's rows. The SQL for
 * every query comes from partnerquery.
 */
#include "masterdata/partner_query.h"
#include "common/forms.h"

#include "masterdata/customers.h"
#include "masterdata/partner_query_store.h"
#include "masterdata/query_parts.h"
#include "masterdata/suppliers.h"
#include "masterdata/window_parts.h"
#include "platform/grid/datagrid.h"
#include "platform/grid/dataset.h"
#include "platform/report/grid_report.h"
#include "platform/report/report.h"
#include "common/context.h"

#include <QComboBox>
#include <QDate>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace masterdata;

// QPointer reads null once the window it points at is destroyed, so code can check it before using
// the window.
QPointer<TForm_yxkhxxb> Form_yxkhxxb;
QPointer<TForm_stock_moneycx> Form_stock_moneycx;

namespace {
// The dataset is owned by the window and named so it can be found by object name.
grid::Dataset *dataset(QObject *owner, const QString &name)
{
    auto *d = new grid::Dataset(owner);
    d->setObjectName(name);
    return d;
}
} // namespace

// ---- TForm_yxkhxxb ---------------------------------------------------------------------------------------------

TForm_yxkhxxb::TForm_yxkhxxb(QWidget *parent) : Window(Form_yxkhxxb, parent)
{
    setWindowTitle(QStringLiteral("客户信息表"));
    resize(900, 560);
    auto *head = new QWidget(this);
    // Each entry starts with the flag digit, and left(1) of the current text is used as the
    // partner type: "2客户" gives "2".
    ComboBox_sslx = parts::combo(head, QStringLiteral("ComboBox_sslx"), {QStringLiteral("1供应商"), QStringLiteral("2客户")});
    Edit_dwname = parts::edit(head, QStringLiteral("Edit_dwname"));
    Button7 = parts::button(head, QStringLiteral("Button7"), QStringLiteral("选择"));
    Edit_dwbh = parts::edit(head, QStringLiteral("Edit_dwbh"));
    Edit_dz = parts::edit(head, QStringLiteral("Edit_dz"));
    Edit_dh = parts::edit(head, QStringLiteral("Edit_dh"));
    BitBtn_save = parts::button(head, QStringLiteral("BitBtn_save"), QStringLiteral("查询"));
    BitBtn3 = parts::button(head, QStringLiteral("BitBtn3"), QStringLiteral("关闭"));
    auto *form = new QGridLayout(head);
    parts::entryRows(form,
                     {{"所属类型", ComboBox_sslx}, {"客户名称", parts::withButton(head, Edit_dwname, Button7)},
                      {"客户编码", Edit_dwbh}, {"地址", Edit_dz}, {"电话", Edit_dh}},
                     3);
    // The query and close buttons sit at the end of row 1 of the entry grid.
    form->addWidget(BitBtn_save, 1, 6);
    form->addWidget(BitBtn3, 1, 7);

    ADOQ1 = dataset(this, QStringLiteral("ADOQ1"));
    DBGridEh1 = new grid::DataGrid(this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    // flag itself is hidden and flagtmp, the label worked out in the SQL, is shown in its place.
    DBGridEh1->setColumns({grid::column("provider_id", "客户编码", 90), grid::column("provider_name", "客户名称", 140),
                           grid::column("kh", "会员卡号", 70).hidden(), grid::column("tel", "电话", 90),
                           grid::column("email", "电子邮件", 100), grid::column("provider_addr", "地址", 140),
                           grid::column("linkman", "联系人", 70), grid::column("credit_level", "信誉程度", 70),
                           grid::column("distance", "远近程度", 70).hidden(),
                           grid::column("flag", "所属类型", 70).hidden(), grid::column("flagtmp", "所属类型", 70),
                           grid::column("sj", "手机", 90), grid::column("cz", "传真", 90),
                           grid::column("jsfs", "结算方式", 70)});
    DBGridEh1->setReadOnly(true);
    DBGridEh1->setRowSelect(true);
    // The grid is read-only and selects whole rows, so a double-click always refers to the current
    // dataset row.
    DBGridEh1->setDataset(ADOQ1);

    ADOQ2 = dataset(this, QStringLiteral("ADOQ2"));
    Panel2 = new ui::PickerPanel({.panel = QStringLiteral("Panel2"), .list = QStringLiteral("DBGridEh2"),
                                  .ok = QStringLiteral("BitBtn5"), .cancel = QStringLiteral("BitBtn6"),
                                  .add = QStringLiteral("BitBtn1"), .addCaption = QStringLiteral("增加单位")},
                                 this);
    auto *g2 = parts::pickerGrid(QStringLiteral("DBGridEh2"), ADOQ2,
                                 {grid::column("provider_id", "单位编号", 90),
                                  grid::column("provider_name", "单位名称", 160)});
    // The picker stays hidden until Button7 opens it with the typed name.
    Panel2->setList(g2, g2->view());
    Panel2->hide();

    auto *main = new QVBoxLayout(this);
    main->addWidget(head);
    main->addWidget(Panel2);
    main->addWidget(new QLabel(QStringLiteral("用鼠标双击下面列表内容查询详细资料"), this));
    main->addWidget(DBGridEh1, 1);

    connect(Button7, &QPushButton::clicked, this, [this] { Panel2->open(Edit_dwname->text().trimmed()); });
    connect(Panel2, &ui::PickerPanel::searchRequested, this, [this](const QString &t) {
        // The picker search is limited to the partner type chosen in the combo.
        partnerquery::openPartnerPicker(ADOQ2, DM->ADOConnection, t, ComboBox_sslx->currentText().left(1));
    });
    // row is a row of ADOQ2; the picked partner's name and code fill the search boxes.
    connect(Panel2, &ui::PickerPanel::chosen, this, [this](int row) {
        Edit_dwname->setText(ADOQ2->value(row, QStringLiteral("provider_name")).toString());
        Edit_dwbh->setText(ADOQ2->value(row, QStringLiteral("provider_id")).toString());
    });
    connect(Panel2, &ui::PickerPanel::addRequested, this, [this] { ui::guarded([this] { BitBtn1Click(); }); });
    // The query button is wired through ui::on, while the close button rejects the dialog
    // directly.
    ui::on(BitBtn_save, &QPushButton::clicked, this, &TForm_yxkhxxb::BitBtn_saveClick);
    ui::on(DBGridEh1, &grid::DataGrid::doubleClicked, this, &TForm_yxkhxxb::DBGridEh1DblClick);
    connect(BitBtn3, &QPushButton::clicked, this, &QDialog::reject);
}

void TForm_yxkhxxb::shown()
{
    // Fixes the type to "2客户" and locks the combo, so searches and picker lookups here run with
    // flag "2".
    ComboBox_sslx->setCurrentIndex(ComboBox_sslx->findText(QStringLiteral("2客户")));
    ComboBox_sslx->setEnabled(false);
}

// Each box is trimmed, and an empty box adds no condition to the query.
void TForm_yxkhxxb::BitBtn_saveClick()
{
    partnerquery::Search s;
    s.code = Edit_dwbh->text().trimmed();
    s.type = ComboBox_sslx->currentText().left(1);
    s.name = Edit_dwname->text().trimmed();
    s.address = Edit_dz->text().trimmed();
    s.tel = Edit_dh->text().trimmed();
    partnerquery::openPartners(ADOQ1, DM->ADOConnection, s);
}

void TForm_yxkhxxb::DBGridEh1DblClick()
{
    // Nothing happens without an open, non-empty result or a current row.
    if (!ADOQ1->isOpen() || ADOQ1->isEmpty() || ADOQ1->currentRow() < 0)
        return;
    // Trimmed before comparing, so a padded flag still matches "1" or "2"; any other flag opens
    // nothing.
    const QString flag = ADOQ1->value(QStringLiteral("flag")).toString().trimmed();
    const QString code = ADOQ1->value(QStringLiteral("provider_id")).toString();
    if (flag == QLatin1String("2")) {
        // The partner opens in its own modeless window. Its code box and add button are disabled
        // there, so that window only shows the chosen partner.
        if (auto *c = forms::open<TForm_yxprovider>(this, forms::ShowMode::Modeless)) {
            c->CustomerChosen(code);
            c->Edit_xssbm->setEnabled(false);
            c->BitBtn_add->setEnabled(false);
        }
    } else if (flag == QLatin1String("1")) {
        if (auto *s = forms::open<TForm_ghsxx>(this, forms::ShowMode::Modeless)) {
            s->SupplierChosen(code);
            s->Edit_xssbm->setEnabled(false);
            s->BitBtn_add->setEnabled(false);
        }
    }
}

void TForm_yxkhxxb::BitBtn1Click()
{
    // Any type other than "1" opens TForm_yxprovider modally; type "1" opens TForm_ghsxx modeless.
    if (ComboBox_sslx->currentText().left(1) != QLatin1String("1"))
        forms::open<TForm_yxprovider>(this, forms::ShowMode::Modal);
    else
        forms::open<TForm_ghsxx>(this, forms::ShowMode::Modeless);
}

// ---- TForm_stock_moneycx ---------------------------------------------------------------------------------------

TForm_stock_moneycx::TForm_stock_moneycx(QWidget *parent) : Window(Form_stock_moneycx, parent)
{
    setWindowTitle(QStringLiteral("欠采购商款查询"));
    // Keeps the query window above other windows while it is open.
    setWindowFlag(Qt::WindowStaysOnTopHint);
    resize(900, 560);
    auto *cond = new QGroupBox(QStringLiteral("欠款记录登记"), this);
    Edit_khname = parts::edit(cond, QStringLiteral("Edit_khname"));
    Button7 = parts::button(cond, QStringLiteral("Button7"), QStringLiteral("选择"));
    Edit_khbh = parts::edit(cond, QStringLiteral("Edit_khbh"));
    ComboBox_qkzt = parts::combo(cond, QStringLiteral("ComboBox_qkzt"), {QStringLiteral("已还清"), QStringLiteral("欠款")},
                                 true);
    BitBtn_del = parts::button(cond, QStringLiteral("BitBtn_del"), QStringLiteral("查询"));
    BitBtn1 = parts::button(cond, QStringLiteral("BitBtn1"), QStringLiteral("打印"));
    auto *form = new QGridLayout(cond);
    parts::entryRows(form,
                     {{"采购客户", parts::withButton(cond, Edit_khname, Button7)}, {"客户编号", Edit_khbh},
                      {"欠款状态", ComboBox_qkzt}},
                     3);
    form->addWidget(BitBtn_del, 0, 6);
    form->addWidget(BitBtn1, 0, 7);

    auto *list = new QGroupBox(QStringLiteral("欠款记录列表"), this);
    ADOQ1 = dataset(this, QStringLiteral("ADOQ1"));
    DBGridEh1 = new grid::DataGrid(list);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    // The footer row shows "合计" under the code, the row count under the name, and sums of the
    // original debt and the repayments; the remaining debt column has no footer.
    DBGridEh1->setColumns({grid::column("provider_id", "客户编号", 90).footerText("合计"),
                           grid::column("provider_name", "客户名称", 140).footerCount(),
                           grid::column("owe_moneysum", "原始欠款", 80).footerSum(),
                           grid::column("giveback_moneysum", "还款金额", 80).footerSum(),
                           grid::column("leav_moneysum", "欠款金额", 80),
                           grid::column("provider_addr", "客户地址", 140), grid::column("tel", "客户电话", 90),
                           grid::column("email", "电子邮件", 100), grid::column("linkman", "联系人", 70),
                           grid::column("credit_level", "信誉程度", 70)});
    DBGridEh1->setFooterRowCount(1);
    DBGridEh1->setReadOnly(true);
    DBGridEh1->setDataset(ADOQ1);
    (new QVBoxLayout(list))->addWidget(DBGridEh1);

    ADOQ2 = dataset(this, QStringLiteral("ADOQ2"));
    Panel2 = new ui::PickerPanel({.panel = QStringLiteral("Panel2"), .list = QStringLiteral("DBGridEh2"),
                                  .ok = QStringLiteral("BitBtn2"), .cancel = QStringLiteral("BitBtn3"),
                                  .add = QStringLiteral("BitBtn4"), .addCaption = QStringLiteral("增加单位")},
                                 this);
    // Includes provider_flag_value, the label the picker query reads from flag_value.
    auto *g2 = parts::pickerGrid(QStringLiteral("DBGridEh2"), ADOQ2,
                                 {grid::column("provider_id", "客户编号", 90),
                                  grid::column("provider_name", "客户名称", 160),
                                  grid::column("provider_flag_value", "客户类型", 70)});
    Panel2->setList(g2, g2->view());
    Panel2->hide();

    auto *main = new QVBoxLayout(this);
    main->addWidget(cond);
    main->addWidget(Panel2);
    main->addWidget(list, 1);

    connect(Button7, &QPushButton::clicked, this, [this] { Panel2->open(Edit_khname->text().trimmed()); });
    connect(Panel2, &ui::PickerPanel::searchRequested, this,
            [this](const QString &t) { partnerquery::openDebtPicker(ADOQ2, DM->ADOConnection, t); });
    connect(Panel2, &ui::PickerPanel::chosen, this, [this](int row) {
        Edit_khname->setText(ADOQ2->value(row, QStringLiteral("provider_name")).toString());
        Edit_khbh->setText(ADOQ2->value(row, QStringLiteral("provider_id")).toString());
    });
    connect(Panel2, &ui::PickerPanel::addRequested, this, [this] {
        ui::guarded([this] { forms::open<TForm_yxprovider>(this, forms::ShowMode::Modeless); });
    });
    ui::on(BitBtn_del, &QPushButton::clicked, this, &TForm_stock_moneycx::BitBtn_delClick);
    ui::on(BitBtn1, &QPushButton::clicked, this, &TForm_stock_moneycx::BitBtn1Click);
}

// Each time the window is shown, debts are loaded with no name, code or status filter.
void TForm_stock_moneycx::shown()
{
    partnerquery::openDebts(ADOQ1, DM->ADOConnection, QString(), QString(), partnerquery::DebtStatus::Any);
}

void TForm_stock_moneycx::BitBtn_delClick()
{
    const QString status = ComboBox_qkzt->currentText();
    // Any other combo text, such as an empty or typed value, maps to Any.
    const auto s = status == QStringLiteral("已还清") ? partnerquery::DebtStatus::PaidOff
        : status == QStringLiteral("欠款")            ? partnerquery::DebtStatus::Owing
                                                      : partnerquery::DebtStatus::Any;
    partnerquery::openDebts(ADOQ1, DM->ADOConnection, Edit_khname->text().trimmed(), Edit_khbh->text().trimmed(), s);
}

QString TForm_stock_moneycx::printTitle() const
{
    // Joins the company name, "到", today's date as yyyy-MM-dd and the list's name.
    return Form_Main->FactoryName + QStringLiteral("到") + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))
        + QStringLiteral("欠采购商款清单");
}

void TForm_stock_moneycx::BitBtn1Click()
{
    report::Report r;
    // The report is built from the grid's current rows and columns, with the title as its header,
    // then previewed over this window.
    report::setGridReport(r, DBGridEh1, {.header = printTitle()});
    r.preview(this);
}
