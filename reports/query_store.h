// The SQL of the query and daily report windows: the condition lists, the run of a report procedure and the read of
// its result rows. Every value is bound; table and column names come from the windows' descriptions in code.
#pragma once
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <optional>

namespace grid {
class Dataset;
}

namespace reports {

// "room_id|room_name" of every room; in code order when byCode, else in the order the table gives them.
QStringList roomEntries(const QSqlDatabase &db, bool byCode);
// "provider_id|provider_name" of every supplier (flag "1"); in id order when byId.
QStringList supplierEntries(const QSqlDatabase &db, bool byId);

// One run of a report procedure: its parameters as the query windows give them.
struct ReportRun {
    QString procedure;
    bool withRoom = true; // the procedure takes @kfbm
    QString room;         // @kfbm: a room code, or " ", "" or "-1" for all rooms
    QString begin, end;   // "yyyy-MM-dd HH:mm:ss"
    QString operatorId;   // @czybh
    bool withPeriod = true; // the procedure takes @datetime_b and @datetime_e
};

// Runs the procedure as one write (db::Write): returns when its rows are stored; throws a db::Error with nothing kept
// (the procedure or the database refused it) or, when the commit's answer was lost, an Error of kind CommitUnknown.
void runReport(const QSqlDatabase &db, const ReportRun &run);

// What a result read asks for beyond the operator's rows. Empty members add no condition.
struct ResultFilter {
    QString room;          // room_id equal
    QString classId;       // class_id equal
    QString supplier;      // provide_id equal
    QString goodsName;     // material_name equal, or containing it when goodsContains
    bool goodsContains = false;
    QString keyColumn;     // the drill key's column, and the value it must have
    QString key;
};

// Opens `rows` on the operator's rows of a result table that match the filter, in the order of their id.
void readResult(grid::Dataset *rows, const QSqlDatabase &db, const QString &table, const QString &operatorId,
                const ResultFilter &filter);

// The movement type of a stored bill: its store_bill kclx, "PD" for a stocktake, "" for a number of no bill.
QString billMovementType(const QSqlDatabase &db, const QString &billNo);
// The movement type (kclx) of the store bill of this number and kind code; "" when no store bill of that kind holds
// the number (a stocktake keeps its bills in a table of its own).
QString movementTypeOf(const QSqlDatabase &db, const QString &billId, const QString &flag);

// Goods whose name or code contains the text (the goods picker's list).
void findGoods(grid::Dataset *rows, const QSqlDatabase &db, const QString &text);

// The room's name as stored; nullopt for a code of no room.
std::optional<QString> roomName(const QSqlDatabase &db, const QString &roomId);
// The company's current year (factory_info.curryear, as stored); nullopt without a company record.
std::optional<QString> companyYear(const QSqlDatabase &db);

// One daily, monthly or yearly stock report: the result table and its period column, the room, the period, and the
// optional class and goods conditions.
struct PeriodReport {
    QString table, periodColumn, reportFlag;
    QString room, period;
    QString classId, goods; // empty: no condition
};
// Builds the report's rows (yj_reporttmp) as one write (db::Write); false, with nothing kept, when the procedure
// refused. Throws db::Error as db::Write does.
bool buildPeriodReport(const QSqlDatabase &db, const PeriodReport &p);
// The report's rows of the room and period (with the room's name as room_nametmp), in goods code order.
void readPeriodReport(grid::Dataset *rows, const QSqlDatabase &db, const PeriodReport &p);
// The daily report rows (rbb) of the day, of one room and class where they are given, in id order.
void readDailyReport(grid::Dataset *rows, const QSqlDatabase &db, const QString &day, const QString &room,
                     const QString &classId);

} // namespace reports
