// Rows read as they are needed: the first rows at open, more as a view scrolls to them, every record counted and
// each read with its page when it is asked for, the rest read before anything that needs them all, and sums by the
// database over rows not read yet (see dataset.h and Dataset::Reader). Every read is a statement of its own, finished
// before it returns.
#include "platform/grid/dataset.h"
#include "platform/grid/dataset_internal.h"

#include "platform/db/db.h"
#include "platform/db/door.h"
#include "platform/db/decimal.h"
#include "platform/db/engine_amounts.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QEventLoop>
#include <QPointer>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTime>
#include <algorithm>
#include <charconv>
#include <cstring>
#include <functional>
#include <numeric>
#include <optional>
#include <string_view>
#include <unordered_map>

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

// A length in a key's text: one byte below 255, otherwise 255 and four bytes.
void putLength(std::string &out, size_t n)
{
    if (n < 255) {
        out += char(n);
        return;
    }
    out += char(255);
    const auto n32 = uint32_t(n);
    out.append(reinterpret_cast<const char *>(&n32), sizeof n32);
}

size_t takeLength(std::string_view &in)
{
    const auto first = uint8_t(in.front());
    in.remove_prefix(1);
    if (first < 255)
        return first;
    uint32_t n32 = 0;
    std::memcpy(&n32, in.data(), sizeof n32);
    in.remove_prefix(sizeof n32);
    return n32;
}

// Whether c may be part of a word of a statement (a keyword or a name).
bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$');
}

} // namespace

// ---- The shape of a statement ---------------------------------------------------------------------------------------

StatementShape shapeOf(const QString &sql)
{
    StatementShape shape;
    const int n = int(sql.size());
    int depth = 0, words = 0, order = -1;
    bool single = true;
    for (int i = 0; i < n;) {
        const QChar c = sql[i];
        const QChar next = i + 1 < n ? sql[i + 1] : QChar();
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // A quoted text or name: a doubled quote stands for one.
            for (++i; i < n; ++i) {
                if (sql[i] != c)
                    continue;
                if (i + 1 < n && sql[i + 1] == c)
                    ++i;
                else
                    break;
            }
            ++i;
            continue;
        }
        if (c == QLatin1Char('-') && next == QLatin1Char('-')) {
            while (i < n && sql[i] != QLatin1Char('\n'))
                ++i;
            continue;
        }
        if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            const int end = int(sql.indexOf(QStringLiteral("*/"), i + 2));
            i = end < 0 ? n : end + 2;
            continue;
        }
        if (c == QLatin1Char('?'))
            shape.marks.push_back(i);
        if (c == QLatin1Char('('))
            ++depth;
        if (c == QLatin1Char(')'))
            --depth;
        if (!isWordChar(c)) {
            ++i;
            continue;
        }
        int end = i;
        while (end < n && isWordChar(sql[end]))
            ++end;
        if (depth == 0) {
            const QString word = sql.mid(i, end - i).toUpper();
            if (words++ == 0 && word != QLatin1String("SELECT"))
                single = false;
            if (word == QLatin1String("WHERE")) {
                single = single && shape.where < 0;
                shape.where = i;
            } else if (word == QLatin1String("BY") && order >= 0) {
                single = single && shape.orderBy < 0;
                shape.orderBy = order;
                shape.orderEnd = n;
            } else if (word == QLatin1String("LIMIT") || word == QLatin1String("OFFSET") ||
                       word == QLatin1String("FETCH")) {
                shape.limited = true;
                if (shape.orderBy >= 0 && shape.orderEnd == n)
                    shape.orderEnd = i;
            } else if (word == QLatin1String("GROUP") || word == QLatin1String("HAVING") ||
                       word == QLatin1String("WINDOW") || word == QLatin1String("UNION") ||
                       word == QLatin1String("INTERSECT") || word == QLatin1String("EXCEPT")) {
                single = false;
            }
            order = word == QLatin1String("ORDER") ? i : -1;
        }
        i = end;
    }
    shape.single = single && !shape.limited && depth == 0;
    return shape;
}

int StatementShape::marksBefore(int at) const
{
    return int(std::lower_bound(marks.begin(), marks.end(), at) - marks.begin());
}

QStringList StatementShape::orderColumns(const QString &sql) const
{
    QStringList columns;
    if (orderBy < 0)
        return columns;
    const int from = int(sql.indexOf(QStringLiteral("BY"), orderBy, Qt::CaseInsensitive)) + 2;
    for (const QString &c : sql.mid(from, orderEnd - from).split(QLatin1Char(',')))
        columns << c.trimmed();
    return columns;
}

// ---- Record keys ----------------------------------------------------------------------------------------------------

std::string RecordKeys::textOf(const std::vector<QVariant> &row, const std::vector<int> &columns,
                               const std::vector<FieldKind> &kinds)
{
    std::string out;
    putText(out, row, columns, kinds);
    return out;
}

namespace {

// A text of ASCII characters alone as its UTF-8 bytes (those same characters), with its tag and length; false for any
// other text, which Qt converts. Codes, numbers and times kept as text are such texts: a list's keys are mostly these
// and whole numbers, written here without the texts Qt makes on the way (a million of them at a count).
bool putAsciiText(std::string &out, const QString &text)
{
    const qsizetype n = text.size();
    const QChar *chars = text.constData();
    for (qsizetype i = 0; i < n; ++i)
        if (chars[i].unicode() >= 0x80)
            return false;
    out += 's';
    putLength(out, size_t(n));
    for (qsizetype i = 0; i < n; ++i)
        out += char(chars[i].unicode());
    return true;
}

} // namespace

