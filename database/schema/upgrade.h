// Schema versions of an account set.
//
// An account set records in db_version every version its schema has been brought to; the highest is its version.
// A new set is created at the program's version. A set made by an older program is brought up by the upgrade
// steps, all of them in one transaction: either the set reaches the program's version, or a failing step leaves it
// exactly as it was, at its own version, still readable by the program that made it. `vexdb upgrade` runs them; the
// login offers them to an administrator once the password is checked; a restore of an older SQLite backup runs them
// on a copy.
//
// Changing the schema (a table, a column, an index, a view) takes three edits:
//   1. the definition in tables_*.cpp, so new sets have it from the start;
//   2. one step appended to the list in upgrade.cpp, so the sets users already have get it too. The step writes out
//      what its own version introduces, by name and as this version defines it, never through the definitions of
//      tables_*.cpp (which a later version changes) and never "every index of the table":
//
//        {13, QStringLiteral("库存流水按商品查找"), [](const QSqlDatabase &db) {
//             db::exec(db, QStringLiteral("CREATE INDEX IF NOT EXISTS ix_store_move_goods "
//                                         "ON store_move (material_id, room_id)")); }},
//
//   3. a set of the new version made by the new program, kept under tests/database/sets/ (see the README there),
//      so the next version's steps are tried on it.
//
// Steps are numbered 2, 3, … without gaps (version 1 is the first schema); the program's schema version is the
// number of the last step. A step's SQL is the same on both engines, like every other statement, unless a type or
// storage option differs.
#pragma once
#include "platform/db/db.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <functional>

namespace upgrade {

struct Step {
    int version;  // the version the set has after this step
    QString what; // one line for the log and the tool's report
    std::function<void(const QSqlDatabase &)> run;
};

// The steps this program knows, in order.
const QList<Step> &steps();

// The version of the first schema (a set at it needs every step).
constexpr int kFirstVersion = 1;
// The version this program creates and expects.
int programVersion();

// The set's version: the highest row of db_version. Throws db::Error when the database holds no account set, and the
// connection's own failure (ConnectionLost) when the line to the server is lost.
int setVersion(const QSqlDatabase &db);

enum class State { Current, Older, Newer };
// Compares the set with the program. Throws db::Error when the database holds no account set.
State state(const QSqlDatabase &db);

// The message that refuses a set newer than the program; where names the file or database.
QString newerMessage(const QString &where, int setVersion);

// Runs the steps the set lacks, all in one transaction, and returns how many ran. The version is read again inside
// that transaction, which excludes every other upgrade of the set: a set another program upgraded meanwhile runs
// none, and `from` (when given) receives the version the steps started from. Throws db::Error when the set is newer
// than the program (nothing is run), when the transaction cannot begin, when a step fails (the message names the
// step) or when the commit is refused (a full disk): the set is left as it was, none of the steps done, and the
// message says so and names the set's version. A commit whose answer was lost throws ErrorKind::CommitUnknown: the
// set's version is then read again to know.
int run(const QSqlDatabase &db, int *from = nullptr);

// Opens an existing set under the connection name to upgrade it (accountsets::openExisting). A SQLite set that
// cannot be opened so (a disk too full for the files SQLite keeps beside it, among others) is read as it stands,
// writing nothing (db::openReadOnly); when it is older than the program, the error says what failed and that the set
// is unchanged at its version, in the words of a failed run. Otherwise the open's own error. Throws db::Error.
QSqlDatabase openToUpgrade(const db::ConnectionSpec &spec, const QString &connectionName);

// Tests: replaces the program's steps while the object lives, to exercise an upgrade the program has no step for.
class StepsOverride {
public:
    explicit StepsOverride(QList<Step> steps);
    ~StepsOverride();
    StepsOverride(const StepsOverride &) = delete;
    StepsOverride &operator=(const StepsOverride &) = delete;
private:
    const QList<Step> *previous_;
    QList<Step> steps_;
};

} // namespace upgrade
