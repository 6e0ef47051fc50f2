#include "database/procedures/movement_types.h"
#include "database/procedures/report_common.h"
#include "database/procedures/bill_moments.h"

namespace procedures::reports {

namespace {

QString text(const QString &s) { return s.isNull() ? QStringLiteral("") : s; }

} // namespace

QString Sql::v(const QVariant &value)
{
    const QString name = QStringLiteral(":v%1").arg(binds_.size() + 1, 3, 10, QLatin1Char('0'));
    QVariant val = value;
    if (val.typeId() == QMetaType::QString)
        val = text(val.toString());
    binds_.append({name, val});
    return name;
}

QString Sql::in(const QStringList &values)
{
    QStringList names;
    for (const QString &s : values)
        names << v(s);
    return names.join(QStringLiteral(", "));
}

// Stored bill dates are a date-time (19 characters) or a date alone (10), and text order is time order. A date alone
// lies before every moment of its day and after every earlier day, so the rule comes down to plain ranges on the
// column (which the planners can estimate and index), with the length deciding only at the start day.
QString Sql::inPeriod(const QString &c, const QString &b, const QString &e)
{
    return QStringLiteral("(%1 >= %2 AND %1 <= %3 AND (%1 >= %4 OR length(%1) = 10))").arg(c, v(b.left(10)), v(e), v(b));
}

QString Sql::before(const QString &c, const QString &b)
{
    return QStringLiteral("(%1 < %2 AND (%1 < %3 OR length(%1) = 19))").arg(c, v(b), v(b.left(10)));
}

QString Sql::notAfter(const QString &c, const QString &e) { return QStringLiteral("(%1 <= %2)").arg(c, v(e)); }

QString Sql::moment(const QString &c)
{
    return QStringLiteral("(CASE WHEN length(%1) = 10 THEN %1 || %2 ELSE %1 END)").arg(c, v(QStringLiteral(" 00:00:00")));
}

QString Sql::kindName(const QString &k)
{
    QString s = QStringLiteral("(CASE %1").arg(k);
    for (const movement::Type &t : movement::types())
        s += QStringLiteral(" WHEN %1 THEN %2").arg(v(t.name()), v(QString::fromUtf8(t.caption)));
    return s + QStringLiteral(" ELSE ") + v(QStringLiteral("")) + QStringLiteral(" END)");
}

db::Query Sql::query(const QSqlDatabase &db, const QString &t)
{
    db::Query q(db, t);
    for (const auto &[name, value] : binds_)
        q.bind(name, value);
    q.exec();
    return q;
}

void Sql::exec(const QSqlDatabase &db, const QString &t) { query(db, t); }

void Sql::insert(const QSqlDatabase &db, const QString &table, const QString &columns, const QString &select)
{
    const QString head = QStringLiteral("INSERT INTO %1 (%2) ").arg(table, columns);
    if (db::engineOf(db) != db::Engine::PostgreSQL) {
        exec(db, head + select);
        return;
    }
    const qsizetype width = columns.split(QLatin1Char(',')).size();
    constexpr int kRowsPerInsert = 500;
    QStringList marks;
    for (qsizetype i = 0; i < width; ++i)
        marks << QStringLiteral("?");
    const QString row = QStringLiteral("(") + marks.join(QStringLiteral(", ")) + QStringLiteral(")");
    QVariantList values;
    int rows = 0;
    auto write = [&] {
        if (rows == 0)
            return;
        QStringList all;
        for (int i = 0; i < rows; ++i)
            all << row;
        db::Query ins(db, head + QStringLiteral("VALUES ") + all.join(QStringLiteral(", ")));
        for (const QVariant &v : std::as_const(values))
            ins.add(v);
        ins.exec();
        values.clear();
        rows = 0;
    };
    db::Query q = query(db, select);
    while (q.next()) {
        for (qsizetype i = 0; i < width; ++i)
            values << q.value(int(i));
        if (++rows == kRowsPerInsert)
            write();
    }
    write();
}

Run startRun(db::ProcCall &call, const QString &table)
{
    Run r;
    r.db = call.db();
    if (call.has(QStringLiteral("@kfbm"))) {
        // One blank (trimmed to ''), '' and "-1" all mean every room.
        const QString room = call.text(QStringLiteral("@kfbm"));
        r.allRooms = room.isEmpty() || room == QLatin1String("-1");
        r.room = r.allRooms ? QStringLiteral("") : room;
    }
    r.czybh = text(call.text(QStringLiteral("@czybh")));
    if (r.czybh.isEmpty())
        db::procError(QStringLiteral("E02"), QStringLiteral("参数 @czybh 不能为空"));
    if (call.has(QStringLiteral("@datetime_b"))) {
        r.begin = db::dialect::normalizePeriodStart(ledger::NormTs(call.text(QStringLiteral("@datetime_b"))));
        r.end = ledger::NormTs(call.text(QStringLiteral("@datetime_e")));
        r.emptyPeriod = r.begin > r.end;
    }
    // Two runs of one operator take turns; other operators' runs go on beside them.
    db::dialect::advisoryLock(r.db, QStringLiteral("rep:") + r.czybh);
    reportStatements(r.db);
    db::Query del(r.db, QStringLiteral("DELETE FROM ") + table + QStringLiteral(" WHERE czybh = ?"));
    del.add(r.czybh);
    del.exec();
    call.setOut(QStringLiteral("@current_num"), 0);
    return r;
}

void reportStatements(const QSqlDatabase &db)
{
    // A report statement runs once over many rows: PostgreSQL's JIT would compile its expressions for longer than
    // they take to run, and its sorts and groupings of a year's ledger rows would spill to disk in the default work
    // memory; it is planned for its own dates and rooms, not on the generic plan a write transaction keeps to; and
    // its scan of a year's rows is shared among up to four parallel workers where the server has them free (the
    // server's default is two). Until the end of the call's transaction.
    if (db::engineOf(db) == db::Engine::PostgreSQL)
        db::exec(db, QStringLiteral("SELECT set_config('jit', 'off', true), set_config('work_mem', '64MB', true), "
                                    "set_config('plan_cache_mode', 'auto', true), "
                                    "set_config('max_parallel_workers_per_gather', '4', true)"));
}

QList<db::ParamDecl> standardParams(RoomParam room)
{
    using db::ParamDecl;
    using db::ParamDir;
    using db::ParamKind;
    QList<ParamDecl> list;
    if (room != RoomParam::None)
        list << ParamDecl{QStringLiteral("@kfbm"), ParamKind::Text, ParamDir::In, 50, room == RoomParam::Optional};
    list << ParamDecl{QStringLiteral("@datetime_b"), ParamKind::Text, ParamDir::In, 50}
         << ParamDecl{QStringLiteral("@datetime_e"), ParamKind::Text, ParamDir::In, 50}
         // Callers declare 50 characters; the result tables hold 30.
         << ParamDecl{QStringLiteral("@czybh"), ParamKind::Text, ParamDir::In, 50, false, false, 30}
         << ParamDecl{QStringLiteral("@current_num"), ParamKind::Integer, ParamDir::Out, 50};
    return list;
}

SignedBy::SignedBy(Sql &s, const QStringList &negative, const QString &kclx)
    : negative_(QStringLiteral("%1 IN (%2)").arg(kclx, s.in(negative)))
{
}

QString SignedBy::operator()(const QString &value) const
{
    return QStringLiteral("(CASE WHEN %1 THEN -(%2) ELSE %2 END)").arg(negative_, value);
}

QString billFilter(Sql &s, const Run &r, const QStringList &kinds)
{
    QString w = QStringLiteral("h.kclx IN (%1) AND %2").arg(s.in(kinds), s.inPeriod(QStringLiteral("h.input_date"), r.begin, r.end));
    if (!r.allRooms)
        w += QStringLiteral(" AND h.room_id = ") + s.v(r.room);
    return w;
}

QString roomName(const QString &column) { return QStringLiteral("(SELECT room_name FROM storeroom WHERE room_id = %1)").arg(column); }

QString goodsColumn(Sql &s, const QString &column) { return QStringLiteral("COALESCE(ml.%1, %2)").arg(column, s.v(QStringLiteral(""))); }

QString r2(const QString &e) { return QStringLiteral("ROUND(%1, 2)").arg(e); }
QString r4(const QString &e) { return QStringLiteral("ROUND(%1, 4)").arg(e); }

QString ratio4(const QString &a, const QString &b)
{
    return QStringLiteral("(CASE WHEN %2 = 0 THEN 0 ELSE ROUND((%1) * 1.0 / (%2), 4) END)").arg(a, b);
}

QString rate(const QString &m, const QString &money)
{
    return QStringLiteral("(CASE WHEN %2 = 0 THEN 0 ELSE ROUND((%1) * 100.0 / (%2), 2) END)").arg(m, money);
}

} // namespace procedures::reports