bool RecordKeys::putAscii(std::string &out, QByteArrayView text)
{
    for (const char c : text)
        if (uchar(c) >= 0x80)
            return false;
    out += 's';
    putLength(out, size_t(text.size()));
    out.append(text.data(), size_t(text.size()));
    return true;
}

void RecordKeys::putText(std::string &out, const std::vector<QVariant> &row, const std::vector<int> &columns,
                         const std::vector<FieldKind> &kinds)
{
    for (int c : columns) {
        const QVariant &v = row[size_t(c)];
        const int type = v.isNull() ? QMetaType::UnknownType : v.typeId();
        if (type == QMetaType::QString && !isFloatKind(kinds[size_t(c)]) &&
            putAsciiText(out, *static_cast<const QString *>(v.constData())))
            continue;
        if (type == QMetaType::LongLong || type == QMetaType::Int) {
            char digits[24];
            const auto end = std::to_chars(digits, digits + sizeof digits, v.toLongLong()).ptr;
            out += 'i';
            putLength(out, size_t(end - digits));
            out.append(digits, end);
            continue;
        }
        char tag = 's';
        QByteArray text;
        if (v.isNull() || !v.isValid()) {
            tag = 'n';
        } else if (isFloatKind(kinds[size_t(c)]) && v.typeId() == QMetaType::QString) {
            tag = 'f'; // the exact decimal text of a number
            text = v.toString().toUtf8();
        } else {
            switch (v.typeId()) {
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::LongLong:
            case QMetaType::ULongLong:
            case QMetaType::Short:
            case QMetaType::UShort:
                tag = 'i';
                text = QByteArray::number(v.toLongLong());
                break;
            case QMetaType::Double:
            case QMetaType::Float:
                tag = 'r';
                text = QByteArray::number(v.toDouble(), 'g', 17);
                break;
            case QMetaType::Bool:
                tag = 'b';
                text = v.toBool() ? "1" : "0";
                break;
            case QMetaType::QDate:
                tag = 'd';
                text = v.toDate().toString(Qt::ISODate).toLatin1();
                break;
            case QMetaType::QDateTime:
                tag = 'D';
                text = v.toDateTime().toString(Qt::ISODateWithMs).toLatin1();
                break;
            case QMetaType::QTime:
                tag = 't';
                text = v.toTime().toString(Qt::ISODateWithMs).toLatin1();
                break;
            case QMetaType::QByteArray:
                tag = 'x';
                text = v.toByteArray();
                break;
            default:
                text = v.toString().toUtf8();
            }
        }
        out += tag;
        putLength(out, size_t(text.size()));
        out.append(text.constData(), size_t(text.size()));
    }
}

QVariantList RecordKeys::valuesOf(std::string_view text, bool sqlite)
{
    QVariantList values;
    while (!text.empty()) {
        const char tag = text.front();
        text.remove_prefix(1);
        const size_t n = takeLength(text);
        const QByteArray bytes(text.data(), qsizetype(n));
        text.remove_prefix(n);
        switch (tag) {
        case 'n': values << QVariant(); break;
        case 'f': values << (sqlite ? QVariant(bytes.toDouble()) : QVariant(QString::fromUtf8(bytes))); break;
        case 'i': values << QVariant(bytes.toLongLong()); break;
        case 'r': values << QVariant(bytes.toDouble()); break;
        case 'b': values << QVariant(bytes == "1"); break;
        case 'd': values << QVariant(QDate::fromString(QString::fromLatin1(bytes), Qt::ISODate)); break;
        case 'D': values << QVariant(QDateTime::fromString(QString::fromLatin1(bytes), Qt::ISODateWithMs)); break;
        case 't': values << QVariant(QTime::fromString(QString::fromLatin1(bytes), Qt::ISODateWithMs)); break;
        case 'x': values << QVariant(bytes); break;
        default: values << QVariant(QString::fromUtf8(bytes));
        }
    }
    return values;
}

std::string RecordKeys::partOf(std::string_view text, const std::vector<int> &positions)
{
    std::string part;
    size_t next = 0;
    for (int at = 0; !text.empty() && next < positions.size(); ++at) {
        const std::string_view start = text;
        text.remove_prefix(1);
        const size_t n = takeLength(text);
        text.remove_prefix(n);
        if (positions[next] == at) {
            part.append(start.data(), start.size() - text.size());
            ++next;
        }
    }
    return part;
}

void RecordKeys::append(std::string_view text)
{
    starts_.push_back(block_.size());
    putLength(block_, text.size());
    block_.append(text);
}

std::string_view RecordKeys::text(int i) const
{
    std::string_view at = std::string_view(block_).substr(starts_[size_t(i)]);
    const size_t n = takeLength(at);
    return at.substr(0, n);
}

void RecordKeys::erase(int i) { starts_.erase(starts_.begin() + i); }

// ---- Reading --------------------------------------------------------------------------------------------------------

void Dataset::endReader()
{
    if (!reader_)
        return;
    reader_.reset();
    counted_ = -1;
    countFailed_ = false;
    gaps_ = 0;
    sumsWanted_.clear();
    forgetSums();
}

