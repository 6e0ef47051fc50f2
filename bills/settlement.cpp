#include "bills/settlement.h"
#include "bills/bill_store.h"
#include "bills/logging.h"
#include "platform/grid/datagrid.h"
#include "platform/grid/dataset.h"
#include "shell/common/context.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

QPointer<TForm_qkjl> Form_qkjl;

namespace {
const QString kInfo = QStringLiteral("信息提示");

db::Decimal amountOf(const QLineEdit *e) { return db::Decimal::parse(e->text().trimmed()).value_or(db::Decimal()); }
} // namespace

TForm_qkjl::TForm_qkjl(QWidget *parent) : Window(Form_qkjl, parent)
{
    setWindowTitle(QStringLiteral("结帐记录"));
    auto *outer = new QVBoxLayout(this);
    auto *entry = new QGroupBox(QStringLiteral("结帐记录登记"), this);
    auto *g = new QGridLayout(entry);
    auto box = [&](const QString &name, const QString &label, int row, int column, bool enabled) {
        auto *e = child<QLineEdit>(name);
        e->setEnabled(enabled);
        g->addWidget(new QLabel(label, entry), row, column * 2, Qt::AlignRight);
        g->addWidget(e, row, column * 2 + 1);
        return e;
    };
    Edit_billno = box(QStringLiteral("Edit_billno"), QStringLiteral("定单编号"), 0, 0, false);
    Edit_khbh = box(QStringLiteral("Edit_khbh"), QStringLiteral("客户编号"), 0, 1, false);
    Edit_khname = box(QStringLiteral("Edit_khname"), QStringLiteral("客户名称"), 0, 2, false);
    Edit_billdate = box(QStringLiteral("Edit_billdate"), QStringLiteral("单据时间"), 1, 0, false);
    Edit_zje = box(QStringLiteral("Edit_zje"), QStringLiteral("本单总金额"), 1, 1, false);
    Edit_zje->setText(QStringLiteral("0"));
    Edit_djje = box(QStringLiteral("Edit_djje"), QStringLiteral("未还金额"), 1, 2, false);
    Edit_jzzt = box(QStringLiteral("Edit_jzzt"), QStringLiteral("定单状态"), 2, 0, false);
    Edit_jzdj = box(QStringLiteral("Edit_jzdj"), QStringLiteral("结账定金"), 2, 1, false);
    Edit_bchkje = box(QStringLiteral("Edit_bchkje"), QStringLiteral("本次还款"), 2, 2, true);
    Edit_note = box(QStringLiteral("Edit_note"), QStringLiteral("备注"), 3, 0, true);
    g->addWidget(Edit_note, 3, 1, 1, 5);
    Edit_id = child<QLineEdit>(QStringLiteral("Edit_id"));
    Edit_id->hide();
    auto *buttons = new QHBoxLayout;
    BitBtn_add = child<QPushButton>(QStringLiteral("BitBtn_add"), QStringLiteral("增加"));
    BitBtn_save = child<QPushButton>(QStringLiteral("BitBtn_save"), QStringLiteral("保存"));
    BitBtn_del = child<QPushButton>(QStringLiteral("BitBtn_del"), QStringLiteral("删除"));
    BitBtn6 = child<QPushButton>(QStringLiteral("BitBtn6"), QStringLiteral("关闭"));
    for (QPushButton *b : {BitBtn_add, BitBtn_save, BitBtn_del, BitBtn6})
        buttons->addWidget(b);
    g->addLayout(buttons, 4, 0, 1, 6);
    outer->addWidget(entry);

    auto *listBox = new QGroupBox(QStringLiteral("欠款记录列表"), this);
    auto *l = new QVBoxLayout(listBox);
    ADOQ1 = new grid::Dataset(this);
    DBGridEh1 = child<grid::DataGrid>(QStringLiteral("DBGridEh1"));
    DBGridEh1->setDataset(ADOQ1);
    auto column = [](const QString &field, const QString &title, grid::FooterKind footer = grid::FooterKind::None) {
        grid::Column c;
        c.fieldName = field;
        c.title = title;
        c.readOnly = true;
        c.footer.kind = footer;
        return c;
    };
    DBGridEh1->setColumns({column(QStringLiteral("id"), QStringLiteral("编号"), grid::FooterKind::Count),
                           column(QStringLiteral("givepart_money"), QStringLiteral("本次结帐金额"), grid::FooterKind::Sum),
                           column(QStringLiteral("flag1"), QStringLiteral("是否定金")),
                           column(QStringLiteral("date1"), QStringLiteral("计帐时间")),
                           column(QStringLiteral("user_id"), QStringLiteral("计帐操作员")),
                           column(QStringLiteral("note"), QStringLiteral("备注"))});
    DBGridEh1->setReadOnly(true);
    DBGridEh1->setRowSelect(true);
    DBGridEh1->setFooterRowCount(1);
    l->addWidget(DBGridEh1);
    outer->addWidget(listBox, 1);

    ui::on(BitBtn_add, &QPushButton::clicked, this, &TForm_qkjl::BitBtn_addClick);
    ui::on(BitBtn_save, &QPushButton::clicked, this, &TForm_qkjl::BitBtn_saveClick);
    ui::on(BitBtn_del, &QPushButton::clicked, this, &TForm_qkjl::BitBtn_delClick);
    ui::on(DBGridEh1, &grid::DataGrid::doubleClicked, this, &TForm_qkjl::DBGridEh1DblClick);
    connect(BitBtn6, &QPushButton::clicked, this, &QWidget::close);
    resize(720, 480);
}

