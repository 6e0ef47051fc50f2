// The dataset as windows edit through it, on the database: posting, cancelling and deleting records, keys read
// back and rows found by the key they were loaded with.
#include "platform/db/decimal.h"
#include "platform/db/write.h"
#include "platform/db/write_wall.h"
#include "platform/grid/datagrid.h"
#include "platform/grid/dataset.h"
#include "tests/support/refusal.h"
#include "tests/support/refusing_commit.h"
#include "tests/support/support.h"
#include "tests/support/seeding.h"

#include <QComboBox>
#include <QLineEdit>
#include <functional>

namespace {

// A table of two items with an identity key, a NOT NULL code, NOT NULL DEFAULT columns, and a dataset over it.
struct Items {
    Items()
    {
        vextest::seed(db(), QStringLiteral("CREATE TABLE item (id %1, code VARCHAR(20) NOT NULL, name VARCHAR(40), "
                                      "qty NUMERIC(18,4) NOT NULL DEFAULT 0, note VARCHAR(20) NOT NULL DEFAULT '')")
                           .arg(db::dialect::identityColumn(database.engine())));
        vextest::seed(db(), "INSERT INTO item (code, name, qty, note) VALUES ('A1', '甲', 2, ''), ('A2', '乙', 3, '')");
        ds.open(db(), "SELECT id, code, name, qty, note FROM item ORDER BY id");
        ds.setTable("item", {"code"}, "id");
    }
    QSqlDatabase db() const { return database.db(); }
    // The table as "id code name qty note" lines, by id.
    QStringList stored() const
    {
        QStringList out;
        QSqlQuery q = db::exec(db(), "SELECT id, code, name, qty, note FROM item ORDER BY id");
        while (q.next())
            out << QStringLiteral("%1 %2 %3 %4 %5")
                       .arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                            db::Decimal::fromVariant(q.value(3)).toString(), q.value(4).toString());
        return out;
    }

    vextest::EmptyDatabase database;
    grid::Dataset ds;
};

struct EditCase {
    const char *name;
    std::function<void(grid::Dataset &, QSqlDatabase other)> act;
    bool fails;             // the action throws db::Error
    QStringList table;      // the table afterwards
    grid::Dataset::State state; // of the current record afterwards
};

TEST(DatasetEdit, PostCancelAndDeleteLeaveTheTableAsExpected)
{
    const QStringList untouched = {"1 A1 甲 2 ", "2 A2 乙 3 "};
    const QList<EditCase> cases = {
        {"an edited key column updates the row it came from",
         [](grid::Dataset &d, QSqlDatabase) {
             d.setCurrentRow(0);
             d.setValue("code", "B1");
             d.post();
         },
         false, {"1 B1 甲 2 ", "2 A2 乙 3 "}, grid::Dataset::Browse},
        {"a new record leaves NOT NULL DEFAULT columns to their defaults and reads its key back",
         [](grid::Dataset &d, QSqlDatabase) {
             ASSERT_TRUE(d.append());
             d.setValue("code", "A3");
             d.post();
             EXPECT_EQ(d.value("id").toInt(), 3);
             EXPECT_EQ(db::Decimal::fromVariant(d.value("qty")), db::Decimal());
             EXPECT_EQ(d.value("note").toString(), "");
             EXPECT_TRUE(d.value("name").isNull());
         },
         false, {"1 A1 甲 2 ", "2 A2 乙 3 ", "3 A3  0 "}, grid::Dataset::Browse},
        {"a record another workstation deleted is reported, not passed",
         [](grid::Dataset &d, QSqlDatabase other) {
             vextest::seed(other, "DELETE FROM item WHERE code = 'A1'");
             d.setCurrentRow(0);
             d.setValue("name", "丁");
             d.post();
         },
         true, {"2 A2 乙 3 "}, grid::Dataset::Edit},
        {"a record whose key another workstation changed is reported",
         [](grid::Dataset &d, QSqlDatabase other) {
             vextest::seed(other, "UPDATE item SET code = 'C1' WHERE code = 'A1'");
             d.setCurrentRow(0);
             d.remove();
         },
         true, {"1 C1 甲 2 ", "2 A2 乙 3 "}, grid::Dataset::Browse},
        {"an update that would touch two rows changes none",
         [](grid::Dataset &d, QSqlDatabase) {
             d.setTable("item", {"note"});
             d.setCurrentRow(1);
             d.setValue("qty", 7);
             d.post();
         },
         true, untouched, grid::Dataset::Edit},
        {"cancel restores an edited record",
         [](grid::Dataset &d, QSqlDatabase) {
             d.setCurrentRow(1);
             d.setValue("name", "丙");
             EXPECT_EQ(d.state(), grid::Dataset::Edit);
             d.cancel();
             EXPECT_EQ(d.value("name").toString(), "乙");
         },
         false, untouched, grid::Dataset::Browse},
        {"cancel drops a new record",
         [](grid::Dataset &d, QSqlDatabase) {
             d.append();
             d.setValue("code", "A9");
             d.cancel();
             EXPECT_EQ(d.recordCount(), 2);
         },
         false, untouched, grid::Dataset::Browse},
        {"delete removes the current record",
         [](grid::Dataset &d, QSqlDatabase) {
             d.setCurrentRow(0);
             d.remove();
             EXPECT_EQ(d.recordCount(), 1);
             EXPECT_EQ(d.value("code").toString(), "A2");
         },
         false, {"2 A2 乙 3 "}, grid::Dataset::Browse},
        {"refused by beforePost: nothing written, the record stays in edit",
         [](grid::Dataset &d, QSqlDatabase) {
             d.setBeforePost([](int) { return false; });
             d.setCurrentRow(0);
             d.setValue("name", "戊");
             EXPECT_FALSE(d.post());
             EXPECT_FALSE(d.next()); // a move posts first: refused, the cursor stays
             EXPECT_EQ(d.currentRow(), 0);
         },
         false, untouched, grid::Dataset::Edit},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Items items;
        bool failed = false;
        try {
            c.act(items.ds, items.database.openAnother("other"));
        } catch (const db::Error &) {
            failed = true;
        }
        EXPECT_EQ(failed, c.fails);
        EXPECT_EQ(items.stored(), c.table);
        EXPECT_EQ(items.ds.state(), c.state);
        EXPECT_FALSE(db::inTransaction(items.db()));
    }
}

