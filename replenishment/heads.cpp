/*
 * Builds six replenishment document kinds and one shared head window that edits, lists, deletes,
 * prints and imports them. Each kind is made once by a function that keeps a static BillKind:
 * refillKind sets the common fields and each function then sets its own flags. setupReplenishment
 * reshapes the inherited bill head window from those flags. It rewires the other-side picker, adds
 * the price basis, import and picker controls, and rebinds the head's buttons to this class's
 * handlers. Every read and write goes through a DocumentStore from documents(), and each action
 * first passes view_.readIfDue(). After a child window or the product picker, showChildWrites
 * reads the lines again, and registerHeads ties each window class to its kind.
 */
#include "replenishment/heads.h"
#include "bills/kind_registry.h"
#include "bills/stored_bill.h"
#include "bills/take_over.h"
#include "optical/goods_list_window.h"
#include "optical/lens_grid_window.h"
#include "optical/posting.h"
#include "optical/window_parts.h"
#include "platform/db/db.h"
#include "platform/grid/datagrid.h"
#include "platform/grid/dataset.h"
#include "platform/report/report.h"
#include "platform/ui/picker.h"
#include "replenishment/picker.h"
#include "common/context.h"
#include "common/forms.h"
#include "platform/ui/ui.h"
#include "platform/ui/money.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

// Each QPointer becomes null once the window it tracks is destroyed; the matching constructor at
// the end of the file hands it to Window.
QPointer<TForm_buhuo_nbcgrk> Form_buhuo_nbcgrk;
QPointer<TForm_buhuo_nbdbr> Form_buhuo_nbdbr;
QPointer<TForm_buhuo_nbdbc> Form_buhuo_nbdbc;
QPointer<TForm_buhuo_nbplth> Form_buhuo_nbplth;
QPointer<TForm_buhuo_pltuihuo> Form_buhuo_pltuihuo;
QPointer<TForm_buhuo_plnbfh> Form_buhuo_plnbfh;

