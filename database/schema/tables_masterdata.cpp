// Tables of the master data: categories, goods and stock rows, partners, rooms, lens varieties and ranges, finished
// products, department registers.
#include "database/schema/builder.h"

namespace schema::build {

// Builds the master-data tables as Table definitions, one builder chain on a T per table, appended
// in the order they are to be created. A table keyed by a natural code names it through pk and
// marks that column not null, while a table with no such code gets the id surrogate key. Composite
// keys (provide_list, provider_jppz, product_conf, product_room) turn a repeated pairing into a
// constraint error rather than a second row. The running totals current_num and kc_money start at
// 0 on material_list and material_list_room, so a new goods or stock row opens with an empty
// balance.
QList<Table> masterdataTables()
{
    QList<Table> list;

    // Keyed by a two-character class_id, the same Txt(2) size class_id has in material_list and
    // material_list_room, so any code stored here fits there.
    list << T("material_class")
                .c("class_id", Txt(2)).nn()
                .cs("class_name class_note", Text)
                .pk("class_id");

    // One row per goods, keyed by material_id. spsx is limited to '0'…'4' and cbhsfs to '-1', '0',
    // '1', '2', but neither column is not null, so a NULL passes both checks. The tmcode index
    // serves lookups by that column.
    list << T("material_list")
                .c("material_id", Txt(50)).nn()
                .cs("material_name material_no", Text)
                .cs("warn_num warn_num_top", Num)
                .c("class_id", Txt(2))
                .c("class_name", Text)
                .c("avg_price", Num).def("0")
                .c("material_unit", Txt(30))
                .c("date1", Date)
                .cs("pp pz gg ys cd zzs jxfs", Text)
                .cs("jj sj bzpfj", Num, "0")
                .c("tmcode", Txt(50))
                .c("spsx", Flag).oneOf("0 1 2 3 4")
                .c("cbhsfs", Txt(2)).oneOf("-1 0 1 2")
                .c("bz", Text)
                .c("current_num", Num).def("0")
                .c("sh", Text)
                .c("kuangjia", Flag)
                .cs("p_qjds p_zjds", Txt(10))
                .cs("zdsj xjjg phjg jylsj", Num, "0")
                .stamped()
                // Σ kc_money of the goods' stock rows, kept by the stock routine beside current_num (Σ current_num),
                // so a post reads only the rows it moves.
                .c("kc_money", Num).def("0")
                .pk("material_id")
                .index("class_id")
                .index("tmcode");

    // Stock on hand per room, goods and batch: a cache of the movement ledger store_move.
    list << T("material_list_room")
                .id()
                .c("room_id", Txt(50)).nn()
                .c("material_id", Txt(50)).nn()
                .c("pcbh", Txt(30)).nn().def("''")
                .c("cbhsfs", Txt(2))
                .c("current_num", Num).nn().def("0")
                .c("kc_money", Num).nn().def("0")
                .c("cb_price", Num).nn().def("0")
                .cs("material_name material_no", Text)
                .c("material_unit", Txt(30))
                .c("class_id", Txt(2))
                .c("class_name", Text)
                .cs("nckc bnrk tuichang pifa bnck bnxs lstuihuo store_dbr store_dbc bnpd thz bnxh nmkc nmkcje", Num, "0")
                .unique("room_id material_id pcbh")
                // A goods' rows, and those of one of its batches (every room's row of a batch carries its cost).
                .index("material_id pcbh")
                // The rows that hold stock or value, by room and batch: a sale of a batch goods reads the room's
                // first ones in batch order (first in, first out).
                .partialIndex("ix_material_list_room_held", "material_id room_id pcbh",
                              "current_num <> 0 OR kc_money <> 0");

    // Keyed by provider_id. flag is required and indexed, as is factory_id, so listings by either
    // read an index. password is an Md5 column of 32 hex digits.
    list << T("provider")
                .c("provider_id", Txt(30)).nn()
                .c("flag", Flag).nn()
                .c("provider_name", Text)
                .c("factory_id", Txt(5))
                .cs("factory_name provider_addr linkman tel email sj cz area_code distance credit_level jsfs xb xlt "
                    "tel2 tel3 dq cs zycd",
                    Text)
                .c("zcsj", Date)
                .c("password", Md5)
                .c("bz", Text)
                .c("tbbz", Txt(10))
                .c("kh", Txt(50))
                .stamped()
                .pk("provider_id")
                .index("flag")
                .index("factory_id");

    // factory_id defaults to '' rather than NULL because it is part of the composite primary key.
    // A row inserted without it takes '', and a second such row for the same provider and goods is
    // refused.
    list << T("provide_list")
                .c("provider_id", Txt(30)).nn()
                .c("material_id", Txt(50)).nn()
                .c("factory_id", Txt(5)).nn().def("''")
                .c("price", Num).def("0")
                .c("bz", Text)
                .pk("provider_id material_id factory_id");

    // Keyed by room_id at Txt(50), the size room_id has in every stock and bill table.
    list << T("storeroom")
                .c("room_id", Txt(50)).nn()
                .c("room_name", Text)
                .c("lxbh", Txt(10))
                .c("manager", Text)
                .stamped()
                .pk("room_id");

    // Only the id is unique, so the same provider_id and factory_id pair may be stored more than
    // once; the index serves lookups by that pair.
    list << T("ygb")
                .id()
                .c("provider_id", Txt(30))
                .c("factory_id", Txt(5))
                .index("provider_id factory_id");

    // The key spans class_id, provider_id and jppz_id, so the same jppz_id may recur under another
    // class or provider.
    list << T("provider_jppz")
                .c("class_id", Txt(2)).nn()
                .c("provider_id", Txt(30)).nn()
                .c("jppz_id", Txt(30)).nn()
                .c("jppz_name", Text)
                .pk("class_id provider_id jppz_id");

    // Nothing here is unique, so one provider, class and jppz_id may hold many range rows; the
    // index is on the same three columns provider_jppz is keyed by.
    list << T("provider_jpfwb")
                .id()
                .c("provider_id", Txt(30))
                .c("class_id", Txt(2))
                .c("jppz_id", Txt(30))
                .c("jppz_name", Text)
                .cs("q_begin q_end z_begin z_end jj", Num)
                .cs("xjjg phjg jylsj", Num, "0")
                .c("jsys", Txt(10))
                .c("note", Text)
                .index("provider_id class_id jppz_id");

    // Finished products.
    list << T("product")
                .c("product_id", Txt(50)).nn()
                .c("product_name", Text)
                .c("class_id", Txt(10))
                .c("product_class", Text)
                .c("product_unit", Txt(30))
                .cs("scale nckc bnpd", Num)
                .pk("product_id");

    // class_id is Txt(10), matching product.class_id, not the Txt(2) of material_class.
    list << T("product_class")
                .c("class_id", Txt(10)).nn()
                .c("class_name", Text)
                .pk("class_id");

    // One row per product and material pair; the composite key refuses the same pairing twice.
    list << T("product_conf")
                .c("product_id", Txt(50)).nn()
                .c("material_id", Txt(50)).nn()
                .pk("product_id material_id");

    // Unlike product's own nckc and bnpd, these default to 0, so a new product-room row starts
    // with zero balances.
    list << T("product_room")
                .c("product_id", Txt(50)).nn()
                .c("room_id", Txt(50)).nn()
                .cs("nckc bnpd", Num, "0")
                .pk("product_id room_id");

    // Only the id key; it has no index, so every read scans the table.
    list << T("product_finish")
                .id()
                .cs("bill_no product_id room_id roomout_id", Txt(50))
                .c("amount", Num)
                .c("produce_date", Date);

    // bill_no is indexed but not unique, so two headers may carry the same number.
    list << T("sell_bill")
                .id()
                .c("bill_no", Txt(50))
                .c("date1", Date)
                .c("provider_id", Txt(30))
                .cs("total_money fact_money", Num)
                .c("handle_man", Txt(30))
                .c("note", Text)
                .c("flag", Flag)
                .index("bill_no");

    // Lines reach their header through the bill_no index and their product through the product_id
    // index.
    list << T("sell_bill_list")
                .id()
                .cs("bill_no product_id room_id", Txt(50))
                .cs("amount unit_price discount", Num)
                .index("bill_no")
                .index("product_id");

    // No index beyond the id, so reads by product scan the table.
    list << T("priceforcustom")
                .id()
                .c("product_id", Txt(50))
                .c("product_name", Text)
                .c("bjry", Txt(30))
                .c("note", Text)
                .c("date1", Date)
                .c("clfl", Flag)
                .c("unit_price", Num);

    // Only the id key; rows by provider or date are found by a scan.
    list << T("stock_money_list")
                .id()
                .c("provider_id", Txt(30))
                .cs("owe_money giveback_money", Num)
                .c("date1", Date)
                .c("leav_money", Num)
                .c("flag", Flag)
                .c("note", Text);

    // Department registers.
    list << T("sxjglb")
                .id()
                .c("factory_id", Txt(30))
                .cs("factory_name linkman tel", Text)
                .c("syflag", Flag)
                .c("note", Text);

    // pjh is unique, but the column may be NULL, and both engines let several rows hold NULL under
    // a UNIQUE constraint.
    list << T("bmlllsb")
                .id()
                .c("pjh", Txt(30))
                .c("bumenid", Txt(30))
                .c("bumenmc", Text)
                .c("fybh", Txt(30))
                .c("fymc", Text)
                .c("je", Num)
                .c("date1", Date)
                .c("opername", Text)
                .c("ztbh", Txt(30))
                .c("ztmc", Text)
                .unique("pjh")
                .index("date1");

    // Keyed by bumenid, the Txt(30) code bmlllsb stores beside its name.
    list << T("bumen")
                .c("bumenid", Txt(30)).nn()
                .c("bumenmc", Text)
                .pk("bumenid");

    // Keyed by fybh at Txt(30), the size bmlllsb gives the same column.
    list << T("fymxflb")
                .c("fybh", Txt(30)).nn()
                .c("fymc", Text)
                .c("fyflbh", Txt(10))
                .pk("fybh");

    // Keyed by ztbh at Txt(30), as bmlllsb stores it.
    list << T("ztb")
                .c("ztbh", Txt(30)).nn()
                .c("ztmc", Text)
                .pk("ztbh");

    return list;
}

} // namespace schema::build
