#include "reports/query_windows.h"

#include "reports/query_windows2.h"
#include "shell/common/forms.h"

#include <QHash>

namespace reports {

namespace {

using grid::Column;
using grid::FooterKind;

const QString kMoney = QStringLiteral("0.00");

Column col(const char *field, const char *title, bool visible = true)
{
    Column c;
    c.fieldName = QString::fromUtf8(field);
    c.title = QString::fromUtf8(title);
    c.visible = visible;
    c.width = 90;
    return c;
}
Column money(const char *field, const char *title, bool visible = true)
{
    Column c = col(field, title, visible);
    c.displayFormat = kMoney;
    return c;
}
Column sum(Column c)
{
    c.footer.kind = FooterKind::Sum;
    c.footer.alignment = grid::FooterAlign::Right;
    return c;
}
Column total(Column c)
{
    c.footer.kind = FooterKind::StaticText;
    c.footer.valueText = QStringLiteral("合计");
    return c;
}
Column count(Column c)
{
    c.footer.kind = FooterKind::Count;
    return c;
}
Column blank(Column c)
{
    c.footer.kind = FooterKind::StaticText;
    c.footer.valueText = QString();
    return c;
}

// The bill-line detail grid. `partner` names the partner columns ("客户" or "供应商"); the goods columns are
// hidden at first where the window shows the partner, and the partner's where it shows the goods.
QList<Column> lineColumns(const char *partner, bool partnerShown)
{
    const QByteArray p(partner);
    return {
        col("bill_type", "单据类型"),
        col("input_date", "开单日期"),
        col("bill_id", "单据编号"),
        col("room_name", "开单部门"),
        col("provide_id", (p + "编号").constData(), partnerShown),
        col("provide_name", (p + "名称").constData(), partnerShown),
        col("material_id", "商品编号", !partnerShown),
        count(col("material_name", partnerShown ? "产品名称" : "商品名称", !partnerShown)),
        col("material_no", partnerShown ? "产品型号" : "商品型号", !partnerShown),
        col("unit", "单位"),
        col("amount", "数量"),
        money("unit_price", "单价"),
        money("yuanshi_price", "原始单价", false),
        col("discount", "折扣率", false),
        col("shuilv", "税率", false),
        blank(money("fact_money", "总金额")),
        money("shuie", "进项税额", false),
        money("jiashuihe", "价税合计", false),
    };
}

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
    d.opensBills = true;
    d.classes = ClassList::HiddenYcl;
    return d;
}

QueryDesc summaryLayout(const char *className, const char *caption, const char *tab, const char *exportButton)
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
    d.exportButton = QString::fromUtf8(exportButton);
    d.roomsByCode = true;
    return d;
}

void setReport(QueryDesc &d, const char *procedure, const char *table, const char *templateFile, const char *title)
{
    d.procedure = QString::fromUtf8(procedure);
    d.table = QString::fromUtf8(table);
    d.templateFile = QString::fromUtf8(templateFile);
    d.title = QString::fromUtf8(title);
}

