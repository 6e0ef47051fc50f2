/*
 * Builds the bills::BillKind values that configure the product bill window. headKind fills in what
 * every stock-moving kind shares: captions, labels, messages and lines-recount posting. orderKind
 * reshapes that start into a buhuo_bill kind that posts lines only, has no money box and saves no
 * header on its own. Each named kind function builds its value once, on its first call, in a
 * function-local static set up by a lambda. It returns a reference that stays valid for the
 * program's life. billTitle derives the printed title from a caption.
 */
#include "optical/bill_head.h"
#include "database/schema/schema.h"
#include "bills/stored_bill.h"
#include "optical/posting.h"
#include "platform/db/db.h"
#include "platform/grid/dataset.h"

namespace optical {

bills::BillKind headKind(const char *cls, const char *caption, const char *flag, const char *kclx, const char *templ,
                         const QString &amountLabel)
{
    // k starts from BillKind's own defaults, so any field not set here or by a kind keeps whatever
    // BillKind gives it.
    bills::BillKind k;
    k.formClass = QLatin1String(cls);
    k.caption = QString::fromUtf8(caption);
    // The kind code and the flag are one value here; orderKind overwrites both with its QString
    // flag.
    k.code = k.flag = QLatin1String(flag);
    k.kclx = QLatin1String(kclx);
    k.templateName = QLatin1String(templ);
    // Every head kind writes its lines and recounts the goods; orderKind switches this to
    // LinesOnly.
    k.posting = bills::Posting::LinesRecount;
    k.roomLabel = QStringLiteral("库房名称");
    k.partnerLabel = QStringLiteral("供货单位");
    k.amountLabel = amountLabel;
    k.msgNoHandler = QStringLiteral("经手人不能为空,请重新输入");
    k.msgNoRoom = QStringLiteral("库房名称不能为空,请重新输入");
    k.msgNoGoods = QStringLiteral("产品不能为空,请重新填写");
    // Built from amountLabel, so the quantity caption passed in also names the empty-quantity
    // message: 出库数量 gives 出库数量不能为空,请重新填写.
    k.msgNoAmount = k.amountLabel + QStringLiteral("不能为空,请重新填写");
    // Built from priceLabel as it stands before any kind sets its own, so a kind that changes
    // priceLabel afterwards sets msgNoPrice itself, as directOrder does.
    k.msgNoPrice = k.priceLabel + QStringLiteral("不能为空,请重新填写");
    return k;
}

bills::BillKind orderKind(const char *cls, const char *caption, const QString &flag, const char *templ,
                          const QString &amountLabel)
{
    // headKind takes the flag only as a C string, so the QString flag is passed empty here and set
    // on the next line; the movement type stays empty.
    bills::BillKind k = headKind(cls, caption, "", "", templ, amountLabel);
    k.code = k.flag = flag;
    k.posting = bills::Posting::LinesOnly;
    k.headerTable = QStringLiteral("buhuo_bill");
    k.lineTable = QStringLiteral("buhuo_bill_list");
    // A buhuo_bill kind keeps no summary table, in line with its LinesOnly posting.
    k.summaryTable.clear();
    k.head.money = bills::MoneyBox::None;
    // Without saveHeader the window builds no 保存单据 button, so an order's header is stored only
    // together with its lines.
    k.head.saveHeader = false;
    return k;
}

const bills::BillKind &productReceipt()
{
    static const bills::BillKind k = [] {
        bills::BillKind k = headKind("TForm_store", "产品入库单", "1", "CR", "yxrkd.frf");
        // Hidden makes the window create both batch buttons and then hide them, so this kind shows
        // neither.
        k.head.batch = bills::BatchButtons::Hidden;
        return k;
    }();
    return k;
}

const bills::BillKind &shipmentReceipt()
{
    static const bills::BillKind k = [] {
        bills::BillKind k = headKind("TForm_cjzf2", "厂家直发2", "1", "CR", "jp_rk1.frf");
        // The goods picker fills the unit price from the chosen product's jj value.
        k.head.pickerPrice = true;
        k.head.saveHeader = false;
        k.head.batch = bills::BatchButtons::Receipt;
        k.head.classPrint = true;
        k.head.powerColumns = true;
        // The quantity caption stays headKind's default 入库数量, but the two empty-box messages name
        // the ordered quantity and price.
        k.msgNoAmount = QStringLiteral("订货数量不能为空,请重新填写");
        k.msgNoPrice = QStringLiteral("订货单价不能为空,请重新填写");
        k.printTitle = QStringLiteral("省公司入库单");
        k.printDate = QStringLiteral("入库日期");
        k.printPerson = QStringLiteral("入库人");
        return k;
    }();
    return k;
}

const bills::BillKind &directOrder()
{
    static const bills::BillKind k = [] {
        bills::BillKind k =
            orderKind("TForm_cjzf", "厂家直发", QStringLiteral("1"), "jp_rk1.frf", QStringLiteral("订货数量"));
        // Order batch buttons open TForm_cjzf_jp and TForm_cjzf_jj, after checking any stored
        // lines.
        k.head.batch = bills::BatchButtons::Order;
        k.head.classPrint = true;
        k.head.powerColumns = true;
        // orderPrices adds three price columns to the line grid before the total.
        k.head.orderPrices = true;
        k.head.listImported = true;
        k.roomLabel = QStringLiteral("订货库房");
        k.priceLabel = QStringLiteral("订货单价");
        k.head.lineGroup = QStringLiteral("订货单明细");
        k.msgNoPrice = QStringLiteral("订货单价不能为空,请重新填写");
        k.printTitle = QStringLiteral("省公司订货单");
        k.printDate = QStringLiteral("订货日期");
        k.printPerson = QStringLiteral("订货人");
        return k;
    }();
    return k;
}

const bills::BillKind &productReturn()
{
    static const bills::BillKind k = [] {
        bills::BillKind k = headKind("TForm_outstore", "产品退货出库", "2", "CT", "yxckd.frf",
                                     QStringLiteral("出库数量"));
        k.stockCheck = true;
        k.head.roomBeforePartner = true;
        // keepLineNote puts the line note back after each added line is cleared, so consecutive
        // lines share it.
        k.head.keepLineNote = true;
        k.head.batch = bills::BatchButtons::Return;
        k.partnerLabel = QStringLiteral("原供单位");
        k.head.lineGroup = QStringLiteral("出库单明细");
        k.msgNoBillNo = QStringLiteral("单据编号不能为空,请重新输入！");
        k.msgNoHandler = QStringLiteral("经手人不能为空,请重新输入！");
        k.msgNoRoom = QStringLiteral("库房编号不能为空,请重新输入！");
        k.msgNoGoods = QStringLiteral("产品不能为空,请重新填写！");
        k.msgNoAmount = QStringLiteral("出库数量不能为空,请重新填写！");
        k.msgNoPrice = QStringLiteral("产品单价不能为空,请重新填写！");
        k.msgSaved = QStringLiteral("主单保存成功!");
        k.msgSaveFailed = QStringLiteral("主单保存失败,请重新操作!");
        // Maps each role name the window asks for through head.name to the object name this kind's
        // widget carries. Role Panel1 stays Panel1, role Panel3 becomes Panel2 and the bill list's
        // role Panel4 becomes Panel3.
        k.head.names = {{"Panel1", "Panel1"},           {"DBGridEh1", "DBGridEh1"},   {"BitBtn3", "Button1"},
                   {"BitBtn4", "Button2"},         {"Panel2", "Panel4"},         {"DBGridEh2", "DBGridEh3"},
                   {"BitBtn1", "BitBtn2"},         {"Panel3", "Panel2"},         {"DBGridEh3", "DBGridEh2"},
                   {"BitBtn7", "BitBtn3"},         {"BitBtn8", "BitBtn4"},       {"Panel4", "Panel3"},
                   {"BitBtn_query", "BitBtn_select"}, {"BitBtn9", "BitBtn_del_bill"}, {"BitBtn2", "BitBtn_save"},
                   {"Button2", "Button5"},         {"BitBtn10", "BitBtn1"}};
        return k;
    }();
    return k;
}

const bills::BillKind &exchangeBill()
{
    static const bills::BillKind k = [] {
        bills::BillKind k = headKind("TForm_thh", "调换货物单", "7", "HH", "yxrkd.frf", QStringLiteral("调换数量"));
        // A Total box together with exchangeState gives a box titled 结帐操作 that shows the total,
        // the state combo and 状态保存.
        k.head.money = bills::MoneyBox::Total;
        k.head.exchangeState = true;
        k.stockCheck = true;
        // roomGoods makes goods pickable only after a room is chosen, and adds a current-stock
        // column to the picker.
        k.head.roomGoods = true;
        k.head.roomBeforePartner = true;
        k.partnerLabel = QStringLiteral("原供货单位");
        k.head.lineGroup = QStringLiteral("调换单明细");
        k.head.materialNoTitle = QStringLiteral("材料型号");
        return k;
    }();
    return k;
}

const bills::BillKind &damageBill()
{
    static const bills::BillKind k = [] {
        bills::BillKind k = headKind("TForm_sunhuai", "产品损坏记录", "8", "SH", "yxrkd.frf", QStringLiteral("损坏数量"));
        k.head.money = bills::MoneyBox::Total;
        // Without a partner the window hides the partner row and clears the partner fields from
        // the saved header.
        k.head.partner = false;
        k.stockCheck = true;
        k.head.roomGoods = true;
        k.head.pickerPrice = true;
        k.head.lineGroup = QStringLiteral("损坏单明细");
        return k;
    }();
    return k;
}

QString billTitle(const QString &caption)
{
    // 产品入库单 is kept as it is, while 产品损坏记录 becomes 产品损坏记录单 and 厂家直发 becomes 厂家直发单.
    return caption.endsWith(QStringLiteral("单")) ? caption : caption + QStringLiteral("单");
}

} // namespace optical
