// Statement helpers of the stock code: every text bound is a value, never NULL. An empty batch number ('') is a real
// key value of the ledger and the stock rows, and a null text would bind as NULL and match nothing.
#pragma once
#include "platform/db/db.h"

namespace sql {

inline QVariant nv(const QVariant &v)
{
    if (v.typeId() == QMetaType::QString && static_cast<const QString *>(v.constData())->isNull()) {
        static const QVariant empty{QString::fromLatin1("")};
        return empty;
    }
    return v;
}

inline QVariantList nvs(const QVariantList &params)
{
    QVariantList out;
    out.reserve(params.size());
    for (const QVariant &v : params)
        out << nv(v);
    return out;
}

// The result keeps its prepared statement: once read or dropped, the statement goes back to the connection for the
// next call of the same SQL (a QSqlQuery taken from it would not).
inline db::Result exec(const QSqlDatabase &db, const QString &s, const QVariantList &params = {})
{
    return db::exec(db, s, nvs(params));
}

inline QVariant scalar(const QSqlDatabase &db, const QString &s, const QVariantList &params = {})
{
    return db::scalar(db, s, nvs(params));
}

class Query : public db::Query {
public:
    using db::Query::Query;
    Query &add(const QVariant &value)
    {
        db::Query::add(nv(value));
        return *this;
    }
};

} // namespace sql
