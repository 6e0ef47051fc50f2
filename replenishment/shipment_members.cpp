/*
 * Builds the configurations of eight batch document windows and implements the few behaviours they
 * add to the base grid and list windows. The eight are the shipment, return list, internal return
 * and transfer-out documents, each as a lens grid and as a goods list. Each configuration carries
 * two lambdas bound to its kind: headerWriter writes the header with the document's first line
 * through DocumentStore, and writable asks the store whether this kind may write the number. The
 * member functions build the description a TForm constructor passes to setupGrid or setupList.
 * reportPrepared overrides fill report variables from the window's boxes and the stored document's
 * figures.
 */
#include "replenishment/shipment_members.h"
#include "optical/window_parts.h"
#include "platform/db/db.h"
#include "platform/grid/dataset.h"
#include "platform/report/report.h"
#include "platform/ui/ui.h"
#include "replenishment/documents.h"
#include "common/context.h"
#include "common/forms.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

// Window handles for the eight document forms; each constructor below passes its own handle to
// Window(...).
QPointer<TForm_buhuo_plnbfh_jp> Form_buhuo_plnbfh_jp;
QPointer<TForm_buhuo_pljpth> Form_buhuo_pljpth;
QPointer<TForm_buhuo_nbplth_jp> Form_buhuo_nbplth_jp;
QPointer<TForm_buhuo_nbdbc_jp> Form_buhuo_nbdbc_jp;
QPointer<TForm_buhuo_plnbfh_jj> Form_buhuo_plnbfh_jj;
QPointer<TForm_buhuo_pljjth> Form_buhuo_pljjth;
QPointer<TForm_buhuo_nbplth_jj> Form_buhuo_nbplth_jj;
QPointer<TForm_buhuo_nbdbc_jj> Form_buhuo_nbdbc_jj;

