// The one column list of a new bill's header row, in store_bill (stock bills) or buhuo_bill (requests and orders).
// It lives beside the bill's value, below the bills and the procedures alike: the line procedures write the header
// of the bill their first line creates with it, and the bill store writes every other new header with it, so a
// header column is added, or its value rule changed, in this one place.
#pragma once
#include "database/records/bill.h"

#include <QStringList>
#include <QVariantList>

namespace bills {

// A new header row: its columns, and for each either a bound value or an SQL expression of the server's.
//
// The values follow one rule, whichever door writes the bill (a line procedure, a bill store, a grid's or list's
// submit, a document, a take-over, the product picker): they are the BillHeader's, and nothing else picks them.
// - bill_id, flag and kclx (store_bill) are the bill's identity.
// - room_id, provide_id, handle_man, note, user_id and zhaiyao (store_bill) are trimmed texts, an empty one stored as
//   an empty text.
// - The marks are NULL when empty, a value otherwise (a mark is told by being there): the other room (roomout_id), the bill copied or the goods came
//   with (roomout_bill_id), the document taken over (import_bill_id, store_bill), the bill taken over (taken_bill_id,
//   written only by a take-over of a stored bill: its copy, or a receipt that names it), the batch (plbz "1" with plclass_id, plpzflag, pljsysflag), the
//   price basis (zxjgbz), an internal return (thrkbz "1" with thkfbh) and the till workstation (pos_id, pos_mac,
//   store_bill). `vexdb check` counts a take-over by a mark that is not NULL.
// - A new bill owes and has paid nothing: total_money, jzbfje and wjzbfje 0, jzflag "0" (the exchange state "1" of an
//   exchange bill so saved).
// - input_date is the header's date as BillHeader::dateText() writes it: the day, and the time of day when the header
//   has one; a header without a day is dated the day it is written. A bill dated by the server's clock (a till sale)
//   has the clock written in its place (setExpression).
struct HeaderRow {
    QString table;
    QStringList columns;
    QStringList marks;   // per column: "?" or the SQL expression written in its place
    QVariantList values; // the bound values of the "?" marks, in column order

    // The row of the new bill h in table.
    static HeaderRow of(const QString &table, const BillHeader &h);

    // The column written as an SQL expression (the server's clock …) in place of its bound value.
    void setExpression(const QString &column, const QString &sql);
    // The bound value of the column (one not written as an expression).
    void setValue(const QString &column, const QVariant &value);
    // INSERT INTO table (columns) VALUES (marks).
    QString insertSql() const;
    // INSERT INTO table (columns) SELECT marks WHERE condition RETURNING returning: written only when the condition
    // (with values bound after the row's) holds, giving back the returned column.
    QString insertWhereSql(const QString &condition, const QString &returning) const;
};

} // namespace bills