QVariant Dataset::sqliteValue(const SqliteRows &q, int i, FieldKind kind, Reader *recent)
{
    switch (q.storage(i)) {
    case SqliteRows::Null:
        return QVariant();
    case SqliteRows::Integer:
        return normalise(QVariant(qlonglong(q.integer(i))), kind);
    case SqliteRows::Real: {
        const double x = q.real(i);
        const auto raw = isFloatKind(kind) ? tenThousandths(x) : std::nullopt;
        if (!raw)
            return normalise(QVariant(x), kind);
        const auto make = [&] { return QVariant(db::Decimal::fromRaw(*raw).toString()); };
        return recent ? recent->numbers[size_t(i)].get(*raw, size_t(uint64_t(*raw) * 0x9E3779B97F4A7C15ull >> 32), make)
                      : make();
    }
    case SqliteRows::Text: {
        const QByteArrayView bytes = q.text(i);
        const auto make = [&] { return QVariant(QString::fromUtf8(bytes)); };
        QVariant text = recent ? recent->texts[size_t(i)].get(std::string_view(bytes.data(), size_t(bytes.size())),
                                                              hashOf(bytes), make)
                               : make();
        return heldAsText(kind) ? text : normalise(text, kind);
    }
    case SqliteRows::Blob:
        return normalise(QVariant(q.blob(i)), kind);
    }
    return QVariant();
}

void Dataset::readStatement(const QString &sql, const QVariantList &params, int limit,
                            std::vector<std::vector<QVariant>> &out, Rows rows)
{
    Reader &r = *reader_;
    const bool first = r.kinds.empty();
    const size_t room = calcFields_.size();
    if (db::engineOf(db_) == db::Engine::SQLite) {
        SqliteRows q;
        if (q.start(db_, sql, params)) {
            if (first) {
                std::vector<std::pair<QString, int>> columns;
                for (int i = 0; i < q.columnCount(); ++i)
                    columns.emplace_back(q.name(i), q.metaType(i));
                r.kinds = setQueryFields(columns);
            }
            // The recent values of each column, which the rows read through Qt's driver have no use for.
            r.texts.resize(r.kinds.size());
            r.numbers.resize(r.kinds.size());
            const std::vector<FieldKind> &kinds = r.kinds;
            const int n = std::min(int(kinds.size()), q.columnCount());
            for (int read = 0; q.atRow() && (limit < 0 || read < limit); q.next(), ++read) {
                std::vector<QVariant> &row = out.emplace_back();
                row.reserve(size_t(n) + room);
                for (int i = 0; i < n; ++i)
                    row.push_back(sqliteValue(q, i, kinds[size_t(i)], &r));
                row.resize(size_t(n) + room);
            }
            return;
        }
    }
    // Through Qt's driver: PostgreSQL, or a statement SQLite's reader does not take (whose error the driver reports).
    const auto readRows = [&](auto &q) {
        if (first)
            r.kinds = setRecordFields(q.record());
        const std::vector<FieldKind> &kinds = r.kinds;
        const int n = std::min(int(kinds.size()), q.record().count());
        for (int read = 0; (limit < 0 || read < limit) && q.next(); ++read) {
            std::vector<QVariant> &row = out.emplace_back();
            row.reserve(size_t(n) + room);
            for (int i = 0; i < n; ++i)
                row.push_back(normalise(q.value(i), kinds[size_t(i)]));
            row.resize(size_t(n) + room);
        }
    };
    if (rows == Rows::Page && db::engineOf(db_) == db::Engine::PostgreSQL) {
        db::Query q(db_, sql);
        for (const QVariant &p : params)
            q.add(p);
        q.exec();
        readRows(q);
        return;
    }
    QSqlQuery q(db_);
    execRead(q, sql, [&](QSqlQuery &bound) {
        for (const QVariant &p : params)
            bound.addBindValue(p);
    });
    readRows(q);
}

QString Dataset::Reader::statement(const Dataset &ds, const std::vector<Condition> &conditions, bool keysOnly,
                                   QVariantList &params)
{
    Reader &r = *this;
    const QString inner = innerStatement(ds.sql_);
    if (!r.shape) {
        r.shape = shapeOf(inner);
        const QStringList order = r.shape->orderColumns(inner);
        r.boundsInside = r.shape->single && order.size() == r.keys.size();
        for (qsizetype i = 0; r.boundsInside && i < order.size(); ++i)
            r.boundsInside = order[i].compare(r.keys[i], Qt::CaseInsensitive) == 0;
    }
    QVariantList values;
    QStringList terms;
    if (r.boundsInside && !keysOnly && !conditions.empty()) {
        // The conditions before the statement's own, in its WHERE: the database finds the rows by their range.
        const StatementShape &shape = *r.shape;
        for (const Condition &c : conditions)
            terms << c(QString(), values);
        const int at = shape.where >= 0 ? shape.where : shape.orderBy;
        const int before = shape.marksBefore(at);
        params = ds.params_.mid(0, before) + values + ds.params_.mid(before);
        QString sql = inner.left(at) + QStringLiteral(" WHERE ") + terms.join(QStringLiteral(" AND "));
        if (shape.where >= 0) {
            const int own = shape.where + 5; // after WHERE
            sql += QStringLiteral(" AND (") + inner.mid(own, shape.orderBy - own) + QStringLiteral("\n) ");
        } else {
            sql += QLatin1Char('\n');
        }
        return sql + inner.mid(shape.orderBy);
    }
    QStringList keys;
    for (const QString &k : r.keys)
        keys << QStringLiteral("paged_rows.") + k;
    const QString keyList = keys.join(QStringLiteral(", "));
    for (const Condition &c : conditions)
        terms << c(QStringLiteral("paged_rows."), values);
    params = ds.params_ + values;
    QString sql = QStringLiteral("SELECT ") + (keysOnly ? keyList : QStringLiteral("*")) + QStringLiteral(" FROM (") +
                  inner + QStringLiteral("\n) AS paged_rows");
    if (!terms.isEmpty())
        sql += QStringLiteral(" WHERE ") + terms.join(QStringLiteral(" AND "));
    return sql + QStringLiteral(" ORDER BY ") + keyList;
}

