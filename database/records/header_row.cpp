/*
 * Builds the columns, "?" or SQL-expression marks and bound values of a new bill header row, and
 * renders them as a plain INSERT or as an INSERT … SELECT … WHERE … RETURNING. HeaderRow::of fills
 * the three lists one column at a time, so columns and marks have the same length and values holds
 * one entry per "?" mark, in column order. setValue and setExpression find a column's value
 * through valueIndex, which counts the "?" marks before that column.
 */
#include "database/records/header_row.h"

namespace bills {

namespace {

// A trimmed text, bound as an empty text (never NULL) when it is empty.
QVariant text(const QString &s)
{
    const QString t = s.trimmed();
    // Built from an empty literal, so the bound value is an empty QString and not a null one.
    return t.isEmpty() ? QVariant(QString(QLatin1String(""))) : QVariant(t);
}

// A trimmed mark, NULL when empty.
QVariant mark(const QString &s)
{
    const QString t = s.trimmed();
    // A QVariant of type QString holding no value: a typed NULL.
    return t.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(t);
}

// The index in values of the column's bound value, -1 when the column is not there or is an expression: the bound
// values are those of the "?" marks.
qsizetype valueIndex(const HeaderRow &r, const QString &column)
{
    // Example: with marks "?", "?", "now()", "?" for bill_id, flag, input_date and note, the
    // column note counts two "?" marks before it and maps to values[2], while input_date gives -1.
    const qsizetype at = r.columns.indexOf(column);
    if (at < 0 || r.marks[at] != QLatin1String("?"))
        return -1;
    qsizetype value = 0;
    for (qsizetype i = 0; i < at; ++i)
        if (r.marks[i] == QLatin1String("?"))
            ++value;
    return value;
}

} // namespace

HeaderRow HeaderRow::of(const QString &table, const BillHeader &h)
{
    // Any table other than store_bill gets only the shared columns, without kclx, import_bill_id,
    // taken_bill_id, zhaiyao, pos_id and pos_mac.
    const bool store = table == QLatin1String("store_bill");
    HeaderRow r;
    r.table = table;
    // Each column starts as a "?" with its value, so the three lists grow together.
    const auto add = [&r](const char *column, const QVariant &value) {
        r.columns << QString::fromLatin1(column);
        r.marks << QStringLiteral("?");
        r.values << value;
    };
    add("bill_id", h.billNo.trimmed());
    add("flag", h.flag);
    if (store)
        add("kclx", h.kclx);
    add("room_id", text(h.roomId));
    add("roomout_id", mark(h.otherRoomId));
    add("roomout_bill_id", mark(h.sourceBill));
    if (store)
        add("import_bill_id", mark(h.importBill));
    // Only a take-over of a stored bill writes the mark.
    if (store && !h.takenBill.trimmed().isEmpty())
        add("taken_bill_id", mark(h.takenBill));
    add("provide_id", text(h.partnerId));
    add("handle_man", text(h.handler));
    add("user_id", text(h.userId));
    add("note", text(h.note));
    if (store)
        add("zhaiyao", text(h.zhaiyao));
    // A header without a valid date is dated today, as dayText writes it.
    add("input_date", h.date.isValid() ? h.dateText() : dayText(QDate::currentDate()));
    add("total_money", 0);
    // Only a state that trims to "1" writes "1"; an empty or any other state writes "0".
    add("jzflag", h.state.trimmed() == QLatin1String("1") ? QStringLiteral("1") : QStringLiteral("0"));
    add("jzbfje", 0);
    add("wjzbfje", 0);
    // Outside a batch bill, all four batch columns are NULL.
    add("plbz", h.batch ? QVariant(QStringLiteral("1")) : mark(QString()));
    add("plclass_id", h.batch ? mark(h.classCode) : mark(QString()));
    add("plpzflag", h.batch ? mark(h.variety) : mark(QString()));
    add("pljsysflag", h.batch ? mark(h.myopia) : mark(QString()));
    add("zxjgbz", mark(h.priceBasis));
    add("thrkbz", h.internalReturn ? QVariant(QStringLiteral("1")) : mark(QString()));
    add("thkfbh", h.internalReturn ? mark(h.returnRoomId) : mark(QString()));
    if (store) {
        add("pos_id", mark(h.posId));
        add("pos_mac", mark(h.posMac));
    }
    return r;
}

void HeaderRow::setExpression(const QString &column, const QString &sql)
{
    // An absent column, or one that is already an expression, is left as it is, so a second call
    // keeps the first expression.
    const qsizetype value = valueIndex(*this, column);
    if (value < 0)
        return;
    // The value index is taken before the mark changes, because valueIndex returns -1 once the
    // mark is no longer "?".
    values.removeAt(value);
    marks[columns.indexOf(column)] = sql;
}

void HeaderRow::setValue(const QString &column, const QVariant &value)
{
    const qsizetype at = valueIndex(*this, column);
    if (at >= 0)
        values[at] = value;
}

QString HeaderRow::insertSql() const
{
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
        .arg(table, columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
}

QString HeaderRow::insertWhereSql(const QString &condition, const QString &returning) const
{
    // The condition follows the marks in the text, so its values are bound after the row's values.
    return QStringLiteral("INSERT INTO %1 (%2) SELECT %3 WHERE %4 RETURNING %5")
        .arg(table, columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")), condition, returning);
}

} // namespace bills
