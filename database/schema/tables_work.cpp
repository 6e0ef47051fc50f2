// Work tables (lens grids, goods lists, picker lists, price histories), report result tables and the period
// report work tables. Every one has an id for ordering and in-place edits.
#include "database/schema/builder.h"

#include <QHash>

namespace schema::build {

namespace {

// Lens grid rows; the order side has the cells of cylinder 0.00 … 2.00 only.
T lensGrid(const char *name, bool wide)
{
    // Every grid carries the nine cells s0000…s0200, and jsds is its only required column.
    T t(name);
    t.id()
        .c("room_id", Txt(50))
        .c("userid", Txt(30))
        .c("winid", Text)
        .c("bill_id", Txt(50))
        .c("jsds", Txt(10)).nn()
        .cs("s0000 s0025 s0050 s0075 s0100 s0125 s0150 s0175 s0200", Text);
    // Only jptypetmp passes true, giving it 17 cell columns against the nine of buhuo_jptypetmp.
    if (wide)
        t.cs("s0225 s0250 s0275 s0300 s0325 s0350 s0375 s0400", Text);
    // Returned by value as a T, so workTables can chain more columns and indexes onto it, as it
    // does with bill_version.
    return t;
}

T priceRanges(const char *name)
{
    T t(name);
    // Every range and price column is a nullable number with no default. The caller adds the
    // indexes, since the two users of this helper index differently.
    t.id()
        .c("bill_id", Txt(50))
        .c("room_id", Txt(50))
        .c("userid", Txt(30))
        .c("winid", Text)
        .cs("q_begin q_end z_begin z_end sl jj je xjjg phjg jylsj dj zk", Num)
        .c("bz", Text);
    return t;
}

T goodsList(const char *name)
{
    T t(name);
    // qiu and zhu are Txt(10), while the other values, including shuliang and danjia, are free
    // Text.
    t.id()
        .c("room_id", Txt(50))
        .c("userid", Txt(30))
        .c("winid", Text)
        .c("bill_id", Txt(50))
        .cs("jjxh kuangjia", Text)
        .c("kuangjiabh", Flag)
        .cs("yanse sehao", Text)
        .cs("qiu zhu", Txt(10))
        .cs("dushu caizhi gg shuliang danjia dj xjjg phjg jylsj danwei note", Text)
        .c("material_id", Txt(50))
        .cs("pinpaibh pinpaimc chpbh chpmc", Text);
    return t;
}

// The goods columns of the picker's search list and chosen list (material_id … note).
T &pickerGoods(T &t)
{
    // Returns the T it was given, so callers keep chaining. It is called after each caller's own
    // leading columns, so the goods columns follow them in table order.
    return t.c("material_id", Txt(50))
        .cs("material_name material_no class_name pp pz gg ys", Text)
        .c("class_id", Txt(2))
        .c("material_unit", Txt(30))
        .c("sehao", Text)
        .cs("p_qjds p_zjds", Txt(10))
        .c("current_num", Num)
        .cs("jj xjjg phjg jylsj", Num)
        .c("note", Text);
}

// Column types of the report result tables: codes and names are text (sizes as the catalogue gives them),
// quantities, prices, money and rates are num.
Ty repType(const QString &column)
{
    static const QHash<QString, Ty> text = {
        {"material_id", Txt(50)}, {"bill_id", Txt(50)},    {"room_id", Txt(50)},   {"provide_id", Txt(30)},
        {"ywy_id", Txt(30)},      {"class_id", Txt(2)},    {"unit", Txt(30)},      {"material_unit", Txt(30)},
        {"pcbh", Txt(30)},        {"flag", Flag},          {"input_date", Dt},     {"nd", Txt(4)},
        {"bill_type", Text},      {"room_name", Text},     {"provide_name", Text}, {"ywy_name", Text},
        {"material_name", Text},  {"material_no", Text},   {"user_name", Text},
    };
    static const QStringList num = words(
        "amount unit_price yuanshi_price discount shuilv fact_money shuie jiashuihe cb_price xs_cbmoney xs_mlmoney "
        "xs_mlv xs_amount xs_money jh_amount jh_money jh_shui y1_money y2_money y3_money y4_money y5_money y6_money "
        "y7_money y8_money y9_money y10_money y11_money y12_money heji_money xsth_money xs_jinge money current_num "
        "sq_amount sq_money bqr_amount bqr_money bqr_cbj bqc_amount bqc_money bqc_cbj qm_amount qm_money qm_cbj "
        "qm_hsamount");
    // The text map is searched before the num list, so a name in both would take its text type.
    // input_date is Dt here, a date-time.
    const auto it = text.find(column);
    if (it != text.end())
        return *it;
    if (num.contains(column))
        return Num;
    // A column named in result() that is in neither list stops the schema build. For example,
    // "qty" throws "schema: no type for result column qty" instead of falling back to some default
    // type.
    throw std::logic_error("schema: no type for result column " + column.toStdString());
}

// A result table: czybh, id, then the columns in display order.
Table result(const char *name, const char *columns, bool idLast = false)
{
    T t(name);
    // By default czybh (not null) and id come before the listed columns; idLast moves both after
    // them.
    if (!idLast)
        t.c("czybh", Txt(30)).nn().id();
    for (const QString &c : words(columns))
        t.c(c.toUtf8().constData(), repType(c));
    if (idLast)
        t.c("czybh", Txt(30)).nn().id();
    // The (czybh, id) index lets a report read one operator's rows in insertion order. scratch
    // sets the Table flag that the schema header describes.
    t.index("czybh id").scratch();
    return t;
}

// Drill-down rows of one bill and goods.
const char *const kDetail =
    "flag bill_id bill_type input_date room_id room_name provide_id provide_name ywy_id ywy_name material_id "
    "material_name material_no class_id unit amount unit_price yuanshi_price discount shuilv fact_money shuie "
    "jiashuihe cb_price xs_cbmoney xs_mlmoney xs_mlv";

Table periodTable(const char *name, const char *periodColumn, Ty periodType)
{
    T t(name);
    t.id()
        .c("room_id", Txt(50))
        .c("class_id", Txt(2))
        .c("material_id", Txt(50))
        .c("material_name", Text)
        .c(periodColumn, periodType)
        .cs("nckc bnrk pifa tuichang bnck bnxs lstuihuo store_dbr store_dbc bnpd bnxh thz nmkc", Num, "0");
    // periodColumn differs per table, so the unique key is built as a space-separated list. For
    // ybbtmp this gives "room_id ny material_id": one row per room, month column and goods.
    const QByteArray key = QByteArray("room_id ") + periodColumn + " material_id";
    t.unique(key.constData());
    return t;
}

} // namespace

QList<Table> workTables()
{
    QList<Table> list;

    // bill_version: the stamp of the stored batch bill the rows were read from or last written to.
    list << lensGrid("jptypetmp", true).c("bill_version", Int).index("room_id userid").index("bill_id");
    list << lensGrid("buhuo_jptypetmp", false).index("bill_id");
    list << priceRanges("jpjgtmp").index("room_id userid");
    list << priceRanges("buhuo_jpjgtmp").index("bill_id");
    list << goodsList("jjtypetmp").c("bill_version", Int).index("room_id userid").index("bill_id");
    list << goodsList("buhuo_jjtypetmp").index("bill_id room_id");

    {
        T t("material_query");
        t.id().c("room_id", Txt(50)).c("userid", Txt(30)).c("winid", Text);
        // selflag is an integer, required, defaulting to 0, and its check admits only 0 and 1.
        pickerGoods(t).c("selflag", Int).nn().def("0").oneOf({0, 1}).index("room_id userid");
        list << t;
    }
    {
        T t("material_selectmid");
        t.id().c("bill_id", Txt(50)).c("room_id", Txt(50)).c("userid", Txt(30)).c("winid", Text);
        // The chosen list adds a numeric danjia and amount after the shared goods columns.
        pickerGoods(t).cs("danjia amount", Num).index("room_id userid").index("bill_id");
        list << t;
    }

    // Price histories, per operator.
    list << T("cpbj_mid")
                .id()
                .c("czybh", Txt(30))
                .c("bill_no", Txt(50))
                .c("date1", Date)
                .c("provider_id", Txt(30))
                .cs("total_money fact_money", Num)
                .c("handle_man", Txt(30))
                .c("note", Text)
                .c("flag", Flag)
                .cs("provider_name flagtmp", Text)
                .cs("product_id room_id", Txt(50))
                .cs("unit_price discount", Num)
                .c("product_name", Text)
                .index("czybh id");

    // input_date is BDate, so it accepts either a date alone or a date-time, as the bill headers
    // do.
    list << T("clbj_mid")
                .id()
                .c("czybh", Txt(30))
                .c("bill_id", Txt(50))
                .c("input_date", BDate)
                .c("material_id", Txt(50))
                .c("material_name", Text)
                .c("provide_id", Txt(30))
                .cs("provider_name flagtmp", Text)
                .c("unit_price", Num)
                .c("handle_man", Txt(30))
                .index("czybh id");

    return list;
}

QList<Table> resultTables()
{
    QList<Table> list;
    // Four detail tables share this one column list: rep_spxsmx, rep_spcgmx, rep_ghsghmx and
    // rep_khxsmx.
    const char *const d = kDetail;

    list << result("rep_spxsmx", d);
    list << result("rep_spxshz", "room_id class_id material_id material_name material_no material_unit xs_amount "
                                 "xs_money xs_cbmoney xs_mlmoney xs_mlv");
    list << result("rep_spcgmx", d);
    list << result("rep_spcghz",
                   "room_id class_id material_id material_name material_no material_unit jh_amount jh_money");
    list << result("rep_ghsghmx", d);
    list << result("rep_ghsghhz", "provide_id provide_name jh_money jh_shui jiashuihe");
    list << result("rep_cgnbb", "nd y1_money y2_money y3_money y4_money y5_money y6_money y7_money y8_money y9_money "
                                "y10_money y11_money y12_money heji_money");
    list << result("rep_khxsmx", d);
    list << result("rep_khxshz", "room_id provide_id provide_name xs_money xs_cbmoney xs_mlmoney xs_mlv");
    list << result("rep_ywyxsmx", "flag bill_id bill_type input_date room_id room_name provide_id provide_name ywy_id "
                                  "ywy_name fact_money xs_cbmoney xs_mlmoney");
    list << result("rep_ywyxshz",
                   "room_id ywy_id ywy_name xs_money xsth_money jiashuihe xs_cbmoney xs_mlmoney xs_mlv");
    list << result("rep_ywyyjb", "ywy_id ywy_name xs_money xsth_money xs_jinge");
    list << result("rep_ckkdmx", "flag bill_id bill_type input_date room_id room_name material_id material_name "
                                 "user_name unit amount unit_price fact_money");
    list << result("rep_ckkdhz", "room_id class_id material_id material_name material_no amount money");
    // Its grid shows the table's columns in table order: czybh and id come last.
    list << result("rep_ckhphw_tmp",
                   "room_id room_name material_id material_name material_no material_unit pcbh current_num", true);
    list << result("rep_zmkchz", "class_id material_id material_name material_no material_unit sq_amount sq_money "
                                 "bqr_amount bqr_money bqc_amount bqc_money qm_amount qm_money");
    list << result("rep_zmkcmxb", "flag bill_id bill_type input_date material_id material_name material_unit "
                                  "bqr_amount bqr_cbj bqr_money bqc_amount bqc_cbj bqc_money qm_amount qm_cbj "
                                  "qm_money");
    list << result("rep_zmkcslhz", "room_id class_id material_id material_name material_no material_unit sq_amount "
                                   "bqr_amount bqc_amount qm_amount qm_hsamount");
    list << result("rep_zmkcslmxb", "flag bill_id bill_type input_date room_id material_id material_name "
                                    "material_unit bqr_amount bqc_amount qm_amount");

    // The daily table keys on a Date, the monthly on Txt(7) and the yearly on Txt(4). Each is
    // otherwise identical, and none is marked scratch.
    list << periodTable("rbbtmp", "nyr", Date);
    list << periodTable("ybbtmp", "ny", Txt(7));
    list << periodTable("nbbtmp", "nd", Txt(4));

    return list;
}

} // namespace schema::build
