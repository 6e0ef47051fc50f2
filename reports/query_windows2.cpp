/*
 * Builds the query descriptions of ten windows and registers those windows with the form registry.
 * Small column helpers each take a column by value and return it changed, so they nest: col sets
 * field, title, visibility and width, money adds a two-decimal format, sum and total add a footer.
 * addMoreDescriptions inserts each description into the caller's hash under its class name.
 * registerMoreForms registers the companion windows and then each of the ten with its show mode,
 * and the macro at the end gives each window a constructor that looks up its entry by class name
 * through describe().
 */
#include "reports/query_windows2.h"

#include "reports/bill_viewers.h"
#include "reports/daily_reports.h"
#include "reports/gross_profit.h"
#include "shell/common/forms.h"

namespace reports {

namespace {

using grid::Column;
using grid::FooterKind;

// Every column starts 90 wide and visible unless false is passed; field and title are read as
// UTF-8, which the Chinese titles need.
Column col(const char *field, const char *title, bool visible = true)
{
    Column c;
    c.fieldName = QString::fromUtf8(field);
    c.title = QString::fromUtf8(title);
    c.visible = visible;
    c.width = 90;
    return c;
}
// Builds on col, so width and visibility follow the same rules; the 0.00 display format shows the
// value with two decimals.
Column money(const char *field, const char *title, bool visible = true)
{
    Column c = col(field, title, visible);
    c.displayFormat = QStringLiteral("0.00");
    return c;
}
// Returns the changed copy, so it wraps any other helper: sum(money(...)) gives a two-decimal
// column with a right-aligned summed footer.
Column sum(Column c)
{
    c.footer.kind = FooterKind::Sum;
    c.footer.alignment = grid::FooterAlign::Right;
    return c;
}
// Puts the fixed label 合计 in the footer instead of a computed value; the windows that use it put
// it on their first column.
Column total(Column c)
{
    c.footer.kind = FooterKind::StaticText;
    c.footer.valueText = QStringLiteral("合计");
    return c;
}

// Fills the layout fields plus class name and caption; the report fields stay at their defaults
// until setReport runs. BitBtn1 queries, Button1 prints, Button2 designs and Button3 exports.
QueryDesc detailLayout(const char *className, const char *caption)
{
    QueryDesc d;
    d.className = QString::fromUtf8(className);
    d.caption = QString::fromUtf8(caption);
    d.layout = Layout::Detail;
    d.gridName = QStringLiteral("DBGridEh4");
    d.queryButton = QStringLiteral("BitBtn1");
    d.printButton = QStringLiteral("Button1");
    d.designButton = QStringLiteral("Button2");
    d.exportButton = QStringLiteral("Button3");
    d.roomsByCode = false;
    d.classes = ClassList::HiddenYcl;
    return d;
}

// Names the tab caption, lists rooms by code and leaves the class list at its default. A caller
// may still override a button afterwards, as the book-stock detail does with its query button.
QueryDesc summaryLayout(const char *className, const char *caption, const char *tab)
{
    QueryDesc d;
    d.className = QString::fromUtf8(className);
    d.caption = QString::fromUtf8(caption);
    d.layout = Layout::Summary;
    d.gridName = QStringLiteral("DBGridEh1");
    d.tabCaption = QString::fromUtf8(tab);
    d.queryButton = QStringLiteral("BitBtn3");
    d.printButton = QStringLiteral("BitBtn4");
    d.designButton = QStringLiteral("Button1");
    d.exportButton = QStringLiteral("Button2");
    d.roomsByCode = true;
    return d;
}

// Sets only the four report fields, so it never overwrites what the layout helpers filled.
void setReport(QueryDesc &d, const char *procedure, const char *table, const char *templateFile, const char *title)
{
    d.procedure = QString::fromUtf8(procedure);
    d.table = QString::fromUtf8(table);
    d.templateFile = QString::fromUtf8(templateFile);
    d.title = QString::fromUtf8(title);
}

// The gross-profit line columns; the per-bill window hides those that belong to one goods.
QList<Column> marginColumns(bool perBill)
{
    // With perBill true, five of the thirteen columns start hidden (unit, amount, both prices and
    // xs_mlv), leaving the eight that describe a whole bill.
    return {
        col("bill_type", "单据类型"),           col("input_date", "开单日期"),
        col("bill_id", "单据编号"),             col("room_name", "开单部门"),
        col("provide_name", "客户名称"),        col("unit", "单位", !perBill),
        col("amount", "数量", !perBill),        money("unit_price", "销售价", !perBill),
        money("cb_price", "成本价", !perBill),  money("fact_money", "销售收入"),
        money("xs_cbmoney", "销售成本"),        money("xs_mlmoney", "销售毛利"),
        money("xs_mlv", "销售毛利率", !perBill),
    };
}

} // namespace

// Each block builds a local copy and inserts it under its class name; QHash::insert replaces an
// existing value, so a name already in the hash takes the description built here.
void addMoreDescriptions(QHash<QString, QueryDesc> &all)
{
    const auto add = [&](const QueryDesc &d) { all.insert(d.className, d); };

    // ---- Gross profit and salesperson performance ----
    {
        QueryDesc d = detailLayout("TForm_cx_xsmlmx", "销售毛利明细");
        setReport(d, "jxc_rep_xsmlmxb", "rep_spxsmx", "xsmlmx.frf", "销售毛利明细");
        d.columns = marginColumns(false);
        d.goods = GoodsBox::Hidden;
        d.goodsCode = true;
        d.opensBills = true;
        add(d);
    }
    {
        QueryDesc d = detailLayout("TForm_cx_xsadmljs", "销售按单毛利计算");
        setReport(d, "jxc_rep_xsmlhz_andd", "rep_spxsmx", "xsadmljs.frf", "销售毛利按单计算");
        d.columns = marginColumns(true);
        d.goods = GoodsBox::Hidden;
        d.goodsCode = true;
        // The chosen row's bill_id becomes the key of the goods-sales detail window, which is
        // opened modal.
        d.drillClass = QStringLiteral("TForm_cx_spxsmx");
        d.drillKey = QStringLiteral("bill_id");
        d.drillBlankKey = true;
        d.drillModal = true;
        add(d);
    }
    {
        QueryDesc d = detailLayout("TForm_cx_ywyyjb", "业务员业绩统计");
        setReport(d, "jxc_rep_ywyyjb", "rep_ywyyjb", "ywyyjtj.frf", "业务员业绩统计");
        d.columns = {col("ywy_name", "业务员姓名"), money("xs_money", "销售金额"), money("xsth_money", "退货金额"),
                     money("xs_jinge", "销售净额")};
        // No room condition, and ClassList::None leaves out the class list too.
        d.withRoom = false;
        d.classes = ClassList::None;
        add(d);
    }

    // ---- Warehouse documents and goods locations ----
    const QStringList detailKinds = {QStringLiteral("jxc_rep_lingtuiliaomx"), QStringLiteral("jxc_rep_sppdmx")};
    const QStringList summaryKinds = {QStringLiteral("jxc_rep_lingtuiliaohz"), QStringLiteral("jxc_rep_sppdhz")};
    {
        QueryDesc d = summaryLayout("TForm_cx_ckkdmx", "仓库开单明细表", "仓库开单明细");
        setReport(d, "jxc_rep_lingtuiliaomx", "rep_ckkdmx", "ckkdmxb.frf", "仓库开单明细表");
        // Index-aligned with the kind list: kind 0 is jxc_rep_lingtuiliaomx, the same procedure
        // setReport gave, and kind 1 is jxc_rep_sppdmx.
        d.kindProcedures = detailKinds;
        // The handler's name column gets no total; the quantity and the money do.
        d.columns = {total(col("bill_type", "单据类型")), col("input_date", "单据日期"), col("bill_id", "单据编号"),
                     col("material_name", "商品名称"),       col("room_name", "开单部门"),  col("user_name", "业务员"),
                     col("unit", "单位"),                    sum(col("amount", "数量")),    money("unit_price", "成本价"),
                     sum(money("fact_money", "金额"))};
        d.goods = GoodsBox::Exact;
        d.opensBills = true;
        d.viewsBills = true;
        add(d);
    }
    {
        QueryDesc d = summaryLayout("TForm_cx_ckkdhz", "仓库开单汇总表", "仓库开单汇总");
        setReport(d, "jxc_rep_lingtuiliaohz", "rep_ckkdhz", "ckkdhzb.frf", "仓库开单汇总表");
        // Aligned the same way: kind 0 is the window's own jxc_rep_lingtuiliaohz, kind 1
        // jxc_rep_sppdhz.
        d.kindProcedures = summaryKinds;
        d.columns = {total(col("material_id", "商品编码")), col("material_name", "商品名称"), col("material_no", "规格"),
                     col("amount", "数量"), sum(money("money", "金额"))};
        d.roomFilter = true;
        d.classes = ClassList::Filter;
        d.goods = GoodsBox::Exact;
        // The chosen summary row's material_id picks that goods' rows in the warehouse-document
        // detail, opened modal.
        d.drillClass = QStringLiteral("TForm_cx_ckkdmx");
        d.drillKey = QStringLiteral("material_id");
        d.drillBlankKey = true;
        d.drillModal = true;
        add(d);
    }
    {
        QueryDesc d = summaryLayout("TForm_cx_ckhphw", "仓库货品货位表", "仓库货品货位");
        // printable is set false below, so no template or title is given.
        setReport(d, "jxc_rep_ckhphw", "rep_ckhphw_tmp", "", "");
        // The list's own columns, titled (the table holds no storage places: rooms and batches stand for them).
        d.columns = {col("room_id", "库房编号"),       col("room_name", "库房名称"), col("material_id", "商品编号"),
                     col("material_name", "商品名称"), col("material_no", "型号"),   col("material_unit", "单位"),
                     col("pcbh", "批次"),              col("current_num", "库存数量"), col("czybh", "czybh", false),
                     col("id", "id", false)};
        d.withRoom = false;
        // Neither the period nor a room is a condition for this list.
        d.withPeriod = false;
        d.printable = false;
        d.fitToRows = true;
        d.exportCaption = QStringLiteral("EXCEL");
        add(d);
    }

    // ---- Book stock ----
    {
        QueryDesc d = summaryLayout("TForm_cx_zmkchz", "帐面库存汇总表", "账面库存汇总");
        setReport(d, "jxc_rep_zmkchz", "rep_zmkchz", "zmkchzb.frf", "账面库存汇总表");
        // Of the quantity and money columns, only sq_amount is summed in the footer.
        d.columns = {total(col("material_id", "商品编码")), col("material_name", "商品名称"),
                     col("material_no", "规格"),              col("material_unit", "单位"),
                     money("sq_money", "上期结存|金额"),       sum(col("sq_amount", "上期结存|数量")),
                     money("bqr_money", "本期收入|金额"),      col("bqr_amount", "本期收入|数量"),
                     money("bqc_money", "本期发出|金额"),      col("bqc_amount", "本期发出|数量"),
                     money("qm_money", "期末|金额"),           col("qm_amount", "期末|数量")};
        d.withRoom = false;
        d.classes = ClassList::Filter;
        d.goods = GoodsBox::Exact;
        d.drillClass = QStringLiteral("TForm_cx_zmkcmx");
        d.drillKey = QStringLiteral("material_id");
        d.drillBlankKey = true;
        d.drillModal = true;
        add(d);
    }
    {
        QueryDesc d = summaryLayout("TForm_cx_zmkcmx", "帐面库存明细表", "账面库存明细");
        setReport(d, "jxc_rep_zmkcmxb", "rep_zmkcmxb", "zmkcmxb.frf", "账面库存明细表");
        // Must follow summaryLayout, whose BitBtn3 it replaces; the query button becomes Button3
        // captioned 明细查询.
        d.queryButton = QStringLiteral("Button3");
        d.queryCaption = QStringLiteral("明细查询");
        d.columns = {total(col("bill_type", "业务类型")), col("input_date", "开单日期"),
                     col("bill_id", "单据号"),              col("material_name", "名称"),
                     col("material_unit", "单位"),          sum(col("bqr_amount", "本期收入|数量")),
                     money("bqr_cbj", "本期收入|成本价"),   money("bqr_money", "本期收入|金额"),
                     col("bqc_amount", "本期发出|数量"),    money("bqc_cbj", "本期发出|成本价"),
                     money("bqc_money", "本期发出|金额"),   col("qm_amount", "期末|数量"),
                     money("qm_cbj", "期末|成本价"),        money("qm_money", "期末|金额")};
        d.withRoom = false;
        d.goods = GoodsBox::Exact;
        d.opensBills = true;
        d.viewsBills = true;
        add(d);
    }
    {
        QueryDesc d = summaryLayout("TForm_cx_zmkcslhz", "帐面库存数量汇总表", "账面库存数量汇总");
        setReport(d, "jxc_rep_zmkcslhz", "rep_zmkcslhz", "zmkcslhzb.frf", "账面库存数量汇总表");
        d.columns = {total(col("material_id", "商品编码")), col("material_name", "商品名称"),
                     col("material_no", "规格"),              col("material_unit", "单位"),
                     col("sq_amount", "初期结存数量"),        sum(col("bqr_amount", "本期收入数量")),
                     col("bqc_amount", "本期发出数量"),       col("qm_amount", "期末结存数量"),
                     col("qm_hsamount", "期末结存换算数量", false)};
        d.roomFilter = true;
        d.classes = ClassList::Filter;
        d.goods = GoodsBox::Exact;
        d.drillClass = QStringLiteral("TForm_cx_zmkcslmx");
        d.drillKey = QStringLiteral("material_id");
        d.drillBlankKey = true;
        d.drillModal = true;
        add(d);
    }
    {
        QueryDesc d = summaryLayout("TForm_cx_zmkcslmx", "帐面库存数量明细表", "账面库存数量明细");
        setReport(d, "jxc_rep_zmkcslmxb", "rep_zmkcslmxb", "zmkcslmxb.frf", "账面库存数量表");
        d.columns = {total(col("bill_type", "业务类型")), col("input_date", "开单日期"), col("bill_id", "单据号"),
                     col("material_name", "名称"),         col("material_unit", "单位"),
                     sum(col("bqr_amount", "收入数量")),   col("bqc_amount", "发出数量"), col("qm_amount", "结存数量")};
        // The room is optional and goes only to the procedure (none: every room).
        d.roomRequired = false;
        d.goods = GoodsBox::Exact;
        d.opensBills = true;
        d.viewsBills = true;
        add(d);
    }
}

// The companion windows are registered first, then the ten. Each passes false in the slot where
// query_windows.cpp passes atStartup; the gross-profit, salesperson and warehouse-document windows
// are modeless, the goods-location and book-stock ones modal.
void registerMoreForms()
{
    using forms::ShowMode;
    registerGrossProfit();
    registerPeriodReports();
    registerBillViewers();
    forms::registerForm<TForm_cx_xsmlmx>(false, ShowMode::Modeless);
    forms::registerForm<TForm_cx_xsadmljs>(false, ShowMode::Modeless);
    forms::registerForm<TForm_cx_ywyyjb>(false, ShowMode::Modeless);
    forms::registerForm<TForm_cx_ckkdhz>(false, ShowMode::Modeless);
    forms::registerForm<TForm_cx_ckkdmx>(false, ShowMode::Modeless);
    forms::registerForm<TForm_cx_ckhphw>(false, ShowMode::Modal);
    forms::registerForm<TForm_cx_zmkchz>(false, ShowMode::Modal);
    forms::registerForm<TForm_cx_zmkcmx>(false, ShowMode::Modal);
    forms::registerForm<TForm_cx_zmkcslhz>(false, ShowMode::Modal);
    forms::registerForm<TForm_cx_zmkcslmx>(false, ShowMode::Modal);
}

} // namespace reports

