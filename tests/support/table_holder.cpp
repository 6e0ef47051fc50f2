/*
 * Opens a libpq session of its own from the spec's host, port, user and database, begins a
 * transaction and locks the named tables ACCESS EXCLUSIVE; held_ is true only when both succeed.
 * letGo rolls back, releasing the locks, and PQfinish closes the session.
 */
#include "tests/support/table_holder.h"

namespace vextest {

TableHolder::TableHolder(const db::ConnectionSpec &set, const QString &program, const char *tables)
    : c_(PQconnectdb(QStringLiteral("host=%1 port=%2 user=%3 dbname=%4 application_name=%5")
                         .arg(set.host).arg(set.port).arg(set.user, set.database, program)
                         .toUtf8()
                         .constData()),
         &PQfinish)
{
    held_ = ran("BEGIN") && ran(QByteArray("LOCK TABLE ") + tables + " IN ACCESS EXCLUSIVE MODE");
}

QString TableHolder::whyNot() const { return QString::fromUtf8(PQerrorMessage(c_.get())); }

void TableHolder::letGo() { ran("ROLLBACK"); }

bool TableHolder::ran(const QByteArray &sql)
{
    PGresult *r = PQexec(c_.get(), sql.constData());
    // A failed connection also yields false here.
    const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
    PQclear(r);
    return ok;
}

} // namespace vextest
