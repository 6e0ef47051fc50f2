// StockLedger: the one routine that moves stock and cost. It alone writes the movement ledger store_move, the stock
// rows material_list_room, material_list.avg_price/current_num and the cost columns of bill lines.
//
// Use, inside the caller's transaction:
//   ledger::StockLedger led(db);
//   led.lockGoods(g);                         // goods row lock (E05 when the goods is unknown); loads its stock rows
//   led.reverse(mk) / led.receive(...) / led.issue(...) / …
//   led.refresh(g);                           // writes the derived values of g; call once before returning
//
// A movement key (MoveKey) names the ledger rows of one line row: src "S" store_bill_list, "P" pd_bill_list,
// "T" tj_bill_list. Quantities and costs passed in are positive; the ledger stores them signed (+ in, − out).
// Every operation updates the goods' stock rows in memory (from the ledger rows it writes or deletes) and refresh()
// writes them, so the stock rows always equal the full recomputation from the ledger (rebuild()) without reading
// the goods' history. The goods' totals (material_list current_num and kc_money, whence avg_price) move by the same
// increments. A batch goods gains a row with every new batch, so for it only the rows a call reaches are read: a
// batch's rows in every room, and for a sale the room's rows with stock in batch order until they cover it.
// Refusals are db::Error with the procedure codes (E09, E15, E16, E22, E23).
// Its files, one a role (locks, reads, moves, derived values), are named in stock_ledger_internal.h.
#pragma once
#include "platform/db/db.h"
#include "platform/db/decimal.h"

#include <QHash>
#include <QMap>
#include <QSet>
#include <memory>

namespace ledger {

using db::Decimal;

// Exact arithmetic, rounded once, half away from zero.
Decimal mulR2(Decimal a, Decimal b);             // R2(a × b)
Decimal mulDivR2(Decimal a, Decimal b, Decimal c); // R2(a × b / c)
Decimal divR4(Decimal a, Decimal b);             // R4(a / b)
// The number form used in messages and text columns ("2", "2.5").
QString fmt(Decimal d);

struct MoveKey {
    QString src;      // "S", "P", "T"
    QString billId;
    QString goods;
    QString linePcbh; // the line row's pcbh
};

// One part of an outgoing movement: the stock row it left and its cost.
struct Portion {
    QString room;
    QString pcbh;
    Decimal qty;  // > 0
    Decimal cost; // money of the portion, >= 0
    Decimal unitCost() const { return qty.isZero() ? Decimal() : divR4(cost, qty); }
};

// Σ quantity and Σ value of ledger rows (of a room and month, or up to a month's end).
struct MonthMove {
    Decimal qty, money;
};

class PendingWrites;

class StockLedger {
public:
    explicit StockLedger(const QSqlDatabase &db);

    // Goods row lock (PostgreSQL FOR UPDATE; SQLite's write lock holds already). E05 when there is no such goods.
    void lockGoods(const QString &goods);
    // Reads the goods as lockGoods does, without the lock: for a read that changes nothing (rebuild with dryRun), in
    // the caller's ReadSnapshot or transaction. E05 when there is no such goods.
    void readGoods(const QString &goods);
    // PostgreSQL: runs the statements `first` and, in the same round trip, takes the goods lock as lockGoods does,
    // but only where `guard`, an SQL condition (with its values) added to the lock and the stock read, holds once
    // they have run. Returns the rows of each of `first`; when the guard did not hold, the goods are neither locked
    // nor read and lockGoods may follow (as it must for a goods that does not exist: the guarded lock does not tell
    // E05). Other engines run `first` alone and leave the lock to lockGoods.
    QList<QList<QVariantList>> lockGoodsAfter(const QString &goods, const QList<db::Statement> &first,
                                              const db::Statement &guard);
    bool isBatch(const QString &goods) const;
    QString cbhsfs(const QString &goods) const;   // trimmed catalogue cost method
    QString unit(const QString &goods) const;     // catalogue unit
    // Catalogue p_qjds / p_zjds as stored (NULL stays NULL).
    QVariant pQj(const QString &goods) const;
    QVariant pZj(const QString &goods) const;
    Decimal avgPrice(const QString &goods) const; // as last refreshed
    // Current stock of one row and the room's stock of a goods (rows with quantity > 0).
    Decimal rowQty(const QString &room, const QString &goods, const QString &pcbh) const;
    Decimal rowValue(const QString &room, const QString &goods, const QString &pcbh) const;
    bool hasRow(const QString &room, const QString &goods, const QString &pcbh) const;
    Decimal roomQty(const QString &room, const QString &goods) const;
    // Σ quantity and Σ value over every stock row of the goods; per-room quantities.
    Decimal totalQty(const QString &goods) const;
    Decimal totalValue(const QString &goods) const;

