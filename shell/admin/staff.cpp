/*
 * Two dialogs: department upkeep over gz_bumen in a grid with edit boxes, and staff upkeep with a
 * department/employee tree beside a form. In both, picking a row or an employee fills the boxes
 * and enters editing mode: the key box and add are disabled, and save and delete are enabled. Each
 * action first calls view_.readIfDue, and writes go through view_ with the texts to show. After
 * department writes the list is read again. The staff form rebuilds its whole tree and department
 * list through shown() after adds, deletes and the department dialog.
 */
#include "shell/admin/staff.h"
#include "common/forms.h"
#include "platform/ui/window.h"
#include "shell/admin/adminutil.h"
#include "shell/admin/staff_store.h"
#include "common/context.h"
#include "platform/db/db.h"
#include "platform/grid/datagrid.h"
#include "platform/ui/money.h"
#include "platform/ui/ui.h"

#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTreeWidget>
#include <QVBoxLayout>

QPointer<TForm_gzbmgl> Form_gzbmgl;
QPointer<TForm_gzzgxxb> Form_gzzgxxb;

namespace {
using ui::kInfo;
} // namespace

// ---- Departments -------------------------------------------------------------------------------------------------

TForm_gzbmgl::TForm_gzbmgl(QWidget *parent) : Window(Form_gzbmgl, parent)
{
    setWindowTitle(QStringLiteral("部门管理"));
    resize(520, 420);

    DBGridEh1 = new grid::DataGrid(this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    ADOQ1 = new grid::Dataset(this);
    ADOQ1->setObjectName(QStringLiteral("ADOQ1"));
    DBGridEh1->setColumns({
        {.fieldName = QStringLiteral("bumenid"), .title = QStringLiteral("部门编号"), .width = 90},
        {.fieldName = QStringLiteral("bumenmingcheng"), .title = QStringLiteral("部门名称"), .width = 150},
        {.fieldName = QStringLiteral("bumenshuoming"), .title = QStringLiteral("部门说明"), .width = 200},
    });
    DBGridEh1->setDataset(ADOQ1);

    Edit_bmbh = admin::makeEdit(this, QStringLiteral("Edit_bmbh"), 30);
    Edit_bmmc = admin::makeEdit(this, QStringLiteral("Edit_bmmc"));
    Edit_bmsm = admin::makeEdit(this, QStringLiteral("Edit_bmsm"));
    BitBtn5 = ui::make<QPushButton>(this, QStringLiteral("BitBtn5"), QStringLiteral("增加"));
    BitBtn1 = ui::make<QPushButton>(this, QStringLiteral("BitBtn1"), QStringLiteral("保存"));
    BitBtn2 = ui::make<QPushButton>(this, QStringLiteral("BitBtn2"), QStringLiteral("删除"));
    BitBtn3 = ui::make<QPushButton>(this, QStringLiteral("BitBtn3"), QStringLiteral("关闭"));
    // Save and delete stay off until a row with a code is clicked.
    BitBtn1->setEnabled(false);
    BitBtn2->setEnabled(false);

    auto *boxes = new QFormLayout;
    boxes->addRow(QStringLiteral("部门编号"), Edit_bmbh);
    boxes->addRow(QStringLiteral("部门名称"), Edit_bmmc);
    boxes->addRow(QStringLiteral("部门说明"), Edit_bmsm);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton *b : {BitBtn5, BitBtn1, BitBtn2, BitBtn3})
        buttons->addWidget(b);
    auto *l = new QVBoxLayout(this);
    l->addWidget(DBGridEh1, 1);
    l->addLayout(boxes);
    l->addLayout(buttons);

    ui::on(DBGridEh1->view(), &QTableView::clicked, this, &TForm_gzbmgl::DBGridEh1CellClick);
    ui::on(BitBtn5, &QPushButton::clicked, this, &TForm_gzbmgl::BitBtn5Click);
    ui::on(BitBtn1, &QPushButton::clicked, this, &TForm_gzbmgl::BitBtn1Click);
    ui::on(BitBtn2, &QPushButton::clicked, this, &TForm_gzbmgl::BitBtn2Click);
    connect(BitBtn3, &QPushButton::clicked, this, &QDialog::reject);
}

