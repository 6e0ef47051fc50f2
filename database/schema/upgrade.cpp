#include "database/schema/upgrade.h"
#include "database/accountsets/opening.h"
#include "database/schema/schema.h"
#include "database/logging.h"
#include "platform/db/write_wall.h"

#include <QMap>
#include <QRegularExpression>
#include <optional>

namespace upgrade {

namespace {

// The ledger's lookups go by a line's movements (bill, goods, line batch, then source) and by room and goods. Sets
// made by earlier programs have the indexes led by the source and by the room alone; sets made since carry the new
// ones already at version 1, so each statement tolerates either.
void ledgerIndexes(const QSqlDatabase &db)
{
    db::exec(db, QStringLiteral("DROP INDEX IF EXISTS ix_store_move_src_bill_id_material_id_line_pcbh"));
    db::exec(db, QStringLiteral("DROP INDEX IF EXISTS ix_store_move_room_id"));
    db::exec(db, QStringLiteral("CREATE INDEX IF NOT EXISTS ix_store_move_bill_id_material_id_line_pcbh_src "
                                "ON store_move (bill_id, material_id, line_pcbh, src)"));
    db::exec(db, QStringLiteral("CREATE INDEX IF NOT EXISTS ix_store_move_room_id_material_id "
                                "ON store_move (room_id, material_id)"));
}

bool onPostgres(const QSqlDatabase &db) { return db::engineOf(db) == db::Engine::PostgreSQL; }

// The type of a text column as the schema renders it.
QString textType(const QSqlDatabase &db)
{
    return onPostgres(db) ? QStringLiteral("text COLLATE \"C\"") : QStringLiteral("TEXT");
}

// The type of a whole-number column as the schema renders it (SQLite refuses any other kind of value); notNull adds
// NOT NULL DEFAULT 0.
QString intType(const QSqlDatabase &db, const QString &column, bool notNull)
{
    const QString nn = notNull ? QStringLiteral(" NOT NULL DEFAULT 0") : QString();
    if (onPostgres(db))
        return QStringLiteral("integer") + nn;
    return QStringLiteral("INTEGER%1 CHECK (typeof(%2) IN ('integer', 'null'))").arg(nn, column);
}

// Adds a column unless the table has it (a set made since may carry it at an earlier version).
void addColumn(const QSqlDatabase &db, const QString &table, const QString &column, const QString &type)
{
    if (!db::dialect::hasColumn(db, table, column))
        db::exec(db, QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3").arg(table, column, type));
}

// The program's upgrade steps; append new ones at the end (see upgrade.h).
// The grid and list work rows of a user are also keyed by the window instance that owns them (winid), so two
// windows or two workstations of one user never share a grid.
void addWindowKey(const QSqlDatabase &db)
{
    // Sets made since carry the column already at version 1.
    for (const char *table : {"jptypetmp", "buhuo_jptypetmp", "jpjgtmp", "buhuo_jpjgtmp", "jjtypetmp", "buhuo_jjtypetmp"})
        addColumn(db, QLatin1String(table), QStringLiteral("winid"), textType(db));
}

// The product picker's scratch rows are keyed by the picker window as well, so two pickers of one user (or the
// price definition window beside a picker) never empty each other's lists.
void addPickerWindowKey(const QSqlDatabase &db)
{
    for (const char *table : {"material_query", "material_selectmid"})
        addColumn(db, QLatin1String(table), QStringLiteral("winid"), textType(db));
}

// Records that workstations edit carry a change counter and the user of the last change, and the store-side work
// rows of the batch grids and lists the counter of the bill they were read from, so a save never overwrites what
// another workstation saved meanwhile.
void addChangeStamps(const QSqlDatabase &db)
{
    for (const char *table : {"material_list", "provider", "storeroom", "store_bill", "pd_bill", "tj_bill"}) {
        addColumn(db, QLatin1String(table), QStringLiteral("row_version"), intType(db, QStringLiteral("row_version"), true));
        addColumn(db, QLatin1String(table), QStringLiteral("changed_by"), textType(db));
    }
    for (const char *table : {"jptypetmp", "jjtypetmp"})
        addColumn(db, QLatin1String(table), QStringLiteral("bill_version"), intType(db, QStringLiteral("bill_version"), false));
}

// The main-menu items of the product bills, the distribution and transfer heads, the replenishment documents, the
// period reports and queries and the further master-data windows: the operators who keep the rights of the others
// (they hold 用户及权限, N40) are granted them, so they can pass them on. A holder who has one already keeps it.
void grantBillMenuRights(const QSqlDatabase &db)
{
    static const char *const items[][2] = {
        {"N135", "其他基本资料"}, {"N136", "镜片范围分类"}, {"N137", "价格定义表"}, {"N138", "-"},
        {"N139", "产品目录列表"}, {"N140", "客户信息表"}, {"N141", "-"}, {"N142", "下属部门列表"},
        {"N143", "内部部门领料登记"}, {"N91", "产品采购"}, {"N92", "厂家直发订货"}, {"N93", "厂家直发入库"},
        {"N94", "-"}, {"N95", "产品退货出库"}, {"N96", "调换货物单"}, {"N97", "产品损坏记录"}, {"N98", "-"},
        {"N99", "调换货查询"}, {"N100", "损坏查询"}, {"N101", "配送调拨"}, {"N102", "内部采购入库"},
        {"N103", "内部配送出库"}, {"N104", "内部批量退货"}, {"N105", "-"}, {"N106", "调拨出库单"},
        {"N107", "调拨入库单"}, {"N108", "产品调拨入库单"}, {"N110", "补货业务"}, {"N111", "内部进货申请单"},
        {"N112", "批量调拨入申请单"}, {"N113", "内部退货申请单"}, {"N114", "-"}, {"N115", "省公司配货单"},
        {"N116", "调拨发货单"}, {"N117", "向厂家退货配货单"}, {"N120", "期间报表及查询"}, {"N121", "产品日报表"},
        {"N122", "产品月报表"}, {"N123", "产品年报表"}, {"N124", "原材料日报表"}, {"N125", "-"},
        {"N126", "当前库存"}, {"N127", "门店库存查询"}, {"N128", "镜片库存统计"}, {"N129", "-"},
        {"N130", "产品价格查询"}, {"N131", "产品库存流水查询"}, {"N132", "欠采购商款查询"},
    };
    for (const auto &item : items)
        db::exec(db,
                 QStringLiteral("INSERT INTO sys_roleconfig (mainmenuid, roleid, menuid, menuname) "
                                "SELECT DISTINCT 'jxc', h.roleid, ?, ? FROM sys_roleconfig h "
                                "WHERE h.mainmenuid = 'jxc' AND h.menuid = 'N40' AND NOT EXISTS (SELECT 1 FROM "
                                "sys_roleconfig g WHERE g.mainmenuid = 'jxc' AND g.roleid = h.roleid AND g.menuid = ?)"),
                 {QString::fromUtf8(item[0]), QString::fromUtf8(item[1]), QString::fromUtf8(item[0])});
}

// A CHECK of a value list, "CHECK (col IN (v1, v2, …))", written as the OR chain new sets carry.
QString oneOfChecks(QString createSql)
{
    static const QRegularExpression list(QStringLiteral("CHECK \\((\\w+) IN \\(([^()]*)\\)\\)"));
    static const QRegularExpression comma(QStringLiteral("\\s*,\\s*"));
    QString out;
    qsizetype from = 0;
    for (auto it = list.globalMatch(createSql); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += createSql.mid(from, m.capturedStart() - from);
        out += QStringLiteral("CHECK (%1)").arg(schema::oneOfCheck(m.captured(1), m.captured(2).trimmed().split(comma)));
        from = m.capturedEnd();
    }
    return out + createSql.mid(from);
}

// SQLite evaluates a CHECK's IN list of more than two values through a temporary table on every insert and update,
// so new SQLite sets write those CHECKs as OR chains (schema::oneOfCheck). An existing SQLite set has each table whose
// definition holds such a list rebuilt with the same definition, the lists rewritten, by SQLite's table rebuild in
// this step's transaction: the new table is created and filled with every row, the old one dropped, the new one
// renamed to its name and its indexes created again; the views are dropped first and created again last (a rename
// checks every view, and one naming the dropped table would fail it); the AUTOINCREMENT counter is carried over.
// The sets keep foreign keys off (db::configure) and have no triggers.
// PostgreSQL sets keep their constraints: it evaluates an IN list as one array comparison with no temporary table,
// and a replaced constraint would be validated by reading every row of the ledger and the bills again.
void rewriteValueListChecks(const QSqlDatabase &db)
{
    if (db::engineOf(db) != db::Engine::SQLite)
        return;
    struct Object {
        QString name, sql;
    };
    auto objects = [&](const QString &where, const QVariantList &params) {
        QList<Object> out;
        QSqlQuery q = db::exec(db, QStringLiteral("SELECT name, sql FROM sqlite_master WHERE sql IS NOT NULL AND ") + where
                                       + QStringLiteral(" ORDER BY rowid"),
                               params);
        while (q.next())
            out << Object{q.value(0).toString(), q.value(1).toString()};
        return out;
    };
    // The program's tables; the views as the set has them (a view's name is quoted, as the catalogue gives it).
    QList<Object> tables;
    for (const Object &t : objects(QStringLiteral("type = 'table'"), {}))
        if (schema::findTable(t.name) && oneOfChecks(t.sql) != t.sql)
            tables << t;
    if (tables.isEmpty())
        return;
    const QList<Object> views = objects(QStringLiteral("type = 'view'"), {});
    for (const Object &v : views)
        db::exec(db, QStringLiteral("DROP VIEW \"%1\"").arg(QString(v.name).replace(QLatin1Char('"'), QStringLiteral("\"\""))));
    for (const Object &t : tables) {
        const QList<Object> indexes = objects(QStringLiteral("type = 'index' AND tbl_name = ?"), {t.name});
        const QVariant counter = db::scalar(db, QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = ?"), {t.name});
        const QString rebuilt = t.name + QStringLiteral("_rebuilt");
        static const QRegularExpression head(QStringLiteral("^CREATE TABLE\\s+\\S+"));
        QString create = oneOfChecks(t.sql);
        create.replace(head, QStringLiteral("CREATE TABLE ") + rebuilt);
        db::exec(db, create);
        db::exec(db, QStringLiteral("INSERT INTO %1 SELECT * FROM %2").arg(rebuilt, t.name));
        db::exec(db, QStringLiteral("DROP TABLE %1").arg(t.name));
        db::exec(db, QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(rebuilt, t.name));
        for (const Object &i : indexes)
            db::exec(db, i.sql);
        db::exec(db, QStringLiteral("DELETE FROM sqlite_sequence WHERE name = ?"), {t.name});
        if (counter.isValid())
            db::exec(db, QStringLiteral("INSERT INTO sqlite_sequence (name, seq) VALUES (?, ?)"), {t.name, counter});
    }
    for (const Object &v : views)
        db::exec(db, v.sql);
}

// A batch's cost is looked up by goods and batch, a goods' newest movement by goods, and the stock routine reads a
// batch goods' rows that hold stock through a partial index.
void stockLookupIndexes(const QSqlDatabase &db)
{
    db::exec(db, QStringLiteral("CREATE INDEX IF NOT EXISTS ix_store_move_material_id_pcbh_id "
                                "ON store_move (material_id, pcbh, id)"));
    db::exec(db, QStringLiteral("CREATE INDEX IF NOT EXISTS ix_store_move_material_id_id ON store_move (material_id, id)"));
    db::exec(db, QStringLiteral("CREATE INDEX IF NOT EXISTS ix_material_list_room_held ON material_list_room (material_id) "
                                "WHERE current_num <> 0 OR kc_money <> 0"));
}

// The book date of every ledger row and the month-end book stock per goods and room ('' for every room), which the
// book-stock reports read in place of joining every ledger row to its bill; both filled from the ledger and the
// bills: a row's book date is its bill's input_date (the move_date of a cost adjustment), and each month with rows
// has the running balance up to its end.
void addBookStock(const QSqlDatabase &db)
{
    const bool pg = onPostgres(db);
    addColumn(db, QStringLiteral("store_move"), QStringLiteral("book_date"),
              (pg ? QStringLiteral("varchar(19) COLLATE \"C\"") : QStringLiteral("TEXT"))
                  + QStringLiteral(" CHECK (book_date IS NULL OR length(book_date) IN (10, 19))"));
    db::exec(db, QStringLiteral("CREATE INDEX IF NOT EXISTS ix_store_move_book_date ON store_move (book_date)"));
    db::exec(db, pg ? QStringLiteral("CREATE TABLE IF NOT EXISTS store_month_end (\n"
                                     "  id bigint GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,\n"
                                     "  material_id varchar(50) COLLATE \"C\" NOT NULL,\n"
                                     "  room_id varchar(50) COLLATE \"C\" NOT NULL DEFAULT '',\n"
                                     "  month varchar(7) COLLATE \"C\" NOT NULL,\n"
                                     "  qty numeric(18,4) NOT NULL DEFAULT 0,\n"
                                     "  cb_money numeric(18,4) NOT NULL DEFAULT 0,\n"
                                     "  UNIQUE (material_id, room_id, month)\n)")
                    : QStringLiteral("CREATE TABLE IF NOT EXISTS store_month_end (\n"
                                     "  id INTEGER PRIMARY KEY AUTOINCREMENT,\n"
                                     "  material_id TEXT NOT NULL CHECK (length(material_id) <= 50),\n"
                                     "  room_id TEXT NOT NULL DEFAULT '' CHECK (length(room_id) <= 50),\n"
                                     "  month TEXT NOT NULL CHECK (length(month) <= 7),\n"
                                     "  qty NUMERIC(18,4) NOT NULL DEFAULT 0 CHECK (typeof(qty) <> 'text' AND "
                                     "typeof(qty) <> 'blob'),\n"
                                     "  cb_money NUMERIC(18,4) NOT NULL DEFAULT 0 CHECK (typeof(cb_money) <> 'text' AND "
                                     "typeof(cb_money) <> 'blob'),\n"
                                     "  UNIQUE (material_id, room_id, month)\n)"));
    db::exec(db,
             QStringLiteral("UPDATE store_move AS m SET book_date = CASE m.src WHEN ? THEN m.move_date "
                            "WHEN ? THEN (SELECT b.input_date FROM store_bill b WHERE b.bill_id = m.bill_id) "
                            "WHEN ? THEN (SELECT b.input_date FROM pd_bill b WHERE b.bill_id = m.bill_id) "
                            "WHEN ? THEN (SELECT b.input_date FROM tj_bill b WHERE b.bill_id = m.bill_id) END"),
             {QStringLiteral("A"), QStringLiteral("S"), QStringLiteral("P"), QStringLiteral("T")});
    db::exec(db, QStringLiteral("DELETE FROM store_month_end"));
    db::exec(db,
             QStringLiteral("INSERT INTO store_month_end (material_id, room_id, month, qty, cb_money) SELECT "
                            "n.material_id, n.room_id, n.month, SUM(n.q) OVER w, SUM(n.c) OVER w FROM (SELECT "
                            "material_id, room_id, substr(book_date, 1, 7) AS month, SUM(qty) AS q, SUM(cb_money) AS c "
                            "FROM store_move WHERE book_date IS NOT NULL AND room_id <> ? GROUP BY material_id, room_id, "
                            "substr(book_date, 1, 7) UNION ALL SELECT material_id, ?, substr(book_date, 1, 7), SUM(qty), "
                            "SUM(cb_money) FROM store_move WHERE book_date IS NOT NULL GROUP BY material_id, "
                            "substr(book_date, 1, 7)) n WINDOW w AS (PARTITION BY n.material_id, n.room_id ORDER BY "
                            "n.month ROWS UNBOUNDED PRECEDING)"),
             {QString(""), QString("")});
}

// The book-stock reports read every goods' month-end balance of one room (or of every room) before a month.
void monthEndRoomIndex(const QSqlDatabase &db)
{
    db::exec(db, QStringLiteral("CREATE INDEX IF NOT EXISTS ix_store_month_end_room_id_month "
                                "ON store_month_end (room_id, month)"));
}

// The report result tables hold rows each run makes again: PostgreSQL keeps them unlogged (schema::Table::scratch).
// SQLite has no such tables; there the step does nothing.
void unloggedResultTables(const QSqlDatabase &db)
{
    if (!onPostgres(db))
        return;
    for (const char *table : {"rep_spxsmx", "rep_spxshz", "rep_spcgmx", "rep_spcghz", "rep_ghsghmx", "rep_ghsghhz",
                              "rep_cgnbb", "rep_khxsmx", "rep_khxshz", "rep_ywyxsmx", "rep_ywyxshz", "rep_ywyyjb",
                              "rep_ckkdmx", "rep_ckkdhz", "rep_ckhphw_tmp", "rep_zmkchz", "rep_zmkcmxb", "rep_zmkcslhz",
                              "rep_zmkcslmxb"})
        db::exec(db, QStringLiteral("ALTER TABLE %1 SET UNLOGGED").arg(QLatin1String(table)));
}

// A batch's stock rows are read by goods and batch: the goods' index gains the batch as its second column, and the
// index of the goods alone, which the new one serves as well, goes.
void stockRowBatchIndex(const QSqlDatabase &db)
{
    db::exec(db, QStringLiteral("CREATE INDEX IF NOT EXISTS ix_material_list_room_material_id_pcbh "
                                "ON material_list_room (material_id, pcbh)"));
    db::exec(db, QStringLiteral("DROP INDEX IF EXISTS ix_material_list_room_material_id"));
}

// A batch goods' post reads only the stock rows it moves: each goods carries its stock value beside its quantity (the
// sum of its stock rows' value, filled here from them), and the rows that hold stock are indexed by goods, room and
// batch, the order in which a sale takes a room's batches.
void goodsStockValue(const QSqlDatabase &db)
{
    addColumn(db, QStringLiteral("material_list"), QStringLiteral("kc_money"),
              onPostgres(db) ? QStringLiteral("numeric(18,4) DEFAULT 0")
                             : QStringLiteral("NUMERIC(18,4) DEFAULT 0 CHECK (typeof(kc_money) <> 'text' AND "
                                              "typeof(kc_money) <> 'blob')"));
    db::exec(db, QStringLiteral("UPDATE material_list SET kc_money = COALESCE((SELECT SUM(r.kc_money) FROM "
                                "material_list_room r WHERE r.material_id = material_list.material_id), 0)"));
    db::exec(db, QStringLiteral("DROP INDEX IF EXISTS ix_material_list_room_held"));
    db::exec(db, QStringLiteral("CREATE INDEX ix_material_list_room_held ON material_list_room (material_id, room_id, "
                                "pcbh) WHERE current_num <> 0 OR kc_money <> 0"));
}

// Replaces, under its own name, each CHECK of the program's tables for which `rewrite` gives a new condition from the
// stored definition (pg_get_constraintdef); PostgreSQL checks the stored rows against the new condition. One
// statement per table, so its rows are read once for all its new constraints.
void rewriteChecks(const QSqlDatabase &db, const std::function<QString(const QString &definition)> &rewrite)
{
    static const QRegularExpression name(QStringLiteral("^\\w+$"));
    QMap<QString, QStringList> changes;
    QSqlQuery q = db::exec(db, QStringLiteral("SELECT c.relname, k.conname, pg_get_constraintdef(k.oid) FROM "
                                              "pg_constraint k JOIN pg_class c ON c.oid = k.conrelid JOIN pg_namespace n "
                                              "ON n.oid = c.relnamespace WHERE k.contype = 'c' AND n.nspname = "
                                              "current_schema() ORDER BY c.relname, k.conname"));
    while (q.next()) {
        const QString table = q.value(0).toString(), constraint = q.value(1).toString();
        if (!schema::findTable(table) || !name.match(constraint).hasMatch())
            continue;
        const QString condition = rewrite(q.value(2).toString());
        if (!condition.isEmpty())
            changes[table] << QStringLiteral("DROP CONSTRAINT %1, ADD CONSTRAINT %1 CHECK (%2)").arg(constraint, condition);
    }
    for (auto it = changes.constBegin(); it != changes.constEnd(); ++it)
        db::exec(db, QStringLiteral("ALTER TABLE %1 %2").arg(it.key(), it.value().join(QStringLiteral(", "))));
}

// PostgreSQL reads the stored expression of every CHECK again for each statement that writes its table. A value
// list stored as an OR chain (sets made on PostgreSQL by versions 8 to 13) is one comparison per value, read at every
// bill line and ledger row; an IN list is stored as one array comparison. Each CHECK of the program's tables that is
// such a chain is replaced by the IN list of its own values. SQLite sets keep their OR chains
// (rewriteValueListChecks).
void valueListsAsArrays(const QSqlDatabase &db)
{
    if (!onPostgres(db))
        return;
    static const QRegularExpression noise(QStringLiteral("::(text|character varying)|[()]"));
    static const QRegularExpression chain(
        QStringLiteral("^CHECK (\\w+) = ('[\\w-]*'|-?\\d+)(?: OR \\1 = (?:'[\\w-]*'|-?\\d+))+$"));
    static const QRegularExpression term(QStringLiteral(" = ('[\\w-]*'|-?\\d+)"));
    rewriteChecks(db, [](const QString &definition) {
        const QRegularExpressionMatch m = chain.match(QString(definition).remove(noise));
        if (!m.hasMatch())
            return QString();
        QStringList values;
        for (auto it = term.globalMatch(m.captured(0)); it.hasNext();)
            values << it.next().captured(1);
        return QStringLiteral("%1 IN (%2)").arg(m.captured(1), values.join(QStringLiteral(", ")));
    });
}

// An IN list (a value list, or a bill date's two lengths) is stored as one element per value, each read again at
// every bill line and ledger row. Each CHECK of the program's tables that is such a list is replaced by a comparison
// with one array constant of its own values, as new sets have it (schema::anyOfCheck). SQLite sets keep their OR
// chains.
void valueListsAsConstants(const QSqlDatabase &db)
{
    if (!onPostgres(db))
        return;
    static const QRegularExpression noise(QStringLiteral("::(text|character varying|integer)|[()]"));
    static const QRegularExpression list(
        QStringLiteral("^CHECK (\\w+) = ANY ARRAY\\[((?:'[\\w-]*'|-?\\d+)(?:, (?:'[\\w-]*'|-?\\d+))*)\\](?:\\[\\])?$"));
    static const QRegularExpression lengths(
        QStringLiteral("^CHECK (\\w+) IS NULL OR length\\1 = ANY ARRAY\\[(\\d+(?:, \\d+)*)\\]$"));
    rewriteChecks(db, [](const QString &definition) {
        const QString def = QString(definition).remove(noise);
        if (const QRegularExpressionMatch m = list.match(def); m.hasMatch())
            return schema::anyOfCheck(m.captured(1), m.captured(2).split(QStringLiteral(", ")));
        if (const QRegularExpressionMatch l = lengths.match(def); l.hasMatch())
            return QStringLiteral("%1 IS NULL OR length(%1) = ANY (%2)")
                .arg(l.captured(1), schema::arrayConstant(l.captured(2).split(QStringLiteral(", "))));
        return QString();
    });
}

// A stored bill copied into another room's bill is marked taken over in the copy's taken_bill_id, apart from the
// roomout_bill_id that also names the bill goods came with. Older programs let one bill of each taking kind take a
// source over (the first of that kind whose roomout_bill_id named it; any later one of the kind only named it): that
// first bill gets the mark, so what it took stays taken.
void storedBillTakeOverMark(const QSqlDatabase &db)
{
    addColumn(db, QStringLiteral("store_bill"), QStringLiteral("taken_bill_id"),
              onPostgres(db) ? QStringLiteral("varchar(50) COLLATE \"C\"")
                             : QStringLiteral("TEXT CHECK (length(taken_bill_id) <= 50)"));
    db::exec(db, QStringLiteral("CREATE INDEX IF NOT EXISTS ix_store_bill_taken_bill_id ON store_bill (taken_bill_id)"));
    struct Taking {
        const char *flag, *kclx, *sourceFlag;
        QStringList sourceKclx;
    };
    // The take-overs of version 16: internal purchase stock-in of an issue, internal batch return of that stock-in,
    // transfer-in of a transfer-out, older transfer-in of any bill of kind "6" sent out of a room.
    const QList<Taking> takings = {{"1", "NR", "6", {QStringLiteral("FH")}},
                                   {"3", "NT", "1", {QStringLiteral("NR")}},
                                   {"A", "DR", "B", {QStringLiteral("DC")}},
                                   {"3", "DR", "6", {QStringLiteral("DC"), QStringLiteral("FH"), QStringLiteral("PF")}}};
    for (const Taking &t : takings) {
        QVariantList p{QLatin1String(t.flag), QLatin1String(t.kclx), QLatin1String(t.sourceFlag)};
        for (const QString &k : t.sourceKclx)
            p << k;
        const QStringList marks(t.sourceKclx.size(), QStringLiteral("?"));
        db::exec(db,
                 QStringLiteral("UPDATE store_bill SET taken_bill_id = roomout_bill_id WHERE id IN (SELECT MIN(b.id) "
                                "FROM store_bill b JOIN store_bill s ON s.bill_id = b.roomout_bill_id WHERE b.flag = ? "
                                "AND b.kclx = ? AND b.roomout_bill_id <> b.bill_id AND s.flag = ? AND s.kclx IN (%1) "
                                "GROUP BY b.roomout_bill_id)")
                     .arg(marks.join(QLatin1Char(','))),
                 p);
    }
}

const QList<Step> kSteps = {
    {2, QStringLiteral("库存流水索引"), ledgerIndexes},
    {3, QStringLiteral("镜片表格与商品列表的工作行按窗口区分"), addWindowKey},
    {4, QStringLiteral("产品选择的工作行按窗口区分"), addPickerWindowKey},
    {5, QStringLiteral("记录的修改计数：保存不覆盖其他工作站的修改"), addChangeStamps},
    {6, QStringLiteral("产品单据、配送调拨、补货与期间报表的菜单权限"), grantBillMenuRights},
    {7, QStringLiteral("批次成本、最新流水与有库存行的索引"), stockLookupIndexes},
    {8, QStringLiteral("取值列表检查改为逐项比较，SQLite 数据表按新定义重建"), rewriteValueListChecks},
    {9, QStringLiteral("库存流水的单据日期与月末结存"), addBookStock},
    {10, QStringLiteral("按库房与月份查月末结存的索引"), monthEndRoomIndex},
    {11, QStringLiteral("报表结果表不写预写日志"), unloggedResultTables},
    {12, QStringLiteral("按商品与批次查库存行的索引"), stockRowBatchIndex},
    {13, QStringLiteral("商品的库存金额与按库房、批次查有库存行的索引"), goodsStockValue},
    {14, QStringLiteral("PostgreSQL 帐套的取值列表检查改为一次数组比较"), valueListsAsArrays},
    {15, QStringLiteral("PostgreSQL 帐套的取值列表检查改为与一个数组常量比较"), valueListsAsConstants},
    {16, QStringLiteral("出库单被导入的标记与其来源单号分开"), storedBillTakeOverMark},
};

const QList<Step> *active = &kSteps;

// An upgrade that did not happen: "升级到版本 <to>" and what failed, then that the set is unchanged at its version. Every
// way an upgrade stops without changing the set says it in these words; the cause's kind and driver text stay for
// the log.
db::Error notUpgraded(int to, const QString &failure, int version, const db::Error &cause)
{
    return db::Error(QStringLiteral("升级到版本 %1%2\n帐套没有任何改动，仍是版本 %3。")
                         .arg(QString::number(to), failure, QString::number(version)),
                     cause.code(), cause.kind(), cause.statement(), cause.driverText(), cause.nativeCode());
}

// The version of a SQLite set read as it stands, writing nothing; none when it cannot be read so.
std::optional<int> versionAsItStands(const db::ConnectionSpec &spec)
{
    if (!spec.isSqlite())
        return std::nullopt;
    const QString name = QStringLiteral("upgrade_version_read");
    std::optional<int> version;
    try {
        version = setVersion(db::openReadOnly(spec, name));
    } catch (const db::Error &e) {
        qCWarning(lcDatabase).noquote() << spec.sqlitePath() << "version not readable as it stands:" << e.cause();
    }
    if (QSqlDatabase::contains(name))
        db::close(name);
    return version;
}

} // namespace

const QList<Step> &steps() { return *active; }

int programVersion() { return steps().isEmpty() ? kFirstVersion : steps().constLast().version; }

int setVersion(const QSqlDatabase &db)
{
    QVariant v;
    try {
        v = db::scalar(db, QStringLiteral("SELECT MAX(version) FROM db_version"));
    } catch (const db::Error &e) {
        // A line lost to the server, or a table another session holds whole (a restore), says nothing of the
        // database.
        if (e.kind() == db::ErrorKind::ConnectionLost || e.kind() == db::ErrorKind::CommitUnknown
            || e.kind() == db::ErrorKind::Busy)
            throw;
        throw db::Refusal(QString(), QStringLiteral("数据库 %1 不是帐套数据库（没有版本记录）：%2").arg(db.databaseName(), e.text()));
    }
    if (!v.isValid() || v.isNull())
        throw db::Refusal(QString(), QStringLiteral("数据库 %1 不是帐套数据库（没有版本记录）").arg(db.databaseName()));
    return v.toInt();
}

State state(const QSqlDatabase &db)
{
    const int v = setVersion(db);
    if (v == programVersion())
        return State::Current;
    return v < programVersion() ? State::Older : State::Newer;
}

QString newerMessage(const QString &where, int version)
{
    return QStringLiteral("帐套 %1 的数据库版本为 %2，比本程序（版本 %3）新，本程序不能打开它：请使用新版本的程序。")
        .arg(where)
        .arg(version)
        .arg(programVersion());
}

int run(const QSqlDatabase &db, int *from)
{
    const db::ExemptWrites upgrading(db, db::Exemption::Upgrade);
    const int before = setVersion(db);
    if (from)
        *from = before;
    if (before > programVersion())
        throw db::Refusal(QString(), newerMessage(db.databaseName(), before));
    if (before == programVersion())
        return 0;
    // Every step and its db_version row in one transaction: a set is either brought to the program's version or
    // left exactly as it was, still at its own version for the program that made it.
    std::optional<db::Transaction> tx;
    int start = before;
    try {
        tx.emplace(db);
        // Two workstations upgrading at once take turns (SQLite's write transaction already excludes the other), and
        // the second finds the work done: the version is read again inside the transaction.
        if (db::engineOf(db) == db::Engine::PostgreSQL)
            db::exec(db, QStringLiteral("LOCK TABLE db_version IN SHARE ROW EXCLUSIVE MODE"));
        start = setVersion(db);
    } catch (const db::Error &e) {
        if (tx)
            tx->rollback();
        qCWarning(lcDatabase).noquote() << db.databaseName() << "upgrade from version" << before
                                        << "not begun:" << e.cause();
        throw notUpgraded(programVersion(), QStringLiteral(" 时开始升级失败：") + e.text(), before, e);
    }
    if (from)
        *from = start;
    if (start > programVersion()) {
        tx->rollback();
        throw db::Refusal(QString(), newerMessage(db.databaseName(), start));
    }
    int ran = 0;
    for (const Step &step : steps()) {
        if (step.version <= start)
            continue;
        try {
            step.run(db);
            db::exec(db,
                     QStringLiteral("INSERT INTO db_version (version, applied_at) VALUES (?, %1)")
                         .arg(db::dialect::serverNow(db::engineOf(db))),
                     {step.version});
        } catch (const db::Error &e) {
            tx->rollback();
            qCWarning(lcDatabase).noquote() << db.databaseName() << "upgrade to version" << step.version
                                            << "failed:" << e.cause();
            throw notUpgraded(step.version, QStringLiteral("（%1）失败：%2").arg(step.what, e.text()), start, e);
        }
        ++ran;
    }
    try {
        tx->commit();
    } catch (const db::Error &e) {
        qCWarning(lcDatabase).noquote() << db.databaseName() << "upgrade from version" << start
                                        << "not committed:" << e.cause();
        if (e.kind() == db::ErrorKind::CommitUnknown)
            throw db::Error(QStringLiteral("提交升级时与服务器的连接断开，无法确定帐套是否已升级：请重新打开帐套查看它的版本。"),
                            e.code(), e.kind(), e.statement(), e.driverText(), e.nativeCode());
        // A refused commit (a full disk, among others) is rolled back by the commit itself.
        throw notUpgraded(programVersion(), QStringLiteral(" 时提交失败：") + e.text(), start, e);
    }
    qCInfo(lcDatabase).noquote() << db.databaseName() << "upgraded from version" << start << "in" << ran << "steps";
    return ran;
}

QSqlDatabase openToUpgrade(const db::ConnectionSpec &spec, const QString &connectionName)
{
    try {
        return accountsets::openExisting(spec, connectionName);
    } catch (const db::Refusal &) {
        throw; // no such set
    } catch (const db::Error &e) {
        const std::optional<int> version = versionAsItStands(spec);
        if (!version || *version >= programVersion())
            throw;
        throw notUpgraded(programVersion(), QStringLiteral(" 时") + e.text(), *version, e);
    }
}

StepsOverride::StepsOverride(QList<Step> steps) : previous_(active), steps_(std::move(steps)) { active = &steps_; }

StepsOverride::~StepsOverride() { active = previous_; }

} // namespace upgrade
