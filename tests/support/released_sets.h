// The account sets that released programs made, kept under tests/database/sets/ (one SQLite file and one PostgreSQL
// plain dump per schema version; the README there says how each was made). Upgrade tests load them in place of a
// set of today's program.
#pragma once
#include "platform/db/db.h"

#include <QList>
#include <QString>

namespace vextest {

// The schema versions a released set is kept of, in ascending order.
QList<int> releasedVersions();

// The kept file of a version: the SQLite file, or the PostgreSQL dump.
QString releasedSetFile(int version, db::Engine engine);

// Puts the released set of a version in the place of the set at spec, which no connection may hold open: the SQLite
// file is replaced by a copy of the kept one; the PostgreSQL database has its schema emptied and the dump loaded by
// psql (from VEX_TEST_PG_BIN, else the PATH). Throws db::Error when the set cannot be put in place.
void placeReleasedSet(int version, const db::ConnectionSpec &spec);

// Overwrites the root page of the store_bill table of a closed SQLite file with noise; the schema stays readable.
void damage(const QString &path);

} // namespace vextest
