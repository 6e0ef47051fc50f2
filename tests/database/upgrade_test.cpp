// Schema upgrades on a set with data, on the run's engine: the steps a set lacks run in order, all in one
// transaction; a failing step leaves the set as it was; a set newer than the program is refused. The sets of released
// programs are upgraded in released_sets_test.cpp.
#include "database/accountsets/demo_history.h"
#include "database/accountsets/invariants.h"
#include "database/procedures/movement_types.h"
#include "database/procedures/procedures.h"
#include "database/schema/schema.h"
#include "database/schema/upgrade.h"
#include "common/menumodel.h"
#include "tests/support/support.h"
#include "tests/support/seeding.h"
#include "platform/db/sqlite_direct.h"

#include <QRegularExpression>
#include <sqlite3.h>

inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace {

using upgrade::Step;

// What a later program might add: a column with a default on a table that has rows, an index, then a step that
// fills the new column from the rows.
QList<Step> laterSteps()
{
    return {
        {2, QStringLiteral("往来单位备注"),
         [](const QSqlDatabase &db) {
             vextest::seed(db, QStringLiteral("ALTER TABLE provider ADD COLUMN upgrade_note TEXT NOT NULL DEFAULT ''"));
             vextest::seed(db, QStringLiteral("CREATE INDEX provider_upgrade_note ON provider (upgrade_note)"));
         }},
        {3, QStringLiteral("备注取单位名称"),
         [](const QSqlDatabase &db) {
             vextest::seed(db, QStringLiteral("UPDATE provider SET upgrade_note = COALESCE(provider_name, '')"));
         }},
    };
}

bool hasColumn(const QSqlDatabase &db, const QString &table, const QString &column)
{
    try {
        db::exec(db, QStringLiteral("SELECT %1 FROM %2 LIMIT 1").arg(column, table));
        return true;
    } catch (const db::Error &) {
        return false;
    }
}

// The indexes of a table the set has, by name (each plain index's name spells its columns).
QStringList ledgerIndexes(const QSqlDatabase &db, const QString &table = QStringLiteral("store_move"))
{
    const QString sql = db::engineOf(db) == db::Engine::SQLite
        ? QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = ?")
        : QStringLiteral("SELECT indexname FROM pg_indexes WHERE schemaname = current_schema() AND tablename = ?");
    QSqlQuery q = db::exec(db, sql, {table});
    QStringList out;
    while (q.next())
        if (q.value(0).toString().startsWith(QLatin1String("ix_")))
            out << q.value(0).toString();
    out.sort();
    return out;
}

// Back to the first version: the set as the first program left it.
void toFirstVersion(const QSqlDatabase &db)
{
    vextest::seed(db, QStringLiteral("DELETE FROM db_version WHERE version > ?"), {upgrade::kFirstVersion});
    vextest::seed(db, QStringLiteral("INSERT INTO db_version (version, applied_at) SELECT ?, '2020-01-01 00:00:00' "
                                     "WHERE NOT EXISTS (SELECT 1 FROM db_version)"),
                  {upgrade::kFirstVersion});
}

// Takes a set back to `version`: the rows of the later versions go, then the statements undo what those versions
// changed.
void backTo(const QSqlDatabase &db, int version, const QStringList &statements = {})
{
    vextest::seed(db, QStringLiteral("DELETE FROM db_version WHERE version >= ?"), {version});
    vextest::seed(db, QStringLiteral("INSERT INTO db_version (version, applied_at) VALUES (?, '2020-01-01 00:00:00')"),
                  {version});
    for (const QString &statement : statements)
        vextest::seed(db, statement);
}

class Upgrade : public ::testing::Test {
protected:
    Upgrade() { toFirstVersion(db()); }
    vextest::AccountSet set{true}; // the demo data
    QSqlDatabase db() const { return set.db(); }
};

TEST_F(Upgrade, OlderSetWithDataIsBroughtToTheProgramsVersion)
{
    ASSERT_EQ(upgrade::setVersion(db()), upgrade::kFirstVersion);
    const int providers = vextest::count(db(), "provider");
    const int goods = vextest::count(db(), "material_list");
    ASSERT_GT(providers, 1);

    upgrade::StepsOverride later(laterSteps());
    EXPECT_EQ(upgrade::programVersion(), 3);
    EXPECT_EQ(upgrade::state(db()), upgrade::State::Older);
    EXPECT_EQ(upgrade::run(db()), 2);

    EXPECT_EQ(upgrade::setVersion(db()), 3);
    EXPECT_EQ(upgrade::state(db()), upgrade::State::Current);
    EXPECT_EQ(vextest::count(db(), "db_version"), 3); // one row per version reached
    EXPECT_EQ(vextest::count(db(), "provider"), providers);
    EXPECT_EQ(vextest::count(db(), "material_list"), goods);
    EXPECT_EQ(vextest::count(db(), "provider", "upgrade_note = COALESCE(provider_name, '')"), providers);
    EXPECT_EQ(upgrade::run(db()), 0); // nothing left to do
}

TEST_F(Upgrade, FailingStepLeavesTheSetAsItWas)
{
    QList<Step> steps = laterSteps();
    steps << Step{4, QStringLiteral("失败的一步"), [](const QSqlDatabase &db) {
                      vextest::seed(db, QStringLiteral("CREATE TABLE upgrade_half (id INTEGER)"));
                      vextest::seed(db, QStringLiteral("INSERT INTO no_such_table (x) VALUES (1)"));
                  }};
    upgrade::StepsOverride later(steps);
    try {
        upgrade::run(db());
        ADD_FAILURE() << "the failing step passed";
    } catch (const db::Error &e) {
        EXPECT_TRUE(e.text().contains("升级到版本 4（失败的一步）失败")) << e.text().toStdString();
    }
    EXPECT_EQ(upgrade::setVersion(db()), upgrade::kFirstVersion);
    EXPECT_FALSE(hasColumn(db(), "provider", "upgrade_note")); // the steps before it are undone too
    EXPECT_FALSE(hasColumn(db(), "upgrade_half", "id"));
    EXPECT_FALSE(db::inTransaction(db()));
}

TEST_F(Upgrade, NewerSetAndNonSetAreRefused)
{
    vextest::seed(db(), QStringLiteral("INSERT INTO db_version (version, applied_at) VALUES (?, '2030-01-01 00:00:00')"),
                  {upgrade::programVersion() + 1});
    EXPECT_EQ(upgrade::state(db()), upgrade::State::Newer);
    EXPECT_THROW(upgrade::run(db()), db::Error);
    EXPECT_EQ(upgrade::setVersion(db()), upgrade::programVersion() + 1);
    EXPECT_TRUE(upgrade::newerMessage("帐套 x", 9).contains("请使用新版本的程序"));

    vextest::EmptyDatabase empty;
    EXPECT_THROW(upgrade::state(empty.db()), db::Error);
}

TEST_F(Upgrade, FirstVersionSetsGetTheLedgerIndexesOfNewSets)
{
    const QStringList current = ledgerIndexes(db());
    ASSERT_TRUE(current.contains("ix_store_move_room_id_material_id")) << current.join(' ').toStdString();

    // A set of the first program has the older indexes; one made since has the current ones at the same version.
    for (const bool older : {true, false}) {
        SCOPED_TRACE(older ? "older indexes" : "current indexes");
        vextest::AccountSet first;
        toFirstVersion(first.db());
        if (older) {
            vextest::seed(first.db(), QStringLiteral("DROP INDEX ix_store_move_bill_id_material_id_line_pcbh_src"));
            vextest::seed(first.db(), QStringLiteral("DROP INDEX ix_store_move_room_id_material_id"));
            vextest::seed(first.db(), QStringLiteral("CREATE INDEX ix_store_move_src_bill_id_material_id_line_pcbh "
                                                "ON store_move (src, bill_id, material_id, line_pcbh)"));
            vextest::seed(first.db(), QStringLiteral("CREATE INDEX ix_store_move_room_id ON store_move (room_id)"));
        }
        EXPECT_GT(upgrade::run(first.db()), 0);
        EXPECT_EQ(upgrade::state(first.db()), upgrade::State::Current);
        EXPECT_EQ(ledgerIndexes(first.db()), current);
    }
}

TEST_F(Upgrade, SetsWithoutTheBatchLookupIndexesGainThem)
{
    const QStringList moves = ledgerIndexes(db());
    const QStringList rows = ledgerIndexes(db(), QStringLiteral("material_list_room"));
    ASSERT_TRUE(moves.contains("ix_store_move_material_id_pcbh_id")) << moves.join(' ').toStdString();
    ASSERT_TRUE(moves.contains("ix_store_move_material_id_id")) << moves.join(' ').toStdString();
    ASSERT_TRUE(rows.contains("ix_material_list_room_held")) << rows.join(' ').toStdString();

    vextest::AccountSet older;
    backTo(older.db(), 6,
           {QStringLiteral("DROP INDEX ix_store_move_material_id_pcbh_id"),
            QStringLiteral("DROP INDEX ix_store_move_material_id_id"),
            QStringLiteral("DROP INDEX ix_material_list_room_held")});
    EXPECT_EQ(upgrade::run(older.db()), upgrade::programVersion() - 6);
    EXPECT_EQ(ledgerIndexes(older.db()), moves);
    EXPECT_EQ(ledgerIndexes(older.db(), QStringLiteral("material_list_room")), rows);
}

TEST_F(Upgrade, SetsWithoutTheMonthEndRoomIndexGainIt)
{
    const QStringList current = ledgerIndexes(db(), QStringLiteral("store_month_end"));
    ASSERT_TRUE(current.contains("ix_store_month_end_room_id_month")) << current.join(' ').toStdString();

    vextest::AccountSet older;
    backTo(older.db(), 9, {QStringLiteral("DROP INDEX ix_store_month_end_room_id_month")});
    EXPECT_EQ(upgrade::run(older.db()), upgrade::programVersion() - 9);
    EXPECT_EQ(ledgerIndexes(older.db(), QStringLiteral("store_month_end")), current);
}

TEST_F(Upgrade, StockRowsOfOlderSetsAreIndexedByGoodsAndBatch)
{
    const QStringList current = ledgerIndexes(db(), QStringLiteral("material_list_room"));
    ASSERT_TRUE(current.contains("ix_material_list_room_material_id_pcbh")) << current.join(' ').toStdString();
    ASSERT_FALSE(current.contains("ix_material_list_room_material_id")) << current.join(' ').toStdString();

    vextest::AccountSet older;
    backTo(older.db(), 11,
           {QStringLiteral("DROP INDEX ix_material_list_room_material_id_pcbh"),
            QStringLiteral("CREATE INDEX ix_material_list_room_material_id ON material_list_room (material_id)")});
    EXPECT_EQ(upgrade::run(older.db()), upgrade::programVersion() - 11);
    EXPECT_EQ(ledgerIndexes(older.db(), QStringLiteral("material_list_room")), current);
}

// The report result tables of a PostgreSQL set are unlogged, in new sets and in older sets after the upgrade (SQLite
// has no such tables: there the step passes without a change).
TEST_F(Upgrade, ResultTablesOfOlderSetsBecomeUnlogged)
{
    vextest::AccountSet older;
    const bool pg = db::engineOf(older.db()) == db::Engine::PostgreSQL;
    auto logged = [](const QSqlDatabase &db) {
        QStringList out;
        QSqlQuery q = db::exec(db, QStringLiteral("SELECT relname FROM pg_class WHERE relkind = 'r' AND relpersistence = 'p' "
                                                  "AND relname LIKE 'rep\\_%' AND relnamespace = current_schema()::regnamespace"));
        while (q.next())
            out << q.value(0).toString();
        return out;
    };
    if (pg) {
        EXPECT_EQ(logged(older.db()), QStringList());
        vextest::seed(older.db(), QStringLiteral("ALTER TABLE rep_zmkcmxb SET LOGGED"));
        vextest::seed(older.db(), QStringLiteral("ALTER TABLE rep_spxsmx SET LOGGED"));
        ASSERT_EQ(logged(older.db()).size(), 2);
    }
    backTo(older.db(), 10);
    EXPECT_EQ(upgrade::run(older.db()), upgrade::programVersion() - 10);
    if (pg) {
        EXPECT_EQ(logged(older.db()), QStringList());
    }
}

// A set whose ledger rows were written before they carried a book date gets the dates of their bills and the
// month-end balances from them.
TEST_F(Upgrade, LedgerRowsGetTheirBookDatesAndMonthEndBalances)
{
    const QSqlDatabase c = db();
    vextest::seed(c, "INSERT INTO store_bill (bill_id, flag, kclx, room_id, input_date) VALUES ('B1', '1', 'RK', 'K1', '2026-02-03')");
    vextest::seed(c, "INSERT INTO store_bill (bill_id, flag, kclx, room_id, input_date) VALUES ('B2', '4', 'LS', 'K1', "
                     "'2026-03-04 10:00:00')");
    for (auto [bill, qty, money, kclx] : {std::tuple{"B1", "5", "50", "RK"}, std::tuple{"B2", "-2", "-20", "LS"}})
        vextest::seed(c, "INSERT INTO store_move (src, bill_id, material_id, room_id, qty, cb_price, cb_money, kclx) VALUES "
                         "('S', ?, 'G1', 'K1', ?, 10, ?, ?)",
                      {QString(bill), QString(qty), QString(money), QString(kclx)});
    toFirstVersion(c);
    EXPECT_GT(upgrade::run(c), 0);
    EXPECT_EQ(vextest::count(c, "store_move", "book_date IS NULL"), 0);
    QStringList months;
    QSqlQuery q = db::exec(c, "SELECT room_id, month, qty, cb_money FROM store_month_end ORDER BY room_id, month");
    while (q.next())
        months << QStringLiteral("%1|%2|%3|%4").arg(q.value(0).toString(), q.value(1).toString())
                      .arg(q.value(2).toDouble()).arg(q.value(3).toDouble());
    EXPECT_EQ(months, (QStringList{"|2026-02|5|50", "|2026-03|3|30", "K1|2026-02|5|50", "K1|2026-03|3|30"}));
}

// A set made before take-overs of stored bills had a mark of their own: the first bill of each taking kind whose
// roomout_bill_id names a bill of a kind it takes over is marked as its taker; a later one of the kind only names it,
// and a bill naming a bill it does not take over takes nothing. A source taken or named by two receipts is what vexdb
// check reports then, naming two of them.
TEST_F(Upgrade, CopiesOfStoredBillsOfOlderSetsAreMarkedTakenOver)
{
    vextest::AccountSet older;
    const QSqlDatabase c = older.db();
    struct Row {
        const char *bill, *flag, *kclx, *source;
    };
    for (const Row &r : {Row{"I6", "6", "FH", nullptr}, Row{"T1", "B", "DC", nullptr}, Row{"P1", "1", "RK", nullptr},
                         Row{"N1", "1", "NR", "I6"}, Row{"N2", "1", "NR", "I6"}, Row{"D1", "3", "DR", "I6"},
                         Row{"A1", "A", "DR", "T1"}, Row{"R1", "3", "NT", "P1"}, Row{"N3", "1", "NR", "BH_1"}})
        vextest::seed(c, "INSERT INTO store_bill (bill_id, flag, kclx, room_id, roomout_bill_id, input_date) VALUES "
                         "(?, ?, ?, 'K1', ?, '2026-03-01')",
                      {QString(r.bill), QString(r.flag), QString(r.kclx),
                       r.source ? QVariant(QString(r.source)) : QVariant(QMetaType(QMetaType::QString))});
    backTo(c, 15,
           {QStringLiteral("DROP INDEX ix_store_bill_taken_bill_id"),
            QStringLiteral("ALTER TABLE store_bill DROP COLUMN taken_bill_id")});
    EXPECT_EQ(upgrade::run(c), upgrade::programVersion() - 15);
    QStringList marked;
    QSqlQuery q = db::exec(c, "SELECT bill_id, taken_bill_id FROM store_bill WHERE taken_bill_id IS NOT NULL ORDER BY "
                              "bill_id");
    while (q.next())
        marked << q.value(0).toString() + '>' + q.value(1).toString();
    EXPECT_EQ(marked, (QStringList{"A1>T1", "D1>I6", "N1>I6"}));
    EXPECT_TRUE(accountsets::checkInvariants(c).contains(QStringLiteral("出库单被多张单据导入：I6：D1, N2")))
        << accountsets::checkInvariants(c).join('\n').toStdString();
}

// The operators who keep the rights (用户及权限, N40) of a set made before the product-bill, distribution,
// replenishment, period-report and further master-data menus may use every entry of the menu afterwards; the other
// operators gain nothing, and a right held already is not written twice.
TEST_F(Upgrade, OperatorManagersAreGrantedTheLaterMenuEntries)
{
    const QStringList later = {"N91", "N101", "N110", "N120", "N135"};
    const auto isLater = [&](const QString &name) {
        if (later.contains(name))
            return true;
        for (const QString &a : menus::ancestors(name))
            if (later.contains(a))
                return true;
        return false;
    };
    const QString grant = QStringLiteral(
        "INSERT INTO sys_roleconfig (mainmenuid, roleid, menuid, menuname) VALUES ('jxc', ?, ?, ?)");
    for (const auto &[id, caption] : menus::allRights())
        if (!isLater(id))
            vextest::seed(db(), grant, {QStringLiteral("admin"), id, caption});
    vextest::seed(db(), grant, {QStringLiteral("admin"), QStringLiteral("N92"), QStringLiteral("厂家直发订货")});
    const int clerk = vextest::count(db(), "sys_roleconfig", "roleid = '1001'");
    ASSERT_GT(clerk, 0);

    upgrade::run(db());

    QSet<QString> granted;
    QSqlQuery r = db::exec(db(), QStringLiteral("SELECT menuid, menuname FROM sys_roleconfig WHERE roleid = 'admin'"));
    while (r.next()) {
        granted << r.value(0).toString();
        const menus::Item *item = menus::find(r.value(0).toString());
        if (item) {
            EXPECT_EQ(r.value(1).toString(), item->caption) << item->name.toStdString();
        }
    }
    for (const menus::Item &i : menus::mainMenu())
        EXPECT_TRUE(menus::usable(i.name, granted)) << i.name.toStdString();
    EXPECT_EQ(vextest::count(db(), "sys_roleconfig", "roleid = 'admin' AND menuid = 'N92'"), 1);
    EXPECT_EQ(vextest::count(db(), "sys_roleconfig", "roleid = '1001'"), clerk);
}

// The catalogue text of every object of a SQLite set (type, name, sql), and of its AUTOINCREMENT counters. A rebuilt
// table's text names it quoted (SQLite's rename writes it so); the name is compared unquoted.
QStringList catalogue(const QSqlDatabase &db)
{
    QStringList out;
    QSqlQuery q = db::exec(db, QStringLiteral("SELECT type, name, sql FROM sqlite_master ORDER BY type, name"));
    while (q.next()) {
        const QString name = q.value(1).toString();
        const QString sql = q.value(2).toString().replace("CREATE TABLE \"" + name + "\"", "CREATE TABLE " + name);
        out << q.value(0).toString() + ' ' + name + ": " + sql;
    }
    QSqlQuery n = db::exec(db, QStringLiteral("SELECT name, seq FROM sqlite_sequence ORDER BY name"));
    while (n.next())
        out << "seq " + n.value(0).toString() + ": " + n.value(1).toString();
    return out;
}

// The set as the programs before the OR-chained CHECKs made it: every value-list CHECK an IN list. On SQLite the
// catalogue text is written back (same meaning, so the stored rows stay valid); on PostgreSQL the bills' movement-type
// constraint is replaced.
void withValueListsAsIn(const QSqlDatabase &db)
{
    if (db::engineOf(db) == db::Engine::PostgreSQL) {
        const QString name = db::scalar(db, QStringLiteral("SELECT conname FROM pg_constraint WHERE conrelid = "
                                                           "'store_bill'::regclass AND contype = 'c' AND "
                                                           "pg_get_constraintdef(oid) LIKE '%kclx%'"))
                                 .toString();
        ASSERT_FALSE(name.isEmpty());
        vextest::seed(db, QStringLiteral("ALTER TABLE store_bill DROP CONSTRAINT %1").arg(name));
        vextest::seed(db, QStringLiteral("ALTER TABLE store_bill ADD CONSTRAINT %1 CHECK (kclx IN ('%2'))")
                         .arg(name, movement::storeBillCodes().join("', '")));
        return;
    }
    static const QRegularExpression chain(
        QStringLiteral("CHECK \\((\\w+) = ('[^']*'|-?\\d+)((?: OR \\1 = (?:'[^']*'|-?\\d+))+)\\)"));
    static const QRegularExpression value(QStringLiteral(" = ('[^']*'|-?\\d+)"));
    QList<std::pair<QString, QString>> tables;
    QSqlQuery q = db::exec(db, QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'table'"));
    while (q.next()) {
        QString sql = q.value(1).toString();
        for (QRegularExpressionMatch m = chain.match(sql); m.hasMatch(); m = chain.match(sql)) {
            QStringList values;
            for (auto it = value.globalMatch(m.captured(0)); it.hasNext();)
                values << it.next().captured(1);
            sql.replace(m.capturedStart(), m.capturedLength(),
                        QStringLiteral("CHECK (%1 IN (%2))").arg(m.captured(1), values.join(", ")));
        }
        if (sql != q.value(1).toString())
            tables << std::pair{q.value(0).toString(), sql};
    }
    ASSERT_FALSE(tables.isEmpty());
    const int version = db::scalar(db, QStringLiteral("PRAGMA schema_version")).toInt();
    // The programs' connections keep SQLite's defensive mode, which keeps the catalogue from being written: the old
    // set's catalogue is written with it off for the while.
    sqlite3 *const h = db::sqlite::handleOf(db);
    sqlite3_db_config(h, SQLITE_DBCONFIG_DEFENSIVE, 0, nullptr);
    db::exec(db, QStringLiteral("PRAGMA writable_schema = ON"));
    for (const auto &[name, sql] : tables)
        vextest::seed(db, QStringLiteral("UPDATE sqlite_master SET sql = ? WHERE type = 'table' AND name = ?"), {sql, name});
    vextest::seed(db, QStringLiteral("PRAGMA schema_version = %1").arg(version + 1));
    db::exec(db, QStringLiteral("PRAGMA writable_schema = OFF"));
    sqlite3_db_config(h, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
}

// A set made with the IN-list CHECKs upgrades with every row, index, view and counter, carries the CHECKs of new sets
// afterwards and still refuses a movement type outside the table.
TEST_F(Upgrade, ValueListChecksOfOlderSetsAreRewrittenKeepingEveryRow)
{
    const bool lite = set.engine() == db::Engine::SQLite;
    procedures::registerAll();
    accountsets::fillDemoHistory(db());
    ASSERT_GT(vextest::count(db(), "store_bill"), 0);
    ASSERT_GT(vextest::count(db(), "store_move"), 0);
    const QStringList created = lite ? catalogue(db()) : QStringList();
    QMap<QString, int> rows;
    for (const QString &t : schema::tableNames())
        rows[t] = vextest::count(db(), t);
    vextest::seed(db(), QStringLiteral("DELETE FROM store_bill_list WHERE id = (SELECT MAX(id) FROM store_bill_list)"));
    rows["store_bill_list"] -= 1; // the counter stays above the ids left

    withValueListsAsIn(db());
    if (lite) {
        ASSERT_NE(catalogue(db()), created);
        ASSERT_TRUE(db::scalar(db(), QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'store_bill'"))
                        .toString().contains("kclx IN ('RK', 'CR'"));
    }
    upgrade::run(db());

    EXPECT_EQ(upgrade::state(db()), upgrade::State::Current);
    rows["db_version"] = vextest::count(db(), "db_version");
    for (const QString &t : schema::tableNames())
        EXPECT_EQ(vextest::count(db(), t), rows.value(t)) << t.toStdString();
    if (lite) {
        // The book-stock step refills the month-end balances from the ledger, so their counter alone moves on.
        const QStringList upgraded = catalogue(db());
        for (const QString &line : upgraded)
            EXPECT_TRUE(created.contains(line) || line.startsWith("seq store_month_end: ")) << line.toStdString();
        EXPECT_EQ(upgraded.size(), created.size());
        EXPECT_EQ(db::scalar(db(), QStringLiteral("PRAGMA integrity_check")).toString(), "ok");
    }
    for (const QString &v : schema::viewNames())
        EXPECT_NO_THROW(db::exec(db(), QStringLiteral("SELECT COUNT(*) FROM %1").arg(v))) << v.toStdString();
    const QString bill = QStringLiteral("INSERT INTO store_bill (bill_id, flag, kclx, input_date) VALUES (?, '1', ?, "
                                        "'2026-03-01')");
    EXPECT_THROW(vextest::seed(db(), bill, {QStringLiteral("UP1"), QStringLiteral("XX")}), db::Error);
    EXPECT_THROW(vextest::seed(db(), QStringLiteral("INSERT INTO store_move (src, material_id, kclx) VALUES ('S', 'G', 'XX')")),
                 db::Error);
    EXPECT_NO_THROW(vextest::seed(db(), bill, {QStringLiteral("UP2"), QStringLiteral("NR")}));
}

TEST(UpgradeSteps, NewSetsAreCreatedAtTheProgramsVersion)
{
    upgrade::StepsOverride later(laterSteps());
    vextest::AccountSet set;
    EXPECT_EQ(upgrade::setVersion(set.db()), 3);
    EXPECT_EQ(upgrade::state(set.db()), upgrade::State::Current);
}

} // namespace
