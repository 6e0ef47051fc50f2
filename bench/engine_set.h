#pragma once
// A fresh account set of one engine for a benchmark: SQLite, or the PostgreSQL server of VEX_TEST_PG.

#include "tests/support/support.h"

#include <QByteArray>
#include <QtGlobal>
#include <benchmark/benchmark.h>
#include <optional>

namespace vexbench {

// Without VEX_TEST_PG the PostgreSQL run is skipped; the variable is left as it was found.
class EngineSet {
public:
    EngineSet(benchmark::State &state, bool postgres) : saved_(qgetenv("VEX_TEST_PG"))
    {
        if (postgres && saved_.isEmpty()) {
            state.SkipWithError("VEX_TEST_PG is not set");
            return;
        }
        if (!postgres)
            qunsetenv("VEX_TEST_PG");
        set_.emplace();
        if (!saved_.isEmpty())
            qputenv("VEX_TEST_PG", saved_);
    }
    ~EngineSet()
    {
        set_.reset();
    }
    bool ok() const { return set_.has_value(); }
    QSqlDatabase db() const { return set_->db(); }
    db::ConnectionSpec spec() const { return set_->spec(); }
private:
    QByteArray saved_;
    std::optional<vextest::AccountSet> set_;
};

} // namespace vexbench