    // ---- batches ----
    // Cost of a batch: cb_price of its earliest incoming ledger row (any room); nullopt when it has none.
    std::optional<Decimal> batchCost(const QString &goods, const QString &pcbh) const;
    bool batchExists(const QString &goods, const QString &pcbh) const;
    // A receipt's batch: wanted if unused or of the same cost, else wanted-2, wanted-3, …
    QString receiptBatch(const QString &goods, const QString &wanted, Decimal cost) const;
    // The generated batch of a line without one: the 14 digits of the bill moment.
    static QString generatedBatch(const QString &moment);
    // The batch a return goes into (E15 when none).
    QString returnBatch(const QString &goods, const QString &room, const QString &wanted) const;
    // Incoming unit cost (rules: purchase price; cost sent by the issuing bill; batch cost; room average; newest
    // batch's cost or the goods' average).
    Decimal costIn(const QString &goods, const QString &kclx, const QString &room, const QString &batch,
                   Decimal linePrice, const QString &roomoutBillId = QString()) const;

    // ---- operations (moment = NormTs of the bill's date) ----
    Portion receive(const MoveKey &mk, const QString &kclx, const QString &moment, const QString &room,
                    const QString &batch, Decimal q, Decimal c);
    // FIFO over the room's rows when batch is null; else the chosen row. perPortionKey: each portion's rows carry
    // the portion's batch as line_pcbh (line procedures write one line per batch taken).
    QList<Portion> issue(const MoveKey &mk, bool perPortionKey, const QString &kclx, const QString &moment,
                         const QString &room, Decimal q, const std::optional<QString> &batch = std::nullopt);
    QList<Portion> transfer(const MoveKey &mk, bool perPortionKey, const QString &kclx, const QString &moment,
                            const QString &from, const QString &to, Decimal q,
                            const std::optional<QString> &batch = std::nullopt);
    Portion passThrough(const MoveKey &mk, const QString &kclx, const QString &moment, const QString &room,
                        const QString &batch, Decimal q, Decimal c);
    // New unit cost of an average goods in every room (E16 for batch goods).
    void revalue(const MoveKey &mk, const QString &moment, Decimal c);
    // Removes the MK's rows (only those with an id in onlyIds when given); may write cost-adjustment rows.
    void reverse(const MoveKey &mk, const QList<qint64> *onlyIds = nullptr);
    // Writes the derived values of the goods.
    void refresh(const QString &goods);
    // refresh() as the last use of the ledger in the transaction's work: on PostgreSQL, what it writes goes to the
    // server with the transaction's next statement or its commit (db::holdWrite), when no write needs an answer.
    void refreshLast(const QString &goods);
    // Recomputes the goods' stock rows and goods totals from the whole ledger; returns one line per value that
    // differs from what is stored and writes the recomputed values unless dryRun (after deferWrites() they wait for
    // flush(), which must come before any other use of the goods).
    QStringList rebuild(const QString &goods, bool dryRun);