void TForm_gzbmgl::reopen()
{
    // Reads gz_bumen's three columns into ADOQ1 again. Called on showing and after each write.
    ADOQ1->openTable(DM->ADOConnection, QStringLiteral("gz_bumen"),
                     {QStringLiteral("bumenid"), QStringLiteral("bumenmingcheng"), QStringLiteral("bumenshuoming")},
                     {QStringLiteral("bumenid")}, QString(), {}, QStringLiteral("bumenid"));
}

void TForm_gzbmgl::shown()
{
    for (QWidget *w : {static_cast<QWidget *>(Edit_bmbh), static_cast<QWidget *>(Edit_bmmc),
                       static_cast<QWidget *>(Edit_bmsm)})
        ui::applyInputMethod(w, Form_Main->ImeIndex);
    reopen();
}

void TForm_gzbmgl::clearBoxes()
{
    Edit_bmbh->clear();
    Edit_bmmc->clear();
    Edit_bmsm->clear();
}

void TForm_gzbmgl::setEditing(bool editing)
{
    // While editing, the code box is locked, so save and delete act on the clicked department's
    // code, and add is off. Passing false reverses all four.
    Edit_bmbh->setEnabled(!editing);
    BitBtn5->setEnabled(!editing);
    BitBtn1->setEnabled(editing);
    BitBtn2->setEnabled(editing);
}

void TForm_gzbmgl::DBGridEh1CellClick()
{
    // A click with no open rows or no current row changes nothing.
    if (!ADOQ1->isOpen() || ADOQ1->currentRow() < 0)
        return;
    Edit_bmbh->setText(ADOQ1->value(QStringLiteral("bumenid")).toString());
    Edit_bmmc->setText(ADOQ1->value(QStringLiteral("bumenmingcheng")).toString());
    Edit_bmsm->setText(ADOQ1->value(QStringLiteral("bumenshuoming")).toString());
    // A row with a blank code still fills the boxes but does not enter editing mode.
    if (!Edit_bmbh->text().trimmed().isEmpty())
        setEditing(true);
}

// The code must be non-blank. The name is checked only when checkName is true, so delete, which
// passes false, needs only the code.
bool TForm_gzbmgl::checkBoxes(bool checkName)
{
    if (Edit_bmbh->text().trimmed().isEmpty()) {
        ui::info(kInfo, QStringLiteral("部门编号不能为空，请重新选择输入！"));
        Edit_bmbh->setFocus();
        return false;
    }
    if (checkName && Edit_bmmc->text().trimmed().isEmpty()) {
        ui::info(kInfo, QStringLiteral("部门名称不能为空，请重新选择输入！"));
        Edit_bmmc->setFocus();
        return false;
    }
    return true;
}

void TForm_gzbmgl::BitBtn5Click()
{
    if (!view_.readIfDue())
        return;
    if (!checkBoxes(true))
        return;
    const QString code = Edit_bmbh->text().trimmed();
    // The code is the department's key: one that exists already is named to the user.
    view_.write(
        [&] {
            admin::addDepartment(DM->ADOConnection, code, Edit_bmmc->text().trimmed(),
                                 Edit_bmsm->text().trimmed());
        },
        {.saved = QStringLiteral("插入成功！")}, [this] {
            reopen();
            clearBoxes();
            Edit_bmbh->setFocus();
        });
}

void TForm_gzbmgl::BitBtn1Click()
{
    if (!view_.readIfDue())
        return;
    if (!checkBoxes(true))
        return;
    view_.write(
        [&] {
            // The update is keyed on the code box, which is locked while editing and so still
            // holds the clicked row's code.
            admin::updateDepartment(DM->ADOConnection, Edit_bmbh->text().trimmed(), Edit_bmmc->text().trimmed(),
                                    Edit_bmsm->text().trimmed());
        },
        {.saved = QStringLiteral("修改成功！")}, [this] {
            reopen();
            setEditing(false);
            clearBoxes();
            Edit_bmbh->setFocus();
        });
}

