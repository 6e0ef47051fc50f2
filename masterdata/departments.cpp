/*
 * Holds two windows. TForm_clbmgl edits the subordinate units directly in a grid and writes each
 * changed row through view_. TForm_clbmll keeps the register of materials that departments draw:
 * the date picker chooses the month shown in the grid, and the panel (number, amount, department,
 * material, account) feeds insert, update and delete. Double-clicking a row loads it into the
 * panel and locks the number, which switches the window from adding to changing or deleting that
 * row. Printing builds a report from the grid with the picker's month in the header.
 */
#include "masterdata/departments.h"

#include "masterdata/combo_fills.h"
#include "masterdata/department_store.h"
#include "masterdata/lens_store.h"
#include "masterdata/logging.h"
#include "masterdata/query_parts.h"
#include "masterdata/window_parts.h"
#include "platform/db/db.h"
#include "platform/grid/datagrid.h"
#include "platform/grid/dataset.h"
#include "platform/report/grid_report.h"
#include "platform/report/report.h"
#include "common/context.h"
#include "common/routines.h"
#include "platform/ui/money.h"
#include "platform/ui/ui.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>

using namespace masterdata;

// Each QPointer becomes null once its window is destroyed.
QPointer<TForm_clbmgl> Form_clbmgl;
QPointer<TForm_clbmll> Form_clbmll;

namespace {
using ui::kInfo;

// A combo text split at its first "|": the code before it ("" without one) and the name after it (the whole text
// without one).
QPair<QString, QString> split(const QString &text)
{
    // "01|财务部" gives {"01", "财务部"}, and "财务部" gives {"", "财务部"}. Neither part is trimmed here.
    const int bar = text.indexOf(QLatin1Char('|'));
    if (bar < 0)
        return {QStringLiteral(""), text};
    return {text.left(bar), text.mid(bar + 1)};
}
} // namespace

// ---- TForm_clbmgl ----------------------------------------------------------------------------------------------

TForm_clbmgl::TForm_clbmgl(QWidget *parent) : Window(Form_clbmgl, parent)
{
    setupUi(this);
    ADOQ1 = new grid::Dataset(this);
    ADOQ1->setObjectName(QStringLiteral("ADOQ1"));
    // Every column can be edited in place.
    DBGridEh1->setColumns({grid::column("factory_id", "部门编号", 70).editable(),
                           grid::column("factory_name", "下属机构名称", 100).editable(),
                           grid::column("linkman", "联系人", 70).editable(),
                           grid::column("tel", "联系电话", 80).editable(),
                           grid::column("syflag", "使用标志", 70).editable(),
                           grid::column("note", "注释", 100).editable()});
    // Rows are written by 保存 (and before 增加) through the window's write view, not by leaving them.
    DBGridEh1->setAutoPost(false);
    DBGridEh1->setDataset(ADOQ1);
    ui::on(BitBtn_add, &QPushButton::clicked, this, &TForm_clbmgl::BitBtn_addClick);
    ui::on(BitBtn_save, &QPushButton::clicked, this, &TForm_clbmgl::BitBtn_saveClick);
    ui::on(BitBtn_del, &QPushButton::clicked, this, &TForm_clbmgl::BitBtn_delClick);
    connect(BitBtn_close, &QPushButton::clicked, this, &QDialog::reject);
}

// The units are reopened from the table each time the window is shown.
void TForm_clbmgl::shown() { readUnits(); }

void TForm_clbmgl::readUnits() { departments::openUnits(ADOQ1, DM->ADOConnection); }

// Posts the modified rows in order, each through its own view_.write. It stops at the first
// failure, leaving later rows unposted, and returns false.
bool TForm_clbmgl::writeChanges()
{
    if (!view_.readIfDue())
        return false;
    for (int row = 0; row < ADOQ1->recordCount(); ++row)
        if (ADOQ1->isModified(row) && !view_.write([&] { ADOQ1->post(row); }, {}))
            return false;
    return true;
}

void TForm_clbmgl::BitBtn_addClick()
{
    // Pending edits are written first, so the new row starts from a saved grid. Nothing is
    // appended when no dataset is open.
    if (!writeChanges() || !ADOQ1->isOpen())
        return;
    ADOQ1->append();
    DBGridEh1->setFocus();
}

void TForm_clbmgl::BitBtn_saveClick() { writeChanges(); }

void TForm_clbmgl::BitBtn_delClick()
{
    // Does nothing without an open dataset and a current row.
    if (!view_.readIfDue() || !ADOQ1->isOpen() || ADOQ1->currentRow() < 0)
        return;
    if (!ui::ask(kInfo, QStringLiteral("确认要删除当前数据吗？"), ui::Icon::Information))
        return;
    const int row = ADOQ1->currentRow();
    // A row appended but never posted exists only in the grid, so it is dropped without a database
    // write.
    if (ADOQ1->isAppended(row)) {
        // Never written: only the grid holds it.
        ADOQ1->deleteRow(row);
        return;
    }
    view_.write([&] { ADOQ1->deleteRow(row); }, {});
}

