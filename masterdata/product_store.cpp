/*
 * Holds the SQL for finished products: the class and product tree, a product's record, customers'
 * price histories, agreed prices in priceforcustom, pickers, and a product's stock movements in a
 * room. The price histories are built into per-user work tables (cpbj_mid, clbj_mid) and then
 * opened into grids. Each fill function rebuilds the user's rows in one write, keeping only the
 * rows where the unit price changes. The matching open function reads those rows back by czybh, so
 * it must run after the fill. Dates go to SQL as yyyy-MM-dd text through iso.
 */
#include "masterdata/product_store.h"
#include "masterdata/record_delete.h"
#include "masterdata/record_save.h"
#include "database/records/goods_search.h"
#include "database/schema/schema.h"

#include "platform/db/db.h"
#include "platform/db/write.h"
#include "platform/grid/dataset.h"
#include "platform/ui/ui.h"

namespace masterdata::products {

using db::Decimal;
using db::dialect::containsPattern;
using db::dialect::likeCI;

namespace {
// Dates are bound as yyyy-MM-dd text, the one form every query and insert here uses.
QString iso(const QDate &d) { return d.toString(QStringLiteral("yyyy-MM-dd")); }
} // namespace

QList<ProductClass> classTree(const QSqlDatabase &db)
{
    QList<ProductClass> out;
    // Classes come from one query, then each class's products from one more query per class. A
    // class with no products stays in the list with an empty product list.
    db::Query c(db, QStringLiteral("SELECT class_id, class_name FROM product_class ORDER BY class_id"));
    c.exec();
    while (c.next())
        out << ProductClass{c.value(0).toString(), c.value(1).toString(), {}};
    for (ProductClass &pc : out) {
        db::Query p(db, QStringLiteral("SELECT product_id, product_name FROM product WHERE class_id = ? "
                                       "ORDER BY product_id"));
        p.add(pc.id);
        p.exec();
        while (p.next())
            pc.products << TreeItem{p.value(0).toString(), p.value(1).toString()};
    }
    return out;
}

std::optional<Product> load(const QSqlDatabase &db, const QString &code)
{
    // Because of the inner join with product_class, a product whose class_id has no class row
    // loads as nullopt, the same as a missing code.
    db::Query q(db, QStringLiteral("SELECT a.product_id, a.product_name, a.class_id, b.class_name, a.product_class, "
                                   "a.product_unit, a.scale, a.nckc, a.bnpd FROM product a "
                                   "JOIN product_class b ON a.class_id = b.class_id WHERE a.product_id = ?"));
    q.add(code);
    q.exec();
    if (!q.next())
        return std::nullopt;
    // NULL numbers become empty text rather than a formatted zero, so blank fields stay blank in
    // the form.
    auto num = [&](int i) { return q.value(i).isNull() ? QString() : db::fmtNum(q.value(i)); };
    return Product{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                   q.value(4).toString(), q.value(5).toString(), num(6), num(7), num(8)};
}

bool exists(const QSqlDatabase &db, const QString &code)
{
    // Only the validity of the result is tested, not the 1 it selects.
    return db::scalar(db, QStringLiteral("SELECT 1 FROM product WHERE product_id = ?"), {code}).isValid();
}

namespace {
void checkTexts(const Product &p)
{
    // Only the code and the unit are checked here; the name and model go to the database as given.
    refuseLongTexts(QStringLiteral("product"), {{QStringLiteral("product_id"), QStringLiteral("产品编码"), p.code},
                                                {QStringLiteral("product_unit"), QStringLiteral("单位"), p.unit}},
                    QString());
}
} // namespace

void insert(const QSqlDatabase &db, const Product &p)
{
    checkTexts(p);
    // Testing and inserting inside the same write keeps the duplicate check and the insert in one
    // transaction.
    db::Write(db).run([&] {
        // The code is stored trimmed, so the duplicate test looks for the trimmed code.
        if (exists(db, p.code))
            throw db::Refusal(ui::kInfo, QStringLiteral("该产品编码已经存在，请重新输入"), QStringLiteral("Edit_cpid"));
        db::exec(db,
                 QStringLiteral("INSERT INTO product (product_id, product_name, class_id, product_class, "
                                "product_unit, scale) VALUES (?, ?, ?, ?, ?, ?)"),
                 {p.code, p.name, p.classId, p.model, p.unit, Decimal::fromVariant(p.scale).toVariant()});
    });
}

void update(const QSqlDatabase &db, const Product &p)
{
    checkTexts(p);
    db::Write(db).run([&] {
        // A code with no product row updates nothing, and no row count is read here.
        db::exec(db,
                 QStringLiteral("UPDATE product SET product_name = ?, class_id = ?, product_class = ?, "
                                "product_unit = ?, scale = ? WHERE product_id = ?"),
                 {p.name, p.classId, p.model, p.unit, Decimal::fromVariant(p.scale).toVariant(), p.code});
    });
}

void remove(const QSqlDatabase &db, const QString &code)
{
    const QString info = ui::kInfo;
    const QVariantList p{code};
    // Each guard pairs an existence query with the refusal to raise. The deletes remove the
    // product row and then its product_conf rows, which is the step order the store's header
    // lists.
    deleteGuarded(db,
                  {{QStringLiteral("SELECT 1 FROM product_finish WHERE product_id = ? LIMIT 1"), p,
                    db::Refusal(info, QStringLiteral("该产品有生产记录，删除失败！"))},
                   {QStringLiteral("SELECT 1 FROM sell_bill_list WHERE product_id = ? LIMIT 1"), p,
                    db::Refusal(info, QStringLiteral("该产品有销售记录，删除失败！"))}},
                  {{QStringLiteral("DELETE FROM product WHERE product_id = ?"), p},
                   {QStringLiteral("DELETE FROM product_conf WHERE product_id = ?"), p}});
}

QStringList customerEntries(const QSqlDatabase &db)
{
    // Customers are the provider rows with flag '2'. Each entry is "id|name", the form the
    // windows' combos split back into a code.
    db::Query q(db, QStringLiteral("SELECT provider_id, provider_name FROM provider WHERE flag = '2' "
                                   "ORDER BY provider_id"));
    q.exec();
    QStringList out;
    while (q.next())
        out << q.value(0).toString() + QLatin1Char('|') + q.value(1).toString();
    return out;
}

namespace {

// Runs a history statement and inserts each row whose unit price differs from the one before (starting from 0).
void fillHistory(const QSqlDatabase &db, const QString &table, const QString &user, const QString &select,
                 const QVariantList &params, const QStringList &columns)
{
    // step records which statement failed. It is 0 while the user's old rows are being emptied,
    // and 1 from the select onward, covering the inserts and anything else that fails before the
    // write ends.
    int step = 0;
    try {
        db::Write(db).run([&] {
            db::exec(db, QStringLiteral("DELETE FROM %1 WHERE czybh = ?").arg(table), {user});
            step = 1;
            db::Query q(db, select);
            for (const QVariant &v : params)
                q.add(v);
            q.exec();
            // columns names the select's output columns by position, so the unit price is read at
            // the index it has in that list.
            const int priceAt = columns.indexOf(QStringLiteral("unit_price"));
            // The VALUES list has one placeholder for czybh plus one per column. Nine columns give
            // "?" followed by ", ?" nine times, which makes ten placeholders.
            const QString insert = QStringLiteral("INSERT INTO %1 (czybh, %2) VALUES (?%3)")
                                       .arg(table, columns.join(QStringLiteral(", ")),
                                            QStringLiteral(", ?").repeated(columns.size()));
            // A default Decimal is the zero the first price is compared with. Prices 5, 5, 6, 5
            // store three rows (5, 6, 5). A first price of 0 stores nothing until the price
            // changes.
            Decimal last;
            while (q.next()) {
                const Decimal price = Decimal::fromVariant(q.value(priceAt));
                if (price == last)
                    continue;
                QVariantList values{user};
                // Values are copied by position, so the select must list its columns in the same
                // order as columns.
                for (int i = 0; i < columns.size(); ++i)
                    values << q.value(i);
                db::exec(db, insert, values);
                last = price;
            }
        });
    } catch (const db::Error &e) {
        // A lost answer of the COMMIT is no failure of a step: the rows may be stored.
        if (e.kind() == db::ErrorKind::CommitUnknown)
            throw;
        // Every other db::Error becomes a StepError carrying the step reached and the database's
        // text.
        throw StepError{step, e.text()};
    }
}

} // namespace

void fillProductPrices(const QSqlDatabase &db, const QString &user, const QString &product, const QString &customer)
{
    // Only sell_bill rows with flag '1' count, and the literal fills flagtmp. Ordering by date,
    // bill and line id makes "the price before" the previous sale in time.
    fillHistory(db, QStringLiteral("cpbj_mid"), user,
                QStringLiteral("SELECT a.bill_no, a.date1, a.provider_id, a.total_money, a.fact_money, a.handle_man, "
                               "a.note, a.flag, b.provider_name, '销售', c.product_id, c.room_id, c.unit_price, "
                               "c.discount, d.product_name FROM sell_bill a "
                               "JOIN provider b ON a.provider_id = b.provider_id "
                               "JOIN sell_bill_list c ON a.bill_no = c.bill_no "
                               "JOIN product d ON c.product_id = d.product_id "
                               "WHERE a.flag = '1' AND c.product_id = ? AND a.provider_id = ? "
                               "ORDER BY a.date1, a.bill_no, c.id"),
                {product, customer},
                {"bill_no", "date1", "provider_id", "total_money", "fact_money", "handle_man", "note", "flag",
                 "provider_name", "flagtmp", "product_id", "room_id", "unit_price", "discount", "product_name"});
}

void openProductPrices(grid::Dataset *ds, const QSqlDatabase &db, const QString &user)
{
    ds->open(db, QStringLiteral("SELECT * FROM cpbj_mid WHERE czybh = ? ORDER BY id"), {user});
}

void fillGoodsPrices(const QSqlDatabase &db, const QString &user, const QString &goods, const QString &customer)
{
    // Only store_bill rows with flag '4' are taken. The LEFT JOIN keeps lines whose goods code has
    // no material_list row; such lines get a NULL name.
    fillHistory(db, QStringLiteral("clbj_mid"), user,
                QStringLiteral("SELECT a.bill_id, a.input_date, e.material_id, f.material_name, a.provide_id, "
                               "d.provider_name, '销售', e.unit_price, a.handle_man FROM store_bill a "
                               "JOIN provider d ON a.provide_id = d.provider_id "
                               "JOIN store_bill_list e ON a.bill_id = e.bill_id "
                               "LEFT JOIN material_list f ON e.material_id = f.material_id "
                               "WHERE e.material_id = ? AND a.provide_id = ? AND a.flag = '4' "
                               "ORDER BY a.input_date, a.bill_id, e.id"),
                {goods, customer},
                {"bill_id", "input_date", "material_id", "material_name", "provide_id", "provider_name", "flagtmp",
                 "unit_price", "handle_man"});
}

void openGoodsPrices(grid::Dataset *ds, const QSqlDatabase &db, const QString &user)
{
    ds->open(db, QStringLiteral("SELECT * FROM clbj_mid WHERE czybh = ? ORDER BY id"), {user});
}

void openAgreedPrices(grid::Dataset *ds, const QSqlDatabase &db, const QString &customer, const QString &product,
                      const QString &goods)
{
    // The customer test always comes first, and one of three code tests is appended after the AND.
    QString sql = QStringLiteral("SELECT a.*, CASE WHEN a.clfl = '0' THEN '原材料' WHEN a.clfl = '1' THEN '产品' END "
                                 "AS clfltmp, b.provider_name FROM priceforcustom a "
                                 "JOIN provider b ON a.bjry = b.provider_id WHERE b.provider_id = ? AND ");
    QVariantList params{customer};
    // With both codes, a row matching either code is listed and clfl is not tested. With only the
    // goods code, rows must have clfl '0'. Otherwise rows must have clfl '1' and the product code,
    // which may be empty.
    if (!product.isEmpty() && !goods.isEmpty()) {
        sql += QStringLiteral("(a.product_id = ? OR a.product_id = ?)");
        params << product << goods;
    } else if (!goods.isEmpty()) {
        sql += QStringLiteral("a.clfl = '0' AND a.product_id = ?");
        params << goods;
    } else {
        sql += QStringLiteral("a.clfl = '1' AND a.product_id = ?");
        params << product;
    }
    ds->open(db, sql + QStringLiteral(" ORDER BY a.id"), params);
}

void addAgreedPrice(const QSqlDatabase &db, const AgreedPrice &p)
{
    db::Write(db).run([&] {
        db::exec(db,
                 QStringLiteral("INSERT INTO priceforcustom (product_id, product_name, bjry, note, date1, clfl, "
                                "unit_price) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                 {p.code, p.name, p.customer, p.note, iso(p.date), p.clfl, Decimal::fromVariant(p.price).toVariant()});
    });
}

void removeAgreedPrice(const QSqlDatabase &db, qlonglong id)
{
    db::Write(db).run([&] { db::exec(db, QStringLiteral("DELETE FROM priceforcustom WHERE id = ?"), {id}); });
}

void openProductPicker(grid::Dataset *ds, const QSqlDatabase &db, const QString &text, bool byCodeToo)
{
    // The trimmed text becomes a contains pattern matched case-insensitively. With byCodeToo the
    // same pattern is bound a second time, for the code.
    const QString p = containsPattern(text.trimmed());
    QString where = likeCI(QStringLiteral("product_name"), QStringLiteral("?"));
    QVariantList params{p};
    if (byCodeToo) {
        where += QStringLiteral(" OR ") + likeCI(QStringLiteral("product_id"), QStringLiteral("?"));
        params << p;
    }
    ds->open(db, QStringLiteral("SELECT product_id, product_name FROM product WHERE ") + where
                     + QStringLiteral(" ORDER BY product_id"),
             params);
}

void openGoodsPicker(grid::Dataset *ds, const QSqlDatabase &db, const QString &text)
{
    // Only names are searched, and only code and name are returned, the two columns the pickers
    // show.
    records::openGoodsSearch(ds, db,
                    {.text = text,
                     .match = records::GoodsSearch::Match::Name,
                     .columns = {QStringLiteral("a.material_id"), QStringLiteral("a.material_name")}});
}

void openLedgerLines(grid::Dataset *ds, const QSqlDatabase &db, const QString &product, const QString &room,
                     const QDate &from, const QDate &to)
{
    // Both ends of the date range are inclusive. The inner joins drop bill lines whose product,
    // room, bill or provider row is missing. A bill flag other than 0, 1 or 2 leaves flagtmp NULL.
    ds->open(db,
             QStringLiteral("SELECT a.*, b.product_name, c.room_name, d.date1, e.provider_name, "
                            "CASE WHEN d.flag = '0' THEN '入库' WHEN d.flag = '1' THEN '销售' "
                            "WHEN d.flag = '2' THEN '退货' END AS flagtmp FROM sell_bill_list a "
                            "JOIN product b ON a.product_id = b.product_id JOIN storeroom c ON a.room_id = c.room_id "
                            "JOIN sell_bill d ON a.bill_no = d.bill_no JOIN provider e ON d.provider_id = e.provider_id "
                            "WHERE b.product_id = ? AND a.room_id = ? AND d.date1 >= ? AND d.date1 <= ? "
                            "ORDER BY d.date1, a.bill_no, a.id"),
             {product, room, iso(from), iso(to)});
}

void openProduction(grid::Dataset *ds, const QSqlDatabase &db, const QString &product, const QString &room,
                    const QDate &from, const QDate &to)
{
    // The product and room names are aliased to cpname and kfname, the field names the production
    // grid's columns use.
    ds->open(db,
             QStringLiteral("SELECT a.*, b.product_name AS cpname, c.room_name AS kfname FROM product_finish a "
                            "JOIN product b ON a.product_id = b.product_id JOIN storeroom c ON a.room_id = c.room_id "
                            "WHERE a.product_id = ? AND a.room_id = ? AND a.produce_date >= ? AND a.produce_date <= ? "
                            "ORDER BY a.produce_date, a.id"),
             {product, room, iso(from), iso(to)});
}

Decimal StockAsOf::stock() const
{
    // Missing movements count as 0, and returns add back to the stock. With nckc 10, produced 5,
    // in 3, sold 7, returned 1 and bnpd 2, the stock is 10 + 5 + 3 - 7 + 1 + 2 = 14.
    return nckc + produced.value_or(Decimal()) + in.value_or(Decimal()) - sold.value_or(Decimal())
        + returned.value_or(Decimal()) + bnpd;
}

StockAsOf stockAsOf(const QSqlDatabase &db, const QString &product, const QString &room, const QDate &day)
{
    StockAsOf s;
    {
        // Without a product_room row, hasRoomRow stays false and nckc and bnpd keep their default
        // values.
        db::Query q(db, QStringLiteral("SELECT nckc, bnpd FROM product_room WHERE product_id = ? AND room_id = ?"));
        q.add(product).add(room);
        q.exec();
        if (q.next()) {
            s.hasRoomRow = true;
            s.nckc = Decimal::fromVariant(q.value(0));
            s.bnpd = Decimal::fromVariant(q.value(1));
        }
    }
    // GROUP BY product_id makes a product with no matching lines return no row at all instead of
    // one NULL sum. That is how nullopt tells "no rows up to the day" apart from a zero total.
    auto moved = [&](const char *flag) -> std::optional<Decimal> {
        db::Query q(db, QStringLiteral("SELECT SUM(amount) FROM sell_bill_list WHERE bill_no IN (SELECT bill_no FROM "
                                       "sell_bill WHERE flag = ? AND date1 <= ?) AND room_id = ? AND product_id = ? "
                                       "GROUP BY product_id"));
        // Values are bound in placeholder order: bill flag, day, room, product. The day is
        // inclusive and there is no start date, so the sum covers every bill up to and including
        // that day.
        q.add(QString::fromLatin1(flag)).add(iso(day)).add(room).add(product);
        q.exec();
        if (!q.next())
            return std::nullopt;
        return Decimal::fromVariant(q.value(0));
    };
    s.in = moved("0");
    s.sold = moved("1");
    s.returned = moved("2");
    // Production is summed the same way, and the same GROUP BY leaves produced as nullopt when no
    // record exists up to the day.
    db::Query q(db, QStringLiteral("SELECT SUM(amount) FROM product_finish WHERE product_id = ? AND room_id = ? "
                                   "AND produce_date <= ? GROUP BY product_id"));
    q.add(product).add(room).add(iso(day));
    q.exec();
    if (q.next())
        s.produced = Decimal::fromVariant(q.value(0));
    return s;
}

} // namespace masterdata::products
