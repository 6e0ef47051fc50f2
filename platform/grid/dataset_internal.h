// What the files of the dataset share (dataset.cpp: fields, values and the current record; dataset_open.cpp: a
// statement run and its rows loaded; dataset_fetch.cpp: rows read as they are needed; dataset_order.cpp: sort and
// filter; dataset_editing.cpp: the edit states and the writes): the reader of the rows not read yet, how many rows it
// reads at a time, and the number and display forms of a value. Included by platform/grid alone.
#pragma once
#include "platform/grid/dataset.h"
#include "platform/grid/dataset_sqlite.h"

#include "platform/db/db.h"

#include <QStringList>
#include <QVariant>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct sqlite3;
struct pg_cancel;

namespace grid {

// The common case of a double (an SQLite REAL of a few digits): it sits on a ten-thousandth, give or take its binary
// error, and that ten-thousandth is the value (in ten-thousandths); the decimal text route gives the same.
std::optional<int64_t> tenThousandths(double x);

// Whether a field of the kind holds a text value as the text it was read as (texts, dates and times kept as text);
// numbers are made of it.
inline bool heldAsText(FieldKind kind)
{
    return !isFloatKind(kind) && !isIntegerKind(kind) && kind != FieldKind::LargeInt;
}

// The display text of a value of a field of the kind: numbers without trailing zeros (at most 4 decimals), booleans
// "True"/"False", null "".
QString displayOf(const QVariant &v, FieldKind kind);

// Values of one column that repeat from row to row (categories, units, rooms, dates, prices) share one stored value:
// a large result then makes one text per distinct value near it instead of one per cell, which saves most of the
// allocations of a load and the memory they hold. A table of recent values, indexed by a hash of the key; a column
// whose values rarely repeat (codes, names) stops looking after its first rows.
template <typename Key>
class RecentValues {
public:
    // The value for key: the stored one when key is among the recent values, otherwise make()'s.
    template <typename Look, typename Make>
    QVariant get(const Look &key, size_t hash, Make make)
    {
        if (off_)
            return make();
        if (++lookups_ == kTrial && hits_ < kTrial / 4) {
            off_ = true;
            slots_ = {};
            return make();
        }
        Slot &s = slots_[hash % kSlots];
        if (s.used && s.key == key) {
            ++hits_;
            return s.value;
        }
        s.value = make();
        s.key = key;
        s.used = true;
        return s.value;
    }

private:
    static constexpr size_t kSlots = 1024;
    static constexpr int kTrial = 2048;
    struct Slot {
        Key key{};
        QVariant value{};
        bool used = false;
    };
    std::vector<Slot> slots_ = std::vector<Slot>(kSlots);
    int lookups_ = 0, hits_ = 0;
    bool off_ = false;
};

// The keys of a list's records in its order (see Dataset::Reader), each held as one text in one block: its values,
// each as a type tag, its length and its text, so two keys are the same record exactly when their texts are equal.
class RecordKeys {
public:
    // The text of the key whose values are row[columns[i]], of the field kinds kinds[columns[i]].
    static std::string textOf(const std::vector<QVariant> &row, const std::vector<int> &columns,
                              const std::vector<FieldKind> &kinds);
    // The same appended to out (a reader of many keys reuses one text).
    static void putText(std::string &out, const std::vector<QVariant> &row, const std::vector<int> &columns,
                        const std::vector<FieldKind> &kinds);
    // A text value of UTF-8 bytes (of a field of a kind held as text) appended to out as putText writes it, when
    // the bytes are ASCII characters alone; false (nothing appended) otherwise.
    static bool putAscii(std::string &out, QByteArrayView text);
    // The values of a key's text as a statement binds them: a decimal of a float field as a number on SQLite (which
    // compares it with the stored REAL), as its exact text on PostgreSQL (which reads it as the column's numeric).
    static QVariantList valuesOf(std::string_view text, bool sqlite);

    // The part of a key's text that holds the values of the key's columns at positions (ascending): the text of a
    // key of those columns alone.
    static std::string partOf(std::string_view text, const std::vector<int> &positions);

