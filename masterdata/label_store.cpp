/*
 * Keeps the pick list material_select in the workstation database. clear, add, remove and the
 * amount and price updates each run as one db::Write, and listSql reads the list back in id order.
 * search builds the catalogue query both windows browse, and add copies one catalogue row into the
 * list, turning empty texts into a blank and empty prices into a typed null. labelCopies expands
 * the list into one LabelRow per whole unit of each row's amount, and isEan13 lets the caller
 * split those copies by barcode kind.
 */
#include "masterdata/label_store.h"
#include "platform/ui/money.h"
#include "database/records/goods_search.h"
#include "platform/db/db.h"
#include "platform/db/write.h"

#include <QSqlRecord>

namespace masterdata::LabelStore {

namespace {

// A blank instead of an empty text, as the list has always held it.
QVariant blankIfEmpty(const QVariant &v)
{
    const QString s = v.toString().trimmed();
    return s.isEmpty() ? QVariant(QStringLiteral(" ")) : QVariant(s);
}

// An empty or blank price becomes a null of type double rather than zero, so a missing price stays
// missing in the list. Any other value goes through Decimal.
QVariant numberOrNull(const QVariant &v)
{
    if (v.isNull() || v.toString().trimmed().isEmpty())
        return QVariant(QMetaType(QMetaType::Double));
    return db::Decimal::fromVariant(v).toVariant();
}

} // namespace

void clear(const QSqlDatabase &local)
{
    db::Write(local).run([&] { db::exec(local, QStringLiteral("DELETE FROM material_select")); });
}

Select search(const QString &classId, const QString &text, bool withBarcode)
{
    return records::goodsSelect({.text = text,
                        .match = withBarcode ? records::GoodsSearch::Match::NameCodeOrBarcode : records::GoodsSearch::Match::NameOrCode,
                        .classId = classId});
}

// boxNumber gives nullopt for text that is not a number. With positiveOnly, zero and negative
// values are refused too; for example, "0" fails for labels but passes for the picker.
std::optional<db::Decimal> parseAmount(const QString &text, bool positiveOnly)
{
    const auto d = ui::boxNumber(text);
    if (!d || (positiveOnly && *d <= db::Decimal()))
        return std::nullopt;
    return d;
}

// room_id is stored as a blank for every pick. current_num goes through Decimal without the null
// case that jj and sj get.
void add(const QSqlDatabase &local, const QVariantMap &g, const db::Decimal &amount)
{
    const QVariant stock = g.value(QStringLiteral("current_num"));
    db::Write(local).run([&] {
        db::exec(local,
                 QStringLiteral("INSERT INTO material_select (room_id, tmcode, material_id, material_name, material_no, "
                                "class_id, class_name, material_unit, jj, sj, current_num, amount) "
                                "VALUES (' ', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                 {blankIfEmpty(g.value(QStringLiteral("tmcode"))), g.value(QStringLiteral("material_id")).toString(),
                  g.value(QStringLiteral("material_name")).toString(), blankIfEmpty(g.value(QStringLiteral("material_no"))),
                  g.value(QStringLiteral("class_id")).toString(), blankIfEmpty(g.value(QStringLiteral("class_name"))),
                  blankIfEmpty(g.value(QStringLiteral("material_unit"))), numberOrNull(g.value(QStringLiteral("jj"))),
                  numberOrNull(g.value(QStringLiteral("sj"))), db::Decimal::fromVariant(stock).toVariant(),
                  amount.toVariant()});
    });
}

void remove(const QSqlDatabase &local, qint64 id)
{
    db::Write(local).run([&] { db::exec(local, QStringLiteral("DELETE FROM material_select WHERE id = ?"), {id}); });
}

// Returns numRowsAffected, which is 0 when the id is no longer in the list.
int setAmount(const QSqlDatabase &local, qint64 id, const db::Decimal &amount)
{
    int changed = 0;
    db::Write(local).run([&] {
        changed = db::exec(local, QStringLiteral("UPDATE material_select SET amount = ? WHERE id = ?"),
                           {amount.toVariant(), id})
                      .numRowsAffected();
    });
    return changed;
}

int setPrice(const QSqlDatabase &local, qint64 id, const db::Decimal &price)
{
    int changed = 0;
    db::Write(local).run([&] {
        changed = db::exec(local, QStringLiteral("UPDATE material_select SET jj = ? WHERE id = ?"),
                           {price.toVariant(), id})
                      .numRowsAffected();
    });
    return changed;
}

QString listSql() { return QStringLiteral("SELECT * FROM material_select ORDER BY id"); }

// Requires exactly 13 digits after trimming. The first twelve digits are weighted 1, 3, 1, 3… from
// the left, and the thirteenth must bring the sum up to a multiple of ten. For example,
// 400638133393 weighs to 89, so the check digit is (10 − 9) % 10 = 1 and "4006381333931" is valid;
// a sum such as 90 gives check digit 0 through the outer % 10.
bool isEan13(const QString &code)
{
    const QString c = code.trimmed();
    if (c.size() != 13)
        return false;
    int sum = 0;
    for (int i = 0; i < 13; ++i) {
        const QChar ch = c.at(i);
        // Any non-digit, such as a letter or an inner space, refuses the code before the check
        // digit is looked at.
        if (ch < QLatin1Char('0') || ch > QLatin1Char('9'))
            return false;
        if (i < 12)
            sum += ch.digitValue() * (i % 2 ? 3 : 1);
    }
    return (10 - sum % 10) % 10 == c.at(12).digitValue();
}

// Copies each row's columns by field name, so the label template sees the list as stored. The copy
// counter runs across the whole list, so copies are numbered 1, 2, 3… in pick order rather than
// restarting for each row.
QList<LabelRow> labelCopies(const QSqlDatabase &local)
{
    QList<LabelRow> out;
    db::Query q(local, listSql());
    q.exec();
    qint64 copy = 0;
    while (q.next()) {
        QVariantMap row;
        const QSqlRecord rec = q.record();
        for (int i = 0; i < rec.count(); ++i)
            row.insert(rec.fieldName(i), q.value(i));
        const db::Decimal amount = db::Decimal::fromVariant(row.value(QStringLiteral("amount")));
        // Whole copies only, because the integer division truncates: an amount of 2.7 gives two
        // labels, and 0.5 or a negative amount gives none.
        const qint64 copies = amount.raw() / db::Decimal::Scale;
        for (qint64 i = 0; i < copies; ++i)
            out << LabelRow{++copy, row};
    }
    return out;
}

} // namespace masterdata::LabelStore
