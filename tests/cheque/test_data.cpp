// The cheque database file: creation, the first user, key numbering, and row operations with bound values.
#include "fixture.h"

#include "platform/sys/sys.h"
#include "tests/support/seeding.h"

#include <QFileInfo>

using namespace cheque;

namespace {

// Each test gets only a program folder of its own and a message script. No windows are created, so
// each test builds TData directly against a folder where no database file exists yet; the folder
// is declared first, so it exists before the script.
class ChequeData : public ::testing::Test {
protected:
    vextest::ProgramFolder folder;
    ui::Script script;
};

// The file must be absent beforehand, so constructing TData is what creates it. The permission
// check requires that no read or write bit is set for group or others; the owner's bits are not
// checked.
TEST_F(ChequeData, CreatesTheFileWithItsTablesReadableByTheUserOnly)
{
    ASSERT_FALSE(QFileInfo::exists(folder.file(QStringLiteral("banck.sqlite"))));
    TData data;
    EXPECT_EQ(TData::databasePath(), folder.file(QStringLiteral("banck.sqlite")));
    const QFileInfo fi(TData::databasePath());
    ASSERT_TRUE(fi.exists());
    EXPECT_EQ(fi.permissions() & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther
                                  | QFileDevice::WriteOther), QFileDevice::Permissions());
    // Each table is looked up by name in sqlite_master, so a count of exactly 1 means the table
    // exists, whether or not it holds rows.
    for (const char *table : {"ZPJE", "yt", "bank", "skdw", "USE_DW", "admin"})
        EXPECT_EQ(db::scalar(data.ADO1, QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = ?"),
                             {QString::fromLatin1(table)}).toInt(), 1) << table;
    // Column order the windows rely on: yt starts with ytmc, bank with bank_name and bank_zh, admin's second is the name.
    EXPECT_EQ(data.ZPYT->fieldNames().value(0), QStringLiteral("ytmc"));
    EXPECT_EQ(data.BANCK->fieldNames().mid(0, 2), QStringList({QStringLiteral("bank_name"), QStringLiteral("bank_zh")}));
    EXPECT_EQ(data.users->fieldNames().value(1), QStringLiteral("user_name"));
    // Every dataset TData holds must already be open after construction, before any window queries
    // it.
    for (Dataset *ds : {data.ZPJE, data.ZPYT, data.SYDW, data.BANCK, data.zphm, data.users, data.yh, data.addw, data.dwh})
        EXPECT_TRUE(ds->isOpen()) << ds->objectName().toStdString();
}

// The first construction on a new file seeds exactly one admin row, whose password column holds a
// digest and never the typed text. Opening an existing file adds no user. Once the file is
// removed, the ChequeAdminPassword value in the dataexp ini file decides the digest stored in the
// next fresh file.
TEST_F(ChequeData, NewFileHasOneUserWhosePasswordIsASetting)
{
    {
        TData data;
        EXPECT_EQ(vextest::count(data.ADO1, QStringLiteral("admin")), 1);
        EXPECT_EQ(vextest::count(data.ADO1, QStringLiteral("admin"), QStringLiteral("user_name = ? AND password = ?"),
                                 {QStringLiteral("admin"), TData::passwordDigest(QStringLiteral("pmqk"))}), 1);
    }
    // An existing file keeps its users.
    {
        TData again;
        EXPECT_EQ(vextest::count(again.ADO1, QStringLiteral("admin")), 1);
    }
    QFile::remove(TData::databasePath());
    sys::IniFile(sys::dataexpPath()).write(QStringLiteral("SETTINGS"), QStringLiteral("ChequeAdminPassword"),
                                           QStringLiteral("s3cret"));
    TData fresh;
    EXPECT_EQ(vextest::count(fresh.ADO1, QStringLiteral("admin"), QStringLiteral("password = ?"),
                             {TData::passwordDigest(QStringLiteral("s3cret"))}), 1);
}