Dataset::Reader::Condition Dataset::Reader::bound(const Dataset &ds, const QString &op, std::string_view key) const
{
    const QVariantList keyValues = RecordKeys::valuesOf(key, db::engineOf(ds.db_) == db::Engine::SQLite);
    return [keys = keys, keyValues, op](const QString &prefix, QVariantList &values) {
        // (k1, k2, …) op (v1, v2, …) as k1 op= v1 AND (k1 op v1 OR (k2 op v2 …)), deepest first: the first column's
        // bound is a range an index of it reads.
        const int n = int(keys.size());
        QString term = prefix + keys[n - 1] + QLatin1Char(' ') + op + QStringLiteral(" ?");
        QVariantList inner{keyValues.value(n - 1)};
        for (int i = n - 2; i >= 0; --i) {
            QVariantList outer{keyValues.value(i)};
            QString more = prefix + keys[i] + QLatin1Char(' ') + op + QStringLiteral(" ? OR ");
            if (i > 0) {
                more += QLatin1Char('(') + prefix + keys[i] + QStringLiteral(" = ? AND ");
                outer << keyValues.value(i);
                term = QLatin1Char('(') + more + term + QStringLiteral("))");
            } else {
                term = QLatin1Char('(') + more + term + QLatin1Char(')');
            }
            inner = outer + inner;
        }
        if (n > 1) {
            term = prefix + keys[0] + QLatin1Char(' ') + op + QStringLiteral("= ? AND ") + term;
            inner.prepend(keyValues.value(0));
        }
        values << inner;
        return term;
    };
}

Dataset::Reader::Condition Dataset::Reader::identityCondition(const Dataset &ds,
                                                              const std::vector<std::string> &keys) const
{
    const Reader &r = *this;
    QStringList columns;
    for (const int p : r.identityParts)
        columns << r.keys[p];
    std::vector<QVariantList> identities;
    for (const std::string &key : keys)
        identities.push_back(RecordKeys::valuesOf(RecordKeys::partOf(key, r.identityParts),
                                                  db::engineOf(ds.db_) == db::Engine::SQLite));
    return [columns, identities](const QString &prefix, QVariantList &values) {
        QStringList any;
        for (const QVariantList &identity : identities) {
            QStringList all;
            for (qsizetype i = 0; i < columns.size(); ++i) {
                all << prefix + columns[i] + QStringLiteral(" = ?");
                values << identity.value(i);
            }
            any << all.join(QStringLiteral(" AND "));
        }
        return QStringLiteral("((") + any.join(QStringLiteral(") OR (")) + QStringLiteral("))");
    };
}

std::string Dataset::keyOf(const std::vector<QVariant> &row) const
{
    return RecordKeys::textOf(row, reader_->keyIndexes, reader_->kinds);
}

void Dataset::readFirstRows(bool lazy)
{
    Reader &r = *reader_;
    if (!r.keys.isEmpty()) {
        readOnwards(kFirstRecords, rows_);
        return;
    }
    // One row more than the first tells whether any is left.
    readStatement(sql_, params_, lazy ? kFirstRecords + 1 : -1, rows_);
    r.exhausted = !lazy || int(rows_.size()) <= kFirstRecords;
    if (!r.exhausted)
        rows_.pop_back();
}

void Dataset::readOnwards(int limit, std::vector<std::vector<QVariant>> &out)
{
    Reader &r = *reader_;
    std::vector<Reader::Condition> conditions;
    if (!r.lastKey.empty())
        conditions.push_back(r.bound(*this, QStringLiteral(">"), r.lastKey));
    QVariantList params;
    QString sql = r.statement(*this, conditions, false, params);
    // One row more than asked for tells whether any is left.
    if (limit >= 0) {
        sql += QStringLiteral(" LIMIT ?");
        params << limit + 1;
    }
    const size_t had = out.size();
    readStatement(sql, params, -1, out, limit >= 0 && limit <= kReadAhead ? Rows::Page : Rows::Any);
    if (r.keyIndexes.empty()) {
        for (const QString &k : r.keys) {
            const int i = fieldIndex(k);
            if (i < 0 || i >= int(r.kinds.size()))
                throw db::Error(QStringLiteral("no such column: ") + k);
            r.keyIndexes.push_back(i);
            r.keyKinds.push_back(r.kinds[size_t(i)]);
        }
        if (r.keys.size() > 1) {
            // The key's last column names a record on its own.
            r.identityParts.push_back(int(r.keys.size()) - 1);
            r.identityIndexes.push_back(r.keyIndexes.back());
        }
    }
    r.exhausted = limit < 0 || out.size() - had <= size_t(limit);
    if (!r.exhausted)
        out.pop_back();
    if (out.size() > had)
        r.lastKey = keyOf(out.back());
}

