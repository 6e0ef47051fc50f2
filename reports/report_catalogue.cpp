/*
 * Builds, once, the list of query-window entries that the registry and describe() read. Each entry
 * joins a layout (grid, buttons, room and class lists) with a report definition (procedure, result
 * table, print template, title) and the window's own columns, conditions and drill. Helpers make
 * the pieces: shared column sets, the two window shapes, window() to join a layout with class
 * name, caption and show mode, and setReport for the report part. catalogue() keeps the built list
 * in a function-local static, so lookups return stable references.
 */
#include "reports/report_catalogue.h"


namespace reports {

namespace {

using grid::Column;
// The bill-line detail grid. `partner` names the partner columns ("客户" or "供应商"); the goods columns are
// hidden at first where the window shows the partner, and the partner's where it shows the goods.
QList<Column> lineColumns(const char *partner, bool partnerShown)
{
    // The label stays in UTF-8 bytes so the titles can be built by appending: "供应商" gives 供应商编号
    // and 供应商名称. Each concatenation is a temporary that lasts only to the end of the return
    // statement.
    const QByteArray p(partner);
    // Eight columns always show; the two partner columns add to them when partnerShown is true (10
    // in all), the three goods columns when it is false (11). yuanshi_price, discount, shuilv,
    // shuie and jiashuihe always start hidden, and material_name carries a count footer.
    return {
        grid::column("bill_type", "单据类型", 90),
        grid::column("input_date", "开单日期", 90),
        grid::column("bill_id", "单据编号", 90),
        grid::column("room_name", "开单部门", 90),
        grid::column("provide_id", (p + "编号").constData(), 90).hidden(!partnerShown),
        grid::column("provide_name", (p + "名称").constData(), 90).hidden(!partnerShown),
        grid::column("material_id", "商品编号", 90).hidden(partnerShown),
        grid::column("material_name", partnerShown ? "产品名称" : "商品名称", 90).hidden(partnerShown).footerCount(),
        grid::column("material_no", partnerShown ? "产品型号" : "商品型号", 90).hidden(partnerShown),
        grid::column("unit", "单位", 90),
        grid::column("amount", "数量", 90),
        grid::column("unit_price", "单价", 90).money(),
        grid::column("yuanshi_price", "原始单价", 90).hidden().money(),
        grid::column("discount", "折扣率", 90).hidden(),
        grid::column("shuilv", "税率", 90).hidden(),
        grid::column("fact_money", "总金额", 90).money().footerText(QString()),
        grid::column("shuie", "进项税额", 90).hidden().money(),
        grid::column("jiashuihe", "价税合计", 90).hidden().money(),
    };
}

// The gross-profit line columns; the per-bill window hides those that belong to one goods.
QList<Column> marginColumns(bool perBill)
{
    // hidden(perBill) hides unit, amount, both prices and xs_mlv when perBill is true, leaving 8
    // of the 13 columns shown.
    return {
        grid::column("bill_type", "单据类型", 90),
        grid::column("input_date", "开单日期", 90),
        grid::column("bill_id", "单据编号", 90),
        grid::column("room_name", "开单部门", 90),
        grid::column("provide_name", "客户名称", 90),
        grid::column("unit", "单位", 90).hidden(perBill),
        grid::column("amount", "数量", 90).hidden(perBill),
        grid::column("unit_price", "销售价", 90).hidden(perBill).money(),
        grid::column("cb_price", "成本价", 90).hidden(perBill).money(),
        grid::column("fact_money", "销售收入", 90).money(),
        grid::column("xs_cbmoney", "销售成本", 90).money(),
        grid::column("xs_mlmoney", "销售毛利", 90).money(),
        grid::column("xs_mlv", "销售毛利率", 90).hidden(perBill).money(),
    };
}

// The detail layout: the result grid DBGridEh4 under "查询结果", rooms listed by name, a hidden class list.
QueryLayout detailLayout()
{
    // BitBtn1 queries, Button1 prints, Button2 designs and Button3 exports.
    QueryLayout l;
    l.layout = Layout::Detail;
    l.gridName = QStringLiteral("DBGridEh4");
    l.queryButton = QStringLiteral("BitBtn1");
    l.printButton = QStringLiteral("Button1");
    l.designButton = QStringLiteral("Button2");
    l.exportButton = QStringLiteral("Button3");
    l.roomsByCode = false;
    l.classes = ClassList::HiddenYcl;
    return l;
}

// The summary layout: the result grid DBGridEh1 on the tab `tab`, rooms listed by code.
QueryLayout summaryLayout(const char *tab, const char *exportButton = "Button2")
{
    // BitBtn3 queries, BitBtn4 prints, Button1 designs; export defaults to Button2 and the entries
    // whose export button is Button3 pass it. classes keeps its default, so summary entries that
    // need a class list set it themselves.
    QueryLayout l;
    l.layout = Layout::Summary;
    l.gridName = QStringLiteral("DBGridEh1");
    l.tabCaption = QString::fromUtf8(tab);
    l.queryButton = QStringLiteral("BitBtn3");
    l.printButton = QStringLiteral("BitBtn4");
    l.designButton = QStringLiteral("Button1");
    l.exportButton = QString::fromUtf8(exportButton);
    l.roomsByCode = true;
    return l;
}

// Short names so each window() call fits on one line.
constexpr auto Modal = forms::ShowMode::Modal;
constexpr auto Modeless = forms::ShowMode::Modeless;

// A window's entry: its class, caption and show mode over a layout; the report definition is filled in after.
QueryDesc window(const char *className, const char *caption, forms::ShowMode showMode, const QueryLayout &layout)
{
    QueryDesc d;
    // The layout is copied into d's QueryLayout part first, so the fields set after it, and the
    // per-entry changes in buildCatalogue such as the book-stock detail's query button, win over
    // it.
    static_cast<QueryLayout &>(d) = layout;
    d.className = QString::fromUtf8(className);
    d.caption = QString::fromUtf8(caption);
    d.showMode = showMode;
    return d;
}

// A QueryDesc binds here as its ReportDef part; only the four report fields change.
void setReport(ReportDef &d, const char *procedure, const char *table, const char *templateFile, const char *title)
{
    d.procedure = QString::fromUtf8(procedure);
    d.table = QString::fromUtf8(table);
    d.templateFile = QString::fromUtf8(templateFile);
    d.title = QString::fromUtf8(title);
}

// Each block builds one entry in a local copy and appends it; this order is the order in which
// registerForms registers the windows.
QList<QueryDesc> buildCatalogue()
{
    QList<QueryDesc> all;
    const auto add = [&](const QueryDesc &d) { all << d; };

    // ---- Purchase ----
    {
        // atStartup travels to the registry with the show mode when registerForms runs.
        QueryDesc d = window("TForm_cx_spcgmx", "商品采购明细", Modeless, detailLayout());
        d.atStartup = true;
        setReport(d, "jxc_rep_spcgmx", "rep_spcgmx", "spcgmx.frf", "商品采购明细");
        d.opensBills = true;
        // partnerShown true: the supplier columns show and the goods columns start hidden.
        d.columns = lineColumns("供应商", true);
        d.goods = GoodsBox::Hidden;
        d.goodsCode = true;
        d.viewsBills = true;
        add(d);
    }
    {
        QueryDesc d = window("TForm_cg_cx", "商品采购汇总表", Modal, summaryLayout("商品采购汇总"));
        d.atStartup = true;
        setReport(d, "jxc_rep_spcghz", "rep_spcghz", "spcghzb.frf", "商品采购汇总");
        // The first column's footer reads 合计; jh_money is the only summed column, right aligned.
        d.columns = {grid::column("material_id", "商品编码", 90).footerText("合计"),
                     grid::column("material_name", "商品名称", 90),
                     grid::column("material_no", "型号", 90), grid::column("material_unit", "商品单位", 90),
                     grid::column("jh_amount", "本期采购数量", 90),
                     grid::column("jh_money", "本期采购金额", 90).money().footerSum(grid::FooterAlign::Right)};
        d.roomFilter = true;
        d.classes = ClassList::Filter;
        d.goods = GoodsBox::Exact;
        // The chosen row's material_id becomes the key of the purchase-detail window, which
        // OpenDrilled opens modal with this window's period and room.
        d.drillClass = QStringLiteral("TForm_cx_spcgmx");
        d.drillKey = QStringLiteral("material_id");
        d.drillBlankKey = true;
        d.drillModal = true;
        add(d);
    }
    {
        QueryDesc d = window("TForm_cx_gysghmx", "供应商供货明细", Modeless, detailLayout());
        setReport(d, "jxc_rep_ghsghmx", "rep_ghsghmx", "gysghmx.frf", "供应商供货明细表");
        d.opensBills = true;
        // partnerShown false: the goods columns show and the two supplier columns start hidden.
        d.columns = lineColumns("供应商", false);
        d.goods = GoodsBox::Contains;
        d.suppliers = SupplierList::TextFilter;
        d.viewsBills = true;
        add(d);
    }
    {
        QueryDesc d = window("TForm_cx_gysghhz", "供应商供货汇总表", Modal, summaryLayout("供货商供货汇总", "Button3"));
        d.atStartup = true;
        setReport(d, "jxc_rep_ghsghhz", "rep_ghsghhz", "ghsghhzb.frf", "供货商供货汇总表");
        d.columns = {grid::column("provide_id", "供货商编码", 90).footerText("合计"),
                     grid::column("provide_name", "供货商名称", 90),
                     grid::column("jh_money", "进货货款", 90).money().footerSum(grid::FooterAlign::Right),
                     grid::column("jh_shui", "进项税额", 90).money(),
                     grid::column("jiashuihe", "价税合计", 90).money().footerSum(grid::FooterAlign::Right)};
        d.withRoom = false;
        // No room condition; suppliers are chosen from a list, with suppliersById set.
        d.suppliers = SupplierList::ChosenFilter;
        d.suppliersById = true;
        d.drillClass = QStringLiteral("TForm_cx_gysghmx");
        d.drillKey = QStringLiteral("provide_id");
        d.drillBlankKey = true;
        // Opened modeless, so OpenDrilled answers the shown detail window.
        d.drillModal = false;
        add(d);
    }
    {
        QueryDesc d = window("TForm_cx_cgnbb", "采购年报表", Modeless, summaryLayout("商品采购年报表", "Button3"));
        setReport(d, "jxc_rep_cgnbb", "rep_cgnbb", "cgnbb.frf", "采购年报表");
        // Fifteen columns in all: the year, twelve month columns, the year total and the hidden
        // czybh column.
        d.columns = {grid::column("nd", "年度", 90).footerText("合计")};
        static const char *months[] = {"1月进货款", "2月进货款", "3月进货款",  "4月进货款",  "5月进货款",  "6月进货款",
                                       "7月进货款", "8月进货款", "9月进货款", "10月进货款", "11月进货款", "12月进货款"};
        // m runs 1 to 12 while the title array starts at 0, hence months[m - 1]: m = 10 builds
        // y10_money titled 10月进货款.
        for (int m = 1; m <= 12; ++m)
            d.columns << grid::column(QStringLiteral("y%1_money").arg(m), months[m - 1], 90).money();
        d.columns << grid::column("heji_money", "本年合计", 90).money().footerSum(grid::FooterAlign::Right)
                  << grid::column("czybh", "操作员编码", 90).hidden();
        d.withRoom = false;
        // Hides the period preset list (ComboBox_sjd).
        d.presetHidden = true;
        add(d);
    }

    // ---- Sales ----
    {
        QueryDesc d = window("TForm_cx_spxsmx", "商品销售明细", Modeless, detailLayout());
        setReport(d, "jxc_rep_spxsmx", "rep_spxsmx", "spxsmx.frf", "商品销售明细");
        d.opensBills = true;
        // Built with the partner shown; the loop below then makes the three material_ columns
        // visible as well, so 13 columns start shown.
        d.columns = lineColumns("客户", true);
        // A goods-sales detail is read by goods: its goods columns show from the start.
        for (Column &c : d.columns)
            if (c.fieldName.startsWith(QLatin1String("material_")))
                c.visible = true;
        d.goods = GoodsBox::Hidden;
        d.goodsCode = true;
        add(d);
    }
    {
        QueryDesc d = window("TForm_cx_spxshz", "商品销售汇总表", Modal, summaryLayout("商品销售汇总", "Button3"));
        setReport(d, "jxc_rep_spxshz", "rep_spxshz", "spxshzb.frf", "商品销售汇总表");
        d.columns = {grid::column("material_id", "商品编码", 90).footerText("合计"),
                     grid::column("material_name", "商品名称", 90),
                     grid::column("material_no", "商品型号", 90), grid::column("material_unit", "单位", 90),
                     grid::column("xs_amount", "数量", 90),
                     grid::column("xs_money", "销售金额", 90).money().footerSum(grid::FooterAlign::Right)};
        d.roomFilter = true;
        d.goods = GoodsBox::Exact;
        d.drillClass = QStringLiteral("TForm_cx_spxsmx");
        d.drillKey = QStringLiteral("material_id");
        d.drillBlankKey = true;
        d.drillModal = true;
        add(d);
    }
    {
        QueryDesc d = window("TForm_cx_khxsmx", "客户销售明细", Modal, detailLayout());
        d.atStartup = true;
        setReport(d, "jxc_rep_khxsmx", "rep_khxsmx", "khxsmx.frf", "客户销售明细");
        d.opensBills = true;
        d.columns = lineColumns("供应商", false);
        // Each entry stores its own all-rooms value as given: a single space here, -1 for the
        // customer summary.
        d.allRoomsValue = QStringLiteral(" ");
        d.goods = GoodsBox::Hidden;
        add(d);
    }
    {
        QueryDesc d = window("TForm_cx_khxshz", "客户销售汇总表", Modeless, summaryLayout("客户销售汇总"));
        d.atStartup = true;
        setReport(d, "jxc_rep_khxshz", "rep_khxshz", "khxshzb.frf", "客户销售汇总");
        d.columns = {grid::column("provide_id", "客户编码", 90).footerText("合计"),
                     grid::column("provide_name", "客户名称", 90),
                     grid::column("xs_money", "销售金额", 90).money(), grid::column("room_id", "仓库编码", 90)};
        d.allRoomsValue = QStringLiteral("-1");
        d.roomFilter = true;
        // HiddenDl picks ComboBox_dl rather than ComboBox_ycl as the class list, kept hidden.
        d.classes = ClassList::HiddenDl;
        d.drillClass = QStringLiteral("TForm_cx_khxsmx");
        d.drillKey = QStringLiteral("provide_id");
        d.drillBlankKey = true;
        d.drillModal = false;
        // The only entry with exportAsk set.
        d.exportAsk = true;
        add(d);
    }
    {
        QueryDesc d = window("TForm_cx_ywyxsmx", "业务员销售明细表", Modal, summaryLayout("业务员销售明细"));
        d.atStartup = true;
        setReport(d, "jxc_rep_ywyxsmx", "rep_ywyxsmx", "ywyxsmxb.frf", "业务员销售明细");
        d.columns = {grid::column("bill_type", "单据类型", 90).footerText("合计"),
                     grid::column("input_date", "单据日期", 90), grid::column("bill_id", "单据编号", 90),
                     grid::column("room_name", "开单部门", 90), grid::column("provide_name", "客户名称", 90),
                     grid::column("fact_money", "销售货款", 90).money(),
                     grid::column("xs_cbmoney", "销售成本", 90).money(),
                     grid::column("xs_mlmoney", "销售毛利", 90).money()};
        d.classes = ClassList::HiddenDl;
        d.opensBills = true;
        add(d);
    }
    {
        QueryDesc d = window("TForm_cx_ywyxshz", "业务员销售汇总表", Modeless, summaryLayout("业务员销售汇总"));
        d.atStartup = true;
        setReport(d, "jxc_rep_ywyxshz", "rep_ywyxshz", "ywyxshzb.frf", "业务员销售汇总");
        d.columns = {grid::column("ywy_id", "业务员编码", 90).footerText("合计"),
                     grid::column("ywy_name", "业务员名称", 90),
                     grid::column("xs_money", "销售金额", 90).money(),
                     grid::column("xsth_money", "退货金额", 90).money(),
                     grid::column("jiashuihe", "销售总额", 90).money()};
        d.classes = ClassList::HiddenDl;
        d.drillClass = QStringLiteral("TForm_cx_ywyxsmx");
        // Drills by ywy_id into the salesperson detail, opened modal.
        d.drillKey = QStringLiteral("ywy_id");
        d.drillBlankKey = true;
        d.drillModal = true;
        add(d);
    }

    // ---- Gross profit and salesperson performance ----
    {
        QueryDesc d = window("TForm_cx_xsmlmx", "销售毛利明细", Modeless, detailLayout());
        setReport(d, "jxc_rep_xsmlmxb", "rep_spxsmx", "xsmlmx.frf", "销售毛利明细");
        d.columns = marginColumns(false);
        d.goods = GoodsBox::Hidden;
        d.goodsCode = true;
        d.opensBills = true;
        add(d);
    }
    {
        QueryDesc d = window("TForm_cx_xsadmljs", "销售按单毛利计算", Modeless, detailLayout());
        setReport(d, "jxc_rep_xsmlhz_andd", "rep_spxsmx", "xsadmljs.frf", "销售毛利按单计算");
        d.columns = marginColumns(true);
        d.goods = GoodsBox::Hidden;
        d.goodsCode = true;
        d.drillClass = QStringLiteral("TForm_cx_spxsmx");
        // A per-bill margin row has no single goods, so it drills by bill_id into the goods-sales
        // detail.
        d.drillKey = QStringLiteral("bill_id");
        d.drillBlankKey = true;
        d.drillModal = true;
        add(d);
    }
    {
        QueryDesc d = window("TForm_cx_ywyyjb", "业务员业绩统计", Modeless, detailLayout());
        setReport(d, "jxc_rep_ywyyjb", "rep_ywyyjb", "ywyyjtj.frf", "业务员业绩统计");
        d.columns = {grid::column("ywy_name", "业务员姓名", 90), grid::column("xs_money", "销售金额", 90).money(),
                     grid::column("xsth_money", "退货金额", 90).money(),
                     grid::column("xs_jinge", "销售净额", 90).money()};
        // No room condition, and ClassList::None leaves out the class list.
        d.withRoom = false;
        d.classes = ClassList::None;
        add(d);
    }

    // ---- Warehouse documents and goods locations ----
    const QStringList detailKinds = {QStringLiteral("jxc_rep_lingtuiliaomx"), QStringLiteral("jxc_rep_sppdmx")};
    const QStringList summaryKinds = {QStringLiteral("jxc_rep_lingtuiliaohz"), QStringLiteral("jxc_rep_sppdhz")};
    {
        QueryDesc d = window("TForm_cx_ckkdmx", "仓库开单明细表", Modeless, summaryLayout("仓库开单明细"));
        setReport(d, "jxc_rep_lingtuiliaomx", "rep_ckkdmx", "ckkdmxb.frf", "仓库开单明细表");
        // Kind 0 is jxc_rep_lingtuiliaomx, the same procedure setReport gave, so kind 0 and the
        // window's default run the same report.
        d.kindProcedures = detailKinds;
        // The handler's name column gets no total; the quantity and the money do.
        d.columns = {grid::column("bill_type", "单据类型", 90).footerText("合计"),
                     grid::column("input_date", "单据日期", 90), grid::column("bill_id", "单据编号", 90),
                     grid::column("material_name", "商品名称", 90), grid::column("room_name", "开单部门", 90),
                     grid::column("user_name", "业务员", 90),
                     grid::column("unit", "单位", 90),
                     grid::column("amount", "数量", 90).footerSum(grid::FooterAlign::Right),
                     grid::column("unit_price", "成本价", 90).money(),
                     grid::column("fact_money", "金额", 90).money().footerSum(grid::FooterAlign::Right)};
        d.goods = GoodsBox::Exact;
        d.opensBills = true;
        d.viewsBills = true;
        add(d);
    }
    {
        QueryDesc d = window("TForm_cx_ckkdhz", "仓库开单汇总表", Modeless, summaryLayout("仓库开单汇总"));
        setReport(d, "jxc_rep_lingtuiliaohz", "rep_ckkdhz", "ckkdhzb.frf", "仓库开单汇总表");
        // Aligned the same way: kind 0 is this window's jxc_rep_lingtuiliaohz.
        d.kindProcedures = summaryKinds;
        d.columns = {grid::column("material_id", "商品编码", 90).footerText("合计"),
                     grid::column("material_name", "商品名称", 90), grid::column("material_no", "规格", 90),
                     grid::column("amount", "数量", 90),
                     grid::column("money", "金额", 90).money().footerSum(grid::FooterAlign::Right)};
        d.roomFilter = true;
        d.classes = ClassList::Filter;
        d.goods = GoodsBox::Exact;
        d.drillClass = QStringLiteral("TForm_cx_ckkdmx");
        d.drillKey = QStringLiteral("material_id");
        d.drillBlankKey = true;
        d.drillModal = true;
        add(d);
    }
    {
        QueryDesc d = window("TForm_cx_ckhphw", "仓库货品货位表", Modal, summaryLayout("仓库货品货位"));
        // printable is set false below, so no template or title is given.
        setReport(d, "jxc_rep_ckhphw", "rep_ckhphw_tmp", "", "");
        // The list's own columns, titled (the table holds no storage places: rooms and batches stand for them).
        d.columns = {grid::column("room_id", "库房编号", 90), grid::column("room_name", "库房名称", 90),
                     grid::column("material_id", "商品编号", 90),
                     grid::column("material_name", "商品名称", 90), grid::column("material_no", "型号", 90),
                     grid::column("material_unit", "单位", 90),
                     grid::column("pcbh", "批次", 90), grid::column("current_num", "库存数量", 90),
                     grid::column("czybh", "czybh", 90).hidden(),
                     grid::column("id", "id", 90).hidden()};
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
        QueryDesc d = window("TForm_cx_zmkchz", "帐面库存汇总表", Modal, summaryLayout("账面库存汇总"));
        setReport(d, "jxc_rep_zmkchz", "rep_zmkchz", "zmkchzb.frf", "账面库存汇总表");
        // Of the quantity and money columns, only sq_amount is summed in the footer.
        d.columns = {grid::column("material_id", "商品编码", 90).footerText("合计"),
                     grid::column("material_name", "商品名称", 90),
                     grid::column("material_no", "规格", 90),              grid::column("material_unit", "单位", 90),
                     grid::column("sq_money", "上期结存|金额", 90).money(),
                     grid::column("sq_amount", "上期结存|数量", 90).footerSum(grid::FooterAlign::Right),
                     grid::column("bqr_money", "本期收入|金额", 90).money(),
                     grid::column("bqr_amount", "本期收入|数量", 90),
                     grid::column("bqc_money", "本期发出|金额", 90).money(),
                     grid::column("bqc_amount", "本期发出|数量", 90),
                     grid::column("qm_money", "期末|金额", 90).money(), grid::column("qm_amount", "期末|数量", 90)};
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
        QueryDesc d = window("TForm_cx_zmkcmx", "帐面库存明细表", Modal, summaryLayout("账面库存明细"));
        setReport(d, "jxc_rep_zmkcmxb", "rep_zmkcmxb", "zmkcmxb.frf", "账面库存明细表");
        // Overrides the layout's BitBtn3 and only works because window() copied the layout first;
        // the query button becomes Button3 captioned 明细查询.
        d.queryButton = QStringLiteral("Button3");
        d.queryCaption = QStringLiteral("明细查询");
        d.columns = {grid::column("bill_type", "业务类型", 90).footerText("合计"),
                     grid::column("input_date", "开单日期", 90),
                     grid::column("bill_id", "单据号", 90),              grid::column("material_name", "名称", 90),
                     grid::column("material_unit", "单位", 90),
                     grid::column("bqr_amount", "本期收入|数量", 90).footerSum(grid::FooterAlign::Right),
                     grid::column("bqr_cbj", "本期收入|成本价", 90).money(),
                     grid::column("bqr_money", "本期收入|金额", 90).money(),
                     grid::column("bqc_amount", "本期发出|数量", 90),
                     grid::column("bqc_cbj", "本期发出|成本价", 90).money(),
                     grid::column("bqc_money", "本期发出|金额", 90).money(), grid::column("qm_amount", "期末|数量", 90),
                     grid::column("qm_cbj", "期末|成本价", 90).money(),
                     grid::column("qm_money", "期末|金额", 90).money()};
        d.withRoom = false;
        d.goods = GoodsBox::Exact;
        d.opensBills = true;
        d.viewsBills = true;
        add(d);
    }
    {
        QueryDesc d = window("TForm_cx_zmkcslhz", "帐面库存数量汇总表", Modal, summaryLayout("账面库存数量汇总"));
        setReport(d, "jxc_rep_zmkcslhz", "rep_zmkcslhz", "zmkcslhzb.frf", "账面库存数量汇总表");
        d.columns = {grid::column("material_id", "商品编码", 90).footerText("合计"),
                     grid::column("material_name", "商品名称", 90),
                     grid::column("material_no", "规格", 90),              grid::column("material_unit", "单位", 90),
                     grid::column("sq_amount", "初期结存数量", 90),
                     grid::column("bqr_amount", "本期收入数量", 90).footerSum(grid::FooterAlign::Right),
                     grid::column("bqc_amount", "本期发出数量", 90), grid::column("qm_amount", "期末结存数量", 90),
                     grid::column("qm_hsamount", "期末结存换算数量", 90).hidden()};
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
        QueryDesc d = window("TForm_cx_zmkcslmx", "帐面库存数量明细表", Modal, summaryLayout("账面库存数量明细"));
        setReport(d, "jxc_rep_zmkcslmxb", "rep_zmkcslmxb", "zmkcslmxb.frf", "账面库存数量表");
        d.columns = {grid::column("bill_type", "业务类型", 90).footerText("合计"),
                     grid::column("input_date", "开单日期", 90), grid::column("bill_id", "单据号", 90),
                     grid::column("material_name", "名称", 90),         grid::column("material_unit", "单位", 90),
                     grid::column("bqr_amount", "收入数量", 90).footerSum(grid::FooterAlign::Right),
                     grid::column("bqc_amount", "发出数量", 90), grid::column("qm_amount", "结存数量", 90)};
        // The room is optional and goes only to the procedure (none: every room).
        d.roomRequired = false;
        d.goods = GoodsBox::Exact;
        d.opensBills = true;
        d.viewsBills = true;
        add(d);
    }
    // Returned once; catalogue() keeps the copy.
    return all;
}

} // namespace

const QList<QueryDesc> &catalogue()
{
    // Built on the first call only; C++ initializes a function-local static once even when threads
    // race, and the list is const afterwards, so references and pointers into it stay valid for
    // the program's life.
    static const QList<QueryDesc> all = buildCatalogue();
    return all;
}

// Linear search by the full class name, such as TForm_cx_spxsmx; the first match wins and nullptr
// comes back when none matches. The pointer aims into the static list and stays valid.
const QueryDesc *describe(const QString &className)
{
    for (const QueryDesc &d : catalogue())
        if (d.className == className)
            return &d;
    return nullptr;
}

} // namespace reports
