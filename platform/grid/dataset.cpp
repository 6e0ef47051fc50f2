#include "platform/grid/dataset.h"
#include "platform/db/bound_texts.h"
#include "platform/grid/dataset_sqlite.h"

#include "platform/db/db.h"
#include "platform/db/decimal.h"
#include "platform/sys/logging.h"
#include "platform/sys/sys.h"
#include "platform/ui/ui.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDate>
#include <QDateTime>
#include <QLineEdit>
#include <QMetaProperty>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStyledItemDelegate>
#include <QTime>
#include <algorithm>
#include <compare>
#include <cstring>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>

namespace grid {

bool isIntegerKind(FieldKind k)
{
    return k == FieldKind::SmallInt || k == FieldKind::Integer || k == FieldKind::Word || k == FieldKind::AutoInc;
}

bool isFloatKind(FieldKind k)
{
    return k == FieldKind::Float || k == FieldKind::Currency || k == FieldKind::BCD;
}

bool isNumericKind(FieldKind k)
{
    return isIntegerKind(k) || isFloatKind(k) || k == FieldKind::LargeInt;
}

bool isSortableKind(FieldKind k)
{
    switch (k) {
    case FieldKind::String:
    case FieldKind::SmallInt:
    case FieldKind::Integer:
    case FieldKind::Word:
    case FieldKind::Boolean:
    case FieldKind::Float:
    case FieldKind::Currency:
    case FieldKind::BCD:
    case FieldKind::Date:
    case FieldKind::Time:
    case FieldKind::DateTime:
    case FieldKind::Bytes:
    case FieldKind::VarBytes:
    case FieldKind::AutoInc:
    case FieldKind::WideString:
    case FieldKind::LargeInt:
        return true;
    default:
        return false;
    }
}

bool isPictureKind(FieldKind k)
{
    return k == FieldKind::Blob || k == FieldKind::Graphic;
}

FieldKind kindOfMetaType(int id)
{
    switch (id) {
    case QMetaType::Short:
    case QMetaType::SChar:
        return FieldKind::SmallInt;
    case QMetaType::UShort:
    case QMetaType::UChar:
        return FieldKind::Word;
    case QMetaType::Int:
    case QMetaType::UInt:
        return FieldKind::Integer;
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return FieldKind::LargeInt;
    case QMetaType::Bool:
        return FieldKind::Boolean;
    case QMetaType::Double:
    case QMetaType::Float:
        return FieldKind::Float;
    case QMetaType::QDate:
        return FieldKind::Date;
    case QMetaType::QTime:
        return FieldKind::Time;
    case QMetaType::QDateTime:
        return FieldKind::DateTime;
    case QMetaType::QByteArray:
        return FieldKind::Blob;
    case QMetaType::QString:
        return FieldKind::String;
    default:
        return FieldKind::Unknown;
    }
}

namespace {

// A number of a decimal field as the dataset holds it: the exact decimal text of a db::Decimal ("12.5", "0.3",
// "-7"), whatever the driver gave (a PostgreSQL numeric as text, an SQLite REAL as a double, an integer, a typed
// text). A number beyond the decimal range stays a double; a text that is no number becomes null.
// The common case of a double (an SQLite REAL of a few digits): it sits on a ten-thousandth, give or take its binary
// error, and that ten-thousandth is the value (in ten-thousandths); the decimal text route gives the same.
std::optional<int64_t> tenThousandths(double x)
{
    const double scaled = x * double(db::Decimal::Scale);
    const double whole = std::nearbyint(scaled);
    if (std::fabs(x) < 1e9 && std::fabs(scaled - whole) < 1e-6)
        return int64_t(whole);
    return std::nullopt;
}

QVariant exactNumber(const QVariant &v)
{
    if (v.typeId() == QMetaType::Double)
        if (const auto raw = tenThousandths(v.toDouble()))
            return QVariant(db::Decimal::fromRaw(*raw).toString());
    if (const auto d = db::Decimal::tryFromVariant(v))
        return QVariant(d->toString());
    bool ok = false;
    const double x = v.typeId() == QMetaType::QString ? v.toString().trimmed().toDouble(&ok) : v.toDouble(&ok);
    return ok && std::isfinite(x) ? QVariant(x) : QVariant();
}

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

} // namespace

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

namespace {
// Records read at open, and by each fetchMore of a view (a view asks again while its last row is in sight).
constexpr int kFirstRecords = 256;
constexpr int kFetchRecords = 1024;
// Records read at a time by a call that needs a record further on.
constexpr int kReadAhead = 4096;
// The records of a counted dataset are read by pages of this many: the page a record not read yet falls in.
constexpr int kPageRecords = 256;
} // namespace

Dataset::Dataset(QObject *parent) : QAbstractTableModel(parent) {}

Dataset::~Dataset() { endReader(); }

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

void Dataset::beginReset()
{
    beginResetModel();
}

void Dataset::endReset(int newCurrentStored)
{
    int row = -1;
    if (!order_.empty()) {
        row = 0;
        if (newCurrentStored >= 0) {
            auto it = std::find(order_.begin(), order_.end(), newCurrentStored);
            if (it != order_.end())
                row = int(it - order_.begin());
        }
    }
    current_ = row;
    endResetModel();
    emit currentRowChanged(current_);
    emit stateChanged();
}

QVariant Dataset::normalise(const QVariant &v, FieldKind kind) const
{
    if (v.isNull() || !v.isValid())
        return QVariant();
    if (isFloatKind(kind))
        return exactNumber(v);
    if (isIntegerKind(kind) && v.typeId() != QMetaType::Int)
        return QVariant(v.toInt());
    if (kind == FieldKind::LargeInt && v.typeId() != QMetaType::LongLong)
        return QVariant(v.toLongLong());
    return v;
}

void Dataset::applyFieldOverrides()
{
    for (const auto &[name, kind] : kindOverrides_)
        for (auto &f : fields_)
            if (f.name.compare(name, Qt::CaseInsensitive) == 0)
                f.kind = kind;
    for (const auto &c : calcFields_)
        fields_.push_back(c);
}

std::vector<FieldKind> Dataset::setQueryFields(const std::vector<std::pair<QString, int>> &columns)
{
    fields_.clear();
    for (const auto &[name, metaType] : columns) {
        Field f;
        f.name = name;
        f.kind = kindOfMetaType(metaType);
        if (f.kind == FieldKind::Unknown)
            f.kind = FieldKind::String;
        fields_.push_back(f);
    }
    std::vector<FieldKind> kinds;
    applyFieldOverrides();
    for (size_t i = 0; i < columns.size(); ++i)
        kinds.push_back(fields_[i].kind);
    return kinds;
}

void Dataset::rowsLoaded()
{
    original_.assign(rows_.size(), {});
    state_.assign(rows_.size(), Stored);
    open_ = true;
    findTableColumns();
}

std::vector<FieldKind> Dataset::setRecordFields(const QSqlRecord &rec)
{
    std::vector<std::pair<QString, int>> columns;
    for (int i = 0; i < rec.count(); ++i)
        columns.emplace_back(rec.fieldName(i), rec.field(i).metaType().id());
    return setQueryFields(columns);
}

void Dataset::loadQuery(QSqlQuery &q)
{
    const std::vector<FieldKind> kinds = setRecordFields(q.record());
    rows_.clear();
    while (q.next())
        rows_.push_back(rowOf(q, kinds));
    rowsLoaded();
}

std::vector<QVariant> Dataset::rowOf(const QSqlQuery &q, const std::vector<FieldKind> &kinds) const
{
    const size_t n = kinds.size();
    std::vector<QVariant> row;
    row.reserve(n + calcFields_.size());
    for (size_t i = 0; i < n; ++i)
        row.push_back(normalise(q.value(int(i)), kinds[i]));
    row.resize(n + calcFields_.size());
    return row;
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

namespace {
// A list of column names, each read as one plain name in a statement (a page key is put into the page's statement).
bool isPlainNameList(const QString &names)
{
    static const QRegularExpression plain(QStringLiteral("^\\s*[A-Za-z_][A-Za-z0-9_]*\\s*(,\\s*[A-Za-z_][A-Za-z0-9_]*\\s*)*$"));
    return plain.match(names).hasMatch();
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

bool Dataset::positionalOf(const QString &sql, const QVariantMap &named, QString &positional, QVariantList &params)
{
    positional.clear();
    params.clear();
    QChar quote;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql[i];
        if (!quote.isNull()) {
            positional += c;
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
            positional += c;
            continue;
        }
        if (c == QLatin1Char('?'))
            return false; // positional marks of their own: left to the driver
        if (c == QLatin1Char(':') && i + 1 < sql.size() && sql[i + 1] == QLatin1Char(':')) {
            positional += QStringLiteral("::"); // a cast
            ++i;
            continue;
        }
        const auto nameChar = [](QChar ch, bool first) {
            return ch == QLatin1Char('_') || (ch.unicode() < 128 && (first ? ch.isLetter() : ch.isLetterOrNumber()));
        };
        if (c == QLatin1Char(':') && i + 1 < sql.size() && nameChar(sql[i + 1], true)) {
            qsizetype end = i + 1;
            while (end < sql.size() && nameChar(sql[end], false))
                ++end;
            const QString name = sql.mid(i, end - i);
            if (named.contains(name))
                params << named.value(name);
            else if (named.contains(name.mid(1)))
                params << named.value(name.mid(1));
            else
                return false;
            positional += QLatin1Char('?');
            i = end - 1;
            continue;
        }
        positional += c;
    }
    return true;
}

void Dataset::execRead(QSqlQuery &q, const QString &sql, const std::function<void(QSqlQuery &)> &bind) const
{
    q.setForwardOnly(true);
    // Numerics arrive as their exact decimal text (PostgreSQL), never through a double.
    q.setNumericalPrecisionPolicy(QSql::HighPrecision);
    if (!q.prepare(sql))
        db::raise(db_, q.lastError(), sql);
    bind(q);
    db::checkBoundTexts(db_, q.boundValues());
    if (!q.exec())
        db::raise(db_, q.lastError(), sql);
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

void Dataset::open(const QSqlDatabase &db, const QString &sql, const QVariantList &params)
{
    params_ = params;
    namedParams_ = false;
    runQuery(db, sql, [&](QSqlQuery &q) {
        for (const auto &p : params)
            q.addBindValue(p);
    }, &params);
}

void Dataset::openNamed(const QSqlDatabase &db, const QString &sql, const QVariantMap &params)
{
    // As a statement with positional marks where every name has its value: its rows can then be read as they are
    // needed.
    QString positional;
    QVariantList values;
    if (positionalOf(sql, params, positional, values)) {
        open(db, positional, values);
        return;
    }
    named_ = params;
    namedParams_ = true;
    runQuery(db, sql, [&](QSqlQuery &q) {
        for (auto it = params.begin(); it != params.end(); ++it)
            q.bindValue(it.key(), it.value());
    });
}

void Dataset::runQuery(const QSqlDatabase &db, const QString &sql, const std::function<void(QSqlQuery &)> &bind,
                       const QVariantList *positional)
{
    endReader();
    db_ = db;
    sql_ = sql;
    beginReset();
    open_ = false;
    rows_.clear();
    order_.clear();
    original_.clear();
    state_.clear();
    try {
        db::reconnectIfLost(db);
        // On SQLite a reading statement is read through SQLite's own interface (see dataset_sqlite.h); whatever that
        // reader does not take, or a failed step, runs through Qt's driver.
        if (positional) {
            auto reader = std::make_unique<Reader>();
            // The rest is read as it is needed where nothing asks for all of it at once: no table to write, no sort
            // or filter, and no transaction (whose writes would have to finish the statement first).
            const bool lazy = table_.isEmpty() && sortField_ < 0 && filters_.isEmpty() && !db::inTransaction(db);
            if (reader->rows.start(db, sql, *positional) && loadSqlite(std::move(reader), lazy)) {
                rebuildOrder();
                endReset(-1);
                return;
            }
            if (lazy && db::engineOf(db) == db::Engine::PostgreSQL && isPlainNameList(pageKey_)) {
                reader = std::make_unique<Reader>();
                reader->paged = true;
                for (const QString &k : pageKey_.split(QLatin1Char(',')))
                    reader->keys << k.trimmed();
                reader_ = std::move(reader);
                readFrom(0, kFirstRecords, rows_);
                rowsLoaded();
                if (reader_->exhausted)
                    endReader();
                rebuildOrder();
                endReset(-1);
                return;
            }
        }
        QSqlQuery q(db);
        execRead(q, sql, bind);
        loadQuery(q);
    } catch (...) {
        endReader();
        open_ = false;
        rows_.clear();
        endReset(-1);
        throw;
    }
    rebuildOrder();
    endReset(-1);
}

void Dataset::load(QSqlQuery &executed)
{
    endReader();
    sql_.clear();
    beginReset();
    loadQuery(executed);
    rebuildOrder();
    endReset(-1);
}

void Dataset::setRows(const QList<Field> &fields, std::vector<std::vector<QVariant>> rows)
{
    endReader();
    sql_.clear();
    beginReset();
    fields_.assign(fields.begin(), fields.end());
    applyFieldOverrides();
    rows_ = std::move(rows);
    for (auto &r : rows_) {
        r.resize(fields_.size());
        for (size_t i = 0; i < fields_.size(); ++i)
            if (!fields_[i].calculated)
                r[i] = normalise(r[i], fields_[i].kind);
    }
    original_.assign(rows_.size(), {});
    state_.assign(rows_.size(), Stored);
    open_ = true;
    findTableColumns();
    rebuildOrder();
    endReset(-1);
}

void Dataset::requery()
{
    if (sql_.isEmpty())
        return;
    const int keep = current_;
    if (namedParams_)
        openNamed(db_, sql_, named_);
    else
        open(db_, sql_, params_);
    if (keep >= 0 && !order_.empty())
        setCurrentRow(std::min(keep, recordCount() - 1));
}

void Dataset::close()
{
    endReader();
    beginReset();
    open_ = false;
    rows_.clear();
    order_.clear();
    original_.clear();
    state_.clear();
    endReset(-1);
}

void Dataset::setTable(const QString &table, const QStringList &keyColumns, const QString &generatedKey)
{
    if (!table.isEmpty())
        fetchAll(); // records are written, appended and deleted among all of them
    table_ = table;
    keyColumns_ = keyColumns;
    generatedKey_ = generatedKey;
    findTableColumns();
    emit stateChanged();
}

void Dataset::findTableColumns()
{
    inTable_.assign(fields_.size(), 0);
    textLimits_.assign(fields_.size(), 0);
    if (table_.isEmpty() || !db_.isValid())
        return;
    // The fields the table has are written; the others (joined names, expressions) are only shown. When the
    // driver cannot list the table's columns, every loaded field is taken for one.
    const QSqlRecord columns = db_.record(table_);
    for (size_t i = 0; i < fields_.size(); ++i) {
        inTable_[i] = !fields_[i].calculated && (columns.isEmpty() || columns.contains(fields_[i].name));
        if (inTable_[i])
            textLimits_[i] = db::textLimit(table_, fields_[i].name.toLower());
    }
}

int Dataset::textLimit(const QString &field) const
{
    const int f = fieldIndex(field);
    return f < 0 || size_t(f) >= textLimits_.size() ? 0 : textLimits_[size_t(f)];
}

void Dataset::setFieldCaption(const QString &field, const QString &caption)
{
    captions_.insert(field.toLower(), caption);
}

QString Dataset::fieldCaption(const QString &field) const
{
    return captions_.value(field.toLower(), field);
}

void Dataset::checkTextLengths(int stored) const
{
    const auto &values = rows_[size_t(stored)];
    for (size_t i = 0; i < fields_.size() && i < textLimits_.size(); ++i)
        if (textLimits_[i] > 0 && !values[i].isNull())
            db::checkTextLength(fieldCaption(fields_[i].name), textLimits_[i], values[i].toString());
}

void Dataset::openTable(const QSqlDatabase &db, const QString &table, const QStringList &columns,
                        const QStringList &keyColumns, const QString &where, const QVariantList &params,
                        const QString &orderBy)
{
    QString sql = QStringLiteral("SELECT ") + columns.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + table;
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where;
    if (!orderBy.isEmpty())
        sql += QStringLiteral(" ORDER BY ") + orderBy;
    db_ = db;
    table_ = table;
    keyColumns_ = keyColumns;
    generatedKey_.clear();
    open(db, sql, params);
}

int Dataset::fieldIndex(const QString &name) const
{
    for (size_t i = 0; i < fields_.size(); ++i)
        if (fields_[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

QStringList Dataset::fieldNames() const
{
    QStringList names;
    for (const auto &f : fields_)
        names << f.name;
    return names;
}

void Dataset::setFieldKind(const QString &name, FieldKind kind)
{
    kindOverrides_.append({name, kind});
    const int i = fieldIndex(name);
    if (i >= 0) {
        beginReset();
        const int cur = current_ >= 0 ? order_[size_t(current_)] : -1;
        fields_[size_t(i)].kind = kind;
        for (auto &r : rows_)
            if (!r.empty())
                r[size_t(i)] = normalise(r[size_t(i)], kind);
        rebuildOrder();
        endReset(cur);
    }
}

void Dataset::addCalculatedField(const QString &name, FieldKind kind,
                                 std::function<QVariant(const Dataset &, int)> calc)
{
    Field f;
    f.name = name;
    f.kind = kind;
    f.calculated = true;
    f.calc = std::move(calc);
    calcFields_.push_back(f);
    if (open_) {
        beginReset();
        const int cur = current_ >= 0 ? order_[size_t(current_)] : -1;
        fields_.push_back(f);
        inTable_.resize(fields_.size(), 0);
        for (auto &r : rows_)
            if (!r.empty())
                r.resize(fields_.size());
        endReset(cur);
    }
}

QVariant Dataset::storedValue(int stored, int field) const
{
    if (stored >= int(rows_.size()))
        ensureRecords(stored + 1); // while rows remain the records are in the stored order
    if (stored < 0 || stored >= int(rows_.size()) || field < 0 || field >= int(fields_.size()))
        return QVariant();
    const Field &f = fields_[size_t(field)];
    if (f.calculated)
        return f.calc ? f.calc(*this, stored) : QVariant();
    if (rows_[size_t(stored)].empty()) {
        loadRecord(stored);
        if (rows_[size_t(stored)].empty())
            return QVariant(); // gone since it was counted
    }
    return rows_[size_t(stored)][size_t(field)];
}

QVariant Dataset::value(int row, int field) const
{
    if (row >= int(order_.size()))
        ensureRecords(row + 1);
    if (row < 0 || row >= int(order_.size()))
        return QVariant();
    return storedValue(order_[size_t(row)], field);
}

QVariant Dataset::value(int row, const QString &field) const
{
    return value(row, fieldIndex(field));
}

static QString displayOf(const QVariant &v, FieldKind kind)
{
    if (v.isNull() || !v.isValid())
        return QString();
    if (isNumericKind(kind))
        return db::fmtNum(v);
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Double:
    case QMetaType::Float:
        return db::fmtNum(v);
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QTime:
        return v.toTime().toString(QStringLiteral("HH:mm:ss"));
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        if (dt.time() == QTime(0, 0))
            return dt.date().toString(QStringLiteral("yyyy-MM-dd"));
        return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    case QMetaType::QByteArray:
        return isPictureKind(kind) ? QStringLiteral("(BLOB)") : QString::fromLatin1(v.toByteArray().toHex());
    default:
        return v.toString();
    }
}

QString Dataset::displayText(int row, int field) const
{
    if (field < 0 || field >= int(fields_.size()))
        return QString();
    return displayOf(value(row, field), fields_[size_t(field)].kind);
}

void Dataset::setCurrentRow(int row)
{
    ensureRecords(row + 1);
    if (order_.empty())
        row = -1;
    else
        row = std::clamp(row, 0, int(order_.size()) - 1);
    if (row == current_)
        return;
    current_ = row;
    emit currentRowChanged(current_);
    emit stateChanged();
}

bool Dataset::moveTo(int row)
{
    ensureRecords(row + 1);
    if (!open_ || row < 0 || row >= int(order_.size()))
        return false;
    if (row == current_)
        return true;
    const int stored = order_[size_t(row)];
    if (!post())
        return false;
    // Posting may have re-read the record but never reorders: find the same record again.
    auto it = std::find(order_.begin(), order_.end(), stored);
    if (it != order_.end())
        setCurrentRow(int(it - order_.begin()));
    return true;
}

bool Dataset::first()
{
    return moveTo(0);
}

bool Dataset::prior()
{
    return current_ > 0 && moveTo(current_ - 1);
}

bool Dataset::next()
{
    ensureRecords(current_ + 2);
    return current_ >= 0 && current_ + 1 < int(order_.size()) && moveTo(current_ + 1);
}

bool Dataset::last()
{
    return moveTo(recordCount() - 1);
}

QString Dataset::text(const QString &field) const
{
    if (current_ < 0)
        return QString();
    return displayText(current_, fieldIndex(field));
}

int Dataset::find(const QString &field, const QVariant &v) const
{
    const int f = fieldIndex(field);
    if (f < 0)
        return -1;
    const QString want = v.toString();
    const_cast<Dataset *>(this)->fetchAll();
    for (int r = 0; r < int(order_.size()); ++r) {
        const QVariant have = value(r, f);
        if (!have.isNull() && (have.toString() == want || displayText(r, f) == want))
            return r;
    }
    return -1;
}

bool Dataset::locate(const QString &field, const QVariant &v)
{
    const int r = find(field, v);
    return r >= 0 && moveTo(r);
}

// ---- Sort and filter -------------------------------------------------------------------------------------------

namespace {

// A sort key of a number: its exact value in ten-thousandths (a long double holds every 18-digit decimal whole), a
// number beyond the decimal range by its double.
long double numberKey(const QVariant &v)
{
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? 1.0L : 0.0L;
    if (const auto d = db::Decimal::tryFromVariant(v))
        return static_cast<long double>(d->raw());
    return static_cast<long double>(v.toDouble()) * db::Decimal::Scale;
}

struct FilterTest {
    int field = -1;
    FieldKind kind = FieldKind::String;
    QString text;
};

enum class Cmp { None, Lt, Le, Gt, Ge, Eq };

Cmp parseComparison(const QString &text, QString *number)
{
    static const QRegularExpression re(QStringLiteral("^\\s*(>=|<=|>|<|=)\\s*([+-]?(?:\\d+\\.?\\d*|\\.\\d+))\\s*$"));
    const auto m = re.match(text);
    if (!m.hasMatch())
        return Cmp::None;
    *number = m.captured(2);
    const QString op = m.captured(1);
    if (op == QLatin1String(">="))
        return Cmp::Ge;
    if (op == QLatin1String("<="))
        return Cmp::Le;
    if (op == QLatin1String(">"))
        return Cmp::Gt;
    if (op == QLatin1String("<"))
        return Cmp::Lt;
    return Cmp::Eq;
}

} // namespace

bool Dataset::matchesFilter(const QString &text, FieldKind kind, const QVariant &value, const QString &display)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return true;
    if (isNumericKind(kind)) {
        QString n;
        const Cmp cmp = parseComparison(t, &n);
        if (cmp != Cmp::None) {
            if (value.isNull() || !value.isValid())
                return false;
            // Exact decimals compare as such (0.1 + 0.2 equals 0.3); a number beyond their range as a double.
            const auto a = db::Decimal::tryFromVariant(value);
            const auto b = db::Decimal::tryFromVariant(n);
            const std::partial_ordering order =
                a && b ? std::partial_ordering(*a <=> *b) : value.toDouble() <=> n.toDouble();
            switch (cmp) {
            case Cmp::Lt: return order < 0;
            case Cmp::Le: return order <= 0;
            case Cmp::Gt: return order > 0;
            case Cmp::Ge: return order >= 0;
            case Cmp::Eq: return order == 0;
            case Cmp::None: break;
            }
        }
    }
    return display.contains(t, Qt::CaseInsensitive);
}

void Dataset::setFilterTexts(const QList<QPair<QString, QString>> &filters)
{
    fetchAll();
    beginReset();
    const int cur = current_ >= 0 ? order_[size_t(current_)] : -1;
    filters_.clear();
    for (const auto &f : filters)
        if (!f.second.trimmed().isEmpty())
            filters_.append(f);
    rebuildOrder();
    endReset(cur);
}

void Dataset::sortBy(int field, Qt::SortOrder order)
{
    fetchAll();
    beginReset();
    const int cur = current_ >= 0 ? order_[size_t(current_)] : -1;
    sortField_ = field >= 0 && field < int(fields_.size()) ? field : -1;
    sortOrder_ = order;
    rebuildOrder();
    endReset(cur);
}

void Dataset::rebuildOrder()
{
    order_.clear();
    if (!open_)
        return;
    std::vector<FilterTest> tests;
    for (const auto &[name, text] : filters_) {
        const int f = fieldIndex(name);
        if (f >= 0)
            tests.push_back({f, fields_[size_t(f)].kind, text});
    }
    order_.reserve(rows_.size());
    for (int r = 0; r < int(rows_.size()); ++r) {
        bool keep = true;
        for (const auto &t : tests) {
            const QVariant v = storedValue(r, t.field);
            if (!matchesFilter(t.text, t.kind, v, displayOf(v, t.kind))) {
                keep = false;
                break;
            }
        }
        if (keep)
            order_.push_back(r);
    }
    if (sortField_ < 0 || sortField_ >= int(fields_.size()))
        return;

    // Sort keys computed once per record: numbers by their exact value (in ten-thousandths), texts by their GBK bytes
    // (the order the system's database gave Chinese names), nulls first.
    const FieldKind kind = fields_[size_t(sortField_)].kind;
    const bool numeric = isNumericKind(kind) || kind == FieldKind::Boolean;
    const size_t n = rows_.size();
    std::vector<char> isNull(n, 0);
    std::vector<long double> numKey;
    std::vector<QByteArray> textKey;
    if (numeric)
        numKey.assign(n, 0.0L);
    else
        textKey.assign(n, QByteArray());
    for (int r : order_) {
        const QVariant v = storedValue(r, sortField_);
        if (v.isNull() || !v.isValid()) {
            isNull[size_t(r)] = 1;
            continue;
        }
        if (numeric)
            numKey[size_t(r)] = numberKey(v);
        else if (v.typeId() == QMetaType::QByteArray)
            textKey[size_t(r)] = v.toByteArray();
        else
            textKey[size_t(r)] = sys::toGbk(displayOf(v, kind));
    }
    auto less = [&](int a, int b) {
        if (isNull[size_t(a)] || isNull[size_t(b)])
            return isNull[size_t(a)] > isNull[size_t(b)];
        if (numeric)
            return numKey[size_t(a)] < numKey[size_t(b)];
        return textKey[size_t(a)] < textKey[size_t(b)];
    };
    if (sortOrder_ == Qt::AscendingOrder)
        std::stable_sort(order_.begin(), order_.end(), less);
    else
        std::stable_sort(order_.begin(), order_.end(), [&](int a, int b) { return less(b, a); });
}

// ---- Editing ---------------------------------------------------------------------------------------------------

Dataset::State Dataset::state() const
{
    if (!open_)
        return Inactive;
    if (current_ < 0)
        return Browse;
    switch (state_[size_t(order_[size_t(current_)])]) {
    case Changed: return Edit;
    case Added: return Insert;
    default: return Browse;
    }
}

void Dataset::requireEditable() const
{
    if (!isEditable())
        throw db::Error(QStringLiteral("数据集 %1 是只读的").arg(objectName()));
}

void Dataset::rowChanged(int row)
{
    if (row >= 0 && !fields_.empty())
        emit dataChanged(index(row, 0), index(row, int(fields_.size()) - 1));
    if (row == current_)
        emit stateChanged();
}

void Dataset::edit()
{
    if (!open_)
        return;
    if (current_ < 0) {
        append();
        return;
    }
    requireEditable();
    const int stored = order_[size_t(current_)];
    if (state_[size_t(stored)] == Stored) {
        original_[size_t(stored)] = rows_[size_t(stored)];
        state_[size_t(stored)] = Changed;
        emit stateChanged();
    }
}

bool Dataset::append()
{
    if (!open_)
        return false;
    requireEditable();
    if (!post())
        return false;
    appendRow();
    return true;
}

int Dataset::appendRow()
{
    if (!isEditable() || !open_)
        return -1;
    beginReset();
    rows_.push_back(std::vector<QVariant>(fields_.size()));
    original_.push_back({});
    state_.push_back(Added);
    const int stored = int(rows_.size()) - 1;
    // A new record is shown at the end whatever the sort and filter.
    rebuildOrder();
    if (std::find(order_.begin(), order_.end(), stored) == order_.end())
        order_.push_back(stored);
    endReset(stored);
    if (onNewRecord_)
        onNewRecord_(current_);
    return current_;
}

void Dataset::setValue(const QString &field, const QVariant &v)
{
    if (current_ < 0)
        edit();
    setValue(current_, field, v);
}

bool Dataset::setValue(int row, const QString &field, const QVariant &v)
{
    const int f = fieldIndex(field);
    if (f < 0)
        throw db::Error(QStringLiteral("数据集 %1 没有字段 %2").arg(objectName(), field));
    return setValue(row, f, v);
}

bool Dataset::setValue(int row, int field, const QVariant &v)
{
    if (!isEditable() || row < 0 || row >= int(order_.size()) || field < 0 || field >= int(fields_.size())
        || fields_[size_t(field)].calculated)
        return false;
    const int stored = order_[size_t(row)];
    auto &values = rows_[size_t(stored)];
    const QVariant nv = normalise(v, fields_[size_t(field)].kind);
    const QVariant &old = values[size_t(field)];
    // Writing the value a field already holds (a form storing every box) is no change.
    if (old.isNull() == nv.isNull() && old == nv)
        return true;
    if (state_[size_t(stored)] == Stored) {
        original_[size_t(stored)] = values;
        state_[size_t(stored)] = Changed;
    }
    values[size_t(field)] = nv;
    emit dataChanged(index(row, field), index(row, field));
    if (row == current_)
        emit stateChanged();
    return true;
}

bool Dataset::isModified(int row) const
{
    if (row < 0 || row >= int(order_.size()) || state_.empty())
        return false;
    return state_[size_t(order_[size_t(row)])] != Stored;
}

bool Dataset::hasChanges() const
{
    return std::any_of(state_.begin(), state_.end(), [](char s) { return s != Stored; });
}

bool Dataset::post()
{
    return current_ < 0 || post(current_);
}

QVariant Dataset::loadedValue(int row, const QString &field) const
{
    const int f = fieldIndex(field);
    if (row < 0 || row >= int(order_.size()) || f < 0)
        return QVariant();
    const int stored = order_[size_t(row)];
    switch (state_[size_t(stored)]) {
    case Added:
        return QVariant();
    case Changed:
        return original_[size_t(stored)][size_t(f)];
    default:
        return fields_[size_t(f)].calculated ? QVariant() : storedValue(stored, f);
    }
}

bool Dataset::post(int row)
{
    if (row < 0 || row >= int(order_.size()) || !isModified(row))
        return true;
    requireEditable();
    if (beforePost_ && !beforePost_(row))
        return false;
    const int stored = order_[size_t(row)];
    // Alone, the write is its own transaction, so an update that touched the wrong number of rows is undone;
    // inside the caller's transaction the caller rolls back.
    std::optional<db::Transaction> tx;
    if (!db::inTransaction(db_))
        tx.emplace(db_);
    if (state_[size_t(stored)] == Added)
        insertRecord(stored);
    else
        updateRecord(stored);
    if (tx)
        tx->commit();
    qCDebug(lcGrid) << table_ << (state_[size_t(stored)] == Added ? "row inserted" : "row updated");
    original_[size_t(stored)].clear();
    state_[size_t(stored)] = Stored;
    rowChanged(row);
    return true;
}

bool Dataset::postAll()
{
    for (int r = 0; r < int(order_.size()); ++r)
        if (!post(r))
            return false;
    return true;
}

QString Dataset::keyWhere(const std::vector<QVariant> &values, QVariantList &params) const
{
    if (keyColumns_.isEmpty())
        throw db::Error(QStringLiteral("表 %1 没有指定键字段").arg(table_));
    QStringList where;
    for (const auto &k : keyColumns_) {
        const int f = fieldIndex(k);
        if (f < 0)
            throw db::Error(QStringLiteral("键字段 %1 没有读入").arg(k));
        where << fields_[size_t(f)].name + QStringLiteral(" = ?");
        params << values[size_t(f)];
    }
    return where.join(QStringLiteral(" AND "));
}

static void requireOneRow(int affected, const QString &table)
{
    if (affected != 1)
        qCInfo(lcGrid) << "write to" << table << "refused:" << affected << "rows have the row's key";
    if (affected == 0)
        throw db::Error(QStringLiteral("表 %1 中的这条记录已不存在（可能已被其他用户删除或修改了键值），请刷新后再操作").arg(table));
    if (affected > 1)
        throw db::Error(QStringLiteral("表 %1 中有 %2 条记录符合这条记录的键值，操作已取消").arg(table).arg(affected));
}

void Dataset::insertRecord(int stored)
{
    checkTextLengths(stored);
    auto &values = rows_[size_t(stored)];
    QStringList cols, marks;
    QVariantList params;
    for (size_t i = 0; i < fields_.size(); ++i) {
        // Fields left empty are not named, so the table's defaults apply (a NOT NULL DEFAULT column gets its
        // default rather than a NULL it refuses).
        if (!inTable_[i] || values[i].isNull())
            continue;
        cols << fields_[i].name;
        marks << QStringLiteral("?");
        params << values[i];
    }
    const int generated = generatedKey_.isEmpty() ? -1 : fieldIndex(generatedKey_);
    const bool readKey = generated >= 0 && values[size_t(generated)].isNull();
    const bool postgres = db::engineOf(db_) == db::Engine::PostgreSQL;
    QString sql = QStringLiteral("INSERT INTO ") + table_;
    if (cols.isEmpty())
        sql += QStringLiteral(" DEFAULT VALUES");
    else
        sql += QStringLiteral(" (") + cols.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (")
            + marks.join(QStringLiteral(", ")) + QStringLiteral(")");
    if (readKey && postgres)
        sql += QStringLiteral(" RETURNING ") + fields_[size_t(generated)].name;
    QSqlQuery q = db::exec(db_, sql, params);
    if (readKey) {
        const QVariant key = postgres ? (q.next() ? q.value(0) : QVariant()) : q.lastInsertId();
        if (!key.isValid() || key.isNull())
            throw db::Error(QStringLiteral("表 %1 没有返回新记录的键值").arg(table_));
        values[size_t(generated)] = normalise(key, fields_[size_t(generated)].kind);
    }
    // Read the stored row back: defaults and values the database computed are shown as stored.
    QStringList read;
    std::vector<int> readFields;
    for (size_t i = 0; i < fields_.size(); ++i)
        if (inTable_[i]) {
            read << fields_[i].name;
            readFields.push_back(int(i));
        }
    if (keyColumns_.isEmpty())
        return; // the row cannot be found again; the values as entered stay
    for (const auto &k : keyColumns_) {
        const int f = fieldIndex(k);
        if (f < 0 || values[size_t(f)].isNull())
            return;
    }
    QVariantList keyParams;
    const QString where = keyWhere(values, keyParams);
    QSqlQuery back = db::exec(db_, QStringLiteral("SELECT ") + read.join(QStringLiteral(", "))
                                       + QStringLiteral(" FROM ") + table_ + QStringLiteral(" WHERE ") + where,
                              keyParams);
    if (back.next())
        for (size_t i = 0; i < readFields.size(); ++i)
            values[size_t(readFields[i])] = normalise(back.value(int(i)), fields_[size_t(readFields[i])].kind);
}

void Dataset::updateRecord(int stored)
{
    checkTextLengths(stored);
    const auto &values = rows_[size_t(stored)];
    const auto &orig = original_[size_t(stored)];
    QStringList sets;
    QVariantList params;
    for (size_t i = 0; i < fields_.size(); ++i) {
        if (!inTable_[i] || (values[i].isNull() == orig[i].isNull() && values[i] == orig[i]))
            continue;
        sets << fields_[i].name + QStringLiteral(" = ?");
        params << values[i];
    }
    if (sets.isEmpty())
        return;
    // The row is found by the key it was loaded with: a changed key column updates that row.
    const QString where = keyWhere(orig, params);
    QSqlQuery q = db::exec(db_, QStringLiteral("UPDATE ") + table_ + QStringLiteral(" SET ")
                                    + sets.join(QStringLiteral(", ")) + QStringLiteral(" WHERE ") + where,
                           params);
    requireOneRow(q.numRowsAffected(), table_);
}

void Dataset::cancel()
{
    if (current_ < 0)
        return;
    const int stored = order_[size_t(current_)];
    if (state_[size_t(stored)] == Added) {
        removeStored(stored, current_);
        return;
    }
    if (state_[size_t(stored)] == Changed) {
        rows_[size_t(stored)] = original_[size_t(stored)];
        original_[size_t(stored)].clear();
        state_[size_t(stored)] = Stored;
        rowChanged(current_);
    }
}

void Dataset::remove()
{
    if (current_ >= 0)
        deleteRow(current_);
}

void Dataset::deleteRow(int row)
{
    if (!isEditable() || row < 0 || row >= int(order_.size()))
        return;
    const int stored = order_[size_t(row)];
    if (state_[size_t(stored)] != Added) {
        const auto &values = state_[size_t(stored)] == Changed ? original_[size_t(stored)] : rows_[size_t(stored)];
        QVariantList params;
        const QString where = keyWhere(values, params);
        std::optional<db::Transaction> tx;
        if (!db::inTransaction(db_))
            tx.emplace(db_);
        QSqlQuery q = db::exec(db_, QStringLiteral("DELETE FROM ") + table_ + QStringLiteral(" WHERE ") + where,
                               params);
        requireOneRow(q.numRowsAffected(), table_);
        if (tx)
            tx->commit();
        qCDebug(lcGrid) << table_ << "row deleted";
    }
    removeStored(stored, row);
}

void Dataset::removeStored(int stored, int row)
{
    beginReset();
    rows_.erase(rows_.begin() + stored);
    original_.erase(original_.begin() + stored);
    state_.erase(state_.begin() + stored);
    rebuildOrder();
    int next = -1;
    if (!order_.empty())
        next = order_[size_t(std::min(row, int(order_.size()) - 1))];
    endReset(next);
}

// ---- Qt model --------------------------------------------------------------------------------------------------

int Dataset::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(order_.size());
}

int Dataset::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(fields_.size());
}

QVariant Dataset::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    if (role == Qt::DisplayRole)
        return displayText(index.row(), index.column());
    if (role == Qt::EditRole)
        return value(index.row(), index.column());
    return QVariant();
}

bool Dataset::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    if (index.row() != current_ && !moveTo(index.row()))
        return false;
    return setValue(index.row(), index.column(), value);
}

QVariant Dataset::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && (role == Qt::DisplayRole || role == Qt::UserRole) && section >= 0
        && section < int(fields_.size()))
        return fields_[size_t(section)].name;
    if (orientation == Qt::Vertical && role == Qt::DisplayRole)
        return section + 1;
    return QVariant();
}

