#include "platform/grid/dataset.h"

#include "platform/db/db.h"
#include "platform/db/decimal.h"
#include "platform/sys/sys.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTime>
#include <algorithm>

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

Dataset::Dataset(QObject *parent) : QObject(parent) {}
Dataset::~Dataset() = default;

void Dataset::beginReset()
{
    emit aboutToReset();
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
    emit reset();
    emit currentRowChanged(current_);
}

QVariant Dataset::normalise(const QVariant &v, FieldKind kind) const
{
    if (v.isNull() || !v.isValid())
        return QVariant();
    if (isFloatKind(kind)) {
        if (v.typeId() == QMetaType::Double)
            return v;
        if (v.typeId() == QMetaType::QString) {
            bool ok = false;
            const double d = v.toString().trimmed().toDouble(&ok);
            return ok ? QVariant(d) : QVariant();
        }
        return QVariant(v.toDouble());
    }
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

void Dataset::loadQuery(QSqlQuery &q)
{
    const QSqlRecord rec = q.record();
    const int n = rec.count();
    fields_.clear();
    for (int i = 0; i < n; ++i) {
        Field f;
        f.name = rec.fieldName(i);
        f.kind = kindOfMetaType(rec.field(i).metaType().id());
        if (f.kind == FieldKind::Unknown)
            f.kind = FieldKind::String;
        fields_.push_back(f);
    }
    applyFieldOverrides();
    const int calcCount = int(calcFields_.size());
    std::vector<FieldKind> kinds;
    for (int i = 0; i < n; ++i)
        kinds.push_back(fields_[size_t(i)].kind);
    rows_.clear();
    while (q.next()) {
        std::vector<QVariant> row;
        row.reserve(size_t(n + calcCount));
        for (int i = 0; i < n; ++i)
            row.push_back(normalise(q.value(i), kinds[size_t(i)]));
        row.resize(size_t(n + calcCount));
        rows_.push_back(std::move(row));
    }
    original_.clear();
    state_.assign(rows_.size(), 0);
    if (isEditable())
        original_ = rows_;
    open_ = true;
}

void Dataset::open(const QSqlDatabase &db, const QString &sql, const QVariantList &params)
{
    params_ = params;
    namedParams_ = false;
    runQuery(db, sql, [&](QSqlQuery &q) {
        for (const auto &p : params)
            q.addBindValue(p);
    });
}

void Dataset::openNamed(const QSqlDatabase &db, const QString &sql, const QVariantMap &params)
{
    named_ = params;
    namedParams_ = true;
    runQuery(db, sql, [&](QSqlQuery &q) {
        for (auto it = params.begin(); it != params.end(); ++it)
            q.bindValue(it.key(), it.value());
    });
}

void Dataset::runQuery(const QSqlDatabase &db, const QString &sql, const std::function<void(QSqlQuery &)> &bind)
{
    db_ = db;
    sql_ = sql;
    table_.clear();
    beginReset();
    open_ = false;
    rows_.clear();
    order_.clear();
    try {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        if (!q.prepare(sql))
            db::raise(q.lastError(), sql);
        bind(q);
        if (!q.exec())
            db::raise(q.lastError(), sql);
        loadQuery(q);
    } catch (...) {
        endReset(-1);
        throw;
    }
    rebuildOrder();
    endReset(-1);
}

void Dataset::load(QSqlQuery &executed)
{
    sql_.clear();
    table_.clear();
    beginReset();
    loadQuery(executed);
    rebuildOrder();
    endReset(-1);
}

void Dataset::setRows(const QList<Field> &fields, std::vector<std::vector<QVariant>> rows)
{
    sql_.clear();
    table_.clear();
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
    original_.clear();
    state_.assign(rows_.size(), 0);
    open_ = true;
    rebuildOrder();
    endReset(-1);
}

void Dataset::requery()
{
    if (sql_.isEmpty())
        return;
    const int keep = current_;
    const QString table = table_;
    const QStringList keys = keyColumns_;
    if (namedParams_)
        openNamed(db_, sql_, named_);
    else
        open(db_, sql_, params_);
    if (!table.isEmpty()) {
        table_ = table;
        keyColumns_ = keys;
        original_ = rows_;
        state_.assign(rows_.size(), 0);
    }
    if (keep >= 0 && !order_.empty())
        setCurrentRow(std::min(keep, int(order_.size()) - 1));
}

void Dataset::close()
{
    beginReset();
    open_ = false;
    rows_.clear();
    order_.clear();
    original_.clear();
    state_.clear();
    endReset(-1);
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
    open(db, sql, params);
    table_ = table;
    keyColumns_ = keyColumns;
    original_ = rows_;
    state_.assign(rows_.size(), 0);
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
        for (auto &r : rows_)
            r.resize(fields_.size());
        endReset(cur);
    }
}

