// The line procedures of store bills: one call posts ("0") or reverses ("1") the line of one goods on one bill,
// moving stock through StockLedger, and keeps the bill's lines, batch summaries and totals.
#include "database/procedures/sql_binding.h"
#include "database/procedures/line_common.h"
#include "database/procedures/procedures.h"
#include "database/procedures/bill_moments.h"
#include "database/procedures/movement_types.h"
#include "database/records/bill.h"
#include "database/records/header_row.h"
#include "database/records/partners.h"
#include "platform/db/engine_amounts.h"

namespace procedures {

namespace {

using namespace lines;
using db::Decimal;
using db::ParamDecl;
using db::ParamDir;
using db::ParamKind;
using ledger::MoveKey;
using ledger::Portion;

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

const QString &kWalkIn = records::kWalkInCustomer;

// The read of the bill's header row, locking it for the rest of the transaction: kind, movement type, rooms, audit
// and date.
db::Statement headerRead(const QSqlDatabase &c, const QString &billId)
{
    return {QStringLiteral("SELECT flag, kclx, room_id, roomout_id, sh_czybh, input_date FROM store_bill WHERE bill_id = ?")
                + db::dialect::forUpdate(db::engineOf(c)),
            sql::nvs({billId})};
}

// The header of the row headerRead read. A stored date that is no moment leaves the date invalid (a post refuses it
// with the stored text).
bills::BillHeader headerOf(const QString &billId, const QVariantList &q)
{
    bills::BillHeader h;
    h.billNo = billId;
    h.flag = q.value(0).toString();
    h.kclx = q.value(1).toString();
    h.roomId = q.value(2).toString().trimmed();
    h.otherRoomId = q.value(3).toString().trimmed();
    h.audited = !q.value(4).toString().trimmed().isEmpty();
    h.setDateText(ledger::normTsOpt(q.value(5).toString()).value_or(QString()));
    return h;
}

// The bill's header row, locked for the rest of the transaction, and its input_date as stored into *storedDate. On
// SQLite, whose transaction holds the file's write lock from its start, the goods' lines on the bill (as linesOf
// reads them) come with it into *lines.
std::optional<bills::BillHeader> lockHeader(const QSqlDatabase &c, const QString &billId, const QString &goods,
                                            std::optional<QList<bills::BillLine>> *lines, QVariant *storedDate)
{
    // On PostgreSQL the transaction's BEGIN and the call's savepoint, held until now, go in the same round trip.
    QVariantList q;
    if (db::engineOf(c) == db::Engine::PostgreSQL) {
        const QList<QVariantList> rows = db::runTogether(c, {headerRead(c, billId)}).at(0);
        if (rows.isEmpty())
            return std::nullopt;
        q = rows.first();
    } else {
        sql::Query r(c, QStringLiteral("SELECT h.flag, h.kclx, h.room_id, h.roomout_id, h.sh_czybh, h.input_date, "
                                      "l.bill_id, l.pcbh, l.amount FROM store_bill h LEFT JOIN store_bill_list l ON "
                                      "l.bill_id = h.bill_id AND l.material_id = ? WHERE h.bill_id = ? ORDER BY l.pcbh"));
        r.add(goods).add(billId);
        r.exec();
        if (!r.next())
            return std::nullopt;
        for (int i = 0; i < 6; ++i)
            q << r.value(i);
        QList<bills::BillLine> read;
        do {
            if (r.value(6).isNull())
                continue;
            bills::BillLine l;
            l.materialId = goods;
            l.pcbh = r.value(7).toString();
            l.amount = Decimal::fromVariant(r.value(8));
            read << l;
        } while (r.next());
        *lines = std::move(read);
    }
    *storedDate = q.value(5);
    return headerOf(billId, q);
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

void removeLine(ledger::StockLedger &led, const QString &billId, const QString &goods, const QString &pcbh)
{
    led.reverse(MoveKey{QStringLiteral("S"), billId, goods, pcbh});
    led.flush();
    sql::exec(led.db(), QStringLiteral("DELETE FROM store_bill_list WHERE bill_id = ? AND material_id = ? AND pcbh = ?"),
             {billId, goods, pcbh});
}

void insertLine(ledger::StockLedger &led, const QString &billId, const QString &goods, const QString &pcbh,
                Decimal amount, Decimal price, const QString &unit, Decimal cost, QList<PostedLine> &written)
{
    const Decimal money = ledger::mulR2(amount, price);
    // A line split over batches stores each batch's money, which the set must keep as the line's whole money.
    db::refuseUnkept(led.db(),
                     pcbh.isEmpty() ? QStringLiteral("本条明细的金额")
                                    : QStringLiteral("本条明细在批次“%1”中的金额").arg(pcbh),
                     money);
    written << PostedLine{amount, money, cost, price, unit, pcbh};
    const Decimal cbPrice = amount.isZero() ? Decimal() : ledger::divR4(cost, amount);
    led.write(QStringLiteral("INSERT INTO store_bill_list (bill_id, material_id, amount, unit_price, unit, fact_money, "
                            "total_money, pcbh, cbhsfs, note, cb_price, cb_money) "
                            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, '', ?, ?)"),
             {billId, goods, amount.toVariant(), price.toVariant(), unit, money.toVariant(), money.toVariant(), pcbh,
              led.cbhsfs(goods), cbPrice.toVariant(), cost.toVariant()});
}

// The parameters a line procedure needs: bill, goods and quantity always, and for a post the room, the price and
// the partners of the kind.
void requireLineParams(const db::ProcCall &call, const Kind &kind, bool post)
{
    requireText(call, QStringLiteral("@bill_id"));
    requireText(call, QStringLiteral("@ycl"));
    requireNum(call, QStringLiteral("@shuliang"));
    if (!post)
        return;
    requireText(call, QStringLiteral("@kfbm"));
    requireNum(call, QStringLiteral("@jj"));
    if (kind.partner == Partner::Supplier || kind.partner == Partner::Customer
        || kind.partner == Partner::SupplierAndReceiver)
        requireText(call, QStringLiteral("@dwbh"));
    if (kind.partner == Partner::SupplierAndReceiver || kind.partner == Partner::Rooms)
        requireText(call, QStringLiteral("@roomout_id"));
}

// A stored header takes lines of its own kind only, and none once audited.
void checkStoredHeader(const bills::BillHeader &h, const Kind &kind)
{
    if (h.flag != QLatin1String(kind.flag) || h.kclx != QLatin1String(kind.kclx))
        fail("E11", QStringLiteral("单据编号 %1 已被其他类型的单据使用").arg(h.billNo));
    if (h.audited)
        fail("E10", QStringLiteral("单据 %1 已审核，不能再修改").arg(h.billNo));
}

// The rows a new header names, checked one by one for the refusal that names the missing one: the room, the
// partners of the kind, and for a transfer the other room (not the room itself).
void checkHeaderRows(const QSqlDatabase &c, const Kind &kind, const QString &room, const QString &dwbh,
                     const QString &roomout)
{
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
}

// The conditions (and their values) under which the insert of a new header writes it: the room and the partners
// the header names exist.
void headerRowsExist(const Kind &kind, const QString &room, const QString &dwbh, const QString &roomout,
                     QStringList &exist, QVariantList &values)
{
    const QString roomExists = QStringLiteral("EXISTS (SELECT 1 FROM storeroom WHERE room_id = ?)");
    exist << roomExists;
    values << room;
    const auto partner = [&](const QString &id, const char *flag) {
        exist << QStringLiteral("EXISTS (SELECT 1 FROM provider WHERE provider_id = ? AND flag = ?)");
        values << id << QString::fromLatin1(flag);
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
        exist << roomExists;
        values << roomout;
        break;
    }
}

// The line one call posts or reverses.
struct StoreLine {
    QString billId, room, goods;
    QString pcbh;        // the batch asked for; empty for goods that are not batch-costed
    Decimal qty, price;
    bool batch = false; // the goods is batch-costed
    std::optional<QList<bills::BillLine>> stored{}; // the goods' lines on the bill, when read with the header
};

// The goods' lines on the bill, as read with the header or read now.
QList<bills::BillLine> storedLines(const QSqlDatabase &c, const StoreLine &l)
{
    return l.stored ? *l.stored : linesOf(c, l.billId, l.goods);
}

// What a post refuses before it moves anything: another room than the bill's, a quantity not above zero, a
// negative price, a bill date that is no moment.
void checkPost(const QSqlDatabase &c, const bills::BillHeader &h, const StoreLine &l)
{
    if (l.room != h.roomId)
        fail("E12", QStringLiteral("单据 %1 的库房是 %2，不能按库房 %3 过账").arg(l.billId, h.roomId, l.room));
    if (l.qty <= Decimal())
        fail("E07", QStringLiteral("数量必须大于零"));
    if (l.price < Decimal())
        fail("E08", QStringLiteral("单价不能为负数"));
    if (!h.date.isValid())
        fail("E20", QStringLiteral("日期“%1”无效（单据 %2）")
                        .arg(db::scalar(c, QStringLiteral("SELECT input_date FROM store_bill WHERE bill_id = ?"),
                                        {l.billId})
                                 .toString(),
                             l.billId));
}

// The lines a post replaces go back to stock first: every line of the goods, or the line of its batch. A return
// without batch takes its batch first, so the line it replaces is the one of that batch; the batch must then exist
// on the stock the replace left (a replaced line may have held its last movement). Returns the batch of the first
// line replaced (empty when none was).
QString replaceStoredLines(ledger::StockLedger &led, const Kind &kind, bool created, StoreLine &l)
{
    const QSqlDatabase c = led.db();
    QString replacedBatch;
    if (kind.replaceAll) {
        const QList<bills::BillLine> old = created ? QList<bills::BillLine>() : storedLines(c, l);
        if (!old.isEmpty())
            replacedBatch = old.first().pcbh;
        for (const bills::BillLine &o : old)
            removeLine(led, l.billId, l.goods, o.pcbh);
    }
    if (kind.move == Move::Return && l.batch && l.pcbh.isEmpty())
        l.pcbh = led.returnBatch(l.goods, l.room, l.pcbh);
    if (!kind.replaceAll) {
        for (const bills::BillLine &o : created ? QList<bills::BillLine>() : storedLines(c, l))
            if (o.pcbh == l.pcbh)
                removeLine(led, l.billId, l.goods, o.pcbh);
    }
    if (kind.move == Move::Return && l.batch)
        l.pcbh = led.returnBatch(l.goods, l.room, l.pcbh);
    return replacedBatch;
}

// Moves the goods the way the kind moves them and writes the line rows: a receipt (or pass-through) into one
// batch, an issue of the chosen batch, an issue or transfer first in first out over the batches, a return into
// its batch at the cost it left with.
void moveStock(ledger::StockLedger &led, const Kind &kind, const bills::BillHeader &h, const StoreLine &l,
               const QString &replacedBatch, const QString &unit, QList<PostedLine> &written)
{
    const QString moment = h.momentText();
    const QString kclx = QString::fromLatin1(kind.kclx);
    const MoveKey base{QStringLiteral("S"), l.billId, l.goods, QString()};
    switch (kind.move) {
    case Move::Receipt:
    case Move::PassThrough: {
        QString b;
        if (l.batch) {
            const QString wanted = !replacedBatch.isEmpty() ? replacedBatch
                                   : !l.pcbh.isEmpty()      ? l.pcbh
                                                            : ledger::StockLedger::generatedBatch(moment);
            b = led.receiptBatch(l.goods, wanted, l.price);
        }
        MoveKey mk = base;
        mk.linePcbh = b;
        const Portion p = kind.move == Move::Receipt ? led.receive(mk, kclx, moment, l.room, b, l.qty, l.price)
                                                     : led.passThrough(mk, kclx, moment, l.room, b, l.qty, l.price);
        insertLine(led, l.billId, l.goods, b, l.qty, l.price, unit, p.cost, written);
        break;
    }
    case Move::ChosenIssue: {
        if (l.batch && (l.pcbh.isEmpty() || !led.batchCost(l.goods, l.pcbh)))
            fail("E15", QStringLiteral("商品 %1 的批次“%2”不存在").arg(l.goods, l.pcbh));
        MoveKey mk = base;
        mk.linePcbh = l.pcbh;
        const QList<Portion> ps = led.issue(mk, false, kclx, moment, l.room, l.qty, l.pcbh);
        insertLine(led, l.billId, l.goods, l.pcbh, l.qty, l.price, unit, ps.first().cost, written);
        break;
    }
    case Move::FifoIssue:
    case Move::Transfer: {
        const QList<Portion> ps = kind.move == Move::FifoIssue
                                      ? led.issue(base, true, kclx, moment, l.room, l.qty)
                                      : led.transfer(base, true, kclx, moment, l.room, h.otherRoomId, l.qty);
        for (const Portion &p : ps)
            insertLine(led, l.billId, l.goods, p.pcbh, p.qty, l.price, unit, p.cost, written);
        break;
    }
    case Move::Return: {
        MoveKey mk = base;
        mk.linePcbh = l.pcbh;
        const Decimal cost = led.costIn(l.goods, kclx, l.room, l.pcbh, l.price);
        const Portion p = led.receive(mk, kclx, moment, l.room, l.pcbh, l.qty, cost);
        insertLine(led, l.billId, l.goods, l.pcbh, l.qty, l.price, unit, p.cost, written);
        break;
    }
    }
}

// Posts the line: checked, the lines it replaces back to stock, then the goods moved. unit: the unit the caller
// gave (empty: the goods' own). Returns the line rows written.
QList<PostedLine> postLine(ledger::StockLedger &led, const Kind &kind, const bills::BillHeader &h, bool created,
                           StoreLine l, const QString &unit)
{
    checkPost(led.db(), h, l);
    const QString lineUnit = unit.isEmpty() ? led.unit(l.goods) : unit;
    const QString replacedBatch = replaceStoredLines(led, kind, created, l);
    QList<PostedLine> written;
    moveStock(led, kind, h, l, replacedBatch, lineUnit, written);
    return written;
}

// The batches of the stored rows a reversal removes: the window passes either one line row (its batch and
// quantity) or the goods' summary row (the quantity of all its rows, or of its one row without batch). A row that
// is not there, or holds another quantity than the window showed, is refused.
QStringList reversedBatches(const QList<bills::BillLine> &lines, const StoreLine &l)
{
    const QString missing =
        QStringLiteral("单据 %1 中没有商品 %2（批次“%3”）的明细").arg(l.billId, l.goods, l.pcbh);
    const QString changed = QStringLiteral("单据 %1 中商品 %2 的明细已被修改，请重新查询后再操作").arg(l.billId, l.goods);
    if (lines.isEmpty())
        fail("E13", missing);
    if (!l.pcbh.isEmpty()) {
        auto it = std::find_if(lines.begin(), lines.end(), [&](const bills::BillLine &o) { return o.pcbh == l.pcbh; });
        if (it == lines.end())
            fail("E13", missing);
        if (it->amount != l.qty)
            fail("E14", changed);
        return {l.pcbh};
    }
    Decimal sum;
    for (const bills::BillLine &o : lines)
        sum += o.amount;
    if (sum == l.qty) {
        QStringList take;
        for (const bills::BillLine &o : lines)
            take << o.pcbh;
        return take;
    }
    int n = 0;
    for (const bills::BillLine &o : lines)
        if (o.pcbh.isEmpty() && o.amount == l.qty)
            ++n;
    if (n != 1)
        fail("E14", changed);
    return {QString(QLatin1String(""))};
}

// Reverses the line: its stored rows back to stock and deleted.
void reverseLine(ledger::StockLedger &led, const StoreLine &l)
{
    for (const QString &p : reversedBatches(storedLines(led.db(), l), l))
        removeLine(led, l.billId, l.goods, p);
}

QList<ParamDecl> paramsOf(const Kind &k);
bool tillSalesWithCommit = true;

// Posts or reverses a line. withCommit: a till's sale on PostgreSQL that only its commit follows may go to the server
// as one costed block.
void storeLine(db::ProcCall &call, const Kind &kind, bool withCommit = true)
{
    const QSqlDatabase c = call.db();
    const bool till = kind.partner == Partner::TillCustomer;
    const bool hasRoomOut = kind.partner == Partner::SupplierAndReceiver || kind.partner == Partner::Rooms;
    const QString billId = param(call, "@bill_id");
    const QString room = param(call, "@kfbm");
    QString dwbh = call.has(QStringLiteral("@dwbh")) ? param(call, "@dwbh") : QString();
    const QString roomout = hasRoomOut ? param(call, "@roomout_id") : QString();
    const bool post = param(call, "@flag1") == QLatin1String("0");
    requireLineParams(call, kind, post);
    StoreLine line;
    line.billId = billId;
    line.room = room;
    line.goods = param(call, "@ycl");
    line.pcbh = param(call, "@pcbh");
    line.qty = call.num(QStringLiteral("@shuliang"));
    line.price = call.num(QStringLiteral("@jj"));

    // Locks: the header, then the goods. The goods lock is taken last, once the header is checked or written, so
    // that workstations posting the goods wait on each other for no more than the stock read and the writes.
    const bool pg = db::engineOf(c) == db::Engine::PostgreSQL;
    ledger::StockLedger led(c);
    led.deferWrites();
    if (till)
        led.queueOnGoods();

    // The header a post writes when the bill is new, from the call's values, with the one column list of a new
    // header; a till sale is dated by the server's clock, read by the insert itself. The room and partners the
    // header names must exist: the insert writes the header only when they do, and a refused insert has them
    // checked one by one for the message.
    struct NewHeader {
        bills::HeaderRow row;
        QStringList exist;
        QVariantList existParams;
        std::optional<Decimal> total; // written with the header
        db::Statement insert(const QString &condition = QString(), const QVariantList &params = {}) const
        {
            const QStringList all = condition.isEmpty() ? exist : exist + QStringList{condition};
            // The row's empty marks stay NULL; the codes it checks are compared as texts.
            return {row.insertWhereSql(all.join(QStringLiteral(" AND ")), QStringLiteral("input_date")),
                    row.values + sql::nvs(existParams + params)};
        }
    };
    const auto checkAll = [&] { checkHeaderRows(c, kind, room, dwbh, roomout); };
    const auto newHeader = [&] {
        if (till && dwbh.isEmpty())
            dwbh = kWalkIn;
        if (kind.partner == Partner::Rooms && roomout == room)
            checkAll(); // E04 for an unknown room, else E19
        NewHeader n;
        headerRowsExist(kind, room, dwbh, roomout, n.exist, n.existParams);
        if (kind.partner == Partner::Rooms)
            dwbh.clear();
        bills::BillHeader head;
        head.billNo = billId;
        head.flag = QString::fromLatin1(kind.flag);
        head.kclx = QString::fromLatin1(kind.kclx);
        head.roomId = room;
        head.otherRoomId = hasRoomOut ? roomout : QString();
        head.partnerId = dwbh;
        head.handler = param(call, "@jsr");
        head.userId = param(call, "@user_id");
        head.note = param(call, "@note");
        head.zhaiyao = param(call, "@zhaiyao");
        if (till) {
            head.posId = param(call, "@pos_id");
            head.posMac = param(call, "@pos_mac");
        }
        if (!till)
            head.setDateText(ledger::NormTs(param(call, "@input_date")));
        n.row = bills::HeaderRow::of(QStringLiteral("store_bill"), head);
        if (till)
            n.row.setExpression(QStringLiteral("input_date"), db::dialect::serverNow(db::engineOf(c)));
        // The new bill's total is the money of the line about to be posted, written with the header: a bill's
        // first line writes its header once. On PostgreSQL this is before the goods lock, so the workstations
        // selling the goods wait on each other for one write less.
        n.total = ledger::mulR2(line.qty, line.price);
        n.row.setValue(QStringLiteral("total_money"), n.total->toVariant());
        n.row.setValue(QStringLiteral("wjzbfje"), n.total->toVariant());
        return n;
    };
    const db::Statement headerWritten{QStringLiteral("EXISTS (SELECT 1 FROM store_bill WHERE bill_id = ?)"),
                                      sql::nvs({billId})};

    std::optional<bills::BillHeader> h;
    std::optional<NewHeader> fresh;
    QVariant stored;     // the date a new header was written with; invalid while none is written
    QVariant storedDate; // the header's input_date as stored, read or written
    if (pg && till && post) {
        fresh = newHeader();
        if (withCommit && tillSalesWithCommit && db::commitFollows(c) && line.qty > Decimal() && line.price >= Decimal()) {
            // The sale goes to the server in one round trip, with the transaction's begin: the new header's insert,
            // the header and goods locks and the costed writes (ledger::StockLedger::tillSale), under a savepoint;
            // only the commit follows it. Where that statement cannot write the sale, the server goes back to the
            // savepoint and the long way runs here, giving the refusal the sale earns.
            QList<db::Statement> block{fresh->insert(QStringLiteral("NOT ") + headerWritten.sql, headerWritten.params),
                                       headerRead(c, billId)};
            block << ledger::StockLedger::tillSale({billId, line.goods, room, QString::fromLatin1(kind.kclx),
                                                   QString::fromLatin1(kind.flag), param(call, "@unit"), line.qty,
                                                   line.price});
            if (!db::runGuarded(c, block)) {
                storeLine(call, kind, false);
                return;
            }
            call.setOut(QStringLiteral("@current_num"), 0);
            return;
        }
        // A till sale: the header read, the new header's insert and the goods lock in one round trip. The insert
        // writes nothing when the header is there; the lock is taken once the header is there, read or written.
        const QList<QList<QVariantList>> rows = insertHeader(
            [&] {
                return led.lockGoodsAfter(
                    line.goods,
                    {headerRead(c, billId),
                     fresh->insert(QStringLiteral("NOT ") + headerWritten.sql, headerWritten.params)},
                    headerWritten);
            },
            billId);
        if (!rows.at(0).isEmpty()) {
            h = headerOf(billId, rows.at(0).first());
            storedDate = rows.at(0).first().value(5);
        } else if (!rows.at(1).isEmpty()) {
            stored = rows.at(1).first().value(0);
        }
    } else {
        h = lockHeader(c, billId, line.goods, &line.stored, &storedDate);
    }
    std::optional<Decimal> headerTotal; // the total a new header was written with
    bool created = false;               // a new bill has no lines yet

    if (h) {
        checkStoredHeader(*h, kind);
    } else if (!post) {
        fail("E27", QStringLiteral("单据 %1 不存在").arg(billId));
    } else {
        if (!fresh) {
            fresh = newHeader();
            if (pg) {
                // The header goes with the goods lock, in one round trip; the lock is taken only when the header
                // is written, so a refused header waits for no other workstation's sale.
                const QList<QList<QVariantList>> rows = insertHeader(
                    [&] { return led.lockGoodsAfter(line.goods, {fresh->insert()}, headerWritten); }, billId);
                if (!rows.at(0).isEmpty())
                    stored = rows.at(0).first().value(0);
            }
        }
        const auto insert = [&] {
            const db::Statement i = fresh->insert();
            return insertHeader([&] { return db::scalar(c, i.sql, i.params); }, billId);
        };
        if (!stored.isValid() && !pg)
            stored = insert();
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
        headerTotal = fresh->total;
        created = true;
        storedDate = stored;
    }
    led.setBookDate(billId, storedDate);
    led.lockGoods(line.goods);
    line.batch = led.isBatch(line.goods);
    if (!line.batch)
        line.pcbh.clear();

    QList<PostedLine> written; // the line rows a post writes
    if (post)
        written = postLine(led, kind, *h, created, line, param(call, "@unit"));
    else
        reverseLine(led, line);
    if (kind.summary)
        writeStoreSummary(led, billId, line.goods, post && kind.replaceAll ? &written : nullptr);
    // A new bill's lines are the ones written: the total stands when they hold the money it was written with
    // (a batch-costed goods sold over several batches may round to another sum).
    Decimal writtenMoney;
    for (const PostedLine &w : std::as_const(written))
        writtenMoney += w.money;
    if (!headerTotal || writtenMoney != *headerTotal)
        writeStoreTotals(led, billId, line.goods, written);
    led.refreshLast(line.goods);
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

void sendTillSalesWithCommit(bool on) { tillSalesWithCommit = on; }

void registerStoreLineProcs()
{
    for (const Kind &k : kKinds)
        db::registerProc(QString::fromLatin1(k.name), paramsOf(k), [&k](db::ProcCall &call) { storeLine(call, k); });
}

QStringList batchSummaryTypes()
{
    QStringList out;
    for (const Kind &k : kKinds)
        if (k.summary && !out.contains(QLatin1String(k.kclx)))
            out << QLatin1String(k.kclx);
    return out;
}

} // namespace procedures