Qt::ItemFlags Dataset::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // Views edit only the table's columns: a joined or computed field would not be written.
    if (index.isValid() && isEditable() && index.column() < int(inTable_.size()) && inTable_[size_t(index.column())])
        f |= Qt::ItemIsEditable;
    return f;
}

// ---- Views and forms -------------------------------------------------------------------------------------------

FieldProxy::FieldProxy(Dataset *dataset, QObject *parent) : QAbstractProxyModel(parent)
{
    setDataset(dataset);
}

void FieldProxy::setDataset(Dataset *dataset)
{
    beginResetModel();
    if (dataset_)
        disconnect(dataset_, nullptr, this, nullptr);
    dataset_ = dataset;
    setSourceModel(dataset);
    if (dataset) {
        connect(dataset, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
        connect(dataset, &QAbstractItemModel::modelReset, this, [this] { endResetModel(); });
        // Records read later (a view scrolling to them) come in at the end.
        connect(dataset, &QAbstractItemModel::rowsAboutToBeInserted, this,
                [this](const QModelIndex &, int first, int last) { beginInsertRows(QModelIndex(), first, last); });
        connect(dataset, &QAbstractItemModel::rowsInserted, this, [this] { endInsertRows(); });
        connect(dataset, &QAbstractItemModel::dataChanged, this,
                [this](const QModelIndex &tl, const QModelIndex &br, const QList<int> &roles) {
                    for (int c = 0; c < shownCount(); ++c) {
                        const int f = dataset_->fieldIndex(fieldOf(c));
                        if (f >= tl.column() && f <= br.column())
                            emit dataChanged(index(tl.row(), c), index(br.row(), c), roles);
                    }
                });
        connect(dataset, &QObject::destroyed, this, [this] { resetShown(); });
    }
    endResetModel();
}

void FieldProxy::setFields(const QStringList &fields, const QStringList &titles)
{
    beginResetModel();
    fields_ = fields;
    titles_ = titles;
    endResetModel();
}

int FieldProxy::shownCount() const
{
    if (!fields_.isEmpty())
        return int(fields_.size());
    return dataset_ ? dataset_->fieldCount() : 0;
}

QString FieldProxy::fieldOf(int column) const
{
    if (!fields_.isEmpty())
        return fields_.value(column);
    return dataset_ && column >= 0 && column < dataset_->fieldCount() ? dataset_->field(column).name : QString();
}

QString FieldProxy::titleOf(int column) const
{
    const QString t = titles_.value(column);
    return t.isEmpty() ? fieldOf(column) : t;
}

int FieldProxy::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || !dataset_ || !dataset_->isOpen() ? 0 : dataset_->rowCount();
}