QVariant Dataset::storedValue(int stored, int field) const
{
    if (stored < 0 || stored >= int(rows_.size()) || field < 0 || field >= int(fields_.size()))
        return QVariant();
    const Field &f = fields_[size_t(field)];
    if (f.calculated)
        return f.calc ? f.calc(*this, stored) : QVariant();
    return rows_[size_t(stored)][size_t(field)];
}

QVariant Dataset::value(int row, int field) const
{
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
    if (order_.empty())
        row = -1;
    else
        row = std::clamp(row, 0, int(order_.size()) - 1);
    if (row == current_)
        return;
    current_ = row;
    emit currentRowChanged(current_);
}

bool Dataset::next()
{
    if (current_ < 0 || current_ + 1 >= int(order_.size()))
        return false;
    setCurrentRow(current_ + 1);
    return true;
}

void Dataset::first()
{
    setCurrentRow(0);
}

QString Dataset::text(const QString &field) const
{
    if (current_ < 0)
        return QString();
    return displayText(current_, fieldIndex(field));
}

bool Dataset::locate(const QString &field, const QVariant &v)
{
    const int f = fieldIndex(field);
    if (f < 0)
        return false;
    const QString want = v.toString();
    for (int r = 0; r < int(order_.size()); ++r)
        if (value(r, f).toString() == want || displayText(r, f) == want) {
            setCurrentRow(r);
            return true;
        }
    return false;
}

// ---- Sort and filter -------------------------------------------------------------------------------------------

namespace {

struct FilterTest {
    int field = -1;
    FieldKind kind = FieldKind::String;
    QString text;
};

enum class Cmp { None, Lt, Le, Gt, Ge, Eq };

Cmp parseComparison(const QString &text, double *number)
{
    static const QRegularExpression re(QStringLiteral("^\\s*(>=|<=|>|<|=)\\s*([+-]?(?:\\d+\\.?\\d*|\\.\\d+))\\s*$"));
    const auto m = re.match(text);
    if (!m.hasMatch())
        return Cmp::None;
    *number = m.captured(2).toDouble();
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
        double n = 0;
        const Cmp cmp = parseComparison(t, &n);
        if (cmp != Cmp::None) {
            if (value.isNull() || !value.isValid())
                return false;
            // Compare as 4-decimal fixed point so that 0.1 + 0.2 style values compare as shown.
            const auto a = db::Decimal::fromVariant(value);
            const auto b = db::Decimal::fromDouble(n);
            switch (cmp) {
            case Cmp::Lt: return a < b;
            case Cmp::Le: return a <= b;
            case Cmp::Gt: return a > b;
            case Cmp::Ge: return a >= b;
            case Cmp::Eq: return a == b;
            case Cmp::None: break;
            }
        }
    }
    return display.contains(t, Qt::CaseInsensitive);
}

