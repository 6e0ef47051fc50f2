// Rows read as they are needed: the first rows at open, more as a view scrolls to them, every record counted and
// each read with its page when it is asked for, the rest read before anything that needs them all, and sums by the
// database over rows not read yet (see dataset.h).
#include "platform/grid/dataset.h"
#include "platform/grid/dataset_internal.h"

#include "platform/db/db.h"
#include "platform/db/decimal.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>
#include <cstring>
#include <limits>
#include <string_view>

namespace grid {

namespace {

// A quick hash of a text for RecentValues: its length and its first and last eight bytes (a collision only costs a
// new value).
size_t hashOf(QByteArrayView bytes)
{
    const qsizetype n = bytes.size();
    uint64_t head = 0, tail = 0;
    std::memcpy(&head, bytes.data(), size_t(std::min<qsizetype>(n, 8)));
    if (n > 8)
        std::memcpy(&tail, bytes.data() + std::max<qsizetype>(n - 8, 8), size_t(std::min<qsizetype>(n - 8, 8)));
    const uint64_t h = (head * 0x9E3779B97F4A7C15ull) ^ (tail * 0xC2B2AE3D27D4EB4Full) ^ uint64_t(n);
    return size_t(h ^ (h >> 29));
}

// The statement without the semicolons that may end it, to be read as a part of another.
QString innerStatement(const QString &sql)
{
    QString inner = sql.trimmed();
    while (inner.endsWith(QLatin1Char(';')))
        inner.chop(1);
    return inner;
}

// A name as a quoted identifier (a field name in a statement of the dataset's own).
QString quotedName(const QString &name)
{
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}
} // namespace

void Dataset::endReader()
{
    if (!reader_)
        return;
    db::dropReader(db_, this);
    reader_.reset();
    counted_ = -1;
    gaps_ = 0;
    sums_.clear();
}

bool Dataset::loadSqlite(std::unique_ptr<Reader> reader, bool lazy)
{
    SqliteRows &q = reader->rows;
    const int n = q.columnCount();
    std::vector<std::pair<QString, int>> columns;
    for (int i = 0; i < n; ++i)
        columns.emplace_back(q.name(i), q.metaType(i));
    reader->kinds = setQueryFields(columns);
    reader->texts.resize(size_t(n));
    reader->numbers.resize(size_t(n));
    reader_ = std::move(reader);
    rows_.clear();
    try {
        readFrom(0, lazy ? kFirstRecords : -1, rows_);
    } catch (const db::Error &) {
        rows_.clear();
        reader_.reset();
        return false;
    }
    rowsLoaded();
    if (reader_->exhausted)
        reader_.reset();
    else
        db::holdReader(db_, this, [this] { fetchAll(); });
    return true;
}

void Dataset::readPage(int at, int limit, std::vector<std::vector<QVariant>> &out)
{
    Reader &r = *reader_;
    QStringList keys;
    for (const QString &k : r.keys)
        keys << QStringLiteral("paged_rows.") + k;
    const QString keyList = keys.join(QStringLiteral(", "));
    QString sql = QStringLiteral("SELECT * FROM (") + innerStatement(sql_) + QStringLiteral("\n) AS paged_rows");
    QVariantList params = params_;
    // Onwards from the last row read: after its key; anywhere else: at its offset in the key's order.
    const bool afterKey = at > 0 && at == r.position && r.lastKey.size() == keys.size();
    if (afterKey) {
        QStringList marks;
        for (const QVariant &v : r.lastKey) {
            marks << QStringLiteral("?");
            params << v;
        }
        sql += keys.size() == 1 ? QStringLiteral(" WHERE ") + keyList + QStringLiteral(" > ?")
                                : QStringLiteral(" WHERE (") + keyList + QStringLiteral(") > (") +
                                      marks.join(QStringLiteral(", ")) + QStringLiteral(")");
    }
    sql += QStringLiteral(" ORDER BY ") + keyList;
    if (limit >= 0) {
        sql += QStringLiteral(" LIMIT ?");
        params << limit;
    }
    if (!afterKey && at > 0) {
        sql += QStringLiteral(" OFFSET ?");
        params << at;
    }
    QSqlQuery q(db_);
    execRead(q, sql, [&](QSqlQuery &bound) {
        for (const QVariant &p : params)
            bound.addBindValue(p);
    });
    if (r.keyIndexes.empty()) {
        r.kinds = setRecordFields(q.record());
        for (const QString &k : r.keys)
            r.keyIndexes.push_back(q.record().indexOf(k.trimmed()));
    }
    int read = 0;
    for (; q.next(); ++read)
        out.push_back(rowOf(q, r.kinds));
    if (read > 0) {
        r.lastKey.clear();
        for (int k : r.keyIndexes)
            r.lastKey << out.back()[size_t(k)];
    }
    r.position = at + read;
    r.exhausted = limit < 0 || read < limit;
}

qint64 Dataset::countPaged() const
{
    try {
        return db::scalar(db_, QStringLiteral("SELECT COUNT(*) FROM (") + innerStatement(sql_) +
                                   QStringLiteral("\n) AS counted_rows"),
                          params_)
            .toLongLong();
    } catch (const db::Error &) {
        return -1;
    }
}

void Dataset::readFrom(int at, int limit, std::vector<std::vector<QVariant>> &out)
{
    if (reader_->paged) {
        readPage(at, limit, out);
        return;
    }
    Reader &r = *reader_;
    SqliteRows &q = r.rows;
    if (at != r.position) {
        // Another place than the statement stands at: the statement again from that record on.
        QVariantList params = params_;
        params << at;
        const QString sql = QStringLiteral("SELECT * FROM (") + innerStatement(sql_) +
                            QStringLiteral("\n) LIMIT -1 OFFSET ?");
        if (!q.start(db_, sql, params)) {
            const QString failure = q.errorText();
            q.finish();
            r.exhausted = true;
            r.position = at;
            db::raise(db_, QSqlError(QString(), failure, QSqlError::StatementError), sql);
        }
        r.position = at;
    }
    const std::vector<FieldKind> &kinds = r.kinds;
    const int n = int(kinds.size());
    const int calcCount = int(calcFields_.size());
    int read = 0;
    for (; q.atRow() && (limit < 0 || read < limit); q.next(), ++read) {
        std::vector<QVariant> row;
        row.reserve(size_t(n + calcCount));
        for (int i = 0; i < n; ++i) {
            const FieldKind kind = kinds[size_t(i)];
            switch (q.storage(i)) {
            case SqliteRows::Null:
                row.emplace_back();
                break;
            case SqliteRows::Integer:
                row.push_back(normalise(QVariant(qlonglong(q.integer(i))), kind));
                break;
            case SqliteRows::Real: {
                const double x = q.real(i);
                const auto raw = isFloatKind(kind) ? tenThousandths(x) : std::nullopt;
                if (raw)
                    row.push_back(r.numbers[size_t(i)].get(
                        *raw, size_t(uint64_t(*raw) * 0x9E3779B97F4A7C15ull >> 32),
                        [&] { return QVariant(db::Decimal::fromRaw(*raw).toString()); }));
                else
                    row.push_back(normalise(QVariant(x), kind));
                break;
            }
            case SqliteRows::Text: {
                const QByteArrayView bytes = q.text(i);
                QVariant text = r.texts[size_t(i)].get(std::string_view(bytes.data(), size_t(bytes.size())),
                                                       hashOf(bytes),
                                                       [&] { return QVariant(QString::fromUtf8(bytes)); });
                const bool asText = !isFloatKind(kind) && !isIntegerKind(kind) && kind != FieldKind::LargeInt;
                row.push_back(asText ? std::move(text) : normalise(text, kind));
                break;
            }
            case SqliteRows::Blob:
                row.push_back(normalise(QVariant(q.blob(i)), kind));
                break;
            }
        }
        row.resize(size_t(n + calcCount));
        out.push_back(std::move(row));
    }
    r.position = at + read;
    r.exhausted = !q.atRow();
    if (q.failed()) {
        const QString failure = q.errorText();
        q.finish();
        db::raise(db_, QSqlError(QString(), failure, QSqlError::StatementError), sql_);
    }
}

void Dataset::readInto(int at, int limit)
{
    std::vector<std::vector<QVariant>> read;
    readFrom(at, limit, read);
    // A record not read yet takes its place; one read before stays as it was read; those beyond the records come in
    // at the end.
    size_t i = 0;
    for (; i < read.size() && at + int(i) < int(rows_.size()); ++i) {
        auto &row = rows_[size_t(at) + i];
        if (row.empty()) {
            row = std::move(read[i]);
            --gaps_;
        }
    }
    if (i < read.size()) {
        const int first = int(order_.size());
        beginInsertRows(QModelIndex(), first, first + int(read.size() - i) - 1);
        for (; i < read.size(); ++i) {
            order_.push_back(int(rows_.size()));
            rows_.push_back(std::move(read[i]));
            original_.emplace_back();
            state_.push_back(Stored);
        }
        endInsertRows();
    }
    if (reader_->exhausted && gaps_ == 0)
        endReader();
}

void Dataset::dropGoneRecords()
{
    if (!reader_ || !reader_->exhausted || gaps_ == 0)
        return;
    // The statement ended before these records: they are gone since they were counted.
    const int from = reader_->position;
    if (std::none_of(rows_.begin() + std::min(from, int(rows_.size())), rows_.end(),
                     [](const std::vector<QVariant> &row) { return row.empty(); }))
        return;
    beginReset();
    const int cur = current_ >= 0 && current_ < int(order_.size()) ? order_[size_t(current_)] : -1;
    int kept = from;
    for (int s = from; s < int(rows_.size()); ++s) {
        if (rows_[size_t(s)].empty()) {
            --gaps_;
            continue;
        }
        if (s != kept)
            rows_[size_t(kept)] = std::move(rows_[size_t(s)]);
        ++kept;
    }
    rows_.resize(size_t(kept));
    original_.resize(size_t(kept));
    state_.resize(size_t(kept));
    counted_ = qint64(kept);
    rebuildOrder();
    if (gaps_ == 0)
        endReader();
    endReset(std::min(cur, kept - 1));
}

void Dataset::loadRecord(int stored) const
{
    auto *self = const_cast<Dataset *>(this);
    if (!reader_)
        return;
    // The page the record falls in, or on from where the statement stands when that is within the page.
    const int start = stored - stored % kPageRecords;
    const int end = std::min(start + kPageRecords, int(rows_.size()));
    const int at = reader_->position > start && reader_->position <= stored ? reader_->position : start;
    self->readInto(at, end - at);
    if (reader_ && reader_->exhausted && gaps_ > 0)
        QMetaObject::invokeMethod(self, [self] { self->dropGoneRecords(); }, Qt::QueuedConnection);
}

void Dataset::fetchRows(int limit)
{
    if (reader_)
        readInto(int(rows_.size()), limit);
}

void Dataset::ensureRecords(int records) const
{
    auto *self = const_cast<Dataset *>(this);
    while (self->reader_ && int(order_.size()) < records) {
        const int had = int(order_.size());
        self->fetchRows(std::max(kReadAhead, records - had));
        if (int(order_.size()) == had)
            break; // no more records (those not read yet are within)
    }
}

void Dataset::fetchAll()
{
    while (reader_) {
        int from = int(rows_.size());
        if (gaps_ > 0)
            for (int s = 0; s < int(rows_.size()); ++s)
                if (rows_[size_t(s)].empty()) {
                    from = s;
                    break;
                }
        readInto(from, -1);
        dropGoneRecords();
        endReader(); // every record from the first not read on has been read
    }
}

bool Dataset::canFetchMore(const QModelIndex &parent) const { return !parent.isValid() && reader_ && counted_ < 0; }

void Dataset::fetchMore(const QModelIndex &parent)
{
    if (!parent.isValid() && counted_ < 0)
        fetchRows(kFetchRecords);
}

void Dataset::countRecords()
{
    if (!reader_ || counted_ >= 0)
        return;
    const qint64 n = reader_->paged ? countPaged() : reader_->rows.countAll(sql_, params_);
    if (n < 0 || n > std::numeric_limits<int>::max() / 2) {
        fetchAll();
        return;
    }
    counted_ = n;
    // Every record counted is a row of the model from now on; each is read when it is needed.
    if (n > qint64(rows_.size())) {
        const int first = int(rows_.size());
        beginInsertRows(QModelIndex(), first, int(n) - 1);
        rows_.resize(size_t(n));
        original_.resize(size_t(n));
        state_.resize(size_t(n), Stored);
        for (int s = first; s < int(n); ++s)
            order_.push_back(s);
        gaps_ += int(n) - first;
        endInsertRows();
    }
}

int Dataset::recordCount() const
{
    if (reader_ && counted_ < 0)
        const_cast<Dataset *>(this)->countRecords();
    return int(order_.size());
}

std::optional<QVariant> Dataset::sumOf(int field) const
{
    if (!reader_ || field < 0 || field >= int(fields_.size()) || fields_[size_t(field)].calculated)
        return std::nullopt;
    if (const auto it = sums_.find(field); it != sums_.end())
        return it->second;
    const FieldKind kind = fields_[size_t(field)].kind;
    QVariant sum;
    try {
        QSqlQuery q(db_);
        execRead(q, QStringLiteral("SELECT SUM(summed_rows.") + quotedName(fields_[size_t(field)].name) +
                        QStringLiteral(") FROM (") + innerStatement(sql_) + QStringLiteral("\n) AS summed_rows"),
                 [&](QSqlQuery &bound) {
                     for (const QVariant &p : params_)
                         bound.addBindValue(p);
                 });
        // Whole numbers stay whole; any other sum is held exactly as a decimal.
        const bool whole = isIntegerKind(kind) || kind == FieldKind::LargeInt;
        if (q.next())
            sum = normalise(q.value(0), whole ? FieldKind::LargeInt : FieldKind::Float);
    } catch (const db::Error &) {
        return std::nullopt; // a column the database cannot sum: summed record by record
    }
    sums_[field] = sum;
    return sum;
}

} // namespace grid
