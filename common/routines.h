// Shared routines of the back office and the till: network address, batch numbers, the login log, picker texts,
// bill numbers, partner codes, filling and splitting texts. The database routines work on DM->ADOConnection.
#pragma once
#include "platform/db/decimal.h"
#include "platform/sys/sys.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QTime>

class QDateTimeEdit;
class QLineEdit;
class QSqlDatabase;

// The lower-case hexadecimal MD5 digest of a text: the stored form of every password of the shared database.
using sys::MD5Hex;

// The new password of a password change, typed in two boxes: its trimmed text, or "" after an information box has
// refused it (either box empty, the two differ, or a character the login cannot take) and put the focus on the first
// box.
QString typedNewPassword(QLineEdit *fresh, QLineEdit *again);

// The workstation's network address: six two-digit upper-case hexadecimal groups joined by "-", or "".
QString GetMacAddress();

// The batch number of a date-time text read with DateFormatSettings ("yyyy-mm-dd HH:mm:ss", or a date alone):
// year (4 digits), month, day, hour, minute, second (2 digits each). Throws std::runtime_error for a text that is not
// a valid date-time.
QString GetBatchNo(const QString &dateTimeText);

// Adds one logtab row (server time as login time). A failing insert is ignored; the result is always "0".
QString WriteLoginLog(const QString &userId, const QString &userName, const QString &posId, const QString &loginIp,
                      const QString &loginMac);

// The date of the first picker ("yyyy-mm-dd") and the time of the second ("HH:mm:ss"), joined by a blank.
QString PickerDateTimeText(const QDateTimeEdit *datePicker, const QDateTimeEdit *timePicker);
QString PickerDateTimeText(const QDate &date, const QTime &time);

// Bill numbers: the company's number + "_" + kind code + "_" + N. The company's number is the one the set holds when
// the number is drawn, read in the short transaction of its own that reserves N from bill_no_seq (so two workstations
// never receive the same number), never the one this workstation read at its login: a number given or changed on
// another workstation meanwhile numbers this one's next bill. "" when the set's company has no number or the trimmed
// code is empty, and then nothing is reserved (the callers say "单位基本信息表中没有填写单位编号，请先填写完整！").
// Must be called outside any open transaction on DM->ADOConnection (std::logic_error otherwise); database failures
// throw db::Error.
QString NewStoreBillNo(const QString &code);       // store_bill
QString NewStocktakeBillNo(const QString &code);   // pd_bill
QString NewPriceChangeBillNo(const QString &code); // tj_bill
QString NewReplenishBillNo(const QString &code);   // buhuo_bill, "BH" in front
// The draw behind them, on a connection (not inside a transaction): the next number of a header table's counter, with
// `head` in front.
QString DrawBillNumber(const QSqlDatabase &db, const QString &table, const QString &code,
                       const QString &head = QString());

// The next partner code of a partner flag: largest code of that flag plus one, filled to nine digits with "0" on the
// left; flag + "00000001" when there is none; "" for an empty flag. A code that is not a whole number makes the
// database refuse the statement (db::Error).
QString NewProviderId(const QString &flag);

// Fills text to len with pad on the left (side "l"/"L") or on the right ("r"/"R"); never cuts. Any other side or an
// empty pad returns the text unchanged.
QString PadString(int len, const QString &text, const QString &pad, const QString &side);

// Gives each box the length of its column in the table (a box of a column without a stated size keeps its own).
void SetColumnLimits(const QString &table, const QList<std::pair<QLineEdit *, QString>> &boxes);