void Dataset::appendRecords(std::vector<std::vector<QVariant>> &read)
{
    if (read.empty())
        return;
    const int first = int(rows_.size());
    beginInsertRows(QModelIndex(), first, first + int(read.size()) - 1);
    for (auto &row : read) {
        order_.push_back(int(rows_.size()));
        rows_.push_back(std::move(row));
    }
    original_.resize(rows_.size());
    state_.resize(rows_.size(), Stored);
    endInsertRows();
}

void Dataset::readWhole()
{
    std::vector<std::vector<QVariant>> read;
    readStatement(sql_, params_, -1, read);
    const size_t had = rows_.size();
    if (read.size() >= had && std::equal(rows_.begin(), rows_.end(), read.begin())) {
        // The rows read first are still the first: the others come in after them.
        read.erase(read.begin(), read.begin() + qsizetype(had));
        appendRecords(read);
    } else {
        // The rows changed since the first were read: the list as it stands now, on the same row.
        beginReset();
        const int cur = current_;
        rows_ = std::move(read);
        original_.assign(rows_.size(), {});
        state_.assign(rows_.size(), Stored);
        rebuildOrder();
        endReset(std::min(cur, int(rows_.size()) - 1));
    }
    endReader();
}

QString Dataset::keysStatement(QVariantList &params) const
{
    return reader_->statement(*this, {}, true, params);
}

void Dataset::readKeysOn(const QSqlDatabase &c, const QString &sql, const QVariantList &params,
                         const std::vector<FieldKind> &kinds, RecordKeys &keys)
{
    // A statement without the key's columns fails as the statement.
    const auto keyNotRead = [&] {
        db::raise(c, QSqlError(QString(), QStringLiteral("the key's columns are not those of the statement"),
                               QSqlError::StatementError),
                  sql);
    };
    std::vector<int> columns(kinds.size());
    for (size_t i = 0; i < columns.size(); ++i)
        columns[i] = int(i);
    std::vector<QVariant> key(kinds.size());
    std::string text;
    const int n = int(kinds.size());
    if (db::engineOf(c) == db::Engine::SQLite) {
        SqliteRows q;
        if (q.start(c, sql, params)) {
            if (q.columnCount() < n)
                keyNotRead();
            // A text held as it is read and of ASCII characters alone is written straight from SQLite's bytes:
            // the text a value made of it would give.
            std::vector<std::vector<int>> each(static_cast<size_t>(n));
            std::vector<char> asText(static_cast<size_t>(n));
            for (int i = 0; i < n; ++i) {
                each[size_t(i)] = {i};
                asText[size_t(i)] = heldAsText(kinds[size_t(i)]);
            }
            for (; q.atRow(); q.next()) {
                text.clear();
                for (int i = 0; i < n; ++i) {
                    if (asText[size_t(i)] && q.storage(i) == SqliteRows::Text && RecordKeys::putAscii(text, q.text(i)))
                        continue;
                    key[size_t(i)] = sqliteValue(q, i, kinds[size_t(i)], nullptr);
                    RecordKeys::putText(text, key, each[size_t(i)], kinds);
                }
                keys.append(text);
            }
            return;
        }
    }
    // Through Qt's driver: PostgreSQL, or a statement SQLite's reader does not take (whose error the driver reports).
    // The door throws its failure or refusal.
    QSqlQuery q(c);
    q.setForwardOnly(true);
    q.setNumericalPrecisionPolicy(QSql::HighPrecision);
    db::runThroughDoor(c, q, sql, [&](QSqlQuery &bound) {
        for (const QVariant &p : params)
            bound.addBindValue(p);
    });
    if (q.record().count() < n)
        keyNotRead();
    while (q.next()) {
        for (int i = 0; i < n; ++i)
            key[size_t(i)] = normalise(q.value(i), kinds[size_t(i)]);
        text.clear();
        RecordKeys::putText(text, key, columns, kinds);
        keys.append(text);
    }
    // A row that failed after the first: the failure as the driver gave it, with the engine's code.
    if (q.lastError().isValid())
        db::raise(c, q.lastError(), sql);
}

void Dataset::readKeys()
{
    Reader &r = *reader_;
    RecordKeys keys;
    std::map<int, QVariant> sums;
    {
        // The count and the sums of one moment.
        const db::ReadSnapshot moment(db_);
        QVariantList params;
        const QString sql = keysStatement(params);
        readKeysOn(db_, sql, params, r.keyKinds, keys);
        for (const int field : fieldsToSum()) {
            try {
                QSqlQuery q(db_);
                execRead(q, sumStatement(field), [&](QSqlQuery &bound) {
                    for (const QVariant &p : params_)
                        bound.addBindValue(p);
                });
                sums[field] = sumValue(field, q.next() ? q.value(0) : QVariant());
            } catch (const db::Error &) {
                // A column the database cannot sum: summed record by record.
            }
        }
    }
    // A count being read in the background is not waited for.
    ++sumRound_;
    if (sumReaders_)
        sumReaders_->newRound(sumRound_);
    totalsPending_ = false;
    placeKeys(std::move(keys), sums);
}