// Defines the global guarded pointer Name, which QPointer resets to null when its window is
// destroyed, and the constructor of TName, which hands that pointer and the parent to Window and
// then sets the window up. describe() answers nullptr for an unknown name and its result is
// dereferenced, so each name given here needs a catalogue entry "T" + Name.
#define VEX_QUERY_WINDOW2_DEF(Name)                                                                                    \
    QPointer<T##Name> Name;                                                                                            \
    T##Name::T##Name(QWidget *parent) : Window(Name, parent)                                                           \
    {                                                                                                                  \
        setupQuery(*reports::describe(QStringLiteral("T" #Name)));                                                     \
    }

// One definition per window declared in query_windows2.h, each named without its leading T.
VEX_QUERY_WINDOW2_DEF(Form_cx_xsmlmx)
VEX_QUERY_WINDOW2_DEF(Form_cx_xsadmljs)
VEX_QUERY_WINDOW2_DEF(Form_cx_ywyyjb)
VEX_QUERY_WINDOW2_DEF(Form_cx_ckkdmx)
VEX_QUERY_WINDOW2_DEF(Form_cx_ckkdhz)
VEX_QUERY_WINDOW2_DEF(Form_cx_ckhphw)
VEX_QUERY_WINDOW2_DEF(Form_cx_zmkchz)
VEX_QUERY_WINDOW2_DEF(Form_cx_zmkcmx)
VEX_QUERY_WINDOW2_DEF(Form_cx_zmkcslhz)
VEX_QUERY_WINDOW2_DEF(Form_cx_zmkcslmx)
