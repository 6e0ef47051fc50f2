/*
 * Shows the bill-kind rows of the 'dd' group in an editable grid and sends their writes through
 * the window's WriteView. Insert appends a row and Ctrl+Delete removes the current one; both keys
 * are caught by the event filter on the grid's view. Each action first calls readIfDue, so a list
 * left unread after a saved write is read again before anything else changes.
 */
#include "shell/admin/ysgl.h"
#include "platform/ui/window.h"
#include "shell/admin/admin_store.h"
#include "shell/admin/adminutil.h"
#include "common/context.h"
#include "platform/db/db.h"
#include "platform/grid/datagrid.h"
#include "platform/ui/ui.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

QPointer<TForm_ysgl> Form_ysgl;

namespace {
// The group every listed row belongs to: it is used both to open the list and to tag each new row.
const QString kBillKinds = QStringLiteral("dd");
}

TForm_ysgl::TForm_ysgl(QWidget *parent) : Window(Form_ysgl, parent)
{
    setWindowTitle(QStringLiteral("单据管理中心"));
    setWindowFlags(Qt::Window | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    resize(419, 424);

    DBGridEh1 = new grid::DataGrid(this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    ADOQ1 = new grid::Dataset(this);
    ADOQ1->setObjectName(QStringLiteral("ADOQ1"));
    DBGridEh1->setColumns({
        {.fieldName = QStringLiteral("dj_flag"), .title = QStringLiteral("单据编号"), .width = 70},
        {.fieldName = QStringLiteral("dj_flag_value"), .title = QStringLiteral("单据名称"), .width = 120},
        {.fieldName = QStringLiteral("dj_note"), .title = QStringLiteral("说明"), .width = 180},
    });
    DBGridEh1->setDataset(ADOQ1);
    DBGridEh1->setWriteView(&view_);
    DBGridEh1->view()->setTextElideMode(Qt::ElideRight);
    DBGridEh1->view()->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    DBGridEh1->view()->installEventFilter(this);
    // A new row written when the user leaves it gets its id from the database only: the list is read again then,
    // so that later changes of that row find it.
    connect(ADOQ1, &grid::Dataset::currentRowChanged, this, [this] {
        // Queued so the scan runs after the current row change has been handled, by which time a
        // row just left may have been written.
        QMetaObject::invokeMethod(this, [this] {
            if (!ADOQ1->isOpen())
                return;
            // A row with a null id that is no longer modified has been written without its id
            // being read back. One such row is enough to requery the whole list.
            for (int r = 0; r < ADOQ1->recordCount(); ++r)
                if (ADOQ1->value(r, QStringLiteral("id")).isNull() && !ADOQ1->isModified(r)) {
                    // The row is saved: a list that cannot be read now is read again before the next action.
                    view_.showSaved([this] { ADOQ1->requery(); });
                    return;
                }
        }, Qt::QueuedConnection);
    });

    BitBtn_close = ui::make<QPushButton>(this, QStringLiteral("BitBtn_close"), QStringLiteral("关闭"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn_close);
    auto *l = new QVBoxLayout(this);
    l->addWidget(DBGridEh1, 1);
    l->addLayout(buttons);
    connect(BitBtn_close, &QPushButton::clicked, this, &QDialog::reject);
}

void TForm_ysgl::shown() { readKinds(); }

void TForm_ysgl::readKinds() { admin::openFlagValues(ADOQ1, DM->ADOConnection, kBillKinds); }

void TForm_ysgl::AppendKind()
{
    // Every pending row is posted before the new row is appended. A failed write or an unknown
    // outcome stops here, and no row is added.
    if (!view_.readIfDue() || !ADOQ1->isOpen() || !view_.writeTellingUnknown([this] { ADOQ1->postAll(); }))
        return;
    const int row = ADOQ1->appendRow();
    // The new row belongs to the bill kinds, so it is listed here again.
    ADOQ1->setValue(row, QStringLiteral("dj_type"), kBillKinds);
}

void TForm_ysgl::DeleteKind()
{
    if (!view_.readIfDue() || !ADOQ1->isOpen() || ADOQ1->currentRow() < 0)
        return;
    if (!ui::ask(ui::kInfo, QStringLiteral("确定要删除本行记录吗？")))
        return;
    // The delete goes through writeTellingUnknown, so if its outcome is lost the kinds are read
    // again.
    view_.writeTellingUnknown([this] { ADOQ1->deleteRow(ADOQ1->currentRow()); });
}

bool TForm_ysgl::eventFilter(QObject *watched, QEvent *event)
{
    // Only key presses on the grid's view are handled here. Everything else, including Delete
    // without Ctrl, falls through to the base filter.
    if (watched == DBGridEh1->view() && event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(event);
        if (k->key() == Qt::Key_Insert) {
            // Runs under ui::guarded and consumes the key, so the view itself never receives
            // Insert.
            ui::guarded([this] { AppendKind(); });
            return true;
        }
        if (k->key() == Qt::Key_Delete && (k->modifiers() & Qt::ControlModifier)) {
            ui::guarded([this] { DeleteKind(); });
            return true;
        }
    }
    return ui::DialogWindow::eventFilter(watched, event);
}
