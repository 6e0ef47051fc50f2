/*
 * Runs the payment window of one bill. It lists the payments recorded against the bill number,
 * shows whether the bill is settled and what is still owed, and adds, changes or deletes a payment
 * for a user who has the right. Each operation builds a fresh bills::SettlementStore on the main
 * connection for the window's Identity, and each write returns the Settlement that is then shown.
 * view_ tracks whether the list is due to be read again after an uncertain outcome. Every button
 * first calls listCurrent, and the buttons' enabled state combines the right, a payment taken from
 * the list and that due flag.
 */
#include "bills/settlement.h"
#include "bills/kind_registry.h"
#include "common/forms.h"
#include "platform/grid/datagrid.h"
#include "platform/grid/dataset.h"
#include "common/context.h"
#include "platform/ui/ui.h"
#include "platform/ui/money.h"

#include <QEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <algorithm>

QPointer<TForm_qkjl> Form_qkjl;

namespace {
using ui::kInfo;

// An empty or unreadable box counts as zero.
db::Decimal amountOf(const QLineEdit *e) { return ui::boxNumber(e).value_or(db::Decimal()); }

// The right of a payment follows the bill: a user who may open one of the windows that write its kind.
bool mayChangePayments(const bills::BillIdentity &identity)
{
    // One allowed window is enough; an identity with no windows gives no right.
    const QStringList windows = bills::windowsOfIdentity(identity);
    return std::any_of(windows.cbegin(), windows.cend(), [](const QString &w) { return forms::allowed(w); });
}
} // namespace

TForm_qkjl::TForm_qkjl(QWidget *parent)
    : Window(Form_qkjl, parent),
      view_(this, [this] { readPayments(); }, [this] { adding(); },
            QStringLiteral("欠款记录列表已重新读出，请核对后再操作"),
            QStringLiteral("欠款记录列表没有能重新读出，本次操作没有执行。"))
{
    setupUi(this);
    ADOQ1 = new grid::Dataset(this);
    DBGridEh1->setDataset(ADOQ1);
    DBGridEh1->setColumns({grid::column("id", "编号", 64).footerCount(),
                           grid::column("givepart_money", "本次结帐金额", 64).footerSum(),
                           grid::column("flag1", "是否定金", 64), grid::column("date1", "计帐时间", 64),
                           grid::column("user_id", "计帐操作员", 64), grid::column("note", "备注", 64)});
    DBGridEh1->setReadOnly(true);
    DBGridEh1->setRowSelect(true);
    DBGridEh1->setFooterRowCount(1);

    ui::on(BitBtn_add, &QPushButton::clicked, this, &TForm_qkjl::BitBtn_addClick);
    ui::on(BitBtn_save, &QPushButton::clicked, this, &TForm_qkjl::BitBtn_saveClick);
    ui::on(BitBtn_del, &QPushButton::clicked, this, &TForm_qkjl::BitBtn_delClick);
    ui::on(DBGridEh1, &grid::DataGrid::doubleClicked, this, &TForm_qkjl::DBGridEh1DblClick);
    // An empty list has no row to double-click: the click is seen on the list's area itself.
    DBGridEh1->view()->viewport()->installEventFilter(this);
    // The frozen columns have their own viewport, so that viewport is filtered too.
    DBGridEh1->frozenView()->viewport()->installEventFilter(this);
    connect(BitBtn6, &QPushButton::clicked, this, &QWidget::close);
}

void TForm_qkjl::shown()
{
    // The right is worked out again each time the window is shown; without it the amount and note
    // boxes stay read-only and checkEntry refuses every write.
    mayChange_ = mayChangePayments(Identity);
    Edit_bchkje->setReadOnly(!mayChange_);
    Edit_note->setReadOnly(!mayChange_);
    store().payments(ADOQ1, Edit_billno->text());
    adding();
}

bills::SettlementStore TForm_qkjl::store() const { return bills::SettlementStore(DM->ADOConnection, Identity); }

bills::Payment TForm_qkjl::payment() const
{
    return bills::Payment{Edit_billno->text(), Edit_khbh->text(), Edit_note->text(), amountOf(Edit_bchkje), OweSide,
                          Form_Main ? Form_Main->CurrentUserId : QString()};
}

void TForm_qkjl::readPayments()
{
    const bills::SettlementStore s = store();
    s.payments(ADOQ1, Edit_billno->text());
    // What is owed is worked from the bill total in Edit_zje, which is read as zero when that box
    // is empty.
    showSettlement(s.settlement(Edit_billno->text(), amountOf(Edit_zje)));
}

void TForm_qkjl::showSettlement(const bills::Settlement &s)
{
    Edit_jzzt->setText(s.settled ? QStringLiteral("已结清") : QStringLiteral("未结清"));
    Edit_djje->setText(s.owed.toString());
}

void TForm_qkjl::adding()
{
    Edit_bchkje->clear();
    Edit_note->clear();
    Edit_id->clear();
    enableButtons();
}

