/*
 * Builds the stock bill windows on the shared bills::BillWindow and registers them with the form
 * registry: internal use, internal return, stocktake, price adjustment, direct delivery and
 * warehouse transfer. Each constructor calls setupBill with its kind's description first, then
 * hides, relabels or adds widgets on the panels that setupBill built. Each window fills its extra
 * boxes through the hooks it overrides: goodsChosen, prepareLine, checkLine, lineTakenBack, the
 * cleared and loaded hooks, extraParams for the named parameters of the bill, and reportPrepared
 * before printing. registerForms at the end ties every window class to its kind and show mode.
 */
#include "stock/stock_bills.h"
#include "bills/lookup_store.h"
#include "bills/kind_registry.h"
#include "masterdata/goods_pick_list.h"
#include "platform/db/db.h"
#include "platform/grid/datagrid.h"
#include "platform/grid/dataset.h"
#include "platform/report/report.h"
#include "platform/ui/money.h"
#include "platform/ui/picker.h"
#include "common/context.h"
#include "common/forms.h"
#include "common/routines.h"
#include "stock/stock_kinds.h"
#include "stock/stock_store.h"
#include "stock/stock_views.h"
#include "platform/ui/ui.h"

#include <QGridLayout>
#include <optional>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

// One guarded pointer per window class is handed to the base constructor. QPointer goes null by
// itself once that window is destroyed.
QPointer<TForm_nbly> Form_nbly;
QPointer<TForm_nbtl> Form_nbtl;
QPointer<TForm_sppd> Form_sppd;
QPointer<TForm_tiaojia> Form_tiaojia;
QPointer<TForm_zbd> Form_zbd;
QPointer<TForm_dbd> Form_dbd;

using bills::BillWindow;
using bills::ExtraParams;

