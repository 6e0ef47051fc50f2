#include "stock/stock_kinds.h"

namespace stock {

using bills::BatchRule;
using bills::BillKind;
using bills::GoodsList;
using bills::Numbering;

namespace {

// Internal use and internal return: a department (a customer row) that may stay empty, the handler a name.
BillKind departmentKind()
{
    BillKind k;
    k.partnerFlag = QStringLiteral("2");
    k.partnerRequired = false;
    k.partnerLabel = QStringLiteral("领用部门");
    k.addPartnerCaption = QStringLiteral("增加单位");
    k.partnerDialog = QStringLiteral("TForm_yxprovider");
    k.msgNoHandler = QStringLiteral("如果要新建订单请点“增加”按钮开始操作！");
    k.msgNoRoom = QStringLiteral("库房编号不能为空,请重新输入！");
    k.msgNoGoods = QStringLiteral("商品不能为空,请重新填写！");
    k.msgNoPrice = QStringLiteral("商品单价不能为空,请重新填写！");
    k.billNoLabel = QStringLiteral("单据编号");
    k.templateName = QStringLiteral("cgspth.frf");
    k.printPerson = QStringLiteral("操作员");
    return k;
}

} // namespace

const BillKind &internalUse()
{
    static const BillKind k = [] {
        BillKind k = departmentKind();
        k.formClass = QStringLiteral("TForm_nbly");
        k.caption = QStringLiteral("商品内部领用处理");
        k.code = k.flag = QStringLiteral("C");
        k.kclx = QStringLiteral("LY");
        k.procedure = QStringLiteral("jxc_spnbly1");
        k.listView = QStringLiteral("view_sp_nbly");
        k.title = QStringLiteral("内部领用单");
        // Only goods the room holds are offered: a line may not take more than the stock shown.
        k.goods = GoodsList::RoomStock;
        k.offeredPrice = k.takeBackPrice = QStringLiteral("jj");
        k.batch = BatchRule::Procedure;
        k.modifyMode = true;
        k.stockLimit = true;
        k.batchSummary = true;
        k.upDownMin = 1;
        k.deleteChecks = true;
        k.amountLabel = QStringLiteral("出库数量");
        k.msgBadQuantity = QStringLiteral("出库商品数量填写错误，请重新填写！");
        k.msgBadQuantityModify = QStringLiteral("商品数量填写错误，请重新填写！");
        k.msgStockShort = QStringLiteral("操作失败：出库数量大于库存数量,请重新填写！");
        k.msgDeleteCommitFailed = QStringLiteral("事物提交失败!");
        k.deletePlain = false;
        k.printDate = QStringLiteral("领用日期");
        k.printPartner = QStringLiteral("领用部门");
        return k;
    }();
    return k;
}

const BillKind &internalReturn()
{
    static const BillKind k = [] {
        BillKind k = departmentKind();
        k.formClass = QStringLiteral("TForm_nbtl");
        k.caption = QStringLiteral("商品内部退料处理");
        k.code = k.flag = QStringLiteral("3");
        k.kclx = QStringLiteral("TL");
        k.procedure = QStringLiteral("jxc_spnbtl1");
        k.listView = QStringLiteral("view_sp_nbtl");
        k.title = QStringLiteral("内部退料单");
        k.partnerLabel = QStringLiteral("退料部门");
        k.goods = GoodsList::RoomBatches;
        k.offeredPrice = QStringLiteral("jj");
        k.takeBackPrice = QStringLiteral("unit_price");
        k.batch = BatchRule::Chosen;
        k.clearHeaderOnNew = false;
        k.addCaption = QStringLiteral("增加明细");
        k.amountLabel = QStringLiteral("退料数量");
        k.msgNoAmount = QStringLiteral("退货数量不能为空,请重新填写！");
        k.msgCommitFailed = QStringLiteral("事物提交失败！");
        k.commitFailedPlain = false;
        k.printDate = QStringLiteral("退料日期");
        k.printPartner = QStringLiteral("退料单位");
        return k;
    }();
    return k;
}

const BillKind &stocktake()
{
    static const BillKind k = [] {
        BillKind k;
        k.formClass = QStringLiteral("TForm_sppd");
        k.caption = QStringLiteral("商品盘点处理");
        k.code = QStringLiteral("5");
        k.procedure = QStringLiteral("jxc_sppd1");
        k.listView = QStringLiteral("view_sp_pd");
        k.templateName = QStringLiteral("jp_thphd1.frf");
        k.title = QStringLiteral("盘点单");
        k.headerTable = QStringLiteral("pd_bill");
        k.lineTable = QStringLiteral("pd_bill_list");
        k.summaryTable = QStringLiteral("pd_bill_list_pchz");
        k.numbering = Numbering::Stocktake;
        k.headerFlag = false;
        k.partnerColumn.clear();
        k.partnerRequired = false;
        k.lineColumns = BillKind().lineColumns + QStringLiteral(", a.dspdsl, a.dsdnsl");
        k.listColumns = QStringLiteral("bill_id, room_id, total_money, sfsh, room_name AS provider_name, user_id, "
                                       "handle_man, input_date, sh_czymc");
        k.reverseColumns = {{QStringLiteral("@sp_shuliang"), QStringLiteral("dspdsl")},
                            {QStringLiteral("@dn_shuliang"), QStringLiteral("dsdnsl")}};
        // Every goods the room has a stock row of can be counted, at 0 or below too.
        k.goods = GoodsList::RoomGoods;
        k.offeredPrice = k.takeBackPrice = QStringLiteral("avg_price");
        k.batch = BatchRule::Procedure;
        k.batchSummary = true;
        k.clearHeaderOnNew = false;
        k.stockBoxName = QStringLiteral("Edit_dqkc");
        k.amountLabel = QStringLiteral("实盘数量");
        k.msgNoHandler = QStringLiteral("如果要新建订单请点“增加”按钮开始操作！");
        k.msgNoRoom = QStringLiteral("库房编号不能为空,请重新输入！");
        k.msgNoGoods = QStringLiteral("商品不能为空,请重新填写！");
        k.msgNoAmount = QStringLiteral("数量不能为空,请重新填写！");
        k.msgCommitFailed = QStringLiteral("事物提交失败！");
        k.commitFailedPlain = false;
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
        BillKind k;
        k.formClass = QStringLiteral("TForm_tiaojia");
        k.caption = QStringLiteral("商品调价处理");
        k.code = QStringLiteral("D");
        k.procedure = QStringLiteral("jxc_sptj");
        k.listView = QStringLiteral("view_sp_tj");
        k.templateName = QStringLiteral("sptjcl.frf");
        k.title = QStringLiteral("商品调价单");
        k.headerTable = QStringLiteral("tj_bill");
        k.lineTable = QStringLiteral("tj_bill_list");
        k.summaryTable.clear();
        k.numbering = Numbering::PriceChange;
        k.headerFlag = false;
        k.partnerColumn.clear();
        k.partnerRequired = false;
        k.roomRequired = false;
        k.lineColumns = QStringLiteral("a.amount, a.unit_price, '' AS unit, a.fact_money, '' AS pcbh, '' AS cbhsfs, "
                                       "a.note, a.tjq_unit_price, a.tjq_money, a.tjh_money");
        k.listColumns = QStringLiteral("bill_id, '' AS room_id, total_money, sfsh, piwen_id AS provider_name, user_id, "
                                       "handle_man, input_date, sh_czymc");
        k.reverseColumns = {{QStringLiteral("@tjq_unit_price"), QStringLiteral("tjq_unit_price")}};
        // Batch-costed goods keep the cost of each batch: they are never offered.
        k.goods = GoodsList::AverageCatalogue;
        k.offeredPrice = QStringLiteral("avg_price");
        k.takeBackPrice = QStringLiteral("unit_price");
        k.batch = BatchRule::Procedure;
        k.upDownMin = 0;
        k.amountLabel = QStringLiteral("库存数量");
        k.msgNoHandler = QStringLiteral("如果要新建订单请点“增加”按钮开始操作！");
        k.msgNoGoods = QStringLiteral("商品不能为空,请重新填写！");
        k.msgNoAmount = QStringLiteral("退货数量不能为空,请重新填写！");
        k.msgNoPrice = QStringLiteral("商品单价不能为空,请重新填写！");
        k.msgCommitFailed = QStringLiteral("事物提交失败！");
        k.commitFailedPlain = false;
        k.deletePlain = false;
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
        BillKind k;
        k.formClass = QStringLiteral("TForm_zbd");
        k.roomAdd = true;
        k.caption = QStringLiteral("商品直拨单");
        k.code = k.flag = QStringLiteral("B");
        k.kclx = QStringLiteral("ZB");
        k.procedure = QStringLiteral("jxc_spzbd1");
        k.listView = QStringLiteral("view_sp_zbd");
        k.templateName = QStringLiteral("jp_rk1.frf");
        k.title = QStringLiteral("直拨单");
        k.partnerFlag = QStringLiteral("1");
        k.goods = GoodsList::Catalogue;
        k.offeredPrice = k.takeBackPrice = QStringLiteral("jj");
        k.batch = BatchRule::Generated;
        k.summaryTable.clear();
        k.deleteChecks = true;
        k.roomLabel = QStringLiteral("进货仓库");
        k.partnerLabel = QStringLiteral("供应商");
        k.amountLabel = QStringLiteral("入库数量");
        k.addPartnerCaption = QStringLiteral("增加单位");
        k.partnerDialog = QStringLiteral("TForm_ghsxx");
        k.msgNoHandler = QStringLiteral("如果要新建订单请点“增加”按钮开始操作！");
        k.msgNoRoom = QStringLiteral("库房名称不能为空,请重新输入");
        k.msgNoPartner = QStringLiteral("供货单位不能为空,请重新输入");
        k.msgNoGoods = QStringLiteral("产品不能为空,请重新填写");
        k.msgNoAmount = QStringLiteral("订货数量不能为空,请重新填写");
        k.msgNoPrice = QStringLiteral("订货单价不能为空,请重新填写");
        k.msgCommitFailed = k.msgDeleteCommitFailed = QStringLiteral("事物提交失败!");
        k.commitFailedPlain = false;
        k.deletePlain = false;
        k.printDate = QStringLiteral("直拨日期");
        k.printPartner = QStringLiteral("供应商");
        k.printPerson = QStringLiteral("操作员");
        k.printFactoryContacts = false;
        return k;
    }();
    return k;
}

const BillKind &warehouseTransfer()
{
    static const BillKind k = [] {
        BillKind k;
        k.formClass = QStringLiteral("TForm_dbd");
        k.caption = QStringLiteral("商品调拨处理");
        k.code = k.flag = QStringLiteral("A");
        k.kclx = QStringLiteral("DB");
        k.procedure = QStringLiteral("jxc_dbd");
        k.listView = QStringLiteral("view_sp_dbd");
        k.templateName = QStringLiteral("dbd.frf");
        k.title = QStringLiteral("调拨单");
        // The second room of the header is the receiving room, kept in roomout_id.
        k.partnerColumn = QStringLiteral("roomout_id");
        k.partnerIsRoom = true;
        k.listColumns = QStringLiteral("bill_id, room_id, total_money, sfsh, roomout_id AS provider_name, user_id, "
                                       "handle_man, input_date, sh_czymc");
        k.goods = GoodsList::RoomStock;
        // A line taken back offers the price a new line offers.
        k.offeredPrice = k.takeBackPrice = QStringLiteral("jj");
        k.batch = BatchRule::Procedure;
        k.modifyMode = true;
        k.stockLimit = true;
        k.batchSummary = true;
        k.billNoLabel = QStringLiteral("单据号");
        k.roomLabel = QStringLiteral("拨出仓库");
        k.partnerLabel = QStringLiteral("拨入仓库");
        k.amountLabel = QStringLiteral("出库数量");
        k.msgNoHandler = QStringLiteral("如果要新建订单请点“增加”按钮开始操作！");
        k.msgNoRoom = QStringLiteral("库房编号不能为空,请重新输入！");
        k.msgNoPartner = QStringLiteral("对方库房编号不能为空,请重新输入！");
        k.msgSaveNoPartner = k.msgNoPartner;
        k.msgNoGoods = QStringLiteral("商品不能为空,请重新填写！");
        k.msgNoAmount = QStringLiteral("退货数量不能为空,请重新填写！");
        k.msgNoPrice = QStringLiteral("商品单价不能为空,请重新填写！");
        k.msgBadQuantity = QStringLiteral("出库商品数量填写错误，请重新填写！");
        k.msgBadQuantityModify = QStringLiteral("商品数量填写错误，请重新填写！");
        k.msgStockShort = QStringLiteral("操作失败：出库数量大于库存数量,请重新填写！");
        k.msgCommitFailed = QStringLiteral("事物提交失败！");
        k.commitFailedPlain = false;
        k.deletePlain = false;
        k.printDate = QStringLiteral("调拨日期");
        k.printPerson = QStringLiteral("操作员");
        return k;
    }();
    return k;
}

} // namespace stock