namespace replenishment {

namespace {

using ui::kInfo;

// AddLine and ImportClick both refuse with this text, before writing anything, when the login
// context's current year is blank after trimming.
const QString kNoYear = QStringLiteral("当前年度信息不能为空，请在单位基本信息表中填写完整！");

// A replenishment head: a document kept in buhuo_bill whose other side is a room, with its lens grid and goods list.
// side names the other room in its captions (来源库房, 来源库编号, "来源库房不能为空…").
bills::BillKind refillKind(const char *cls, const char *caption, const QString &flag, const char *templ,
                           const char *stem, const char *verb, const char *side, const char *msgSameRoom)
{
    // The returned kind is a copy built from orderKind, so each head function can change its own
    // fields without touching another kind.
    bills::BillKind k = optical::orderKind(cls, caption, flag, templ, QStringLiteral("产品数量"));
    k.head.batch = bills::BatchButtons::Receipt; // the two child buttons; their work is the head's own
    bills::nameOtherRoom(k, QString::fromUtf8(side));
    // msgNoOther is built after nameOtherRoom has run, so it carries whatever partnerLabel that
    // call leaves; a kind that changes partnerLabel later must also rewrite this message, as
    // returnListHead does.
    k.refill.msgNoOther = k.partnerLabel + QStringLiteral("不能为空,请重新输入");
    // returnListHead passes an empty stem here and then sets children.lens and children.goods
    // itself.
    k.children = bills::childrenOf(QLatin1String(stem), QString::fromUtf8(verb));
    // An empty text is harmless for supplier-side kinds, because boxChecks only compares the two
    // room ids when supplierSide is false.
    k.refill.msgSameRoom = QString::fromUtf8(msgSameRoom);
    return k;
}

// A line may not exceed the room's stock, and the goods picker lists the room's stock rows.
void checksStock(bills::BillKind &k)
{
    // documents() reads stockCheck to pick the stock rule passed to DocumentStore.
    k.stockCheck = true;
    k.head.roomGoods = true;
}

QString trimmed(const QLineEdit *e) { return e->text().trimmed(); }

} // namespace

const bills::BillKind &purchaseRequestHead()
{
    // The lambda runs once, on the first call, and C++ makes that initialisation thread-safe. The
    // returned reference stays valid for the program's life, so setupReplenishment and
    // registerHeads can both use it.
    static const bills::BillKind k = [] {
        bills::BillKind k = refillKind("TForm_buhuo_nbcgrk", "内部进货申请单", kPurchaseRequest, "jp_nbrk.frf",
                                       "TForm_buhuo_nbplrk", "采购", "来源", "不能从相同单位采购,请重新选择");
        // The hidden 导入: an issue bill of the other room to this one becomes this room's internal purchase stock-in.
        k.takeOver = bills::issueTakeOver("6", "FH");
        k.takeOver->into = {QStringLiteral("1"), QStringLiteral("NR")};
        k.takeOver->linePerGoods = true;
        k.takeOver->shortageNamesGoods = false;
        k.takeOver->msgTaken = QStringLiteral("批发出库单%1已经由入库单%2导入,不能重复导入!");
        k.takeOver->msgNoLines = QStringLiteral("单据%1没有明细,导入失败,请检查!");
        // importHidden hides the label, the source box and the 导入 button in setupReplenishment,
        // and picks the label 出库单号 instead of 入库单号. headerValues and ImportClick still read the
        // box.
        k.refill.importHidden = true;
        return k;
    }();
    return k;
}

const bills::BillKind &transferInRequestHead()
{
    // Adds nothing to the common fields from refillKind: no stock flags and no take-over rule are
    // set here.
    static const bills::BillKind k = refillKind("TForm_buhuo_nbdbr", "批量调拨入申请单", kTransferInRequest, "dbr.frf",
                                                "TForm_buhuo_nbdbr", "调入", "来源", "不能从相同单位调拨,请重新选择");
    return k;
}

const bills::BillKind &transferOutHead()
{
    static const bills::BillKind k = [] {
        bills::BillKind k = refillKind("TForm_buhuo_nbdbc", "调拨发货单", kTransferOut, "dbc.frf", "TForm_buhuo_nbdbc",
                                       "调出", "目的", "不能从相同单位调拨,请重新选择");
        checksStock(k);
        // With stockCheck also set, documents() chooses RoomLessOpenDispatches instead of Room.
        k.refill.openDispatches = true;
        return k;
    }();
    return k;
}

const bills::BillKind &internalReturnHead()
{
    static const bills::BillKind k = [] {
        bills::BillKind k = refillKind("TForm_buhuo_nbplth", "内部退货申请单", kInternalReturn, "yj_nbplth.frf",
                                       "TForm_buhuo_nbplth", "退货", "源供", "不能从相同单位调拨,请重新选择");
        checksStock(k);
        // 导入: an internal purchase stock-in this room received from the other room becomes its return bill. The
        // messages name the kind of bill the take-over reads.
        bills::TakeOverRule &r = k.takeOver.emplace(bills::stockInReturnTakeOver());
        // emplace constructs the rule inside k.takeOver and returns a reference to it, so the
        // lines below edit the rule the kind keeps, not a copy.
        r.into = {QStringLiteral("3"), QStringLiteral("NT")};
        r.linePerGoods = true;
        r.shortageNamesGoods = false;
        r.msgNoLines = QStringLiteral("单据%1没有明细,导入失败,请检查!");
        return k;
    }();
    return k;
}

const bills::BillKind &returnListHead()
{
    static const bills::BillKind k = [] {
        // supplierSide below makes the other side a supplier. The partner boxes keep the base
        // picker, headerValues leaves otherRoomId and userId empty, and LoadDocument,
        // ListDocuments and printing read partnerId.
        bills::BillKind k = refillKind("TForm_buhuo_pltuihuo", "向厂家退货配货单", kReturnList, "jp_thphd.frf", "", "退货",
                                       "来源", "");
        k.children.lens = QStringLiteral("TForm_buhuo_pljpth");
        k.children.goods = QStringLiteral("TForm_buhuo_pljjth");
        k.refill.supplierSide = true;
        k.partnerLabel = QStringLiteral("原供单位");
        k.partnerCodeLabel = QStringLiteral("单位编号");
        // Rewritten because partnerLabel changed after refillKind built the old message from the
        // previous label.
        k.refill.msgNoOther = QStringLiteral("供货单位不能为空,请重新输入");
        checksStock(k);
        // With needsQtyAndPrice, AddLine refuses an empty quantity or price instead of filling in
        // 0.
        k.refill.needsQtyAndPrice = true;
        // pickerButton makes setupReplenishment add the 添加产品 button, which runs PickerClick.
        k.refill.pickerButton = true;
        k.head.pickerPrice = true;
        k.head.powerColumns = true;
        k.amountLabel = QStringLiteral("退货数量");
        k.msgNoBillNo = QStringLiteral("单据编号不能为空,请重新输入！");
        k.msgNoHandler = QStringLiteral("经手人不能为空,请重新输入！");
        k.msgNoRoom = QStringLiteral("库房编号不能为空,请重新输入！");
        k.msgNoGoods = QStringLiteral("产品不能为空,请重新填写！");
        k.msgNoAmount = QStringLiteral("出库数量不能为空,请重新填写！");
        k.msgNoPrice = QStringLiteral("产品单价不能为空,请重新填写！");
        return k;
    }();
    return k;
}

const bills::BillKind &shipmentHead()
{
    static const bills::BillKind k = [] {
        bills::BillKind k = refillKind("TForm_buhuo_plnbfh", "省公司配货单", kShipment, "jp_plnbfh.frf",
                                       "TForm_buhuo_plnbfh", "发货", "接收", "不能向相同单位发货,请重新选择");
        checksStock(k);
        // lineEntry false hides the row that holds Edit_cl_name and skips the price basis box, so
        // lines reach this kind only through the child windows.
        k.refill.lineEntry = false;
        k.head.lineGroup = QStringLiteral("配货单明细");
        return k;
    }();
    return k;
}

// ---- Window ---------------------------------------------------------------------------------------------------------

ReplenishmentHead::ReplenishmentHead(QWidget *parent, bool enterAsTab) : optical::BillHeadWindow(parent, enterAsTab) {}

// A new store is built on each call from the connection, the kind's flag and a stock rule. For
// example, transferOutHead (stockCheck and openDispatches) gets RoomLessOpenDispatches,
// internalReturnHead gets Room, and a kind without stockCheck gets None.
DocumentStore ReplenishmentHead::documents() const
{
    const StockRule stock = !kind().stockCheck               ? StockRule::None
                            : kind().refill.openDispatches ? StockRule::RoomLessOpenDispatches
                                                           : StockRule::Room;
    return DocumentStore(optical::conn(), kind().flag, stock);
}

// Removes every clicked connection from the button to this window, including the base's, so only
// the given handler runs. A null button is skipped.
void ReplenishmentHead::rebind(QAbstractButton *b, void (ReplenishmentHead::*handler)())
{
    if (!b)
        return;
    disconnect(b, &QAbstractButton::clicked, this, nullptr);
    ui::on(b, &QAbstractButton::clicked, this, handler);
}

void ReplenishmentHead::setupReplenishment(const bills::BillKind &k)
{
    // Runs first, because the lines below use Edit_dwname, Edit_dwbh, Panel2, Panel3 and the
    // head's buttons.
    setupHead(k);
    // These are aliases for the base's partner boxes, not new widgets. Every later use of
    // Edit_ckkf or Edit_ckkfbh reads the same two boxes for both room and supplier kinds.
    Edit_ckkf = Edit_dwname;
    Edit_ckkfbh = Edit_dwbh;
    if (!k.refill.supplierSide) {
        // The other side is a room: its boxes carry the room names, its picker lists rooms.
        Edit_ckkf->setObjectName(QStringLiteral("Edit_ckkf"));
        Edit_ckkfbh->setObjectName(QStringLiteral("Edit_ckkfbh"));
        if (QPushButton *add = Panel2->addButton())
            add->hide();
        if (auto *grid = Panel2->findChild<grid::DataGrid *>(k.head.name(QStringLiteral("DBGridEh2"))))
            grid->setColumns({grid::column("room_id", "库房编号", 80), grid::column("room_name", "库房名称", 150),
                              grid::column("lxmc", "库房类型", 100)});
        // The base's search and choice handlers are removed first, so for room kinds the picker
        // only searches rooms into ADOQ2. A choice then copies that row's room_name and room_id
        // into the boxes.
        disconnect(Panel2, &ui::PickerPanel::searchRequested, this, nullptr);
        disconnect(Panel2, &ui::PickerPanel::chosen, this, nullptr);
        connect(Panel2, &ui::PickerPanel::searchRequested, this, [this](const QString &t) {
            lookups().rooms(ADOQ2, t);
        });
        connect(Panel2, &ui::PickerPanel::chosen, this, [this](int row) {
            Edit_ckkf->setText(ADOQ2->value(row, QStringLiteral("room_name")).toString());
            Edit_ckkfbh->setText(ADOQ2->value(row, QStringLiteral("room_id")).toString());
            Edit_bz->setFocus();
        });
    }
    // For returnListHead the new label is again 单位编号, so the text stays the same.
    for (QLabel *l : findChildren<QLabel *>())
        if (l->text() == QStringLiteral("单位编号"))
            l->setText(k.partnerCodeLabel);
    BitBtn_batchLens->setObjectName(QStringLiteral("BitBtn_pljzjp"));
    BitBtn_batchLens->setText(k.children.lensCaption);
    BitBtn_batchGoods->setObjectName(QStringLiteral("BitBtn_pljzjj"));
    BitBtn_batchGoods->setText(k.children.goodsCaption);

    // Hides the whole parent widget of the line entry, not only the goods box.
    if (!k.refill.lineEntry)
        Edit_cl_name->parentWidget()->hide();
    // This row collects the optional controls and goes in as the second item of the main layout.
    // If the main layout is not a QBoxLayout, the row is not placed.
    auto *extra = new QHBoxLayout;
    if (!k.refill.supplierSide && k.refill.lineEntry) {
        // 价格标准: the picked goods' price of that basis goes into the price box (which stays editable).
        ComboBox_jgbz = optical::box<QComboBox>(this, "ComboBox_jgbz");
        ComboBox_jgbz->addItems({QStringLiteral("0.自定义价格"), QStringLiteral("1.进价"), QStringLiteral("2.出库价格"),
                                 QStringLiteral("3.发货价格")});
        // The box starts with no basis: PriceBasisChanged refuses index -1, and the goods picker
        // hook below applies a price only after a basis is chosen.
        ComboBox_jgbz->setCurrentIndex(-1);
        extra->addWidget(new QLabel(QStringLiteral("价格标准"), this));
        extra->addWidget(ComboBox_jgbz);
        // QComboBox::activated fires only on a user choice, so the setCurrentIndex(-1) above does
        // not trigger a price lookup.
        connect(ComboBox_jgbz, &QComboBox::activated, this, [this] { ui::guarded([this] { PriceBasisChanged(); }); });
        // A goods picked after the basis takes that basis's price as well.
        connect(Panel3, &ui::PickerPanel::chosen, this, [this] {
            if (ComboBox_jgbz->currentIndex() >= 0)
                ui::guarded([this] { PriceBasisChanged(); });
        });
    }
    if (k.takeOver) {
        Edit_ck_billno = optical::box<QLineEdit>(this, "Edit_ck_billno");
        BitBtn_import = optical::button(this, "BitBtn_import", QStringLiteral("导入"));
        // A kind with a hidden import reads an issue bill (出库单号); internalReturnHead reads a
        // stock-in bill (入库单号).
        auto *label = new QLabel(k.refill.importHidden ? QStringLiteral("出库单号") : QStringLiteral("入库单号"), this);
        extra->addWidget(label);
        extra->addWidget(Edit_ck_billno);
        extra->addWidget(BitBtn_import);
        // The purchase request's take-over of an issue bill is kept off the screen.
        for (QWidget *w : std::initializer_list<QWidget *>{label, Edit_ck_billno, BitBtn_import})
            w->setVisible(!k.refill.importHidden);
        ui::on(BitBtn_import, &QPushButton::clicked, this, &ReplenishmentHead::ImportClick);
    }
    if (k.refill.pickerButton) {
        Button5 = optical::button(this, "Button5", QStringLiteral("添加产品"));
        extra->addWidget(Button5);
        ui::on(Button5, &QPushButton::clicked, this, &ReplenishmentHead::PickerClick);
    }
    extra->addStretch();
    if (auto *main = qobject_cast<QBoxLayout *>(layout()))
        main->insertLayout(1, extra);

    // Each rebind drops the base's click handler so these methods handle the buttons instead.
    rebind(BitBtn_Add, &ReplenishmentHead::AddLine);
    rebind(BitBtn_Del, &ReplenishmentHead::DeleteLine);
    rebind(BitBtn9, &ReplenishmentHead::DeleteDocument);
    rebind(BitBtn_query, &ReplenishmentHead::ListDocuments);
    rebind(BitBtn_batchLens, &ReplenishmentHead::OpenLensChild);
    rebind(BitBtn_batchGoods, &ReplenishmentHead::OpenGoodsChild);
    // Replaced like the buttons, so a double click loads through this class's LoadDocument.
    disconnect(ListBox1, &QListWidget::itemDoubleClicked, this, nullptr);
    connect(ListBox1, &QListWidget::itemDoubleClicked, this, [this] { ui::guarded([this] { ListDoubleClicked(); }); });
}


QString ReplenishmentHead::roomName(const QString &roomId) const
{
    return lookups().roomName(roomId);
}

// partnerId always comes from the other-side box, while otherRoomId and userId are filled only for
// room kinds. sourceBill is filled only when the import box exists.
bills::BillHeader ReplenishmentHead::headerValues() const
{
    bills::BillHeader h;
    h.billNo = trimmed(Edit_billno);
    h.flag = kind().flag;
    h.roomId = trimmed(Edit_kfbh);
    h.roomName = trimmed(Edit_kfname);
    if (!kind().refill.supplierSide)
        h.otherRoomId = trimmed(Edit_ckkfbh);
    if (Edit_ck_billno)
        h.sourceBill = trimmed(Edit_ck_billno);
    h.partnerId = trimmed(Edit_ckkfbh);
    h.handler = trimmed(Edit_jsr);
    h.note = trimmed(Edit_bz);
    if (!kind().refill.supplierSide)
        h.userId = optical::ctx(&TLoginContext::CurrentUserId);
    h.date = DateTimePicker_billdate->date();
    return h;
}

// Reloads ADOQ4 with the lines of the number in the box as typed, trimmed, even if no header is
// stored for it yet.
void ReplenishmentHead::openLines() { store().openLines(ADOQ4, trimmed(Edit_billno)); }

// The checks run in a fixed order and the first failure shows its message and focuses its box.
// forChild skips the bill number and goods checks and uses other texts. For example, a room kind
// with 库房编号 and the other room both "K01" fails at the last check and focuses Button7.
bool ReplenishmentHead::boxChecks(bool forChild)
{
    const bills::BillKind &k = kind();
    if (!forChild && trimmed(Edit_billno).isEmpty()) {
        info(kInfo, k.msgNoBillNo, Edit_billno);
        return false;
    }
    if (trimmed(Edit_jsr).isEmpty()) {
        info(kInfo, k.msgNoHandler, Edit_jsr);
        return false;
    }
    if (trimmed(Edit_kfbh).isEmpty()) {
        info(kInfo, forChild ? QStringLiteral("库房名称不能为空,请重新输入") : k.msgNoRoom, Edit_kfname);
        return false;
    }
    // A return list without its supplier would be listed nowhere: the supplier is required like the other room.
    if (trimmed(Edit_ckkfbh).isEmpty()) {
        info(kInfo, forChild ? kind().refill.msgNoOther : QStringLiteral("供货单位不能为空,请重新输入"), Edit_ckkf);
        return false;
    }
    if (!forChild && trimmed(Edit_cl_bh).isEmpty()) {
        info(kInfo, k.msgNoGoods, Edit_cl_name);
        return false;
    }
    if (!kind().refill.supplierSide && trimmed(Edit_kfbh) == trimmed(Edit_ckkfbh)) {
        info(kInfo,
             forChild ? QStringLiteral("\"库房编号\"和产品\"来源库房编号\"不能相同,请重新选择!") : kind().refill.msgSameRoom,
             Button7);
        return false;
    }
    return true;
}

// view_ calls this to read the document again. An empty or no longer stored number still reloads
// the lines for that number.
void ReplenishmentHead::readDocument()
{
    const QString no = trimmed(Edit_billno);
    if (no.isEmpty() || !LoadDocument(no))
        openLines();
}

void ReplenishmentHead::AddLine()
{
    // Every action passes this gate first; showChildWrites marks the view due with setDue when its
    // own read fails.
    if (!view_.readIfDue())
        return;
    const bills::BillKind &k = kind();
    if (!boxChecks(false))
        return;
    // For example, on a return list an empty quantity shows msgNoAmount. On other kinds an empty
    // quantity becomes "0" and passes the not-below-zero check below.
    if (kind().refill.needsQtyAndPrice) {
        if (trimmed(Edit_cl_amount).isEmpty()) {
            info(ui::kInfo, k.msgNoAmount, Edit_cl_amount);
            return;
        }
        if (trimmed(Edit_cl_dj).isEmpty()) {
            info(ui::kInfo, k.msgNoPrice, Edit_cl_dj);
            return;
        }
    } else {
        if (trimmed(Edit_cl_amount).isEmpty())
            Edit_cl_amount->setText(QStringLiteral("0"));
        if (trimmed(Edit_cl_dj).isEmpty())
            Edit_cl_dj->setText(QStringLiteral("0"));
    }
    const auto qty = ui::boxNumber(Edit_cl_amount);
    // An unparsable or negative quantity is refused; Decimal() is the zero that totals in this
    // file also start from.
    if (!qty || *qty < db::Decimal()) {
        info(kInfo,
             ui::numberRefusalText(QStringLiteral("数量"), trimmed(Edit_cl_amount),
                                   QStringLiteral("数量必须是不小于0的数字,请重新填写")),
             Edit_cl_amount);
        return;
    }
    const auto price = ui::boxNumber(Edit_cl_dj);
    if (!price || *price < db::Decimal()) {
        info(kInfo,
             ui::numberRefusalText(QStringLiteral("单价"), trimmed(Edit_cl_dj),
                                   QStringLiteral("单价必须是不小于0的数字,请重新填写")),
             Edit_cl_dj);
        return;
    }
    // The line's money is stored with it: one beyond the range, or one the set cannot keep, is refused before it.
    if (!ui::lineMoneyFits(trimmed(Edit_cl_amount), trimmed(Edit_cl_dj), Edit_cl_amount))
        return;
    if (optical::ctx(&TLoginContext::CurrentYear).trimmed().isEmpty()) {
        info(kInfo, kNoYear);
        return;
    }
    bills::BillLine line;
    line.materialId = trimmed(Edit_cl_bh);
    line.amount = *qty;
    line.unitPrice = *price;
    line.unit = trimmed(Edit_cl_unit);
    line.note = trimmed(Edit_childnote);
    // short_ records that addLine threw Shortage. The rethrow lets Write::outcome still see the
    // failure, and afterwards only the price and note are cleared, while the goods and quantity
    // stay for correction.
    bool short_ = false;
    const db::WriteOutcome written = db::Write::outcome([&] {
        try {
            documents().addLine(headerValues(), line);
        } catch (const bills::Shortage &) {
            short_ = true;
            throw;
        }
    });
    if (short_) {
        // A quantity above the stock leaves the goods and its quantity to correct.
        Edit_cl_dj->clear();
        Edit_childnote->clear();
    }
    // On the closure's path the number box is locked so later lines join the same bill, the line
    // boxes are cleared and the lines are read again.
    view_.show(written, {.caption = QString()}, [this] {
        Edit_billno->setEnabled(false);
        clearchild();
        Edit_cl_name->setFocus();
        openLines();
    });
}

void ReplenishmentHead::DeleteLine()
{
    // Nothing happens without an open line set and a current row. The line to delete is keyed by
    // that row's bill_id and material_id, not by the boxes.
    if (!view_.readIfDue() || !ADOQ4->isOpen() || ADOQ4->currentRow() < 0)
        return;
    if (!ask(ui::kInfo, QStringLiteral("确定要删除本条记录吗?"))) {
        Edit_cl_name->setFocus();
        return;
    }
    const QString billNo = ADOQ4->value(QStringLiteral("bill_id")).toString();
    const QString goods = ADOQ4->value(QStringLiteral("material_id")).toString();
    view_.write([&] { documents().deleteLine(billNo, goods); },
                {.failed = QStringLiteral("删除失败!"), .saved = QString(), .caption = QString()}, [this] {
                    Edit_cl_name->setFocus();
                    openLines();
                });
}

// A missing header returns false and leaves the window unchanged. Otherwise the names come from
// fresh lookups, an invalid stored date keeps the picker's date, the number box is locked, Panel4
// is hidden and the lines are read.
bool ReplenishmentHead::LoadDocument(const QString &billNo)
{
    const DocumentStore s = documents();
    const auto h = s.header(billNo);
    if (!h)
        return false;
    Edit_billno->setText(h->billNo);
    if (h->date.isValid())
        DateTimePicker_billdate->setDate(h->date);
    Edit_kfbh->setText(h->roomId);
    Edit_kfname->setText(roomName(h->roomId));
    if (kind().refill.supplierSide) {
        Edit_ckkfbh->setText(h->partnerId);
        Edit_ckkf->setText(lookups().partnerName(h->partnerId));
    } else {
        Edit_ckkfbh->setText(h->otherRoomId);
        Edit_ckkf->setText(roomName(h->otherRoomId));
    }
    if (Edit_ck_billno)
        Edit_ck_billno->setText(h->sourceBill);
    Edit_jsr->setText(h->handler);
    Edit_bz->setText(h->note);
    Edit_billno->setEnabled(false);
    Panel4->hide();
    openLines();
    return true;
}

void ReplenishmentHead::DeleteDocument()
{
    if (!view_.readIfDue())
        return;
    const QString no = trimmed(Edit_billno);
    if (no.isEmpty()) {
        info(kInfo, QStringLiteral("单据编号不能为空,请先执行查询操作！"), Edit_billno);
        return;
    }
    // Only a document of this window's kind, shown before the question: what is deleted is what the user sees.
    if (!LoadDocument(no)) {
        info(kInfo, kNoSuchDocument, Edit_billno);
        return;
    }
    if (!ask(ui::kInfo, QStringLiteral("确定要删除本单记录吗?")))
        return;
    // After a delete the boxes are cleared through BitBtn_clearClick, and so is the source bill
    // box, which is outside those boxes.
    view_.write([&] { documents().deleteDocument(no); },
                {.failed = QStringLiteral("删除失败!"), .saved = QStringLiteral("删除成功!"), .caption = QString()},
                [this] {
                    BitBtn_clearClick();
                    if (Edit_ck_billno)
                        Edit_ck_billno->clear();
                    Edit_billno->setFocus();
                });
}

// Each run starts from an empty list; Panel4 is shown so that a double click can load an entry.
void ReplenishmentHead::ListDocuments()
{
    ListBox1->clear();
    // Return lists name the supplier instead of a second room.
    const DocumentStore store = documents();
    for (const ListedDocument &d : kind().refill.supplierSide ? store.supplierList() : store.list())
        ListBox1->addItem(d.item());
    Panel4->show();
}

void ReplenishmentHead::ListDoubleClicked()
{
    // The bill number is the item's text up to its first '|': an item "abc|def" loads "abc", and
    // text without '|' is used whole.
    const QListWidgetItem *item = ListBox1->currentItem();
    if (item)
        LoadDocument(item->text().section(QLatin1Char('|'), 0, 0));
}

// ---- Printing --------------------------------------------------------------------------------------------------------

void ReplenishmentHead::PrepareDocumentReport(report::Report &r)
{
    // The report binds ADOQ4 as shown, so its lines are those last opened in the window.
    const QString no = trimmed(Edit_billno);
    const QDate d = DateTimePicker_billdate->date();
    r.bindDataset(QStringLiteral("frDBDataSet1"), ADOQ4);
    r.setVariable(QStringLiteral("var_year"), QString::number(d.year()));
    r.setVariable(QStringLiteral("var_month"), QString::number(d.month()));
    r.setVariable(QStringLiteral("var_day"), QString::number(d.day()));
    r.setVariable(QStringLiteral("factory_name"), optical::ctx(&TLoginContext::FactoryName));
    r.setVariable(QStringLiteral("zhibiaoren"), optical::ctx(&TLoginContext::CurrentUserName));
    r.setVariable(QStringLiteral("var_djmc"), kind().caption);
    r.setVariable(QStringLiteral("var_billtitle"), optical::billTitle(kind().caption));
    r.setVariable(QStringLiteral("var_djbh"), no);
    // The document's own header, not the boxes: what is printed is what is stored.
    const auto h = documents().header(no);
    // When no header is stored, each value falls back to what is in the boxes, and var_ckdh falls
    // back to empty.
    const QString roomId = h ? h->roomId : trimmed(Edit_kfbh);
    const QString otherId = h ? (kind().refill.supplierSide ? h->partnerId : h->otherRoomId) : trimmed(Edit_ckkfbh);
    const QString otherName =
        kind().refill.supplierSide
            ? lookups().partnerName(otherId)
            : roomName(otherId);
    r.setVariable(QStringLiteral("var_kfbh"), roomId);
    r.setVariable(QStringLiteral("var_kfmc"), roomName(roomId));
    r.setVariable(QStringLiteral("var_dfbh"), otherId);
    r.setVariable(QStringLiteral("var_dfmc"), otherName);
    r.setVariable(QStringLiteral("var_dftitle"), kind().partnerLabel);
    r.setVariable(QStringLiteral("var_jsr"), h ? h->handler : trimmed(Edit_jsr));
    r.setVariable(QStringLiteral("var_bz"), h ? h->note : trimmed(Edit_bz));
    r.setVariable(QStringLiteral("var_ckdh"), h ? h->sourceBill : QString());
    // The totals of the lines printed (an empty document prints 0).
    db::Decimal total, qty;
    // isOpen is checked on every pass, so a closed line set prints totals of 0. For example, lines
    // with fact_money 10.5 and 4 give var_zje 14.5.
    for (int row = 0; ADOQ4->isOpen() && row < ADOQ4->recordCount(); ++row) {
        total = total + db::Decimal::fromVariant(ADOQ4->value(row, QStringLiteral("fact_money")));
        qty = qty + db::Decimal::fromVariant(ADOQ4->value(row, QStringLiteral("amount")));
    }
    r.setVariable(QStringLiteral("var_zje"), total.toString());
    r.setVariable(QStringLiteral("var_zsl"), qty.toString());
    // The templates shared with the store-side bill heads name the other party var_dwmc and print the money as
    // payable, paid and outstanding: the document's own total and its settled amount.
    r.setVariable(QStringLiteral("var_dwmc"), otherName);
    // The settled amount is the header's paid value, or zero without a header. With a total of
    // 14.5 and 10 paid, var_wfk is 4.5.
    const db::Decimal settled = h ? h->paid : db::Decimal();
    r.setVariable(QStringLiteral("var_yfk"), total.r2().toString());
    r.setVariable(QStringLiteral("var_sfk"), settled.r2().toString());
    r.setVariable(QStringLiteral("var_wfk"), (total - settled).r2().toString());
    // Room kinds stop here; only supplier-side kinds get the per-class datasets, sums and
    // return-list captions.
    if (!kind().refill.supplierSide)
        return;
    // Return lists: per-class datasets and sums (classes "01" … "09").
    bindClassLines(r, optical::conn(), no);
    store().bindClassSums(r, no);
    r.setVariable(QStringLiteral("var_bt"), QStringLiteral("省公司退货配货单"));
    r.setVariable(QStringLiteral("var_rq"), QStringLiteral("退货日期"));
    r.setVariable(QStringLiteral("var_ry"), QStringLiteral("业务员"));
    r.setVariable(QStringLiteral("var_gys"), otherName);
    r.setVariable(QStringLiteral("var_dw"), QStringLiteral("退回单位"));
    r.setVariable(QStringLiteral("var_dwmd"), otherName);
}

// ---- Children --------------------------------------------------------------------------------------------------------

void ReplenishmentHead::OpenLensChild() { openChild(true); }
void ReplenishmentHead::OpenGoodsChild() { openChild(false); }

void ReplenishmentHead::openChild(bool lens)
{
    // Passes boxChecks(true), so a child opens without a bill number or goods in the boxes.
    if (!view_.readIfDue() || !boxChecks(true))
        return;
    // A document with single lines is not a batch document of the grid's (or list's) class.
    if (ADOQ4->isOpen() && ADOQ4->recordCount() > 0) {
        const auto h = documents().header(trimmed(Edit_billno));
        const bool lensClass = h && (h->classCode == QLatin1String("01") || h->classCode == QLatin1String("03"));
        if (!h || !h->batch || lensClass != lens) {
            plain(lens ? QStringLiteral("本单据不是镜片的批量入库,无法进行格式转换,过程执行失败1!")
                       : QStringLiteral("本单据不是镜架的批量入库,无法进行格式转换,过程执行失败1!"));
            return;
        }
    }
    const QString cls = lens ? kind().children.lens : kind().children.goods;
    // The child's class name comes from the kind; a name missing from the form registry is
    // reported and nothing opens.
    if (!forms::isRegistered(cls)) {
        plain(QStringLiteral("窗口%1没有安装,无法打开!").arg(cls));
        return;
    }
    bills::BillHeader h;
    h.billNo = trimmed(Edit_billno);
    h.date = DateTimePicker_billdate->date();
    h.roomName = trimmed(Edit_kfname);
    h.roomId = trimmed(Edit_kfbh);
    // The other party is a room (its id is the document's roomout_id) or, on a return list, the supplier; the goods'
    // supplier of a room-to-room document is chosen in the child.
    if (kind().refill.supplierSide) {
        h.partnerName = trimmed(Edit_ckkf);
        h.partnerId = trimmed(Edit_ckkfbh);
    } else {
        h.otherRoomName = trimmed(Edit_ckkf);
        h.otherRoomId = trimmed(Edit_ckkfbh);
    }
    if (Edit_ck_billno)
        h.sourceBill = trimmed(Edit_ck_billno);
    h.handler = trimmed(Edit_jsr);
    h.note = trimmed(Edit_bz);
    // The closure captures its own copy of the header and passes it to whichever of the two child
    // window types was created. The lines are read again after the open call returns.
    forms::open(cls, this, forms::ShowMode::Modal, [h](QWidget *w) {
        if (auto *g = dynamic_cast<optical::LensGridWindow *>(w))
            g->setHeader(h);
        if (auto *g = dynamic_cast<optical::GoodsListWindow *>(w))
            g->setHeader(h);
    });
    showChildWrites(h.billNo);
}

// numberTaken decides whether the child stored the number; only then is the number box locked and
// the lines read.
void ReplenishmentHead::showChildWrites(const QString &billNo)
{
    // The child told what its own writes did: a read that fails here leaves the document to be read again before the
    // next action, and never says that nothing was saved.
    try {
        if (documents().numberTaken(billNo)) {
            Edit_billno->setEnabled(false);
            openLines();
        }
    } catch (const db::Error &) {
        view_.setDue();
    }
}

// ---- 导入 and 添加产品 ------------------------------------------------------------------------------------------------

void ReplenishmentHead::ImportClick()
{
    if (!view_.readIfDue())
        return;
    // The import button exists only when the kind has a take-over rule, so dereferencing the rule
    // here relies on that.
    const bills::TakeOverRule &rule = *kind().takeOver;
    const QString src = trimmed(Edit_ck_billno);
    if (src.isEmpty()) {
        plain(rule.msgEmpty, Edit_ck_billno);
        return;
    }
    // An empty bill number fails without a message here, because boxChecks(true) does not check
    // it.
    if (!boxChecks(true) || trimmed(Edit_billno).isEmpty())
        return;
    if (!ask(ui::kInfo, QString(rule.msgAsk).arg(src))) {
        plain(QStringLiteral("放弃导入!"));
        return;
    }
    if (optical::ctx(&TLoginContext::CurrentYear).trimmed().isEmpty()) {
        info(kInfo, kNoYear);
        return;
    }
    bills::BillHeader r;
    r.billNo = trimmed(Edit_billno);
    r.roomId = trimmed(Edit_kfbh);
    r.roomName = trimmed(Edit_kfname);
    r.otherRoomId = trimmed(Edit_ckkfbh);
    r.handler = trimmed(Edit_jsr);
    r.note = trimmed(Edit_bz);
    r.userId = optical::ctx(&TLoginContext::CurrentUserId);
    r.date = DateTimePicker_billdate->date();
    // The box gets focus only when the write reports success and the view is not left due for
    // another read.
    if (!view_.write([&] { bills::takeOverBill(optical::conn(), kind(), r, src); },
                     {.failed = QString(), .saved = QStringLiteral("导入成功!"), .caption = QString(),
                      .refusalBox = ui::RefusalBox::Plain},
                     [&] {
                         Edit_billno->setEnabled(false);
                         openTakenOverLines(ADOQ4, optical::conn(), r.billNo);
                     }) &&
        !view_.due())
        Edit_ck_billno->setFocus();
}

void ReplenishmentHead::PriceBasisChanged()
{
    // The index is the basis passed to standardPrice: for example, 1.进价 passes 1. An empty goods
    // box leaves the price unchanged.
    const int basis = ComboBox_jgbz->currentIndex();
    if (basis < 0) {
        plain(QStringLiteral("价格标准不能为空,请选择!"), ComboBox_jgbz);
        return;
    }
    if (trimmed(Edit_cl_bh).isEmpty())
        return;
    Edit_cl_dj->setText(standardPrice(optical::conn(), trimmed(Edit_cl_bh), basis).toString());
}

void ReplenishmentHead::PickerClick()
{
    if (!view_.readIfDue())
        return;
    // Checks the room, supplier and handler in that order, each focusing its own box. Unlike
    // boxChecks, a missing bill number does not stop the picker.
    if (trimmed(Edit_kfbh).isEmpty()) {
        info(kInfo, QStringLiteral("库房名称不能为空,请重新输入"), Edit_kfname);
        return;
    }
    if (trimmed(Edit_ckkfbh).isEmpty()) {
        info(kInfo, QStringLiteral("供货单位不能为空,请重新输入"), Edit_ckkf);
        return;
    }
    if (trimmed(Edit_jsr).isEmpty()) {
        info(kInfo, QStringLiteral("经手人不能为空,请重新输入"), Edit_jsr);
        return;
    }
    // The picker gets this window's boxes and the target table name. showChildWrites then reads
    // the lines again if the number has been stored.
    forms::open<TForm_thcpxz>(this, forms::ShowMode::Modal, [this](TForm_thcpxz *p) {
        p->Edit_billno->setText(trimmed(Edit_billno));
        p->TargetListTable = QStringLiteral("buhuo_bill_list");
        p->Edit_kfbh->setText(trimmed(Edit_kfbh));
        p->Edit_kfname->setText(trimmed(Edit_kfname));
        p->Edit_dwname->setText(trimmed(Edit_ckkf));
        p->Edit_dwbh->setText(trimmed(Edit_ckkfbh));
        p->Edit_jsr->setText(trimmed(Edit_jsr));
        p->Edit_bz->setText(trimmed(Edit_bz));
    });
    showChildWrites(trimmed(Edit_billno));
}

} // namespace replenishment

