/*
 * Talks to PostgreSQL through libpq directly while giving results in the shape Qt's driver gives.
 * typeOf and valueOf map each column's type oid to a QVariant, and numbered rewrites "?"
 * placeholders into $n. errorOf builds QSqlErrors, and withConnectionState marks them as a lost
 * connection (SQLSTATE 08006) when the connection has gone bad without a code. runPipeline sends a
 * batch of statements, with optional prepares, in one round trip and collects rows, command tags
 * and the first failure. Its parameters go as text only, which callers can check beforehand with
 * bindsAsText.
 */
#include "platform/db/pg_direct.h"

#include <QCoreApplication>
#include <QDate>
#include <QSqlDriver>
#include <libpq-fe.h>
#include <vector>

namespace db::pg {

namespace {

// Type oids of the server's built-in types, as Qt's driver reads them.
enum : Oid {
    kBool = 16, kInt8 = 20, kInt2 = 21, kInt4 = 23, kRegproc = 24, kOid = 26, kXid = 28, kCid = 29,
    kFloat4 = 700, kFloat8 = 701, kDate = 1082, kNumeric = 1700,
};

QMetaType typeOf(Oid oid)
{
    switch (oid) {
    case kBool:
        return QMetaType::fromType<bool>();
    case kInt8:
        return QMetaType::fromType<qlonglong>();
    case kInt2:
    case kInt4:
    case kRegproc:
    case kOid:
    case kXid:
    case kCid:
        return QMetaType::fromType<int>();
    case kFloat4:
    case kFloat8:
        return QMetaType::fromType<double>();
    case kDate:
        return QMetaType::fromType<QDate>();
    default: // an exact number is read as its text (high precision), as is anything else
        return QMetaType::fromType<QString>();
    }
}

QVariant valueOf(const char *text, int length, Oid oid)
{
    const QByteArray raw = QByteArray::fromRawData(text, length);
    switch (typeOf(oid).id()) {
    case QMetaType::Bool:
        // The server's text for a boolean is "t" or "f", so the first character decides.
        return QVariant(text[0] == 't');
    case QMetaType::LongLong: // Qt's driver reads a negative one as signed, any other as unsigned
        return text[0] == '-' ? QVariant(raw.toLongLong()) : QVariant(raw.toULongLong());
    case QMetaType::Int:
        return QVariant(raw.toInt());
    case QMetaType::Double:
        return QVariant(raw.toDouble());
    case QMetaType::QDate:
        // A date text not in ISO form gives an invalid QDate rather than a failure.
        return QVariant(QDate::fromString(QString::fromLatin1(raw), Qt::ISODate));
    default:
        // A numeric's text holds only ASCII digits, sign and point, so it is read as Latin-1;
        // every other text is read as UTF-8.
        return QVariant(oid == kNumeric ? QString::fromLatin1(raw) : QString::fromUtf8(raw));
    }
}

QList<QVariantList> rowsOf(const PGresult *r)
{
    const int rows = PQntuples(r), cols = PQnfields(r);
    // Column oids are read once per result rather than once per cell.
    std::vector<Oid> oids(cols);
    for (int c = 0; c < cols; ++c)
        oids[c] = PQftype(r, c);
    QList<QVariantList> out;
    out.reserve(rows);
    for (int i = 0; i < rows; ++i) {
        QVariantList row;
        row.reserve(cols);
        // A NULL cell becomes a null QVariant carrying the column's type, not an invalid one.
        for (int c = 0; c < cols; ++c)
            row << (PQgetisnull(r, i, c) ? QVariant(typeOf(oids[c]))
                                         : valueOf(PQgetvalue(r, i, c), PQgetlength(r, i, c), oids[c]));
        out << row;
    }
    return out;
}

QSqlError errorOf(const PGresult *r, PGconn *conn)
{
    // Without a result, as after a failed send, only the connection's message exists and there is
    // no SQLSTATE. withConnectionState then adds 08006 if the connection is bad.
    const char *message = r ? PQresultErrorMessage(r) : PQerrorMessage(conn);
    const char *state = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
    return withConnectionState(conn, QSqlError(QCoreApplication::translate("QPSQLResult", "Unable to create query"),
                                               QString::fromUtf8(message).trimmed(), QSqlError::StatementError,
                                               state ? QString::fromLatin1(state) : QString()));
}

bool isNullValue(const QVariant &v)
{
    // Only a null QString counts as SQL NULL; an empty one still binds as ''.
    return !v.isValid() || v.isNull() || (v.typeId() == QMetaType::QString && v.toString().isNull());
}

// The text of a value as bindsAsText allows it.
QByteArray textOf(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool() ? QByteArrayLiteral("true") : QByteArrayLiteral("false");
    case QMetaType::QString:
        return v.toString().toUtf8();
    default:
        // bindsAsText admits only booleans, strings and integer types, so this case sees an
        // integer, whose text is ASCII.
        return v.toString().toLatin1(); // an integer
    }
}

} // namespace

