/*
 * Builds the main menu once as a flat list in depth-first order and answers lookups by scanning
 * it. The helpers menu, form, sep and act fill an Item's name, caption, parent and action, and
 * build appends each menu before its items. mainMenu keeps the list in a static, so find and
 * children hand out pointers that stay valid; usable joins an item's grant with its ancestors'
 * grants, and allRights lists every key.
 */
#include "common/menumodel.h"

namespace menus {

namespace {

// The base of the other builders: an empty parent makes a top-level menu, and the action stays
// None, so choosing a bare menu does nothing.
Item menu(const QString &name, const QString &caption, const QString &parent = QString(),
          const QString &shortcut = QString())
{
    Item i;
    i.name = name;
    i.caption = caption;
    i.parent = parent;
    i.shortcut = shortcut;
    return i;
}

// cls is a form registry name; an entry whose class has not registered opens nothing.
Item form(const QString &parent, const QString &name, const QString &caption, const QString &cls, Show show)
{
    Item i = menu(name, caption, parent);
    i.action = Action::OpenForm;
    i.formClass = cls;
    i.show = show;
    return i;
}

// A separator is an ordinary item with caption "-" (Item::isSeparator tests it); it keeps a name,
// so it is also a rights key and appears in allRights.
Item sep(const QString &parent, const QString &name) { return menu(name, QStringLiteral("-"), parent); }

// For items that open no window: Action::None leaves the entry inert, and the other actions name
// what choosing it does.
Item act(const QString &parent, const QString &name, const QString &caption, Action a)
{
    Item i = menu(name, caption, parent);
    i.action = a;
    return i;
}

constexpr Show M = Show::Modal;
constexpr Show L = Show::Modeless;

// Appends each top-level menu and then its items, so list order is menu order and children sees
// items in the order appended. Names must stay unique, since find returns the first match; a class
// may repeat, as TForm_material_yjkc does under N20 and N84.
QList<Item> build()
{
    QList<Item> m;
    const QString n1 = QStringLiteral("N1");
    m << menu(n1, QStringLiteral("基本信息"), QString(), QStringLiteral("Ctrl+N"))
      << form(n1, "N17", "系统信息设置", "TForm_info", M)
      << form(n1, "N12", "库房类型", "TForm_storetype", M)
      << form(n1, "N15", "库房设置", "TForm_storeroom1", M)
      << form(n1, "N40", "用户及权限", "TForm_clzhgl", M)
      << form(n1, "N69", "单据管理中心", "TForm_ysgl", M)
      << sep(n1, "N61")
      << form(n1, "N32", "商品类别", "TForm_clztb", M)
      << form(n1, "N11", "商品目录", "TForm_xlpjmxb", M)
      << sep(n1, "N63")
      << form(n1, "N9", "顾客信息", "TForm_yxprovider", M)
      << form(n1, "N68", "供货商信息", "TForm_ghsxx", M)
      << form(n1, "N67", "修改密码", "TForm_xgmm", L)
      << sep(n1, "N13")
      << form(n1, "N22", "条码打印列表", "TForm_tmprint", M)
      << form(n1, "POS1", "POS机列表", "TForm_pos_set", M)
      << act(n1, "N33", "帐套管理系统", Action::AccountSetTool)
      << form(n1, "N23", "登录日志管理", "TForm_logtab", M)
      << form(n1, "N46", "部门设置", "TForm_gzbmgl", M)
      << form(n1, "N35", "员工管理", "TForm_gzzgxxb", M);
    // Lens ranges and prices, finished products, partners and the company's own departments.
    const QString n135 = QStringLiteral("N135");
    // A submenu is an item whose parent is N1; its own items then have the ancestors N135 and N1,
    // nearest first.
    m << menu(n135, QStringLiteral("其他基本资料"), n1)
      << form(n135, "N136", "镜片范围分类", "TForm_jpfwfl", M)
      << form(n135, "N137", "价格定义表", "TForm_jj_jgdyb", M)
      << sep(n135, "N138")
      << form(n135, "N139", "产品目录列表", "TForm_yxcpmxb", L)
      << form(n135, "N140", "客户信息表", "TForm_yxkhxxb", L)
      << sep(n135, "N141")
      << form(n135, "N142", "下属部门列表", "TForm_clbmgl", M)
      << form(n135, "N143", "内部部门领料登记", "TForm_clbmll", M);

    const QString n7 = QStringLiteral("N7");
    // TForm_lstuihuo1 opens from N39 here modeless and from N26 below modal; each entry is a
    // separate rights key.
    m << menu(n7, QStringLiteral("零售业务"))
      << form(n7, "N43", "商品零售出库", "TForm_store_xs1", M)
      << form(n7, "N39", "商品销售退货", "TForm_lstuihuo1", L);

    const QString n6 = QStringLiteral("N6");
    m << menu(n6, QStringLiteral("业务管理"))
      << form(n6, "N10", "商品采购入库", "TForm_plstore", M)
      << form(n6, "N19", "采购商品退货", "TForm_pltuihuo", M)
      << sep(n6, "N41")
      << form(n6, "N18", "商品批发出库处理", "TForm_plchuku", M)
      << form(n6, "N26", "商品销售退货处理", "TForm_lstuihuo1", M)
      << sep(n6, "N66")
      << form(n6, "N29", "内部领用处理", "TForm_nbly", M)
      << form(n6, "N90", "内部退料处理", "TForm_nbtl", L)
      << form(n6, "N24", "商品盘点处理", "TForm_sppd", M)
      << form(n6, "N55", "商品调价处理", "TForm_tiaojia", M)
      << form(n6, "N30", "产品进仓处理", "TForm_store", M)
      << sep(n6, "N25")
      << form(n6, "N36", "商品直拨单", "TForm_zbd", L)
      << form(n6, "N42", "商品调拨单", "TForm_dbd", L)
      << sep(n6, "N44")
      << form(n6, "N20", "商品库存预警", "TForm_material_yjkc", M);

    // Buying from manufacturers and the product bills of a room (the product receipt itself is 产品进仓处理).
    const QString n91 = QStringLiteral("N91");
    m << menu(n91, QStringLiteral("产品采购"))
      << form(n91, "N92", "厂家直发订货", "TForm_cjzf", M)
      << form(n91, "N93", "厂家直发入库", "TForm_cjzf2", M)
      << sep(n91, "N94")
      << form(n91, "N95", "产品退货出库", "TForm_outstore", M)
      << form(n91, "N96", "调换货物单", "TForm_thh", M)
      << form(n91, "N97", "产品损坏记录", "TForm_sunhuai", M)
      << sep(n91, "N98")
      << form(n91, "N99", "调换货查询", "TForm_thh_cx", M)
      << form(n91, "N100", "损坏查询", "TForm_sunhuai_cx", M);

    // Goods between the rooms of the chain: the head company's distribution and the transfers between shops.
    const QString n101 = QStringLiteral("N101");
    m << menu(n101, QStringLiteral("配送调拨"))
      << form(n101, "N102", "内部采购入库", "TForm_nbcgrk", M)
      << form(n101, "N103", "内部配送出库", "TForm_pl_pf", M)
      << form(n101, "N104", "内部批量退货", "TForm_nbplth", M)
      << sep(n101, "N105")
      << form(n101, "N106", "调拨出库单", "TForm_nbdbc", M)
      << form(n101, "N107", "调拨入库单", "TForm_nbdbr", M)
      << form(n101, "N108", "产品调拨入库单", "TForm_dbr", M);

    // A branch's requests, then the head company's answers to them.
    const QString n110 = QStringLiteral("N110");
    m << menu(n110, QStringLiteral("补货业务"))
      << form(n110, "N111", "内部进货申请单", "TForm_buhuo_nbcgrk", M)
      << form(n110, "N112", "批量调拨入申请单", "TForm_buhuo_nbdbr", M)
      << form(n110, "N113", "内部退货申请单", "TForm_buhuo_nbplth", M)
      << sep(n110, "N114")
      << form(n110, "N115", "省公司配货单", "TForm_buhuo_plnbfh", M)
      << form(n110, "N116", "调拨发货单", "TForm_buhuo_nbdbc", M)
      << form(n110, "N117", "向厂家退货配货单", "TForm_buhuo_pltuihuo", M);

    const QString n16 = QStringLiteral("N16"), n21 = QStringLiteral("N21"), n27 = QStringLiteral("N27"),
                  n28 = QStringLiteral("N28");
    // 业务报表 holds only submenus: 采购报表, 销售报表 and 库存报表 here, and 期间报表及查询 below, which also has N16 as
    // parent.
    m << menu(n16, QStringLiteral("业务报表"))
      << menu(n21, QStringLiteral("采购报表"), n16)
      << form(n21, "N1111", "商品采购汇总表", "TForm_cg_cx", M)
      << form(n21, "N52", "商品采购明细表", "TForm_cx_spcgmx", L)
      << form(n21, "N56", "供应商供货汇总表", "TForm_cx_gysghhz", M)
      << form(n21, "N64", "供应商供货明细表", "TForm_cx_gysghmx", L)
      << form(n21, "N65", "采购年报表", "TForm_cx_cgnbb", L)
      << menu(n27, QStringLiteral("销售报表"), n16)
      << form(n27, "N70", "客户销售汇总表", "TForm_cx_khxshz", L)
      << form(n27, "N71", "客户销售明细表", "TForm_cx_khxsmx", M)
      << form(n27, "N72", "商品销售汇总表", "TForm_cx_spxshz", M)
      << form(n27, "N74", "商品销售明细表", "TForm_cx_spxsmx", L)
      << form(n27, "N75", "业务员销售汇总表", "TForm_cx_ywyxshz", L)
      << form(n27, "N76", "业务员销售明细表", "TForm_cx_ywyxsmx", M)
      << form(n27, "N77", "销售毛利汇总表", "TForm_cx_xsmlhz", L)
      << form(n27, "N78", "销售毛利明细表", "TForm_cx_xsmlmx", L)
      << form(n27, "N79", "销售按单毛利计算", "TForm_cx_xsadmljs", L)
      << form(n27, "N80", "业务员业绩统计", "TForm_cx_ywyyjb", L)
      << menu(n28, QStringLiteral("库存报表"), n16)
      << form(n28, "N81", "仓库开单汇总表", "TForm_cx_ckkdhz", L)
      << form(n28, "N82", "仓库开单明细表", "TForm_cx_ckkdmx", L)
      << form(n28, "N83", "货品货位表", "TForm_cx_ckhphw", M)
      << form(n28, "N84", "库存报警明细表", "TForm_material_yjkc", M)
      << form(n28, "N85", "账面库存汇总表", "TForm_cx_zmkchz", M)
      << form(n28, "N86", "账面库存明细表", "TForm_cx_zmkcmx", M)
      << form(n28, "N87", "账面库存数量汇总表", "TForm_cx_zmkcslhz", M)
      << form(n28, "N88", "账面库存数量明细表", "TForm_cx_zmkcslmx", M)
      << act(n28, "N89", "分仓库存报表", Action::None);
    const QString n120 = QStringLiteral("N120");
    m << menu(n120, QStringLiteral("期间报表及查询"), n16)
      << form(n120, "N121", "产品日报表", "TForm_rbb", L)
      << form(n120, "N122", "产品月报表", "TForm_ybb", L)
      << form(n120, "N123", "产品年报表", "TForm_nbb", L)
      << form(n120, "N124", "原材料日报表", "TForm_yxrbb", L)
      << sep(n120, "N125")
      << form(n120, "N126", "当前库存", "TForm_dqkc", M)
      << form(n120, "N127", "门店库存查询", "TForm_mdkc", M)
      << form(n120, "N128", "镜片库存统计", "TForm_jpkctj", M)
      << sep(n120, "N129")
      << form(n120, "N130", "产品价格查询", "TForm_cpjg_cx", L)
      << form(n120, "N131", "产品库存流水查询", "TForm_kcls_cx2", L)
      << form(n120, "N132", "欠采购商款查询", "TForm_stock_moneycx", L);

    const QString n3 = QStringLiteral("N3");
    // Both analysis entries, like N89 above, use Action::None: they appear and can be granted, but
    // choosing them does nothing.
    m << menu(n3, QStringLiteral("数据分析"))
      << act(n3, "N5", "热销商品分析", Action::None)
      << act(n3, "N8", "商品盈利能力分析", Action::None);

    const QString n2 = QStringLiteral("N2");
    m << menu(n2, QStringLiteral("系统管理"))
      << form(n2, "N37", "系统数据备份", "TForm_back", M)
      << form(n2, "N38", "系统数据恢复", "TForm_restore", M)
      << form(n2, "N4", "系统初始化", "TForm_clxtcsh", M)
      << act(n2, "N14", "退出", Action::Quit);

    // "关于": a top-level item without items of its own.
    m << form(QString(), "N31", "关于", "TAboutBox", L);
    // 关于 came last with an empty parent, so it is the final top-level entry, after 系统管理.
    return m;
}

} // namespace

// The root is not an item of the list: find and usable reject it, and only allRights adds it.
QString rootName() { return QStringLiteral("主菜单"); }
QString mainMenuId() { return QStringLiteral("jxc"); }

const QList<Item> &mainMenu()
{
    // Built on the first call; a function-local static is initialized once, even with concurrent
    // first calls, and being const it never changes, so pointers from find and children stay valid
    // to program end.
    static const QList<Item> items = build();
    return items;
}

// A linear scan over the list, returning a pointer into it or nullptr.
const Item *find(const QString &name)
{
    for (const Item &i : mainMenu())
        if (i.name == name)
            return &i;
    return nullptr;
}

// With an empty parent it returns the nine top-level menus and then 关于, which also has no parent.
QList<const Item *> children(const QString &parent)
{
    QList<const Item *> out;
    for (const Item &i : mainMenu())
        if (i.parent == parent)
            out << &i;
    return out;
}

// Follows parent links upward: for N136 it yields N135 then N1. A parent name missing from the
// list is still added and ends the walk; an unknown start gives an empty list.
QStringList ancestors(const QString &name)
{
    QStringList out;
    const Item *i = find(name);
    while (i && !i->parent.isEmpty()) {
        out << i->parent;
        i = find(i->parent);
    }
    return out;
}

// The item must exist and be granted, then every ancestor too: N136 needs N136, N135 and N1 in
// granted, and lacking N135 alone refuses it. The rights root is not part of this check.
bool usable(const QString &name, const QSet<QString> &granted)
{
    if (!find(name) || !granted.contains(name))
        return false;
    for (const QString &a : ancestors(name))
        if (!granted.contains(a))
            return false;
    return true;
}

// The root comes first as (主菜单, 主菜单), then every item in menu order, separators included.
QList<std::pair<QString, QString>> allRights()
{
    QList<std::pair<QString, QString>> out;
    out << std::pair{rootName(), rootName()};
    for (const Item &i : mainMenu())
        out << std::pair{i.name, i.caption};
    return out;
}

} // namespace menus
