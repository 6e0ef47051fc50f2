/*
 * Reads and writes partner rows of the provider table, split by flag into suppliers ("1") and
 * customers ("2"), and the goods each supplier supplies (provide_list). Each write runs inside
 * db::Write or writeAnswering and reads the company with records::companyInWrite inside that
 * write, binding its number where ownRow and heldUnder compare factory_id. Reads instead embed
 * records::companyNumberSql, so the statement itself resolves the number. New partners go through
 * insertNewRecord with a code-taken check, a next-code generator and an insert callback; changes
 * go through updateLoaded with the stamp read at load time; deletions go through removeOwn behind
 * the delete guards.
 */
#include "masterdata/partner_store.h"
#include "database/records/company.h"
#include "database/records/goods_search.h"
#include "platform/db/db.h"
#include "platform/sys/sys.h"
#include "common/routines.h"
#include "platform/ui/ui.h"

namespace masterdata::PartnerStore {

namespace {

// Values stored in provider.flag; each also seeds NewProviderId when a new code of that kind is
// generated.
const QString kSupplier = QStringLiteral("1");
const QString kCustomer = QStringLiteral("2");

// An empty text binds as a typed null QString rather than as an empty string, so a new customer
// saved with no initial password gets NULL in its password column.
QVariant opt(const QString &s) { return s.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(s); }

// Binds the parameters in list order and turns each row into a TreeItem of column 0 and column 1;
// a query with no rows gives an empty list.
QList<TreeItem> items(const QSqlDatabase &db, const QString &sql, const QVariantList &params)
{
    QList<TreeItem> out;
    db::Query q(db, sql);
    for (const QVariant &p : params)
        q.add(p);
    q.exec();
    while (q.next())
        out << TreeItem{q.value(0).toString(), q.value(1).toString()};
    return out;
}

// Only the first matching row is used; nullopt when none matches, which is how loads report a
// partner that is not there.
std::optional<Fields> loadFields(const QSqlDatabase &db, const QStringList &columns, const QString &where,
                                 const QVariantList &params)
{
    // arg fills by placeholder number: the joined columns go to %1, the where text to %2 and the
    // stamp columns to %3, so the stamp columns come last in the select list.
    db::Query q(db, QStringLiteral("SELECT provider_id, flag, factory_id, %1, %3 FROM provider WHERE %2")
                        .arg(columns.join(QStringLiteral(", ")), where, db::stampColumns()));
    for (const QVariant &p : params)
        q.add(p);
    q.exec();
    if (!q.next())
        return std::nullopt;
    Fields f;
    // Values are read by column name, so the map's keys are these five names plus the requested
    // columns; stampOf later reads row_version and changed_by back out of this map.
    for (const QString &c : QStringList{QStringLiteral("provider_id"), QStringLiteral("flag"),
                                         QStringLiteral("factory_id"), QStringLiteral("row_version"),
                                         QStringLiteral("changed_by")} + columns)
        f.insert(c, q.value(c).toString());
    return f;
}

// The code is checked across all kinds and companies, so a new supplier cannot take a code already
// held by a customer or by another company's partner.
bool codeTaken(const QSqlDatabase &db, const QString &code)
{
    return anyRow(db, QStringLiteral("SELECT 1 FROM provider WHERE provider_id = ?"), {code});
}

// Guards shared by both kinds: any bill or payment naming the partner.
QList<DeleteGuard> partnerGuards(const QString &code, const QString &who)
{
    // One-value parameter list shared by every guard that tests a single column.
    const QVariantList p{code};
    const db::Refusal bills{ui::kInfo, who + QStringLiteral("有采购记录，删除失败！")};
    const db::Refusal debts{ui::kInfo, who + QStringLiteral("有欠帐记录，删除失败！")};
    // Bill tables give the bills refusal and the two money tables the debts refusal; the
    // store_bill guard binds the code twice, once for each placeholder.
    return {
        // A direct delivery holds its customer as the receiving side.
        {QStringLiteral("SELECT 1 FROM store_bill WHERE provide_id = ? OR roomout_id = ? LIMIT 1"), {code, code},
         bills},
        {QStringLiteral("SELECT 1 FROM buhuo_bill WHERE provide_id = ? LIMIT 1"), p, bills},
        {QStringLiteral("SELECT 1 FROM sell_bill WHERE provider_id = ? LIMIT 1"), p, bills},
        {QStringLiteral("SELECT 1 FROM owe_money_list WHERE provider_id = ? LIMIT 1"), p, debts},
        {QStringLiteral("SELECT 1 FROM stock_money_list WHERE provider_id = ? LIMIT 1"), p, debts},
    };
}

// Values come out in the order of `columns`, trimmed; a column missing from the map gives an empty
// string, not a null.
QVariantList valuesOf(const QStringList &columns, const Fields &fields)
{
    QVariantList out;
    for (const QString &c : columns)
        out << fields.value(c).trimmed();
    return out;
}

// For example, marks(3) gives "?, ?, ?"; 0 gives an empty string.
QString marks(int n)
{
    QStringList m;
    for (int i = 0; i < n; ++i)
        m << QStringLiteral("?");
    return m.join(QStringLiteral(", "));
}

// For example, {"tel", "email"} gives "tel = ?, email = ?"; callers pair it with valuesOf over the
// same list, so values bind in the same order.
QString sets(const QStringList &columns)
{
    QStringList s;
    for (const QString &c : columns)
        s << c + QStringLiteral(" = ?");
    return s.join(QStringLiteral(", "));
}

// A partner of the company as the set holds its number when the statement runs.
QString ownCompany() { return records::heldUnder(QStringLiteral("factory_id"), records::companyNumberSql()); }

// The company's own partner row by code and kind, with the company's number bound last.
QString ownRow()
{
    // Three placeholders in order: code, kind, then the company number that heldUnder's
    // one-argument form compares with factory_id.
    return QStringLiteral("provider_id = ? AND flag = ? AND ") + records::heldUnder(QStringLiteral("factory_id"));
}

// Deletes the company's partner row of the code and kind and the company's rows of it in `dependents`, behind the
// guards, under the company's number read inside the write (companyInWrite). False when the partner is not the
// company's (or gone): nothing changed.
bool removeOwn(const QSqlDatabase &db, const QList<DeleteGuard> &guards, const QString &code, const QString &kind,
               const QString &dependents)
{
    // Set inside the write from deleteGuarded's answer and returned once the write has run.
    bool deleted = false;
    db::Write(db).run([&] {
        // The number is read inside the transaction, so both deletes compare factory_id with the
        // same number.
        const QString company = records::companyInWrite(db).number;
        // The dependent delete binds the code and then the company number, matching its two
        // placeholders; both deletes run in the one write.
        deleted = deleteGuarded(
            db, guards,
            {{QStringLiteral("DELETE FROM provider WHERE ") + ownRow(), {code, kind, company}},
             {QStringLiteral("DELETE FROM %1 WHERE provider_id = ? AND %2")
                  .arg(dependents, records::heldUnder(QStringLiteral("factory_id"))),
              {code, company}}});
    });
    return deleted;
}

} // namespace

// The order matters: the same list builds the column names of the SQL and, through valuesOf, the
// bound values.
QStringList supplierColumns()
{
    return {"provider_name", "provider_addr", "sj", "cz", "jsfs", "tel", "email", "linkman", "credit_level",
            "distance", "area_code"};
}

QStringList customerColumns()
{
    return {"provider_name", "provider_addr", "sj", "cz", "tel", "email", "linkman", "distance", "area_code", "xb",
            "xlt", "tel2", "tel3", "dq", "cs", "zycd", "bz"};
}

// Only the company's suppliers, ordered by code; the company number is resolved by the statement
// through companyNumberSql.
QList<TreeItem> suppliers(const QSqlDatabase &db)
{
    return items(db,
                 QStringLiteral("SELECT provider_id, provider_name FROM provider WHERE flag = ? AND %1 "
                                "ORDER BY provider_id")
                     .arg(ownCompany()),
                 {kSupplier});
}

// A map without these keys, such as a default Fields, passes empty strings to db::stampOf.
db::RowStamp stampOf(const Fields &loaded)
{
    return db::stampOf(loaded.value(QStringLiteral("row_version")), loaded.value(QStringLiteral("changed_by")));
}

std::optional<Fields> loadSupplier(const QSqlDatabase &db, const QString &code)
{
    // A code of another company's supplier, or of a customer, matches no row and gives nullopt.
    return loadFields(db, supplierColumns(), QStringLiteral("provider_id = ? AND flag = ? AND ") + ownCompany(),
                      {code.trimmed(), kSupplier});
}

SaveResult saveSupplier(const QSqlDatabase &db, const QString &code, const Fields &fields, bool isNew,
                        const db::RowStamp &read)
{
    const QStringList cols = supplierColumns();
    // New path: insertNewRecord is given the code-taken check, the next supplier code and the
    // insert to run for the code it settles on.
    if (isNew) {
        NewRecord kind;
        kind.exists = codeTaken;
        kind.nextCode = [](const QSqlDatabase &) -> std::optional<QString> { return NewProviderId(kSupplier); };
        kind.insert = [&](const QSqlDatabase &d, const QString &c) {
            const records::Company company = records::companyInWrite(d);
            db::exec(d,
                     QStringLiteral("INSERT INTO provider (provider_id, flag, factory_id, %1) VALUES (%2)")
                         .arg(cols.join(QStringLiteral(", ")), marks(int(cols.size()) + 3)),
                     QVariantList{c, kSupplier, company.number} + valuesOf(cols, fields));
        };
        return insertNewRecord(db, code.trimmed(), kind);
    }
    // Change path: the SET text and values come from the same column list, and the row is matched
    // by code, supplier flag and company number, with the stamp read at load time.
    return writeAnswering(db, [&] {
        const records::Company company = records::companyInWrite(db);
        return updateLoaded(db, QStringLiteral("provider"), sets(cols), valuesOf(cols, fields), ownRow(),
                            {code.trimmed(), kSupplier, company.number}, read, code.trimmed());
    });
}

bool removeSupplier(const QSqlDatabase &db, const QString &code)
{
    const QString c = code.trimmed();
    // Besides the partner row, the company's provide_list rows of the supplier are deleted.
    return removeOwn(db, partnerGuards(c, QStringLiteral("该供货商")), c, kSupplier, QStringLiteral("provide_list"));
}

Select suppliedGoods(const QString &supplier)
{
    // One bound value, the trimmed supplier code; the company filter sits in the SQL text through
    // companyNumberSql.
    return {QStringLiteral("SELECT a.price, a.bz, a.provider_id, b.material_id, b.material_name, b.material_no, b.pp, "
                           "b.gg, b.ys, b.material_unit, b.phjg FROM provide_list a, material_list b "
                           "WHERE a.material_id = b.material_id AND a.provider_id = ? AND %1 "
                           "ORDER BY b.material_id")
                .arg(records::heldUnder(QStringLiteral("a.factory_id"), records::companyNumberSql())),
            {supplier.trimmed()}};
}

Select goodsLookup(const QString &text)
{
    // Only the text and the five goods columns are given; the matching itself is done by
    // records::goodsSelect.
    return records::goodsSelect({.text = text,
                        .columns = {QStringLiteral("a.material_id"), QStringLiteral("a.material_name"),
                                    QStringLiteral("a.material_no"), QStringLiteral("a.material_unit"),
                                    QStringLiteral("a.jj")}});
}

void addSuppliedGoods(const QSqlDatabase &db, const QString &supplier, const QString &goods, const db::Decimal &price,
                      const QString &note)
{
    db::Write(db).run([&] {
        // The key binds provider_id, material_id and factory_id in that order, both for the
        // duplicate check and for the first three values of the insert.
        const QVariantList key{supplier.trimmed(), goods.trimmed(), records::companyInWrite(db).number};
        // The check and the insert run in the same write, under the same company number.
        if (anyRow(db,
                   QStringLiteral("SELECT 1 FROM provide_list WHERE provider_id = ? AND material_id = ? AND ")
                       + records::heldUnder(QStringLiteral("factory_id")),
                   key))
            throw db::Refusal(ui::kInfo, QStringLiteral("该编码已经存在，请重新输入"), QStringLiteral("Edit_cl_name"));
        db::exec(db,
                 QStringLiteral("INSERT INTO provide_list (provider_id, material_id, factory_id, price, bz) "
                                "VALUES (?, ?, ?, ?, ?)"),
                 key + QVariantList{price.toVariant(), note.trimmed()});
    });
}

int updateSuppliedGoods(const QSqlDatabase &db, const QString &supplier, const QString &goods,
                        const db::Decimal &price, const QString &note)
{
    // Returns rows affected: 0 when the supplier does not list the goods for the company.
    return writeAnswering(db, [&] {
        const QString company = records::companyInWrite(db).number;
        // Values bind as the SET pair (price, note) and then the WHERE triple (goods, supplier,
        // company).
        return db::exec(db,
                        QStringLiteral("UPDATE provide_list SET price = ?, bz = ? WHERE material_id = ? AND "
                                       "provider_id = ? AND ")
                            + records::heldUnder(QStringLiteral("factory_id")),
                        {price.toVariant(), note.trimmed(), goods.trimmed(), supplier.trimmed(), company})
            .numRowsAffected();
    });
}

int removeSuppliedGoods(const QSqlDatabase &db, const QString &supplier, const QString &goods)
{
    // Also returns rows affected, 0 when nothing of the company matched.
    return writeAnswering(db, [&] {
        const QString company = records::companyInWrite(db).number;
        return db::exec(db,
                        QStringLiteral("DELETE FROM provide_list WHERE material_id = ? AND provider_id = ? AND ")
                            + records::heldUnder(QStringLiteral("factory_id")),
                        {goods.trimmed(), supplier.trimmed(), company})
            .numRowsAffected();
    });
}

QList<TreeItem> customers(const QSqlDatabase &db)
{
    // No company filter here: every company's customers are listed.
    return items(db,
                 QStringLiteral("SELECT provider_id, provider_name FROM provider WHERE flag = ? ORDER BY provider_id"),
                 {kCustomer});
}

std::optional<Fields> loadCustomer(const QSqlDatabase &db, const QString &code)
{
    // factory_name is appended to the list, so the loaded map also holds it; the lookup does not
    // filter by company.
    return loadFields(db, customerColumns() << QStringLiteral("factory_name"),
                      QStringLiteral("provider_id = ? AND flag = ?"), {code.trimmed(), kCustomer});
}

SaveResult saveCustomer(const QSqlDatabase &db, const QString &code, const Fields &fields, bool isNew,
                        const QString &initialPassword, const db::RowStamp &read)
{
    const QStringList cols = customerColumns();
    if (isNew) {
        NewRecord kind;
        kind.exists = codeTaken;
        kind.nextCode = [](const QSqlDatabase &) -> std::optional<QString> { return NewProviderId(kCustomer); };
        kind.insert = [&](const QSqlDatabase &d, const QString &c) {
            const records::Company company = records::companyInWrite(d);
            // Six fixed values come first: code, flag, company number, company name, today's text
            // and the password or null; with the 17 customer columns that makes 23 placeholders.
            db::exec(d,
                     QStringLiteral("INSERT INTO provider (provider_id, flag, factory_id, factory_name, zcsj, password, "
                                    "%1) VALUES (%2)")
                         .arg(cols.join(QStringLiteral(", ")), marks(int(cols.size()) + 6)),
                     QVariantList{c, kCustomer, company.number, company.name.trimmed(), todayText(),
                                  opt(initialPassword)} +
                         valuesOf(cols, fields));
        };
        return insertNewRecord(db, code.trimmed(), kind);
    }
    // The stored password stays: a save of the customer's address must not reset what the customer chose.
    return writeAnswering(db, [&] {
        const records::Company company = records::companyInWrite(db);
        // The SET text adds factory_name and zcsj, bound after the columns with the company name
        // and today's text, and writes tbbz as a literal single space.
        return updateLoaded(db, QStringLiteral("provider"),
                            sets(cols) + QStringLiteral(", factory_name = ?, zcsj = ?, tbbz = ' '"),
                            valuesOf(cols, fields) + QVariantList{company.name.trimmed(), todayText()}, ownRow(),
                            {code.trimmed(), kCustomer, company.number}, read, code.trimmed());
    });
}

bool removeCustomer(const QSqlDatabase &db, const QString &code)
{
    const QString c = code.trimmed();
    QList<DeleteGuard> guards = partnerGuards(c, QStringLiteral("该客户"));
    // Customers get one more guard: a priceforcustom row whose bjry is the customer code refuses
    // the delete.
    guards << DeleteGuard{QStringLiteral("SELECT 1 FROM priceforcustom WHERE bjry = ? LIMIT 1"),
                          {c},
                          db::Refusal(ui::kInfo, QStringLiteral("该客户有采购记录，删除失败！"))};
    // The dependent rows deleted with the customer are those of ygb.
    return removeOwn(db, guards, c, kCustomer, QStringLiteral("ygb"));
}

Select searchCustomers(const QString &code, const QString &name)
{
    // The SQL grows clause by clause, each clause appending its own values, so parameters always
    // follow the placeholders. For example, code "C1" and name "wang" give params {"2", "C1",
    // "C1", pattern of "wang"}.
    QString sql = QStringLiteral("SELECT * FROM provider WHERE flag = ?");
    QVariantList params{kCustomer};
    if (!code.isEmpty()) {
        // The code matches either provider_id or kh exactly, so the code is bound twice.
        sql += QStringLiteral(" AND (provider_id = ? OR kh = ?)");
        params << code << code;
    }
    if (!name.isEmpty()) {
        // The name goes through the dialect's case-insensitive LIKE with a contains-pattern built
        // from the text.
        sql += QStringLiteral(" AND ") + db::dialect::likeCI(QStringLiteral("provider_name"), QStringLiteral("?"));
        params << db::dialect::containsPattern(name);
    }
    sql += QStringLiteral(" ORDER BY provider_id");
    return {sql, params};
}

QString initialPasswordDigest()
{
    // The setting is trimmed before its MD5 hex digest is taken.
    return sys::MD5Hex(sys::initPassword().trimmed());
}

} // namespace masterdata::PartnerStore
