/*
 * Builds the configs and member descriptions of the eight transfer lens grids and goods lists, and
 * gives each window class its member through setupGrid or setupList. Each config builder starts
 * from a base preset (receipt or returns) and takes its bill kind through postAs. The older
 * transfer-out builders copy the older transfer-in result and override only the fields of their
 * direction. Several member builders copy a sibling member, so any field set in the sibling
 * carries over unless it is overridden after the copy.
 */
#include "transfers/transfer_members.h"
#include "transfers/heads.h"

QPointer<TForm_nbdbc_jp> Form_nbdbc_jp;
QPointer<TForm_nbdbr_jp> Form_nbdbr_jp;
QPointer<TForm_pldbrk_jp> Form_pldbrk_jp;
QPointer<TForm_pldbck_jp> Form_pldbck_jp;
QPointer<TForm_nbdbc_jj> Form_nbdbc_jj;
QPointer<TForm_nbdbr_jj> Form_nbdbr_jj;
QPointer<TForm_pldbrk_jj> Form_pldbrk_jj;
QPointer<TForm_pldbck_jj> Form_pldbck_jj;

// Lens windows are set up through setupGrid and goods windows through setupList; each class takes
// the member built by its namesake further down.
TForm_nbdbc_jp::TForm_nbdbc_jp(QWidget *parent) : Window(Form_nbdbc_jp, parent)
{
    setupGrid(transfers::transferOutLens());
}
TForm_nbdbr_jp::TForm_nbdbr_jp(QWidget *parent) : Window(Form_nbdbr_jp, parent)
{
    setupGrid(transfers::transferInLens());
}
TForm_pldbrk_jp::TForm_pldbrk_jp(QWidget *parent) : Window(Form_pldbrk_jp, parent)
{
    setupGrid(transfers::olderTransferInLens());
}
TForm_pldbck_jp::TForm_pldbck_jp(QWidget *parent) : Window(Form_pldbck_jp, parent)
{
    setupGrid(transfers::olderTransferOutLens());
}
TForm_nbdbc_jj::TForm_nbdbc_jj(QWidget *parent) : Window(Form_nbdbc_jj, parent)
{
    setupList(transfers::transferOutGoods());
}
TForm_nbdbr_jj::TForm_nbdbr_jj(QWidget *parent) : Window(Form_nbdbr_jj, parent)
{
    setupList(transfers::transferInGoods());
}
TForm_pldbrk_jj::TForm_pldbrk_jj(QWidget *parent) : Window(Form_pldbrk_jj, parent)
{
    setupList(transfers::olderTransferInGoods());
}
TForm_pldbck_jj::TForm_pldbck_jj(QWidget *parent) : Window(Form_pldbck_jj, parent)
{
    setupList(transfers::olderTransferOutGoods());
}