Dataset::RecordRoom::RecordRoom(int records)
    : rows(size_t(records)), original(size_t(records)), state(size_t(records), Stored), order(size_t(records))
{
    std::iota(order.begin(), order.end(), 0);
}

void Dataset::placeKeys(RecordKeys keys, const std::map<int, QVariant> &sums, RecordRoom *room)
{
    Reader &r = *reader_;
    const int n = keys.size();
    const int had = int(rows_.size());
    const bool recount = counted_ >= 0;
    bool same = !recount && had <= n;
    for (int i = 0; same && i < had; ++i)
        same = keyOf(rows_[size_t(i)]) == keys.text(i);
    counted_ = n;
    sums_.clear();
    sumFailed_.clear();
    std::optional<RecordRoom> made;
    const auto roomOfAll = [&]() -> RecordRoom & { return room ? *room : made.emplace(n); };
    // The room takes the place of the rows, their values as loaded, their states and their order.
    const auto takeRoom = [&](RecordRoom &all) {
        rows_.swap(all.rows);
        original_.swap(all.original);
        state_.swap(all.state);
        order_.swap(all.order);
    };
    if (same) {
        // Every record counted is a row of the model from now on; each is read when it is needed.
        r.recordKeys = std::move(keys);
        r.identityPlaces.clear();
        if (n > had) {
            RecordRoom &all = roomOfAll();
            for (int i = 0; i < had; ++i) {
                all.rows[size_t(i)] = std::move(rows_[size_t(i)]);
                all.original[size_t(i)] = std::move(original_[size_t(i)]);
                all.state[size_t(i)] = state_[size_t(i)];
            }
            beginInsertRows(QModelIndex(), had, n - 1);
            takeRoom(all);
            gaps_ = n - had;
            endInsertRows();
        }
    } else {
        // The records changed between the rows read and the count (or since the last count): each row read takes its
        // record's place, one whose record is gone since is left out, and the current record stays current.
        std::unordered_map<std::string, int> readAt;
        for (int i = 0; i < had; ++i)
            if (!rows_[size_t(i)].empty())
                readAt.emplace(keyOf(rows_[size_t(i)]), i);
        const int cur = current_;
        int newCurrent = -1;
        RecordRoom &all = roomOfAll();
        gaps_ = 0;
        for (int i = 0; i < n; ++i) {
            const auto it = readAt.find(std::string(keys.text(i)));
            if (it == readAt.end()) {
                ++gaps_;
                continue;
            }
            all.rows[size_t(i)] = std::move(rows_[size_t(it->second)]);
            if (it->second == cur)
                newCurrent = i;
        }
        r.recordKeys = std::move(keys);
        r.identityPlaces.clear();
        r.gone.clear();
        beginReset();
        takeRoom(all);
        endReset(newCurrent >= 0 ? newCurrent : std::min(cur, n - 1));
    }
    if (gaps_ == 0) {
        endReader(); // every record read: the footer sums them
        return;
    }
    sums_ = sums;
}

void Dataset::readBetween(int first, int last, Rows rows)
{
    Reader &r = *reader_;
    std::vector<Reader::Condition> bounds;
    if (first > 0)
        bounds.push_back(r.bound(*this, QStringLiteral(">"), r.recordKeys.text(first - 1)));
    if (last + 1 < r.recordKeys.size())
        bounds.push_back(r.bound(*this, QStringLiteral("<"), r.recordKeys.text(last + 1)));
    QVariantList params;
    const QString sql = r.statement(*this, bounds, false, params);
    std::vector<std::vector<QVariant>> read;
    readStatement(sql, params, -1, read, rows);
    placeRows(read, first, last + 1);
}

void Dataset::placeRows(std::vector<std::vector<QVariant>> &read, int from, int to)
{
    Reader &r = *reader_;
    const auto place = [&](int at, std::vector<QVariant> &row) {
        if (rows_[size_t(at)].empty()) {
            rows_[size_t(at)] = std::move(row);
            --gaps_;
        }
    };
    // The rows come in the records' order: each is the next record's while nobody changed them.
    size_t i = 0;
    int at = from;
    for (; i < read.size() && at < to && keyOf(read[i]) == r.recordKeys.text(at); ++i, ++at)
        place(at, read[i]);
    if (i < read.size()) {
        // Records added, deleted or given another key since the count: each row takes its record's place, found by
        // its key or else by its identity; a row of a record added since has none.
        std::unordered_map<std::string_view, int> places;
        for (int s = at; s < to; ++s)
            places.emplace(r.recordKeys.text(s), s);
        for (; i < read.size(); ++i) {
            if (const auto it = places.find(keyOf(read[i])); it != places.end())
                place(it->second, read[i]);
            else if (!r.identityIndexes.empty())
                r.placeByIdentity(*this, read[i]);
        }
    }
    r.findMissing(*this, from, to);
}

