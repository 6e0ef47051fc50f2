// Numbering of new master records: the largest code in use plus one.
#pragma once
#include <QSqlDatabase>
#include <QString>
#include <optional>

namespace masterdata {

// The next code of a numbered kind: prefix followed by the largest number in use plus one, left-filled with "0" to
// width digits (a longer number stays whole); prefix + "0…01" when none is in use. Only codes made of the prefix and
// digits count, so composite lens codes (letters, "_") beside them change nothing. std::nullopt when the number would
// pass limit (0: no limit).
std::optional<QString> nextNumberedCode(const QSqlDatabase &db, const QString &table, const QString &column,
                                        const QString &prefix, int width, qint64 limit = 0);

// The number part of a code of the form prefix + digits, or std::nullopt for any other code.
std::optional<qint64> codeNumber(const QString &code, const QString &prefix);

} // namespace masterdata
