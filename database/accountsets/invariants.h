// The stock invariants of an account set, checked row by row: stock rows equal the movement ledger, the ledger
// equals the bill lines, summaries and totals equal their lines, nothing negative, every derived value equals its
// recomputation from the ledger, no document was taken over by two store bills, no stored bill received for more of
// a goods than it moved, a bill's paid and owing columns follow its part payments and every payment has its bill. And the repair: the recount of every goods.
#pragma once
#include "database/accountsets/check.h"
#include "platform/db/db.h"

#include <functional>
#include <optional>

namespace accountsets {

// Told how far a step over every goods of the set is: the first `done` of its `total` goods are through.
using GoodsDone = std::function<void(int done, int total)>;

// Every rule of checkInvariants, in its order: the stock rules (checkStock), those of the ledger and the bills, and
// the recount's comparison (plannedRepairs, which tells `compared` of each goods it compared). Each finds alone what
// it finds in the whole check.
QList<CheckRule> checkRules(const GoodsDone &compared = {});

// One line per violation, naming the row; empty when every invariant holds. Reads only, every rule the same moment
// (db::ReadSnapshot), and takes no lock a writer waits for. `checked`, when given, is told of each rule as it
// completes (its words and what it found), so a caller the check stops for knows what was checked before; `compared`
// is told of each goods the recount's comparison, the longest rule, has compared.
QStringList checkInvariants(const QSqlDatabase &db,
                            const std::function<void(const QString &what, const QStringList &found)> &checked = {},
                            const GoodsDone &compared = {});

// What the recount of every goods would change in the derived rows (one line per value), without writing or locking.
QStringList plannedRepairs(const QSqlDatabase &db, const GoodsDone &compared = {});

// What a repair did: it takes the goods in order and stops at the first whose recount fails.
struct StockRepair {
    int goods = 0;   // the goods of the set
    int stored = 0;  // the first `stored` of them were recounted, what their recount changed stored
    QString stoppedAt;                // the goods it stopped at; empty when every goods was recounted
    std::optional<db::Error> failure; // why it stopped there (CommitUnknown: that goods' write may be stored)
    bool complete() const { return !failure.has_value(); }
};
// Recounts every goods (ledger reconciled with the lines, derived rows rebuilt), each goods in a write of its own under
// its goods lock: other workstations wait for one goods' recount at most, never for the whole set's. On SQLite, whose
// waiting writers poll for its one write lock, each goods is recounted first in a read without the lock and only one
// the recount would change is written: the write stores what that recount found, unless another connection has
// committed since the read or a ledger row changes, and then recounts the goods under the lock; the lock stays free
// after each write long enough for a writer that waited meanwhile to take it. Never throws a database failure: it
// returns it with what was stored before it. `recounted` is told of each goods recounted and stored.
[[nodiscard]] StockRepair repairStock(const QSqlDatabase &db, const GoodsDone &recounted = {});

} // namespace accountsets
