// The dataset as windows edit through it, on the database: posting, cancelling and deleting records, keys read
// back and rows found by the key they were loaded with.
#include "platform/db/decimal.h"
#include "platform/grid/dataset.h"
#include "tests/support/support.h"

#include <QComboBox>
#include <QLineEdit>
#include <functional>

namespace {

// A table of two items with an identity key, a NOT NULL code, NOT NULL DEFAULT columns, and a dataset over it.
struct Items {
    Items()
    {
        db::exec(db(), QStringLiteral("CREATE TABLE item (id %1, code VARCHAR(20) NOT NULL, name VARCHAR(40), "
                                      "qty NUMERIC(18,4) NOT NULL DEFAULT 0, note VARCHAR(20) NOT NULL DEFAULT '')")
                           .arg(db::dialect::identityColumn(database.engine())));
        db::exec(db(), "INSERT INTO item (code, name, qty, note) VALUES ('A1', '甲', 2, ''), ('A2', '乙', 3, '')");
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
             db::exec(other, "DELETE FROM item WHERE code = 'A1'");
             d.setCurrentRow(0);
             d.setValue("name", "丁");
             d.post();
         },
         true, {"2 A2 乙 3 "}, grid::Dataset::Edit},
        {"a record whose key another workstation changed is reported",
         [](grid::Dataset &d, QSqlDatabase other) {
             db::exec(other, "UPDATE item SET code = 'C1' WHERE code = 'A1'");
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

} // namespace