void Dataset::Reader::findMissing(Dataset &ds, int from, int to)
{
    std::vector<int> missing;
    for (int s = from; s < to; ++s)
        if (ds.rows_[size_t(s)].empty() && std::find(gone.begin(), gone.end(), s) == gone.end())
            missing.push_back(s);
    if (!missing.empty() && !identityIndexes.empty()) {
        // Records the page did not bring back: those whose key changed out of the page's range are still there
        // under their identity, and keep their places.
        constexpr size_t kAtOnce = 128;
        for (size_t m = 0; m < missing.size(); m += kAtOnce) {
            std::vector<std::string> keys;
            for (size_t k = m; k < std::min(missing.size(), m + kAtOnce); ++k)
                keys.emplace_back(recordKeys.text(missing[k]));
            QVariantList params;
            const QString sql = statement(ds, {identityCondition(ds, keys)}, false, params);
            std::vector<std::vector<QVariant>> found;
            ds.readStatement(sql, params, -1, found);
            for (auto &row : found)
                placeByIdentity(ds, row);
        }
    }
    for (const int s : missing)
        if (ds.rows_[size_t(s)].empty())
            gone.push_back(s);
}

int Dataset::Reader::identityPlace(const std::string &identity)
{
    Reader &r = *this;
    const auto hash = [](std::string_view text) { return std::hash<std::string_view>()(text); };
    if (r.identityPlaces.empty()) {
        r.identityPlaces.reserve(size_t(r.recordKeys.size()));
        for (int s = 0; s < r.recordKeys.size(); ++s)
            r.identityPlaces.emplace_back(hash(RecordKeys::partOf(r.recordKeys.text(s), r.identityParts)), s);
        std::sort(r.identityPlaces.begin(), r.identityPlaces.end());
    }
    const size_t h = hash(identity);
    auto it = std::lower_bound(r.identityPlaces.begin(), r.identityPlaces.end(), std::pair<size_t, int>(h, -1));
    for (; it != r.identityPlaces.end() && it->first == h; ++it)
        if (RecordKeys::partOf(r.recordKeys.text(it->second), r.identityParts) == identity)
            return it->second;
    return -1;
}

void Dataset::Reader::placeByIdentity(Dataset &ds, std::vector<QVariant> &row)
{
    const int at = identityPlace(RecordKeys::textOf(row, identityIndexes, kinds));
    if (at < 0 || !ds.rows_[size_t(at)].empty() || std::find(gone.begin(), gone.end(), at) != gone.end())
        return; // added since, or its record shown already
    ds.rows_[size_t(at)] = std::move(row);
    --ds.gaps_;
}

void Dataset::dropGoneRecords(int from)
{
    if (!reader_ || reader_->gone.empty())
        return;
    Reader &r = *reader_;
    // Those before `from` stay found gone: removing the others leaves their places as they are.
    std::vector<int> gone, before;
    for (const int s : r.gone)
        (s >= from ? gone : before).push_back(s);
    if (gone.empty())
        return;
    r.gone = std::move(before);
    r.identityPlaces.clear(); // the places after the first gone move up
    forgetSums();             // summed again without them
    std::sort(gone.begin(), gone.end(), std::greater<>());
    const int wasCurrent = current_;
    // From the last on, so the places of those still to go stay as they are. A current record that is gone leaves
    // the one after it current (the one before at the end).
    for (const int s : gone) {
        if (s >= int(rows_.size()) || !rows_[size_t(s)].empty())
            continue;
        beginRemoveRows(QModelIndex(), s, s);
        rows_.erase(rows_.begin() + s);
        original_.erase(original_.begin() + s);
        state_.erase(state_.begin() + s);
        order_.pop_back(); // while rows remain to be read the records are in their stored order
        r.recordKeys.erase(s);
        --gaps_;
        --counted_;
        if (current_ > s)
            --current_;
        endRemoveRows();
    }
    current_ = std::min(current_, int(order_.size()) - 1);
    if (current_ != wasCurrent || std::binary_search(gone.begin(), gone.end(), wasCurrent, std::greater<>())) {
        emit currentRowChanged(current_);
        emit stateChanged();
    }
    if (gaps_ == 0)
        endReader();
}

bool Dataset::Reader::readPageOf(Dataset &ds, int stored)
{
    if (std::find(gone.begin(), gone.end(), stored) != gone.end())
        return false; // gone since it was counted
    // The records of its page not read yet.
    const int start = stored - stored % kPageRecords;
    int first = start, last = std::min(start + kPageRecords, int(ds.rows_.size())) - 1;
    while (first < last && !ds.rows_[size_t(first)].empty())
        ++first;
    while (last > first && !ds.rows_[size_t(last)].empty())
        --last;
    ds.readBetween(first, last, Rows::Page);
    return true;
}

void Dataset::loadRecord(int stored) const
{
    auto *self = const_cast<Dataset *>(this);
    if (!reader_ || counted_ < 0 || !reader_->readPageOf(*self, stored))
        return; // a record gone is removed just after
    // The records found gone leave at the next turn of the event loop, or before: at once when a call by record
    // reads their page (readRow), or when a view about to paint their rows delivers the call (DataGrid does).
    if (reader_ && !reader_->gone.empty())
        QMetaObject::invokeMethod(self, [self] { self->dropGoneRecords(); }, Qt::QueuedConnection);
    else if (reader_ && gaps_ == 0)
        self->endReader();
}

bool Dataset::readRow(int row) const
{
    if (row >= int(order_.size()))
        ensureRecords(row + 1);
    auto *self = const_cast<Dataset *>(this);
    while (row >= 0 && row < int(order_.size())) {
        const int stored = order_[size_t(row)];
        if (!reader_ || counted_ < 0 || !rows_[size_t(stored)].empty())
            return true;
        loadRecord(stored);
        if (viewReads_ > 0 || !reader_ || reader_->gone.empty())
            return true; // under a view the rows stay as they are: one found gone is blank until it leaves
        self->dropGoneRecords(row);
    }
    return false;
}