// A grid runs its statement itself: a writing statement stands before the write wall as db::exec's would, however the
// grid is opened or read again, and changes nothing.
TEST(DatasetWall, AGridOpenedOnAWritingStatementIsRefusedAndChangesNothing)
{
    Items t;
    const QStringList untouched = t.stored();
    struct Case {
        const char *name;
        std::function<void(grid::Dataset &)> open;
    };
    const QList<Case> cases = {
        {"open", [&](grid::Dataset &d) { d.open(t.db(), "UPDATE item SET qty = qty + 1 RETURNING id, qty"); }},
        {"open with values",
         [&](grid::Dataset &d) { d.open(t.db(), "DELETE FROM item WHERE code = ? RETURNING id", {"A1"}); }},
        {"openNamed",
         [&](grid::Dataset &d) {
             d.openNamed(t.db(), "UPDATE item SET name = :n RETURNING id, name", {{":n", QStringLiteral("丙")}});
         }},
        {"a reading statement with a write after it",
         [&](grid::Dataset &d) { d.open(t.db(), "SELECT id FROM item; DELETE FROM item"); }},
        {"openTable with a write after its WHERE",
         [&](grid::Dataset &d) { d.openTable(t.db(), "item", {"id", "code"}, {"id"}, "1 = 1; DELETE FROM item", {}); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        grid::Dataset d;
        EXPECT_THROW(c.open(d), db::Error);
        EXPECT_EQ(db::takeWallBreaches().size(), 1);
        EXPECT_FALSE(d.isOpen());
        EXPECT_EQ(t.stored(), untouched);
    }
    // Opened inside the write door the statement runs; read again outside it, it is refused.
    grid::Dataset d;
    db::Write(t.db()).run([&] { d.open(t.db(), "UPDATE item SET qty = qty + 1 RETURNING id, qty"); });
    const QStringList written = t.stored();
    EXPECT_NE(written, untouched);
    EXPECT_THROW(d.requery(), db::Error);
    EXPECT_EQ(db::takeWallBreaches().size(), 1);
    EXPECT_EQ(t.stored(), written);
}

// PostgreSQL: the grid's later pages, its count and its sums pass the statement door as its open does: a session
// default turned off by a function after the open is set back before each of them, so a page whose statement calls a
// function that writes, or draws from a sequence, changes nothing.
TEST(DatasetWall, LaterPagesCountAndSumsPassTheDoorAsTheOpenDoes)
{
    vextest::EmptyDatabase database;
    const QSqlDatabase c = database.db();
    if (database.engine() != db::Engine::PostgreSQL)
        GTEST_SKIP() << "PostgreSQL's session default";
    vextest::seed(c, "CREATE TABLE n (id int PRIMARY KEY)");
    vextest::seed(c, "INSERT INTO n SELECT g FROM generate_series(1, 3000) AS g");
    vextest::seed(c, "CREATE TABLE hits (v int)");
    vextest::seed(c, "INSERT INTO hits VALUES (0)");
    vextest::seed(c, "CREATE SEQUENCE n_seq");
    vextest::seed(c, "CREATE FUNCTION n_bump(i int) RETURNS int LANGUAGE sql AS $$UPDATE hits SET v = v + 1 RETURNING i$$");
    const QString off = QStringLiteral("SELECT set_config('default_transaction_read_only', 'off', false)");
    for (const QString &call : {QStringLiteral("n_bump(id)"), QStringLiteral("nextval('n_seq')::int")}) {
        SCOPED_TRACE(call.toStdString());
        grid::Dataset ds;
        ds.setPageKey("id");
        // The first rows read at the open call nothing; those after them call the function.
        ds.open(c, "SELECT id, CASE WHEN id > 2500 THEN " + call + " ELSE id END AS v FROM n WHERE id > ? ORDER BY id",
                {0});
        ASSERT_TRUE(ds.isOpen());
        db::scalar(c, off);
        EXPECT_THROW(ds.fetchAll(), db::Error);
        db::scalar(c, off);
        EXPECT_FALSE(ds.sumOf(1).has_value());
        EXPECT_FALSE(db::takeWallBreaches().isEmpty());
    }
    EXPECT_EQ(db::scalar(c, "SELECT v FROM hits").toInt(), 0);
    EXPECT_FALSE(db::scalar(c, "SELECT is_called FROM n_seq").toBool());
    EXPECT_EQ(db::scalar(c, "SHOW default_transaction_read_only").toString(), "on");
}

TEST(DatasetEdit, NewRecordHookFillsTheRecordAndWritingTheSameValueIsNoChange)
{
    Items items;
    grid::Dataset &ds = items.ds;
    ds.setOnNewRecord([&ds](int row) { ds.setValue(row, "code", "N1"); });
    ASSERT_TRUE(ds.append());
    EXPECT_EQ(ds.state(), grid::Dataset::Insert);
    EXPECT_EQ(ds.value("code").toString(), "N1");
    ds.post();
    EXPECT_EQ(vextest::count(items.db(), "item", "code = 'N1'"), 1);

    ds.setCurrentRow(0);
    ds.setValue("name", "甲");
    EXPECT_EQ(ds.state(), grid::Dataset::Browse);
    EXPECT_THROW(ds.setValue("no_such_field", 1), db::Error);
}

// A write refused at its COMMIT stores nothing and leaves the record as it was: a new one as typed, with no key of a
// row that is not there, and a deleted one still listed; the next try stores each once. Inside the caller's
// transaction a refused write undoes its own statements only, and the caller goes on.
TEST(DatasetEdit, ARefusedWriteLeavesTheRecordAsItWasAndTheCallersTransactionGoesOn)
{
    Items items;
    grid::Dataset &ds = items.ds;
    const QSqlDatabase db = items.db();
    vextest::refuseAtCommit(db, "item", "INSERT");
    ASSERT_TRUE(ds.append());
    ds.setValue("code", "A3");
    EXPECT_THROW(ds.post(), db::Error);
    EXPECT_EQ(ds.state(), grid::Dataset::Insert);
    EXPECT_TRUE(ds.value("id").isNull());
    EXPECT_TRUE(ds.value("qty").isNull());
    EXPECT_EQ(vextest::count(db, "item", "code = 'A3'"), 0);
    vextest::stopRefusing(db, "item", "INSERT");
    ASSERT_TRUE(ds.post());
    EXPECT_EQ(vextest::count(db, "item", "code = 'A3'"), 1);
    EXPECT_EQ(ds.value("id").toLongLong(), db::scalar(db, "SELECT id FROM item WHERE code = 'A3'").toLongLong());
    EXPECT_EQ(db::Decimal::fromVariant(ds.value("qty")), db::Decimal());

    vextest::refuseAtCommit(db, "item", "DELETE");
    ASSERT_TRUE(ds.locate("code", "A1"));
    EXPECT_THROW(ds.remove(), db::Error);
    EXPECT_EQ(ds.recordCount(), 3);
    EXPECT_EQ(ds.value("code").toString(), "A1");
    vextest::stopRefusing(db, "item", "DELETE");
    ds.remove();
    EXPECT_EQ(ds.recordCount(), 2);
    EXPECT_EQ(vextest::count(db, "item", "code = 'A1'"), 0);

    // An update the key finds twice (the note is no key): refused inside the caller's transaction, which commits its
    // own change.
    {
        db::Transaction t(db);
        vextest::seed(db, "UPDATE item SET name = '丙' WHERE code = 'A2'");
        ds.setTable("item", {"note"});
        ASSERT_TRUE(ds.locate("code", "A2"));
        ds.setValue("qty", 7);
        EXPECT_THROW(ds.post(), db::Refusal);
        t.commit();
    }
    EXPECT_EQ(items.stored().value(0), "2 A2 丙 3 ");
    EXPECT_EQ(db::Decimal::fromVariant(db::scalar(db, "SELECT qty FROM item WHERE code = 'A3'")), db::Decimal());
    EXPECT_FALSE(db::inTransaction(db));
}

TEST(DatasetEdit, FormFieldsFollowTheCurrentRecordAndWriteIntoIt)
{
    Items items;
    grid::Dataset &ds = items.ds;
    QWidget form;
    auto *name = new QLineEdit(&form);
    auto *note = new QComboBox(&form);
    note->setObjectName("note");
    note->addItems({"", "急", "缓"});
    grid::FieldMapper mapper(&ds);
    mapper.bind(name, "name");
    mapper.bind(note, "note");
    EXPECT_EQ(name->text(), "甲");

    ds.setCurrentRow(1);
    EXPECT_EQ(name->text(), "乙");
    vextest::type(name, "乙二");
    vextest::choose(&form, "note", "急");
    EXPECT_EQ(ds.state(), grid::Dataset::Edit);
    EXPECT_EQ(ds.value("name").toString(), "乙二");
    ASSERT_TRUE(ds.first()); // moving posts the record
    EXPECT_EQ(name->text(), "甲");
    EXPECT_EQ(items.stored().value(1), "2 A2 乙二 3 急");

    ds.requery(); // reopening keeps the binding
    ds.setCurrentRow(1);
    EXPECT_EQ(name->text(), "乙二");
    EXPECT_EQ(note->currentText(), "急");
    ds.close();
    EXPECT_EQ(name->text(), "");
}

// Money and quantities as the database holds them: read, summed, filtered, sorted and written back exactly, never
// through a double (which holds neither 0.1 nor 16 significant digits).
TEST(DatasetNumbers, DecimalFieldsStayExactFromTheDatabaseToTheFootersAndBack)
{
    vextest::EmptyDatabase database;
    const QSqlDatabase db = database.db();
    // An SQLite num column is an 8-byte REAL: 15 significant digits, and binary fractions (.25, .5) whole.
    const bool lite = database.engine() == db::Engine::SQLite;
    vextest::seed(db, lite ? "CREATE TABLE money (id integer PRIMARY KEY, v NUMERIC(18,4) "
                        "CHECK (typeof(v) <> 'text' AND typeof(v) <> 'blob'))"
                      : "CREATE TABLE money (id integer PRIMARY KEY, v numeric(18,4))");
    const auto dec = [](const char *text) { return *db::Decimal::parse(QString::fromLatin1(text)); };

    // Footers and filters over small fractions and over large money (PostgreSQL keeps every digit).
    const struct {
        QStringList values;
        const char *sum, *sumFormatted, *filter;
        QStringList kept, ascending;
        bool bothEngines;
    } lists[] = {
        {{"0.3", "0.2", "0.1"}, "0.6", "0.60", "=0.3", {"0.3"}, {"0.1", "0.2", "0.3"}, true},
        {{"0.1", "0.2"}, "0.3", "0.30", "<=0.2", {"0.1", "0.2"}, {"0.1", "0.2"}, true},
        {{"12345678901234.57", "0.01", "-0.58"}, "12345678901234", "12,345,678,901,234.00", ">12345678901234.56",
         {"12345678901234.57"}, {"-0.58", "0.01", "12345678901234.57"}, false},
        {{"12345678901234.5702", "12345678901234.5701"}, "24691357802469.1403", "24,691,357,802,469.14",
         "=12345678901234.5701", {"12345678901234.5701"}, {"12345678901234.5701", "12345678901234.5702"}, false},
    };
    for (const auto &l : lists) {
        if (lite && !l.bothEngines)
            continue;
        SCOPED_TRACE(l.values.join(' ').toStdString());
        vextest::seed(db, "DELETE FROM money");
        int id = 0;
        for (const QString &v : l.values)
            vextest::seed(db, "INSERT INTO money (id, v) VALUES (?, ?)", {++id, dec(v.toLatin1()).toVariant()});
        QWidget window;
        auto *ds = new grid::Dataset(&window);
        auto *g = new grid::DataGrid(&window);
        g->setColumns({{.fieldName = "v", .footer = {.kind = grid::FooterKind::Sum}},
                       {.fieldName = "v", .displayFormat = "#,##0.00", .footer = {.kind = grid::FooterKind::Sum}}});
        g->setDataset(ds);
        ds->open(db, "SELECT id, v FROM money ORDER BY id");
        EXPECT_EQ(g->footerText(0), QString::fromLatin1(l.sum));
        EXPECT_EQ(g->footerText(1), QString::fromLatin1(l.sumFormatted));
        ds->sortBy(ds->fieldIndex("v"), Qt::AscendingOrder);
        QStringList shown;
        for (int r = 0; r < ds->recordCount(); ++r)
            shown << ds->displayText(r, ds->fieldIndex("v"));
        EXPECT_EQ(shown, l.ascending);
        ds->setFilterTexts({{"v", QString::fromLatin1(l.filter)}});
        QStringList kept;
        for (int r = 0; r < ds->recordCount(); ++r)
            kept << ds->value(r, "v").toString();
        EXPECT_EQ(kept, l.kept);
    }

    // Written by post, new and edited, and read back as stored.
    const struct {
        const char *value;
        bool bothEngines;
    } values[] = {{"12345678901234.25", true}, {"-98765432109876.5", true}, {"0.3", true},
                  {"12345678901234.57", false}, {"-99999999999999.9999", false}, {"99999999999999.9999", false}};
    vextest::seed(db, "DELETE FROM money");
    grid::Dataset ds;
    ds.openTable(db, "money", {"id", "v"}, {"id"});
    int id = 0;
    for (const auto &c : values) {
        if (lite && !c.bothEngines)
            continue;
        SCOPED_TRACE(c.value);
        ASSERT_TRUE(ds.append());
        ds.setValue("id", ++id);
        ds.setValue("v", QString::fromLatin1(c.value));
        ASSERT_TRUE(ds.post());
        EXPECT_EQ(db::Decimal::fromVariant(db::scalar(db, "SELECT v FROM money WHERE id = ?", {id})), dec(c.value));
        EXPECT_EQ(ds.value("v").toString(), QString::fromLatin1(c.value));
        // The same value typed again is no change; a changed one is written (one ten-thousandth apart where the
        // engine keeps that digit).
        ds.setValue("v", dec(c.value).toVariant());
        EXPECT_EQ(ds.state(), grid::Dataset::Browse);
        const db::Decimal step = dec(lite ? "0.25" : "0.0001");
        const db::Decimal other = dec(c.value).raw() > 0 ? dec(c.value) - step : dec(c.value) + step;
        ds.setValue("v", other.toVariant());
        ASSERT_TRUE(ds.post());
        EXPECT_EQ(db::Decimal::fromVariant(db::scalar(db, "SELECT v FROM money WHERE id = ?", {id})), other);
    }

    // A value SQLite's REAL cannot keep to its last decimal is refused on post, new or edited, naming the field by its
    // caption, and nothing is written; PostgreSQL stores it.
    ds.setFieldCaption("v", QStringLiteral("金额"));
    for (const char *typed : {"12345678901234.57", "-12345678901234.57"}) {
        const bool adding = typed[0] != '-';
        SCOPED_TRACE(adding ? "new" : "edited");
        if (adding) {
            ASSERT_TRUE(ds.append());
            ds.setValue("id", ++id);
        }
        ds.setValue("v", QString::fromLatin1(typed));
        const QString refused = vextest::refusalOf([&] { ds.post(); }).text();
        if (!lite) {
            EXPECT_EQ(refused, QString());
            EXPECT_EQ(db::Decimal::fromVariant(db::scalar(db, "SELECT v FROM money WHERE id = ?", {ds.value("id")})),
                      dec(typed));
            continue;
        }
        EXPECT_EQ(refused, QStringLiteral("金额“%1”位数太多：SQLite 数据库不能精确保存它的最后一位小数，请减少位数后重新输入！")
                               .arg(QString::fromLatin1(typed)));
        EXPECT_EQ(vextest::count(db, "money", "abs(v) BETWEEN 12345678901234.5 AND 12345678901234.6"), 0);
        ds.cancel();
    }
}

// Whole numbers are 64 bits wherever a list reads them, through SQLite's own reader and through Qt's driver: an
// amount stored past 2^31, a sum of amounts that each fit 32 bits, and an SQLite sum whose first value is whole and a
// later one is not. Shown, sorted and summed in the footer as the database holds them, and written back whole.
TEST(DatasetNumbers, WholeNumbersPast32BitsStayWholeFromTheDatabaseToTheFootersAndBack)
{
    vextest::EmptyDatabase database;
    const QSqlDatabase db = database.db();
    const bool lite = database.engine() == db::Engine::SQLite;
    vextest::seed(db, QStringLiteral("CREATE TABLE ledger (id integer PRIMARY KEY, grp VARCHAR(10), amount integer, big %1, "
                                "qty NUMERIC(18,4))")
                     .arg(lite ? "INTEGER" : "bigint"));
    vextest::seed(db, "INSERT INTO ledger VALUES (1, 'A', 2000000000, 3000000000, 1), (2, 'A', 1500000000, -10, 2), "
                      "(3, 'B', 2000000000, 4000000000, 2.5)");
    const QString sql = QStringLiteral("SELECT grp, SUM(amount) AS total, MAX(big) AS big, SUM(qty) AS qty FROM ledger "
                                       "GROUP BY grp ORDER BY grp");
    const struct {
        const char *how;
        std::function<void(grid::Dataset &)> open;
    } ways[] = {
        {"opened", [&](grid::Dataset &ds) { ds.open(db, sql); }},
        {"loaded through Qt's driver",
         [&](grid::Dataset &ds) {
             QSqlQuery q(db);
             ASSERT_TRUE(q.exec(sql));
             ds.load(q);
         }},
    };
    for (const auto &way : ways) {
        SCOPED_TRACE(way.how);
        QWidget window;
        auto *ds = new grid::Dataset(&window);
        auto *g = new grid::DataGrid(&window);
        g->setColumns({{.fieldName = "grp"},
                       {.fieldName = "total", .footer = {.kind = grid::FooterKind::Sum}},
                       {.fieldName = "big", .footer = {.kind = grid::FooterKind::Sum}},
                       {.fieldName = "qty", .footer = {.kind = grid::FooterKind::Sum}}});
        g->setDataset(ds);
        way.open(*ds);
        ASSERT_EQ(ds->recordCount(), 2);
        const auto row = [&](int r) {
            return QStringList{g->cellText(r, 0), g->cellText(r, 1), g->cellText(r, 2), g->cellText(r, 3)}
                .join(' ')
                .toStdString();
        };
        EXPECT_EQ(row(0), "A 3500000000 3000000000 3");
        EXPECT_EQ(row(1), "B 2000000000 4000000000 2.5");
        EXPECT_EQ(g->footerText(1).toStdString(), "5500000000");
        EXPECT_EQ(g->footerText(2).toStdString(), "7000000000");
        EXPECT_EQ(g->footerText(3).toStdString(), "5.5");
        ds->sortBy(ds->fieldIndex("total"), Qt::AscendingOrder);
        EXPECT_EQ(g->cellText(0, 0).toStdString(), "B");
        ds->setFilterTexts({{"big", ">3000000000"}});
        ASSERT_EQ(ds->recordCount(), 1);
        EXPECT_EQ(g->cellText(0, 0).toStdString(), "B");
    }

    // Typed into a list edited in place and written.
    grid::Dataset ds;
    ds.openTable(db, "ledger", {"id", "big"}, {"id"});
    ASSERT_TRUE(ds.locate("id", 2));
    ds.setValue("big", "-5000000000");
    ASSERT_TRUE(ds.post());
    EXPECT_EQ(db::scalar(db, "SELECT big FROM ledger WHERE id = 2").toLongLong(), -5000000000LL);
    EXPECT_EQ(ds.displayText(ds.currentRow(), ds.fieldIndex("big")).toStdString(), "-5000000000");
}

} // namespace