bool FieldProxy::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && dataset_ && dataset_->canFetchMore();
}

void FieldProxy::fetchMore(const QModelIndex &parent)
{
    if (!parent.isValid() && dataset_)
        dataset_->fetchMore();
}

int FieldProxy::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : shownCount();
}

QModelIndex FieldProxy::index(int row, int column, const QModelIndex &parent) const
{
    if (parent.isValid() || row < 0 || column < 0 || row >= rowCount() || column >= columnCount())
        return {};
    return createIndex(row, column);
}

QModelIndex FieldProxy::mapToSource(const QModelIndex &proxy) const
{
    if (!proxy.isValid() || !dataset_)
        return {};
    return dataset_->index(proxy.row(), dataset_->fieldIndex(fieldOf(proxy.column())));
}

QModelIndex FieldProxy::mapFromSource(const QModelIndex &source) const
{
    if (!source.isValid() || !dataset_)
        return {};
    for (int c = 0; c < shownCount(); ++c)
        if (dataset_->fieldIndex(fieldOf(c)) == source.column())
            return index(source.row(), c);
    return {};
}

QVariant FieldProxy::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Vertical)
        return section + 1;
    return titleOf(section);
}

Qt::ItemFlags FieldProxy::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractProxyModel::flags(index);
    if (readOnly_)
        f &= ~Qt::ItemIsEditable;
    return f;
}

