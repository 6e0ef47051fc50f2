#include "platform/db/db.h"
#include "platform/db/sqlite_memory.h"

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

} // namespace
