#pragma once
// A session of another program on a PostgreSQL set that holds tables whole, as a restore or a long write does:
// ACCESS EXCLUSIVE, in a transaction left open until it is let go or the holder goes. It speaks to the server
// through libpq alone, so nothing of the program's own layer takes part.
#include "platform/db/db.h"

#include <QByteArray>
#include <QString>
#include <libpq-fe.h>
#include <memory>

namespace vextest {

class TableHolder {
public:
    // `tables` as LOCK TABLE takes them ("db_version, sys_user"); `program` is the session's application_name.
    TableHolder(const db::ConnectionSpec &set, const QString &program, const char *tables);
    bool held() const { return held_; }
    QString whyNot() const;
    // Ends the transaction, and so lets the tables go; the session stays.
    void letGo();
    PGconn *connection() const { return c_.get(); }

private:
    bool ran(const QByteArray &sql);
    std::unique_ptr<PGconn, decltype(&PQfinish)> c_;
    bool held_ = false;
};

} // namespace vextest