namespace replenishment {

namespace {

// The document's header, written with its first line through the store: reserved number, one kind per number, an
// imported document refused. A document that names another room needs it.
auto headerWriter(const QString &kind)
{
    // kind is captured by value, so each configuration's writer keeps its own kind.
    return [kind](const QSqlDatabase &db, const bills::BillHeader &h) {
        bills::BillHeader d;
        d.billNo = h.billNo.trimmed();
        d.flag = kind;
        d.roomId = h.roomId.trimmed();
        // A return list names no other room, so only the other kinds copy it and refuse an empty
        // one.
        if (kind != kReturnList) {
            d.otherRoomId = h.otherRoomId.trimmed();
            if (d.otherRoomId.isEmpty())
                throw db::Refusal(QString(), QStringLiteral("入库库房编号不能为空!"));
        }
        // Only internal returns carry a source bill and only shipments carry a price basis; the
        // other kinds leave these fields at their defaults.
        if (kind == kInternalReturn)
            d.sourceBill = h.sourceBill.trimmed();
        if (kind == kShipment)
            d.priceBasis = h.priceBasis;
        d.partnerId = h.partnerId.trimmed();
        d.handler = h.handler;
        d.note = h.note;
        // The header carries the day it is written.
        d.date = QDate::currentDate();
        d.batch = true;
        d.classCode = h.classCode;
        d.variety = h.variety;
        d.myopia = h.myopia;
        DocumentStore(db, kind).ensureHeader(d);
    };
}

auto writable(const QString &kind)
{
    // Wraps the store's requireWritable for this kind, so a grid or list can ask before it writes.
    return [kind](const QSqlDatabase &db, const QString &billNo) { DocumentStore(db, kind).requireWritable(billNo); };
}

optical::LensGridConfig lensConfig(const QString &kind, const QString &note, const QString &unit)
{
    optical::LensGridConfig c = optical::LensGridConfig::order();
    c.kind = kind;
    c.lineNote = note;
    c.unit = unit;
    c.keyByUser = true;
    c.writeHeader = headerWriter(kind);
    c.requireWritable = writable(kind);
    // A submit strips the cells' prices: submitted again as it shows, the grid holds no line to save, and the stored
    // document keeps its lines.
    c.keepBillWhenEmpty = true;
    return c;
}

optical::GoodsListConfig goodsConfig(const QString &kind)
{
    optical::GoodsListConfig c = optical::GoodsListConfig::order();
    c.kind = kind;
    c.createsGoods = false; // a document names goods of the catalogue only
    c.fixedUnit = QStringLiteral("只");
    c.documentSide = true;
    c.keyByUser = true;
    c.writeHeader = headerWriter(kind);
    c.requireWritable = writable(kind);
    return c;
}

// The figures a document prints are its own: the total of its lines, the amount settled and the rest (0 each for a
// document without lines).
void setFigures(report::Report &r, const QString &kind, const QString &billNo)
{
    // The figures are printed with toString() directly; for a document without lines each is 0.
    const DocumentFigures f = DocumentStore(optical::conn(), kind).figures(billNo);
    r.setVariable(QStringLiteral("var_yfk"), f.total.toString());
    r.setVariable(QStringLiteral("var_sfk"), f.settled.toString());
    r.setVariable(QStringLiteral("var_wfk"), f.outstanding().toString());
}

// The total of a goods list print: the document's own sum, 0 for a document without lines.
void setGoodsTotal(report::Report &r, const QString &kind, const QString &billNo)
{
    // Only the lines' total is printed, under var_zje.
    r.setVariable(QStringLiteral("var_zje"), DocumentStore(optical::conn(), kind).figures(billNo).total.toString());
}

// A document's window: its class, caption and configuration; a document imports no stored list.
template <typename Member>
Member document(const char *className, const QString &title, const decltype(Member::config) &config)
{
    // Every document member starts from these four fields; the member functions below set the
    // rest.
    Member m;
    m.className = className;
    m.title = title;
    m.config = config;
    m.importBox = false;
    return m;
}

// A lens document's window restores the class, variety and myopia from the document's header.
optical::LensGridMember lensDocument(const char *className, const QString &title, const optical::LensGridConfig &config)
{
    auto m = document<optical::LensGridMember>(className, title, config);
    // The table the header is read back from when the window restores class, variety and myopia.
    m.storedHeaders = QStringLiteral("buhuo_bill");
    return m;
}

} // namespace

optical::LensGridMember shipmentLensMember()
{
    // Shipment and return-list lines are counted in 副, while internal-return and transfer-out
    // lines are counted in 片.
    optical::LensGridMember m = lensDocument("TForm_buhuo_plnbfh_jp", QStringLiteral("镜片批量内部发货单"),
                                             lensConfig(kShipment, QStringLiteral("批量发货"), QStringLiteral("副")));
    m.providerRanges = true;
    m.otherRoomLabel = QStringLiteral("接收库房");
    m.otherRoomIdLabel = QStringLiteral("接收库号");
    // Shows the price basis combo that the shipment form's price loading and printing read.
    m.priceBasisBox = true;
    m.templateName = QStringLiteral("jp_plck.frf");
    // The print caption, then the labels used for the date and the person.
    m.prints(QStringLiteral("配货单"), QStringLiteral("配货日期"), QStringLiteral("配货人"));
    m.supplierPicker = optical::SupplierSearch::OneText;
    return m;
}

optical::LensGridMember returnListLensMember()
{
    optical::LensGridMember m = lensDocument("TForm_buhuo_pljpth", QStringLiteral("批量镜片退货申请单"),
                                             lensConfig(kReturnList, QStringLiteral("批量退货"), QStringLiteral("副")));
    // Marks the document as a return, like the internal-return and transfer-out members.
    m.config.returnStock = true;
    m.noteBox = false;
    m.returnRanges = true;
    m.templateName = QStringLiteral("jp_plthd.frf");
    m.prints(QStringLiteral("退货配货单"), QStringLiteral("退货日期"), QStringLiteral("业务员"));
    return m;
}

optical::LensGridMember internalReturnLensMember()
{
    optical::LensGridMember m =
        lensDocument("TForm_buhuo_nbplth_jp", QStringLiteral("内部镜片批量退货申请单"),
                     lensConfig(kInternalReturn, QStringLiteral("批量入库"), QStringLiteral("片")));
    m.config.returnStock = true;
    // Internal returns and transfer-outs pass false here; the shipment and return-list
    // configurations keep the order default.
    m.config.pricesToCatalogue = false;
    m.otherRoomLabel = QStringLiteral("来源库房");
    m.otherRoomIdLabel = QStringLiteral("来源库房号");
    m.sourceBillLabel = QStringLiteral("批发单号");
    m.prints(QStringLiteral("镜片、隐形内部批量退货单（分店-省公司）"), QStringLiteral("退货日期"));
    m.supplierPicker = optical::SupplierSearch::NameOrCode;
    m.varietyLoadsRanges = true;
    return m;
}

optical::LensGridMember transferOutLensMember()
{
    optical::LensGridMember m =
        lensDocument("TForm_buhuo_nbdbc_jp", QStringLiteral("内部镜片调拨出发货单"),
                     lensConfig(kTransferOut, QStringLiteral("调拨发货"), QStringLiteral("片")));
    m.config.returnStock = true;
    m.config.pricesToCatalogue = false;
    // Transfer-outs take heldByOtherDispatches as the heldElsewhere hook, in both the lens and the
    // goods member.
    m.config.heldElsewhere = heldByOtherDispatches;
    m.otherRoomLabel = QStringLiteral("目的库房");
    m.otherRoomIdLabel = QStringLiteral("目的库房号");
    m.prints(QStringLiteral("镜片、隐形内部调拨出库单（分店-分店）"), QStringLiteral("调拨日期"),
             QStringLiteral("经手人"));
    m.supplierPicker = optical::SupplierSearch::NameOrCode;
    return m;
}

optical::GoodsListMember shipmentGoodsMember()
{
    auto m = document<optical::GoodsListMember>("TForm_buhuo_plnbfh_jj", QStringLiteral("其它商品内部批量发货单"),
                                                goodsConfig(kShipment));
    // Only the goods shipment turns on the stock check.
    m.config.stockCheck = true;
    m.otherRoomLabel = QStringLiteral("接收库房");
    m.otherRoomIdLabel = QStringLiteral("接收库房号");
    m.templateName = QStringLiteral("jj_plphd1.frf");
    m.prints(QStringLiteral("商品配货单"), QStringLiteral("配货日期"), QStringLiteral("配货人"));
    m.supplierPicker = optical::SupplierSearch::NameOrCode;
    return m;
}

optical::GoodsListMember returnListGoodsMember()
{
    auto m = document<optical::GoodsListMember>("TForm_buhuo_pljjth", QStringLiteral("镜架批量退货申请单"),
                                                goodsConfig(kReturnList));
    m.config.returnStock = true;
    // Catalogue attributes go with the return columns set on the next line.
    m.config.catalogAttributes = true;
    m.columns = optical::GoodsListMember::Columns::Return; // floor and retail price typed for the catalogue
    m.templateName = QStringLiteral("jj_plthphd1.frf");
    m.prints(QStringLiteral("商品退货配货单"), QStringLiteral("退货日期"), QStringLiteral("业务员"));
    return m;
}

optical::GoodsListMember internalReturnGoodsMember()
{
    auto m = document<optical::GoodsListMember>("TForm_buhuo_nbplth_jj", QStringLiteral("内部其它产品批量退货申请单"),
                                                goodsConfig(kInternalReturn));
    m.config.returnStock = true;
    m.otherRoomLabel = QStringLiteral("来源库房");
    m.otherRoomIdLabel = QStringLiteral("来源库房号");
    m.sourceBillLabel = QStringLiteral("来源单号");
    m.templateName = QStringLiteral("jj_plrk.frf");
    m.print = optical::GoodsListMember::Print::Simple;
    m.prints(QStringLiteral("镜架、太阳镜、护理液、老花成镜内部批量退货单（分店-省公司）"), QStringLiteral("退货日期"));
    m.supplierPicker = optical::SupplierSearch::NameOrCode;
    return m;
}

optical::GoodsListMember transferOutGoodsMember()
{
    auto m = document<optical::GoodsListMember>("TForm_buhuo_nbdbc_jj", QStringLiteral("内部镜架调拨出发货单"),
                                                goodsConfig(kTransferOut));
    m.config.returnStock = true;
    m.config.heldElsewhere = heldByOtherDispatches;
    m.otherRoomLabel = QStringLiteral("目的库房");
    m.otherRoomIdLabel = QStringLiteral("目的库房号");
    m.templateName = QStringLiteral("jj_plrk.frf");
    m.print = optical::GoodsListMember::Print::Simple;
    m.prints(QStringLiteral("镜架、太阳镜、护理液、老花成镜内部调拨出库单（分店-分店）"), QStringLiteral("调拨日期"),
             QStringLiteral("经手人"));
    m.supplierPicker = optical::SupplierSearch::NameOrCode;
    return m;
}

// All eight forms are registered the same way, as modal windows.
void registerShipmentMembers()
{
    using forms::ShowMode;
    forms::registerForm<TForm_buhuo_plnbfh_jp>(false, ShowMode::Modal);
    forms::registerForm<TForm_buhuo_pljpth>(false, ShowMode::Modal);
    forms::registerForm<TForm_buhuo_nbplth_jp>(false, ShowMode::Modal);
    forms::registerForm<TForm_buhuo_nbdbc_jp>(false, ShowMode::Modal);
    forms::registerForm<TForm_buhuo_plnbfh_jj>(false, ShowMode::Modal);
    forms::registerForm<TForm_buhuo_pljjth>(false, ShowMode::Modal);
    forms::registerForm<TForm_buhuo_nbplth_jj>(false, ShowMode::Modal);
    forms::registerForm<TForm_buhuo_nbdbc_jj>(false, ShowMode::Modal);
}

} // namespace replenishment