void Dataset::fetchRows(int limit)
{
    freeRetired();
    if (!reader_ || counted_ >= 0)
        return;
    if (reader_->keys.isEmpty()) {
        readWhole();
        return;
    }
    std::vector<std::vector<QVariant>> read;
    readOnwards(limit, read);
    appendRecords(read);
    if (reader_->exhausted)
        endReader();
}

void Dataset::ensureRecords(int records) const
{
    auto *self = const_cast<Dataset *>(this);
    while (self->reader_ && self->counted_ < 0 && int(order_.size()) < records)
        self->fetchRows(std::max(kReadAhead, records - int(order_.size())));
}

void Dataset::fetchAll()
{
    if (!reader_)
        return;
    if (counted_ < 0) {
        fetchRows(-1);
        return;
    }
    // Every record not read yet, by one statement over the keys around them.
    int first = 0, last = int(rows_.size()) - 1;
    while (first < last && !rows_[size_t(first)].empty())
        ++first;
    while (last > first && !rows_[size_t(last)].empty())
        --last;
    if (first <= last && rows_[size_t(first)].empty())
        readBetween(first, last);
    dropGoneRecords();
    endReader();
}

bool Dataset::canFetchMore(const QModelIndex &parent) const { return !parent.isValid() && reader_ && counted_ < 0; }

void Dataset::fetchMore(const QModelIndex &parent)
{
    if (!parent.isValid())
        fetchRows(kFetchRecords);
}

bool Dataset::waitForTotals(bool countOnly) const
{
    if (viewReads_ > 0)
        return true; // a paint turns no event loop: the caller reads at once
    const QPointer<const Dataset> self(this);
    while (self && (countOnly ? isCounting() : isReadingTotals()))
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::ExcludeUserInputEvents);
    return !self.isNull();
}

void Dataset::countRecords()
{
    freeRetired();
    // The count being read in the background is the count: it is waited for, never read a second time here.
    if (!waitForTotals(true) || !reader_ || counted_ >= 0)
        return;
    totalsPending_ = false;
    if (reader_->keys.isEmpty())
        readWhole(); // without a key the rest is the whole statement
    else
        readKeys();
}

int Dataset::recordCount() const
{
    if (reader_ && counted_ < 0) {
        if (!waitForTotals(true))
            return 0; // the dataset went while it waited
        const_cast<Dataset *>(this)->countRecords();
    }
    return int(order_.size());
}

QString Dataset::sumStatement(int field) const
{
    // The statement's rows without its order: a sum needs no sorting.
    QString rows = innerStatement(sql_);
    const StatementShape shape = shapeOf(rows);
    if (shape.orderBy >= 0 && !shape.limited && shape.marksBefore(shape.orderBy) == int(shape.marks.size()))
        rows.truncate(shape.orderBy);
    const QString column = QStringLiteral("summed_rows.") + quotedName(fields_[size_t(field)].name);
    // Summed exactly on both engines (db::exactSumOf): the cents of a large sum are kept.
    return QStringLiteral("SELECT ") + db::exactSumOf(db::engineOf(db_), column) + QStringLiteral(" FROM (") + rows +
           QStringLiteral("\n) AS summed_rows");
}

QVariant Dataset::sumValue(int field, const QVariant &summed) const
{
    // Whole numbers stay whole; any other sum is held exactly as a decimal.
    const FieldKind kind = fields_[size_t(field)].kind;
    const bool whole = isIntegerKind(kind) || kind == FieldKind::LargeInt;
    return normalise(summed, whole ? FieldKind::LargeInt : FieldKind::Float);
}

std::optional<QVariant> Dataset::sumOf(int field) const
{
    if (!reader_ || field < 0 || field >= int(fields_.size()) || fields_[size_t(field)].calculated)
        return std::nullopt;
    // A count and sums being read in the background are waited for: a sum they read is theirs, of their moment.
    if (!waitForTotals(false) || !reader_)
        return std::nullopt; // every record read meanwhile: summed record by record
    if (const auto it = sums_.find(field); it != sums_.end())
        return it->second;
    auto *self = const_cast<Dataset *>(this);
    if (!reader_->keys.isEmpty()) {
        // Read with the count, counted again when the records were counted before: one moment for both.
        sumsWanted_.insert(field);
        try {
            self->readKeys();
        } catch (const db::Error &) {
            return std::nullopt; // not counted (the cause is the caller's next read): summed record by record
        }
        if (const auto it = sums_.find(field); it != sums_.end())
            return it->second;
        return std::nullopt; // every record read, or a column the database cannot sum: summed record by record
    }
    QVariant sum;
    try {
        QSqlQuery q(db_);
        execRead(q, sumStatement(field), [&](QSqlQuery &bound) {
            for (const QVariant &p : params_)
                bound.addBindValue(p);
        });
        if (q.next())
            sum = sumValue(field, q.value(0));
    } catch (const db::Error &) {
        return std::nullopt; // a column the database cannot sum: summed record by record
    }
    sums_[field] = sum;
    return sum;
}

} // namespace grid