// ---- TForm_clbmll ----------------------------------------------------------------------------------------------

TForm_clbmll::TForm_clbmll(QWidget *parent) : Window(Form_clbmll, parent)
{
    setupUi(this);
    ADOQ1 = new grid::Dataset(this);
    ADOQ1->setObjectName(QStringLiteral("ADOQ1"));
    // The id column is hidden. The footer counts the dates and sums the amounts.
    DBGridEh1->setColumns({grid::column("pjh", "领料编号", 80), grid::column("id", "id", 40).hidden(),
                           grid::column("date1", "记帐时间", 80).footerCount(), grid::column("bumenid", "部门编号", 70),
                           grid::column("bumenmc", "部门名称", 90).footerText("合计"),
                           grid::column("fymc", "材料名称", 90), grid::column("je", "金额(元)", 70).footerSum(),
                           grid::column("ztmc", "帐套名称", 90), grid::column("opername", "记帐操作员", 70)});
    DBGridEh1->setFooterRowCount(1);
    DBGridEh1->setReadOnly(true);
    DBGridEh1->setRowSelect(true);
    DBGridEh1->setShowImage(true);
    DBGridEh1->setDataset(ADOQ1);


    // Edit_bh is tied to the pjh column of bmlllsb.
    SetColumnLimits(QStringLiteral("bmlllsb"), {{Edit_bh, QStringLiteral("pjh")}});

    // Each date change re-reads the grid for the picker's month.
    ui::on(DateTimePicker1, &QDateEdit::dateChanged, this, &TForm_clbmll::ReadMonth);
    ui::on(DBGridEh1, &grid::DataGrid::doubleClicked, this, &TForm_clbmll::DBGridEh1DblClick);
    ui::on(BitBtn_Add, &QPushButton::clicked, this, &TForm_clbmll::BitBtn_AddClick);
    ui::on(BitBtn1, &QPushButton::clicked, this, &TForm_clbmll::BitBtn1Click);
    ui::on(BitBtn_Del, &QPushButton::clicked, this, &TForm_clbmll::BitBtn_DelClick);
    ui::on(BitBtn_prn, &QPushButton::clicked, this, &TForm_clbmll::BitBtn_prnClick);
    connect(BitBtn_Close, &QPushButton::clicked, this, &QDialog::reject);
}

void TForm_clbmll::shown()
{
    {
        const QSignalBlocker block(DateTimePicker1);
        DateTimePicker1->setDate(QDate::currentDate());
    }
    ReadMonth();
    fillCombo(ComboBox_llbm, departments::departmentEntries(DM->ADOConnection));
    fillCombo(ComboBox_clmc, departments::materialEntries(DM->ADOConnection));
    fillCombo(ComboBox_ztmc, departments::accountEntries(DM->ADOConnection));
    emptyPanel();
    // Updating and deleting stay off until a row is double-clicked.
    BitBtn_Del->setEnabled(false);
    BitBtn1->setEnabled(false);
    Edit_bh->setFocus();
}

void TForm_clbmll::ReadMonth() { departments::openMonth(ADOQ1, DM->ADOConnection, DateTimePicker1->date()); }

void TForm_clbmll::emptyPanel()
{
    Edit_bh->clear();
    Edit_je->clear();
    // Both the choice and the typed text are cleared, so an editable combo ends up truly empty.
    for (QComboBox *c : {ComboBox_llbm, ComboBox_clmc, ComboBox_ztmc}) {
        c->setCurrentIndex(-1);
        c->setEditText(QString());
    }
}

void TForm_clbmll::setEntering()
{
    BitBtn_Add->setEnabled(true);
    Edit_bh->setEnabled(true);
    // Returns to adding: the number can be typed again, and updating and deleting are off.
    BitBtn1->setEnabled(false);
    BitBtn_Del->setEnabled(false);
    emptyPanel();
    Edit_bh->setFocus();
}

void TForm_clbmll::DBGridEh1DblClick()
{
    if (!ADOQ1->isOpen() || ADOQ1->currentRow() < 0)
        return;
    auto v = [this](const char *f) { return ADOQ1->text(QString::fromLatin1(f)); };
    Edit_bh->setText(v("pjh"));
    // The "code|name" text is rebuilt in the form the combo entries use, so setBoxText can match
    // it.
    parts::setBoxText(ComboBox_llbm, v("bumenid") + QLatin1Char('|') + v("bumenmc"));
    Edit_je->setText(v("je"));
    {
        // Loading the row's date does not re-read the grid. An unparsable date leaves the picker
        // unchanged.
        const QSignalBlocker block(DateTimePicker1);
        const QDate d = QDate::fromString(v("date1"), QStringLiteral("yyyy-MM-dd"));
        if (d.isValid())
            DateTimePicker1->setDate(d);
    }
    parts::setBoxText(ComboBox_ztmc, v("ztbh") + QLatin1Char('|') + v("ztmc"));
    parts::setBoxText(ComboBox_clmc, v("fybh") + QLatin1Char('|') + v("fymc"));
    BitBtn_Add->setEnabled(false);
    // The number stays locked while the row is shown, because update and delete find the row by
    // it.
    Edit_bh->setEnabled(false);
    BitBtn1->setEnabled(true);
    BitBtn_Del->setEnabled(true);
}