QSqlError withConnectionState(PGconn *conn, const QSqlError &error)
{
    // An error that already has a SQLSTATE, or one on a connection that is still good, is returned
    // unchanged. Only a codeless failure on a bad connection becomes a ConnectionError with 08006.
    if (error.type() == QSqlError::NoError || !error.nativeErrorCode().isEmpty() || !conn
        || PQstatus(conn) != CONNECTION_BAD)
        return error;
    return QSqlError(error.driverText(), error.databaseText(), QSqlError::ConnectionError, QStringLiteral("08006"));
}

QSqlError withConnectionState(const QSqlDatabase &db, const QSqlError &error)
{
    if (db.driverName() != QLatin1String("QPSQL"))
        return error;
    PGconn *const conn = handleOf(db);
    // With no handle (a closed database, or a handle of another type), a codeless failure is also
    // taken as a lost connection.
    if (conn || error.type() == QSqlError::NoError || !error.nativeErrorCode().isEmpty())
        return withConnectionState(conn, error);
    return QSqlError(error.driverText(), error.databaseText(), QSqlError::ConnectionError, QStringLiteral("08006"));
}

PGconn *handleOf(const QSqlDatabase &db)
{
    if (!db.isOpen() || !db.driver())
        return nullptr;
    const QVariant h = db.driver()->handle();
    // The QVariant's type name is checked before the pointer inside it is read; both spellings of
    // libpq's connection type are accepted.
    if (!h.isValid() || (qstrcmp(h.typeName(), "PGconn*") != 0 && qstrcmp(h.typeName(), "pg_conn*") != 0))
        return nullptr;
    return *static_cast<PGconn *const *>(h.constData());
}

QByteArray numbered(const QString &sql, int *count)
{
    // As Qt's driver numbers them: a "?" outside single or double quotes is a parameter.
    QString out;
    out.reserve(sql.size() + 16);
    int n = 0;
    QChar quote;
    // Example: "SELECT '?', ? FROM t WHERE a = ?" becomes "SELECT '?', $1 FROM t WHERE a = $2"
    // with a count of 2.
    for (const QChar ch : sql) {
        if (!quote.isNull()) {
            // A quote closes only on its own character, so a " inside '...' stays text. A doubled
            // '' closes and reopens the quote, which leaves the state right.
            if (ch == quote)
                quote = QChar();
        } else if (ch == QLatin1Char('\'') || ch == QLatin1Char('"')) {
            quote = ch;
        } else if (ch == QLatin1Char('?')) {
            out += QLatin1Char('$') + QString::number(++n);
            continue;
        }
        out += ch;
    }
    if (count)
        *count = n;
    return out.toUtf8();
}

// Null values pass whatever their type. Any other value of an unlisted type, such as a double or a
// date, makes the list unfit for runPipeline's text parameters.
bool bindsAsText(const QVariantList &values)
{
    for (const QVariant &v : values) {
        if (isNullValue(v))
            continue;
        switch (v.typeId()) {
        case QMetaType::Bool:
        case QMetaType::QString:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
            break;
        default:
            return false;
        }
    }
    return true;
}

TxState transactionState(PGconn *conn)
{
    // PQTRANS_INERROR (a failed transaction not yet rolled back) still counts as open. An active
    // or unknown status, or no connection, gives Unknown.
    switch (conn ? PQtransactionStatus(conn) : PQTRANS_UNKNOWN) {
    case PQTRANS_IDLE:
        return TxState::None;
    case PQTRANS_INTRANS:
    case PQTRANS_INERROR:
        return TxState::Open;
    default:
        return TxState::Unknown;
    }
}

