#include "optical/bill_head.h"
#include "database/schema/schema.h"
#include "bills/stored_bill.h"
#include "optical/posting.h"
#include "platform/db/db.h"
#include "platform/grid/dataset.h"

namespace optical {

namespace {

const QString kInfo = QStringLiteral("信息提示");
const QString kInfoColon = QStringLiteral("信息提示：");
const QString kDuplicate = QStringLiteral("可能有重复单号已经存在，主单保存失败,请重新操作!");
const QString kNotStored = QStringLiteral("单据编号不存在,请检查！");

// A trimmed text, bound as an empty text (never NULL) when it is empty.
QString txt(const QString &s)
{
    const QString t = s.trimmed();
    return t.isEmpty() ? QString(QLatin1String("")) : t;
}

} // namespace

bills::BillKind headKind(const char *cls, const char *caption, const char *flag, const char *kclx, const char *templ,
                         const QString &amountLabel)
{
    bills::BillKind k;
    k.formClass = QLatin1String(cls);
    k.caption = QString::fromUtf8(caption);
    k.code = k.flag = QLatin1String(flag);
    k.kclx = QLatin1String(kclx);
    k.templateName = QLatin1String(templ);
    k.posting = bills::Posting::LinesRecount;
    k.roomLabel = QStringLiteral("库房名称");
    k.partnerLabel = QStringLiteral("供货单位");
    k.amountLabel = amountLabel;
    k.msgNoHandler = QStringLiteral("经手人不能为空,请重新输入");
    k.msgNoRoom = QStringLiteral("库房名称不能为空,请重新输入");
    k.msgNoGoods = QStringLiteral("产品不能为空,请重新填写");
    k.msgNoAmount = k.amountLabel + QStringLiteral("不能为空,请重新填写");
    k.msgNoPrice = k.priceLabel + QStringLiteral("不能为空,请重新填写");
    return k;
}

bills::BillKind orderKind(const char *cls, const char *caption, const QString &flag, const char *templ,
                          const QString &amountLabel)
{
    bills::BillKind k = headKind(cls, caption, "", "", templ, amountLabel);
    k.code = k.flag = flag;
    k.posting = bills::Posting::LinesOnly;
    k.headerTable = QStringLiteral("buhuo_bill");
    k.lineTable = QStringLiteral("buhuo_bill_list");
    k.summaryTable.clear();
    k.head.money = bills::MoneyBox::None;
    k.head.saveHeader = false;
    return k;
}

const bills::BillKind &productReceipt()
{
    static const bills::BillKind k = [] {
        bills::BillKind k = headKind("TForm_store", "产品入库单", "1", "CR", "yxrkd.frf");
        k.head.batch = bills::BatchButtons::Hidden;
        return k;
    }();
    return k;
}

const bills::BillKind &shipmentReceipt()
{
    static const bills::BillKind k = [] {
        bills::BillKind k = headKind("TForm_cjzf2", "厂家直发2", "1", "CR", "jp_rk1.frf");
        k.head.pickerPrice = true;
        k.head.saveHeader = false;
        k.head.batch = bills::BatchButtons::Receipt;
        k.head.classPrint = true;
        k.head.powerColumns = true;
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
        k.head.batch = bills::BatchButtons::Order;
        k.head.classPrint = true;
        k.head.powerColumns = true;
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
        k.head.money = bills::MoneyBox::Total;
        k.head.exchangeState = true;
        k.stockCheck = true;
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
        k.head.partner = false;
        k.stockCheck = true;
        k.head.roomGoods = true;
        k.head.pickerPrice = true;
        k.head.lineGroup = QStringLiteral("损坏单明细");
        return k;
    }();
    return k;
}

QString BillMoney::status() const
{
    const db::Decimal open = outstanding();
    if (open > db::Decimal())
        return QStringLiteral("未结清");
    if (open < db::Decimal())
        return QStringLiteral("超额付款");
    return QStringLiteral("已结清");
}

std::optional<db::Decimal> quantityOf(const QString &text)
{
    try {
        return db::Decimal::parse(text.trimmed());
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

namespace {

db::Refusal amountRefusal(const bills::BillKind &k)
{
    return db::Refusal(kInfo, k.amountLabel + QStringLiteral("必须是大于0的数字,请重新填写"),
                   QStringLiteral("Edit_cl_amount"));
}

db::Refusal priceRefusal(const bills::BillKind &k)
{
    return db::Refusal(kInfo, k.priceLabel + QStringLiteral("必须是不小于0的数字,请重新填写"),
                   QStringLiteral("Edit_cl_dj"));
}

// The line's own checks, whoever built it: a quantity above 0 and a price not below 0.
void checkLine(const bills::BillKind &k, const bills::BillLine &l)
{
    if (l.amount <= db::Decimal())
        throw amountRefusal(k);
    if (l.unitPrice < db::Decimal())
        throw priceRefusal(k);
}

} // namespace

bills::BillLine typedLine(const bills::BillKind &kind, const QString &materialId, const QString &unit, const QString &note,
                          const QString &amount, const QString &price)
{
    const auto qty = quantityOf(amount);
    if (!qty)
        throw amountRefusal(kind);
    const auto unitPrice = quantityOf(price);
    if (!unitPrice)
        throw priceRefusal(kind);
    bills::BillLine l;
    l.materialId = materialId.trimmed();
    l.amount = *qty;
    l.unitPrice = *unitPrice;
    l.unit = unit.trimmed();
    l.note = note;
    checkLine(kind, l);
    return l;
}

// ---- Store ----------------------------------------------------------------------------------------------------------

QString BillHeadStore::selectHead() const
{
    // The header of this kind only, with its room and (where the kind has one) its partner.
    return QStringLiteral("SELECT h.bill_id, h.input_date, h.room_id, r.room_name, h.provide_id, %1, "
                          "h.handle_man, h.note, h.jzflag, h.total_money, h.jzbfje, h.wjzbfje, h.plbz, "
                          "h.plclass_id, h.user_id, h.roomout_id, h.roomout_bill_id, %5 FROM %2 h "
                          "LEFT JOIN storeroom r ON r.room_id = h.room_id %3 WHERE %4")
        .arg(k_.head.partner ? QStringLiteral("p.provider_name") : QStringLiteral("''"), k_.headerTable,
             k_.head.partner ? QStringLiteral("LEFT JOIN provider p ON p.provider_id = h.provide_id") : QString(),
             k_.identity().where(QStringLiteral("h")),
             // Orders are never taken over from a request.
             !k_.movesStock() ? QStringLiteral("''") : QStringLiteral("h.import_bill_id"));
}

bills::Outcome BillHeadStore::state(const QString &billNo) const
{
    return bills::billState(db_, k_.headerTable, k_.identity(), billNo);
}

bool BillHeadStore::numberTaken(const QString &billNo) const { return state(billNo) != bills::Outcome::NoBill; }

std::optional<bills::BillHeader> BillHeadStore::load(const QString &billNo) const
{
    db::Result r = db::exec(db_, selectHead(), k_.identity().key(billNo));
    if (!r.next())
        return std::nullopt;
    bills::BillHeader h;
    h.billNo = r.value(0).toString();
    h.flag = k_.flag;
    h.kclx = k_.kclx;
    h.date = bills::dayOf(r.value(1).toString());
    h.roomId = r.value(2).toString();
    h.roomName = r.value(3).toString();
    h.partnerId = r.value(4).toString();
    h.partnerName = r.value(5).toString();
    h.handler = r.value(6).toString();
    h.note = r.value(7).toString();
    // jzflag is the settlement mark, and the exchange state of an exchange bill.
    h.settled = r.value(8).toString() == QLatin1String("1");
    h.state = h.settled ? QStringLiteral("1") : QStringLiteral("0");
    h.total = db::Decimal::fromVariant(r.value(9));
    h.paid = db::Decimal::fromVariant(r.value(10));
    h.outstanding = db::Decimal::fromVariant(r.value(11));
    h.batch = r.value(12).toString() == QLatin1String("1");
    h.classCode = r.value(13).toString();
    h.userId = r.value(14).toString();
    h.otherRoomId = r.value(15).toString();
    h.sourceBill = r.value(16).toString();
    h.importBill = r.value(17).toString();
    if (k_.partnerIsRoom && !h.otherRoomId.isEmpty()) {
        // The partner of a room-partner kind is a room: its name comes from storeroom.
        h.otherRoomName =
            db::scalar(db_, QStringLiteral("SELECT room_name FROM storeroom WHERE room_id = ?"), {h.otherRoomId})
                .toString();
        h.partnerName = h.otherRoomName;
    }
    return h;
}

QString takenOverBy(const QSqlDatabase &db, const QString &billNo)
{
    return db::scalar(db,
                      QStringLiteral("SELECT bill_id FROM store_bill WHERE roomout_bill_id = ? AND bill_id <> ? "
                                     "ORDER BY id LIMIT 1"),
                      {billNo.trimmed(), billNo.trimmed()})
        .toString();
}

QString takenOverText(const QString &billNo, const QString &by)
{
    return QStringLiteral("单据") + billNo.trimmed() + QStringLiteral("已经由单据") + by +
           QStringLiteral("导入,不能删除或修改!");
}

void BillHeadStore::requireNotTakenOver(const QString &billNo) const
{
    if (!k_.movesStock())
        return;
    if (const QString by = takenOverBy(db_, billNo); !by.isEmpty())
        throw db::Refusal(kInfo, takenOverText(billNo, by));
}

bool BillHeadStore::stored(const QString &billNo) const
{
    const bills::Outcome s = state(billNo);
    return s == bills::Outcome::Done || s == bills::Outcome::Audited;
}

bool BillHeadStore::isBatch(const QString &billNo) const
{
    return db::scalar(db_,
                      QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 AND plbz = '1'")
                          .arg(k_.headerTable, k_.identity().where()),
                      k_.identity().key(billNo))
               .toInt()
           > 0;
}

QStringList BillHeadStore::list() const
{
    if (k_.partnerIsRoom)
        return roomPartnerList();
    const QString partnerJoin =
        k_.head.partner ? QStringLiteral("JOIN provider p ON p.provider_id = h.provide_id") : QString();
    QString sql = QStringLiteral("SELECT h.bill_id, r.room_name, %1, h.input_date, %2 FROM %3 h JOIN storeroom r ON "
                                 "r.room_id = h.room_id %4 WHERE h.flag = ?")
                      .arg(k_.head.partner ? QStringLiteral("p.provider_name") : QStringLiteral("''"),
                           k_.head.listImported ? QStringLiteral("CASE WHEN EXISTS (SELECT 1 FROM store_bill s WHERE "
                                                            "s.import_bill_id = h.bill_id) THEN 1 ELSE 0 END")
                                           : QStringLiteral("0"),
                           k_.headerTable, partnerJoin);
    QVariantList p{k_.flag};
    if (k_.movesStock()) {
        sql += QStringLiteral(" AND h.kclx = ?");
        p << k_.kclx;
    }
    sql += QStringLiteral(" ORDER BY h.id");
    QStringList imported, others;
    db::Result r = db::exec(db_, sql, p);
    while (r.next()) {
        const QString no = r.value(0).toString(), room = r.value(1).toString(), partner = r.value(2).toString(),
                      date = r.value(3).toString();
        QString item;
        if (!k_.head.partner)
            item = no + QLatin1Char('|') + room + QLatin1Char('/') + date;
        else if (k_.head.roomBeforePartner)
            item = no + QLatin1Char('|') + room + QLatin1Char('-') + partner + QLatin1Char('/') + date;
        else
            item = no + QLatin1Char('|') + partner + QLatin1Char('-') + room + QLatin1Char('/') + date;
        if (r.value(4).toInt() == 1)
            imported << item + QStringLiteral("|已导入");
        else
            others << item;
    }
    return imported + others;
}

void BillHeadStore::openLines(grid::Dataset *into, const QString &billNo) const
{
    into->open(db_,
               QStringLiteral("SELECT a.bill_id, a.material_id, b.material_name, b.material_no, b.p_qjds, b.p_zjds, "
                              "a.unit, b.material_unit, a.amount, a.unit_price, b.xjjg, b.phjg, b.jylsj, a.fact_money, "
                              "a.note, b.class_id FROM %1 a LEFT JOIN material_list b ON b.material_id = a.material_id "
                              "WHERE a.bill_id = ? ORDER BY a.id")
                   .arg(k_.lineTable),
               {billNo.trimmed()});
}

QStringList BillHeadStore::lineGoods(const QString &billNo) const
{
    return bills::lineGoods(db_, k_.lineTable, billNo);
}

BillMoney BillHeadStore::money(const QString &billNo) const
{
    BillMoney m;
    m.total = db::Decimal::fromVariant(
        db::scalar(db_, QStringLiteral("SELECT SUM(fact_money) FROM %1 WHERE bill_id = ?").arg(k_.lineTable),
                   {billNo.trimmed()}));
    if (k_.head.money == bills::MoneyBox::Settlement)
        m.paid = db::Decimal::fromVariant(db::scalar(
            db_, QStringLiteral("SELECT SUM(givepart_money) FROM owe_money_list WHERE bill_no = ?"), {billNo.trimmed()}));
    return m;
}

db::Decimal BillHeadStore::roomStock(const QString &roomId, const QString &materialId) const
{
    return optical::roomStock(db_, roomId, materialId.trimmed());
}

void BillHeadStore::ensureHeader(const bills::BillHeader &h, bool *inserted)
{
    *inserted = false;
    const bills::Outcome s = state(h.billNo);
    if (s == bills::Outcome::Done || s == bills::Outcome::Audited)
        return;
    // A number held by a bill of another kind is never written into.
    if (s == bills::Outcome::OtherKind)
        throw db::Refusal(kInfo, kDuplicate);
    QStringList cols{QStringLiteral("room_id"), QStringLiteral("flag"), QStringLiteral("bill_id"),
                     QStringLiteral("provide_id"), QStringLiteral("handle_man"), QStringLiteral("note"),
                     QStringLiteral("jzflag"), QStringLiteral("jzbfje"), QStringLiteral("wjzbfje"),
                     QStringLiteral("total_money"), QStringLiteral("user_id"), QStringLiteral("input_date")};
    QVariantList p{txt(h.roomId),
                   k_.flag,
                   h.billNo.trimmed(),
                   txt(h.partnerId),
                   txt(h.handler),
                   txt(h.note),
                   k_.head.exchangeState ? h.state : QStringLiteral("0"),
                   0,
                   0,
                   0,
                   txt(h.userId),
                   bills::dayText(h.date)};
    if (k_.movesStock()) {
        cols << QStringLiteral("kclx");
        p << k_.kclx;
    }
    if (k_.partnerIsRoom && k_.movesStock()) {
        cols << QStringLiteral("roomout_id") << QStringLiteral("roomout_bill_id");
        p << h.otherRoomId.trimmed() << h.sourceBill.trimmed();
    }
    const QStringList marks(cols.size(), QStringLiteral("?"));
    try {
        db::exec(db_,
                 QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                     .arg(k_.headerTable, cols.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
                 p);
    } catch (const db::Error &e) {
        if (e.kind() == db::ErrorKind::Unique)
            throw db::Refusal(kInfo, kDuplicate);
        throw;
    }
    *inserted = true;
}

void BillHeadStore::updateMoney(const QString &billNo)
{
    if (k_.head.money == bills::MoneyBox::None)
        return;
    const BillMoney m = money(billNo);
    QVariantList p;
    QString sql;
    if (k_.head.money == bills::MoneyBox::Settlement) {
        sql = QStringLiteral("UPDATE store_bill SET jzbfje = ?, wjzbfje = ?, jzflag = ?, total_money = ? WHERE ");
        p << m.paid.toVariant() << m.outstanding().toVariant()
          << (m.outstanding() > db::Decimal() ? QStringLiteral("0") : QStringLiteral("1")) << m.total.toVariant();
    } else {
        sql = QStringLiteral("UPDATE store_bill SET total_money = ? WHERE ");
        p << m.total.toVariant();
    }
    db::exec(db_, sql + k_.identity().where(), p + k_.identity().key(billNo));
}

// The bill stores' one recount: every room of each goods follows its stored lines, so a room a bill left gives its
// stock back as the room it moved to takes it.
void BillHeadStore::recount(const QStringList &goods)
{
    if (k_.movesStock())
        bills::recountGoods(db_, goods);
}

bool BillHeadStore::addLine(const bills::BillHeader &h, const bills::BillLine &l)
{
    checkHeadTexts(k_.headerTable, h.handler, h.note);
    schema::checkTextLengths(k_.lineTable, {{QStringLiteral("note"), QStringLiteral("备注"), txt(l.note)}});
    checkLine(k_, l);
    // A stored bill keeps its room: the stock is checked there.
    const auto before = load(h.billNo);
    const QString room = before ? before->roomId : h.roomId.trimmed();
    const QString goods = l.materialId.trimmed();
    if (k_.stockCheck) {
        const db::Decimal stock = roomStock(room, goods);
        if (l.amount > stock)
            throw db::Refusal(QString(),
                          QStringLiteral("*") + (before ? before->roomName : h.roomName.trimmed()) +
                              QStringLiteral("*库房现有产品库存只剩") +
                              stock.toString() + QStringLiteral(",出库数量过大，操作中止！"),
                          QStringLiteral("Edit_cl_amount"));
    }
    db::Transaction t(db_);
    if (before)
        requireNotTakenOver(h.billNo);
    bool inserted = false;
    ensureHeader(h, &inserted);
    if (!inserted && isBatch(h.billNo))
        throw db::Refusal(QString(), QStringLiteral("本单是批量入库单，无法保存"));
    if (db::scalar(db_,
                   QStringLiteral("SELECT COUNT(*) FROM %1 WHERE bill_id = ? AND material_id = ?").arg(k_.lineTable),
                   {h.billNo.trimmed(), goods})
            .toInt()
        > 0)
        throw db::Refusal(kInfoColon, QStringLiteral("本单据已经包括该产品！"), QStringLiteral("Edit_cl_name"));
    const db::Decimal money = l.money();
    db::exec(db_,
             QStringLiteral("INSERT INTO %1 (bill_id, material_id, amount, unit_price, unit, note, fact_money, "
                            "total_money) VALUES (?, ?, ?, ?, ?, ?, ?, ?)")
                 .arg(k_.lineTable),
             {h.billNo.trimmed(), goods, l.amount.toVariant(), l.unitPrice.toVariant(), txt(l.unit), txt(l.note),
              money.toVariant(), money.toVariant()});
    updateMoney(h.billNo);
    recount({goods});
    t.commit();
    return inserted;
}

void BillHeadStore::deleteLine(const QString &billNo, const QString &materialId)
{
    db::Transaction t(db_);
    if (isBatch(billNo))
        throw db::Refusal(QString(), QStringLiteral("本单是批量订购单，请到批量订购单页面删除记录!"));
    if (!stored(billNo))
        throw db::Refusal(kInfo, kNotStored, QStringLiteral("Edit_billno"));
    requireNotTakenOver(billNo);
    const int n = db::exec(db_, QStringLiteral("DELETE FROM %1 WHERE bill_id = ? AND material_id = ?").arg(k_.lineTable),
                           {billNo.trimmed(), materialId})
                      .numRowsAffected();
    if (n == 0)
        return;
    updateMoney(billNo);
    recount({materialId});
    t.commit();
}

QStringList BillHeadStore::deleteBill(const QString &billNo)
{
    const QString no = billNo.trimmed();
    db::Transaction t(db_);
    if (!stored(no))
        throw db::Refusal(kInfo, kNotStored, QStringLiteral("Edit_billno"));
    requireNotTakenOver(no);
    const QStringList goods = lineGoods(no);
    if (!k_.movesStock()) {
        for (const char *tbl : {"buhuo_bill", "buhuo_bill_list", "buhuo_jjtypetmp", "buhuo_jptypetmp", "buhuo_jpjgtmp"})
            db::exec(db_, QStringLiteral("DELETE FROM %1 WHERE bill_id = ?").arg(QLatin1String(tbl)), {no});
    } else {
        db::exec(db_, QStringLiteral("DELETE FROM store_bill WHERE ") + k_.identity().where(), k_.identity().key(no));
        db::exec(db_, QStringLiteral("DELETE FROM store_bill_list WHERE bill_id = ?"), {no});
        db::exec(db_, QStringLiteral("DELETE FROM owe_money_list WHERE bill_no = ?"), {no});
        db::exec(db_, QStringLiteral("DELETE FROM jpjgb WHERE bill_id = ?"), {no});
    }
    recount(goods);
    t.commit();
    return goods;
}

bool BillHeadStore::saveHeader(const bills::BillHeader &h)
{
    checkHeadTexts(k_.headerTable, h.handler, h.note);
    db::Transaction t(db_);
    const auto old = load(h.billNo);
    if (!old) {
        bool inserted = false;
        ensureHeader(h, &inserted);
        t.commit();
        return inserted;
    }
    if (old->roomId != txt(h.roomId) || (k_.partnerIsRoom && old->otherRoomId.trimmed() != h.otherRoomId.trimmed()))
        requireNotTakenOver(h.billNo);
    QString sets = QStringLiteral("room_id = ?, provide_id = ?, handle_man = ?, note = ?, user_id = ?, input_date = ?");
    QVariantList p{txt(h.roomId), txt(h.partnerId), txt(h.handler), txt(h.note), h.userId, bills::dayText(h.date)};
    if (k_.head.exchangeState) {
        sets += QStringLiteral(", jzflag = ?");
        p << h.state;
    }
    if (!k_.movesStock()) {
        // Orders move no stock and carry no change counter.
        db::exec(db_, QStringLiteral("UPDATE buhuo_bill SET %1 WHERE %2").arg(sets, k_.identity().where()),
                 p + k_.identity().key(h.billNo));
        t.commit();
        return false;
    }
    if (k_.partnerIsRoom) {
        sets += QStringLiteral(", roomout_id = ?");
        p << h.otherRoomId.trimmed();
    }
    // A bill that changes its room, date or exchange state moves its goods.
    db::RowStamp unread;
    bills::changeHeader(db_, k_.headerTable, k_.lineTable, k_.identity(), h.billNo, sets, p, &unread,
                        old->roomId != txt(h.roomId) || old->date != h.date
                            || (k_.head.exchangeState && old->state != h.state));
    t.commit();
    return false;
}

void BillHeadStore::saveState(const bills::BillHeader &h)
{
    db::Transaction t(db_);
    if (!stored(h.billNo))
        throw db::Refusal(kInfo, kNotStored, QStringLiteral("Edit_billno"));
    db::RowStamp unread;
    bills::changeHeader(db_, k_.headerTable, k_.lineTable, k_.identity(), h.billNo,
                        QStringLiteral("room_id = ?, provide_id = ?, handle_man = ?, jzflag = ?, note = ?, "
                                       "input_date = ?"),
                        {txt(h.roomId), txt(h.partnerId), txt(h.handler), h.state, txt(h.note), bills::dayText(h.date)},
                        &unread, true);
    t.commit();
}

// Bills of a room-partner kind whose two rooms exist: number|other room-own room/date.
QStringList BillHeadStore::roomPartnerList() const
{
    QStringList items;
    db::Result r = db::exec(db_,
                            QStringLiteral("SELECT h.bill_id, c.room_name, b.room_name, h.input_date FROM store_bill h "
                                           "JOIN storeroom b ON b.room_id = h.room_id JOIN storeroom c ON c.room_id = "
                                           "h.roomout_id WHERE h.flag = ? AND h.kclx = ? ORDER BY h.id"),
                            {k_.flag, k_.kclx});
    while (r.next())
        items << r.value(0).toString() + QLatin1Char('|') + r.value(1).toString() + QLatin1Char('-') +
                     r.value(2).toString() + QLatin1Char('/') + r.value(3).toString();
    return items;
}

void checkHeadTexts(const QString &headerTable, const QString &handler, const QString &note)
{
    schema::checkTextLengths(headerTable, {{QStringLiteral("handle_man"), QStringLiteral("经手人"), handler.trimmed()},
                                           {QStringLiteral("note"), QStringLiteral("备注"), note.trimmed()}});
}

QString billTitle(const QString &caption)
{
    return caption.endsWith(QStringLiteral("单")) ? caption : caption + QStringLiteral("单");
}

} // namespace optical