void TForm_clbmll::BitBtn_AddClick()
{
    // The boxes are checked in this order, and the first empty one gives its message.
    if (!parts::filled(kInfo, {{Edit_bh, QStringLiteral("领料编号不能为空，请重新选择输入！")},
                               {ComboBox_llbm, QStringLiteral("领料部门不能为空，请重新选择输入！")},
                               {ComboBox_clmc, QStringLiteral("材料名称不能为空，请重新选择输入！")},
                               {ComboBox_ztmc, QStringLiteral("帐套名称不能为空，请重新选择输入！")}}))
        return;
    if (!view_.readIfDue())
        return;
    const QString number = Edit_bh->text().trimmed();
    // An empty amount is saved as 0.
    if (Edit_je->text().trimmed().isEmpty())
        Edit_je->setText(QStringLiteral("0"));
    // A non-numeric amount is refused before any write.
    if (!lens::isNumber(Edit_je->text()))
        return plain(ui::numberRefusalText(QStringLiteral("金额"), Edit_je->text(), QStringLiteral("插入失败")));
    const auto [dep, depName] = split(ComboBox_llbm->currentText());
    const auto [mat, matName] = split(ComboBox_clmc->currentText());
    const auto [acc, accName] = split(ComboBox_ztmc->currentText());
    // The number is trimmed to match what insert and exists expect. The operator is the current
    // user.
    const departments::Entry e{number, dep, depName, mat, matName, Edit_je->text().trimmed(), DateTimePicker1->date(),
                               Form_Main->CurrentUserName.trimmed(), acc, accName};
    // On success the panel is cleared and the month re-read, but the window stays in adding mode.
    view_.write([&] { departments::insert(DM->ADOConnection, e); },
                {.failed = QStringLiteral("插入失败"), .saved = QStringLiteral("插入成功！"), .caption = QString()},
                [this] {
                    emptyPanel();
                    Edit_bh->setFocus();
                    ReadMonth();
                });
}

void TForm_clbmll::BitBtn1Click()
{
    // The number is not checked because it comes locked from the chosen row.
    if (!parts::filled(kInfo, {{ComboBox_llbm, QStringLiteral("领料部门不能为空，请重新选择输入！")},
                               {ComboBox_ztmc, QStringLiteral("帐套名称不能为空，请重新选择输入！")},
                               {ComboBox_clmc, QStringLiteral("材料名称不能为空，请重新选择输入！")}}))
        return;
    if (Edit_je->text().trimmed().isEmpty())
        Edit_je->setText(QStringLiteral("0"));
    const QString c = ui::kInfo;
    if (!lens::isNumber(Edit_je->text()))
        return info(c, ui::numberRefusalText(QStringLiteral("金额"), Edit_je->text(), QStringLiteral("保存失败！")));
    if (!view_.readIfDue())
        return;
    const auto [dep, depName] = split(ComboBox_llbm->currentText());
    const auto [mat, matName] = split(ComboBox_clmc->currentText());
    const auto [acc, accName] = split(ComboBox_ztmc->currentText());
    const departments::Entry e{Edit_bh->text().trimmed(), dep, depName, mat, matName, Edit_je->text().trimmed(),
                               DateTimePicker1->date(), Form_Main->CurrentUserName.trimmed(), acc, accName};
    view_.write([&] { departments::update(DM->ADOConnection, e); },
                {.failed = QStringLiteral("保存失败！"), .saved = QStringLiteral("保存成功！")}, [this] {
                    // After the update the window returns to adding mode and the grid shows the
                    // change.
                    setEntering();
                    ReadMonth();
                });
}

void TForm_clbmll::BitBtn_DelClick()
{
    if (!view_.readIfDue() || !ask(ui::kInfo, QStringLiteral("确认要删除本行数据吗？")))
        return;
    // Deletes by the number shown in the locked box.
    view_.write([&] { departments::remove(DM->ADOConnection, Edit_bh->text().trimmed()); },
                {}, [this] {
                    setEntering();
                    ReadMonth();
                });
}

QString TForm_clbmll::printHeader() const
{
    const QDate d = DateTimePicker1->date();
    // The picker's year and month fill %1 and %2 without zero padding, so month 3 prints as 3.
    return QStringLiteral("内部部门领料登记%1年%2月流水表").arg(d.year()).arg(d.month());
}

QString TForm_clbmll::printFooter() const
{
    // Shows the picker's date, not the day the report is printed.
    return QStringLiteral("制表时间:") + DateTimePicker1->date().toString(QStringLiteral("yyyy-MM-dd"));
}

void TForm_clbmll::BitBtn_prnClick()
{
    report::Report r;
    // The report takes the grid's columns and rows as they stand.
    report::setGridReport(r, DBGridEh1, {.header = printHeader(), .footer = printFooter()});
    r.preview(this);
}
