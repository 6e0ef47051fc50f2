// The schema on the engine of the fixture (SQLite, or PostgreSQL when VEX_TEST_PG is set): creation, refusal of a
// second creation, initial rows, constraints that both engines must apply alike, views.
#include "database/schema/schema.h"
#include "tests/support/support.h"
#include "tests/support/seeding.h"

#include <QDate>

namespace {

using vextest::count;

// Fixture giving each test an empty database on the run's engine; db() and engine() only forward
// to it, so every helper and test works on the same connection.
class SchemaTest : public ::testing::Test {
protected:
    QSqlDatabase db() const { return empty_.db(); }
    db::Engine engine() const { return empty_.engine(); }

    // Counts views as tables too. On SQLite it reads sqlite_master for either type; on PostgreSQL
    // information_schema.tables, which lists views as well, limited to the current schema so
    // same-named tables in other schemas do not count.
    bool tableExists(const QString &name) const
    {
        const QString sql = engine() == db::Engine::SQLite
            ? QStringLiteral("SELECT 1 FROM sqlite_master WHERE type IN ('table', 'view') AND name = ?")
            : QStringLiteral("SELECT 1 FROM information_schema.tables WHERE table_schema = current_schema() "
                             "AND table_name = ?");
        // The answer rests on db::scalar giving an invalid QVariant when the query yields no row;
        // any found row, whatever its value, means the name exists.
        return db::scalar(db(), sql, {name}).isValid();
    }
    // Single-value shorthand on the fixture's database; params bind to the ? placeholders in
    // order.
    QVariant value(const QString &sql, const QVariantList &params = {}) const
    {
        return db::scalar(db(), sql, params);
    }

