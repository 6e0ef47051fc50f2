// The range of a bill's date.
#pragma once
#include <QDate>

namespace bills {

// Refuses a bill date outside the years 1900 to 2099 before anything is written: a db::Refusal (kBillDateRange)
// that sends the focus to the date box. An empty date (the day of the writing) passes.
inline constexpr int kFirstBillYear = 1900, kLastBillYear = 2099;
inline const char *const kBillDateRange = "单据日期必须在1900年到2099年之间，请重新选择！";
void checkBillDate(const QDate &date);

} // namespace bills