    // The month-end book stock of the goods (store_month_end) and the book dates of its ledger rows, recomputed
    // from the ledger and the bill headers: one line per value that differs from what is stored, written unless
    // dryRun. rebuild() runs it; a bill whose date was moved after posting is brought in line by its recount.
    QStringList rebuildBookStock(const QString &goods, bool dryRun);

    // |Σ cb_money| of the MK's rows with quantity of the given sign (+1 in, −1 out).
    Decimal keyMoney(const MoveKey &mk, int sign) const;
    // Writes cb_price/cb_money of a store_bill_list row from its MK: the costs written back to the line.
    void writeLineCost(const MoveKey &mk, int sign);

    // Deferred writes, for a caller that posts one line of one goods: from deferWrites() on, the ledger's writes and
    // those given to write() wait for flush() (refresh() flushes), and PostgreSQL takes them as one statement, each a
    // data-modifying WITH part, so a line costs one round trip for all it writes. The parts all see the data as it
    // was before the statement: they must touch distinct rows and not read what another part writes. Every ledger
    // read that could see the waiting rows flushes first, but for the batch cost and the newest cost, which look at
    // the waiting ledger rows too. Without deferWrites() every write runs at once.
    void deferWrites() { defer_ = true; }
    // For workstations that post one goods many at a time (tills): on PostgreSQL the goods locks of this ledger
    // first queue on an advisory lock on the goods (lockGoods).
    void queueOnGoods() { queue_ = true; }
    void write(const QString &statement, const QVariantList &params);
    // The input_date of a store bill as its header stores it, read or written by the caller in this transaction:
    // the ledger rows of the bill's lines carry it as their book date, bound as it stands instead of read from the
    // header by each row's insert.
    void setBookDate(const QString &billId, const QVariant &stored);
    void flush();

    // A till's sale of a goods costed by the average, on PostgreSQL, as statements that go to the server together
    // under a savepoint (db::runGuarded), after the caller's lock of the bill's header: one that checks the header is one the
    // sale may go on (of `flag` and `kclx`, in the room, not audited, dated in the account year, without a line of
    // the goods) and writes the bill total; the goods lock as lockGoods takes it for tills; then one statement that
    // costs the sale from the stock rows it finds and writes what issue() and refreshLast() would (the ledger row,
    // the stock rows and the goods' totals, the month-end rows), with the bill line and its summary row as the line
    // procedure writes them. Where the header does not allow the sale, the goods is not costed by the average or
    // the room's one stock row holding it lacks the quantity, a statement writes nothing and fails by a division by
    // zero, and the sale takes the long way.
    struct TillSale {
        QString billId, goods, room, kclx, flag, unit;
        Decimal qty, price;
    };
    static QList<db::Statement> tillSale(const TillSale &s);