// ---- Window classes -------------------------------------------------------------------------------------------------

TForm_buhuo_nbcgrk::TForm_buhuo_nbcgrk(QWidget *parent) : Window(Form_buhuo_nbcgrk, parent)
{
    // Each constructor passes its own global pointer to Window and configures the shared head with
    // its kind.
    setupReplenishment(replenishment::purchaseRequestHead());
}
TForm_buhuo_nbdbr::TForm_buhuo_nbdbr(QWidget *parent) : Window(Form_buhuo_nbdbr, parent)
{
    setupReplenishment(replenishment::transferInRequestHead());
}
TForm_buhuo_nbdbc::TForm_buhuo_nbdbc(QWidget *parent) : Window(Form_buhuo_nbdbc, parent)
{
    setupReplenishment(replenishment::transferOutHead());
}
TForm_buhuo_nbplth::TForm_buhuo_nbplth(QWidget *parent) : Window(Form_buhuo_nbplth, parent)
{
    setupReplenishment(replenishment::internalReturnHead());
}
TForm_buhuo_pltuihuo::TForm_buhuo_pltuihuo(QWidget *parent) : Window(Form_buhuo_pltuihuo, parent)
{
    setupReplenishment(replenishment::returnListHead());
}
TForm_buhuo_plnbfh::TForm_buhuo_plnbfh(QWidget *parent) : Window(Form_buhuo_plnbfh, parent)
{
    setupReplenishment(replenishment::shipmentHead());
}

namespace replenishment {

// Registers each window class with its kind, all with false and modal show mode. The product
// picker that PickerClick opens is registered the same way.
void registerHeads()
{
    using forms::ShowMode;
    bills::registerKindWindow<TForm_buhuo_nbcgrk>(purchaseRequestHead(), false, ShowMode::Modal);
    bills::registerKindWindow<TForm_buhuo_nbdbr>(transferInRequestHead(), false, ShowMode::Modal);
    bills::registerKindWindow<TForm_buhuo_nbdbc>(transferOutHead(), false, ShowMode::Modal);
    bills::registerKindWindow<TForm_buhuo_nbplth>(internalReturnHead(), false, ShowMode::Modal);
    bills::registerKindWindow<TForm_buhuo_pltuihuo>(returnListHead(), false, ShowMode::Modal);
    bills::registerKindWindow<TForm_buhuo_plnbfh>(shipmentHead(), false, ShowMode::Modal);
    forms::registerForm<TForm_thcpxz>(false, ShowMode::Modal);
}

} // namespace replenishment
