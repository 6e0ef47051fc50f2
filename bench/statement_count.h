// What a connection sends, counted while a StatementCount lives: on SQLite the statements it runs, on PostgreSQL the
// round trips to the server (the client library's trace: each Sync or simple Query the client sends waits for the
// server's answer).
#pragma once
#include "tests/support/support.h"

#include <QByteArray>
#include <QList>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QVariant>
#include <cstdio>
#include <libpq-fe.h>
#include <sqlite3.h>

#include "platform/db/pg_direct.h"

namespace vexbench {

class StatementCount {
public:
    explicit StatementCount(const QSqlDatabase &c)
    {
        if (vextest::onPostgres()) {
            conn_ = db::pg::handleOf(c);
            trace_ = std::tmpfile();
            if (conn_ && trace_) {
                PQtrace(conn_, trace_);
                PQsetTraceFlags(conn_, PQTRACE_SUPPRESS_TIMESTAMPS);
            }
            return;
        }
        sqlite_ = *static_cast<sqlite3 *const *>(c.driver()->handle().constData());
        sqlite3_trace_v2(sqlite_, SQLITE_TRACE_STMT, &StatementCount::seen, &count_);
    }
    ~StatementCount()
    {
        if (sqlite_)
            sqlite3_trace_v2(sqlite_, 0, nullptr, nullptr);
        if (conn_ && trace_)
            PQuntrace(conn_);
        if (trace_)
            std::fclose(trace_);
    }
    StatementCount(const StatementCount &) = delete;
    StatementCount &operator=(const StatementCount &) = delete;
    qint64 count() const
    {
        if (!trace_)
            return count_;
        // Lines of "F <length> <message> …" (tab-separated) for what the client sent.
        std::fflush(trace_);
        std::rewind(trace_);
        qint64 trips = 0;
        char line[4096];
        while (std::fgets(line, sizeof line, trace_)) {
            const QList<QByteArray> fields = QByteArray(line).split('\t');
            const QByteArray message = fields.size() > 2 ? fields.at(2).trimmed() : QByteArray();
            if (fields.at(0) == "F" && (message == "Sync" || message == "Query"))
                ++trips;
        }
        return trips;
    }
private:
    static int seen(unsigned, void *count, void *, void *)
    {
        ++*static_cast<qint64 *>(count);
        return 0;
    }
    sqlite3 *sqlite_ = nullptr;
    pg_conn *conn_ = nullptr;
    std::FILE *trace_ = nullptr;
    qint64 count_ = 0;
};

} // namespace vexbench