void TForm_qkjl::FormShow()
{
    bills::SettlementStore(DM->ADOConnection).payments(ADOQ1, Edit_billno->text());
    adding();
}

void TForm_qkjl::adding()
{
    Edit_bchkje->clear();
    Edit_note->clear();
    Edit_id->clear();
    BitBtn_add->setEnabled(true);
    BitBtn_save->setEnabled(false);
    BitBtn_del->setEnabled(false);
}

void TForm_qkjl::DBGridEh1DblClick()
{
    if (!ADOQ1->isOpen() || ADOQ1->currentRow() < 0)
        return;
    Edit_id->setText(ADOQ1->value(QStringLiteral("id")).toString());
    Edit_bchkje->setText(db::fmtNum(ADOQ1->value(QStringLiteral("givepart_money"))));
    Edit_note->setText(ADOQ1->value(QStringLiteral("note")).toString());
    BitBtn_add->setEnabled(false);
    BitBtn_save->setEnabled(true);
    BitBtn_del->setEnabled(true);
}

bool TForm_qkjl::checkEntry()
{
    if (OweSide.trimmed().isEmpty()) {
        info(kInfo, QStringLiteral("客户标志为空,无法结帐,请先找到本单据的主单,然后再进行结帐！"));
        return false;
    }
    if (Edit_billno->text().trimmed().isEmpty()) {
        info(kInfo, QStringLiteral("定单编号为空,无法输入！"));
        return false;
    }
    const QString amount = Edit_bchkje->text().trimmed();
    if (amount.isEmpty() || amount == QLatin1String("0")) {
        info(kInfo, QStringLiteral("本次还款金额为空,无法输入！"), Edit_bchkje);
        return false;
    }
    if (!db::Decimal::parse(amount)) {
        info(kInfo, QStringLiteral("本次还款金额“%1”不是有效数字,请重新输入！").arg(amount), Edit_bchkje);
        return false;
    }
    return true;
}

void TForm_qkjl::afterChange(bool settled, const QString &owed)
{
    Edit_jzzt->setText(settled ? QStringLiteral("已结清") : QStringLiteral("未结清"));
    Edit_djje->setText(owed);
    ADOQ1->requery();
    adding();
}

void TForm_qkjl::BitBtn_addClick()
{
    if (!checkEntry())
        return;
    const bills::Payment p{Edit_billno->text(), Edit_khbh->text(), Edit_note->text(), amountOf(Edit_bchkje), OweSide,
                           Form_Main ? Form_Main->CurrentUserId : QString()};
    bills::Settlement s;
    try {
        s = bills::SettlementStore(DM->ADOConnection).add(p, amountOf(Edit_zje));
    } catch (const db::Error &e) {
        qCWarning(lcBills) << "payment of" << Edit_billno->text() << "failed:" << e.text();
        return plain(QStringLiteral("数据插入失败！") + QLatin1Char('\n') + e.text());
    }
    afterChange(s.settled, s.owed.toString());
    info(kInfo, QStringLiteral("数据插入成功！"));
}

void TForm_qkjl::BitBtn_saveClick()
{
    if (!checkEntry())
        return;
    if (Edit_id->text().trimmed().isEmpty())
        return info(kInfo, QStringLiteral("请从列表中双击某条记录进行修改，否则无法进行保存！"));
    const bills::Payment p{Edit_billno->text(), Edit_khbh->text(), Edit_note->text(), amountOf(Edit_bchkje), OweSide,
                           Form_Main ? Form_Main->CurrentUserId : QString()};
    bills::Settlement s;
    try {
        s = bills::SettlementStore(DM->ADOConnection).change(Edit_id->text().trimmed().toLongLong(), p,
                                                             amountOf(Edit_zje));
    } catch (const db::Error &e) {
        qCWarning(lcBills) << "payment of" << Edit_billno->text() << "failed:" << e.text();
        return plain(QStringLiteral("数据插入失败！") + QLatin1Char('\n') + e.text());
    }
    afterChange(s.settled, s.owed.toString());
    info(kInfo, QStringLiteral("数据插入成功！"));
}

void TForm_qkjl::BitBtn_delClick()
{
    if (Edit_billno->text().trimmed().isEmpty())
        return info(kInfo, QStringLiteral("定单编号为空,无法删除！"));
    // The payment deleted is the one taken from the list, and only while it is still the list's current row.
    const QString id = Edit_id->text().trimmed();
    if (id.isEmpty() || ADOQ1->currentRow() < 0 || ADOQ1->value(QStringLiteral("id")).toString() != id)
        return info(kInfo, QStringLiteral("请从列表中双击要删除的记录,然后再删除！"));
    if (!ask(QStringLiteral("信息提示:"), QStringLiteral("确定要删除本条记录吗?")))
        return;
    bills::Settlement s;
    try {
        s = bills::SettlementStore(DM->ADOConnection).remove(id.toLongLong(), Edit_billno->text(), amountOf(Edit_zje));
    } catch (const db::Error &e) {
        qCWarning(lcBills) << "payment of" << Edit_billno->text() << "failed:" << e.text();
        return plain(QStringLiteral("数据删除失败！") + QLatin1Char('\n') + e.text());
    }
    afterChange(s.settled, s.owed.toString());
    info(kInfo, QStringLiteral("数据删除成功！"));
}