namespace {

// A click handled by a lambda, guarded as every handler is.
template <typename F>
void onClick(QPushButton *b, QObject *context, F f)
{
    QObject::connect(b, &QPushButton::clicked, context, [f] { ui::guarded(f); });
}

using ui::kInfo;

QLineEdit *shownBox(QWidget *parent, const char *name, bool readOnly = true)
{
    // The box gets an object name, so it can be looked up with findChild like the boxes made by
    // setupBill.
    auto *e = ui::make<QLineEdit>(parent, QString::fromLatin1(name));
    e->setReadOnly(readOnly);
    return e;
}

// A null value shows as an empty box rather than a formatted zero.
QString num(const QVariant &v) { return v.isNull() ? QString() : db::fmtNum(v); }

// A box that holds no readable number gives db::Decimal(), the same zero the checks compare
// against.
db::Decimal dec(const QLineEdit *e) { return ui::boxNumber(e).value_or(db::Decimal()); }

void hideRow(std::initializer_list<QWidget *> widgets)
{
    for (QWidget *w : widgets)
        w->hide();
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// Internal use and internal return: the description says it all.

TForm_nbly::TForm_nbly(QWidget *parent) : Window(Form_nbly, parent) { setupBill(stock::internalUse()); }

TForm_nbtl::TForm_nbtl(QWidget *parent) : Window(Form_nbtl, parent) { setupBill(stock::internalReturn()); }

// ---------------------------------------------------------------------------------------------------------------
// Stocktake.

TForm_sppd::TForm_sppd(QWidget *parent) : Window(Form_sppd, parent)
{
    setupBill(stock::stocktake());
    hideRow({Label_partner, Edit_dwname, Button7});
    // The book quantity goes into the base's current-quantity box, under the label set on the next
    // line. Edit_dqkc is only another name for that box.
    Edit_dqkc = Edit_dqsl;
    Label_dqsl->setText(QStringLiteral("当前库存"));
    Label_cl_dj->setText(QStringLiteral("成本价"));
    // The cost price row is hidden, but goodsChosen and lineTakenBack still fill it, so the price
    // travels with the line.
    hideRow({Label_cl_dj, Edit_cl_dj});
    Edit_sj = shownBox(Panel_entry, "Edit_sj");
    Edit_sj->hide();
    BitBtn_plrl = ui::make<QPushButton>(this, QStringLiteral("BitBtn_plrl"), QStringLiteral("批量录入"));
    Layout_buttons->insertWidget(1, BitBtn_plrl);
    ui::on(BitBtn_plrl, &QPushButton::clicked, this, &TForm_sppd::BitBtn_plrlClick);

    DBGridEh4->setColumns({grid::column("material_id", "商品编号", 100).footerText("合计"),
                           grid::column("tmcode", "条码", 100),
                           grid::column("material_name", "商品名称", 150).footerCount(),
                           grid::column("material_no", "商品型号", 90), grid::column("material_unit", "单位", 50),
                           grid::column("class_id", "类别编号", 60).hidden(),
                           grid::column("class_name", "类别名称", 80),
                           grid::column("dspdsl", "实盘数量", 70), grid::column("dsdnsl", "电脑数量", 70),
                           grid::column("amount", "盘盈数量", 70).footerSum(),
                           grid::column("unit_price", "成本价", 70).footerSum(),
                           grid::column("fact_money", "盈亏总额", 80), grid::column("note", "备注", 80)});
    // The bill list's column 2 is retitled so that its figure reads as the gain or loss of the
    // count.
    DBGridEh5->setColumns(BillWindow::billListColumns(QStringLiteral("仓库名称")));
    // The summary grid's total is the gain or loss of the whole count.
    QList<grid::Column> list = DBGridEh5->columns();
    list[2].title = QStringLiteral("盈亏总额");
    DBGridEh5->setColumns(list);
}

void TForm_sppd::prepareLine()
{
    // Empty boxes become "0" so a line is never stored with blank numbers; for example, goods with
    // no average price get a cost of 0. The cast lets all three boxes share one QLineEdit* list.
    for (QLineEdit *e : {Edit_sj, static_cast<QLineEdit *>(Edit_cl_dj), Edit_dqkc})
        if (e->text().trimmed().isEmpty())
            e->setText(QStringLiteral("0"));
}

bool TForm_sppd::checkLine()
{
    // A count is what was found on the shelf: it cannot be below nothing.
    const auto counted = ui::boxNumber(Edit_cl_amount);
    // A box with no readable number passes this check. Only a negative count is refused.
    if (counted && *counted < db::Decimal()) {
        ui::info(kInfo, QStringLiteral("实盘数量不能小于零,请重新填写！"));
        Edit_cl_amount->setFocus();
        return false;
    }
    return true;
}

void TForm_sppd::goodsChosen(int row)
{
    // The count starts at the book quantity: a goods this stocktake counted already starts from its stock before
    // that count.
    const QString book = stock::StockStore(DM->ADOConnection)
                             .bookQuantity(boxText(Edit_billno), boxText(Edit_kfbh),
                                           ADOQ2->value(row, QStringLiteral("material_id")).toString());
    // Count and book quantity start out equal, so the difference stays 0 until the user changes
    // the count.
    Edit_cl_amount->setText(book);
    Edit_dqkc->setText(book);
    Edit_cl_dj->setText(num(ADOQ2->value(row, QStringLiteral("avg_price"))));
    Edit_sj->setText(num(ADOQ2->value(row, QStringLiteral("sj"))));
}

void TForm_sppd::lineTakenBack()
{
    // Nothing is restored when no saved line is selected or when the entry holds no goods.
    if (ADOQ4->currentRow() < 0 || boxText(Edit_cl_bh).isEmpty())
        return;
    Edit_cl_amount->setText(num(ADOQ4->value(QStringLiteral("dspdsl"))));
    Edit_dqkc->setText(num(ADOQ4->value(QStringLiteral("dsdnsl"))));
    Edit_cl_dj->setText(num(ADOQ4->value(QStringLiteral("unit_price"))));
    Edit_sj->setText(num(ADOQ4->value(QStringLiteral("sj"))));
}

ExtraParams TForm_sppd::extraParams(bool posting) const
{
    // Only posting sends the quantities and the batch.
    if (!posting)
        return {};
    const QString counted = boxText(Edit_cl_amount);
    const QString book = boxText(Edit_dqkc);
    // A gain enters a batch of its own, numbered from the bill date; a loss or no difference names none.
    const bool gain = dec(Edit_cl_amount) - dec(Edit_dqkc) > db::Decimal();
    return {{QStringLiteral("@sp_shuliang"), counted},
            {QStringLiteral("@dn_shuliang"), book},
            {QStringLiteral("@pcbh"), gain ? GetBatchNo(billDateText()) : QString()}};
}

void TForm_sppd::reportPrepared(report::Report &r)
{
    r.setVariable(QStringLiteral("var_dwmd"), boxText(Edit_kfname));
    r.bindDataset(QStringLiteral("frDBDataSet_prn1"), ADOQ4);
}

QStringList TForm_sppd::PostCounts(const QList<std::pair<QString, QString>> &counts)
{
    QStringList refused;
    for (const auto &[goods, counted] : counts) {
        // Each goods starts from a cleared line entry, so nothing is carried over from the goods
        // before it.
        clearChild();
        // The goods as the picker offers them: only goods the room has a stock row of can be counted.
        ADOQ2->close();
        // ADOQ2 is closed before the query is run again, so an unopened query from this goods
        // cannot be mistaken for the previous one.
        bills::LookupStore(DM->ADOConnection).goods(ADOQ2, kind().entry.goods, boxText(Edit_kfbh), goods);
        // The row is -1 when the query did not open or the room has no stock row for the goods.
        const int row = ADOQ2->isOpen() && ADOQ2->locate(QStringLiteral("material_id"), goods) ? ADOQ2->currentRow() : -1;
        if (row < 0) {
            refused << goods;
            continue;
        }
        // The line is filled the way a manual pick fills it. The counted amount then replaces the
        // book quantity, and the normal add path saves the line.
        GoodsChosen(row);
        Edit_cl_amount->setText(counted);
        BitBtn_AddClick();
        // A line refused keeps its goods in the line entry.
        if (!boxText(Edit_cl_bh).isEmpty())
            refused << goods;
    }
    return refused;
}

void TForm_sppd::BitBtn_plrlClick()
{
    // The handler and the room are checked before the picker opens, because every line needs both.
    if (boxText(Edit_jsr).isEmpty())
        return ui::info(kInfo, kind().msgNoHandler);
    if (boxText(Edit_kfbh).isEmpty())
        return ui::plain(QStringLiteral("仓库名称不能为空，请选择"));
    // The picks the picker hands back when it is accepted.
    std::optional<QList<TForm_SelMaterial::Pick>> picks;
    // picks is set only from the accepted signal. A picker that is cancelled leaves it empty, and
    // nothing is posted.
    forms::open<TForm_SelMaterial>(this, forms::ShowMode::Modal, [&picks](TForm_SelMaterial *picker) {
        QObject::connect(picker, &QDialog::accepted, picker, [&picks, picker] { picks = picker->picks(); });
    });
    if (!picks)
        return;
    QList<std::pair<QString, QString>> counts;
    for (const TForm_SelMaterial::Pick &p : *picks)
        counts.append({p.materialId, p.amount.toString()});
    const QStringList refused = PostCounts(counts);
    if (!refused.isEmpty())
        ui::info(kInfo, QStringLiteral("以下商品在本仓库没有库存记录或未能保存：%1").arg(refused.join(QStringLiteral("、"))));
}

// ---------------------------------------------------------------------------------------------------------------
// Price adjustment.

TForm_tiaojia::TForm_tiaojia(QWidget *parent) : Window(Form_tiaojia, parent)
{
    setupBill(stock::priceAdjustment());
    // No room and no partner: the approval number takes the room's place.
    hideRow({Label_partner, Edit_dwname, Button7, Edit_kfname, Button3, Edit_dqsl, Label_dqsl, UpDown1});
    Label_room->setText(QStringLiteral("批文号"));
    // The approval number is the one editable box the header adds. It sits at the start of the
    // room row, under the room label renamed for it.
    Edit_pwh = shownBox(GroupBox_head, "Edit_pwh", false);
    Layout_room->insertWidget(0, Edit_pwh);
    // The quantity comes from the picked goods' current_num and is not typed in.
    Edit_cl_amount->setReadOnly(true);
    Label_cl_dj->setText(QStringLiteral("调后价格"));
    Edit_tjq_unit_price = shownBox(Panel_entry, "Edit_tjq_unit_price");
    Edit_tjq_money = shownBox(Panel_entry, "Edit_tjq_money");
    Edit_tjh_money = shownBox(Panel_entry, "Edit_tjh_money");
    Edit_fact_money = shownBox(Panel_entry, "Edit_fact_money");
    const int row = Layout_entry->rowCount();
    // The four boxes fill one new row of the entry grid as label-box pairs, in columns 0 to 7.
    int column = 0;
    for (const auto &[label, box] : {std::pair{"调前价格", Edit_tjq_unit_price}, std::pair{"调整前金额", Edit_tjq_money},
                                      std::pair{"调整后金额", Edit_tjh_money}, std::pair{"差价金额", Edit_fact_money}}) {
        Layout_entry->addWidget(new QLabel(QString::fromUtf8(label), Panel_entry), row, column++);
        Layout_entry->addWidget(box, row, column++);
    }
    // Editing the new price recomputes both values and the difference at once.
    connect(Edit_cl_dj, &QLineEdit::editingFinished, this, [this] { ui::guarded([this] { Recompute(); }); });

    DBGridEh4->setColumns({grid::column("material_id", "商品编号", 100).footerText("合计"),
                           grid::column("material_name", "商品名称", 150).footerCount(),
                           grid::column("material_no", "商品型号", 90), grid::column("p_qjds", "球镜", 50).hidden(),
                           grid::column("p_zjds", "柱镜", 50).hidden(), grid::column("material_unit", "单位", 50),
                           grid::column("amount", "数量", 60).footerSum(),
                           grid::column("tjq_unit_price", "调前价格", 70),
                           grid::column("tjq_money", "调前金额", 80),
                           grid::column("unit_price", "调后价格", 70).footerSum(),
                           grid::column("tjh_money", "调后金额", 80),
                           grid::column("fact_money", "差价金额", 80).footerSum(), grid::column("tmcode", "条码", 100),
                           grid::column("note", "备注", 80)});
    DBGridEh5->setColumns(BillWindow::billListColumns(QStringLiteral("批文号"), false));
}

void TForm_tiaojia::Recompute()
{
    for (QLineEdit *e : {Edit_tjq_unit_price, Edit_tjq_money, static_cast<QLineEdit *>(Edit_cl_dj),
                         static_cast<QLineEdit *>(Edit_cl_amount)})
        if (e->text().trimmed().isEmpty())
            e->setText(QStringLiteral("0"));
    // Both values follow the quantity: the old one at the old price, the new one at the new price.
    const db::Decimal q = dec(Edit_cl_amount);
    // For example, 10 pieces going from 12 to 10 give a before value of 120 and an after value of
    // 100. The difference of 20 is old minus new, so a price cut comes out positive.
    const db::Decimal before = (dec(Edit_tjq_unit_price) * q).r2();
    const db::Decimal after = (dec(Edit_cl_dj) * q).r2();
    Edit_tjq_money->setText(before.toString());
    Edit_tjh_money->setText(after.toString());
    Edit_fact_money->setText((before - after).toString());
}

void TForm_tiaojia::prepareLine()
{
    // The values are recomputed only once goods, quantity and new price are all present.
    if (!boxText(Edit_cl_bh).isEmpty() && !boxText(Edit_cl_amount).isEmpty() && !boxText(Edit_cl_dj).isEmpty())
        Recompute();
}

bool TForm_tiaojia::checkLine()
{
    // Every line needs the approval number, since it is sent with each line's parameters.
    if (boxText(Edit_pwh).isEmpty()) {
        ui::info(kInfo, QStringLiteral("批文号不能为空,请重新输入！"));
        Edit_pwh->setFocus();
        return false;
    }
    return true;
}

void TForm_tiaojia::goodsChosen(int row)
{
    const QString price = num(ADOQ2->value(row, QStringLiteral("avg_price")));
    Edit_tjq_unit_price->setText(price);
    Edit_cl_dj->setText(price);
    Edit_cl_amount->setText(num(ADOQ2->value(row, QStringLiteral("current_num"))));
    // Both values start at the old price, so the difference is 0 until a new price is typed. Focus
    // moves to that price.
    const db::Decimal value = (dec(Edit_tjq_unit_price) * dec(Edit_cl_amount)).r2();
    Edit_tjq_money->setText(value.toString());
    Edit_tjh_money->setText(value.toString());
    Edit_fact_money->setText(QStringLiteral("0"));
    Edit_cl_dj->setFocus();
}

void TForm_tiaojia::lineTakenBack()
{
    if (ADOQ4->currentRow() < 0 || boxText(Edit_cl_bh).isEmpty())
        return;
    Edit_tjq_unit_price->setText(num(ADOQ4->value(QStringLiteral("tjq_unit_price"))));
    Edit_tjq_money->setText(num(ADOQ4->value(QStringLiteral("tjq_money"))));
    Edit_tjh_money->setText(num(ADOQ4->value(QStringLiteral("tjh_money"))));
    Edit_fact_money->setText(num(ADOQ4->value(QStringLiteral("fact_money"))));
}

void TForm_tiaojia::childCleared()
{
    // Only boxes that exist are cleared.
    for (QLineEdit *e : {Edit_tjq_unit_price, Edit_tjq_money, Edit_tjh_money, Edit_fact_money})
        if (e)
            e->clear();
}

void TForm_tiaojia::mainCleared()
{
    if (Edit_pwh)
        Edit_pwh->clear();
}

void TForm_tiaojia::headerLoaded(const bills::BillHeader &h)
{
    // A loaded bill gets its approval number back from the stock store.
    Edit_pwh->setText(stock::StockStore(DM->ADOConnection).approvalOf(h.billNo));
}

ExtraParams TForm_tiaojia::extraParams(bool posting) const
{
    ExtraParams p{{QStringLiteral("@piwen_id"), boxText(Edit_pwh)}};
    // The old price is added only when posting. The approval number goes with every call.
    if (posting)
        p.insert(QStringLiteral("@tjq_unit_price"), boxText(Edit_tjq_unit_price));
    return p;
}

void TForm_tiaojia::reportPrepared(report::Report &r)
{
    // Here var_dwmd carries the approval number, while in the stocktake it carries the room name.
    r.setVariable(QStringLiteral("var_dwmd"), boxText(Edit_pwh));
}

// ---------------------------------------------------------------------------------------------------------------
// Direct delivery.

TForm_zbd::TForm_zbd(QWidget *parent) : Window(Form_zbd, parent)
{
    setupBill(stock::directDelivery());
    auto *label = new QLabel(QStringLiteral("领用部门"), GroupBox_head);
    Edit_lybm = shownBox(GroupBox_head, "Edit_lybm", false);
    // The picked customer's id is kept in a hidden box. checkLine requires that id, so a name
    // typed without picking it is refused.
    Edit_lybh = shownBox(GroupBox_head, "Edit_lybh");
    Edit_lybh->hide();
    Button_ly = ui::make<QPushButton>(GroupBox_head, QStringLiteral("Button_ly"), QStringLiteral("..."));
    Button_ly->setMaximumWidth(28);
    auto *row = new QHBoxLayout;
    row->addWidget(Edit_lybm);
    row->addWidget(Button_ly);
    auto *head = static_cast<QGridLayout *>(GroupBox_head->layout());
    const int r = head->rowCount();
    head->addWidget(label, r, 0);
    head->addLayout(row, r, 1);
    // A customer picked earlier no longer holds once the name is typed anew.
    connect(Edit_lybm, &QLineEdit::textEdited, Edit_lybh, &QLineEdit::clear);

    ADOQuery1 = new grid::Dataset(this);
    // The customer picker is built with its own list grid over ADOQuery1 and inserted above the
    // bill in Layout_bill.
    CustomerPanel = new ui::PickerPanel({.panel = QStringLiteral("Panel_ly"), .list = QStringLiteral("DBGridEh_ly"),
                                         .ok = QStringLiteral("BitBtn9"), .cancel = QStringLiteral("BitBtn11"),
                                         .add = QStringLiteral("BitBtn12"), .addCaption = QStringLiteral("增加单位")},
                                        Panel9);
    auto *g = ui::make<grid::DataGrid>(CustomerPanel, QStringLiteral("DBGridEh_ly"));
    g->setDataset(ADOQuery1);
    g->setColumns({grid::column("provider_id", "编号", 100), grid::column("provider_name", "名称", 200)});
    g->setReadOnly(true);
    g->setRowSelect(true);
    CustomerPanel->setList(g, g->view());
    Layout_bill->insertWidget(1, CustomerPanel);
    connect(CustomerPanel, &ui::PickerPanel::searchRequested, this,
            [this](const QString &t) { ui::guarded([&] { searchCustomers(t); }); });
    connect(CustomerPanel, &ui::PickerPanel::chosen, this, [this](int row) {
        Edit_lybm->setText(ADOQuery1->value(row, QStringLiteral("provider_name")).toString());
        Edit_lybh->setText(ADOQuery1->value(row, QStringLiteral("provider_id")).toString());
        Edit_zy->setFocus();
    });
    connect(CustomerPanel, &ui::PickerPanel::addRequested, this, [this] {
        ui::guarded([this] {
            // The new customer starts from the name typed in the customer box.
            const QString typed = boxText(Edit_lybm);
            // The new-customer dialog opens with the typed name already in its name box. When the
            // dialog is destroyed, the search runs again if the picker is still showing, so a
            // customer just added appears in the list.
            QWidget *dialog = forms::open(QStringLiteral("TForm_yxprovider"), this, forms::ShowMode::Modeless,
                                          [typed](QWidget *w) {
                                              if (auto *name = w->findChild<QLineEdit *>(QStringLiteral("Edit_xssmc")))
                                                  name->setText(typed);
                                          });
            if (dialog)
                connect(dialog, &QObject::destroyed, this, [this] {
                    if (CustomerPanel->isVisible())
                        ui::guarded([this] { searchCustomers(CustomerPanel->searchText()); });
                });
        });
    });
    // The picker opens with the customer box's text as its search.
    onClick(Button_ly, this, [this] { CustomerPanel->open(boxText(Edit_lybm)); });
    DBGridEh5->setColumns(BillWindow::billListColumns(QStringLiteral("供货商")));
}

void TForm_zbd::searchCustomers(const QString &text)
{
    stock::StockStore(DM->ADOConnection).customers(ADOQuery1, text);
}

bool TForm_zbd::checkLine()
{
    if (boxText(Edit_lybh).isEmpty()) {
        ui::info(kInfo, QStringLiteral("领用部门不能为空,请重新输入"));
        Edit_lybm->setFocus();
        return false;
    }
    return true;
}

void TForm_zbd::mainCleared()
{
    if (Edit_lybm) {
        Edit_lybm->clear();
        Edit_lybh->clear();
    }
}

void TForm_zbd::headerLoaded(const bills::BillHeader &h)
{
    const stock::StockStore s(DM->ADOConnection);
    const QString id = s.roomoutOf(h.billNo);
    const QString name = s.customerName(id);
    // The id is kept only when it names a customer. Otherwise both boxes end up empty.
    Edit_lybh->setText(name.isEmpty() ? QString() : id);
    Edit_lybm->setText(name);
}

void TForm_zbd::headerLockChanged(bool fixed)
{
    // Nothing is done before the customer box exists. Once the header is fixed, the name cannot be
    // edited and the picker button is disabled.
    if (!Edit_lybm)
        return;
    Edit_lybm->setReadOnly(fixed);
    Button_ly->setEnabled(!fixed);
}

// @roomout_id carries the customer id here, and the receiving room in the transfer window.
ExtraParams TForm_zbd::extraParams(bool) const { return {{QStringLiteral("@roomout_id"), boxText(Edit_lybh)}}; }

// ---------------------------------------------------------------------------------------------------------------
// Warehouse transfer.

TForm_dbd::TForm_dbd(QWidget *parent) : Window(Form_dbd, parent)
{
    setupBill(stock::warehouseTransfer());
    // The partner boxes are reused for the receiving room and renamed, so lookups by name find
    // them under the new names.
    Edit_dfkfname = Edit_dwname;
    Edit_dfkfbh = Edit_dwbh;
    Edit_dfkfname->setObjectName(QStringLiteral("Edit_dfkfname"));
    Edit_dfkfbh->setObjectName(QStringLiteral("Edit_dfkfbh"));
    // One room picker serves both rooms.
    disconnect(Button3, &QPushButton::clicked, this, nullptr);
    disconnect(Button7, &QPushButton::clicked, this, nullptr);
    disconnect(RoomPanel, &ui::PickerPanel::chosen, this, nullptr);
    onClick(Button3, this, [this] {
        receiving_ = false;
        RoomPanel->open(boxText(Edit_kfname));
    });
    onClick(Button7, this, [this] {
        receiving_ = true;
        RoomPanel->open(boxText(Edit_dfkfname));
    });
    connect(RoomPanel, &ui::PickerPanel::chosen, this, [this](int row) {
        // receiving_ is set by the button that opened the picker. A pick for the sending room goes
        // through the base's takeRoom as before.
        if (!receiving_)
            return takeRoom(ADOQ1, row);
        Edit_dfkfname->setText(ADOQ1->value(row, QStringLiteral("room_name")).toString());
        Edit_dfkfbh->setText(ADOQ1->value(row, QStringLiteral("room_id")).toString());
        Edit_zy->setFocus();
    });
    DBGridEh5->setColumns(BillWindow::billListColumns(QStringLiteral("对方库房编号")));
}

bool TForm_dbd::checkLine()
{
    // A transfer must leave one room and enter another, so the two room numbers must differ.
    if (boxText(Edit_kfbh) == boxText(Edit_dfkfbh)) {
        ui::info(kInfo, QStringLiteral("出库库房和入库库房不能相同，放弃操作！"));
        Edit_kfname->setFocus();
        return false;
    }
    return true;
}

ExtraParams TForm_dbd::extraParams(bool) const { return {{QStringLiteral("@roomout_id"), boxText(Edit_dfkfbh)}}; }

void TForm_dbd::reportPrepared(report::Report &r)
{
    // The bill number and both room names are printed, with the saved lines bound as the print
    // dataset.
    r.setVariable(QStringLiteral("var_billno"), boxText(Edit_billno));
    r.setVariable(QStringLiteral("var_bcck"), boxText(Edit_kfname));
    r.setVariable(QStringLiteral("var_brck"), boxText(Edit_dfkfname));
    r.bindDataset(QStringLiteral("frDBDataSet_prn1"), ADOQ4);
}

namespace stock {

void registerForms()
{
    using forms::ShowMode;
    // Each bill window is registered with its kind and how it opens. Some also name a second class
    // after the mode.
    bills::registerKindWindow<TForm_nbly>(internalUse(), false, ShowMode::Modal);
    bills::registerKindWindow<TForm_nbtl>(internalReturn(), false, ShowMode::Modeless,
                                          QStringLiteral("TForm_nboutstorexs"));
    bills::registerKindWindow<TForm_sppd>(stocktake(), false, ShowMode::Modal, QStringLiteral("TForm_store_pd"));
    // Its bills open from no query.
    bills::registerKindWindow<TForm_tiaojia>(priceAdjustment(), false, ShowMode::Modal, QString(), false);
    bills::registerKindWindow<TForm_zbd>(directDelivery(), false, ShowMode::Modeless);
    bills::registerKindWindow<TForm_dbd>(warehouseTransfer(), false, ShowMode::Modeless);
    // The stock view windows are registered after the bill windows.
    registerViewForms();
}

} // namespace stock
