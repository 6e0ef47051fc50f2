// The dataset's fields, values and current record, and the Qt model over them (its other files are named in
// dataset_internal.h).
#include "platform/grid/dataset.h"
#include "platform/grid/dataset_internal.h"
#include "platform/grid/held_number.h"

#include "platform/db/db.h"
#include "platform/db/decimal.h"

#include <QDate>
#include <QDateTime>
#include <QSqlField>
#include <QSqlRecord>
#include <QTime>
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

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

namespace {

// A number of a decimal field as the dataset holds it: the exact decimal text of a db::Decimal ("12.5", "0.3",
// "-7"), whatever the driver gave (a PostgreSQL numeric as text, an SQLite REAL as a double, an integer, a typed
// text). A number beyond the decimal range stays a double; a text that is no number becomes null.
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

// A whole number as the dataset holds it: 64 bits, as both engines store one, whatever width the driver named (an
// SQLite INTEGER reads as Qt's Int, a PostgreSQL bigint as an unsigned one). A number with a fraction keeps its exact
// value: an SQLite expression takes the kind of its first value, and a later value may not be whole.
QVariant wholeNumber(const QVariant &v)
{
    if (v.typeId() == QMetaType::LongLong)
        return v;
    if (const std::optional<qint64> n = integerOf(v))
        return QVariant(qlonglong(*n));
    switch (v.typeId()) {
    case QMetaType::ULongLong:
    case QMetaType::ULong:
        return QVariant(v.toDouble()); // beyond 64-bit signed
    case QMetaType::Double:
    case QMetaType::Float: {
        const double x = v.toDouble();
        // Within ±2^63 a whole double converts exactly.
        if (std::isfinite(x) && x == std::trunc(x) && std::fabs(x) < 0x1p63)
            return QVariant(qlonglong(x));
        return exactNumber(v);
    }
    default: {
        bool ok = false;
        const qlonglong n = v.toString().trimmed().toLongLong(&ok);
        return ok ? QVariant(n) : exactNumber(v);
    }
    }
}

} // namespace

Dataset::Dataset(QObject *parent) : QAbstractTableModel(parent) {}

Dataset::~Dataset()
{
    if (sumReaders_)
        sumReaders_->detach();
    endReader();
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

QVariant Dataset::normalise(const QVariant &v, FieldKind kind)
{
    if (v.isNull() || !v.isValid())
        return QVariant();
    if (isFloatKind(kind))
        return exactNumber(v);
    if (isIntegerKind(kind) || kind == FieldKind::LargeInt)
        return wholeNumber(v);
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

std::vector<FieldKind> Dataset::setRecordFields(const QSqlRecord &rec)
{
    std::vector<std::pair<QString, int>> columns;
    for (int i = 0; i < rec.count(); ++i)
        columns.emplace_back(rec.fieldName(i), rec.field(i).metaType().id());
    return setQueryFields(columns);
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
    if (field < 0 || field >= int(fields_.size()) || !readRow(row))
        return QVariant();
    return storedValue(order_[size_t(row)], field);
}

QVariant Dataset::value(int row, const QString &field) const
{
    return value(row, fieldIndex(field));
}

QString displayOf(const QVariant &v, FieldKind kind)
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
    readRow(0);
    return moveTo(0);
}

bool Dataset::prior()
{
    return current_ > 0 && moveTo(current_ - 1);
}

bool Dataset::next()
{
    // The next record is read first: one found gone leaves, and the record after it is the next.
    return current_ >= 0 && readRow(current_ + 1) && moveTo(current_ + 1);
}

bool Dataset::last()
{
    // The last record is read first: records found gone at the end leave, and the one before them is the last.
    int row = recordCount() - 1;
    while (row >= 0 && !readRow(row))
        row = recordCount() - 1;
    return moveTo(row);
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
    const ViewRead viewRead(this);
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

} // namespace grid