    int size() const { return int(starts_.size()); }
    std::string_view text(int i) const;
    void append(std::string_view text);
    void erase(int i);

private:
    std::string block_;
    std::vector<size_t> starts_;
};

// Room for every record of a counted list: an empty row, values as loaded and a state for each, and the records in
// their order. A list of a million records asks for tens of megabytes at once, whose pages the system hands out as
// they are first written: made where the count is read (the background task), the window's thread only moves the
// rows read so far into it. A list read as it is needed is neither sorted nor filtered, so its order is the records'.
struct Dataset::RecordRoom {
    explicit RecordRoom(int records);
    std::vector<std::vector<QVariant>> rows, original;
    std::vector<char> state;
    std::vector<int> order;
};

// Where the parts of one statement lie in its text, at its own level (outside brackets, quotes and comments).
struct StatementShape {
    int where = -1;   // its WHERE
    int orderBy = -1; // its ORDER BY
    int orderEnd = -1; // the end of its ORDER BY's list of columns
    bool single = false;  // a single SELECT whose WHERE holds every row it gives: no GROUP BY, HAVING, WINDOW,
                          // UNION, INTERSECT, EXCEPT, LIMIT, OFFSET or FETCH
    bool limited = false; // LIMIT, OFFSET or FETCH
    std::vector<int> marks; // the positions of its "?" marks
    // How many of its marks stand before a position.
    int marksBefore(int at) const;
    // Its ORDER BY's columns, as written.
    QStringList orderColumns(const QString &sql) const;
};
StatementShape shapeOf(const QString &sql);

// How the rows of a dataset read as they are needed are read. Nothing stays open on the connection between two
// calls: every read is a statement of its own, run to its end (or its limit) and finished before it returns, so the
// connection's other statements see the database as it stands and nothing holds back a checkpoint.
// With a key (setPageKey): the first rows and each further run of them in the key's order, after the key of the last
// row read, until the records are counted; the count reads every record's key in that order (keys), and from then on
// a record not read yet is read with its page, the rows between the keys of the records around the page's unread
// ones, each row taking the place its key has among the records. Without a key (SQLite): the first rows, then the
// whole statement at once when more are needed.
// A page's bounds go into the statement's own WHERE when it is a single SELECT ordered by the key alone, its key's
// columns named as its FROM names them, so the database reads the page by its own range of the key; otherwise the
// statement is read within one of the dataset's.
// A key of several columns ends with the one that names a record on its own (a bill's number after its time): its
// identity. A counted record that its page does not bring back is looked for by its identity before it counts as
// gone, and a row whose key the count does not hold takes the place of the record of its identity when that one is
// not read yet: a record whose other key columns another writer changed keeps its place, shown once and counted. A
// record deleted, or moved out of the statement's condition, leaves the list.
struct Dataset::Reader {
    // A condition on the statement's columns, each named with prefix; its values are appended to values.
    using Condition = std::function<QString(const QString &prefix, QVariantList &values)>;
    // The dataset's statement ordered by the key: its rows (or, keysOnly, its key columns) where every condition
    // holds, with the values of its marks (params).
    QString statement(const Dataset &ds, const std::vector<Condition> &conditions, bool keysOnly,
                      QVariantList &params);
    // The key after (">") or before ("<") the key of a record (its text, RecordKeys), in the terms an index range of
    // the key's first column is found by.
    Condition bound(const Dataset &ds, const QString &op, std::string_view key) const;
    // The records whose identity is that of one of the keys (their texts).
    Condition identityCondition(const Dataset &ds, const std::vector<std::string> &keys) const;
    // The place of the counted record of an identity (its text); -1 when none.
    int identityPlace(const std::string &identity);
    // A row into the place of the record of its identity, when that record is counted, not read yet and not gone.
    void placeByIdentity(Dataset &ds, std::vector<QVariant> &row);
    // The counted records of from to to (past the last) that their page did not bring back: found by their identity
    // where they still are, the others gone.
    void findMissing(Dataset &ds, int from, int to);
    // Reads the page a record not read yet falls in; false when the record is gone (and nothing is read).
    bool readPageOf(Dataset &ds, int stored);

