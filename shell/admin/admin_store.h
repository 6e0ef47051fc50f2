// The administration windows' SQL apart from operators and staff: the company's record and the display settings,
// the store types, the login log, the workstations, the initialisation and the flag values. Every value is bound.
#pragma once
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <optional>

namespace grid {
class Dataset;
}

namespace admin {

// ---- Company and display settings ----------------------------------------------------------------------------------
// factory_info's company fields; empty texts when the set has no row 1.
struct CompanyInfo {
    QString id, name, address, tel, email, linkman, post, year;
    QString detailGridFlag; // showmxgridflag: "1" shows the detail grids
};
CompanyInfo companyInfo(const QSqlDatabase &db);
// Writes the company fields (not the display flag) into every factory_info row, in one write. The number is text,
// the empty text when there is none; the save that first gives the company a number takes the records stored under
// none with it (records::takeUnnumberedRecords).
void saveCompanyInfo(const QSqlDatabase &db, const CompanyInfo &c);
// The display settings: the input method's position (none when ime is negative) and the menu and toolbar flags in
// the workstation's settings file, the detail-grid flag in the set. Each file changes in one transaction, and the
// settings file's transaction commits only after the set's did, so a failure leaves the workstation's file as it was.
// The writes here are db::Writes: they return when saved and throw as db::Write does.
void saveDisplaySettings(const QSqlDatabase &local, const QSqlDatabase &shared, int ime, const QString &menuFlag,
                         const QString &toolbarFlag, const QString &detailFlag);

// ---- Store types ---------------------------------------------------------------------------------------------------
// The store types (id, lxbh, lxmc, note) edited in place, in the order they were added.
void openStoreTypes(grid::Dataset *into, const QSqlDatabase &db);
// The code of the store type added last; "" when there is none.
QString newestStoreTypeCode(const QSqlDatabase &db);
bool storeTypeExists(const QSqlDatabase &db, const QString &code);
// Refuses (db::Refusal) the deletion of a store type a room still has.
void refuseStoreTypeInUse(const QSqlDatabase &db, const QString &code);

// ---- Login log -----------------------------------------------------------------------------------------------------
// The logins within a period ("yyyy-mm-dd HH:MM:SS", both ends included), by time.
void openLogins(grid::Dataset *into, const QSqlDatabase &db, const QString &begin, const QString &end);
// Deletes the log rows in one transaction.
void deleteLogins(const QSqlDatabase &db, const QList<qlonglong> &ids);

// ---- Workstations --------------------------------------------------------------------------------------------------
// The workstations (pos_set) edited in place, by number.
void openWorkstations(grid::Dataset *into, const QSqlDatabase &db);
QStringList workstationIds(const QSqlDatabase &db);
// How often, in minutes, the workstations report; nullopt when the set names no interval.
std::optional<int> presenceInterval(const QSqlDatabase &db);
// Reports this workstation (its address and user) as present: jxc_connstate.
void reportPresence(const QSqlDatabase &db, const QString &mac, const QString &ip, const QString &userId,
                    const QString &userName);

// ---- Initialisation ------------------------------------------------------------------------------------------------
// Empties the set's bills, movements and stock (the procedure jxc_xtcsh) as one write (db::Write): true when it
// committed, false when the procedure answered that it did not empty them (nothing changed). Throws as db::Write
// does (a failing procedure: nothing changed; a lost commit answer: CommitUnknown).
bool emptyBooks(const QSqlDatabase &db);

// ---- Flag values ---------------------------------------------------------------------------------------------------
// The flag_value rows of one group (dj_type) edited in place.
void openFlagValues(grid::Dataset *into, const QSqlDatabase &db, const QString &group);

} // namespace admin