    // Owned by the fixture, so each test starts on a database of its own.
    vextest::EmptyDatabase empty_;
};

TEST_F(SchemaTest, CreatesEveryTableWithEveryColumnAndEveryView)
{
    // The first check proves the database really starts empty, so the later exists() result comes
    // from create() alone.
    ASSERT_FALSE(schema::exists(db()));
    schema::create(db());
    EXPECT_TRUE(schema::exists(db()));

    for (const schema::Table &t : schema::tables()) {
        SCOPED_TRACE(t.name.toStdString());
        EXPECT_TRUE(tableExists(t.name));
        QStringList columns;
        for (const schema::Column &c : t.columns)
            columns << c.name;
        // WHERE 1 = 0 reads no rows; the statement only has to compile, so a missing table or
        // column surfaces as a thrown db::Error rather than as wrong data.
        EXPECT_NO_THROW(db::exec(db(), QStringLiteral("SELECT %1 FROM %2 WHERE 1 = 0").arg(columns.join(", "), t.name)));
    }
    // Views are both found by name and queried, so a view whose body refers to a missing column
    // fails here too.
    for (const QString &v : schema::viewNames()) {
        SCOPED_TRACE(v.toStdString());
        EXPECT_TRUE(tableExists(v));
        EXPECT_NO_THROW(db::exec(db(), QStringLiteral("SELECT * FROM %1 LIMIT 1").arg(v)));
    }
    EXPECT_GE(schema::tableNames().size(), 80);
    // removeDuplicates returns how many entries it dropped; zero means no table name is listed
    // twice.
    EXPECT_EQ(schema::tableNames().removeDuplicates(), 0);
}

// A value list is written in the form its engine checks cheaply on every write: an OR chain on SQLite (an IN list
// there goes through a temporary table), one comparison with an array constant on PostgreSQL (which reads the stored
// expression again for each statement that writes the table); either refuses a value outside the list.
TEST_F(SchemaTest, ValueListChecksTakeTheFormTheirEngineChecksCheaply)
{
    schema::create(db());
    // On SQLite the check is read back from the CREATE TABLE text kept in sqlite_master, so the
    // test sees the exact form that was written.
    if (engine() == db::Engine::SQLite) {
        const QString sql = value("SELECT sql FROM sqlite_master WHERE name = 'store_move'").toString();
        EXPECT_TRUE(sql.contains("CHECK (kclx = 'RK' OR kclx = 'CR' OR ")) << sql.toStdString();
        EXPECT_FALSE(sql.contains(" IN ('")) << sql.toStdString();
        return;
    }
    // Both tables carry a kclx value list; the LIKE picks that one check among the table's
    // constraints.
    for (const char *table : {"store_move", "store_bill"}) {
        const QString def = value("SELECT pg_get_constraintdef(oid) FROM pg_constraint WHERE contype = 'c' AND "
                                  "conrelid = ?::regclass AND pg_get_constraintdef(oid) LIKE '%kclx%'",
                                  {QString::fromLatin1(table)})
                                .toString();
        // pg_get_constraintdef prints an array constant as = ANY ('{…}'), so this text shows a
        // single comparison; an OR chain or an ARRAY[…] constructor would print differently and
        // fail the next check.
        EXPECT_TRUE(def.contains("= ANY ('{RK,CR,")) << table << ": " << def.toStdString();
        EXPECT_FALSE(def.contains(" OR ") || def.contains("ARRAY[")) << table << ": " << def.toStdString();
    }
    const QString date = value("SELECT pg_get_constraintdef(oid) FROM pg_constraint WHERE contype = 'c' AND conrelid = "
                               "'store_bill'::regclass AND pg_get_constraintdef(oid) LIKE '%input_date%'")
                             .toString();
    // The input_date check compares against {10,19}; below, '2026-03-01 1' (12 characters) must be
    // refused and '2026-03-01' (10 characters) accepted.
    EXPECT_TRUE(date.contains("= ANY ('{10,19}'")) << date.toStdString();
    // 'XX' is outside the kclx list, so the insert has to throw; this proves the array form still
    // refuses values.
    EXPECT_THROW(vextest::seed(db(), "INSERT INTO store_move (src, material_id, kclx) VALUES ('S', 'G', 'XX')"), db::Error);
    EXPECT_THROW(vextest::seed(db(), "INSERT INTO store_bill (bill_id, flag, kclx, input_date) VALUES ('B1', '1', 'RK', "
                                     "'2026-03-01 1')"),
                 db::Error);
    EXPECT_NO_THROW(vextest::seed(db(), "INSERT INTO store_bill (bill_id, flag, kclx, input_date) VALUES ('B2', '1', 'RK', "
                                        "'2026-03-01')"));
}

TEST_F(SchemaTest, InitialRowsAreThoseAnEmptyAccountSetNeeds)
{
    schema::create(db());

    EXPECT_EQ(count(db(), "factory_info"), 1);
    // curryear takes the year of the day of creation, so the expected value is computed rather
    // than fixed.
    EXPECT_EQ(value("SELECT curryear FROM factory_info WHERE id = 1").toString(),
              QString::number(QDate::currentDate().year()));
    EXPECT_EQ(value("SELECT showmxgridflag FROM factory_info WHERE id = 1").toString(), "1");

    EXPECT_EQ(value("SELECT class_name FROM material_class WHERE class_id = '01'").toString(), "镜片");
    EXPECT_EQ(value("SELECT class_name FROM material_class WHERE class_id = '03'").toString(), "隐型");
    // Only the two classes above exist after creation.
    EXPECT_EQ(count(db(), "material_class"), 2);

    EXPECT_EQ(value("SELECT provider_name FROM provider WHERE provider_id = '200000001' AND flag = '2'").toString(),
              "散客");

    // The 'dd' kind carries 13 document labels, A among them.
    EXPECT_EQ(count(db(), "flag_value", "dj_type = 'dd'"), 13);
    EXPECT_EQ(value("SELECT dj_flag_value FROM flag_value WHERE dj_type = 'dd' AND dj_flag = 'A'").toString(),
              "调拨单");
    EXPECT_EQ(value("SELECT provider_flag_value FROM flag_value WHERE provider_flag = '2'").toString(), "销售客户");

    EXPECT_EQ(count(db(), "bill_no_seq"), 4);
    // All four counters start at 0, one per numbered bill table; the IN list makes each row's
    // table name part of the check.
    EXPECT_EQ(count(db(), "bill_no_seq", "next_no = 0 AND tbl IN ('store_bill', 'pd_bill', 'tj_bill', 'buhuo_bill')"),
              4);

    EXPECT_EQ(count(db(), "db_version"), 1);
    EXPECT_EQ(value("SELECT version FROM db_version").toInt(), schema::version());
    // 19 characters is the length of a full date-time such as 2024-03-05 08:00:00, so applied_at
    // holds seconds and not just a date.
    EXPECT_EQ(value("SELECT applied_at FROM db_version").toString().size(), 19);

    // The first administrator is the account-set code's business.
    EXPECT_EQ(count(db(), "sys_user"), 0);
}

TEST_F(SchemaTest, SecondCreationIsRefusedAndLeavesTheSchemaAsItWas)
{
    schema::create(db());
    // A row of user data is written first so the test can show that the refused second creation
    // neither drops nor duplicates anything.
    vextest::seed(db(), "INSERT INTO storetype (lxbh, lxmc) VALUES (?, ?)", {"L1", "仓库"});

    try {
        schema::create(db());
        FAIL() << "second creation accepted";
    } catch (const db::Error &e) {
        // The refusal must carry the message that the set already has tables, not some incidental
        // SQL error.
        EXPECT_TRUE(e.text().contains("帐套数据库已有数据表")) << e.text().toStdString();
    }
    EXPECT_TRUE(schema::exists(db()));
    EXPECT_EQ(count(db(), "storetype", "lxbh = 'L1'"), 1);
    // db_version and material_class still hold their single-creation counts (1 and 2), so the
    // refused attempt inserted no initial rows again.
    EXPECT_EQ(count(db(), "db_version"), 1);
    EXPECT_EQ(count(db(), "material_class"), 2);
    // No transaction may be left open after the throw, or later statements on this connection
    // would run inside it.
    EXPECT_FALSE(db::inTransaction(db()));
}

TEST_F(SchemaTest, FailedCreationLeavesNothingBehind)
{
    // A stray table of the same name makes one CREATE fail half-way.
    vextest::seed(db(), "CREATE TABLE store_bill (x INTEGER)");
    // The CREATE of store_bill collides with the stray table and create() throws.
    EXPECT_THROW(schema::create(db()), db::Error);
    EXPECT_FALSE(schema::exists(db()));
    // These are tables other than the obstacle; their absence shows that nothing made during the
    // failed attempt was kept.
    EXPECT_FALSE(tableExists("factory_info"));
    EXPECT_FALSE(tableExists("material_list"));
    EXPECT_FALSE(db::inTransaction(db()));
    // Once the obstacle is gone, creation works.
    vextest::seed(db(), "DROP TABLE store_bill");
    // A clean retry on the same connection shows the failure left no state behind that blocks
    // creation.
    EXPECT_NO_THROW(schema::create(db()));
}

// ---- Values both engines accept or refuse alike ---------------------------------------------------------------------

struct ValueCase {
    const char *what;
    const char *sql;
    QVariantList params;
    bool accepted;
};

// The pair sits on either side of the 50-character limit the goods-code cases below probe.
const QString k50 = QString(50, 'A');
const QString k51 = QString(51, 'A');

// The cases run in order against one shared database, so each accepted case changes what later
// ones see. That is why every inserting case uses a key of its own (N1…N4, B2…B10, H2), so that a
// key clash cannot be the reason it is refused.
const ValueCase kValueCases[] = {
    // num
    {"num refuses a text", "INSERT INTO material_list (material_id, jj) VALUES ('N1', ?)", {"abc"}, false},
    {"num refuses an empty text", "INSERT INTO material_list (material_id, sj) VALUES ('N2', ?)", {""}, false},
    {"num takes a number", "INSERT INTO material_list (material_id, jj) VALUES ('N3', ?)", {12.5}, true},
    {"num takes a number written as text", "INSERT INTO material_list (material_id, jj) VALUES ('N4', ?)", {"12.5"},
     true},
    {"num refuses a text on update", "UPDATE material_list SET warn_num = ? WHERE material_id = 'M1'", {"x"}, false},
    // int
    {"int refuses a text", "UPDATE factory_info SET pos_refresh_time = ? WHERE id = 1", {"abc"}, false},
    {"int takes a whole number", "UPDATE factory_info SET pos_refresh_time = ? WHERE id = 1", {5}, true},
    {"0/1 mark refuses 2", "INSERT INTO material_query (selflag) VALUES (?)", {2}, false},
    {"0/1 mark takes 1", "INSERT INTO material_query (selflag) VALUES (?)", {1}, true},
    // keys
    {"second goods of one code", "INSERT INTO material_list (material_id) VALUES (?)", {"M1"}, false},
    {"second partner of one code", "INSERT INTO provider (provider_id, flag) VALUES (?, '1')", {"200000001"}, false},
    {"second room of one code", "INSERT INTO storeroom (room_id) VALUES (?)", {"K01"}, false},
    {"second room type of one code", "INSERT INTO storetype (lxbh) VALUES (?)", {"L1"}, false},
    {"second till of one id", "INSERT INTO pos_set (pos_id) VALUES (?)", {"001"}, false},
    {"second store bill of one number",
     "INSERT INTO store_bill (bill_id, flag, kclx, input_date) VALUES (?, '2', 'TC', '2024-03-15')", {"B1"}, false},
    {"second stocktake of one number", "INSERT INTO pd_bill (bill_id, input_date) VALUES (?, '2024-03-15')", {"P1"},
     false},
    {"second price adjustment of one number", "INSERT INTO tj_bill (bill_id, input_date) VALUES (?, '2024-03-15')",
     {"T1"}, false},
    {"second replenishment document of one number",
     "INSERT INTO buhuo_bill (bill_id, flag, input_date) VALUES (?, '1', '2024-03-15')", {"H1"}, false},
    {"second line of one goods and batch", "INSERT INTO store_bill_list (bill_id, material_id) VALUES ('B1', ?)",
     {"M1"}, false},
    {"line of another batch of the goods",
     "INSERT INTO store_bill_list (bill_id, material_id, pcbh) VALUES ('B1', ?, 'P2')", {"M1"}, true},
    {"second summary row of one goods", "INSERT INTO store_bill_list_pchz (bill_id, material_id) VALUES ('B1', ?)",
     {"M1"}, false},
    {"second stock row of one room, goods and batch",
     "INSERT INTO material_list_room (room_id, material_id) VALUES ('K01', ?)", {"M1"}, false},
    {"stock row of another batch", "INSERT INTO material_list_room (room_id, material_id, pcbh) VALUES ('K01', ?, 'X')",
     {"M1"}, true},
    {"second period row of one room, day and goods",
     "INSERT INTO rbbtmp (room_id, nyr, material_id) VALUES ('K01', '2024-03-15', ?)", {"M1"}, false},
    {"same user id in another room", "INSERT INTO sys_user (factory_id, user_id) VALUES ('K02', ?)", {"u1"}, true},
    {"same user id in the same room", "INSERT INTO sys_user (factory_id, user_id) VALUES ('K01', ?)", {"u1"}, false},
    {"second company record", "INSERT INTO factory_info (id) VALUES (?)", {2}, false},
    // text sizes
    {"goods code of 50 characters", "INSERT INTO material_list (material_id) VALUES (?)", {k50}, true},
    {"goods code of 51 characters", "INSERT INTO material_list (material_id) VALUES (?)", {k51}, false},
    {"room type code of 10 Chinese characters", "INSERT INTO storetype (lxbh) VALUES (?)", {"一二三四五六七八九十"}, true},
    {"room type code of 11 Chinese characters", "INSERT INTO storetype (lxbh) VALUES (?)", {"一二三四五六七八九十零"},
     false},
    {"flag of two characters", "INSERT INTO provider (provider_id, flag) VALUES ('100000009', ?)", {"12"}, false},
    {"company unit number of 6 characters", "UPDATE factory_info SET factory_id = ? WHERE id = 1", {"000001"}, false},
    {"note of 201 characters", "UPDATE store_bill SET note = ? WHERE bill_id = 'B1'", {QString(201, 'n')}, false},
    // dates
    {"date of 10 characters", "UPDATE material_list SET date1 = ? WHERE material_id = 'M1'", {"2024-03-05"}, true},
    {"date of wrong length", "UPDATE material_list SET date1 = ? WHERE material_id = 'M1'", {"2024-3-5"}, false},
    {"date-time of 19 characters", "INSERT INTO logtab (login_time) VALUES (?)", {"2024-03-05 08:00:00"}, true},
    {"date-time given as a date", "INSERT INTO logtab (login_time) VALUES (?)", {"2024-03-05"}, false},
    {"login time missing", "INSERT INTO logtab (user_id) VALUES (?)", {"u1"}, false},
    {"bill date as a date", "INSERT INTO store_bill (bill_id, flag, kclx, input_date) VALUES ('B2', '1', 'RK', ?)",
     {"2024-03-05"}, true},
    {"bill date as a date-time",
     "INSERT INTO store_bill (bill_id, flag, kclx, input_date) VALUES ('B3', '1', 'RK', ?)", {"2024-03-05 10:11:12"},
     true},
    {"bill date without seconds",
     "INSERT INTO store_bill (bill_id, flag, kclx, input_date) VALUES ('B4', '1', 'RK', ?)", {"2024-03-05 10:11"},
     false},
    {"bill without a date", "INSERT INTO store_bill (bill_id, flag, kclx) VALUES (?, '1', 'RK')", {"B5"}, false},
    // digests
    {"digest of 32 characters", "UPDATE sys_user SET password = ? WHERE user_id = 'u1'", {QString(32, 'a')}, true},
    {"digest of 31 characters", "UPDATE sys_user SET password = ? WHERE user_id = 'u1'", {QString(31, 'a')}, false},
    {"partner digest of 33 characters", "UPDATE provider SET password = ? WHERE provider_id = '200000001'",
     {QString(33, 'a')}, false},
    // audit
    {"auditor blank", "UPDATE store_bill SET sh_czybh = ? WHERE bill_id = 'B1'", {"  "}, false},
    {"auditor empty", "UPDATE pd_bill SET sh_czybh = ? WHERE bill_id = 'P1'", {""}, false},
    {"auditor empty on a price adjustment", "UPDATE tj_bill SET sh_czybh = ? WHERE bill_id = 'T1'", {""}, false},
    {"auditor set", "UPDATE store_bill SET sh_czybh = ? WHERE bill_id = 'B1'", {"admin"}, true},
    {"audit undone", "UPDATE store_bill SET sh_czybh = ? WHERE bill_id = 'B1'", {QVariant()}, true},
    // codes with a fixed set of values
    {"unknown movement type", "INSERT INTO store_bill (bill_id, flag, kclx, input_date) VALUES ('B6', '1', ?, "
                              "'2024-03-05')", {"XX"}, false},
    {"stocktake kind on a store bill", "INSERT INTO store_bill (bill_id, flag, kclx, input_date) VALUES ('B7', "
                                            "'5', 'RK', ?)", {"2024-03-05"}, false},
    {"movement type missing", "INSERT INTO store_bill (bill_id, flag, input_date) VALUES ('B8', '1', ?)",
     {"2024-03-05"}, false},
    {"settlement state missing", "INSERT INTO store_bill (bill_id, flag, kclx, input_date, jzflag) VALUES ('B9', '1', "
                                 "'RK', '2024-03-05', ?)", {QVariant()}, false},
    {"unknown store bill kind", "INSERT INTO store_bill (bill_id, flag, kclx, input_date) VALUES ('B10', ?, 'RK', "
                                "'2024-03-05')", {"D"}, false},
    {"unknown document kind", "INSERT INTO buhuo_bill (bill_id, flag, input_date) VALUES ('H2', ?, '2024-03-05')",
     {"4"}, false},
    {"ledger row of a stocktake", "INSERT INTO store_move (src, material_id, kclx) VALUES ('P', 'M1', ?)", {"PD"},
     true},
    {"ledger row of unknown source", "INSERT INTO store_move (src, material_id, kclx) VALUES (?, 'M1', 'RK')", {"X"},
     false},
    {"ledger row of unknown movement", "INSERT INTO store_move (src, material_id, kclx) VALUES ('S', 'M1', ?)",
     {"ZZ"}, false},
    {"goods kind 5", "UPDATE material_list SET spsx = ? WHERE material_id = 'M1'", {"5"}, false},
    {"cost method 3", "UPDATE material_list SET cbhsfs = ? WHERE material_id = 'M1'", {"3"}, false},
    {"cost method -1", "UPDATE material_list SET cbhsfs = ? WHERE material_id = 'M1'", {"-1"}, true},
    {"counter of an unknown table", "INSERT INTO bill_no_seq (tbl) VALUES (?)", {"sell_bill"}, false},
    // required columns
    {"partner without kind", "INSERT INTO provider (provider_id) VALUES (?)", {"100000008"}, false},
    {"payment without amount", "INSERT INTO owe_money_list (bill_no) VALUES (?)", {"B1"}, false},
    {"lens grid row without sphere", "INSERT INTO jptypetmp (room_id, userid) VALUES ('0001', ?)", {"u1"}, false},
    {"result row without operator", "INSERT INTO rep_spxsmx (bill_id) VALUES (?)", {"B1"}, false},
    {"result row of an operator", "INSERT INTO rep_spxsmx (czybh, bill_id) VALUES ('u1', ?)", {"B1"}, true},
};

// The seeded rows are the ones the key cases collide with: M1, K01, L1, 001, user u1 of K01, bills
// B1, P1, T1 and H1, the B1/M1 line and summary row, the K01/M1 stock row and its period row.
class SchemaValues : public SchemaTest {
protected:
    // The cases write the values a schema check takes or refuses straight into the tables.
    vextest::Seeding seeding_{db()};
    // The schema is created before seeding because the inserts below need its tables; seeding_ is
    // a member of this class, so it is built after the base class and db() is already usable.
    void SetUp() override
    {
        schema::create(db());
        const char *const seed[] = {
            "INSERT INTO material_list (material_id) VALUES ('M1')",
            "INSERT INTO storeroom (room_id) VALUES ('K01')",
            "INSERT INTO storetype (lxbh) VALUES ('L1')",
            "INSERT INTO pos_set (pos_id) VALUES ('001')",
            "INSERT INTO sys_user (factory_id, user_id) VALUES ('K01', 'u1')",
            "INSERT INTO store_bill (bill_id, flag, kclx, input_date) VALUES ('B1', '1', 'RK', '2024-03-15 10:00:00')",
            "INSERT INTO pd_bill (bill_id, input_date) VALUES ('P1', '2024-03-15')",
            "INSERT INTO tj_bill (bill_id, input_date) VALUES ('T1', '2024-03-15')",
            "INSERT INTO buhuo_bill (bill_id, flag, input_date) VALUES ('H1', '1', '2024-03-15')",
            "INSERT INTO store_bill_list (bill_id, material_id) VALUES ('B1', 'M1')",
            "INSERT INTO store_bill_list_pchz (bill_id, material_id) VALUES ('B1', 'M1')",
            "INSERT INTO material_list_room (room_id, material_id) VALUES ('K01', 'M1')",
            "INSERT INTO rbbtmp (room_id, nyr, material_id) VALUES ('K01', '2024-03-15', 'M1')",
        };
        // Any of these failing throws and stops the fixture, so every case below can rely on all
        // these rows existing.
        for (const char *sql : seed)
            db::exec(db(), QString::fromUtf8(sql));
    }
};

// A db::Error counts as refused; any other exception escapes and fails the test. On a mismatch the
// engine's error text is printed, which shows which check fired.
TEST_F(SchemaValues, BothEnginesAcceptAndRefuseTheSameValues)
{
    for (const ValueCase &c : kValueCases) {
        SCOPED_TRACE(c.what);
        bool accepted = true;
        QString error;
        try {
            db::exec(db(), QString::fromUtf8(c.sql), c.params);
        } catch (const db::Error &e) {
            accepted = false;
            error = e.text();
        }
        EXPECT_EQ(accepted, c.accepted) << error.toStdString();
    }
    // A refused statement changed nothing.
    EXPECT_EQ(count(db(), "material_list", "material_id IN ('N1', 'N2')"), 0);
    // N4 was given the text "12.5"; reading it back as the double 12.5 shows the text was stored
    // as a number.
    EXPECT_EQ(value("SELECT jj FROM material_list WHERE material_id = 'N4'").toDouble(), 12.5);
}

TEST_F(SchemaValues, DefaultsFillWhatWritersLeaveOut)
{
    // jzflag, the totals and the audit columns are left out on purpose, so the values checked
    // below can only come from column defaults.
    vextest::seed(db(), "INSERT INTO store_bill (bill_id, flag, kclx, input_date) VALUES ('D1', '4', 'LS', '2024-03-15')");
    EXPECT_EQ(value("SELECT jzflag FROM store_bill WHERE bill_id = 'D1'").toString(), "0");
    for (const char *column : {"total_money", "jzbfje", "wjzbfje"})
        EXPECT_EQ(value(QStringLiteral("SELECT %1 FROM store_bill WHERE bill_id = 'D1'").arg(column)).toDouble(), 0.0)
            << column;
    EXPECT_TRUE(value("SELECT sh_czybh FROM store_bill WHERE bill_id = 'D1'").isNull());
    EXPECT_EQ(count(db(), "store_bill", "bill_id = 'D1' AND sh_czybh IS NULL AND plbz IS NULL"), 1);

    vextest::seed(db(), "INSERT INTO store_bill_list (bill_id, material_id) VALUES ('D1', 'M1')");
    // The line has no batch written, so pcbh defaults to an empty string and not NULL; the key
    // cases of lines and stock rows compare on that empty batch.
    EXPECT_EQ(count(db(), "store_bill_list", "bill_id = 'D1' AND pcbh = '' AND amount = 0"), 1);

    vextest::seed(db(), "INSERT INTO material_list (material_id) VALUES ('M2')");
    // Money and quantity columns default to 0, while warn_num and cbhsfs stay NULL, meaning not
    // set.
    EXPECT_EQ(count(db(), "material_list",
                    "material_id = 'M2' AND avg_price = 0 AND current_num = 0 AND jj = 0 AND sj = 0 AND xjjg = 0 "
                    "AND warn_num IS NULL AND cbhsfs IS NULL"),
              1);

    vextest::seed(db(), "INSERT INTO store_move (src, material_id, kclx) VALUES ('A', 'M1', 'AD')");
    // Every key-like text column of the ledger defaults to '' and qty to 0, so a minimal row is
    // fully filled.
    EXPECT_EQ(count(db(), "store_move", "bill_id = '' AND room_id = '' AND pcbh = '' AND line_pcbh = '' AND qty = 0"),
              1);

    vextest::seed(db(), "INSERT INTO owe_money_list (bill_no, givepart_money) VALUES ('D1', 10)");
    EXPECT_EQ(value("SELECT djflag FROM owe_money_list WHERE bill_no = 'D1'").toString(), "0");

    // Identity keys ascend in insertion order.
    vextest::seed(db(), "INSERT INTO rep_spxshz (czybh, material_id) VALUES ('u1', 'a')");
    vextest::seed(db(), "INSERT INTO rep_spxshz (czybh, material_id) VALUES ('u1', 'b')");
    EXPECT_LT(value("SELECT id FROM rep_spxshz WHERE material_id = 'a'").toLongLong(),
              value("SELECT id FROM rep_spxshz WHERE material_id = 'b'").toLongLong());
}

// Both engines must order by code point: 'B' (66) and 'K' (75) before '_' (95), before 'a' (97),
// with 中 (U+4E2D) last. A case-insensitive order would mix B and b.
TEST_F(SchemaValues, CodesSortByCodePointOnBothEngines)
{
    for (const char *code : {"b", "k01", "_x", "a", "K01", "B", "中"})
        vextest::seed(db(), "INSERT INTO gz_bumen (bumenid) VALUES (?)", {QString::fromUtf8(code)});
    QStringList order;
    QSqlQuery q = db::exec(db(), "SELECT bumenid FROM gz_bumen ORDER BY bumenid");
    while (q.next())
        order << q.value(0).toString();
    EXPECT_EQ(order, QStringList({"B", "K01", "_x", "a", "b", "k01", "中"}));
}

// ---- Views -------------------------------------------------------------------------------------------------------

TEST_F(SchemaValues, BillListViewsListTheirOwnKindOnly)
{
    // Partner 100000001 and storeroom names are set up so the views' name lookups have something
    // to find.
    vextest::seed(db(), "INSERT INTO provider (provider_id, flag, provider_name) VALUES ('100000001', '1', '供货商甲')");
    vextest::seed(db(), "INSERT INTO storeroom (room_id, room_name) VALUES ('K02', '门店乙')");
    vextest::seed(db(), "UPDATE storeroom SET room_name = '仓库甲' WHERE room_id = 'K01'");
    // Each bill's kind fits one view: R2 has kclx CR, R3 points at a room and partner that do not
    // exist, and A2 (DR) is the other half of a transfer.
    const char *const bills[] = {
        "INSERT INTO store_bill (bill_id, flag, kclx, room_id, provide_id, input_date) "
        "VALUES ('R1', '1', 'RK', 'K01', '100000001', '2024-03-15 09:00:00')",
        // Same kind written by another area: not a purchase receipt of the bill windows.
        "INSERT INTO store_bill (bill_id, flag, kclx, room_id, provide_id, input_date) "
        "VALUES ('R2', '1', 'CR', 'K01', '100000001', '2024-03-15')",
        // Partner row missing: still listed.
        "INSERT INTO store_bill (bill_id, flag, kclx, room_id, provide_id, input_date) "
        "VALUES ('R3', '1', 'RK', 'K09', '100000099', '2024-03-15')",
        "INSERT INTO store_bill (bill_id, flag, kclx, room_id, provide_id, input_date, pos_id, pos_mac) "
        "VALUES ('S1', '4', 'LS', 'K02', '200000001', '2024-03-15 12:00:00', '001', '00-11-22-33-44-55')",
        "INSERT INTO store_bill (bill_id, flag, kclx, room_id, provide_id, roomout_id, input_date) "
        "VALUES ('Z1', 'B', 'ZB', 'K01', '100000001', '200000001', '2024-03-15')",
        "INSERT INTO store_bill (bill_id, flag, kclx, room_id, provide_id, roomout_id, input_date) "
        "VALUES ('A1', 'A', 'DB', 'K01', '', 'K02', '2024-03-15')",
        "INSERT INTO store_bill (bill_id, flag, kclx, room_id, input_date) VALUES ('A2', 'A', 'DR', 'K02', "
        "'2024-03-15')",
    };
    for (const char *sql : bills)
        db::exec(db(), QString::fromUtf8(sql));
    // Only R3 is audited, so the sfsh column and the audit filter below tell R1 and R3 apart.
    vextest::seed(db(), "UPDATE store_bill SET sh_czybh = 'admin', sh_czymc = '管理员' WHERE bill_id = 'R3'");

    // Ordering by input_date then bill_id makes the lists predictable. In view_sp_cgrk, R3's
    // '2024-03-15' sorts before R1's '2024-03-15 09:00:00' (a shorter prefix), which sorts before
    // B1's 10:00:00. R2 is left out because its kclx is CR.
    auto ids = [&](const QString &view) {
        QStringList out;
        QSqlQuery q = db::exec(db(), QStringLiteral("SELECT bill_id FROM %1 ORDER BY input_date, bill_id").arg(view));
        while (q.next())
            out << q.value(0).toString();
        return out;
    };
    // B1 is the fixture's own purchase receipt.
    EXPECT_EQ(ids("view_sp_cgrk"), QStringList({"R3", "R1", "B1"}));
    // Only the retail sale S1 appears; the purchase bills of flag 1 do not.
    EXPECT_EQ(ids("view_sp_xsck"), QStringList({"S1"}));
    EXPECT_EQ(ids("view_sp_zbd"), QStringList({"Z1"}));
    // A1 (DB) is listed but A2 (DR) is not, though both have flag A.
    EXPECT_EQ(ids("view_sp_dbd"), QStringList({"A1"}));
    // No bill of that kind was written, so the view must be empty rather than showing other kinds.
    EXPECT_TRUE(ids("view_sp_nbtl").isEmpty());

    EXPECT_EQ(value("SELECT provider_name FROM view_sp_cgrk WHERE bill_id = 'R1'").toString(), "供货商甲");
    EXPECT_EQ(value("SELECT room_name FROM view_sp_cgrk WHERE bill_id = 'R1'").toString(), "仓库甲");
    EXPECT_EQ(value("SELECT sfsh FROM view_sp_cgrk WHERE bill_id = 'R1'").toString(), "未审核");
    EXPECT_EQ(value("SELECT sfsh FROM view_sp_cgrk WHERE bill_id = 'R3'").toString(), "已审核");
    // R3 is still listed although its partner row is missing; provider_name is then NULL, so the
    // view keeps bills whose partner is not found.
    EXPECT_TRUE(value("SELECT provider_name FROM view_sp_cgrk WHERE bill_id = 'R3'").isNull());
    EXPECT_EQ(value("SELECT pos_mac FROM view_sp_xsck WHERE bill_id = 'S1'").toString(), "00-11-22-33-44-55");
    // Z1's roomout_id 200000001 resolves to the partner 散客 made at creation, so this view looks
    // roomout_id up among partners.
    EXPECT_EQ(value("SELECT roomout_name FROM view_sp_zbd WHERE bill_id = 'Z1'").toString(), "散客");
    // A1's roomout_id K02 resolves to the storeroom name 门店乙, so the transfer view looks
    // roomout_id up among rooms, not partners.
    EXPECT_EQ(value("SELECT roomout_name FROM view_sp_dbd WHERE bill_id = 'A1'").toString(), "门店乙");

    // The audit filter of the lists works on the views.
    EXPECT_EQ(value("SELECT COUNT(*) FROM view_sp_cgrk WHERE sh_czybh IS NULL").toInt(), 2); // R1 and B1; R3 is audited
}

TEST_F(SchemaValues, StocktakeAndPriceAdjustmentListsShowTheirTotals)
{
    // A negative stocktake total (a loss) must come through the view unchanged.
    vextest::seed(db(), "UPDATE pd_bill SET room_id = 'K01', total_money = -12.5, user_id = 'u1' WHERE bill_id = 'P1'");
    vextest::seed(db(), "UPDATE tj_bill SET total_money = 30, user_id = 'u1', piwen_id = 'W1' WHERE bill_id = 'T1'");
    EXPECT_DOUBLE_EQ(value("SELECT total_money FROM view_sp_pd WHERE bill_id = 'P1'").toDouble(), -12.5);
    EXPECT_EQ(value("SELECT user_id FROM view_sp_pd WHERE bill_id = 'P1'").toString(), "u1");
    // P1 has no auditor, so the view shows the unaudited label.
    EXPECT_EQ(value("SELECT sfsh FROM view_sp_pd WHERE bill_id = 'P1'").toString(), "未审核");
    EXPECT_DOUBLE_EQ(value("SELECT total_money FROM view_sp_tj WHERE bill_id = 'T1'").toDouble(), 30.0);
    EXPECT_EQ(value("SELECT piwen_id FROM view_sp_tj WHERE bill_id = 'T1'").toString(), "W1");
}

TEST_F(SchemaValues, StockViewSumsBatchesAndDividesExactly)
{
    vextest::seed(db(), "UPDATE material_list SET avg_price = 8, jj = 5, sj = 9, warn_num = 4 WHERE material_id = 'M1'");
    // The seeded stock row is removed so only the three rows below are summed.
    vextest::seed(db(), "DELETE FROM material_list_room");
    // Whole numbers on purpose: a plain division of two integers would truncate on SQLite.
    vextest::seed(db(), "INSERT INTO material_list_room (room_id, material_id, pcbh, current_num, kc_money) "
                        "VALUES ('K01', 'M1', '20240101', 2, 7)");
    vextest::seed(db(), "INSERT INTO material_list_room (room_id, material_id, pcbh, current_num, kc_money) "
                        "VALUES ('K01', 'M1', '20240102', 1, 3)");
    vextest::seed(db(), "INSERT INTO material_list_room (room_id, material_id, pcbh, current_num, kc_money) "
                        "VALUES ('K02', 'M1', '', 0, 0)");

    // One row per room and goods: K01's two batches fold into one row, and K02 gives the other.
    EXPECT_EQ(count(db(), "view_spkc_show"), 2);
    // K01 holds 2 + 1 = 3 across its two batches.
    EXPECT_DOUBLE_EQ(value("SELECT mycurnum FROM view_spkc_show WHERE room_id = 'K01'").toDouble(), 3.0);
    // The cost is (7 + 3) / 3 = 3.333…; dividing the integers directly would give 3, which falls
    // outside the tolerance.
    EXPECT_NEAR(value("SELECT cb_price FROM view_spkc_show WHERE room_id = 'K01'").toDouble(), 10.0 / 3.0, 1e-4);
    // No stock in the room: the goods' average cost, and no division by zero.
    EXPECT_DOUBLE_EQ(value("SELECT cb_price FROM view_spkc_show WHERE room_id = 'K02'").toDouble(), 8.0);
    // warn_num is 4, so K01 at 3 and K02 at 0 both count as at or below the warning level.
    EXPECT_EQ(count(db(), "view_spkc_show", "mycurnum <= warn_num"), 2);
}

} // namespace
