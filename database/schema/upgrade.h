// Schema versions of an account set.
//
// An account set records in db_version every version its schema has been brought to; the highest is its version.
// A new set is created at the program's version. A set made by an older program is brought up by the upgrade
// steps: each runs in one transaction that also records its version, so a step that fails leaves the set as it was
// and the next attempt starts from the same point. `vexdb upgrade` runs them; the login offers them.
//
// Changing the schema (a table, a column, an index) takes two edits:
//   1. the definition in tables_*.cpp, so new sets have it from the start;
//   2. one step appended to the list in upgrade.cpp, so the sets users already have get it too:
//
//        {2, QStringLiteral("库存流水按商品查找"), [](const QSqlDatabase &db) {
//             db::exec(db, QStringLiteral("CREATE INDEX store_move_goods ON store_move (material_id, room_id)")); }},
//
// Steps are numbered 2, 3, … without gaps (version 1 is the first schema); the program's schema version is the
// number of the last step. A step's SQL is the same on both engines, like every other statement.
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

// The set's version: the highest row of db_version. Throws db::Error when the database holds no account set.
int setVersion(const QSqlDatabase &db);

enum class State { Current, Older, Newer };
// Compares the set with the program. Throws db::Error when the database holds no account set.
State state(const QSqlDatabase &db);

// The message that refuses a set newer than the program; where names the file or database.
QString newerMessage(const QString &where, int setVersion);

// Runs the steps the set lacks, each in its own transaction, and returns how many ran. Throws db::Error when the
// set is newer than the program (nothing is run) or when a step fails (the steps before it stay done).
int run(const QSqlDatabase &db);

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
