// The departments' SQL: the subordinate units (sxjglb) and the register of materials drawn by departments
// (bmlllsb), read month by month.
#pragma once
#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace grid {
class Dataset;
}

namespace masterdata::departments {

// The units, edited in place.
void openUnits(grid::Dataset *ds, const QSqlDatabase &db);

// "code|name" entries of the departments, the materials (expense items of group 002) and the accounts.
QStringList departmentEntries(const QSqlDatabase &db);
QStringList materialEntries(const QSqlDatabase &db);
QStringList accountEntries(const QSqlDatabase &db);

struct Entry {
    QString number; // pjh, trimmed
    QString departmentId, departmentName, materialId, materialName;
    QString amount; // a number
    QDate date;
    QString oper;
    QString accountId, accountName;
};
// The entries of the month of `day`, newest first.
void openMonth(grid::Dataset *ds, const QSqlDatabase &db, const QDate &day);
bool exists(const QSqlDatabase &db, const QString &number);
// A number longer than its column is refused (db::Refusal) before the database is asked.
void insert(const QSqlDatabase &db, const Entry &e);
void update(const QSqlDatabase &db, const Entry &e);
void remove(const QSqlDatabase &db, const QString &number);

} // namespace masterdata::departments