void TForm_gzbmgl::BitBtn2Click()
{
    if (!view_.readIfDue())
        return;
    if (!checkBoxes(false))
        return;
    // Declining re-reads the list and clears the boxes but does not call setEditing, so save and
    // delete stay enabled.
    if (!ui::ask(kInfo, QStringLiteral("确定要删除本记录吗"), ui::Icon::Information)) {
        reopen();
        clearBoxes();
        return;
    }
    view_.write([&] { admin::deleteDepartment(DM->ADOConnection, Edit_bmbh->text().trimmed()); },
                {.saved = QStringLiteral("删除记录成功!")}, [this] {
                    reopen();
                    setEditing(false);
                    clearBoxes();
                });
}

// ---- Staff -------------------------------------------------------------------------------------------------------

namespace {
// Clicks on the tree, also on an empty one.
class TreeClickFilter : public QObject {
public:
    // Installed on the tree's viewport, it runs onClick on every mouse button release, even where
    // no item lies. This lets an empty tree react with its message.
    TreeClickFilter(QObject *parent, std::function<void()> onClick)
        : QObject(parent), onClick_(std::move(onClick))
    {
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonRelease)
            ui::guarded(onClick_);
        // The base filter returns false, so the tree still handles the click itself.
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> onClick_;
};
} // namespace

TForm_gzzgxxb::TForm_gzzgxxb(QWidget *parent) : Window(Form_gzzgxxb, parent)
{
    setWindowTitle(QStringLiteral("员工管理"));
    resize(600, 420);

    TreeView1 = new QTreeWidget(this);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setColumnCount(1);
    TreeView1->header()->hide();

    Edit_zgh = admin::makeEdit(this, QStringLiteral("Edit_zgh"), 30);
    Edit_xm = admin::makeEdit(this, QStringLiteral("Edit_xm"));
    ComboBox_xb = new QComboBox(this);
    ComboBox_xb->setObjectName(QStringLiteral("ComboBox_xb"));
    ComboBox_xb->setEditable(true);
    ComboBox_xb->addItems({QStringLiteral("男"), QStringLiteral("女")});
    // The editable sex box starts with no choice selected.
    ComboBox_xb->setCurrentIndex(-1);
    Edit_sfz = admin::makeEdit(this, QStringLiteral("Edit_sfz"));
    DateTimePicker1 = new QDateEdit(this);
    DateTimePicker1->setObjectName(QStringLiteral("DateTimePicker1"));
    DateTimePicker1->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    DateTimePicker1->setCalendarPopup(true);
    ComboBox_dw = new QComboBox(this);
    ComboBox_dw->setObjectName(QStringLiteral("ComboBox_dw"));
    Edit_gwmc = admin::makeEdit(this, QStringLiteral("Edit_gwmc"));
    Edit_glnx = admin::makeEdit(this, QStringLiteral("Edit_glnx"));
    Edit_tel = admin::makeEdit(this, QStringLiteral("Edit_tel"));
    BitBtn1 = ui::make<QPushButton>(this, QStringLiteral("BitBtn1"), QStringLiteral("增加部门"));
    BitBtn_add = ui::make<QPushButton>(this, QStringLiteral("BitBtn_add"), QStringLiteral("增加"));
    BitBtn_save = ui::make<QPushButton>(this, QStringLiteral("BitBtn_save"), QStringLiteral("保存"));
    BitBtn_del = ui::make<QPushButton>(this, QStringLiteral("BitBtn_del"), QStringLiteral("删除"));
    BitBtn3 = ui::make<QPushButton>(this, QStringLiteral("BitBtn3"), QStringLiteral("关闭"));

    auto *boxes = new QFormLayout;
    boxes->addRow(QStringLiteral("职工号"), Edit_zgh);
    boxes->addRow(QStringLiteral("姓名"), Edit_xm);
    boxes->addRow(QStringLiteral("性别"), ComboBox_xb);
    boxes->addRow(QStringLiteral("身份证"), Edit_sfz);
    boxes->addRow(QStringLiteral("出生日期"), DateTimePicker1);
    boxes->addRow(QStringLiteral("部门名称"), ComboBox_dw);
    boxes->addRow(QStringLiteral("岗位名称"), Edit_gwmc);
    boxes->addRow(QStringLiteral("开始工作时间"), Edit_glnx);
    boxes->addRow(QStringLiteral("联系电话"), Edit_tel);
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {BitBtn1, BitBtn_add, BitBtn_save, BitBtn_del, BitBtn3})
        buttons->addWidget(b);
    auto *right = new QVBoxLayout;
    right->addLayout(boxes);
    right->addStretch();
    right->addLayout(buttons);
    auto *l = new QHBoxLayout(this);
    l->addWidget(TreeView1, 1);
    l->addLayout(right, 2);

    // Both a release on the viewport and a change of current item lead to TreeView1Change.
    TreeView1->viewport()->installEventFilter(new TreeClickFilter(this, [this] { TreeView1Change(); }));
    ui::on(TreeView1, &QTreeWidget::currentItemChanged, this, &TForm_gzzgxxb::TreeView1Change);
    ui::on(BitBtn_add, &QPushButton::clicked, this, &TForm_gzzgxxb::BitBtn_addClick);
    ui::on(BitBtn_save, &QPushButton::clicked, this, &TForm_gzzgxxb::BitBtn_saveClick);
    ui::on(BitBtn_del, &QPushButton::clicked, this, &TForm_gzzgxxb::BitBtn_delClick);
    ui::on(BitBtn1, &QPushButton::clicked, this, &TForm_gzzgxxb::BitBtn1Click);
    connect(BitBtn3, &QPushButton::clicked, this, &QDialog::reject);
}

