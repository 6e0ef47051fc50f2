// What the files of the stock routine share: the goods and stock rows a StockLedger holds, the writes waiting to run
// and the column list of a stock row. The routine is StockLedger (stock_ledger.h) in files by role: the ledger itself,
// its arithmetic and its waiting writes (stock_ledger.cpp), the goods locks (goods_locks.cpp), the stock rows, batches
// and costs it reads (stock_rows.cpp), the movements (stock_moves.cpp), the derived values refreshed after a post and
// recomputed from the whole ledger (stock_rebuild.cpp) and the book stock (book_stock.cpp). Included by
// database/procedures alone.
#pragma once
#include "database/procedures/stock_columns.h"
#include "database/procedures/stock_ledger.h"

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QVariant>
#include <utility>

namespace ledger {

// The key of a stock row among the rows of its goods.
inline QString key(const QString &room, const QString &pcbh) { return room + QChar(0x1f) + pcbh; }

inline QVariant dv(Decimal d) { return d.toVariant(); }

// The kept and copied columns of a stock row, in this order, as a column list.
const QString &rowColumns();

// Writes waiting to run. PostgreSQL takes them as one statement (each a data-modifying WITH part, the new rows' ids
// read back by the main SELECT), so they cost one round trip; SQLite runs them one by one. They touch distinct rows
// and none reads what another writes, so running them on one snapshot changes nothing. The server runs the parts of
// one statement in no set order, while the ledger is read back in the order of its ids: the rows one INSERT text
// adds go in as a single multi-row INSERT, in the order they were added.
class PendingWrites {
public:
    // An INSERT … RETURNING id gives its id to *id.
    void add(const QString &statement, const QVariantList &params, qint64 *id = nullptr);
    void run(const QSqlDatabase &db, db::Engine engine);
    // PostgreSQL: hands the waiting writes, as the one statement run() would send, to the connection to go to the
    // server with the transaction's next statement or its commit (db::holdWrite). False, with nothing handed, when
    // one of them gives back an id.
    bool hold(const QSqlDatabase &db);

private:
    struct Part {
        QString statement;
        QVariantList params;
        qint64 *id;
    };
    // The parts as one statement with its values: each part a WITH, the ids given back read by the main SELECT in
    // the order of their parts.
    static std::pair<QString, QVariantList> combined(const QList<Part> &parts);
    // Where the row of a one-row "INSERT INTO … VALUES (…)" begins, 0 for any other statement (an INSERT that gives
    // back its id, or with anything after its row).
    static qsizetype rowValuesAt(const Part &p);
    QList<Part> parts_;
};

struct StockLedger::Row {
    qint64 id = 0; // 0: not stored yet
    QString room, pcbh;
    Decimal v[NCols];
    QString t[NText];
};

struct StockLedger::Goods {
    QString id;
    bool batch = false;
    QString text[NText]; // catalogue copies (cbhsfs trimmed)
    QVariant pqj, pzj; // as stored, NULL included
    Decimal jj, avg, cur, val; // catalogue price; average, Σ quantity and Σ value as stored
    // Σ quantity and Σ value over every stock row as the ledger now says: the stored totals moved by every ledger row
    // the call writes or deletes.
    Decimal totQ, totV;
    QMap<QString, Row> base; // as stored
    QMap<QString, Row> rows; // as the ledger now says
    QSet<QString> maybeEmpty;
    QSet<QString> touchedBatches;
    // Batch goods read only the rows a call reaches: a row is read with the other rooms' rows of its batch (a
    // batch's cost is written to all of them), a sale reads the room's rows that hold stock in batch order until
    // they cover it. Their totals are the kept ones (totQ, totV), never sums over the rows read.
    bool partial = false;
    QSet<QString> loadedBatches;
    bool allLoaded = false;
};

// The goods lock (goods_locks.cpp) and the reads of stored rows (stock_rows.cpp) both join the rows they read.
template <class Value>
void StockLedger::joinStoredRow(Goods &s, const Value &value, std::pair<int, QString> *read)
{
    Row r;
    r.id = value(0).toLongLong();
    r.room = value(1).toString();
    r.pcbh = value(2).toString();
    ++read->first;
    read->second = r.pcbh;
    const QString k = key(r.room, r.pcbh);
    if (s.base.contains(k))
        return;
    for (int i = 0; i < NCols; ++i)
        r.v[i] = Decimal::fromVariant(value(3 + i));
    for (int i = 0; i < NText; ++i)
        r.t[i] = value(3 + NCols + i).toString();
    s.base.insert(k, r);
    s.rows.insert(k, r);
}

} // namespace ledger