namespace {

// A fixed-list combo box shows no item when the field holds none of its texts (instead of keeping the last one).
class FieldDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        auto *c = qobject_cast<QComboBox *>(editor);
        if (c && !c->isEditable())
            c->setCurrentIndex(c->findText(index.data(Qt::EditRole).toString()));
        else
            QStyledItemDelegate::setEditorData(editor, index);
    }
};

} // namespace

FieldMapper::FieldMapper(Dataset *dataset, QObject *parent) : QDataWidgetMapper(parent), dataset_(dataset)
{
    setModel(dataset);
    setItemDelegate(new FieldDelegate(this));
    setSubmitPolicy(QDataWidgetMapper::ManualSubmit);
    connect(dataset, &Dataset::currentRowChanged, this, [this] { refresh(); });
    connect(dataset, &QAbstractItemModel::modelReset, this, [this] { remap(); });
}

void FieldMapper::bind(QWidget *widget, const QString &field, const QByteArray &property)
{
    bindings_.append({widget, field, property});
    remap();
    // What the user types is stored; values set by code to show a record are not.
    if (auto *e = qobject_cast<QLineEdit *>(widget))
        connect(e, &QLineEdit::textEdited, this, [this, widget] { store(widget); });
    else if (auto *c = qobject_cast<QComboBox *>(widget)) {
        // A pick by the window's code counts as well; showing a record does not (it is guarded while filling,
        // and a box that shows the record's value stores nothing).
        connect(c, &QComboBox::currentIndexChanged, this, [this, widget] { store(widget); });
        if (c->isEditable())
            connect(c->lineEdit(), &QLineEdit::textEdited, this, [this, widget] { store(widget); });
    } else if (auto *b = qobject_cast<QAbstractButton *>(widget))
        connect(b, &QAbstractButton::clicked, this, [this, widget] { store(widget); });
    else if (auto *s = qobject_cast<QAbstractSpinBox *>(widget))
        connect(s, &QAbstractSpinBox::editingFinished, this, [this, widget] { store(widget); });
    else if (auto *t = qobject_cast<QPlainTextEdit *>(widget))
        connect(t, &QPlainTextEdit::textChanged, this, [this, widget] { store(widget); });
    else if (const QMetaProperty user = widget->metaObject()->userProperty(); user.hasNotifySignal()) {
        const int slot = staticMetaObject.indexOfSlot("widgetEdited()");
        connect(widget, user.notifySignal(), this, staticMetaObject.method(slot));
    }
}

