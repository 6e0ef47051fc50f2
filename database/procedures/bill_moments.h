// The one form of a bill's moment that the stock postings store and compare, and the one period rule of the reports.
#pragma once
#include <QString>

#include <optional>

namespace ledger {

// "yyyy-M-d" or "yyyy/M/d", optionally followed by blanks and "H:m" or "H:m:s" (one or two digits each), as
// "yyyy-MM-dd HH:mm:ss"; a date alone gets 00:00:00. nullopt for anything else (also impossible dates).
std::optional<QString> normTsOpt(const QString &text);
// As normTsOpt; raises E20 (日期“…”无效) for a text it refuses.
QString NormTs(const QString &text);
// True when the stored text is a date without a time ("yyyy-M-d" or "yyyy/M/d").
bool isDateOnly(const QString &text);

// The period rule of every report: a start of exactly 00:00:01 counts as 00:00:00; a moment with a time is inside
// when begin <= T <= end; a date alone is inside when its day lies between the days of begin and end.
// begin and end are normalised moments ("yyyy-MM-dd HH:mm:ss"). An unparsable stored text is never inside.
bool inPeriod(const QString &storedDate, const QString &begin, const QString &end);
// True when the stored moment lies before the period (a date alone: its day is earlier than begin's day).
bool beforePeriod(const QString &storedDate, const QString &begin);

} // namespace ledger
