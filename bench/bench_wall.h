// Every benchmark writes through db::Write, as the programs do: a write around it is refused and recorded by the
// write wall (platform/db/write_wall.h), so the figures would not be those of the programs. A program ends with the
// wall's verdict: the writes it recorded are named and the program fails.
#pragma once
#include "platform/db/write_wall.h"

#include <cstdio>

namespace vexbench {

// 0 when the wall recorded no write during the run; otherwise names each on stderr and returns 1.
inline int wallVerdict()
{
    const QStringList found = db::takeWallBreaches();
    for (const QString &write : found)
        std::fprintf(stderr, "a write outside a db::Write: %s\n", qPrintable(write));
    if (!found.isEmpty())
        std::fprintf(stderr, "the write wall recorded %lld write(s): the figures are not those of the programs\n",
                     static_cast<long long>(found.size()));
    return found.isEmpty() ? 0 : 1;
}

} // namespace vexbench