    // The key columns, their indexes among the fields and their kinds (empty: no key).
    QStringList keys;
    std::vector<int> keyIndexes;
    std::vector<FieldKind> keyKinds;
    // Before the count: the key of the last row read, and whether the statement gave every row.
    std::string lastKey;
    bool exhausted = false;
    // After the count: every record's key, in the order of the rows; the records found gone when their page was
    // read (their rows stay empty until they are removed, which a queued call does).
    RecordKeys recordKeys;
    std::vector<int> gone;
    // The statement's shape, whether a page's bounds go into its own WHERE (examined at the first page read).
    std::optional<StatementShape> shape;
    bool boundsInside = false;
    // The identity: its column's position among the key's columns and its field index (empty: a key of one column,
    // its own identity); the hash of each counted record's identity with its place, in the hashes' order (made when
    // first needed, dropped when records leave).
    std::vector<int> identityParts;
    std::vector<int> identityIndexes;
    std::vector<std::pair<size_t, int>> identityPlaces;
    // The kinds of the statement's columns, and the recent values of each.
    std::vector<FieldKind> kinds;
    std::vector<RecentValues<std::string>> texts;
    std::vector<RecentValues<int64_t>> numbers;
};

// The count of a dataset's records and the sums of its fields read by the database in the background
// (Dataset::countAside, Dataset::sumNow): each round's by a task of a thread pool, on a connection of its own that the
// task opens and closes (an SQLite connection serves only the thread that opened it), in one read snapshot, so the
// window's thread never waits for them and they describe one moment. What comes, or its failure, is handed to the
// dataset through its event loop, with the round it was asked in. Shared by the dataset and its running tasks: a
// task keeps it while it runs, the dataset going only stops it from handing anything over.
class BackgroundSums {
public:
    struct Sum {
        int field = -1;
        QString sql;
    };
    struct Job {
        db::ConnectionSpec spec; // the connection the dataset reads on, opened anew
        QString keysSql;         // the count: every record's key (see Dataset::Reader)
        QVariantList keysParams;
        std::vector<FieldKind> keyKinds;
        std::vector<Sum> sums; // over the statement's rows, with its parameters
        QVariantList params;
        quint64 round = 0;
    };
    explicit BackgroundSums(Dataset *ds) : ds_(ds) {}
    // The settings of a connection opened anew for the dataset's connection; none for one that cannot be (an SQLite
    // set in memory, or opened by a URI).
    static std::optional<db::ConnectionSpec> reopened(const QSqlDatabase &db);
    // Starts a task that reads job's count and sums.
    static void start(const std::shared_ptr<BackgroundSums> &sums, Job job);
    // From this round on: the sums of earlier rounds still being read are interrupted, and those not begun never
    // begin.
    void newRound(quint64 round);
    // The dataset is going: nothing is handed to it any more, and every task still running is interrupted.
    void detach();

private:
    void run(const Job &job);
    // A task's connection, as a cancel reaches it: SQLite's handle, or PostgreSQL's cancel request.
    struct Running {
        quint64 round = 0;
        sqlite3 *lite = nullptr;
        pg_cancel *pg = nullptr;
        bool interrupted = false;
    };
    void interrupt(Running &r);
    std::mutex mutex_;
    Dataset *ds_;
    quint64 round_ = 0;
    std::map<int, Running> running_; // by task
    int nextTask_ = 0;
};

// Records read at open, and by each fetchMore of a view (a view asks again while its last row is in sight).
constexpr int kFirstRecords = 256;
constexpr int kFetchRecords = 1024;
// Records read at a time by a call that needs a record further on.
constexpr int kReadAhead = 4096;
// The records of a counted dataset are read by pages of this many: the page a record not read yet falls in.
constexpr int kPageRecords = 256;

} // namespace grid