void TForm_gzzgxxb::setEditing(bool editing)
{
    Edit_zgh->setEnabled(!editing);
    BitBtn_add->setEnabled(!editing);
    BitBtn_save->setEnabled(editing);
    BitBtn_del->setEnabled(editing);
}

void TForm_gzzgxxb::shown()
{
    for (QWidget *w : {Edit_zgh, Edit_xm, Edit_gwmc, Edit_glnx, Edit_tel, Edit_sfz})
        ui::applyInputMethod(w, Form_Main->ImeIndex);
    // The birth date picker is reset to today each time the tree is rebuilt.
    DateTimePicker1->setDate(QDate::currentDate());
    {
        // Signals are blocked so clearing does not emit currentItemChanged and load an employee
        // from items being deleted.
        const QSignalBlocker block(TreeView1);
        TreeView1->clear();
    }
    ComboBox_dw->clear();
    for (const admin::CodeName &d : admin::departments(DM->ADOConnection)) {
        // Department text is "code|name"; for example, code "01" and name "Sales" give "01|Sales".
        // The combo uses the same text, so TreeView1Change and boxedEmployee can match and split
        // it.
        const QString text = d.code + '|' + d.name;
        auto *dept = new QTreeWidgetItem(TreeView1, {text});
        dept->setData(0, CodeRole, d.code);
        // Employees are read per department, one call each, and hang under their department node
        // with their code in CodeRole.
        for (const admin::CodeName &e : admin::employeesOf(DM->ADOConnection, d.code)) {
            auto *emp = new QTreeWidgetItem(dept, {e.code + '|' + e.name});
            emp->setData(0, CodeRole, e.code);
        }
        // The combo item keeps the department code as its data; boxedEmployee reads the code from
        // there.
        ComboBox_dw->addItem(text, d.code);
    }
    ComboBox_dw->setCurrentIndex(-1);
    {
        // The current item is cleared with signals blocked, so no employee is loaded and the boxes
        // keep what they hold.
        const QSignalBlocker block(TreeView1);
        TreeView1->setCurrentItem(nullptr);
    }
    setEditing(false);
}