void FieldMapper::widgetEdited()
{
    if (auto *w = qobject_cast<QWidget *>(sender()))
        store(w);
}

void FieldMapper::remap()
{
    clearMapping();
    if (!dataset_)
        return;
    for (const auto &[w, field, property] : bindings_) {
        const int f = dataset_->fieldIndex(field);
        if (!w || f < 0)
            continue;
        // A box takes no more characters than its column holds.
        if (auto *e = qobject_cast<QLineEdit *>(w.data()); e && dataset_->textLimit(field) > 0)
            e->setMaxLength(dataset_->textLimit(field));
        if (property.isEmpty())
            addMapping(w, f);
        else
            addMapping(w, f, property);
    }
    refresh();
}

void FieldMapper::refresh()
{
    if (!dataset_)
        return;
    filling_ = true;
    setCurrentIndex(dataset_->currentRow());
    if (dataset_->currentRow() < 0) {
        // No record: the boxes are emptied rather than left showing the last one.
        for (const auto &[w, field, property] : bindings_) {
            if (!w)
                continue;
            const QByteArray name = property.isEmpty() ? QByteArray(w->metaObject()->userProperty().name()) : property;
            if (!name.isEmpty())
                w->setProperty(name, QVariant(w->property(name).metaType(), nullptr));
        }
    }
    filling_ = false;
}

void FieldMapper::store(QWidget *widget)
{
    if (filling_ || !dataset_ || !dataset_->isOpen())
        return;
    const int section = mappedSection(widget);
    if (section < 0)
        return;
    QByteArray property;
    for (const auto &[w, field, p] : bindings_)
        if (w == widget)
            property = p;
    if (property.isEmpty())
        property = widget->metaObject()->userProperty().name();
    // Read before a new record is started: starting one shows it, emptying the boxes.
    const QVariant typed = widget->property(property);
    ui::guarded([&] {
        if (dataset_->currentRow() >= 0
            && dataset_->value(dataset_->currentRow(), section).toString() == typed.toString())
            return; // the box shows what the record holds: nothing was changed
        if (dataset_->currentRow() < 0)
            dataset_->edit();
        dataset_->setData(dataset_->index(dataset_->currentRow(), section), typed);
    });
}

} // namespace grid