QHash<QString, QueryDesc> buildDescriptions()
{
    QHash<QString, QueryDesc> all;
    const auto add = [&](const QueryDesc &d) { all.insert(d.className, d); };

    // ---- Purchase ----
    {
        QueryDesc d = detailLayout("TForm_cx_spcgmx", "商品采购明细");
        setReport(d, "jxc_rep_spcgmx", "rep_spcgmx", "spcgmx.frf", "商品采购明细");
        d.columns = lineColumns("供应商", true);
        d.goods = GoodsBox::Hidden;
        d.goodsCode = true;
        d.viewsBills = true;
        add(d);
    }
    {
        QueryDesc d = summaryLayout("TForm_cg_cx", "商品采购汇总表", "商品采购汇总", "Button2");
        setReport(d, "jxc_rep_spcghz", "rep_spcghz", "spcghzb.frf", "商品采购汇总");
        d.columns = {total(col("material_id", "商品编码")), col("material_name", "商品名称"),
                     col("material_no", "型号"), col("material_unit", "商品单位"),
                     col("jh_amount", "本期采购数量"), sum(money("jh_money", "本期采购金额"))};
        d.roomFilter = true;
        d.classes = ClassList::Filter;
        d.goods = GoodsBox::Exact;
        d.drillClass = QStringLiteral("TForm_cx_spcgmx");
        d.drillKey = QStringLiteral("material_id");
        d.drillModal = true;
        add(d);
    }
    {
        QueryDesc d = detailLayout("TForm_cx_gysghmx", "供应商供货明细");
        setReport(d, "jxc_rep_ghsghmx", "rep_ghsghmx", "gysghmx.frf", "供应商供货明细表");
        d.columns = lineColumns("供应商", false);
        d.goods = GoodsBox::Contains;
        d.suppliers = SupplierList::TextFilter;
        d.viewsBills = true;
        add(d);
    }
    {
        QueryDesc d = summaryLayout("TForm_cx_gysghhz", "供应商供货汇总表", "供货商供货汇总", "Button3");
        setReport(d, "jxc_rep_ghsghhz", "rep_ghsghhz", "ghsghhzb.frf", "供货商供货汇总表");
        d.columns = {total(col("provide_id", "供货商编码")), col("provide_name", "供货商名称"),
                     sum(money("jh_money", "进货货款")), money("jh_shui", "进项税额"),
                     sum(money("jiashuihe", "价税合计"))};
        d.withRoom = false;
        d.suppliers = SupplierList::ChosenFilter;
        d.suppliersById = true;
        d.drillClass = QStringLiteral("TForm_cx_gysghmx");
        d.drillKey = QStringLiteral("provide_id");
        d.drillModal = false;
        add(d);
    }
    {
        QueryDesc d = summaryLayout("TForm_cx_cgnbb", "采购年报表", "商品采购年报表", "Button3");
        setReport(d, "jxc_rep_cgnbb", "rep_cgnbb", "cgnbb.frf", "采购年报表");
        d.columns = {total(col("nd", "年度"))};
        static const char *months[] = {"1月进货款", "2月进货款", "3月进货款",  "4月进货款",  "5月进货款",  "6月进货款",
                                       "7月进货款", "8月进货款", "9月进货款", "10月进货款", "11月进货款", "12月进货款"};
        for (int m = 1; m <= 12; ++m)
            d.columns << money(QStringLiteral("y%1_money").arg(m).toLatin1().constData(), months[m - 1]);
        d.columns << sum(money("heji_money", "本年合计")) << col("czybh", "操作员编码", false);
        d.withRoom = false;
        d.presetHidden = true;
        add(d);
    }

    // ---- Sales ----
    {
        QueryDesc d = detailLayout("TForm_cx_spxsmx", "商品销售明细");
        setReport(d, "jxc_rep_spxsmx", "rep_spxsmx", "spxsmx.frf", "商品销售明细");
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
        QueryDesc d = summaryLayout("TForm_cx_spxshz", "商品销售汇总表", "商品销售汇总", "Button3");
        setReport(d, "jxc_rep_spxshz", "rep_spxshz", "spxshzb.frf", "商品销售汇总表");
        d.columns = {total(col("material_id", "商品编码")), col("material_name", "商品名称"),
                     col("material_no", "商品型号"), col("material_unit", "单位"), col("xs_amount", "数量"),
                     sum(money("xs_money", "销售金额"))};
        d.roomFilter = true;
        d.goods = GoodsBox::Exact;
        d.drillClass = QStringLiteral("TForm_cx_spxsmx");
        d.drillKey = QStringLiteral("material_id");
        d.drillModal = true;
        add(d);
    }
    {
        QueryDesc d = detailLayout("TForm_cx_khxsmx", "客户销售明细");
        setReport(d, "jxc_rep_khxsmx", "rep_khxsmx", "khxsmx.frf", "客户销售明细");
        d.columns = lineColumns("供应商", false);
        d.allRoomsValue = QStringLiteral(" ");
        d.goods = GoodsBox::Hidden;
        add(d);
    }
    {
        QueryDesc d = summaryLayout("TForm_cx_khxshz", "客户销售汇总表", "客户销售汇总", "Button2");
        setReport(d, "jxc_rep_khxshz", "rep_khxshz", "khxshzb.frf", "客户销售汇总");
        d.columns = {total(col("provide_id", "客户编码")), col("provide_name", "客户名称"),
                     money("xs_money", "销售金额"), col("room_id", "仓库编码")};
        d.allRoomsValue = QStringLiteral("-1");
        d.roomFilter = true;
        d.classes = ClassList::HiddenDl;
        d.drillClass = QStringLiteral("TForm_cx_khxsmx");
        d.drillKey = QStringLiteral("provide_id");
        d.drillModal = false;
        d.exportAsk = true;
        add(d);
    }
    {
        QueryDesc d = summaryLayout("TForm_cx_ywyxsmx", "业务员销售明细表", "业务员销售明细", "Button2");
        setReport(d, "jxc_rep_ywyxsmx", "rep_ywyxsmx", "ywyxsmxb.frf", "业务员销售明细");
        d.columns = {total(col("bill_type", "单据类型")), col("input_date", "单据日期"), col("bill_id", "单据编号"),
                     col("room_name", "开单部门"), col("provide_name", "客户名称"),
                     money("fact_money", "销售货款"), money("xs_cbmoney", "销售成本"),
                     money("xs_mlmoney", "销售毛利")};
        d.classes = ClassList::HiddenDl;
        d.opensBills = true;
        add(d);
    }
    {
        QueryDesc d = summaryLayout("TForm_cx_ywyxshz", "业务员销售汇总表", "业务员销售汇总", "Button2");
        setReport(d, "jxc_rep_ywyxshz", "rep_ywyxshz", "ywyxshzb.frf", "业务员销售汇总");
        d.columns = {total(col("ywy_id", "业务员编码")), col("ywy_name", "业务员名称"),
                     money("xs_money", "销售金额"), money("xsth_money", "退货金额"),
                     money("jiashuihe", "销售总额")};
        d.classes = ClassList::HiddenDl;
        d.drillClass = QStringLiteral("TForm_cx_ywyxsmx");
        d.drillKey = QStringLiteral("ywy_id");
        d.drillModal = true;
        add(d);
    }
    addMoreDescriptions(all);
    return all;
}

} // namespace

