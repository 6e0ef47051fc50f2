#include "shell/admin/storetype.h"
#include "shell/admin/admin_store.h"
#include "shell/admin/adminutil.h"
#include "common/context.h"
#include "platform/db/db.h"
#include "platform/grid/datagrid.h"
#include "platform/ui/ui.h"

#include <QPushButton>

QPointer<TForm_storetype> Form_storetype;

TForm_storetype::TForm_storetype(QWidget *parent) : Window(Form_storetype, parent)
{
    setupUi(this);

    ADOQ1 = new grid::Dataset(this);
    ADOQ1->setObjectName(QStringLiteral("ADOQ1"));
    DBGridEh1->setColumns({grid::column("lxbh", "类型编号", 80), grid::column("lxmc", "仓库类型名称", 160).editable(),
                           grid::column("note", "备注", 160).editable()});
    DBGridEh1->setDataset(ADOQ1);
    DBGridEh1->setWriteView(&view_);

    ui::on(BitBtn_add, &QPushButton::clicked, this, &TForm_storetype::BitBtn_addClick);
    ui::on(BitBtn_save, &QPushButton::clicked, this, &TForm_storetype::BitBtn_saveClick);
    ui::on(BitBtn_del, &QPushButton::clicked, this, &TForm_storetype::BitBtn_delClick);
    connect(BitBtn_close, &QPushButton::clicked, this, &QDialog::reject);
}

void TForm_storetype::shown()
{
    ui::applyInputMethod(DBGridEh1, Form_Main->ImeIndex);
    readTypes();
}

void TForm_storetype::readTypes()
{
    // Rows are written back by their code, which the window gives and never changes.
    admin::openStoreTypes(ADOQ1, DM->ADOConnection);
}

QString TForm_storetype::NextTypeCode(const QString &newestCode)
{
    if (newestCode.trimmed().isEmpty())
        return QStringLiteral("L1");
    // The number after the leading "L" (at most two digits).
    const int n = newestCode.trimmed().mid(1, 2).toInt();
    if (n + 1 > 30)
        return QString();
    return QStringLiteral("L") + QString::number(n + 1);
}

void TForm_storetype::BitBtn_addClick()
{
    if (!view_.readIfDue() || !ADOQ1->isOpen())
        return;
    // A row left changed is written first, so that the newest code is known to the database.
    bool wrote = false;
    for (int row = 0; row < ADOQ1->recordCount(); ++row) {
        const bool changed = ADOQ1->isModified(row);
        if (!postRow(row))
            return;
        wrote = wrote || changed;
    }
    QString newest;
    const auto readNewest = [&] { newest = admin::newestStoreTypeCode(DM->ADOConnection); };
    // After a row written, the read that follows shows nothing of it: when it fails, the row stays told as saved
    // and the types are read again before the next action.
    if (wrote) {
        if (!view_.showSaved(readNewest))
            return;
    } else {
        readNewest();
    }
    const QString code = NextTypeCode(newest);
    if (code.isEmpty()) {
        ui::info(QStringLiteral("错误提示："), QStringLiteral("你最多增加30个仓库类型！"));
        return;
    }
    const int row = ADOQ1->appendRow();
    ADOQ1->setValue(row, QStringLiteral("lxbh"), code);
}

void TForm_storetype::BitBtn_saveClick()
{
    if (view_.readIfDue() && ADOQ1->isOpen() && ADOQ1->currentRow() >= 0 && ADOQ1->isModified(ADOQ1->currentRow()))
        postRow(ADOQ1->currentRow());
}

bool TForm_storetype::postRow(int row)
{
    try {
        return view_.writeTellingUnknown([&] { ADOQ1->post(row); });
    } catch (const db::Error &) {
        // Only a row not yet written can meet a code that is taken: its code is unique in the table. (A row of
        // unknown outcome is told above: it may be this window's own.)
        const QString code = ADOQ1->value(row, QStringLiteral("lxbh")).toString();
        if (!ADOQ1->isAppended(row)
            || !admin::storeTypeExists(DM->ADOConnection, code))
            throw;
        ADOQ1->deleteRow(row);
        ui::info(QStringLiteral("错误提示："),
                 QStringLiteral("类型编号“%1”已经存在（其他工作站刚刚增加），请重新增加！").arg(code));
        return false;
    }
}

void TForm_storetype::BitBtn_delClick()
{
    if (!view_.readIfDue() || !ADOQ1->isOpen() || ADOQ1->currentRow() < 0)
        return;
    if (!ui::ask(ui::kInfo, QStringLiteral("确定要删除本行记录吗？")))
        return;
    const QString code = ADOQ1->value(QStringLiteral("lxbh")).toString();
    try {
        admin::refuseStoreTypeInUse(DM->ADOConnection, code);
    } catch (const db::Refusal &r) {
        return ui::refuse(this, r);
    }
    view_.writeTellingUnknown([&] { ADOQ1->deleteRow(ADOQ1->currentRow()); });
}
