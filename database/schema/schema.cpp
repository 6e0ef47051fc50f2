// Rendering of the one schema definition per engine, and the creation of an account set's tables and initial rows.
#include "database/schema/schema.h"
#include "database/schema/upgrade.h"
#include "database/schema/builder.h"
#include "database/records/company.h"
#include "database/records/partners.h"
#include "platform/db/write_wall.h"

#include <QDate>
#include <stdexcept>

namespace schema {

namespace {

// identifier() refuses a longer table, index or view name instead of letting PostgreSQL cut it
// silently.
constexpr int kMaxIdentifier = 63; // PostgreSQL cuts longer names

// Text-like PostgreSQL columns get the "C" collation, which compares by byte value; SQLite columns
// get no clause.
QString collate(db::Engine e) { return e == db::Engine::PostgreSQL ? QStringLiteral(" COLLATE \"C\"") : QString(); }

// Type text and the CHECK conditions the type itself brings (catalogue of logical types).
QString columnSql(const Column &c, bool inPrimaryKey, db::Engine e)
{
    // Writes the column as its name, the engine's type, NOT NULL, DEFAULT and then the CHECKs:
    // first those the type brings, then the column's own, then its value list. Example: Txt(10)
    // "lxbh" becomes "lxbh TEXT CHECK (length(lxbh) <= 10)" on SQLite and "lxbh varchar(10)
    // COLLATE "C"" on PostgreSQL.
    const bool lite = e == db::Engine::SQLite;
    const QString &n = c.name;
    // The identity column returns here and takes none of the NOT NULL, DEFAULT or CHECK clauses
    // below, whatever the Column holds.
    if (c.type == Type::Id)
        return n + QLatin1Char(' ') + db::dialect::identityColumn(e);

    QString type;
    QStringList checks;
    // The condition lets NULL through, so a date column may stay empty unless nn() also marks it
    // NOT NULL.
    auto fixedLength = [&](const QString &lengths) {
        checks << QStringLiteral("%1 IS NULL OR length(%1) %2").arg(n, lengths);
    };
    switch (c.type) {
    case Type::Id:
        break;
    case Type::Text:
        type = lite ? QStringLiteral("TEXT") : QStringLiteral("text") + collate(e);
        break;
    case Type::TextN:
    case Type::Flag:
        // SQLite has no length limit on TEXT, so a CHECK enforces it. A Flag has size 1 from the
        // builder and gets "length(x) <= 1". A NULL passes, because length(NULL) is NULL.
        if (lite) {
            type = QStringLiteral("TEXT");
            checks << QStringLiteral("length(%1) <= %2").arg(n).arg(c.size);
        } else {
            type = QStringLiteral("varchar(%1)").arg(c.size) + collate(e);
        }
        break;
    case Type::Num:
        if (lite) {
            // NUMERIC affinity stores a non-number as text; refuse it as PostgreSQL does.
            type = QStringLiteral("NUMERIC(18,4)");
            checks << QStringLiteral("typeof(%1) <> 'text' AND typeof(%1) <> 'blob'").arg(n);
        } else {
            type = QStringLiteral("numeric(18,4)");
        }
        break;
    case Type::Int:
        if (lite) {
            type = QStringLiteral("INTEGER");
            // A value that INTEGER affinity cannot turn into an integer, such as 1.5 or a word,
            // would be stored as it is; this CHECK refuses it.
            checks << QStringLiteral("typeof(%1) IN ('integer', 'null')").arg(n);
        } else {
            type = QStringLiteral("integer");
        }
        break;
    case Type::Date:
        type = lite ? QStringLiteral("TEXT") : QStringLiteral("varchar(10)") + collate(e);
        fixedLength(QStringLiteral("= 10"));
        break;
    case Type::Dt:
        type = lite ? QStringLiteral("TEXT") : QStringLiteral("varchar(19)") + collate(e);
        fixedLength(QStringLiteral("= 19"));
        break;
    case Type::BDate:
        type = lite ? QStringLiteral("TEXT") : QStringLiteral("varchar(19)") + collate(e);
        // Accepts a day of 10 characters or a day and time of 19. For PostgreSQL, arrayConstant
        // turns "10" and "19", which both parse as numbers, into '{10,19}'::int[].
        fixedLength(lite ? QStringLiteral("IN (10, 19)")
                         : QStringLiteral("= ANY (%1)").arg(arrayConstant({QStringLiteral("10"), QStringLiteral("19")})));
        break;
    case Type::Md5:
        type = lite ? QStringLiteral("TEXT") : QStringLiteral("varchar(32)") + collate(e);
        fixedLength(QStringLiteral("= 32"));
        break;
    }

    QString sql = n + QLatin1Char(' ') + type;
    // A primary-key column is NOT NULL even without nn().
    if (c.notNull || inPrimaryKey)
        sql += QStringLiteral(" NOT NULL");
    if (!c.defaultSql.isEmpty())
        sql += QStringLiteral(" DEFAULT ") + c.defaultSql;
    checks += c.checks;
    // A value list: SQLite evaluates an IN list of more than two values through a temporary table on every write,
    // so it gets an OR chain; PostgreSQL reads a CHECK's stored expression again for every statement that writes the
    // table, and a comparison with one array constant is the least of it to read (anyOfCheck).
    if (!c.values.isEmpty())
        checks << (lite ? oneOfCheck(n, c.values) : anyOfCheck(n, c.values));
    for (const QString &check : std::as_const(checks))
        sql += QStringLiteral(" CHECK (%1)").arg(check);
    return sql;
}

QString identifier(const QString &name)
{
    // The names come from code constants, so an over-long name fails on every ddl() call, not only
    // on some input.
    if (name.size() > kMaxIdentifier)
        throw std::logic_error("schema: identifier too long: " + name.toStdString());
    return name;
}

// Writes one line each for the columns, the primary key, each unique set and each table check.
QString tableSql(const Table &t, db::Engine e)
{
    QStringList parts;
    for (const Column &c : t.columns)
        parts << columnSql(c, t.primaryKey.contains(c.name), e);
    if (!t.primaryKey.isEmpty())
        parts << QStringLiteral("PRIMARY KEY (%1)").arg(t.primaryKey.join(QStringLiteral(", ")));
    for (const QStringList &u : t.uniques)
        parts << QStringLiteral("UNIQUE (%1)").arg(u.join(QStringLiteral(", ")));
    for (const QString &check : t.checks)
        parts << QStringLiteral("CHECK (%1)").arg(check);
    // A scratch table is UNLOGGED on PostgreSQL: it is kept out of the write-ahead log and emptied
    // after a crash. SQLite has no such form, so there it is an ordinary table.
    const bool unlogged = t.scratch && e == db::Engine::PostgreSQL;
    return QStringLiteral("CREATE %1TABLE %2 (\n  %3\n)")
        .arg(unlogged ? QStringLiteral("UNLOGGED ") : QString(), identifier(t.name), parts.join(QStringLiteral(",\n  ")));
}

QString indexSql(const Table &t, const Index &index)
{
    // An unnamed index is named from its table and columns, so index("room_id material_id") on
    // material_list_room becomes ix_material_list_room_room_id_material_id. This derived name is
    // length-checked as well.
    const QString name = identifier(index.name.isEmpty()
                                        ? QStringLiteral("ix_%1_%2").arg(t.name, index.columns.join(QLatin1Char('_')))
                                        : index.name);
    QString sql = QStringLiteral("CREATE INDEX %1 ON %2 (%3)").arg(name, t.name, index.columns.join(QStringLiteral(", ")));
    if (!index.where.isEmpty())
        sql += QStringLiteral(" WHERE ") + index.where;
    return sql;
}

// Runs after every statement of ddl() and before create() commits, in the same transaction.
void insertRows(const QSqlDatabase &db)
{
    // The company record, without a number (the empty text) until the company is given one; the account year is
    // set once, when the set is created.
    const QString noNumber = records::companyNumber(QVariant());
    // factory_info has a single row with id 1. curryear is the current year as text.
    db::exec(db, QStringLiteral("INSERT INTO factory_info (id, factory_id, showmxgridflag, curryear) VALUES (1, ?, '1', ?)"),
             {noNumber, QString::number(QDate::currentDate().year())});

    // Categories the lens grids require.
    for (const auto &[id, name] : {std::pair{"01", "镜片"}, std::pair{"03", "隐型"}})
        db::exec(db, QStringLiteral("INSERT INTO material_class (class_id, class_name) VALUES (?, ?)"),
                 {QString::fromUtf8(id), QString::fromUtf8(name)});

    // The walk-in customer of the till, a customer of the company.
    db::exec(db, QStringLiteral("INSERT INTO provider (provider_id, provider_name, flag, factory_id) VALUES (?, ?, ?, ?)"),
             {records::kWalkInCustomer, records::kWalkInCustomerName, QStringLiteral("2"), noNumber});

    // Code names: the bill kinds and the partner kinds.
    const std::pair<const char *, const char *> kinds[] = {
        {"1", "入库单"},         {"2", "采购商品退货单"}, {"3", "内部退料单"},     {"4", "零售出库单"},
        {"5", "盘点单"},         {"6", "批发出库单"},     {"7", "调换货物单"},     {"8", "产品损坏记录"},
        {"9", "商品销售退货单"}, {"A", "调拨单"},         {"B", "直拨单"},         {"C", "内部领用单"},
        {"D", "商品调价单"},
    };
    for (const auto &[flag, name] : kinds)
        db::exec(db, QStringLiteral("INSERT INTO flag_value (dj_type, dj_flag, dj_flag_value) VALUES (?, ?, ?)"),
                 {QStringLiteral("dd"), QString::fromUtf8(flag), QString::fromUtf8(name)});
    // Partner kinds share flag_value with the bill kinds. Bill kinds fill dj_type and dj_flag,
    // while partner kinds fill provider_flag.
    for (const auto &[flag, name] : {std::pair{"1", "采购客户"}, std::pair{"2", "销售客户"}})
        db::exec(db, QStringLiteral("INSERT INTO flag_value (provider_flag, provider_flag_value) VALUES (?, ?)"),
                 {QString::fromUtf8(flag), QString::fromUtf8(name)});

    // Bill-number counters: every header table is empty, so numbering starts at 0.
    for (const char *tbl : {"store_bill", "pd_bill", "tj_bill", "buhuo_bill"})
        db::exec(db, QStringLiteral("INSERT INTO bill_no_seq (tbl, next_no) VALUES (?, 0)"),
                 {QString::fromLatin1(tbl)});

    // applied_at is the server's clock through the dialect, not a bound value. db_version is the
    // table exists() looks for.
    db::exec(db,
             QStringLiteral("INSERT INTO db_version (version, applied_at) VALUES (?, %1)")
                 .arg(db::dialect::serverNow(db::engineOf(db))),
             {version()});
}

} // namespace

// Example: kclx with '1', '2' and '3' gives "kclx = '1' OR kclx = '2' OR kclx = '3'". A NULL makes
// every term NULL, so the CHECK lets it pass.
QString oneOfCheck(const QString &column, const QStringList &literals)
{
    QStringList terms;
    for (const QString &l : literals)
        terms << column + QStringLiteral(" = ") + l;
    return terms.join(QStringLiteral(" OR "));
}

// Turns SQL literals into one PostgreSQL array constant. It is typed int[] only when every literal
// parses as a whole number, and text[] otherwise. Example: 'A' and 'B''s' become
// '{"A","B''s"}'::text[].
QString arrayConstant(const QStringList &literals)
{
    bool numbers = true;
    QStringList elements;
    for (const QString &l : literals) {
        bool number = false;
        // A quoted number such as '10' fails to parse because of its quotes, so it becomes a text
        // element and the whole array becomes text[].
        l.toLongLong(&number);
        numbers = numbers && number;
        QString e = l;
        // Only a literal wrapped in single quotes is unwrapped, and its doubled quotes go back to
        // single ones for the array text.
        if (e.size() >= 2 && e.startsWith(QLatin1Char('\'')) && e.endsWith(QLatin1Char('\'')))
            e = e.mid(1, e.size() - 2).replace(QStringLiteral("''"), QStringLiteral("'"));
        // A text quoted, so that none is read as a NULL or split at a comma.
        elements << (number ? e
                            : QLatin1Char('"') + e.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
                                                     .replace(QLatin1Char('"'), QStringLiteral("\\\""))
                                  + QLatin1Char('"'));
    }
    QString text = QLatin1Char('{') + elements.join(QLatin1Char(',')) + QLatin1Char('}');
    // The array text is itself put in single quotes, so every single quote in it is doubled again
    // after the element quoting.
    text.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + text + QLatin1Char('\'') + (numbers ? QStringLiteral("::int[]") : QStringLiteral("::text[]"));
}

QString anyOfCheck(const QString &column, const QStringList &literals)
{
    return QStringLiteral("%1 = ANY (%2)").arg(column, arrayConstant(literals));
}

const QList<Table> &tables()
{
    // Built once, on the first call. Its order is the CREATE TABLE order in ddl().
    static const QList<Table> all = [] {
        QList<Table> list;
        list << build::shellTables() << build::masterdataTables() << build::billTables() << build::workTables()
             << build::resultTables();
        return list;
    }();
    return all;
}

const QList<View> &views()
{
    static const QList<View> all = build::allViews();
    return all;
}

QStringList tableNames()
{
    QStringList names;
    for (const Table &t : tables())
        names << t.name;
    return names;
}

QStringList viewNames()
{
    QStringList names;
    for (const View &v : views())
        names << v.name;
    return names;
}

// Searches by exact name and returns a pointer into the static list of tables(), which lives as
// long as the program; an unknown name gives nullptr.
const Table *findTable(const QString &name)
{
    for (const Table &t : tables())
        if (t.name == name)
            return &t;
    return nullptr;
}

namespace {
// The dataset model and the grids read the column limits through db::textLimit.
const bool textLimitsRegistered = (db::setTextLimitLookup(&textLimit), true);
} // namespace

// Only TextN columns report their size. A Flag, any other type, or an unknown table or column
// gives 0.
int textLimit(const QString &table, const QString &column)
{
    if (const Table *t = findTable(table))
        for (const Column &c : t->columns)
            if (c.name == column)
                return c.type == Type::TextN ? c.size : 0;
    return 0;
}

void checkTextLengths(const QString &table, const QList<FieldText> &fields)
{
    // Passes each field's caption, its column's limit from textLimit and its value to
    // db::checkTextLength.
    for (const FieldText &f : fields)
        db::checkTextLength(f.caption, textLimit(table, f.column), f.value);
}

// Every table is created first, then every index, then every view, so no index or view statement
// names a table that does not exist yet.
QStringList ddl(db::Engine engine)
{
    QStringList out;
    for (const Table &t : tables())
        out << tableSql(t, engine);
    for (const Table &t : tables())
        for (const Index &index : t.indexes)
            out << indexSql(t, index);
    for (const View &v : views())
        out << QStringLiteral("CREATE VIEW %1 AS\n%2").arg(identifier(v.name), v.select);
    return out;
}

bool exists(const QSqlDatabase &db)
{
    const QString sql = db::engineOf(db) == db::Engine::SQLite
        ? QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?")
        : QStringLiteral("SELECT 1 FROM information_schema.tables "
                         "WHERE table_schema = current_schema() AND table_name = ?");
    // The set counts as existing when the db_version table is there, whatever the other tables
    // hold.
    return db::scalar(db, sql, {QStringLiteral("db_version")}).isValid();
}

void create(const QSqlDatabase &db)
{
    // Held until create() returns, so it covers the existence check, the DDL, the first rows and
    // the ANALYZE.
    const db::ExemptWrites tools(db, db::Exemption::AccountSetTools);
    if (exists(db))
        throw db::Refusal(QString(), QStringLiteral("帐套数据库已有数据表，不能再次创建：%1").arg(db.databaseName()));
    // The DDL and the first rows share one transaction, committed only after insertRows.
    db::Transaction tx(db);
    for (const QString &statement : ddl(db::engineOf(db)))
        db::exec(db, statement);
    insertRows(db);
    tx.commit();
    // The planner's statistics from the start; PRAGMA optimize on close keeps them current (db::close).
    if (db::engineOf(db) == db::Engine::SQLite)
        db::exec(db, QStringLiteral("ANALYZE"));
}

// The version written into db_version when a set is created is the program's own, as upgrade gives
// it.
int version() { return upgrade::programVersion(); }

} // namespace schema
