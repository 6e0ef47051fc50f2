// A test's own seeding of its set, past the write wall (platform/db/write_wall.h): the rows a case starts from, or
// the state it puts a set in, written directly. What the code under test writes runs outside it.
#pragma once
#include "platform/db/db.h"
#include "platform/db/write_wall.h"

namespace vextest {

// While it lives, the test's own statements on the connection it names pass the write wall as the seeding of its
// set.
class Seeding : public db::ExemptWrites {
public:
    explicit Seeding(const QSqlDatabase &db) : db::ExemptWrites(db, db::Exemption::TestSeeding) {}
};
// One statement of a test's own seeding (db::exec past the write wall).
db::Result seed(const QSqlDatabase &db, const QString &sql, const QVariantList &params = {});

} // namespace vextest
