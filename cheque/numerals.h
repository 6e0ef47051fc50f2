// Chinese capital numerals for cheques (amount and issue date) and the initial-letter short codes of payee names.
#pragma once
#include "platform/db/decimal.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <stdexcept>

namespace cheque {

// A text that cannot be written as a capital amount (not a plain decimal number, or more than 13 integer digits).
class ConversionError : public std::runtime_error {
public:
    explicit ConversionError(const QString &text);
    QString text() const { return text_; }
private:
    QString text_;
};

// The longest integer part a capital amount can carry (positions up to 万亿, as the cheque's 13 digit cells).
constexpr int MaxAmountDigits = 13;

// Amount as decimal text ("1234.56", "0.05", "100") -> capital text ("壹仟贰佰叁拾肆元伍角陆分").
// Throws ConversionError for anything but digits with at most one "." (blanks at both ends are ignored), and for an
// integer part longer than MaxAmountDigits.
QString AmountToChineseUpper(const QString &amount);

// Year, month and day of a date in capitals: 2024 -> 贰零贰肆, month 3 -> 零叁, 10 -> 零壹拾, day 29 -> 贰拾玖.
QString YearToChineseUpper(const QDate &date);
QString MonthToChineseUpper(const QDate &date);
QString DayToChineseUpper(const QDate &date);
inline QString YearToChineseUpper(const QDateTime &dt) { return YearToChineseUpper(dt.date()); }
inline QString MonthToChineseUpper(const QDateTime &dt) { return MonthToChineseUpper(dt.date()); }
inline QString DayToChineseUpper(const QDateTime &dt) { return DayToChineseUpper(dt.date()); }

// "贰零贰肆 年 零叁 月 零玖 日": the issue date as the register window shows it.
QString DateToChineseUpper(const QDate &date);

// The amount as the register window hands it to the conversion: shortest decimal form (1234.5, 100, 0.05).
QString AmountText(db::Decimal amount);
// The amount in fen (分) as digits, as the cheque's lower-case amount is printed: 1234.56 -> "123456".
QString FenText(db::Decimal amount);

// Initial letter of a first-level GB 2312 character by its two-byte GBK code (first byte * 256 + second byte);
// a blank for any other code.
QChar PinyinInitial(int gbkCode);

// Short code of a payee name: single-byte characters copied as typed, every other character replaced by its
// initial letter (or a blank). 北京ABC有限公司 -> BJABCYXGS.
QString PayeeShortCode(const QString &name);

} // namespace cheque
