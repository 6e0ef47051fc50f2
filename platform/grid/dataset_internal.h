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

// The statement of a dataset whose rows are read as they are needed, where it stands, and the recent values of its
// columns.
struct Dataset::Reader {
    // SQLite: the open statement, stepping on from `position`.
    SqliteRows rows;
    // A paged dataset (setPageKey): the key columns, their indexes among the fields, and their values in the row before
    // `position` (empty when unknown: the next page is found by its offset).
    bool paged = false;
    QStringList keys;
    std::vector<int> keyIndexes;
    QVariantList lastKey;
    // The stored record the next row read becomes; whether the statement has no rows from there on.
    int position = 0;
    bool exhausted = false;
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