    QString curryear() const { return year(); }
    QSqlDatabase db() const { return db_; }

private:
    struct Row;
    struct Goods;
    Goods &g(const QString &goods);
    const Goods &g(const QString &goods) const;
    // PostgreSQL's lock: [first…,] the goods row lock and its stored rows in one round trip (lockGoodsAfter).
    QList<QList<QVariantList>> lockTogether(const QString &goods, const QList<db::Statement> &first,
                                            const db::Statement *guard);
    // Adds a goods just locked from its catalogue row (value(i) reads column i of the lock's SELECT) and reads its
    // stored rows (an average goods: all of them, given as `stored` when they came with the lock).
    template <class Value>
    void addLocked(const QString &goods, const Value &value, const QList<QVariantList> *stored);
    std::pair<int, QString> loadRowsWhere(Goods &s, const QString &where, const QVariantList &params);
    // Joins one stored row read (id, room_id, pcbh, the kept and copied columns; value(i) reads column i) to the
    // stored and the current rows, unless it is there already; counts it and keeps its batch in *read.
    template <class Value>
    void joinStoredRow(Goods &s, const Value &value, std::pair<int, QString> *read);
    void loadRoomStock(Goods &s, const QString &room);        // every row of the room with stock
    void loadFifo(Goods &s, const QString &room, Decimal need); // the room's first rows with stock
    void loadBatch(Goods &s, const QString &pcbh); // every stored row of the batch
    void loadAll(Goods &s);
    // The current row, read from the stored rows when not loaded yet; null when there is none.
    const Row *findRow(const QString &room, const QString &goods, const QString &pcbh) const;
    void insertMove(const MoveKey &mk, const QString &room, const QString &pcbh, Decimal qty, Decimal price,
                    Decimal money, const QString &kclx, const QString &moment);
    void insertAdjustment(Goods &s, const QString &room, const QString &pcbh, Decimal money);
    void apply(Goods &s, const QString &room, const QString &pcbh, Decimal qty, Decimal money, const QString &kclx,
               const QString &moment, int mult);
    void dropEmptiedRows(Goods &s);
    QString momentOf(const MoveKey &mk) const;
    // The goods' average cost from its stock totals: Σ value / Σ quantity when the quantity is positive, else the
    // cost of its newest line movement (read from the ledger, or given by a scan), else the catalogue price.
    Decimal average(const Goods &s, Decimal sumQ, Decimal sumV) const;
    Decimal average(const Goods &s, Decimal sumQ, Decimal sumV, const std::optional<Decimal> &newest) const;
    // Computes the rows' costs and the goods' totals and writes what differs from the stored rows. A recomputation
    // (fromScan) returns what it found different; a post returns nothing.
    QStringList finish(Goods &s, QMap<QString, Row> &rows, bool dryRun, bool fromScan,
                       const QHash<QString, Decimal> &scanBatchCost, const std::optional<Decimal> &scanNewest);
    void e09(const QString &goods, const QString &room, const QString &batch, Decimal have, Decimal need) const;
    // Month-end book stock: bookMonthEnd notes a ledger row written (+) or deleted (−) in the month of its book date
    // ("yyyy-MM…"; nothing for a row without one), for its room and for the goods over every room;
    // writeMonthEnds adds what the goods' rows noted to store_month_end (book_stock.cpp).
    void bookMonthEnd(const QString &goods, const QString &room, const QString &bookDate, Decimal qty, Decimal money);
    void writeMonthEnds(const QString &goods);
    QHash<QString, QMap<QPair<QString, QString>, MonthMove>> monthMoves_; // goods → (room, month) → Σ
    // SQLite: the latest month of a goods' month-end rows, read with the goods (empty: it has none) and moved on by
    // writeMonthEnds. Every month with rows has the row of every room (''), so this is the latest of any room. A
    // goods not here (PostgreSQL, or after a recomputation) takes the general way.
    QHash<QString, QString> lastMonth_;

    // The waiting writes (PendingWrites, stock_ledger_internal.h) and the ledger rows among them, oldest first.
    struct PendingMove {
        QString goods, src, pcbh;
        Decimal qty, price;
    };
    std::unique_ptr<PendingWrites> pending_;
    QString bookDateBill_; // setBookDate: the store bill, and its input_date (untyped null for NULL)
    QVariant bookDate_;
    QList<PendingMove> pendingMoves_;
    bool defer_ = false;
    bool queue_ = false;
    // Whether the waiting month-end writes go into one PostgreSQL statement (writeMonthEnds words them for it).
    bool oneStatement() const { return defer_ && engine_ == db::Engine::PostgreSQL; }

    QSqlDatabase db_;
    db::Engine engine_;
    QString now() const; // the server's time, read once when first needed
    const QString &year() const;
    void setYear(const QVariant &curryear) const;
    mutable QString year_;
    mutable QString now_;
    QHash<QString, Goods *> goods_;
public:
    ~StockLedger();
    StockLedger(const StockLedger &) = delete;
    StockLedger &operator=(const StockLedger &) = delete;
};

// Fills store_move.book_date from the bill headers and store_month_end from the ledger for a whole account set: the
// upgrade of sets made before either existed, and ledgers written by raw statements.
void rebuildBookStock(const QSqlDatabase &db);

} // namespace ledger