void TForm_gzzgxxb::clearBoxes()
{
    Edit_zgh->clear();
    Edit_xm->clear();
    Edit_sfz->clear();
    ComboBox_xb->setCurrentIndex(-1);
    // Both the index and the typed text are cleared, because the sex box is editable.
    ComboBox_xb->setEditText(QString());
    ComboBox_dw->setCurrentIndex(-1);
    Edit_gwmc->clear();
    Edit_glnx->clear();
    Edit_tel->clear();
}

void TForm_gzzgxxb::TreeView1Change()
{
    // An empty tree only shows the request to enter departments first.
    if (TreeView1->topLevelItemCount() == 0) {
        ui::plain(QStringLiteral("请先填写部门信息"));
        return;
    }
    QTreeWidgetItem *node = TreeView1->currentItem();
    // Only employee nodes load; a department node, which has no parent, or no current node leaves
    // the boxes as they are.
    if (!node || !node->parent())
        return;
    const auto e = admin::employee(DM->ADOConnection, node->data(0, CodeRole).toString());
    // An employee code that is no longer found leaves the boxes and mode unchanged.
    if (!e)
        return;
    Edit_zgh->setText(e->number);
    Edit_xm->setText(e->name);
    ComboBox_xb->setEditText(e->sex);
    Edit_sfz->setText(e->idCard);
    // The stored birth date is parsed with the main form's date format. If it does not parse, the
    // picker keeps its current date.
    const QDate birth = StrToDate(e->birth, Form_Main->DateFormatSettings);
    if (birth.isValid())
        DateTimePicker1->setDate(birth);
    // The department is matched by its "code|name" text. If there is no match, findText gives -1
    // and the combo is left empty.
    ComboBox_dw->setCurrentIndex(ComboBox_dw->findText(e->deptCode + '|' + e->deptName));
    Edit_gwmc->setText(e->post);
    // A null value shows as an empty box rather than a number.
    Edit_glnx->setText(e->workYears.isNull() ? QString() : db::fmtNum(e->workYears));
    Edit_tel->setText(e->tel);
    setEditing(true);
}

std::optional<db::Decimal> TForm_gzzgxxb::workYears() const
{
    // A blank box yields an empty Decimal, which is accepted. Otherwise the result is boxNumber's,
    // which callers treat as a refusal when it has no value.
    const QString t = Edit_glnx->text().trimmed();
    if (t.isEmpty())
        return db::Decimal();
    return ui::boxNumber(t);
}

QString TForm_gzzgxxb::workYearsRefused(const QString &failed) const
{
    // Focus moves to the offending box before the refusal text is built from the label, the typed
    // text and the fallback message ending in the failure word.
    Edit_glnx->setFocus();
    const QString typed = Edit_glnx->text().trimmed();
    return ui::numberRefusalText(QStringLiteral("开始工作时间"), typed,
                                 QStringLiteral("开始工作时间“%1”不是有效数字，").arg(typed) + failed);
}

admin::Employee TForm_gzzgxxb::boxedEmployee(const QString &number, db::Decimal workYears) const
{
    // The code comes from the combo's data and the name from the text after the first '|':
    // "01|Sales" has '|' at 2, so mid(3) gives "Sales". With no '|', indexOf gives -1 and mid(0)
    // keeps the whole text.
    const QString deptText = ComboBox_dw->currentText();
    return {number,
            Edit_xm->text().trimmed(),
            ComboBox_xb->currentText().trimmed(),
            Edit_sfz->text().trimmed(),
            DateToStr(DateTimePicker1->date(), Form_Main->DateFormatSettings),
            ComboBox_dw->currentData().toString().trimmed(),
            deptText.mid(deptText.indexOf('|') + 1).trimmed(),
            Edit_gwmc->text().trimmed(),
            workYears.toVariant(),
            Edit_tel->text().trimmed()};
}

