// SQLite's heap for this process: the small blocks a thread frees are kept for its next allocations of the same size.
//
// A savepoint keeps a copy of every page it changes in a journal held in memory, grown in blocks of about 1 KiB and
// freed whole when the savepoint is released: some 80 blocks for every line a procedure posts. The C library keeps
// only a few free blocks of a size for a thread and carves the rest anew from its heap each time; SQLite's own
// remedy for its small allocations (lookaside memory) is left out of some builds of the library, the system's one
// among them. Keeping the freed blocks takes about a tenth off the instructions of a posted line.
#pragma once

#include <cstddef>

namespace db::sqlite {

// Gives SQLite this allocator. It must come before SQLite's first use in the process: afterwards SQLite keeps its
// own and this returns false.
bool installBlockCache();

// The most a thread keeps: blocks beyond it go back to the C library.
constexpr std::size_t kBlockCacheBytes = 1 << 20;
// The largest block kept; larger ones come from and go back to the C library as they are.
constexpr int kLargestCachedBlock = 1024;

} // namespace db::sqlite
