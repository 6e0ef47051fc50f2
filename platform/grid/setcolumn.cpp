/*
 * A fixed-size dialog for a grid's columns: show or hide them, rename their titles, add dataset
 * fields as new columns, and optionally store the layout. List items show captions and carry their
 * field name under Qt::UserRole. fields_ and titles_ are parallel lists, looked up by field name
 * without case, that hold edited titles until ApplyBtnClick writes them to the grid. filling_
 * mutes the list's signals while the list is rebuilt. A title edit is committed by Edit1Exit, on
 * focus-out and at the start of Apply and OK. OK then applies pending changes, stores the layout
 * when the box is ticked, and closes.
 */
#include "platform/grid/setcolumn.h"

#include "platform/grid/datagrid.h"
#include "platform/grid/layout.h"
#include "platform/ui/ui.h"

#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>

namespace grid {

TFrmSetColumn::TFrmSetColumn(DataGrid *grid, QWidget *parent) : QDialog(parent), grid_(grid)
{
    setObjectName(QStringLiteral("FrmSetColumn"));
    setWindowTitle(QStringLiteral("设置表格列属性"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    QFont f(QStringLiteral("宋体"));
    f.setPointSize(9);
    setFont(f);
    setFixedSize(276, 228);

    Label1 = new QLabel(QStringLiteral("表格列列表:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(8, 8, 80, 16);

    AllBtn = new QToolButton(this);
    AllBtn->setObjectName(QStringLiteral("AllBtn"));
    AllBtn->setText(QStringLiteral("显示全部字段"));
    AllBtn->setCheckable(true);
    AllBtn->setAutoRaise(true);
    AllBtn->setGeometry(92, 4, 88, 22);

    CheckListBox1 = new QListWidget(this);
    CheckListBox1->setObjectName(QStringLiteral("CheckListBox1"));
    CheckListBox1->setGeometry(8, 28, 172, 160);

    Label2 = new QLabel(QStringLiteral("列标题:"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(8, 200, 48, 16);

    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setGeometry(58, 196, 122, 22);

    CheckBox1 = new QCheckBox(QStringLiteral("自动存盘"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox1->setLayoutDirection(Qt::RightToLeft); // text on the left
    CheckBox1->setToolTip(QStringLiteral("自动保存格式至注册表中"));
    CheckBox1->setGeometry(188, 8, 82, 20);

    OkBtn = new QPushButton(QStringLiteral("确认"), this);
    OkBtn->setObjectName(QStringLiteral("OkBtn"));
    OkBtn->setGeometry(192, 100, 75, 25);
    OkBtn->setEnabled(false);
    OkBtn->setAutoDefault(false);

    CancelBtn = new QPushButton(QStringLiteral("取消"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    CancelBtn->setGeometry(192, 132, 75, 25);
    CancelBtn->setAutoDefault(false);

    ApplyBtn = new QPushButton(QStringLiteral("应用"), this);
    ApplyBtn->setObjectName(QStringLiteral("ApplyBtn"));
    ApplyBtn->setGeometry(192, 164, 75, 25);
    ApplyBtn->setEnabled(false);
    ApplyBtn->setAutoDefault(false);

    // Rebuilding the list makes clear() and setCheckState emit these signals. filling_ keeps the
    // handlers from running on a half-built list and from enabling the buttons.
    connect(CheckListBox1, &QListWidget::currentRowChanged, this, [this] {
        if (!filling_)
            ui::guarded([&] { CheckListBox1Click(); });
    });
    connect(CheckListBox1, &QListWidget::itemChanged, this, [this] {
        if (!filling_)
            ui::guarded([&] { CheckListBox1ClickCheck(); });
    });
    // textChanged also fires on setText, so choosing a row in the list enables OK and Apply too.
    connect(Edit1, &QLineEdit::textChanged, this, [this] { ui::guarded([&] { Edit1Change(); }); });
    // Focus-out is caught in eventFilter, which commits the edited title.
    Edit1->installEventFilter(this);
    connect(AllBtn, &QToolButton::toggled, this, [this] { ui::guarded([&] { AllBtnClick(); }); });
    ui::on(ApplyBtn, &QPushButton::clicked, this, &TFrmSetColumn::ApplyBtnClick);
    ui::on(OkBtn, &QPushButton::clicked, this, &TFrmSetColumn::OkBtnClick);
    ui::on(CancelBtn, &QPushButton::clicked, this, &TFrmSetColumn::CancelBtnClick);

    // The dialog is built for one showing: the lists are made now, as it is shown.
    shown();
}

bool TFrmSetColumn::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Edit1 && event->type() == QEvent::FocusOut)
        ui::guarded([&] { Edit1Exit(); });
    // The event is only observed, never consumed, so the line edit still gets its focus-out.
    return QDialog::eventFilter(watched, event);
}

QString TFrmSetColumn::fieldOf(const QListWidgetItem *item) { return item->data(Qt::UserRole).toString(); }

// Returns the index in fields_, and so in titles_, of the field, ignoring case; -1 when it is
// absent.
int TFrmSetColumn::indexOfField(const QString &name) const
{
    for (int i = 0; i < fields_.size(); ++i)
        if (fields_[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Rebuilds both lists and the items from the grid's columns in grid order, so fields_[i] and
// titles_[i] match item i. Items are checked for visible columns.
void TFrmSetColumn::fillFromColumns()
{
    filling_ = true;
    fields_.clear();
    titles_.clear();
    CheckListBox1->clear();
    for (const Column &c : grid_->columns()) {
        fields_ << c.fieldName;
        titles_ << c.title;
        // Users know a column by its caption; the item keeps the field it stands for.
        auto *item = new QListWidgetItem(c.title.isEmpty() ? c.fieldName : c.title, CheckListBox1);
        item->setData(Qt::UserRole, c.fieldName);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(c.visible ? Qt::Checked : Qt::Unchecked);
    }
    filling_ = false;
}

void TFrmSetColumn::shown()
{
    if (!grid_)
        return;
    // The box starts ticked when the grid already has a stored layout.
    CheckBox1->setChecked(GridLayoutExists(grid_));
    fillFromColumns();
}

void TFrmSetColumn::CheckListBox1Click()
{
    QListWidgetItem *item = CheckListBox1->currentItem();
    if (!item)
        return;
    const int i = indexOfField(fieldOf(item));
    if (i >= 0) {
        // Shows the pending title, which may differ from the grid's title until Apply.
        Edit1->setText(titles_[i]);
        Edit1->setModified(false);
    }
}

void TFrmSetColumn::Edit1Change()
{
    OkBtn->setEnabled(true);
    ApplyBtn->setEnabled(true);
}

void TFrmSetColumn::Edit1Exit()
{
    // Only a title typed by the user is committed; text put in by CheckListBox1Click does not
    // count as modified.
    if (!Edit1->isModified())
        return;
    QListWidgetItem *item = CheckListBox1->currentItem();
    if (!item || CheckListBox1->currentRow() < 0)
        return;
    const int i = indexOfField(fieldOf(item));
    if (i >= 0) {
        // Changes both the pending title and the item's caption; the grid itself changes only on
        // Apply.
        titles_[i] = Edit1->text();
        item->setText(Edit1->text());
    }
    Edit1->setModified(false);
}

void TFrmSetColumn::CheckListBox1ClickCheck()
{
    OkBtn->setEnabled(true);
    ApplyBtn->setEnabled(true);
}

void TFrmSetColumn::AllBtnClick()
{
    if (!grid_)
        return;
    // Ticked: the dataset's fields not yet in the list are appended unchecked, captioned with the
    // field name. Unticked: the list is rebuilt from the grid's columns, which drops those
    // additions.
    if (AllBtn->isChecked()) {
        filling_ = true;
        fields_.clear();
        titles_.clear();
        Dataset *ds = grid_->dataset();
        if (ds && ds->isOpen()) {
            for (const QString &name : ds->fieldNames()) {
                bool present = false;
                // Compared with the list items, not with fields_, ignoring case.
                for (int i = 0; i < CheckListBox1->count(); ++i)
                    if (fieldOf(CheckListBox1->item(i)).compare(name, Qt::CaseInsensitive) == 0)
                        present = true;
                if (present)
                    continue;
                fields_ << name;
                titles_ << name;
                auto *item = new QListWidgetItem(name, CheckListBox1);
                item->setData(Qt::UserRole, name);
                item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
                item->setCheckState(Qt::Unchecked);
            }
        }
        filling_ = false;
    } else {
        fillFromColumns();
    }
}

void TFrmSetColumn::ApplyBtnClick()
{
    if (!grid_)
        return;
    Edit1Exit(); // the button takes the focus from the title box first
    // Titles are written to the grid only when a row is current; visibility is always written.
    const bool anySelected = CheckListBox1->currentRow() >= 0;
    grid_->beginLayoutChange();
    for (int i = 0; i < CheckListBox1->count(); ++i) {
        const QListWidgetItem *item = CheckListBox1->item(i);
        const QString name = fieldOf(item);
        const bool ticked = item->checkState() == Qt::Checked;
        const int col = grid_->columnIndex(name);
        // An existing column takes its visibility from the tick. A field with no column is added,
        // titled by its name, only when ticked.
        if (col >= 0) {
            grid_->setColumnVisible(col, ticked);
            if (anySelected) {
                const int t = indexOfField(name);
                if (t >= 0)
                    grid_->setColumnTitle(col, titles_[t]);
            }
        } else if (ticked) {
            Column c;
            c.fieldName = name;
            c.title = name;
            c.titleAlignment = Qt::AlignHCenter;
            c.visible = true;
            grid_->addColumn(c);
        }
    }
    // Apply stays greyed until the next change; OkBtnClick reads its state to know whether changes
    // are pending.
    grid_->endLayoutChange();
    ApplyBtn->setEnabled(false);
}

void TFrmSetColumn::OkBtnClick()
{
    Edit1Exit();
    // Applied before saving, so the stored layout includes the dialog's changes.
    if (ApplyBtn->isEnabled())
        ApplyBtnClick();
    // SaveGridLayout does nothing for a read-only grid.
    if (CheckBox1->isChecked() && grid_)
        SaveGridLayout(grid_);
    accept();
}

void TFrmSetColumn::CancelBtnClick()
{
    reject();
}

void ShowColumnDialog(DataGrid *grid)
{
    if (!grid)
        return;
    // The dialog is parented to the grid's window and deleted once the modal loop returns. grid_
    // is a QPointer, so the handlers see null if the grid is destroyed meanwhile.
    auto *dlg = new TFrmSetColumn(grid, grid->window());
    ui::showModal(dlg);
    delete dlg;
}

} // namespace grid