void TForm_gzzgxxb::BitBtn_addClick()
{
    if (!view_.readIfDue())
        return;
    // An add needs a number, a name, a chosen department and a work-years value that is blank or
    // numeric, checked in that order.
    const QString number = Edit_zgh->text().trimmed();
    if (number.isEmpty()) {
        ui::info(kInfo, QStringLiteral("职工号不能为空，请重新选择输入！"));
        Edit_zgh->setFocus();
        return;
    }
    if (Edit_xm->text().trimmed().isEmpty()) {
        ui::info(kInfo, QStringLiteral("姓名不能为空，请重新选择输入！"));
        Edit_xm->setFocus();
        return;
    }
    if (ComboBox_dw->currentIndex() < 0) {
        ui::info(kInfo, QStringLiteral("部门名称不能为空，请重新选择输入！"));
        ComboBox_dw->setFocus();
        return;
    }
    const std::optional<db::Decimal> years = workYears();
    if (!years) {
        ui::plain(workYearsRefused(QStringLiteral("插入失败！")));
        return;
    }
    // A number that exists already is refused inside the write, so no other workstation slips it in between.
    view_.write([&] { admin::addEmployee(DM->ADOConnection, boxedEmployee(number, *years)); },
                {.failed = QStringLiteral("插入失败！"), .saved = QStringLiteral("插入成功！"), .caption = {}},
                [this] {
                    // showTree rebuilds the tree and department list, so the new employee appears
                    // under their department.
                    showTree();
                    clearBoxes();
                    Edit_zgh->setFocus();
                });
}

void TForm_gzzgxxb::showTree()
{
    // shown() rebuilds everything, resets the date and leaves editing mode; then every department
    // is expanded.
    shown();
    TreeView1->expandAll();
}

void TForm_gzzgxxb::BitBtn_saveClick()
{
    if (!view_.readIfDue())
        return;
    // No number check is needed here: the number box is locked while editing and holds the loaded
    // employee's number.
    if (Edit_xm->text().trimmed().isEmpty()) {
        ui::info(kInfo, QStringLiteral("姓名不能为空，请重新选择输入！"));
        Edit_xm->setFocus();
        return;
    }
    if (ComboBox_dw->currentIndex() < 0) {
        ui::info(kInfo, QStringLiteral("部门不能为空，请重新选择输入！"));
        ComboBox_dw->setFocus();
        return;
    }
    const std::optional<db::Decimal> years = workYears();
    if (!years) {
        ui::info(kInfo, workYearsRefused(QStringLiteral("保存失败！")));
        return;
    }
    if (!view_.write(
            [&] { admin::updateEmployee(DM->ADOConnection, boxedEmployee(Edit_zgh->text().trimmed(), *years)); },
            {.failed = QStringLiteral("保存失败！"), .saved = QStringLiteral("保存成功！")}))
        return;
    setEditing(false);
    Edit_zgh->setFocus();
    clearBoxes();
}

void TForm_gzzgxxb::BitBtn_delClick()
{
    if (!view_.readIfDue())
        return;
    if (!ui::ask(kInfo, QStringLiteral("确认要删除当前数据吗？"), ui::Icon::Information))
        return;
    // The outcome is taken first so that the texts can be chosen by it before the view shows them.
    const db::WriteOutcome written =
        db::Write::outcome([&] { admin::deleteEmployee(DM->ADOConnection, Edit_zgh->text()); });
    // The failure is a plain box, the success an information box over the tree without the employee.
    const ui::WriteTexts texts = written.ok()
                                     ? ui::WriteTexts{.saved = QStringLiteral("删除成功！"), .caption = kInfo}
                                     : ui::WriteTexts{.failed = QStringLiteral("事物执行不成功！"), .caption = {}};
    // The closing step rebuilds the expanded tree and clears the boxes.
    view_.show(written, texts, [this] {
        showTree();
        clearBoxes();
        Edit_zgh->setFocus();
    });
}

void TForm_gzzgxxb::BitBtn1Click()
{
    if (!view_.readIfDue())
        return;
    // The department dialog is modal. The following shown() rebuilds the tree and department list
    // so departments added there appear.
    forms::open<TForm_gzbmgl>(this, forms::ShowMode::Modal);
    shown();
}
