#include "bills/bill_kind.h"

namespace bills {

namespace {

// The three sales kinds share their header: a customer, and a handler picked from the staff.
BillKind salesKind()
{
    BillKind k;
    k.partnerFlag = QStringLiteral("2");
    k.employeeHandler = true;
    k.saveDate = true;
    k.clearHeaderOnNew = false;
    k.upDownMin = 1;
    k.partnerLabel = QStringLiteral("顾客");
    k.handlerLabel = QStringLiteral("经手人");
    k.addPartnerCaption = QStringLiteral("增加顾客");
    k.partnerDialog = QStringLiteral("TForm_yxprovider");
    k.msgNoHandler = QStringLiteral("经手人不能为空，请选择输入！");
    k.noHandlerFocusNew = false;
    k.msgNoRoom = QStringLiteral("库房编号不能为空,请重新输入！");
    k.msgNoPartner = QStringLiteral("顾客编号不能为空,请重新输入！");
    k.msgNoGoods = QStringLiteral("商品不能为空,请重新填写！");
    k.msgNoPrice = QStringLiteral("商品单价不能为空,请重新填写！");
    k.printPartner = QStringLiteral("顾客名称");
    k.deletePlain = false;
    return k;
}

} // namespace

QString BillIdentity::where(const QString &alias) const
{
    const QString a = alias.isEmpty() ? QString() : alias + QLatin1Char('.');
    QString sql = QStringLiteral("%1bill_id = ?").arg(a);
    if (kindColumns)
        sql += QStringLiteral(" AND %1flag = ?").arg(a);
    if (kindColumns && !kclx.isEmpty())
        sql += QStringLiteral(" AND %1kclx = ?").arg(a);
    return sql;
}

QVariantList BillIdentity::key(const QString &billId) const
{
    QVariantList values{billId.trimmed()};
    if (kindColumns)
        values << flag;
    if (kindColumns && !kclx.isEmpty())
        values << kclx;
    return values;
}

bool BillIdentity::is(const QString &storedFlag, const QString &storedKclx) const
{
    return !kindColumns || (storedFlag.trimmed() == flag && (kclx.isEmpty() || storedKclx.trimmed() == kclx));
}

QString otherKindText(const QString &billId)
{
    return QStringLiteral("单据编号 %1 已被其他类型的单据使用").arg(billId.trimmed());
}

const BillKind &purchaseReceipt()
{
    static const BillKind k = [] {
        BillKind k;
        k.formClass = QStringLiteral("TForm_plstore");
        k.roomAdd = true;
        k.caption = QStringLiteral("商品采购入库单");
        k.code = k.flag = QStringLiteral("1");
        k.kclx = QStringLiteral("RK");
        k.procedure = QStringLiteral("jxc_cgrk1");
        k.listView = QStringLiteral("view_sp_cgrk");
        k.templateName = QStringLiteral("jp_rk1.frf");
        k.title = QStringLiteral("入库单");
        k.partnerFlag = QStringLiteral("1");
        k.goods = GoodsList::Catalogue;
        k.offeredPrice = k.takeBackPrice = QStringLiteral("jj");
        k.batch = BatchRule::Generated;
        k.roomLabel = QStringLiteral("进货仓库");
        k.partnerLabel = QStringLiteral("供应商");
        k.amountLabel = QStringLiteral("入库数量");
        k.addPartnerCaption = QStringLiteral("增加供方");
        k.partnerDialog = QStringLiteral("TForm_ghsxx");
        k.msgNoHandler = QStringLiteral("如果要新建订单请点“增加”按钮开始操作！");
        k.msgNoRoom = QStringLiteral("库房名称不能为空,请重新输入");
        k.msgNoPartner = QStringLiteral("供货单位不能为空,请重新输入");
        k.msgNoGoods = QStringLiteral("产品不能为空,请重新填写");
        k.msgNoAmount = QStringLiteral("订货数量不能为空,请重新填写");
        k.msgNoPrice = QStringLiteral("订货单价不能为空,请重新填写");
        // Goods sent back go on a purchase return, so a receipt takes positive quantities only.
        k.msgBadQuantity = QStringLiteral("入库数量必须大于零,退货请使用采购商品退货单！");
        k.printDate = QStringLiteral("入库日期");
        k.printPartner = QStringLiteral("供应商");
        k.printPerson = QStringLiteral("入库人");
        k.printFactoryContacts = false;
        k.deleteChecks = true;
        return k;
    }();
    return k;
}

const BillKind &purchaseReturn()
{
    static const BillKind k = [] {
        BillKind k;
        k.formClass = QStringLiteral("TForm_pltuihuo");
        k.caption = QStringLiteral("采购商品退货");
        k.code = k.flag = QStringLiteral("2");
        k.kclx = QStringLiteral("TC");
        k.procedure = QStringLiteral("jxc_cgth1");
        k.listView = QStringLiteral("view_sp_cgth");
        k.templateName = QStringLiteral("cgspth.frf");
        k.title = QStringLiteral("采购商品退货单");
        k.partnerFlag = QStringLiteral("1");
        k.goods = GoodsList::RoomBatches;
        k.offeredPrice = k.takeBackPrice = QStringLiteral("jj");
        k.batch = BatchRule::Chosen;
        k.modifyMode = true;
        k.stockLimit = true;
        k.clearHeaderOnNew = false;
        k.billNoLabel = QStringLiteral("单据编号");
        k.partnerLabel = QStringLiteral("供应商");
        k.amountLabel = QStringLiteral("退货数量");
        k.stockBoxName = QStringLiteral("Edit_current_num");
        k.clearLineAfterRemove = false;
        k.deleteChecks = true;
        k.addPartnerCaption = QStringLiteral("增加供应商");
        k.partnerDialog = QStringLiteral("TForm_ghsxx");
        k.msgNoHandler = QStringLiteral("如果要新建订单请点“增加”按钮开始操作！");
        k.msgNoRoom = QStringLiteral("库房编号不能为空,请重新输入！");
        k.msgNoPartner = QStringLiteral("供应商编号不能为空,请重新输入！");
        k.msgNoGoods = QStringLiteral("商品不能为空,请重新填写！");
        k.msgNoAmount = QStringLiteral("退货数量不能为空,请重新填写！");
        k.msgNoPrice = QStringLiteral("商品单价不能为空,请重新填写！");
        k.msgBadQuantity = k.msgBadQuantityModify = QStringLiteral("退货商品数量填写错误，请重新填写！");
        k.msgStockShort = QStringLiteral("操作失败：退货数量大于库存数量,请重新填写！");
        k.deletePlain = false;
        k.printDate = QStringLiteral("退货日期");
        k.printPartner = QStringLiteral("退回单位");
        k.printPerson = QStringLiteral("业务员");
        return k;
    }();
    return k;
}

const BillKind &wholesaleIssue()
{
    static const BillKind k = [] {
        BillKind k = salesKind();
        k.formClass = QStringLiteral("TForm_plchuku");
        k.caption = QStringLiteral("商品批发出库处理");
        k.code = k.flag = QStringLiteral("6");
        k.kclx = QStringLiteral("PF");
        k.procedure = QStringLiteral("jxc_pfck1");
        k.listView = QStringLiteral("view_sp_plchuku");
        k.templateName = QStringLiteral("cgspth.frf");
        k.title = QStringLiteral("批发出库单");
        k.goods = GoodsList::RoomStock;
        k.offeredPrice = k.takeBackPrice = QStringLiteral("bzpfj");
        k.batch = BatchRule::Procedure;
        k.modifyMode = true;
        k.stockLimit = true;
        k.batchSummary = true;
        k.clearLineOnRemoveNo = true;
        k.upDownMin = -10000;
        k.amountLabel = QStringLiteral("出库数量");
        k.msgBadQuantity = QStringLiteral("出库商品数量填写错误，请重新填写！");
        k.msgBadQuantityModify = QStringLiteral("商品数量填写错误，请重新填写！");
        k.msgStockShort = QStringLiteral("操作失败：出库数量大于库存数量,请重新填写！");
        k.msgCommitFailed = QStringLiteral("事物提交失败！");
        k.commitFailedPlain = false;
        k.msgDeleteCommitFailed = QStringLiteral("事物提交失败!");
        k.printDate = QStringLiteral("出库日期");
        k.printPerson = QStringLiteral("业务员");
        return k;
    }();
    return k;
}

const BillKind &retailSale()
{
    static const BillKind k = [] {
        BillKind k = salesKind();
        k.formClass = QStringLiteral("TForm_store_xs1");
        k.caption = QStringLiteral("商品零售出库");
        k.code = k.flag = QStringLiteral("4");
        k.kclx = QStringLiteral("LS");
        k.procedure = QStringLiteral("jxc_spls1");
        k.listView = QStringLiteral("view_sp_xsck");
        k.templateName = QStringLiteral("splsckd.frf");
        k.title = QStringLiteral("零售出库单");
        k.goods = GoodsList::RoomStock;
        k.offeredPrice = k.takeBackPrice = QStringLiteral("sj");
        k.batch = BatchRule::Procedure;
        k.modifyMode = true;
        k.stockLimit = true;
        k.addsToLine = true;
        k.batchSummary = true;
        k.addCaption = QStringLiteral("增加明细");
        k.amountLabel = QStringLiteral("出库数量");
        k.msgBadQuantity = QStringLiteral("出库商品数量填写错误，请重新填写！");
        k.msgBadQuantityModify = QStringLiteral("商品数量填写错误，请重新填写！");
        k.msgStockShort = QStringLiteral("操作失败：出库数量大于库存数量,请重新填写！");
        k.msgDeleteCommitFailed = QStringLiteral("事物提交失败!");
        k.printDate = QStringLiteral("出库日期");
        k.printPerson = QStringLiteral("操作员");
        return k;
    }();
    return k;
}

const BillKind &salesReturn()
{
    static const BillKind k = [] {
        BillKind k = salesKind();
        k.formClass = QStringLiteral("TForm_lstuihuo1");
        k.caption = QStringLiteral("商品销售退货");
        k.code = k.flag = QStringLiteral("9");
        k.kclx = QStringLiteral("LT");
        k.procedure = QStringLiteral("jxc_spxsth1");
        k.listView = QStringLiteral("view_sp_lsth");
        k.templateName = QStringLiteral("spxsth.frf");
        k.title = QStringLiteral("商品销售退货单");
        k.goods = GoodsList::RoomBatches;
        k.offeredPrice = QStringLiteral("sj");
        k.takeBackPrice = QStringLiteral("unit_price");
        k.batch = BatchRule::Chosen;
        k.amountLabel = QStringLiteral("退货数量");
        k.msgNoAmount = QStringLiteral("退货数量不能为空,请重新填写！");
        k.printDate = QStringLiteral("退货日期");
        k.printPartner = QStringLiteral("退货单位");
        k.printPerson = QStringLiteral("操作员");
        return k;
    }();
    return k;
}

} // namespace bills
