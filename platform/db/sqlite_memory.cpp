#include "platform/db/sqlite_memory.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <sqlite3.h>

namespace db::sqlite {

namespace {

// Every block carries its usable size in the 8 bytes ahead of what SQLite gets, as SQLite's own allocator does, so
// the payload keeps the C library's alignment less 8 (SQLite asks for 8).
constexpr int kHeader = 8;
// Kept blocks come in sizes of 16 bytes: 16, 32, … kLargestCachedBlock.
constexpr int kGrain = 16;
constexpr int kClasses = kLargestCachedBlock / kGrain;
// Large blocks a thread keeps: a savepoint's journal and the first pages of a temporary table's cache.
constexpr int kLargeKept = 4;

int classOf(int n) { return (n + kGrain - 1) / kGrain; } // 1 … kClasses for 1 … kLargestCachedBlock
int roundUp8(int n) { return (n + 7) & ~7; }

// A thread's kept blocks, each class a list linked through the blocks' payloads, and a few large blocks. Plain data,
// so it stays usable to the thread's very end, after its destructors have run (SQLite may free memory from one of
// them).
struct Kept {
    void *head[kClasses + 1];
    std::size_t bytes;
    void *large[kLargeKept]; // large blocks freed last, each kept for the next allocation of its very size
    bool registered; // the thread's Drainer is made
    bool closed;     // the thread is ending: blocks go back to the C library
};
// The programs link this layer in (it is never loaded later), so the thread's copy is found at a fixed offset.
[[gnu::tls_model("initial-exec")]] thread_local Kept kept;

void drain()
{
    for (void *&head : kept.head)
        while (head) {
            void *block = head;
            std::memcpy(&head, static_cast<char *>(block) + kHeader, sizeof head);
            std::free(block);
        }
    kept.bytes = 0;
    for (void *&block : kept.large) {
        std::free(block);
        block = nullptr;
    }
}

// Gives the thread's kept blocks back when the thread ends.
struct Drainer {
    ~Drainer()
    {
        drain();
        kept.closed = true;
    }
};
thread_local Drainer drainer;

std::int64_t &sizeAt(void *block) { return *static_cast<std::int64_t *>(block); }
void *payload(void *block) { return static_cast<char *>(block) + kHeader; }
void *blockOf(void *p) { return static_cast<char *>(p) - kHeader; }

void *allocate(int n)
{
    if (n <= 0)
        return nullptr;
    if (n <= kLargestCachedBlock) {
        const int c = classOf(n);
        if (void *block = kept.head[c]) {
            std::memcpy(&kept.head[c], payload(block), sizeof block);
            kept.bytes -= std::size_t(c * kGrain);
            return payload(block);
        }
        n = c * kGrain;
    } else {
        n = roundUp8(n);
        for (void *&block : kept.large)
            if (block && sizeAt(block) == n) {
                void *found = block;
                block = nullptr;
                return payload(found);
            }
    }
    void *block = std::malloc(std::size_t(n) + kHeader);
    if (!block)
        return nullptr;
    sizeAt(block) = n;
    return payload(block);
}

void release(void *p)
{
    if (!p)
        return;
    void *block = blockOf(p);
    const std::int64_t n = sizeAt(block);
    const bool small = n <= kLargestCachedBlock;
    if (!kept.closed && (small ? kept.bytes + std::size_t(n) <= kBlockCacheBytes : n <= kLargestKeptBlock)) {
        if (!kept.registered) {
            kept.registered = true;
            (void)&drainer; // made on the thread's first kept block, so that the thread's end gives them back
        }
        if (!small) {
            // Kept, in place of the one kept longest when all places are taken: the C library would hand a large
            // block freed on top of its heap back to the system, and take it back for the next savepoint or
            // temporary table, every few posted lines.
            void **slot = std::find(std::begin(kept.large), std::end(kept.large), nullptr);
            if (slot == std::end(kept.large)) {
                std::free(kept.large[0]);
                std::move(std::begin(kept.large) + 1, std::end(kept.large), std::begin(kept.large));
                slot = std::end(kept.large) - 1;
            }
            *slot = block;
            return;
        }
        const int c = int(n / kGrain);
        std::memcpy(p, &kept.head[c], sizeof(void *));
        kept.head[c] = block;
        kept.bytes += std::size_t(n);
        return;
    }
    std::free(block);
}

int sizeOf(void *p) { return p ? int(sizeAt(blockOf(p))) : 0; }

void *reallocate(void *p, int n)
{
    if (!p)
        return allocate(n);
    const int had = sizeOf(p);
    if (n > 0 && had <= kLargestCachedBlock && n <= kLargestCachedBlock && classOf(n) == had / kGrain)
        return p; // the same size class: it fits as it is
    if (had > kLargestCachedBlock && n > kLargestCachedBlock) {
        const int size = roundUp8(n);
        void *block = std::realloc(blockOf(p), std::size_t(size) + kHeader);
        if (!block)
            return nullptr;
        sizeAt(block) = size;
        return payload(block);
    }
    void *q = allocate(n);
    if (!q)
        return nullptr;
    std::memcpy(q, p, std::size_t(had < n ? had : n));
    release(p);
    return q;
}

int roundUp(int n) { return n <= kLargestCachedBlock ? classOf(n) * kGrain : roundUp8(n); }

int init(void *) { return SQLITE_OK; }
void shutdown(void *) {}

} // namespace

bool installBlockCache()
{
    static const sqlite3_mem_methods methods{allocate, release, reallocate, sizeOf, roundUp, init, shutdown, nullptr};
    return sqlite3_config(SQLITE_CONFIG_MALLOC, &methods) == SQLITE_OK;
}

} // namespace db::sqlite
