/*
 * Builds the bill kind descriptions, the take-over rules, the refusal texts and the SQL condition
 * of a bill's identity. lineEntryKind and salesKind give a starting kind, helpers such as
 * issueFromStock and receiveFromSupplier lay their rules over it, and each kind then assigns what
 * differs, so the last assignment to a field wins. Each public kind is a function-local static
 * built once on its first call and returned by reference; tillSale copies retailSale's object and
 * changes three fields. BillIdentity's where() and key() must stay in step: one gives the
 * placeholders, the other the values bound to them in the same order.
 */
#include "bills/bill_kind.h"

namespace bills {

namespace {

// The three sales kinds share their header: a customer, and a handler picked from the staff.
BillKind salesKind(const char *cls, const char *caption, const char *code, const char *kclx, const char *procedure,
                   const char *listView, const char *templ, const char *title)
{
    // Starts from the line-entry defaults and overwrites some of them: the msgNoHandler set by
    // lineEntryKind is replaced here. upDownMin 1 holds unless a kind assigns it afterwards, as
    // wholesaleIssue does with -10000.
    BillKind k = lineEntryKind(cls, caption, code, kclx, procedure, listView, templ, title);
    k.entry.partnerFlag = QStringLiteral("2");
    k.entry.employeeHandler = true;
    k.entry.saveDate = true;
    k.entry.clearHeaderOnNew = false;
    k.entry.upDownMin = 1;
    k.partnerLabel = QStringLiteral("顾客");
    k.handlerLabel = QStringLiteral("经手人");
    k.entry.addPartnerCaption = QStringLiteral("增加顾客");
    k.entry.partnerDialog = QStringLiteral("TForm_yxprovider");
    k.msgNoHandler = QStringLiteral("经手人不能为空，请选择输入！");
    k.entry.noHandlerFocusNew = false;
    k.msgNoPartner = QStringLiteral("顾客编号不能为空,请重新输入！");
    k.printPartner = QStringLiteral("顾客名称");
    k.entry.deletePlain = false;
    return k;
}

} // namespace

// Starts from the kind's batch section, then overwrites the four fields the kind itself decides,
// so values put into those fields of batch are never returned. headerTable "buhuo_bill" gives the
// order side, and stockCheck becomes returnStock.
BatchPostingRules KindDefinition::batchPosting() const
{
    BatchPostingRules r = batch;
    r.orderSide = headerTable == QLatin1String("buhuo_bill");
    r.kind = flag;
    r.kclx = kclx;
    r.returnStock = stockCheck;
    return r;
}

BillKind lineEntryKind(const char *cls, const char *caption, const char *code, const char *kclx, const char *procedure,
                       const char *listView, const char *templ, const char *title)
{
    BillKind k;
    k.formClass = QLatin1String(cls);
    k.caption = QString::fromUtf8(caption);
    k.code = QLatin1String(code);
    k.kclx = QLatin1String(kclx);
    // Only a kind with a movement type takes its number code as kind code. For example, code "1"
    // with kclx "RK" gives flag "1", while code "1" with kclx "" leaves flag empty.
    if (!k.kclx.isEmpty())
        k.flag = k.code;
    k.entry.procedure = QLatin1String(procedure);
    k.entry.listView = QLatin1String(listView);
    k.templateName = QLatin1String(templ);
    k.printTitle = QString::fromUtf8(title);
    // A family default that salesKind replaces with the handler refusal.
    k.msgNoHandler = QStringLiteral("如果要新建订单请点“增加”按钮开始操作！");
    k.msgNoRoom = QStringLiteral("库房编号不能为空,请重新输入！");
    k.msgNoGoods = QStringLiteral("商品不能为空,请重新填写！");
    k.msgNoPrice = QStringLiteral("商品单价不能为空,请重新填写！");
    return k;
}

// Only assigns fields, so it must run after lineEntryKind and salesKind; its RoomStock goods list
// and stockCheck stay unless a kind reassigns them later.
void issueFromStock(BillKind &k)
{
    k.entry.goods = GoodsList::RoomStock;
    k.entry.batch = BatchRule::Procedure;
    k.entry.modifyMode = true;
    k.stockCheck = true;
    k.entry.batchSummary = true;
    k.amountLabel = QStringLiteral("出库数量");
    k.entry.msgBadQuantity = QStringLiteral("出库商品数量填写错误，请重新填写！");
    k.entry.msgBadQuantityModify = QStringLiteral("商品数量填写错误，请重新填写！");
    k.entry.msgStockShort = QStringLiteral("操作失败：出库数量大于库存数量,请重新填写！");
}

// Overwrites the msgNoRoom, msgNoGoods and msgNoPrice set by lineEntryKind, so it must run after
// it. printPartner is given the same label as the partner box.
void receiveFromSupplier(BillKind &k)
{
    k.entry.partnerFlag = QStringLiteral("1");
    k.entry.offeredPrice = k.entry.takeBackPrice = QStringLiteral("jj");
    k.entry.deleteChecks = true;
    k.entry.roomAdd = true;
    k.entry.partnerDialog = QStringLiteral("TForm_ghsxx");
    k.roomLabel = QStringLiteral("进货仓库");
    k.partnerLabel = k.printPartner = QStringLiteral("供应商");
    k.amountLabel = QStringLiteral("入库数量");
    k.msgNoRoom = QStringLiteral("库房名称不能为空,请重新输入");
    k.msgNoPartner = QStringLiteral("供货单位不能为空,请重新输入");
    k.msgNoGoods = QStringLiteral("产品不能为空,请重新填写");
    k.msgNoAmount = QStringLiteral("订货数量不能为空,请重新填写");
    k.msgNoPrice = QStringLiteral("订货单价不能为空,请重新填写");
    k.entry.printFactoryContacts = false;
}

// For example, side "来源" gives "来源库房" and "来源库编号".
void nameOtherRoom(BillKind &k, const QString &side)
{
    k.partnerLabel = side + QStringLiteral("库房");
    k.partnerCodeLabel = side + QStringLiteral("库编号");
}

BillKind::Children childrenOf(const QString &stem, const QString &verb)
{
    // ownBills stays empty. For example, stem "x" gives lens "x_jp" and goods "x_jj".
    return {stem + QStringLiteral("_jp"), stem + QStringLiteral("_jj"), QStringLiteral("镜片") + verb,
            QStringLiteral("其它") + verb, {}};
}

// kclx holds the single movement type given. rooms and side keep SentHere and NamedRoom, and
// msgNoLines stays empty, so a source without lines is copied.
TakeOverRule issueTakeOver(const char *flag, const char *kclx)
{
    TakeOverRule r;
    r.flag = QLatin1String(flag);
    r.kclx = {QLatin1String(kclx)};
    r.msgEmpty = QStringLiteral("批发出库的单据号不存在,请检查!");
    r.msgAsk = QStringLiteral("请确认单据号:%1为要批发出库的单据编码,所有相关的信息将直接保存入库，确认吗？");
    r.msgMissing = QStringLiteral("批发出库的单据号:%1不存在或本单据不是出库单,入库失败,请检查!");
    r.msgOtherSource =
        QStringLiteral("批发出库的单据号:%1不是从来源库房批发出库的单据,入库失败,请检查单据号码是否正确!");
    r.msgOtherRooms = QStringLiteral("批发出库的单据号:%1不是批发给本库房的单据,入库失败,请检查单据号码是否正确!");
    r.msgTaken = QStringLiteral("批发出库的单据号:%1已经由单据%2导入,不能重复导入!");
    return r;
}

TakeOverRule transferTakeOver(const char *flag, const char *kclx)
{
    // The issue rule is copied so that flag, kclx, rooms and side are identical; only the six
    // texts change.
    TakeOverRule r = issueTakeOver(flag, kclx);
    r.msgEmpty = QStringLiteral("调拨出库的单据号不存在,请检查!");
    r.msgAsk = QStringLiteral("请确认单据号:%1为要调拨入的单据编码,所有相关的信息将直接调拨入库，确认吗？");
    r.msgMissing = QStringLiteral("调拨出库的单据号:%1不存在或本单据不是出库单,入库失败,请检查!");
    r.msgOtherSource =
        QStringLiteral("调拨出库的单据号:%1不是从来源库房调拨出库的单据,入库失败,请检查单据号码是否正确!");
    r.msgOtherRooms = QStringLiteral("调拨出库的单据号:%1不是调拨给本库房的单据,入库失败,请检查单据号码是否正确!");
    r.msgTaken = QStringLiteral("调拨出库的单据号:%1已经由单据%2导入,不能重复导入!");
    return r;
}

// A rule of its own rather than a copy of issueTakeOver: rooms is ReturnOf, while side keeps
// NamedRoom.
TakeOverRule stockInReturnTakeOver()
{
    TakeOverRule r;
    r.flag = QStringLiteral("1");
    r.kclx = {QStringLiteral("NR")};
    r.rooms = SourceRooms::ReturnOf;
    r.msgEmpty = QStringLiteral("内部采购入库的单据号不存在,请检查!");
    r.msgAsk = QStringLiteral("请确认单据号:%1为要退货的内部采购入库单编码,所有相关的信息将直接退货出库，确认吗？");
    r.msgMissing = QStringLiteral("内部采购入库单号:%1不存在或本单据不是内部采购入库单,退货失败,请检查!");
    r.msgOtherSource = QStringLiteral("内部采购入库单号:%1不是本库房入库的单据,退货失败,请检查单据号码是否正确!");
    r.msgOtherRooms =
        QStringLiteral("内部采购入库单号:%1不是本库房从源供库房入库的单据,退货失败,请检查单据号码是否正确!");
    r.msgTaken = QStringLiteral("内部采购入库单%1已经由退货单%2导入,不能重复导入!");
    return r;
}

QString BillIdentity::where(const QString &alias) const
{
    // With alias "b" and a movement type, the result is "b.bill_id = ? AND b.flag = ? AND b.kclx =
    // ?". With no alias and kindColumns false, it is "bill_id = ?".
    const QString a = alias.isEmpty() ? QString() : alias + QLatin1Char('.');
    QString sql = QStringLiteral("%1bill_id = ?").arg(a);
    if (kindColumns)
        sql += QStringLiteral(" AND %1flag = ?").arg(a);
    if (kindColumns && !kclx.isEmpty())
        sql += QStringLiteral(" AND %1kclx = ?").arg(a);
    return sql;
}

// Appends values under the same conditions and in the same order as where(), so the two must
// change together. The number is trimmed before it is bound.
QVariantList BillIdentity::key(const QString &billId) const
{
    QVariantList values{billId.trimmed()};
    if (kindColumns)
        values << flag;
    if (kindColumns && !kclx.isEmpty())
        values << kclx;
    return values;
}

// Stored values are trimmed before comparison. An empty kclx accepts any stored movement type, and
// an identity without kind columns accepts every row.
bool BillIdentity::is(const QString &storedFlag, const QString &storedKclx) const
{
    return !kindColumns || (storedFlag.trimmed() == flag && (kclx.isEmpty() || storedKclx.trimmed() == kclx));
}

// Each text trims the number it names, as key() does.
QString otherKindText(const QString &billId)
{
    return QStringLiteral("单据编号 %1 已被其他类型的单据使用").arg(billId.trimmed());
}

QString auditedChangeText() { return QStringLiteral("单据已审核,不能再修改！"); }

QString auditedDeleteText() { return QStringLiteral("单据已审核,不能删除！"); }

QString deletedBillLineText(const QString &billId)
{
    return QStringLiteral("单据“%1”已被删除,不能再增加明细！").arg(billId.trimmed());
}

QString deletedBillPaymentText(const QString &billId)
{
    return QStringLiteral("单据“%1”已被删除,无法结帐！").arg(billId.trimmed());
}

QString deletedBillSaveText(const QString &billId)
{
    return QStringLiteral("单据“%1”已被删除,不能再保存！").arg(billId.trimmed());
}

QString deletedBillAuditText(const QString &billId)
{
    return QStringLiteral("单据“%1”已被删除,不能再审核！").arg(billId.trimmed());
}

const BillKind &purchaseReceipt()
{
    // The lambda runs once, on the first call, and later calls return the same object. The
    // language guarantees that this initialization runs once even with concurrent first callers.
    static const BillKind k = [] {
        BillKind k = lineEntryKind("TForm_plstore", "商品采购入库单", "1", "RK", "jxc_cgrk1", "view_sp_cgrk", "jp_rk1.frf",
                                   "入库单");
        // Runs after lineEntryKind, so its supplier messages replace the family's; the lines below
        // then override what differs for a receipt.
        receiveFromSupplier(k);
        k.entry.addPartnerCaption = QStringLiteral("增加供方");
        // Goods sent back go on a purchase return, so a receipt takes positive quantities only.
        k.entry.msgBadQuantity = QStringLiteral("入库数量必须大于零,退货请使用采购商品退货单！");
        k.entry.numberBoxAfterDelete = true;
        k.entry.noteLeadsToGoods = true;
        k.entry.criteriaClose = true;
        k.printDate = QStringLiteral("入库日期");
        k.printPerson = QStringLiteral("入库人");
        return k;
    }();
    return k;
}

const BillKind &purchaseReturn()
{
    static const BillKind k = [] {
        // kclx "TC" is not empty, so the kind code becomes "2". Stock and batch rules are set here
        // directly rather than through issueFromStock.
        BillKind k = lineEntryKind("TForm_pltuihuo", "采购商品退货", "2", "TC", "jxc_cgth1", "view_sp_cgth", "cgspth.frf",
                                   "采购商品退货单");
        k.entry.partnerFlag = QStringLiteral("1");
        k.entry.goods = GoodsList::RoomBatches;
        k.entry.offeredPrice = k.entry.takeBackPrice = QStringLiteral("jj");
        k.entry.batch = BatchRule::Chosen;
        k.entry.modifyMode = true;
        k.stockCheck = true;
        k.entry.clearHeaderOnNew = false;
        k.billNoLabel = QStringLiteral("单据编号");
        k.partnerLabel = QStringLiteral("供应商");
        k.amountLabel = QStringLiteral("退货数量");
        k.entry.stockBoxName = QStringLiteral("Edit_current_num");
        k.entry.clearLineAfterRemove = false;
        k.entry.deleteChecks = true;
        k.entry.addPartnerCaption = QStringLiteral("增加供应商");
        k.entry.partnerDialog = QStringLiteral("TForm_ghsxx");
        k.msgNoPartner = QStringLiteral("供应商编号不能为空,请重新输入！");
        k.msgNoAmount = QStringLiteral("退货数量不能为空,请重新填写！");
        k.entry.msgBadQuantity = k.entry.msgBadQuantityModify = QStringLiteral("退货商品数量填写错误，请重新填写！");
        k.entry.msgStockShort = QStringLiteral("操作失败：退货数量大于库存数量,请重新填写！");
        k.entry.deletePlain = false;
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
        // issueFromStock runs after salesKind and applies to this kind. upDownMin -10000 puts back
        // the default that salesKind raised to 1.
        BillKind k = salesKind("TForm_plchuku", "商品批发出库处理", "6", "PF", "jxc_pfck1", "view_sp_plchuku", "cgspth.frf",
                               "批发出库单");
        issueFromStock(k);
        k.entry.offeredPrice = k.entry.takeBackPrice = QStringLiteral("bzpfj");
        k.entry.clearLineOnRemoveNo = true;
        k.entry.upDownMin = -10000;
        k.entry.msgCommitFailed = QStringLiteral("事物提交失败！");
        k.entry.commitFailedPlain = false;
        k.entry.msgDeleteCommitFailed = QStringLiteral("事物提交失败!");
        k.printDate = QStringLiteral("出库日期");
        k.printPerson = QStringLiteral("业务员");
        return k;
    }();
    return k;
}

const BillKind &retailSale()
{
    static const BillKind k = [] {
        // No later assignment to upDownMin follows, so a retail sale keeps the 1 set by salesKind.
        BillKind k = salesKind("TForm_store_xs1", "商品零售出库", "4", "LS", "jxc_spls1", "view_sp_xsck", "splsckd.frf",
                               "零售出库单");
        issueFromStock(k);
        k.entry.offeredPrice = k.entry.takeBackPrice = QStringLiteral("sj");
        k.entry.addsToLine = true;
        k.entry.addCaption = QStringLiteral("增加明细");
        k.entry.msgDeleteCommitFailed = QStringLiteral("事物提交失败!");
        k.entry.noteLeadsToGoods = true;
        k.printDate = QStringLiteral("出库日期");
        k.printPerson = QStringLiteral("操作员");
        return k;
    }();
    return k;
}

const BillKind &tillSale()
{
    static const BillKind k = [] {
        // Copies retailSale's object and calls retailSale first if it has not been built yet.
        // Every retail rule not reassigned below, the stock check included, carries over.
        BillKind k = retailSale();
        k.entry.procedure = QStringLiteral("jxc_spls_client");
        // The cashier's user code is the handler, never an employee picked from the staff.
        k.entry.employeeHandler = false;
        // A sale is audited when the counter settles it.
        k.entry.msgDeleteAudited = QStringLiteral("本单据已经自动审核，无法删除");
        return k;
    }();
    return k;
}

const BillKind &salesReturn()
{
    static const BillKind k = [] {
        // issueFromStock is not applied, so stockCheck stays false and batchPosting() gives
        // returnStock false. Goods are picked from the room's batch rows, and a line taken back
        // puts its own unit_price into the price box.
        BillKind k = salesKind("TForm_lstuihuo1", "商品销售退货", "9", "LT", "jxc_spxsth1", "view_sp_lsth", "spxsth.frf",
                               "商品销售退货单");
        k.entry.goods = GoodsList::RoomBatches;
        k.entry.offeredPrice = QStringLiteral("sj");
        k.entry.takeBackPrice = QStringLiteral("unit_price");
        k.entry.batch = BatchRule::Chosen;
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
