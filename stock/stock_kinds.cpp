/*
 * Builds each warehouse bill kind once, as a function-local static filled by a lambda, so every
 * caller shares one description that lives for the whole program and is made on first call. Each
 * kind starts from bills::lineEntryKind and then overrides fields: tables, numbering, partner
 * rules, the goods offered, the prices offered and taken back, the batch rule, labels, messages
 * and print captions. Internal use and internal return share departmentKind for their department
 * partner. The other kinds adjust the generic kind directly, and some also pass it through a
 * shared helper such as issueFromStock or receiveFromSupplier.
 */
#include "stock/stock_kinds.h"

namespace stock {

using bills::BatchRule;
using bills::BillKind;
using bills::GoodsList;
using bills::Numbering;

namespace {

// Internal use and internal return: a department (a customer row) that may stay empty, the handler a name.
BillKind departmentKind(const char *cls, const char *caption, const char *code, const char *kclx, const char *procedure,
                        const char *listView, const char *title)
{
    // All department kinds print with cgspth.frf. Only the class, caption, code, stock type,
    // procedure, list view and title come from the caller.
    BillKind k = bills::lineEntryKind(cls, caption, code, kclx, procedure, listView, "cgspth.frf", title);
    // Flag "2" is the same provider flag that StockStore::customers and customerName filter on.
    k.entry.partnerFlag = QStringLiteral("2");
    k.partnerRequired = false;
    k.partnerLabel = QStringLiteral("领用部门");
    k.entry.addPartnerCaption = QStringLiteral("增加单位");
    k.entry.partnerDialog = QStringLiteral("TForm_yxprovider");
    k.billNoLabel = QStringLiteral("单据编号");
    k.printPerson = QStringLiteral("操作员");
    return k;
}

} // namespace

const BillKind &internalUse()
{
    static const BillKind k = [] {
        // Anything assigned after issueFromStock overrides what that helper sets, so these lines
        // must stay below the call.
        BillKind k = departmentKind("TForm_nbly", "商品内部领用处理", "C", "LY", "jxc_spnbly1", "view_sp_nbly", "内部领用单");
        // Only goods the room holds are offered: a line may not take more than the stock shown.
        bills::issueFromStock(k);
        // New lines and taken-back lines both take their price from jj.
        k.entry.offeredPrice = k.entry.takeBackPrice = QStringLiteral("jj");
        k.entry.upDownMin = 1;
        k.entry.deleteChecks = true;
        k.entry.msgDeleteCommitFailed = QStringLiteral("事物提交失败!");
        k.entry.deletePlain = false;
        k.printDate = QStringLiteral("领用日期");
        k.printPartner = QStringLiteral("领用部门");
        return k;
    }();
    return k;
}

const BillKind &internalReturn()
{
    static const BillKind k = [] {
        // Unlike internal use, this kind does not call issueFromStock. Goods come from the room's
        // batches instead, and the user chooses the batch.
        BillKind k = departmentKind("TForm_nbtl", "商品内部退料处理", "3", "TL", "jxc_spnbtl1", "view_sp_nbtl", "内部退料单");
        // Overrides the department label that departmentKind set to 领用部门.
        k.partnerLabel = QStringLiteral("退料部门");
        k.entry.goods = GoodsList::RoomBatches;
        k.entry.offeredPrice = QStringLiteral("jj");
        k.entry.takeBackPrice = QStringLiteral("unit_price");
        k.entry.batch = BatchRule::Chosen;
        // The header is kept when a new bill is started.
        k.entry.clearHeaderOnNew = false;
        k.entry.addCaption = QStringLiteral("增加明细");
        k.amountLabel = QStringLiteral("退料数量");
        k.msgNoAmount = QStringLiteral("退货数量不能为空,请重新填写！");
        k.entry.msgCommitFailed = QStringLiteral("事物提交失败！");
        k.entry.commitFailedPlain = false;
        k.printDate = QStringLiteral("退料日期");
        k.printPartner = QStringLiteral("退料单位");
        return k;
    }();
    return k;
}

const BillKind &stocktake()
{
    static const BillKind k = [] {
        // The stock type argument is empty. Stocktakes use their own pd_bill tables and their own
        // numbering instead of the generic ones.
        BillKind k = bills::lineEntryKind("TForm_sppd", "商品盘点处理", "5", "", "jxc_sppd1", "view_sp_pd", "jp_thphd1.frf",
                                          "盘点单");
        k.headerTable = QStringLiteral("pd_bill");
        k.lineTable = QStringLiteral("pd_bill_list");
        k.summaryTable = QStringLiteral("pd_bill_list_pchz");
        k.entry.numbering = Numbering::Stocktake;
        k.headerFlag = false;
        // A stocktake has no partner, only a room. The list therefore shows room_name in the
        // provider_name slot.
        k.entry.partnerColumn.clear();
        k.partnerRequired = false;
        // These two columns are appended to the generic line columns, and reverseColumns pairs
        // each of them with a parameter name.
        k.entry.lineColumns += QStringLiteral(", a.dspdsl, a.dsdnsl");
        k.entry.listColumns = QStringLiteral("bill_id, room_id, total_money, sfsh, room_name AS provider_name, user_id, "
                                             "handle_man, input_date, sh_czymc");
        k.entry.reverseColumns = {{QStringLiteral("@sp_shuliang"), QStringLiteral("dspdsl")},
                                  {QStringLiteral("@dn_shuliang"), QStringLiteral("dsdnsl")}};
        // Every goods the room has a stock row of can be counted, at 0 or below too.
        k.entry.goods = GoodsList::RoomGoods;
        k.entry.offeredPrice = k.entry.takeBackPrice = QStringLiteral("avg_price");
        k.entry.batch = BatchRule::Procedure;
        k.entry.batchSummary = true;
        k.entry.clearHeaderOnNew = false;
        // The stock box is TForm_sppd's Edit_dqkc, which holds the book quantity.
        k.entry.stockBoxName = QStringLiteral("Edit_dqkc");
        k.amountLabel = QStringLiteral("实盘数量");
        // Cleared, so this kind carries no missing-price message.
        k.msgNoPrice.clear();
        k.msgNoAmount = QStringLiteral("数量不能为空,请重新填写！");
        k.entry.msgCommitFailed = QStringLiteral("事物提交失败！");
        k.entry.commitFailedPlain = false;
        k.printDate = QStringLiteral("盘点日期");
        k.printPartner = QStringLiteral("盘点单位");
        k.printPerson = QStringLiteral("操作员");
        return k;
    }();
    return k;
}

const BillKind &priceAdjustment()
{
    static const BillKind k = [] {
        // The stock type argument is empty here as well. Price adjustments use the tj_bill tables
        // with no summary table, and neither a room nor a partner is required.
        BillKind k = bills::lineEntryKind("TForm_tiaojia", "商品调价处理", "D", "", "jxc_sptj", "view_sp_tj", "sptjcl.frf",
                                          "商品调价单");
        k.headerTable = QStringLiteral("tj_bill");
        k.lineTable = QStringLiteral("tj_bill_list");
        k.summaryTable.clear();
        k.entry.numbering = Numbering::PriceChange;
        k.headerFlag = false;
        k.entry.partnerColumn.clear();
        k.partnerRequired = false;
        k.entry.roomRequired = false;
        // This replaces the generic line columns outright. Columns that tj_bill_list lacks are
        // given as empty literals (unit, pcbh, cbhsfs), so the column set keeps the same names.
        k.entry.lineColumns = QStringLiteral("a.amount, a.unit_price, '' AS unit, a.fact_money, '' AS pcbh, '' AS cbhsfs, "
                                             "a.note, a.tjq_unit_price, a.tjq_money, a.tjh_money");
        // The list has no room, so room_id is an empty literal. The approval number piwen_id takes
        // the provider_name slot.
        k.entry.listColumns = QStringLiteral("bill_id, '' AS room_id, total_money, sfsh, piwen_id AS provider_name, "
                                             "user_id, handle_man, input_date, sh_czymc");
        k.entry.reverseColumns = {{QStringLiteral("@tjq_unit_price"), QStringLiteral("tjq_unit_price")}};
        // Batch-costed goods keep the cost of each batch: they are never offered.
        k.entry.goods = GoodsList::AverageCatalogue;
        // New lines offer avg_price, while a taken-back line restores its stored unit_price.
        k.entry.offeredPrice = QStringLiteral("avg_price");
        k.entry.takeBackPrice = QStringLiteral("unit_price");
        k.entry.batch = BatchRule::Procedure;
        k.entry.upDownMin = 0;
        k.amountLabel = QStringLiteral("库存数量");
        k.msgNoRoom.clear();
        k.msgNoAmount = QStringLiteral("退货数量不能为空,请重新填写！");
        k.entry.msgCommitFailed = QStringLiteral("事物提交失败！");
        k.entry.commitFailedPlain = false;
        k.entry.deletePlain = false;
        k.printDate = QStringLiteral("调价日期");
        k.printPartner = QStringLiteral("调价单位");
        k.printPerson = QStringLiteral("操作员");
        return k;
    }();
    return k;
}

const BillKind &directDelivery()
{
    static const BillKind k = [] {
        BillKind k = bills::lineEntryKind("TForm_zbd", "商品直拨单", "B", "ZB", "jxc_spzbd1", "view_sp_zbd", "jp_rk1.frf",
                                          "直拨单");
        // The supplier defaults come from receiveFromSupplier. The lines below then override the
        // summary table and the messages.
        bills::receiveFromSupplier(k);
        k.summaryTable.clear();
        k.entry.addPartnerCaption = QStringLiteral("增加单位");
        // Save and delete failures show the same message.
        k.entry.msgCommitFailed = k.entry.msgDeleteCommitFailed = QStringLiteral("事物提交失败!");
        k.entry.commitFailedPlain = false;
        k.entry.deletePlain = false;
        k.printDate = QStringLiteral("直拨日期");
        k.printPerson = QStringLiteral("操作员");
        return k;
    }();
    return k;
}

const BillKind &warehouseTransfer()
{
    static const BillKind k = [] {
        BillKind k = bills::lineEntryKind("TForm_dbd", "商品调拨处理", "A", "DB", "jxc_dbd", "view_sp_dbd", "dbd.frf",
                                          "调拨单");
        // The second room of the header is the receiving room, kept in roomout_id.
        k.entry.partnerColumn = QStringLiteral("roomout_id");
        k.partnerIsRoom = true;
        k.entry.listColumns = QStringLiteral("bill_id, room_id, total_money, sfsh, roomout_id AS provider_name, user_id, "
                                             "handle_man, input_date, sh_czymc");
        bills::issueFromStock(k);
        // A line taken back offers the price a new line offers.
        k.entry.offeredPrice = k.entry.takeBackPrice = QStringLiteral("jj");
        k.roomLabel = QStringLiteral("拨出仓库");
        k.partnerLabel = QStringLiteral("拨入仓库");
        // Both missing-partner checks show the same message.
        k.msgNoPartner = k.entry.msgSaveNoPartner = QStringLiteral("对方库房编号不能为空,请重新输入！");
        k.msgNoAmount = QStringLiteral("退货数量不能为空,请重新填写！");
        k.entry.msgCommitFailed = QStringLiteral("事物提交失败！");
        k.entry.commitFailedPlain = false;
        k.entry.deletePlain = false;
        k.printDate = QStringLiteral("调拨日期");
        k.printPerson = QStringLiteral("操作员");
        return k;
    }();
    return k;
}

} // namespace stock