using namespace replenishment;

// ---- lens grids ----

TForm_buhuo_plnbfh_jp::TForm_buhuo_plnbfh_jp(QWidget *parent) : Window(Form_buhuo_plnbfh_jp, parent)
{
    setupGrid(shipmentLensMember());
    // 价格加载 needs the price basis first.
    QObject::disconnect(Button2, &QPushButton::clicked, nullptr, nullptr);
    // This window's Button2Click checks the price basis, then calls the base handler.
    ui::on(Button2, &QPushButton::clicked, this, &TForm_buhuo_plnbfh_jp::Button2Click);
}

void TForm_buhuo_plnbfh_jp::shown()
{
    LensGridWindow::shown();
    // Opened without a number, the shipment numbers itself (a reserved number of its kind).
    if (Edit_djbh->text().trimmed().isEmpty()) {
        // An empty newNumber leaves the number box blank.
        const QString no = DocumentStore(optical::conn(), kShipment).newNumber();
        if (!no.isEmpty()) {
            bills::BillHeader h = header();
            h.billNo = no;
            setHeader(h);
            // The base shown() runs again with the header that now carries the number.
            LensGridWindow::shown();
        }
    }
    // A stored shipment shows its own price basis (a blank one is the custom price).
    if (const auto basis = DocumentStore(optical::conn(), kShipment).priceBasis(Edit_djbh->text())) {
        const int i = basis->toInt();
        // Indexes outside 0 to 3, such as 7, fall back to 0, and blank text reads as 0 through
        // toInt.
        ComboBox_jgbz->setCurrentIndex(i >= 0 && i <= 3 ? i : 0);
    }
}

