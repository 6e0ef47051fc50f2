// Tables of the bills and stock: store bills and their lines, the movement ledger, part payments, stocktakes,
// price adjustments, the raw-material daily report, lens price ranges of batch bills and replenishment documents.
#include "database/procedures/movement_types.h"
#include "database/schema/builder.h"

// An audit writes a non-blank user id; "unaudited" is NULL only.
#define AUDITED_NOT_BLANK "sh_czybh IS NULL OR length(trim(sh_czybh)) > 0"

namespace schema::build {

QList<Table> billTables()
{
    QList<Table> list;

    list << T("store_bill")
                .id()
                .c("bill_id", Txt(50)).nn()
                .c("flag", Flag).nn().oneOf("1 2 3 4 6 7 8 9 A B C")
                .c("kclx", Txt(2)).nn().oneOf(movement::storeBillCodes())
                .cs("room_id roomout_id", Txt(50))
                .c("provide_id", Txt(30))
                .cs("roomout_bill_id import_bill_id", Txt(50))
                .c("taken_bill_id", Txt(50))
                .c("handle_man", Txt(30))
                .cs("zhaiyao note", Txt(200))
                .c("user_id", Txt(30))
                .c("input_date", BDate).nn()
                .c("total_money", Num).nn().def("0")
                .c("jzflag", Flag).nn().def("'0'")
                .c("jzbfje", Num).nn().def("0")
                .c("wjzbfje", Num).nn().def("0")
                .c("jzdj", Num)
                .c("sh_czybh", Txt(30)).check(AUDITED_NOT_BLANK)
                .c("sh_czymc", Text)
                .c("sh_date", Dt)
                .c("plbz", Flag)
                .c("plclass_id", Txt(2))
                .c("plpzflag", Txt(30))
                .cs("pljsysflag zxjgbz", Flag)
                .c("thkfbh", Txt(50))
                .c("thrkbz", Flag)
                .c("pos_id", Txt(30))
                .c("pos_mac", Txt(50))
                .stamped()
                .unique("bill_id")
                .index("kclx flag input_date")
                .index("room_id")
                .index("provide_id flag")
                .index("import_bill_id")
                .index("taken_bill_id");

    list << T("store_bill_list")
                .id()
                .c("bill_id", Txt(50)).nn()
                .c("material_id", Txt(50)).nn()
                .c("pcbh", Txt(30)).nn().def("''")
                .c("cbhsfs", Txt(2))
                .cs("qj zj", Txt(10))
                .c("amount", Num).nn().def("0")
                .c("unit_price", Num).def("0")
                .c("unit", Txt(30))
                .c("discount", Num)
                .cs("fact_money total_money", Num, "0")
                .c("note", Txt(200))
                .cs("cb_price cb_money", Num)
                .unique("bill_id material_id pcbh")
                .index("material_id");

    list << T("store_bill_list_pchz")
                .id()
                .c("bill_id", Txt(50)).nn()
                .c("material_id", Txt(50)).nn()
                .c("amount", Num).nn().def("0")
                .c("unit_price", Num).def("0")
                .c("unit", Txt(30))
                .c("pcbh", Txt(30)).nn().def("''")
                .c("cbhsfs", Txt(2))
                .c("fact_money", Num).def("0")
                .c("note", Txt(200))
                .cs("p_qjds p_zjds", Txt(10))
                .cs("cb_price cb_money", Num)
                .unique("bill_id material_id");

    // The movement ledger: written only by the stock routine.
    list << T("store_move")
                .id()
                .c("src", Flag).nn().oneOf("S P T A")
                .c("bill_id", Txt(50)).nn().def("''")
                .c("material_id", Txt(50)).nn()
                .c("line_pcbh", Txt(30)).nn().def("''")
                .c("room_id", Txt(50)).nn().def("''")
                .c("pcbh", Txt(30)).nn().def("''")
                .c("qty", Num).nn().def("0")
                .c("cb_price", Num).nn().def("0")
                .c("cb_money", Num).nn().def("0")
                .c("kclx", Txt(2)).nn().oneOf(movement::allCodes())
                .c("move_date", Dt)
                // The date the row counts at in the book-stock reports: its bill's input_date as the header holds it
                // (a date alone or a date-time), the move_date of a cost adjustment; NULL for a row whose bill is
                // gone. Written with the row and brought in line with the header by the recount.
                .c("book_date", BDate)
                // Ledger reads go by goods and room, then posting order; a batch's by goods and batch (its cost is
                // that of its first receipt); a goods' newest movement by goods (its cost once the stock is gone);
                // a line's movements by its bill; the reports by book date.
                .index("material_id room_id pcbh")
                .index("material_id pcbh id")
                .index("material_id id")
                .index("bill_id material_id line_pcbh src")
                .index("room_id material_id")
                .index("book_date");

    // Month-end book stock: the Σ quantity and Σ value of the ledger rows of a goods in a room whose book_date lies
    // in the month or before it, one row per month in which the goods moved there; room_id '' holds the goods over
    // every room. A month without a row has the balance of the goods' latest earlier row. Kept by the stock
    // routine in the posting transaction, so a report's opening balance is one lookup.
    list << T("store_month_end")
                .id()
                .c("material_id", Txt(50)).nn()
                .c("room_id", Txt(50)).nn().def("''")
                .c("month", Txt(7)).nn()
                .c("qty", Num).nn().def("0")
                .c("cb_money", Num).nn().def("0")
                .unique("material_id room_id month")
                .index("room_id month");

    list << T("owe_money_list")
                .id()
                .c("bill_no", Txt(50)).nn()
                .c("provider_id", Txt(30))
                .c("note", Txt(200))
                .c("djflag", Flag).nn().def("'0'")
                .c("date1", Date)
                .c("givepart_money", Num).nn()
                .c("flag", Flag)
                .c("user_id", Txt(30))
                .index("bill_no")
                .index("provider_id flag");

    // Stocktakes.
    list << T("pd_bill")
                .id()
                .c("bill_id", Txt(50)).nn()
                .c("room_id", Txt(50))
                .c("input_date", BDate).nn()
                .cs("zhaiyao note", Txt(200))
                .c("handle_man", Txt(30))
                .c("user_id", Txt(30))
                .c("total_money", Num).nn().def("0")
                .c("sh_czybh", Txt(30)).check(AUDITED_NOT_BLANK)
                .c("sh_czymc", Text)
                .c("sh_date", Dt)
                .stamped()
                .unique("bill_id")
                .index("input_date");

    list << T("pd_bill_list")
                .id()
                .c("bill_id", Txt(50)).nn()
                .c("material_id", Txt(50)).nn()
                .c("pcbh", Txt(30)).nn().def("''")
                .c("cbhsfs", Txt(2))
                .c("dspdsl", Num).nn().def("0")
                .c("dsdnsl", Num).nn().def("0")
                .c("amount", Num).nn().def("0")
                .cs("unit_price fact_money", Num, "0")
                .c("unit", Txt(30))
                .c("note", Txt(200))
                .unique("bill_id material_id pcbh")
                .index("material_id");

    list << T("pd_bill_list_pchz")
                .id()
                .c("bill_id", Txt(50)).nn()
                .c("material_id", Txt(50)).nn()
                .c("pcbh", Txt(30)).nn().def("''")
                .c("cbhsfs", Txt(2))
                .cs("dspdsl dsdnsl amount fact_money unit_price", Num)
                .c("unit", Txt(30))
                .c("note", Txt(200))
                .unique("bill_id material_id");

    // Price adjustments.
    list << T("tj_bill")
                .id()
                .c("bill_id", Txt(50)).nn()
                .c("piwen_id", Txt(30))
                .c("room_id", Txt(50))
                .c("input_date", BDate).nn()
                .cs("zhaiyao note", Txt(200))
                .c("handle_man", Txt(30))
                .c("user_id", Txt(30))
                .c("total_money", Num).nn().def("0")
                .c("sh_czybh", Txt(30)).check(AUDITED_NOT_BLANK)
                .c("sh_czymc", Text)
                .c("sh_date", Dt)
                .stamped()
                .unique("bill_id")
                .index("input_date");

    list << T("tj_bill_list")
                .id()
                .c("bill_id", Txt(50)).nn()
                .c("material_id", Txt(50)).nn()
                .cs("amount tjq_unit_price tjq_money unit_price tjh_money fact_money", Num, "0")
                .c("note", Txt(200))
                .unique("bill_id material_id");

    // Raw-material daily report rows (filled from outside data only).
    list << T("rbb")
                .id()
                .c("class_id", Txt(2))
                .cs("room_id material_id", Txt(50))
                .c("material_name", Text)
                .cs("nyr date1", Date)
                .c("class_name_tmp", Text)
                .cs("nckc bnrk pifa tuichang bnck bnxs lstuihuo store_dbr store_dbc bnxh bnpd nmkc", Num, "0")
                .index("date1 room_id");

    // Price ranges stored with a submitted lens batch bill.
    list << T("jpjgb")
                .id()
                .c("bill_id", Txt(50)).nn()
                .cs("q_begin q_end z_begin z_end dj jj xjjg phjg jylsj sl je zk", Num)
                .index("bill_id");

    // Replenishment documents (no stock movement).
    list << T("buhuo_bill")
                .id()
                .c("bill_id", Txt(50)).nn()
                .c("flag", Flag).nn().oneOf("1 2 3 6 A B")
                .cs("room_id roomout_id roomout_bill_id", Txt(50))
                .c("provide_id", Txt(30))
                .c("handle_man", Txt(30))
                .c("note", Txt(200))
                .c("user_id", Txt(30))
                .c("input_date", BDate).nn()
                .c("jzflag", Flag).nn().def("'0'")
                .cs("jzbfje wjzbfje", Num, "0")
                .cs("total_money jzdj", Num)
                .c("plbz", Flag)
                .c("plclass_id", Txt(2))
                .c("plpzflag", Txt(30))
                .cs("pljsysflag zxjgbz", Flag)
                .c("thkfbh", Txt(50))
                .c("thrkbz", Flag)
                .unique("bill_id")
                .index("flag");

    list << T("buhuo_bill_list")
                .id()
                .c("bill_id", Txt(50)).nn()
                .c("material_id", Txt(50)).nn()
                .cs("qj zj", Txt(10))
                .c("amount", Num).nn().def("0")
                .c("unit_price", Num).def("0")
                .c("unit", Txt(30))
                .c("note", Txt(200))
                .cs("fact_money total_money", Num, "0")
                .c("discount", Num)
                .unique("bill_id material_id");

    return list;
}

} // namespace schema::build
