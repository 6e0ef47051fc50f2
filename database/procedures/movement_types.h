// The movement types (kclx): what a store bill's lines do to stock, how their incoming goods are costed, which year
// column of the stock rows (and of the period work tables) counts them, what reports call them and which family of
// windows writes them. The schema's CHECKs, the stock ledger, the recount, the consistency check and the report
// statements all read this one table.
//
// SQL users bind the codes a query below gives them; a CHECK, which must hold literals, is made from the table's
// constant codes only.
#pragma once
#include <QList>
#include <QString>
#include <QStringList>

namespace movement {

enum class Direction {
    In,          // +q in the bill's room
    Out,         // −q in the bill's room
    PassThrough, // +q then −q in the bill's room (net 0)
    Transfer,    // −q in room_id, +q in roomout_id
    Counted,     // ± by the sign of the counted difference
    Value,       // no quantity: value rows only
};

// How a line's incoming goods are costed (outgoing goods always leave at the cost they have in stock).
enum class Cost {
    Stock,  // the batch's cost, else the room's average, else the goods' average
    Line,   // fixed: the line's own price
    Sender, // the cost the issuing bill (roomout_bill_id) sent, else as Stock
};

// Where the ledger rows of a type come from (store_move.src).
enum class Source { StoreBill, Stocktake, PriceAdjustment, CostAdjustment };

// The year columns of material_list_room, also the movement columns of rbbtmp / ybbtmp / nbbtmp.
enum class YearColumn { None, Bnrk, Tuichang, Pifa, Bnck, Bnxs, Lstuihuo, StoreDbr, StoreDbc, Bnpd, Thz, Bnxh };

// The purchase, sales and internal-use reports: which one counts a type.
enum class Report { None, Purchase, Sales, Internal };

// The family of windows whose bills carry the type (the till writes the bills' retail sales; optical and
// replenishment write product returns too).
enum class Family { Bills, Stock, Reports, Optical, Distribution, Transfers, Ledger };

struct Type {
    const char *code;
    Direction direction;
    Cost cost;
    bool returnsToBatch;      // incoming goods go back into a batch the goods already has (returns)
    bool settledMovesNothing; // a bill whose jzflag is '1' moves nothing (the exchange once completed)
    YearColumn inColumn;      // the year column of its incoming ledger rows (qty > 0)
    YearColumn outColumn;     // the year column of its outgoing ledger rows (qty < 0)
    Report report;
    Family family;
    Source source;
    const char *caption;      // the kind name reports show (bill_type)
    // The kind code (store_bill.flag) of the type's bills written by a line procedure and listed by a list view: the
    // families Bills and Stock write each of their store bill types as one kind. "" for the other types, some of
    // which several kinds write (the transfer-ins of codes A and 3), and for the ledger-only ones.
    const char *kindCode;

    QString name() const { return QString::fromLatin1(code); }
    bool fixedCost() const { return cost == Cost::Line; }
    // Its lines put goods into the bill's room.
    bool incoming() const { return direction == Direction::In; }
};

struct YearColumnInfo {
    YearColumn column;
    const char *name;    // the column name
    int factor;          // the column holds factor × qty of the rows it counts
    const char *caption; // what the column counts, in the stock row's words (UTF-8)
};

// Every movement type, store bill types first in the order of the schema's CHECK, then the ledger-only ones.
const QList<Type> &types();
// The year columns, in the order of the stock row.
const QList<YearColumnInfo> &yearColumns();
// The type of a code; nullptr for an unknown one.
const Type *find(const QString &code);
const YearColumnInfo &yearColumn(YearColumn c);
// The kind code of the store bills of a type the families Bills and Stock write; "" for any other type.
const char *kindCodeOf(const QString &code);
// The type of the ledger rows of stocktakes, price adjustments and cost adjustments (one each).
QString codeOf(Source s);

// The year column that counts a ledger row of the type and sign of quantity; None for a row no column counts (a
// value row, an unknown type, a row of a sign its type does not count).
YearColumn yearColumnOf(const QString &code, int qtySign);

// ---- code lists, for binding --------------------------------------------------------------------------------
QStringList storeBillCodes();              // the types a store bill may carry
QStringList allCodes();                    // every type the ledger may carry
QStringList codesOf(Direction d);          // store bill types of one direction
QStringList fixedCostCodes();              // incoming at the line's price
QStringList reportCodes(Report r);         // the types a report counts
QStringList reportNegativeCodes(Report r); // of those, the ones it counts negative (returns against its flow)
QStringList yearColumnCodes(YearColumn c, int qtySign); // the types whose rows of that sign the column counts

} // namespace movement
