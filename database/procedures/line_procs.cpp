// The line procedures of store bills: one call posts ("0") or reverses ("1") the line of one goods on one bill,
// moving stock through StockLedger, and keeps the bill's lines, batch summaries and totals.
#include "database/procedures/sql_binding.h"
#include "database/procedures/line_common.h"
#include "database/procedures/procedures.h"
#include "database/procedures/bill_moments.h"
#include "database/procedures/movement_types.h"
#include "database/records/bill.h"

namespace procedures {

namespace {

using namespace lines;
using db::Decimal;
using db::ParamDecl;
using db::ParamDir;
using db::ParamKind;
using stock::MoveKey;
using stock::Portion;

enum class Move { Receipt, ChosenIssue, FifoIssue, Return, PassThrough, Transfer };
enum class Partner { Supplier, Customer, TillCustomer, Department, SupplierAndReceiver, Rooms };

// A line procedure: its movement type, whose kind code its bills carry (movement_types.h), and how it posts.
struct Kind {
    const char *name, *flag, *kclx;
    Move move;
    bool replaceAll; // replace key: every line of the goods (else the line of the goods and batch)
    bool summary;    // keeps store_bill_list_pchz
    Partner partner;
};

Kind lineProc(const char *name, const char *kclx, Move move, bool replaceAll, bool summary, Partner partner)
{
    return {name, movement::kindCodeOf(QLatin1String(kclx)), kclx, move, replaceAll, summary, partner};
}

const Kind kKinds[] = {
    lineProc("jxc_cgrk1", "RK", Move::Receipt, true, false, Partner::Supplier),
    lineProc("jxc_cgth1", "TC", Move::ChosenIssue, false, false, Partner::Supplier),
    lineProc("jxc_pfck1", "PF", Move::FifoIssue, true, true, Partner::Customer),
    lineProc("jxc_spls1", "LS", Move::FifoIssue, true, true, Partner::Customer),
    lineProc("jxc_spxsth1", "LT", Move::Return, false, false, Partner::Customer),
    lineProc("jxc_spnbly1", "LY", Move::FifoIssue, true, true, Partner::Department),
    lineProc("jxc_spnbtl1", "TL", Move::Return, false, false, Partner::Department),
    lineProc("jxc_spzbd1", "ZB", Move::PassThrough, true, false, Partner::SupplierAndReceiver),
    lineProc("jxc_dbd", "DB", Move::Transfer, true, true, Partner::Rooms),
    lineProc("jxc_spls_client", "LS", Move::FifoIssue, true, true, Partner::TillCustomer),
};

const QString kWalkIn = QStringLiteral("200000001");

// The bill's header row, locked for the rest of the transaction: kind, movement type, rooms, audit and date. A
// stored date that is no moment leaves the date invalid (a post refuses it with the stored text).
std::optional<bills::BillHeader> lockHeader(const QSqlDatabase &c, const QString &billId)
{
    sql::Query q(c, QStringLiteral("SELECT flag, kclx, room_id, roomout_id, sh_czybh, input_date FROM store_bill "
                                  "WHERE bill_id = ?") + db::dialect::forUpdate(db::engineOf(c)));
    q.add(billId);
    q.exec();
    if (!q.next())
        return std::nullopt;
    bills::BillHeader h;
    h.billNo = billId;
    h.flag = q.value(0).toString();
    h.kclx = q.value(1).toString();
    h.roomId = q.value(2).toString().trimmed();
    h.otherRoomId = q.value(3).toString().trimmed();
    h.audited = !q.value(4).toString().trimmed().isEmpty();
    h.setDateText(stock::normTsOpt(q.value(5).toString()).value_or(QString()));
    return h;
}

// The lines of a goods on the bill (batch and quantity), in batch order.
QList<bills::BillLine> linesOf(const QSqlDatabase &c, const QString &billId, const QString &goods)
{
    sql::Query q(c, QStringLiteral("SELECT pcbh, amount FROM store_bill_list WHERE bill_id = ? AND material_id = ? "
                                  "ORDER BY pcbh"));
    q.add(billId).add(goods);
    q.exec();
    QList<bills::BillLine> out;
    while (q.next()) {
        bills::BillLine l;
        l.materialId = goods;
        l.pcbh = q.value(0).toString();
        l.amount = Decimal::fromVariant(q.value(1));
        out << l;
    }
    return out;
}

void removeLine(stock::StockLedger &led, const QString &billId, const QString &goods, const QString &pcbh)
{
    led.reverse(MoveKey{QStringLiteral("S"), billId, goods, pcbh});
    led.flush();
    sql::exec(led.db(), QStringLiteral("DELETE FROM store_bill_list WHERE bill_id = ? AND material_id = ? AND pcbh = ?"),
             {billId, goods, pcbh});
}

void insertLine(stock::StockLedger &led, const QString &billId, const QString &goods, const QString &pcbh,
                Decimal amount, Decimal price, const QString &unit, Decimal cost, QList<PostedLine> &written)
{
    const Decimal money = stock::mulR2(amount, price);
    written << PostedLine{amount, money, cost, price, unit, pcbh};
    const Decimal cbPrice = amount.isZero() ? Decimal() : stock::divR4(cost, amount);
    led.write(QStringLiteral("INSERT INTO store_bill_list (bill_id, material_id, amount, unit_price, unit, fact_money, "
                            "total_money, pcbh, cbhsfs, note, cb_price, cb_money) "
                            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, '', ?, ?)"),
             {billId, goods, amount.toVariant(), price.toVariant(), unit, money.toVariant(), money.toVariant(), pcbh,
              led.cbhsfs(goods), cbPrice.toVariant(), cost.toVariant()});
}

void storeLine(db::ProcCall &call, const Kind &kind)
{
    const QSqlDatabase c = call.db();
    const bool till = kind.partner == Partner::TillCustomer;
    const bool hasRoomOut = kind.partner == Partner::SupplierAndReceiver || kind.partner == Partner::Rooms;
    const QString billId = param(call, "@bill_id");
    const QString room = param(call, "@kfbm");
    QString dwbh = call.has(QStringLiteral("@dwbh")) ? param(call, "@dwbh") : QString();
    const QString roomout = hasRoomOut ? param(call, "@roomout_id") : QString();
    const QString goods = param(call, "@ycl");
    QString pcbh = param(call, "@pcbh");
    const bool post = param(call, "@flag1") == QLatin1String("0");

    requireText(call, QStringLiteral("@bill_id"));
    requireText(call, QStringLiteral("@ycl"));
    requireNum(call, QStringLiteral("@shuliang"));
    if (post) {
        requireText(call, QStringLiteral("@kfbm"));
        requireNum(call, QStringLiteral("@jj"));
        if (kind.partner == Partner::Supplier || kind.partner == Partner::Customer
            || kind.partner == Partner::SupplierAndReceiver)
            requireText(call, QStringLiteral("@dwbh"));
        if (hasRoomOut)
            requireText(call, QStringLiteral("@roomout_id"));
    }
    const Decimal qty = call.num(QStringLiteral("@shuliang"));
    const Decimal price = call.num(QStringLiteral("@jj"));

    // Locks: the header, then the goods. The goods lock is taken last, once the header is checked or written, so
    // that workstations posting the goods wait on each other for no more than the stock read and the writes.
    std::optional<bills::BillHeader> h = lockHeader(c, billId);
    bool created = false; // a new bill has no lines yet
    stock::StockLedger led(c);
    led.deferWrites();

    if (h) {
        if (h->flag != QLatin1String(kind.flag) || h->kclx != QLatin1String(kind.kclx))
            fail("E11", QStringLiteral("单据编号 %1 已被其他类型的单据使用").arg(billId));
        if (h->audited)
            fail("E10", QStringLiteral("单据 %1 已审核，不能再修改").arg(billId));
    } else if (!post) {
        fail("E27", QStringLiteral("单据 %1 不存在").arg(billId));
    } else {
        if (till && dwbh.isEmpty())
            dwbh = kWalkIn;
        // The room and partners the header names must exist: the insert writes the header only when they do, and
        // a refused insert has them checked one by one for the message.
        QStringList exist{QStringLiteral("EXISTS (SELECT 1 FROM storeroom WHERE room_id = ?)")};
        QVariantList existParams{room};
        const auto partner = [&](const QString &id, const char *flag) {
            exist << QStringLiteral("EXISTS (SELECT 1 FROM provider WHERE provider_id = ? AND flag = ?)");
            existParams << id << QString::fromLatin1(flag);
        };
        const auto checkAll = [&] {
            checkRoom(c, room);
            switch (kind.partner) {
            case Partner::Supplier:
                checkPartner(c, dwbh, "1");
                break;
            case Partner::Customer:
            case Partner::TillCustomer:
                checkPartner(c, dwbh, "2");
                break;
            case Partner::Department:
                if (!dwbh.isEmpty())
                    checkPartner(c, dwbh, "2");
                break;
            case Partner::SupplierAndReceiver:
                checkPartner(c, dwbh, "1");
                checkPartner(c, roomout, "2");
                break;
            case Partner::Rooms:
                checkRoom(c, roomout);
                if (roomout == room)
                    fail("E19", QStringLiteral("调出库房与调入库房不能相同"));
                break;
            }
        };
        switch (kind.partner) {
        case Partner::Supplier:
            partner(dwbh, "1");
            break;
        case Partner::Customer:
        case Partner::TillCustomer:
            partner(dwbh, "2");
            break;
        case Partner::Department:
            if (!dwbh.isEmpty())
                partner(dwbh, "2");
            break;
        case Partner::SupplierAndReceiver:
            partner(dwbh, "1");
            partner(roomout, "2");
            break;
        case Partner::Rooms:
            if (roomout == room)
                checkAll(); // E04 for an unknown room, else E19
            exist << QStringLiteral("EXISTS (SELECT 1 FROM storeroom WHERE room_id = ?)");
            existParams << roomout;
            break;
        }
        if (kind.partner == Partner::Rooms)
            dwbh.clear();
        // A till sale is dated by the server's clock, read by the insert itself.
        const QString dateValue = till ? db::dialect::serverNow(db::engineOf(c)) : QStringLiteral("?");
        QVariantList params{billId, QString::fromLatin1(kind.flag), QString::fromLatin1(kind.kclx), room,
                            hasRoomOut ? QVariant(roomout) : QVariant(), dwbh, param(call, "@jsr"),
                            param(call, "@user_id"), param(call, "@note"), param(call, "@zhaiyao")};
        if (!till)
            params << stock::NormTs(param(call, "@input_date"));
        params << (till ? QVariant(param(call, "@pos_id")) : QVariant())
               << (till ? QVariant(param(call, "@pos_mac")) : QVariant());
        const auto insert = [&] {
            return insertHeader(
                c,
                QStringLiteral("INSERT INTO store_bill (bill_id, flag, kclx, room_id, roomout_id, provide_id, handle_man, "
                               "user_id, note, zhaiyao, input_date, total_money, jzflag, jzbfje, wjzbfje, pos_id, "
                               "pos_mac) SELECT ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, %1, 0, '0', 0, 0, ?, ? WHERE %2 "
                               "RETURNING input_date")
                    .arg(dateValue, exist.join(QStringLiteral(" AND "))),
                params + existParams, billId);
        };
        QVariant stored = insert();
        if (!stored.isValid()) {
            checkAll();
            stored = insert(); // each exists now: one came into being after the insert looked
            if (!stored.isValid()) {
                checkAll();
                fail("E04", QStringLiteral("库房 %1 不存在").arg(room));
            }
        }
        const QString date = stored.toString();
        h = bills::BillHeader();
        h->billNo = billId;
        h->flag = QString::fromLatin1(kind.flag);
        h->kclx = QString::fromLatin1(kind.kclx);
        h->roomId = room;
        h->otherRoomId = roomout;
        h->setDateText(date);
        created = true;
    }
    led.lockGoods(goods);
    const bool batch = led.isBatch(goods);
    QList<PostedLine> written; // the line rows a post writes

    if (post) {
        if (room != h->roomId)
            fail("E12", QStringLiteral("单据 %1 的库房是 %2，不能按库房 %3 过账").arg(billId, h->roomId, room));
        if (qty <= Decimal())
            fail("E07", QStringLiteral("数量必须大于零"));
        if (price < Decimal())
            fail("E08", QStringLiteral("单价不能为负数"));
        if (!h->date.isValid())
            fail("E20", QStringLiteral("日期“%1”无效（单据 %2）")
                            .arg(db::scalar(c, QStringLiteral("SELECT input_date FROM store_bill WHERE bill_id = ?"),
                                            {billId})
                                     .toString(),
                                 billId));
        const QString moment = h->moment().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        const QString kclx = QString::fromLatin1(kind.kclx);
        const QString unit = param(call, "@unit").isEmpty() ? led.unit(goods) : param(call, "@unit");
        const MoveKey base{QStringLiteral("S"), billId, goods, QString()};
        if (!batch)
            pcbh.clear();

        // The lines this post replaces go back to stock first.
        QString replacedBatch;
        if (kind.replaceAll) {
            const QList<bills::BillLine> old = created ? QList<bills::BillLine>() : linesOf(c, billId, goods);
            if (!old.isEmpty())
                replacedBatch = old.first().pcbh;
            for (const bills::BillLine &l : old)
                removeLine(led, billId, goods, l.pcbh);
        }
        // A return without batch takes its batch first, so the line it replaces is the one of that batch.
        if (kind.move == Move::Return && batch && pcbh.isEmpty())
            pcbh = led.returnBatch(goods, room, pcbh);
        if (!kind.replaceAll) {
            for (const bills::BillLine &l : created ? QList<bills::BillLine>() : linesOf(c, billId, goods))
                if (l.pcbh == pcbh)
                    removeLine(led, billId, goods, l.pcbh);
        }
        // The batch must exist on the stock the replace left: a replaced line may have held its last movement.
        if (kind.move == Move::Return && batch)
            pcbh = led.returnBatch(goods, room, pcbh);

        switch (kind.move) {
        case Move::Receipt:
        case Move::PassThrough: {
            QString b;
            if (batch) {
                const QString wanted = !replacedBatch.isEmpty() ? replacedBatch
                                       : !pcbh.isEmpty()        ? pcbh
                                                                : stock::StockLedger::generatedBatch(moment);
                b = led.receiptBatch(goods, wanted, price);
            }
            MoveKey mk = base;
            mk.linePcbh = b;
            const Portion p = kind.move == Move::Receipt ? led.receive(mk, kclx, moment, room, b, qty, price)
                                                         : led.passThrough(mk, kclx, moment, room, b, qty, price);
            insertLine(led, billId, goods, b, qty, price, unit, p.cost, written);
            break;
        }
        case Move::ChosenIssue: {
            if (batch && (pcbh.isEmpty() || !led.batchCost(goods, pcbh)))
                fail("E15", QStringLiteral("商品 %1 的批次“%2”不存在").arg(goods, pcbh));
            MoveKey mk = base;
            mk.linePcbh = pcbh;
            const QList<Portion> ps = led.issue(mk, false, kclx, moment, room, qty, pcbh);
            insertLine(led, billId, goods, pcbh, qty, price, unit, ps.first().cost, written);
            break;
        }
        case Move::FifoIssue:
        case Move::Transfer: {
            const QList<Portion> ps = kind.move == Move::FifoIssue
                                          ? led.issue(base, true, kclx, moment, room, qty)
                                          : led.transfer(base, true, kclx, moment, room, h->otherRoomId, qty);
            for (const Portion &p : ps)
                insertLine(led, billId, goods, p.pcbh, p.qty, price, unit, p.cost, written);
            break;
        }
        case Move::Return: {
            MoveKey mk = base;
            mk.linePcbh = pcbh;
            const Decimal cost = led.costIn(goods, kclx, room, pcbh, price);
            const Portion p = led.receive(mk, kclx, moment, room, pcbh, qty, cost);
            insertLine(led, billId, goods, pcbh, qty, price, unit, p.cost, written);
            break;
        }
        }
    } else {
        // Which rows a reversal removes: the window passes either one line row or the goods' summary row.
        const QList<bills::BillLine> lines = linesOf(c, billId, goods);
        if (!batch)
            pcbh.clear();
        if (lines.isEmpty())
            fail("E13", QStringLiteral("单据 %1 中没有商品 %2（批次“%3”）的明细").arg(billId, goods, pcbh));
        const QString changed = QStringLiteral("单据 %1 中商品 %2 的明细已被修改，请重新查询后再操作").arg(billId, goods);
        QStringList take;
        if (!pcbh.isEmpty()) {
            auto it = std::find_if(lines.begin(), lines.end(), [&](const bills::BillLine &l) { return l.pcbh == pcbh; });
            if (it == lines.end())
                fail("E13", QStringLiteral("单据 %1 中没有商品 %2（批次“%3”）的明细").arg(billId, goods, pcbh));
            if (it->amount != qty)
                fail("E14", changed);
            take << pcbh;
        } else {
            Decimal sum;
            for (const bills::BillLine &l : lines)
                sum += l.amount;
            if (sum == qty) {
                for (const bills::BillLine &l : lines)
                    take << l.pcbh;
            } else {
                int n = 0;
                for (const bills::BillLine &l : lines)
                    if (l.pcbh.isEmpty() && l.amount == qty)
                        ++n;
                if (n != 1)
                    fail("E14", changed);
                take << QString(QLatin1String(""));
            }
        }
        for (const QString &p : take)
            removeLine(led, billId, goods, p);
    }

    if (kind.summary)
        writeStoreSummary(led, billId, goods, post && kind.replaceAll ? &written : nullptr);
    writeStoreTotals(led, billId, goods, written);
    led.refresh(goods);
    call.setOut(QStringLiteral("@current_num"), 0);
}

ParamDecl text(const char *name, int size) { return ParamDecl{QString::fromLatin1(name), ParamKind::Text, ParamDir::In, size}; }
ParamDecl num(const char *name, bool required = false)
{
    ParamDecl d{QString::fromLatin1(name), ParamKind::Float, ParamDir::In, 50};
    d.required = required;
    return d;
}
ParamDecl out(const char *name) { return ParamDecl{QString::fromLatin1(name), ParamKind::Integer, ParamDir::Out, 50}; }

QList<ParamDecl> standardParams()
{
    return {text("@bill_id", 50), text("@kfbm", 50),    text("@dwbh", 30),     text("@jsr", 30),
            text("@user_id", 30), text("@note", 200),   text("@zhaiyao", 200), text("@input_date", 30),
            text("@ycl", 50),     num("@shuliang", true), num("@jj"),          text("@unit", 30),
            text("@pcbh", 30),    text("@cbhsfs", 30),  text("@flag1", 50),    out("@current_num")};
}

QList<ParamDecl> paramsOf(const Kind &k)
{
    const QString name = QString::fromLatin1(k.name);
    if (name == QLatin1String("jxc_spzbd1"))
        return {text("@bill_id", 50), text("@kfbm", 50),    text("@roomout_id", 50), text("@dwbh", 30),
                text("@jsr", 30),     text("@user_id", 30), text("@note", 200),      text("@zhaiyao", 200),
                text("@input_date", 30), text("@ycl", 50),  num("@shuliang", true),  num("@jj"),
                text("@unit", 30),    text("@pcbh", 30),    text("@cbhsfs", 30),     text("@flag1", 50),
                out("@current_num")};
    if (name == QLatin1String("jxc_dbd"))
        return {text("@bill_id", 50), text("@kfbm", 50),     text("@roomout_id", 30), text("@jsr", 30),
                text("@user_id", 30), text("@note", 200),    text("@zhaiyao", 200),   text("@input_date", 30),
                text("@ycl", 50),     num("@shuliang", true), num("@jj"),             text("@unit", 30),
                text("@pcbh", 30),    text("@cbhsfs", 30),   text("@flag1", 50),      out("@current_num")};
    if (name == QLatin1String("jxc_spls_client")) {
        QList<ParamDecl> p = {text("@bill_id", 50), text("@kfbm", 50),    text("@dwbh", 30),
                              text("@jsr", 30),     text("@user_id", 30), text("@note", 200),
                              text("@zhaiyao", 200), text("@pos_id", 30), text("@pos_mac", 50),
                              text("@ycl", 50),     num("@shuliang", true), num("@jj"),
                              text("@unit", 30),    text("@pcbh", 30),    text("@cbhsfs", 30),
                              text("@flag1", 50),   out("@current_num")};
        p[10].size = 0;
        p[11].size = 0;
        p[16].size = 0;
        return p;
    }
    return standardParams();
}

} // namespace

void registerStoreLineProcs()
{
    for (const Kind &k : kKinds)
        db::registerProc(QString::fromLatin1(k.name), paramsOf(k), [&k](db::ProcCall &call) { storeLine(call, k); });
}

} // namespace procedures