void TForm_qkjl::enableButtons()
{
    const bool taken = !Edit_id->text().trimmed().isEmpty();
    const bool due = view_.due();
    // While the list is due, every button is enabled for a user with the right, so a click reaches
    // listCurrent and rereads the list. Otherwise add needs no payment taken, and save and delete
    // need one. For example, with a payment taken and the list not due, save and delete are on and
    // add is off.
    BitBtn_add->setEnabled(mayChange_ && (!taken || due));
    BitBtn_save->setEnabled(mayChange_ && (taken || due));
    BitBtn_del->setEnabled(mayChange_ && (taken || due));
}

bool TForm_qkjl::listCurrent()
{
    const bool current = view_.readIfDue();
    enableButtons();
    return current;
}

bool TForm_qkjl::eventFilter(QObject *watched, QEvent *event)
{
    // A double-click while the list is stale only rereads the list and is consumed, so no row of
    // the old list is taken.
    if (event->type() == QEvent::MouseButtonDblClick && view_.due()) {
        ui::guarded([this] { listCurrent(); });
        return true;
    }
    return Window::eventFilter(watched, event);
}

void TForm_qkjl::DBGridEh1DblClick()
{
    // After a reread the list may be closed or have no current row, and then nothing is taken.
    if (!listCurrent() || !ADOQ1->isOpen() || ADOQ1->currentRow() < 0)
        return;
    Edit_id->setText(ADOQ1->value(QStringLiteral("id")).toString());
    Edit_bchkje->setText(db::fmtNum(ADOQ1->value(QStringLiteral("givepart_money"))));
    Edit_note->setText(ADOQ1->value(QStringLiteral("note")).toString());
    enableButtons();
}

bool TForm_qkjl::checkEntry()
{
    if (!mayChange_)
        return false;
    if (OweSide.trimmed().isEmpty()) {
        info(kInfo, QStringLiteral("客户标志为空,无法结帐,请先找到本单据的主单,然后再进行结帐！"));
        return false;
    }
    if (Edit_billno->text().trimmed().isEmpty()) {
        info(kInfo, QStringLiteral("定单编号为空,无法输入！"));
        return false;
    }
    const QString amount = Edit_bchkje->text().trimmed();
    // An empty box or the exact text "0" is refused before the number is parsed.
    if (amount.isEmpty() || amount == QLatin1String("0")) {
        info(kInfo, QStringLiteral("本次还款金额为空,无法输入！"), Edit_bchkje);
        return false;
    }
    if (!ui::boxNumber(amount)) {
        info(kInfo,
             ui::numberRefusalText(QStringLiteral("本次还款金额"), amount,
                                   QStringLiteral("本次还款金额“%1”不是有效数字,请重新输入！").arg(amount)),
             Edit_bchkje);
        return false;
    }
    return true;
}

void TForm_qkjl::change(const std::function<bills::Settlement()> &write, const QString &failed,
                        const QString &saved)
{
    bills::Settlement s;
    // view_.write gets only the failure text. On success the new settlement is shown, the list is
    // read again and the entry is cleared, and only then is the saved message given.
    view_.write([&] { s = write(); }, {.failed = failed, .saved = QString(), .caption = QString()}, [&] {
        showSettlement(s);
        ADOQ1->requery();
        adding();
        info(kInfo, saved);
    });
    // After an outcome that is not known, or a list that could not be shown, the list is due to be read again.
    enableButtons();
}

void TForm_qkjl::BitBtn_addClick()
{
    if (!listCurrent() || !checkEntry())
        return;
    const bills::Payment p = payment();
    change([&] { return store().add(p, amountOf(Edit_zje)); }, QStringLiteral("数据插入失败！"),
           QStringLiteral("数据插入成功！"));
}

void TForm_qkjl::BitBtn_saveClick()
{
    if (!listCurrent() || !checkEntry())
        return;
    if (Edit_id->text().trimmed().isEmpty())
        return info(kInfo, QStringLiteral("请从列表中双击某条记录进行修改，否则无法进行保存！"));
    const bills::Payment p = payment();
    // Edit_id is filled only from the list's id column; text that does not parse would give 0.
    const qint64 id = Edit_id->text().trimmed().toLongLong();
    change([&] { return store().change(id, p, amountOf(Edit_zje)); }, QStringLiteral("数据插入失败！"),
           QStringLiteral("数据插入成功！"));
}

void TForm_qkjl::BitBtn_delClick()
{
    if (!mayChange_ || !listCurrent())
        return;
    if (Edit_billno->text().trimmed().isEmpty())
        return info(kInfo, QStringLiteral("定单编号为空,无法删除！"));
    // The payment deleted is the one taken from the list, and only while it is still the list's current row.
    const QString id = Edit_id->text().trimmed();
    // The taken id must still match the list's current row, so a selection moved after the
    // double-click is refused.
    if (id.isEmpty() || ADOQ1->currentRow() < 0 || ADOQ1->value(QStringLiteral("id")).toString() != id)
        return info(kInfo, QStringLiteral("请从列表中双击要删除的记录,然后再删除！"));
    if (!ask(ui::kInfo, QStringLiteral("确定要删除本条记录吗?")))
        return;
    change([&] { return store().remove(id.toLongLong(), Edit_billno->text(), amountOf(Edit_zje)); },
           QStringLiteral("数据删除失败！"), QStringLiteral("数据删除成功！"));
}
