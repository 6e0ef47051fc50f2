// The refusal a store call throws, for tests that call a store directly.
#pragma once
#include "platform/db/db.h"

namespace vextest {

// The refusal a store call throws (db::Refusal), or one with no caption, text or focus when it throws none; other
// errors pass through.
template <typename F>
db::Refusal refusalOf(F &&call)
{
    try {
        call();
    } catch (const db::Refusal &r) {
        return r;
    }
    return db::Refusal(QString(), QString());
}

} // namespace vextest