void Dataset::setFilterTexts(const QList<QPair<QString, QString>> &filters)
{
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

    // Sort keys computed once per record: numbers as doubles, texts by their GBK bytes (the order the system's
    // database gave Chinese names), nulls first.
    const FieldKind kind = fields_[size_t(sortField_)].kind;
    const bool numeric = isNumericKind(kind) || kind == FieldKind::Boolean;
    const size_t n = rows_.size();
    std::vector<char> isNull(n, 0);
    std::vector<double> numKey;
    std::vector<QByteArray> textKey;
    if (numeric)
        numKey.assign(n, 0.0);
    else
        textKey.assign(n, QByteArray());
    for (int r : order_) {
        const QVariant v = storedValue(r, sortField_);
        if (v.isNull() || !v.isValid()) {
            isNull[size_t(r)] = 1;
            continue;
        }
        if (numeric)
            numKey[size_t(r)] = v.toDouble();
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

int Dataset::appendRow()
{
    if (!isEditable() || !open_)
        return -1;
    beginReset();
    rows_.push_back(std::vector<QVariant>(fields_.size()));
    original_.push_back({});
    state_.push_back(2);
    const int stored = int(rows_.size()) - 1;
    // An appended record is shown at the end whatever the sort and filter.
    rebuildOrder();
    if (std::find(order_.begin(), order_.end(), stored) == order_.end())
        order_.push_back(stored);
    endReset(stored);
    return current_;
}

bool Dataset::setValue(int row, int field, const QVariant &v)
{
    if (!isEditable() || row < 0 || row >= int(order_.size()) || field < 0 || field >= int(fields_.size())
        || fields_[size_t(field)].calculated)
        return false;
    const int stored = order_[size_t(row)];
    rows_[size_t(stored)][size_t(field)] = normalise(v, fields_[size_t(field)].kind);
    if (state_[size_t(stored)] == 0)
        state_[size_t(stored)] = 1;
    emit valueChanged(row, field);
    return true;
}

bool Dataset::setValue(int row, const QString &field, const QVariant &v)
{
    return setValue(row, fieldIndex(field), v);
}

bool Dataset::isModified(int row) const
{
    if (row < 0 || row >= int(order_.size()) || state_.empty())
        return false;
    return state_[size_t(order_[size_t(row)])] != 0;
}

bool Dataset::hasChanges() const
{
    return std::any_of(state_.begin(), state_.end(), [](char s) { return s != 0; });
}

void Dataset::post(int row)
{
    if (!isEditable() || !isModified(row))
        return;
    const int stored = order_[size_t(row)];
    auto &values = rows_[size_t(stored)];
    QStringList cols;
    QVariantList params;
    if (state_[size_t(stored)] == 2) {
        QStringList marks;
        for (size_t i = 0; i < fields_.size(); ++i) {
            if (fields_[i].calculated || values[i].isNull())
                continue;
            cols << fields_[i].name;
            marks << QStringLiteral("?");
            params << values[i];
        }
        if (cols.isEmpty())
            return;
        db::exec(db_, QStringLiteral("INSERT INTO ") + table_ + QStringLiteral(" (") + cols.join(QStringLiteral(", "))
                          + QStringLiteral(") VALUES (") + marks.join(QStringLiteral(", ")) + QStringLiteral(")"),
                 params);
    } else {
        const auto &orig = original_[size_t(stored)];
        for (size_t i = 0; i < fields_.size(); ++i) {
            if (fields_[i].calculated)
                continue;
            cols << fields_[i].name + QStringLiteral(" = ?");
            params << values[i];
        }
        QStringList where;
        for (const auto &k : keyColumns_) {
            const int f = fieldIndex(k);
            if (f < 0)
                throw db::Error(QStringLiteral("key column %1 is not loaded").arg(k));
            where << fields_[size_t(f)].name + QStringLiteral(" = ?");
            params << orig[size_t(f)];
        }
        db::exec(db_, QStringLiteral("UPDATE ") + table_ + QStringLiteral(" SET ") + cols.join(QStringLiteral(", "))
                          + QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND ")),
                 params);
    }
    original_[size_t(stored)] = values;
    state_[size_t(stored)] = 0;
}

void Dataset::postAll()
{
    for (int r = 0; r < int(order_.size()); ++r)
        post(r);
}

void Dataset::deleteRow(int row)
{
    if (!isEditable() || row < 0 || row >= int(order_.size()))
        return;
    const int stored = order_[size_t(row)];
    if (state_[size_t(stored)] != 2) {
        QStringList where;
        QVariantList params;
        for (const auto &k : keyColumns_) {
            const int f = fieldIndex(k);
            if (f < 0)
                throw db::Error(QStringLiteral("key column %1 is not loaded").arg(k));
            where << fields_[size_t(f)].name + QStringLiteral(" = ?");
            params << original_[size_t(stored)][size_t(f)];
        }
        db::exec(db_, QStringLiteral("DELETE FROM ") + table_ + QStringLiteral(" WHERE ")
                          + where.join(QStringLiteral(" AND ")),
                 params);
    }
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

} // namespace grid