PipeOutcome runPipeline(PGconn *conn, const QList<Piped> &statements)
{
    PipeOutcome out;
    // Nothing is sent unless the connection is idle and outside a pipeline; entered set to false
    // tells the caller that no statement went out.
    if (!conn || PQpipelineStatus(conn) != PQ_PIPELINE_OFF || PQisBusy(conn) || !PQenterPipelineMode(conn)) {
        out.entered = false;
        return out;
    }
    out.rows.resize(statements.size());
    // Every answer slot is sized up front, so a statement that fails or is skipped leaves its
    // rows, tag and prepared flag empty.
    out.prepared.fill(false, statements.size());
    out.tags.resize(statements.size());
    struct Sent {
        int index;
        bool prepare;
    };
    QList<Sent> sent;
    bool sending = true;
    for (int i = 0; sending && i < statements.size(); ++i) {
        const Piped &p = statements.at(i);
        if (p.prepare) {
            // A prepare is sent before its execution and recorded as its own entry in sent,
            // because the server answers it with a result of its own.
            sending = PQsendPrepare(conn, p.name.constData(), p.text.constData(), p.paramCount, nullptr) == 1;
            if (!sending)
                break;
            sent << Sent{i, true};
        }
        QList<QByteArray> texts(p.params.size());
        std::vector<const char *> values(p.params.size(), nullptr);
        // texts keeps the bytes alive until the send, since values holds only pointers into them.
        // A null parameter stays a null pointer, which libpq sends as SQL NULL.
        for (qsizetype v = 0; v < p.params.size(); ++v)
            if (!isNullValue(p.params.at(v))) {
                texts[v] = textOf(p.params.at(v));
                values[v] = texts.at(v).constData();
            }
        const int n = int(p.params.size());
        // An unnamed statement that is not being prepared goes as a one-off parameterised query. A
        // named one runs from its prepared form, whether prepared here or earlier.
        sending = (p.name.isEmpty() && !p.prepare
                       ? PQsendQueryParams(conn, p.text.constData(), n, nullptr, values.data(), nullptr, nullptr, 0)
                       : PQsendQueryPrepared(conn, p.name.constData(), n, values.data(), nullptr, nullptr, 0))
                  == 1;
        if (sending)
            sent << Sent{i, false};
    }
    // A failed send stops further sends, but whatever was already queued is still synced and its
    // answers are read, so the pipeline can be left.
    if (!sending)
        out.error = errorOf(nullptr, conn);
    const bool synced = PQpipelineSync(conn) == 1;
    int answered = 0; // statements whose answer arrived without a failure
    // Answers come back in send order, and each sent entry takes results until PQgetResult gives
    // null. After a failure the server reports the remaining statements as PGRES_PIPELINE_ABORTED,
    // which is ignored, so out.error and out.failed name the first failing statement only.
    for (const Sent &s : std::as_const(sent)) {
        while (PGresult *r = PQgetResult(conn)) {
            switch (PQresultStatus(r)) {
            case PGRES_TUPLES_OK:
                if (!s.prepare) {
                    out.rows[s.index] = rowsOf(r);
                    out.tags[s.index] = PQcmdStatus(r);
                    ++answered;
                }
                break;
            case PGRES_COMMAND_OK:
                if (s.prepare) {
                    out.prepared[s.index] = true;
                } else {
                    out.tags[s.index] = PQcmdStatus(r);
                    ++answered;
                }
                break;
            case PGRES_PIPELINE_ABORTED:
                break;
            default:
                if (out.error.type() == QSqlError::NoError) {
                    out.error = errorOf(r, conn);
                    out.failed = s.index;
                }
                break;
            }
            PQclear(r);
        }
    }
    // The end of the round trip: the answer to the sync. Anything else in its place is the server ending the session
    // (a server being stopped says so first) or the line going.
    QSqlError end;
    bool ended = false;
    if (synced) {
        while (PGresult *r = PQgetResult(conn)) {
            ended = PQresultStatus(r) == PGRES_PIPELINE_SYNC;
            if (!ended && end.type() == QSqlError::NoError)
                end = errorOf(r, conn);
            PQclear(r);
            if (ended)
                break;
        }
    }
    // Leaving pipeline mode requires every result to have been read. A clean return also requires
    // the sync to have been answered and the connection to be good.
    const bool left = PQexitPipelineMode(conn) == 1;
    if (left && ended && PQstatus(conn) != CONNECTION_BAD)
        return out;
    // A statement's failure met before the library saw its line go is told by the connection's state now.
    out.error = withConnectionState(conn, out.error);
    if (out.error.type() != QSqlError::NoError)
        return out; // a failure of its own came first
    // A session whose round trip cannot be ended is lost, whatever the library said: it cannot be used again. The
    // error names the connection's failure (SQLSTATE 08006) where the server gave no code of its own.
    const QSqlError why = end.type() != QSqlError::NoError ? end : errorOf(nullptr, conn);
    out.error = QSqlError(why.driverText(), why.databaseText(), QSqlError::ConnectionError,
                          why.nativeErrorCode().isEmpty() ? QStringLiteral("08006") : why.nativeErrorCode());
    // Set only when every statement was sent, synced and answered without failure before the
    // session was lost.
    out.lostAfterAnswers = synced && sending && answered == statements.size();
    return out;
}

} // namespace db::pg
