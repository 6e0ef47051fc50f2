/*
 * Installs and removes a per-table trigger whose writes go through but whose COMMIT fails, on
 * either engine, and recognises the error that results. Names come from refusingTrigger, so
 * refuseAtCommit and stopRefusing must be given the same table and event. Every statement runs
 * under a Seeding, so it passes the write wall.
 */
#include "tests/support/refusing_commit.h"
#include "platform/db/db.h"
#include "tests/support/seeding.h"

namespace vextest {

namespace {

QString refusingTrigger(const QString &table, const QString &event)
{
    // For table "stock" and event "INSERT" the name is vex_refuse_stock_insert.
    return QStringLiteral("vex_refuse_%1_%2").arg(table, event.toLower());
}

} // namespace

void refuseAtCommit(const QSqlDatabase &db, const QString &table, const QString &event)
{
    // Table and event names come from the tests, never from input.
    const QString trigger = refusingTrigger(table, event);
    const Seeding seeding(db);
    if (db::engineOf(db) == db::Engine::PostgreSQL) {
        // CREATE OR REPLACE lets several refused tables share the one function.
        db::exec(db, QStringLiteral("CREATE OR REPLACE FUNCTION vex_refuse_at_commit() RETURNS trigger LANGUAGE plpgsql "
                                    "AS $$ BEGIN RAISE EXCEPTION 'refused at commit'; END $$"));
        // DEFERRABLE INITIALLY DEFERRED holds the trigger, and so its exception, until COMMIT
        // instead of the statement.
        db::exec(db, QStringLiteral("CREATE CONSTRAINT TRIGGER %1 AFTER %2 ON %3 DEFERRABLE INITIALLY DEFERRED "
                                    "FOR EACH ROW EXECUTE FUNCTION vex_refuse_at_commit()")
                         .arg(trigger, event, table));
        return;
    }
    db::exec(db, QStringLiteral("PRAGMA foreign_keys = ON"));
    db::exec(db, QStringLiteral("CREATE TABLE IF NOT EXISTS vex_refuse_parent (id integer PRIMARY KEY)"));
    db::exec(db, QStringLiteral("CREATE TABLE IF NOT EXISTS vex_refuse_child (parent integer REFERENCES "
                                "vex_refuse_parent (id) DEFERRABLE INITIALLY DEFERRED)"));
    // Each row written adds a child pointing at parent 0, which this code never inserts; the
    // deferred foreign key makes only the COMMIT fail.
    db::exec(db, QStringLiteral("CREATE TRIGGER %1 AFTER %2 ON %3 BEGIN INSERT INTO vex_refuse_child (parent) "
                                "VALUES (0); END")
                     .arg(trigger, event, table));
}

void stopRefusing(const QSqlDatabase &db, const QString &table, const QString &event)
{
    const QString trigger = refusingTrigger(table, event);
    const Seeding seeding(db);
    // A PostgreSQL trigger is dropped through its table; SQLite trigger names stand alone.
    if (db::engineOf(db) == db::Engine::PostgreSQL)
        db::exec(db, QStringLiteral("DROP TRIGGER %1 ON %2").arg(trigger, table));
    else
        db::exec(db, QStringLiteral("DROP TRIGGER %1").arg(trigger));
}

bool refusedByTest(const db::Error &e)
{
    const QString cause = e.driverText() + QLatin1Char('\n') + e.text();
    // The trigger's own exception on PostgreSQL; SQLite's deferred foreign key fails in its own words.
    return cause.contains(QLatin1String("refused at commit")) ||
           cause.contains(QLatin1String("FOREIGN KEY constraint failed"));
}

} // namespace vextest
