#include "masterdata/categories.h"
#include "masterdata/category_store.h"
#include "masterdata/master_editor.h"
#include "platform/db/db.h"
#include "platform/grid/datagrid.h"
#include "platform/grid/dataset.h"
#include "common/context.h"
#include "platform/ui/ui.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QShowEvent>

using namespace masterdata;

QPointer<TForm_clztb> Form_clztb;

TForm_clztb::TForm_clztb(QWidget *parent) : Window(Form_clztb, parent)
{
    setupUi(this);
    setFixedSize(size());

    ADOQ1 = new grid::Dataset(this);
    ADOQ1->setObjectName(QStringLiteral("ADOQ1"));
    DBGridEh1->setColumns({
        {.fieldName = QStringLiteral("class_id"), .title = QStringLiteral("类别代码"), .width = 70, .readOnly = true},
        {.fieldName = QStringLiteral("class_name"), .title = QStringLiteral("类别名称"), .width = 150,
         .sortMarker = grid::SortMarker::Up},
        {.fieldName = QStringLiteral("class_note"), .title = QStringLiteral("类别说明"), .width = 220},
    });
    DBGridEh1->setFrozenCols(2);
    // Rows are written by 保存 through the category rules, not by leaving them.
    DBGridEh1->setAutoPost(false);
    DBGridEh1->setDataset(ADOQ1);

    ui::on(BitBtn_add, &QPushButton::clicked, this, &TForm_clztb::BitBtn_addClick);
    ui::on(BitBtn_save, &QPushButton::clicked, this, &TForm_clztb::BitBtn_saveClick);
    ui::on(BitBtn_del, &QPushButton::clicked, this, &TForm_clztb::BitBtn_delClick);
    connect(BitBtn_close, &QPushButton::clicked, this, &QDialog::reject);
    // The grid's parts (its views, a cell editor) get this window's key filter when they take the focus; installed
    // after the window's Enter handling, it sees the keys first.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        if (now && DBGridEh1->isAncestorOf(now))
            now->installEventFilter(this);
    });
}

bool TForm_clztb::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto *ke = static_cast<QKeyEvent *>(event);
        auto *w = qobject_cast<QWidget *>(watched);
        const bool toSave = ke->key() == Qt::Key_Tab || ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter;
        if (w && toSave && !(ke->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier))
            && DBGridEh1->isAncestorOf(w)) {
            // Leaving a cell editor stores what was typed in the row.
            BitBtn_save->setFocus(Qt::TabFocusReason);
            return true;
        }
    }
    return Window::eventFilter(watched, event);
}

void TForm_clztb::shown()
{
    ui::applyInputMethod(DBGridEh1, Form_Main->ImeIndex);
    reload();
}

void TForm_clztb::reload()
{
    ADOQ1->openTable(DM->ADOConnection, QStringLiteral("material_class"),
                     {QStringLiteral("class_id"), QStringLiteral("class_name"), QStringLiteral("class_note")},
                     {QStringLiteral("class_id")}, QString(), {}, QStringLiteral("class_id"));
}

void TForm_clztb::BitBtn_addClick()
{
    if (!ADOQ1->isOpen())
        reload();
    // A new row appends after the rows typed so far are saved, so typing into the new row never overwrites one of
    // them. A new category without a name is not saved: the user is sent back to it.
    for (int row = 0; row < ADOQ1->recordCount(); ++row)
        if (ADOQ1->isAppended(row) && ADOQ1->value(row, QStringLiteral("class_name")).toString().trimmed().isEmpty()) {
            DBGridEh1->setCurrentRow(row);
            return ui::info(ui::kInfo, QStringLiteral("新增的类别%1还没有类别名称，请填写类别名称后按“保存”！")
                                           .arg(ADOQ1->value(row, QStringLiteral("class_id")).toString()));
        }
    if (ADOQ1->hasChanges() && !saveChanges())
        return;
    const auto code = CategoryStore::nextCode(DM->ADOConnection);
    if (!code)
        return refuse(CategoryStore::limitRefusal());
    const int row = ADOQ1->appendRow();
    ADOQ1->setValue(row, QStringLiteral("class_id"), *code);
    DBGridEh1->setCurrentRow(row);
}

void TForm_clztb::BitBtn_saveClick()
{
    if (ADOQ1->isOpen())
        saveChanges();
}

bool TForm_clztb::saveChanges()
{
    if (!view_.readIfDue())
        return false;
    bool changed = false;
    for (int row = 0; row < ADOQ1->recordCount(); ++row) {
        if (!ADOQ1->isModified(row))
            continue;
        const QString code = ADOQ1->value(row, QStringLiteral("class_id")).toString();
        SaveResult r;
        const bool saved = view_.write(
            [&] {
                r = CategoryStore::save(DM->ADOConnection, code,
                                        ADOQ1->value(row, QStringLiteral("class_name")).toString().trimmed(),
                                        ADOQ1->value(row, QStringLiteral("class_note")).toString().trimmed(),
                                        ADOQ1->isAppended(row));
            },
            {});
        if (!saved || r.outcome == SaveOutcome::NoRow) {
            if (saved)
                MasterEditor::reportSave(r, ui::kInfo, QString());
            // The rows saved before this one still show as typed (unless the grid was read again): saved again they
            // would be stored twice.
            if (changed && ADOQ1->hasChanges()) {
                emit recordsChanged();
                view_.setDue();
            }
            return false;
        }
        if (r.outcome == SaveOutcome::InsertedUnderNext)
            MasterEditor::reportSave(r, ui::kInfo, QString());
        changed = true;
    }
    if (!changed)
        return true;
    emit recordsChanged();
    return view_.showSaved([this] {
        const int current = ADOQ1->currentRow();
        reload();
        DBGridEh1->setCurrentRow(qMin(current, ADOQ1->recordCount() - 1));
    });
}

void TForm_clztb::BitBtn_delClick()
{
    if (!ADOQ1->isOpen() || ADOQ1->currentRow() < 0)
        return;
    if (!ui::ask(ui::kInfo, QStringLiteral("确认要删除当前数据吗？")))
        return;
    const QString code = ADOQ1->value(QStringLiteral("class_id")).toString();
    if (ADOQ1->isAppended(ADOQ1->currentRow())) {
        // Never saved: only the grid holds it.
        ADOQ1->deleteRow(ADOQ1->currentRow());
        return;
    }
    if (!view_.readIfDue())
        return;
    view_.write([&] { CategoryStore::remove(DM->ADOConnection, code); }, {}, [this] {
        emit recordsChanged();
        reload();
    });
}