namespace transfers {

using optical::GoodsListConfig;
using optical::GoodsListMember;
using optical::LensGridConfig;
using optical::LensGridMember;

namespace {

// The price ranges a transfer bill keeps in jpjgb.
const QStringList kRangeCopy = {"q_begin", "q_end", "z_begin", "z_end", "dj", "jj", "jylsj", "sl", "je", "zk"};

// What the older transfer windows show alike: the supplier picker, the window's own room and the other room by the
// direction, the transfer-out bill (required), the text-file import and the plain submit; they print nothing and
// import no stored list.
void olderTransfer(optical::BatchMember &m, bool incoming)
{
    // Labels follow the direction: the incoming side names its own room 入库库房 and the other 出库库房,
    // and the outgoing side swaps them. requireSourceBill is set to true either way, so a caller
    // that wants it off must clear it after this call.
    const QString in = QStringLiteral("入库库房"), out = QStringLiteral("出库库房");
    m.supplierPicker = optical::SupplierSearch::NameOrCode;
    m.roomLabel = incoming ? in : out;
    m.otherRoomLabel = incoming ? out : in;
    m.otherRoomIdLabel = incoming ? QStringLiteral("出库房号") : QStringLiteral("入库房号");
    m.sourceBillLabel = QStringLiteral("出库单号");
    m.requireSourceBill = true;
    m.importBox = false;
    m.fileImport = true;
    m.plainSubmit = true;
    m.printButtons = false;
}

} // namespace

LensGridConfig transferOutLensConfig()
{
    LensGridConfig c = LensGridConfig::receipt();
    c.postAs(transferOut());
    c.returnStock = true; // the issuing room's stock must cover every cell
    // Both newer lens configs copy the same jpjgb fields; the older configs clear the list.
    c.rangeCopy = kRangeCopy;
    c.importFlag = QStringLiteral("B");
    c.pricesToCatalogue = false;
    c.keepBillWhenEmpty = true;
    return c;
}

LensGridConfig transferInLensConfig()
{
    LensGridConfig c = LensGridConfig::receipt();
    // Unlike the transfer-out grid, this one leaves returnStock as the receipt preset has it.
    c.postAs(transferIn());
    c.rangeCopy = kRangeCopy;
    c.importFlag = QStringLiteral("A");
    c.pricesToCatalogue = false;
    c.keepBillWhenEmpty = true;
    return c;
}

LensGridConfig olderTransferInLensConfig()
{
    LensGridConfig c = LensGridConfig::receipt();
    c.postAs(olderTransferIn());
    c.rangeCopy.clear(); // the older bills keep no ranges
    c.priceColumn = QStringLiteral("dj"); // 价格加载 puts each range's unit price onto its cells
    // There is no import flag; the older windows import from a text file instead, through
    // fileImport in olderTransfer.
    c.importFlag.clear();
    c.wideRows = true;
    c.olderCode = true;
    c.unit = QStringLiteral("片");
    c.batchMarks = false;
    c.pricesToCatalogue = false;
    c.keepBillWhenEmpty = true;
    c.keepPrices = true; // the grid keeps its cells and their prices after a submit
    return c;
}

LensGridConfig olderTransferOutLensConfig()
{
    // Starts from the older transfer-in config, so the cleared ranges, the dj price column, wide
    // rows, the 片 unit and kept prices carry over. Only the kind, the movement, the line note and
    // the stock check change.
    LensGridConfig c = olderTransferInLensConfig();
    c.kind = QStringLiteral("6");
    c.kclx = QStringLiteral("DC");
    c.lineNote = QStringLiteral("批量出库");
    c.returnStock = true;
    // For room 总仓 and code J01 the message reads *总仓*库房现有材料J01库存只剩, then the stock's text, then
    // the abort notice.
    c.shortageText = [](const QString &room, const QString &code, const db::Decimal &stock) {
        return QStringLiteral("*") + room + QStringLiteral("*库房现有材料") + code + QStringLiteral("库存只剩") +
               stock.toString() + QStringLiteral(",出库数量过大，操作中止！");
    };
    return c;
}

GoodsListConfig transferOutGoodsConfig()
{
    GoodsListConfig c = GoodsListConfig::returns(); // unit 只
    c.postAs(transferOut()); // the issuing room's stock must cover every row
    c.importFlag = QStringLiteral("B");
    c.keepBillWhenEmpty = true;
    return c;
}

GoodsListConfig transferInGoodsConfig()
{
    // The receiving list starts from the receipt preset rather than returns, so it fixes the unit
    // to 只 itself.
    GoodsListConfig c = GoodsListConfig::receipt();
    c.postAs(transferIn());
    c.fixedUnit = QStringLiteral("只");
    c.writesPowers = false;
    c.importFlag = QStringLiteral("A");
    c.keepBillWhenEmpty = true;
    return c;
}

GoodsListConfig olderTransferInGoodsConfig()
{
    GoodsListConfig c = GoodsListConfig::receipt();
    c.postAs(olderTransferIn());
    c.fixedUnit = QStringLiteral("只");
    c.writesPowers = false;
    c.importFlag.clear();
    c.createsGoods = true;
    c.olderCode = true;
    c.saleMode = QStringLiteral("调拨入库");
    c.lineNote = QStringLiteral("调拨入库");
    c.batchMarks = false;
    c.keepBillWhenEmpty = true;
    return c;
}

GoodsListConfig olderTransferOutGoodsConfig()
{
    // Copies the older transfer-in goods config, so creating goods, the older code, the 只 unit and
    // no batch marks hold for the outgoing list too.
    GoodsListConfig c = olderTransferInGoodsConfig();
    c.kind = QStringLiteral("6");
    c.kclx = QStringLiteral("DC");
    c.returnStock = true;
    c.saleMode = QStringLiteral("普通销售");
    c.lineNote = QStringLiteral("调拨出库");
    return c;
}

LensGridMember transferOutLens()
{
    LensGridMember m;
    m.className = "TForm_nbdbc_jp";
    m.title = QStringLiteral("内部镜片调拨出库");
    m.config = transferOutLensConfig();
    m.supplierPicker = optical::SupplierSearch::NameOrCode;
    m.supplierTest = true;
    m.otherRoomLabel = QStringLiteral("目的库房");
    m.otherRoomIdLabel = QStringLiteral("目的库房号");
    m.sumRanges = false;
    m.varietyLoadsRanges = true;
    m.prints(QStringLiteral("镜片、隐形内部调拨出库单（分店-分店）"), QStringLiteral("出库日期"),
             QStringLiteral("出库人"));
    m.printVarietyItem = true;
    return m;
}

LensGridMember transferInLens()
{
    LensGridMember m;
    m.className = "TForm_nbdbr_jp";
    m.title = QStringLiteral("内部镜片调拨入库");
    m.config = transferInLensConfig();
    m.supplierPicker = optical::SupplierSearch::NameOrCode;
    m.supplierTest = true;
    m.otherRoomLabel = QStringLiteral("来源库房");
    m.otherRoomIdLabel = QStringLiteral("来源库房号");
    m.sourceBillLabel = QStringLiteral("批发单号");
    m.prints(QStringLiteral("镜片、隐形内部调拨入库单（分店-分店）"), QStringLiteral("入库日期"),
             QStringLiteral("入库人"));
    m.printVarietyItem = true;
    return m;
}

LensGridMember olderTransferInLens()
{
    LensGridMember m;
    m.className = "TForm_pldbrk_jp";
    m.title = QStringLiteral("镜片批量调拨入");
    m.config = olderTransferInLensConfig();
    // Runs after the fields above and sets the supplier picker, the incoming room labels and the
    // source-bill rule.
    olderTransfer(m, true);
    m.noteBox = false;
    m.returnRanges = true;
    m.wideGrid = true;
    m.sumRanges = false;
    return m;
}

LensGridMember olderTransferOutLens()
{
    // Copies the incoming member and keeps its noteBox, returnRanges, wideGrid and sumRanges
    // settings. It then replaces the config and reruns olderTransfer for the outgoing labels.
    LensGridMember m = olderTransferInLens();
    m.className = "TForm_pldbck_jp";
    m.title = QStringLiteral("镜片批量调拨出");
    m.config = olderTransferOutLensConfig();
    olderTransfer(m, false);
    // This must follow olderTransfer(m, false), which sets requireSourceBill back to true.
    m.requireSourceBill = false;
    return m;
}

GoodsListMember transferOutGoods()
{
    GoodsListMember m;
    m.className = "TForm_nbdbc_jj";
    m.title = QStringLiteral("内部镜架调拨出库");
    m.config = transferOutGoodsConfig();
    m.supplierPicker = optical::SupplierSearch::NameOrCode;
    m.columns = GoodsListMember::Columns::Return;
    m.clearMessagesOnClose = true;
    m.otherRoomLabel = QStringLiteral("目的库房");
    m.otherRoomIdLabel = QStringLiteral("目的库房号");
    m.requireOtherRoom = true;
    m.templateName = QStringLiteral("jj_plrk.frf");
    m.print = GoodsListMember::Print::Simple;
    m.prints(QStringLiteral("镜架、太阳镜、护理液、老花成镜内部调拨出库单（分店-分店）"), QStringLiteral("出库日期"),
             QStringLiteral("出库人"));
    return m;
}

GoodsListMember transferInGoods()
{
    // Copies the transfer-out member for its picker, Return columns, message clearing, jj_plrk.frf
    // template and simple print. The config, labels, other-room rule and print titles are then
    // replaced.
    GoodsListMember m = transferOutGoods();
    m.className = "TForm_nbdbr_jj";
    m.title = QStringLiteral("内部镜架调拨入库");
    m.config = transferInGoodsConfig();
    m.otherRoomLabel = QStringLiteral("来源库房");
    m.otherRoomIdLabel = QStringLiteral("来源库房号");
    m.sourceBillLabel = QStringLiteral("来源单号");
    m.requireOtherRoom = false;
    m.prints(QStringLiteral("镜架、太阳镜、护理液、老花成镜内部调拨入库单（分店-分店）"), QStringLiteral("入库日期"),
             QStringLiteral("入库人"));
    return m;
}

GoodsListMember olderTransferInGoods()
{
    GoodsListMember m;
    m.className = "TForm_pldbrk_jj";
    m.title = QStringLiteral("镜架批量掉拨入");
    m.config = olderTransferInGoodsConfig();
    olderTransfer(m, true);
    m.supplierRequired = false;
    m.allClasses = true;
    m.clearMessagesOnClose = true;
    return m;
}

GoodsListMember olderTransferOutGoods()
{
    GoodsListMember m = olderTransferInGoods();
    m.className = "TForm_pldbck_jj";
    m.title = QStringLiteral("镜架批量调拨出");
    m.config = olderTransferOutGoodsConfig();
    // Swaps the labels to the outgoing side; the override below only holds because it comes after
    // this call.
    olderTransfer(m, false);
    // The list writes the transfer-out itself: it names no out-bill, as the older transfer-out grid does not.
    m.requireSourceBill = false;
    return m;
}

} // namespace transfers