void TForm_buhuo_plnbfh_jp::Button2Click()
{
    // An index of -1 means nothing is selected; price loading stops and focus moves to the combo.
    if (ComboBox_jgbz->currentIndex() < 0) {
        ui::plain(QStringLiteral("价格标准不能为空,请选择!"));
        ComboBox_jgbz->setFocus();
        return;
    }
    LensGridWindow::Button2Click();
}

void TForm_buhuo_plnbfh_jp::reportPrepared(report::Report &r)
{
    r.setVariable(QStringLiteral("var_mdmc"), Edit_rkkfname->text());
    r.setVariable(QStringLiteral("var_dw"), QStringLiteral("接收单位"));
    const int i = ComboBox_jgbz->currentIndex();
    // Without a price basis, only the room name and unit label are set.
    if (i < 0)
        return;
    // Bases 2 and 3 pick their own price column and caption; for example, 3 binds phjg with 发货价格,
    // and any other index uses jj with 价格.
    const QString col = i == 2 ? QStringLiteral("xjjg") : i == 3 ? QStringLiteral("phjg") : QStringLiteral("jj");
    r.setVariable(QStringLiteral("var_jgbz"), i == 2   ? QStringLiteral("出库价格")
                                              : i == 3 ? QStringLiteral("发货价格")
                                                       : QStringLiteral("价格"));
    grid().bindRangePrices(r, QStringLiteral("frDBDataSet3"), col);
}

