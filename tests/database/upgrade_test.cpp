// Schema upgrades on a set with data, on the run's engine: the steps a set lacks run in order, each in its own
// transaction; a failing step leaves the set at the step before; a set newer than the program is refused.
#include "database/schema/schema.h"
#include "database/schema/upgrade.h"
#include "shell/common/menumodel.h"
#include "tests/support/support.h"

namespace {

using upgrade::Step;

// What a later program might add: a column with a default on a table that has rows, an index, then a step that
// fills the new column from the rows.
QList<Step> laterSteps()
{
    return {
        {2, QStringLiteral("往来单位备注"),
         [](const QSqlDatabase &db) {
             db::exec(db, QStringLiteral("ALTER TABLE provider ADD COLUMN upgrade_note TEXT NOT NULL DEFAULT ''"));
             db::exec(db, QStringLiteral("CREATE INDEX provider_upgrade_note ON provider (upgrade_note)"));
         }},
        {3, QStringLiteral("备注取单位名称"),
         [](const QSqlDatabase &db) {
             db::exec(db, QStringLiteral("UPDATE provider SET upgrade_note = COALESCE(provider_name, '')"));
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

// The store_move indexes the set has, by name (each name spells its columns).
QStringList ledgerIndexes(const QSqlDatabase &db)
{
    const QString sql = db::engineOf(db) == db::Engine::SQLite
        ? QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = ?")
        : QStringLiteral("SELECT indexname FROM pg_indexes WHERE schemaname = current_schema() AND tablename = ?");
    QSqlQuery q = db::exec(db, sql, {QStringLiteral("store_move")});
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
    db::exec(db, QStringLiteral("DELETE FROM db_version WHERE version > ?"), {upgrade::kFirstVersion});
    db::exec(db, QStringLiteral("INSERT INTO db_version (version, applied_at) SELECT ?, '2020-01-01 00:00:00' "
                                "WHERE NOT EXISTS (SELECT 1 FROM db_version)"),
             {upgrade::kFirstVersion});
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

TEST_F(Upgrade, FailingStepLeavesTheSetAtTheStepBefore)
{
    QList<Step> steps = laterSteps();
    steps << Step{4, QStringLiteral("失败的一步"), [](const QSqlDatabase &db) {
                      db::exec(db, QStringLiteral("CREATE TABLE upgrade_half (id INTEGER)"));
                      db::exec(db, QStringLiteral("INSERT INTO no_such_table (x) VALUES (1)"));
                  }};
    upgrade::StepsOverride later(steps);
    try {
        upgrade::run(db());
        ADD_FAILURE() << "the failing step passed";
    } catch (const db::Error &e) {
        EXPECT_TRUE(e.text().contains("升级到版本 4")) << e.text().toStdString();
    }
    EXPECT_EQ(upgrade::setVersion(db()), 3);
    EXPECT_TRUE(hasColumn(db(), "provider", "upgrade_note"));
    EXPECT_FALSE(hasColumn(db(), "upgrade_half", "id")); // the failed step's own work is gone
    EXPECT_FALSE(db::inTransaction(db()));
}

TEST_F(Upgrade, NewerSetAndNonSetAreRefused)
{
    db::exec(db(), QStringLiteral("INSERT INTO db_version (version, applied_at) VALUES (?, '2030-01-01 00:00:00')"),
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
            db::exec(first.db(), QStringLiteral("DROP INDEX ix_store_move_bill_id_material_id_line_pcbh_src"));
            db::exec(first.db(), QStringLiteral("DROP INDEX ix_store_move_room_id_material_id"));
            db::exec(first.db(), QStringLiteral("CREATE INDEX ix_store_move_src_bill_id_material_id_line_pcbh "
                                                "ON store_move (src, bill_id, material_id, line_pcbh)"));
            db::exec(first.db(), QStringLiteral("CREATE INDEX ix_store_move_room_id ON store_move (room_id)"));
        }
        EXPECT_GT(upgrade::run(first.db()), 0);
        EXPECT_EQ(upgrade::state(first.db()), upgrade::State::Current);
        EXPECT_EQ(ledgerIndexes(first.db()), current);
    }
}

// A set whose ledger rows were written before they carried a book date gets the dates of their bills and the
// month-end balances from them.
TEST_F(Upgrade, LedgerRowsGetTheirBookDatesAndMonthEndBalances)
{
    const QSqlDatabase c = db();
    db::exec(c, "INSERT INTO store_bill (bill_id, flag, kclx, room_id, input_date) VALUES ('B1', '1', 'RK', 'K1', '2026-02-03')");
    db::exec(c, "INSERT INTO store_bill (bill_id, flag, kclx, room_id, input_date) VALUES ('B2', '4', 'LS', 'K1', "
                "'2026-03-04 10:00:00')");
    for (auto [bill, qty, money, kclx] : {std::tuple{"B1", "5", "50", "RK"}, std::tuple{"B2", "-2", "-20", "LS"}})
        db::exec(c, "INSERT INTO store_move (src, bill_id, material_id, room_id, qty, cb_price, cb_money, kclx) VALUES "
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
            db::exec(db(), grant, {QStringLiteral("admin"), id, caption});
    db::exec(db(), grant, {QStringLiteral("admin"), QStringLiteral("N92"), QStringLiteral("厂家直发订货")});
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

TEST(UpgradeSteps, NewSetsAreCreatedAtTheProgramsVersion)
{
    upgrade::StepsOverride later(laterSteps());
    vextest::AccountSet set;
    EXPECT_EQ(upgrade::setVersion(set.db()), 3);
    EXPECT_EQ(upgrade::state(set.db()), upgrade::State::Current);
}

} // namespace
