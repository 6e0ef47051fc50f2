// SQLite's heap for this process: the small blocks a thread frees, and a few large ones, are kept for its next
// allocations of the same size; and the size of a savepoint's journal held in memory.
//
// Running a statement allocates and frees small blocks by the hundred (the values it reads and writes, its records).
// The C library keeps only a few free blocks of a size for a thread and carves the rest anew from its heap each
// time; SQLite's own remedy for its small allocations (lookaside memory) is left out of some builds of the library,
// the system's one among them.
//
// A savepoint keeps a copy of every page it changes in a journal, freed when the savepoint is released: some 18
// pages for every line a procedure posts. SQLite holds it in memory in one block of kJournalInMemory bytes and moves
// it to a temporary file only when it outgrows that block. (Keeping temporary data in memory altogether would grow
// the journal in blocks of 1 KiB instead, some 80 allocations a posted line.)
#pragma once

#include <cstddef>

namespace db::sqlite {

// Gives SQLite this allocator. It must come before SQLite's first use in the process: afterwards SQLite keeps its
// own and this returns false.
bool installBlockCache();

// The most a thread keeps of small blocks: blocks beyond it go back to the C library.
constexpr std::size_t kBlockCacheBytes = 1 << 20;
// The largest small block; larger ones come from the C library, and go back to it unless kept as large ones.
constexpr int kLargestCachedBlock = 1024;
// The largest block a thread keeps a few of when they are freed, for the next allocation of the very same size: the
// block of a savepoint's journal (kJournalInMemory), which every procedure call that writes takes and frees, and the
// first pages of a temporary table's cache.
constexpr int kLargestKeptBlock = 128 * 1024;
// A savepoint's journal in memory, in bytes. It stays under 128 KiB: with a larger block the system's library fails
// to move an outgrown journal to its file, as "disk full" (SQLITE_FULL).
constexpr int kJournalInMemory = 120 * 1024;

} // namespace db::sqlite