TForm_buhuo_pljpth::TForm_buhuo_pljpth(QWidget *parent) : Window(Form_buhuo_pljpth, parent)
{
    setupGrid(returnListLensMember());
}

TForm_buhuo_nbplth_jp::TForm_buhuo_nbplth_jp(QWidget *parent) : Window(Form_buhuo_nbplth_jp, parent)
{
    setupGrid(internalReturnLensMember());
}

void TForm_buhuo_nbplth_jp::reportPrepared(report::Report &r)
{
    // Prints the document's figures and the handler box.
    setFigures(r, member().config.kind, Edit_djbh->text());
    r.setVariable(QStringLiteral("var_ry"), Edit_jsr->text());
}

TForm_buhuo_nbdbc_jp::TForm_buhuo_nbdbc_jp(QWidget *parent) : Window(Form_buhuo_nbdbc_jp, parent)
{
    setupGrid(transferOutLensMember());
}

void TForm_buhuo_nbdbc_jp::reportPrepared(report::Report &r) { setFigures(r, member().config.kind, Edit_djbh->text()); }

// ---- goods lists ----

TForm_buhuo_plnbfh_jj::TForm_buhuo_plnbfh_jj(QWidget *parent) : Window(Form_buhuo_plnbfh_jj, parent)
{
    setupList(shipmentGoodsMember());
}

void TForm_buhuo_plnbfh_jj::reportPrepared(report::Report &r)
{
    // The receiving room's name fills both var_ghs and var_dwmd.
    r.setVariable(QStringLiteral("var_ghs"), Edit_rkkfname->text());
    r.setVariable(QStringLiteral("var_dw"), QStringLiteral("接收单位"));
    r.setVariable(QStringLiteral("var_dwmd"), Edit_rkkfname->text());
    setGoodsTotal(r, member().config.kind, Edit_djbh->text());
}

TForm_buhuo_pljjth::TForm_buhuo_pljjth(QWidget *parent) : Window(Form_buhuo_pljjth, parent)
{
    setupList(returnListGoodsMember());
}

void TForm_buhuo_pljjth::reportPrepared(report::Report &r)
{
    r.setVariable(QStringLiteral("var_dw"), QStringLiteral("接受单位"));
    // The return list prints the supplier name box as its counterparty.
    r.setVariable(QStringLiteral("var_dwmd"), Edit_dwname->text());
    setGoodsTotal(r, member().config.kind, Edit_djbh->text());
}

TForm_buhuo_nbplth_jj::TForm_buhuo_nbplth_jj(QWidget *parent) : Window(Form_buhuo_nbplth_jj, parent)
{
    setupList(internalReturnGoodsMember());
}

void TForm_buhuo_nbplth_jj::reportPrepared(report::Report &r)
{
    setFigures(r, member().config.kind, Edit_djbh->text());
    // var_pp is the current variety text passed through nameOf.
    r.setVariable(QStringLiteral("var_pp"), optical::nameOf(ComboBox_cp->currentText()));
    r.setVariable(QStringLiteral("var_ry"), Edit_jsr->text());
}

TForm_buhuo_nbdbc_jj::TForm_buhuo_nbdbc_jj(QWidget *parent) : Window(Form_buhuo_nbdbc_jj, parent)
{
    setupList(transferOutGoodsMember());
}

void TForm_buhuo_nbdbc_jj::reportPrepared(report::Report &r)
{
    setFigures(r, member().config.kind, Edit_djbh->text());
    r.setVariable(QStringLiteral("var_pp"), optical::nameOf(ComboBox_cp->currentText()));
}
