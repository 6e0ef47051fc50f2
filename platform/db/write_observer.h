// A test hook on the write door: `starting` is called with the connection as each db::Write starts to run, `ended` as
// it ends, with what it threw (empty: committed); an empty function: none. The test support records with them which
// window's control made each write, and which write a refused COMMIT met.
#pragma once
#include <QSqlDatabase>
#include <exception>
#include <functional>

namespace db {

void setWriteObserver(std::function<void(const QSqlDatabase &)> starting,
                      std::function<void(const QSqlDatabase &, std::exception_ptr)> ended = {});

} // namespace db