const QueryDesc *describe(const QString &className)
{
    static const QHash<QString, QueryDesc> all = buildDescriptions();
    const auto it = all.constFind(className);
    return it == all.constEnd() ? nullptr : &it.value();
}

void registerForms()
{
    using forms::ShowMode;
    forms::registerForm<TForm_cx_spcgmx>(true, ShowMode::Modeless);
    forms::registerForm<TForm_cg_cx>(true, ShowMode::Modal);
    forms::registerForm<TForm_cx_gysghmx>(false, ShowMode::Modeless);
    forms::registerForm<TForm_cx_gysghhz>(true, ShowMode::Modal);
    forms::registerForm<TForm_cx_cgnbb>(false, ShowMode::Modeless);
    forms::registerForm<TForm_cx_khxshz>(true, ShowMode::Modeless);
    forms::registerForm<TForm_cx_khxsmx>(true, ShowMode::Modal);
    forms::registerForm<TForm_cx_spxshz>(false, ShowMode::Modal);
    forms::registerForm<TForm_cx_spxsmx>(false, ShowMode::Modeless);
    forms::registerForm<TForm_cx_ywyxshz>(true, ShowMode::Modeless);
    forms::registerForm<TForm_cx_ywyxsmx>(true, ShowMode::Modal);
    registerMoreForms();
}

} // namespace reports

#define VEX_QUERY_WINDOW_DEF(Name)                                                                                     \
    QPointer<T##Name> Name;                                                                                            \
    T##Name::T##Name(QWidget *parent) : Window(Name, parent)                                                           \
    {                                                                                                                  \
        setupQuery(*reports::describe(QStringLiteral("T" #Name)));                                                     \
    }

VEX_QUERY_WINDOW_DEF(Form_cx_spxsmx)
VEX_QUERY_WINDOW_DEF(Form_cx_spxshz)
VEX_QUERY_WINDOW_DEF(Form_cx_spcgmx)
VEX_QUERY_WINDOW_DEF(Form_cg_cx)
VEX_QUERY_WINDOW_DEF(Form_cx_gysghmx)
VEX_QUERY_WINDOW_DEF(Form_cx_gysghhz)
VEX_QUERY_WINDOW_DEF(Form_cx_cgnbb)
VEX_QUERY_WINDOW_DEF(Form_cx_khxsmx)
VEX_QUERY_WINDOW_DEF(Form_cx_khxshz)
VEX_QUERY_WINDOW_DEF(Form_cx_ywyxsmx)
VEX_QUERY_WINDOW_DEF(Form_cx_ywyxshz)
