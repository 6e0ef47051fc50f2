// A test hook on the write door: `observer` is called with the connection as each db::Write starts to run (an empty
// one: none). The test support records with it which window's control made each write.
#pragma once
#include <QSqlDatabase>
#include <functional>

namespace db {

void setWriteObserver(std::function<void(const QSqlDatabase &)> observer);

} // namespace db
