// What the files of the dataset share (dataset.cpp: fields, values and the current record; dataset_open.cpp: a
// statement run and its rows loaded; dataset_fetch.cpp: rows read as they are needed; dataset_order.cpp: sort and
// filter; dataset_editing.cpp: the edit states and the writes): the reader of the rows not read yet, how many rows it
// reads at a time, and the number and display forms of a value. Included by platform/grid alone.
#pragma once
#include "platform/grid/dataset.h"
#include "platform/grid/dataset_sqlite.h"

#include <QStringList>
#include <QVariant>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace grid {

// The common case of a double (an SQLite REAL of a few digits): it sits on a ten-thousandth, give or take its binary
// error, and that ten-thousandth is the value (in ten-thousandths); the decimal text route gives the same.
std::optional<int64_t> tenThousandths(double x);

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
    // The values of a key's text as a statement binds them: a decimal of a float field as a number on SQLite (which
    // compares it with the stored REAL), as its exact text on PostgreSQL (which reads it as the column's numeric).
    static QVariantList valuesOf(std::string_view text, bool sqlite);

    int size() const { return int(starts_.size()); }
    std::string_view text(int i) const;
    void append(std::string_view text);
    void erase(int i);

private:
    std::string block_;
    std::vector<size_t> starts_;
};

// How the rows of a dataset read as they are needed are read. Nothing stays open on the connection between two
// calls: every read is a statement of its own, run to its end (or its limit) and finished before it returns, so the
// connection's other statements see the database as it stands and nothing holds back a checkpoint.
// With a key (setPageKey): the first rows and each further run of them in the key's order, after the key of the last
// row read, until the records are counted; the count reads every record's key in that order (keys), and from then on
// a record not read yet is read with its page, the rows between the keys of the records around the page's unread
// ones, each row taking the place its key has among the records. Without a key (SQLite): the first rows, then the
// whole statement at once when more are needed.
struct Dataset::Reader {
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
    // The kinds of the statement's columns, and the recent values of each.
    std::vector<FieldKind> kinds;
    std::vector<RecentValues<std::string>> texts;
    std::vector<RecentValues<int64_t>> numbers;
};

// Records read at open, and by each fetchMore of a view (a view asks again while its last row is in sight).
constexpr int kFirstRecords = 256;
constexpr int kFetchRecords = 1024;
// Records read at a time by a call that needs a record further on.
constexpr int kReadAhead = 4096;
// The records of a counted dataset are read by pages of this many: the page a record not read yet falls in.
constexpr int kPageRecords = 256;

} // namespace grid
