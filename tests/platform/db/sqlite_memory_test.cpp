#include "platform/db/db.h"
#include "platform/db/sqlite_memory.h"
#include "tests/support/seeding.h"

#include <QSqlDatabase>
#include <QTemporaryDir>
#include <cstring>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <thread>
#include <vector>

namespace {

// SQLite takes its memory from the block cache once the program has opened an SQLite connection.
class SqliteMemory : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        static QTemporaryDir dir;
        db::close(db::open(QStringLiteral("Driver=QSQLITE;Database=%1/memory.sqlite").arg(dir.path())).connectionName());
    }
};

TEST_F(SqliteMemory, AFreedBlockServesTheNextOfItsSize)
{
    void *p = sqlite3_malloc(100);
    ASSERT_NE(p, nullptr);
    EXPECT_GE(sqlite3_msize(p), 100u);
    sqlite3_free(p);
    void *q = sqlite3_malloc(97); // the same size class of 16 bytes
    EXPECT_EQ(q, p);
    sqlite3_free(q);
    // SQLite keeps its own once it is running.
    EXPECT_FALSE(db::sqlite::installBlockCache());
}

TEST_F(SqliteMemory, ResizingKeepsTheBytesAcrossSmallAndLargeBlocks)
{
    auto *p = static_cast<unsigned char *>(sqlite3_malloc(100));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 100; ++i)
        p[i] = static_cast<unsigned char>(i);
    const auto same = [](const unsigned char *b, int n) {
        for (int i = 0; i < n; ++i)
            if (b[i] != static_cast<unsigned char>(i))
                return false;
        return true;
    };
    for (const int size : {110, 600, db::sqlite::kLargestCachedBlock + 1, 20000, 5000, 60}) {
        p = static_cast<unsigned char *>(sqlite3_realloc(p, size));
        ASSERT_NE(p, nullptr) << size;
        EXPECT_GE(sqlite3_msize(p), static_cast<sqlite3_uint64>(size)) << size;
        EXPECT_TRUE(same(p, size < 100 ? size : 100)) << size;
        if (size > 100)
            std::memset(p + 100, 0xEE, static_cast<size_t>(size - 100));
    }
    sqlite3_free(p);
}

// A thread keeps the last large block it freed for the next allocation of the very same size, and no other.
TEST_F(SqliteMemory, AFreedLargeBlockServesTheNextOfItsVerySize)
{
    constexpr int kJournal = db::sqlite::kJournalInMemory + 8; // a journal's block, with SQLite's own header
    void *p = sqlite3_malloc(kJournal);
    ASSERT_NE(p, nullptr);
    std::memset(p, 0x5A, kJournal);
    sqlite3_free(p);
    void *other = sqlite3_malloc(kJournal - 64);
    EXPECT_NE(other, p);
    void *again = sqlite3_malloc(kJournal);
    EXPECT_EQ(again, p);
    EXPECT_GE(sqlite3_msize(again), static_cast<sqlite3_uint64>(kJournal));
    sqlite3_free(again);
    sqlite3_free(other); // kept beside it
    void *beyond = sqlite3_malloc(db::sqlite::kLargestKeptBlock + 64);
    ASSERT_NE(beyond, nullptr);
    sqlite3_free(beyond); // too large to keep: the block kept before stays
    EXPECT_EQ(sqlite3_malloc(kJournal - 64), other);
    sqlite3_free(other);
}

// Blocks go from one thread to another, and a thread keeps no more than its share: a burst beyond it goes back to
// the C library, and what a thread keeps is given back when it ends.
TEST_F(SqliteMemory, BlocksMoveBetweenThreadsAndEndWithThem)
{
    constexpr int kBlock = db::sqlite::kLargestCachedBlock;
    const int burst = int(2 * db::sqlite::kBlockCacheBytes / kBlock);
    std::vector<void *> blocks;
    for (int i = 0; i < burst; ++i) {
        blocks.push_back(sqlite3_malloc(kBlock));
        ASSERT_NE(blocks.back(), nullptr);
        std::memset(blocks.back(), i & 0xFF, kBlock);
    }
    std::thread([&blocks] {
        for (void *b : blocks)
            sqlite3_free(b);
        void *again = sqlite3_malloc(kBlock);
        EXPECT_NE(again, nullptr);
        sqlite3_free(again);
    }).join();
    std::thread([] {
        for (int round = 0; round < 3; ++round) {
            std::vector<void *> mine;
            for (int i = 0; i < 100; ++i)
                mine.push_back(sqlite3_malloc(kBlock - 16 * (i % 4)));
            for (void *b : mine)
                sqlite3_free(b);
        }
    }).join();
}

// A savepoint's journal outgrows its block in memory and moves to a temporary file: the work under the savepoint is
// still undone exactly, and the journal serves the savepoints after it, the file as well as memory.
TEST_F(SqliteMemory, ASavepointJournalLargerThanMemoryStillUndoes)
{
    QTemporaryDir dir;
    QString name;
    {
        const QSqlDatabase c = db::open(QStringLiteral("Driver=QSQLITE;Database=%1/journal.sqlite").arg(dir.path()));
        const vextest::Seeding seeding(c); // the layer's own statements, below the write door
        name = c.connectionName();
        vextest::seed(c, "CREATE TABLE t (id INTEGER PRIMARY KEY, body TEXT NOT NULL)");
        constexpr int kRows = 400; // 2 KiB each, a page each: several times the journal's block in memory
        static_assert(kRows * 2048 > 4 * db::sqlite::kJournalInMemory);
        {
            db::Transaction tx(c);
            db::Query q(c, "INSERT INTO t (id, body) VALUES (?, ?)");
            for (int i = 0; i < kRows; ++i) {
                q.add(i).add(QString(2048, QLatin1Char('a' + i % 26)));
                q.exec();
            }
            tx.commit();
        }
        const auto fingerprint = [&c] {
            return db::scalar(c, "SELECT group_concat(id || substr(body, 1, 1) || length(body), ',') FROM t").toString();
        };
        const QString before = fingerprint();
        {
            db::Transaction tx(c);
            vextest::seed(c, "UPDATE t SET body = 'small' WHERE id = 0"); // the transaction's own work, kept
            for (int round = 0; round < 3; ++round) {
                db::openCallSavepoint(c);
                vextest::seed(c, "UPDATE t SET body = upper(body)");
                vextest::seed(c, "DELETE FROM t WHERE id % 3 = 0");
                db::undoCallSavepoint(c);
            }
            db::openCallSavepoint(c);
            vextest::seed(c, "UPDATE t SET body = body || 'z' WHERE id = 1");
            db::releaseCallSavepoint(c);
            tx.commit();
        }
        QString expected = before;
        expected.replace(QStringLiteral("0a2048,1b2048"), QStringLiteral("0s5,1b2049"));
        EXPECT_EQ(fingerprint(), expected);
    }
    db::close(name);
}

} // namespace