// Setting user_version to 0 makes the file look like one an older program left behind, with
// passwords stored as typed. One of the inserted users has a NULL password, which must stay NULL.
// The expected plaintexts differ in letter case from the stored ones; the test holds the digests
// to those forms exactly.
TEST_F(ChequeData, AnOlderFileHasItsPasswordsDigestedOnce)
{
    {
        TData data;
        // The file as an older program left it: passwords as typed.
        vextest::seed(data.ADO1, QStringLiteral("PRAGMA user_version = 0"));
        vextest::seed(data.ADO1, QStringLiteral("UPDATE admin SET password = 'PmQk'"));
        vextest::seed(data.ADO1, QStringLiteral("INSERT INTO admin (user_name, password) VALUES ('张三', 'Pw''1'), ('空', NULL)"));
    }
    // Two openings: the first digests the passwords and the second must not digest them again. A
    // digest of a digest would match neither count.
    for (int opening = 0; opening < 2; ++opening) {
        TData data;
        EXPECT_EQ(vextest::count(data.ADO1, QStringLiteral("admin"), QStringLiteral("password = ?"),
                                 {TData::passwordDigest(QStringLiteral("pmqk"))}), 1) << opening;
        EXPECT_EQ(vextest::count(data.ADO1, QStringLiteral("admin"), QStringLiteral("password = ?"),
                                 {TData::passwordDigest(QStringLiteral("pW'1"))}), 1) << opening;
        EXPECT_EQ(vextest::count(data.ADO1, QStringLiteral("admin"), QStringLiteral("password IS NULL")), 1);
    }
}

// The second key is 5, not 4: three rows exist, but key 4 is already taken, so a row count would
// hand out a duplicate.
TEST_F(ChequeData, NextKeyIsTheLargestPlusOneEvenAfterADeletion)
{
    TData data;
    EXPECT_EQ(data.nextKey(QStringLiteral("yt"), QStringLiteral("ytdh")), 1);
    for (int i : {1, 2, 4})
        vextest::seed(data.ADO1, QStringLiteral("INSERT INTO yt (ytmc, ytdh) VALUES (?, ?)"), {QString::number(i), i});
    // Three rows, but number 4 is taken: the row count would give 4 again.
    EXPECT_EQ(data.nextKey(QStringLiteral("yt"), QStringLiteral("ytdh")), 5);
}

// The stored value must equal the quoted, statement-like text exactly, which holds only if it
// reaches SQLite as a bound value. After post, setValue on the same row moves it to Edit, so the
// second post is an update. remove then deletes that row, leaving the table and the dataset empty.
TEST_F(ChequeData, DatasetWritesTypedTextAsBoundValues)
{
    TData data;
    Dataset *yt = data.ZPYT;
    const QString tricky = QStringLiteral("it's'); DROP TABLE yt; --");
    ASSERT_TRUE(yt->append());
    yt->setValue(QStringLiteral("ytmc"), tricky);
    yt->setValue(QStringLiteral("ytdh"), 7);
    ASSERT_TRUE(yt->post());
    EXPECT_EQ(vextest::count(data.ADO1, QStringLiteral("yt"), QStringLiteral("ytmc = ?"), {tricky}), 1);

    yt->setValue(QStringLiteral("ytmc"), QStringLiteral("货款"));
    EXPECT_EQ(yt->state(), Dataset::Edit);
    ASSERT_TRUE(yt->post());
    EXPECT_EQ(db::scalar(data.ADO1, QStringLiteral("SELECT ytmc FROM yt WHERE ytdh = 7")).toString(), QStringLiteral("货款"));

    yt->remove();
    EXPECT_EQ(vextest::count(data.ADO1, QStringLiteral("yt")), 0);
    EXPECT_TRUE(yt->isEmpty());
}

// A before-post hook that returns false refuses the store: post returns false and the row stays in
// Insert state. Clearing the hook with an empty function lets the next post reach the database.
TEST_F(ChequeData, RefusedOrFailedStoreKeepsTheRowInEditState)
{
    TData data;
    Dataset *yt = data.ZPYT;
    yt->setBeforePost([](int) { return false; });
    ASSERT_TRUE(yt->append());
    yt->setValue(QStringLiteral("ytmc"), QStringLiteral("a"));
    EXPECT_FALSE(yt->post());
    EXPECT_EQ(yt->state(), Dataset::Insert);
    yt->setBeforePost({});
    // ytmc is NOT NULL: the database refuses, the error reaches the caller and the row stays.
    yt->setValue(QStringLiteral("ytmc"), QVariant());
    EXPECT_THROW(yt->post(), db::Error);
    EXPECT_EQ(yt->state(), Dataset::Insert);
    // cancel discards the row that was never stored, so both the dataset and the table end up
    // empty.
    yt->cancel();
    EXPECT_TRUE(yt->isEmpty());
    EXPECT_EQ(vextest::count(data.ADO1, QStringLiteral("yt")), 0);
}

} // namespace
