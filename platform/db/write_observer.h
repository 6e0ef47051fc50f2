// A test hook on the write door: `starting` is called with the connection and the write's site (db::Write's
// constructor) as each db::Write starts to run, `ended` as it ends, with what it threw (empty: committed); an empty
// function: none. The test support records with them which window's control and which site made each write, and which
// write a refused COMMIT met.
#pragma once
#include <QSqlDatabase>
#include <exception>
#include <functional>
#include <source_location>

namespace db {

void setWriteObserver(std::function<void(const QSqlDatabase &, const std::source_location &)> starting,
                      std::function<void(const QSqlDatabase &, std::exception_ptr)> ended = {});

} // namespace db
