// Demo data: 明视眼镜连锁有限公司 with two warehouses, three shops, staff, goods of five categories, suppliers,
// customers, two operators and a till. Every value is bound.
#include "database/accountsets/demo.h"
#include "database/records/company.h"
#include "platform/db/db.h"
#include "platform/db/write_wall.h"
#include "platform/sys/sys.h"

#include <QDate>
#include <QSqlQuery>
#include <initializer_list>
#include <utility>

namespace accountsets {

namespace {

using Values = std::initializer_list<std::pair<const char *, QVariant>>;

// INSERT INTO table (columns) VALUES (?, …) with the values bound; table and column names come from this file.
void insert(const QSqlDatabase &db, const char *table, Values values)
{
    // The column list and the placeholders are built in the order of `values`, so the nth "?"
    // binds the nth value. For example, {{"lxbh", "L1"}, {"lxmc", …}} on storetype gives "INSERT
    // INTO storetype (lxbh, lxmc) VALUES (?, ?)" with two bound parameters. Every call in this
    // file passes at least one pair.
    QStringList columns, marks;
    QVariantList params;
    for (const auto &[column, value] : values) {
        columns << QString::fromLatin1(column);
        marks << QStringLiteral("?");
        params << value;
    }
    db::exec(db,
             QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                 .arg(QString::fromLatin1(table), columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
             params);
}

// Turns this file's UTF-8 literals into QString. Every text taken from the tables below goes
// through it.
QString u(const char *text) { return QString::fromUtf8(text); }

// EAN-13 barcode: 12 digits and their check digit.
QString ean13(const QString &twelve)
{
    // Digits at even positions (first, third, …) weigh 1 and those at odd positions weigh 3. The
    // check digit is what lifts the sum to a multiple of ten, and the outer % 10 turns a 10 into
    // 0. For example, "692088000001" sums to 6+27+2+0+8+24+0+0+0+0+0+3 = 70, so the check digit is
    // 0 and the barcode is "6920880000010". `twelve` must hold at least 12 characters.
    int sum = 0;
    for (int i = 0; i < 12; ++i)
        sum += (twelve.at(i).digitValue()) * (i % 2 ? 3 : 1);
    return twelve + QString::number((10 - sum % 10) % 10);
}

// A null QVariant, bound as SQL NULL for every column left without a value.
const QVariant kNull;

// One catalogue entry. fillDemo writes its fields to columns of material_list, and text() and
// limit() turn nullptr and 0 into NULL.
struct Goods {
    const char *id;
    const char *classId;
    const char *name;
    const char *model;
    const char *brand;
    const char *unit;
    double jj, sj, bzpfj;
    const char *cbhsfs;   // '0' moving average, '1' per batch
    const char *kuangjia; // rim code of frames and sunglasses, else nullptr
    const char *colour;
    const char *sphere;   // signed powers of lenses, else nullptr
    const char *cylinder;
    const char *maker;
    const char *origin;
    const char *material;
    double warnLow, warnHigh; // 0 = no limit
};

// Goods use class ids 01 and 03, which come with the set, and 05 to 07, which fillDemo inserts
// before the goods so that the class name lookup finds each one. 10000013 is the only entry
// without limits and the only one absent from the supplies list.
const Goods kGoods[] = {
    {"10000001", "01", "依视路钻晶A4 1.56非球面镜片", "1.56 A4", "依视路", "片", 120, 380, 220, "0", nullptr, nullptr,
     "-2.00", "-0.50", "依视路（上海）光学有限公司", "上海", "树脂", 10, 200},
    {"10000002", "01", "蔡司莲花膜 1.60非球面镜片", "1.60 LT", "蔡司", "片", 260, 780, 420, "0", nullptr, nullptr,
     "-3.00", "0.00", "卡尔蔡司光学（中国）有限公司", "广州", "树脂", 6, 100},
    {"10000003", "01", "明月 1.56防蓝光镜片", "1.56 PMC", "明月", "片", 45, 168, 90, "0", nullptr, nullptr, "-1.50",
     "-0.25", "明月镜片股份有限公司", "丹阳", "树脂", 20, 300},
    {"10000004", "03", "强生安视优日抛隐形眼镜 30片", "1DAY 30P", "安视优", "盒", 95, 178, 130, "1", nullptr,
     nullptr, "-2.50", nullptr, "强生视力健商贸（上海）有限公司", "爱尔兰", "水凝胶", 10, 150},
    {"10000005", "03", "博士伦纯视月抛隐形眼镜 6片", "PV2 6P", "博士伦", "盒", 70, 138, 100, "1", nullptr, nullptr,
     "-3.00", nullptr, "博士伦（上海）贸易有限公司", "美国", "硅水凝胶", 10, 150},
    {"10000006", "05", "雷朋板材全框镜架", "RX5228", "雷朋", "副", 320, 1080, 560, "0", "0", "黑色", nullptr,
     nullptr, "陆逊梯卡（中国）商贸有限公司", "意大利", "板材", 3, 50},
    {"10000007", "05", "帕森钛合金半框镜架", "P8288", "帕森", "副", 180, 598, 320, "0", "1", "枪色", nullptr, nullptr,
     "厦门雅瑞光学有限公司", "厦门", "钛合金", 3, 50},
    {"10000008", "05", "精工纯钛无框镜架", "S-3017", "精工", "副", 450, 1380, 780, "0", "2", "金色", nullptr,
     nullptr, "精工眼镜（上海）有限公司", "日本", "纯钛", 2, 30},
    {"10000009", "06", "雷朋飞行员太阳镜", "RB3025", "雷朋", "副", 560, 1290, 820, "0", "0", "金框绿片", nullptr,
     nullptr, "陆逊梯卡（中国）商贸有限公司", "意大利", "金属", 2, 40},
    {"10000010", "06", "暴龙偏光太阳镜", "BL3061", "暴龙", "副", 210, 699, 380, "0", "0", "玳瑁", nullptr, nullptr,
     "厦门雅瑞光学有限公司", "厦门", "板材", 2, 40},
    {"10000011", "07", "博士伦润明多功能护理液 500ml", "RM500", "博士伦", "瓶", 28, 58, 40, "1", nullptr, nullptr,
     nullptr, nullptr, "博士伦（上海）贸易有限公司", "上海", nullptr, 20, 400},
    {"10000012", "07", "海昌舒润护理液 360ml", "SR360", "海昌", "瓶", 22, 45, 32, "1", nullptr, nullptr, nullptr,
     nullptr, "海昌隐形眼镜有限公司", "江苏", nullptr, 20, 400},
    {"10000013", "07", "超细纤维眼镜布", "CX-01", "明视", "块", 1, 5, 2.5, "0", nullptr, nullptr, nullptr, nullptr,
     "明视眼镜连锁有限公司", "杭州", "超细纤维", 0, 0},
};

// Absent text is stored as NULL, not as an empty string.
QVariant text(const char *value) { return value ? QVariant(u(value)) : kNull; }

// fillDemo writes these two values and isDemoSet compares against them, so changing them here
// changes both sides. Sets filled earlier would still carry the old values and would stop counting
// as demo sets.
const char kCompanyId[] = "0001";
const char kCompanyName[] = "明视眼镜连锁有限公司";
// Any value not above 0 becomes NULL, so "no limit" is stored as NULL rather than as 0. The
// cloth's 0 and 0 give two NULLs.
QVariant limit(double value) { return value > 0 ? QVariant(value) : kNull; }

} // namespace

// The exemption is declared before the transaction, so it outlives the commit and covers every
// write below.
void fillDemo(const QSqlDatabase &db)
{
    const db::ExemptWrites tools(db, db::Exemption::AccountSetTools);
    // The date as text, written as each goods' date1 and as each customer's registration date
    // (zcsj).
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    const QString companyId = u(kCompanyId);
    const QString companyName = u(kCompanyName);

    // Every statement below runs inside this transaction, and the commit is the last step. A
    // statement that throws, such as an insert refused on a second fill, leaves the commit
    // unreached.
    db::Transaction tx(db);

    // The company record (created with the set), given its number with what the set holds under none.
    records::takeUnnumberedRecords(db, companyId);
    // Row 1 is the company record that isDemoSet reads back. The number and name written here are
    // what mark the set as the demo set, and curryear is the current year as text.
    db::exec(db,
             QStringLiteral("UPDATE factory_info SET factory_id = ?, factory_name = ?, factory_addr = ?, "
                            "factory_post = ?, tel = ?, email = ?, linkman = ?, curryear = ?, qq = ?, "
                            "showmxgridflag = ? WHERE id = 1"),
             {companyId, companyName, u("浙江省杭州市西湖区文三路188号"), QStringLiteral("330106"),
              QStringLiteral("0571-88886666"), QStringLiteral("service@mingshi-optical.cn"), u("陈明"),
              QString::number(QDate::currentDate().year()), QStringLiteral("800012345"), QStringLiteral("1")});

    // Room types and rooms: two warehouses, three shops.
    insert(db, "storetype", {{"lxbh", "L1"}, {"lxmc", u("仓库")}, {"note", u("总部及配送仓库")}});
    // The type codes L1 and L2 must exist before the rooms below refer to them.
    insert(db, "storetype", {{"lxbh", "L2"}, {"lxmc", u("门店")}, {"note", u("直营零售门店")}});
    // Each entry pairs (room id, room name) with (type code, manager). The managers are the names
    // of staff listed further down.
    const std::pair<const char *, const char *> rooms[][2] = {
        {{"K01", "总部仓库"}, {"L1", "陈明"}},
        {{"K02", "城东配送仓"}, {"L1", "周强"}},
        {{"K03", "西湖店"}, {"L2", "王芳"}},
        {{"K04", "武林店"}, {"L2", "刘洋"}},
        {{"K05", "滨江店"}, {"L2", "赵敏"}},
    };
    // Rooms K01 and K02 are warehouses (L1); K03 to K05 are shops (L2).
    for (const auto &room : rooms)
        insert(db, "storeroom",
               {{"room_id", u(room[0].first)}, {"room_name", u(room[0].second)}, {"lxbh", u(room[1].first)},
                {"manager", u(room[1].second)}});

    // Departments and staff (the staff code is the handler code of sale bills).
    const std::pair<const char *, const char *> departments[] = {
        {"01", "门店销售部"}, {"02", "验光配镜部"}, {"03", "仓储物流部"}, {"04", "财务部"}};
    // The department name is written to both bumenmingcheng and bumenshuoming.
    for (const auto &[id, name] : departments)
        insert(db, "gz_bumen", {{"bumenid", u(id)}, {"bumenmingcheng", u(name)}, {"bumenshuoming", u(name)}});
    // One staff row. `dept` must be a code from `departments`, and `years` is stored as a number
    // in gongling.
    struct Staff {
        const char *zgh, *name, *sex, *born, *dept, *post, *tel;
        int years;
    };
    // The staff codes (zgh) are the handler codes that demo_history's sale bills pass as @jsr,
    // such as 0008 and 0002.
    const Staff staff[] = {
        {"0001", "陈明", "男", "1978-04-12", "03", "总经理", "13805710001", 22},
        {"0002", "王芳", "女", "1990-09-03", "01", "店长", "13805710002", 10},
        {"0003", "刘洋", "男", "1988-01-21", "01", "店长", "13805710003", 12},
        {"0004", "赵敏", "女", "1993-06-30", "01", "店长", "13805710004", 8},
        {"0005", "孙丽", "女", "1995-11-15", "02", "验光师", "13805710005", 6},
        {"0006", "周强", "男", "1985-03-08", "03", "仓库主管", "13805710006", 15},
        {"0007", "吴静", "女", "1992-12-01", "04", "会计", "13805710007", 9},
        {"0008", "郑浩", "男", "1998-07-19", "01", "销售顾问", "13805710008", 3},
    };
    // deptName is found by comparing department codes as C strings. Every dept code used here is
    // listed in `departments`, so each staff row gets its department name.
    for (const Staff &s : staff) {
        QString deptName;
        for (const auto &[id, name] : departments)
            if (qstrcmp(id, s.dept) == 0)
                deptName = u(name);
        // The staff code is written to both zgh and zgh1.
        insert(db, "gz_zgjbxxb",
               {{"zgh", u(s.zgh)}, {"zgh1", u(s.zgh)}, {"xm", u(s.name)}, {"xb", u(s.sex)}, {"chusheng", u(s.born)},
                {"bumenid", u(s.dept)}, {"bumenmingcheng", deptName}, {"gangweiming", u(s.post)},
                {"gongling", s.years}, {"tel", u(s.tel)}});
    }

    // Goods categories ('01' and '03' come with the set).
    const std::pair<const char *, const char *> classes[] = {{"05", "镜架"}, {"06", "太阳镜"}, {"07", "护理用品"}};
    // Only the three new categories are inserted. 01 and 03 exist already and only receive their
    // notes below.
    for (const auto &[id, name] : classes)
        insert(db, "material_class", {{"class_id", u(id)}, {"class_name", u(name)}});
    // Updated rather than inserted because the row comes with the set.
    db::exec(db, QStringLiteral("UPDATE material_class SET class_note = ? WHERE class_id = ?"),
             {u("光学镜片"), QStringLiteral("01")});
    db::exec(db, QStringLiteral("UPDATE material_class SET class_note = ? WHERE class_id = ?"),
             {u("隐形眼镜"), QStringLiteral("03")});

    // Goods: average cost = purchase price and no stock, as for every goods without movements.
    int serial = 1;
    // The class name is read back from material_class, so this loop must run after the categories
    // are inserted. `serial` grows by one per goods, so the barcodes run from "692088000001"+check
    // up to "692088000013"+check in kGoods order.
    for (const Goods &g : kGoods) {
        const QString className =
            db::scalar(db, QStringLiteral("SELECT class_name FROM material_class WHERE class_id = ?"),
                       {u(g.classId)})
                .toString();
        // With no movements yet, avg_price equals jj and current_num is 0. xjjg and jylsj both
        // take sj, and phjg takes bzpfj.
        insert(db, "material_list",
               {{"material_id", u(g.id)},
                {"material_name", u(g.name)},
                {"material_no", u(g.model)},
                {"warn_num", limit(g.warnLow)},
                {"warn_num_top", limit(g.warnHigh)},
                {"class_id", u(g.classId)},
                {"class_name", className},
                {"avg_price", g.jj},
                {"material_unit", u(g.unit)},
                {"date1", today},
                {"pp", u(g.brand)},
                {"pz", text(g.material)},
                {"ys", text(g.colour)},
                {"cd", u(g.origin)},
                {"zzs", u(g.maker)},
                {"jxfs", u("普通销售")},
                {"jj", g.jj},
                {"sj", g.sj},
                {"bzpfj", g.bzpfj},
                {"tmcode", ean13(QStringLiteral("69208800%1").arg(serial++, 4, 10, QLatin1Char('0')))},
                {"spsx", QStringLiteral("0")},
                {"cbhsfs", u(g.cbhsfs)},
                {"current_num", 0},
                {"kuangjia", text(g.kuangjia)},
                {"p_qjds", text(g.sphere)},
                {"p_zjds", text(g.cylinder)},
                {"xjjg", g.sj},
                {"phjg", g.bzpfj},
                {"jylsj", g.sj}});
    }

    // Suppliers ('1') and customers ('2'); the walk-in customer 200000001 comes with the set.
    struct Partner {
        // flag "1" marks a supplier and "2" a customer.
        const char *id, *flag, *name, *addr, *linkman, *tel, *mobile;
    };
    // Supplier ids start with 1 and customer ids with 2. 200000001 is not listed because it comes
    // with the set.
    const Partner partners[] = {
        {"100000001", "1", "依视路（上海）光学有限公司", "上海市松江区九亭镇", "林涛", "021-57630000", "13901600001"},
        {"100000002", "1", "卡尔蔡司光学（中国）有限公司", "广州市经济技术开发区", "黄磊", "020-82210000",
         "13902000002"},
        {"100000003", "1", "强生视力健商贸（上海）有限公司", "上海市徐汇区", "徐莉", "021-64250000", "13901600003"},
        {"100000004", "1", "博士伦（上海）贸易有限公司", "上海市长宁区", "何军", "021-62190000", "13901600004"},
        {"100000005", "1", "厦门雅瑞光学有限公司", "厦门市湖里区", "郭峰", "0592-5710000", "13905920005"},
        {"200000002", "2", "杭州视康眼科诊所", "杭州市上城区解放路66号", "钱医生", "0571-87010000", "13805710101"},
        {"200000003", "2", "宁波明亮眼镜店", "宁波市海曙区中山西路12号", "沈亮", "0574-87300000", "13805740102"},
        {"200000004", "2", "绍兴晶晶眼镜行", "绍兴市越城区解放北路8号", "蒋晶", "0575-85110000", "13805750103"},
    };
    // Every partner gets factory_id. Customers also get the company name and today as zcsj.
    // Suppliers instead get credit level "A" and a settlement mode. The columns that don't apply
    // are NULL.
    for (const Partner &p : partners) {
        const bool customer = qstrcmp(p.flag, "2") == 0;
        insert(db, "provider",
               {{"provider_id", u(p.id)},
                {"flag", u(p.flag)},
                {"provider_name", u(p.name)},
                {"factory_id", companyId},
                {"factory_name", customer ? QVariant(companyName) : kNull},
                {"provider_addr", u(p.addr)},
                {"linkman", u(p.linkman)},
                {"tel", u(p.tel)},
                {"sj", u(p.mobile)},
                {"credit_level", customer ? kNull : QVariant(u("A"))},
                {"jsfs", customer ? kNull : QVariant(u("月结"))},
                {"zcsj", customer ? QVariant(today) : kNull}});
    }

    // What each supplier supplies.
    const std::pair<const char *, const char *> supplies[] = {
        {"100000001", "10000001"}, {"100000002", "10000002"}, {"100000001", "10000003"},
        {"100000003", "10000004"}, {"100000004", "10000005"}, {"100000005", "10000006"},
        {"100000005", "10000007"}, {"100000005", "10000008"}, {"100000005", "10000009"},
        {"100000005", "10000010"}, {"100000004", "10000011"}, {"100000003", "10000012"},
    };
    // The price is jj read back from material_list, so this loop must follow the goods. A supplier
    // may supply several goods; 100000005, for instance, supplies five.
    for (const auto &[provider, material] : supplies) {
        const QVariant price =
            db::scalar(db, QStringLiteral("SELECT jj FROM material_list WHERE material_id = ?"), {u(material)});
        insert(db, "provide_list",
               {{"provider_id", u(provider)}, {"material_id", u(material)}, {"factory_id", companyId},
                {"price", price.toDouble()}});
    }

    // Lens varieties and a price range of each.
    insert(db, "provider_jppz",
           {{"class_id", "01"}, {"provider_id", "100000001"}, {"jppz_id", "A4"}, {"jppz_name", u("钻晶A4 1.56")}});
    // The two varieties pair class 01 with supplier 100000001 and class 03 with supplier
    // 100000003, the same pairs as goods 10000001 and 10000004 in `supplies`.
    insert(db, "provider_jppz",
           {{"class_id", "03"}, {"provider_id", "100000003"}, {"jppz_id", "RP"}, {"jppz_name", u("安视优日抛")}});
    // The price figures 120, 380, 220 and 380 repeat goods 10000001's jj, sj, bzpfj and sj from
    // kGoods, with sphere range 0 to 6 and cylinder range 0 to 2.
    insert(db, "provider_jpfwb",
           {{"provider_id", "100000001"}, {"class_id", "01"}, {"jppz_id", "A4"}, {"jppz_name", u("钻晶A4 1.56")},
            {"q_begin", 0}, {"q_end", 6}, {"z_begin", 0}, {"z_end", 2}, {"jj", 120}, {"xjjg", 380}, {"phjg", 220},
            {"jylsj", 380}, {"jsys", u("近视")}});
    // The figures 95, 178, 130 and 178 repeat goods 10000004's jj, sj, bzpfj and sj. The cylinder
    // range is 0 to 0 for these lenses.
    insert(db, "provider_jpfwb",
           {{"provider_id", "100000003"}, {"class_id", "03"}, {"jppz_id", "RP"}, {"jppz_name", u("安视优日抛")},
            {"q_begin", 0}, {"q_end", 10}, {"z_begin", 0}, {"z_end", 0}, {"jj", 95}, {"xjjg", 178}, {"phjg", 130},
            {"jylsj", 178}, {"jsys", u("近视")}});

    // Two operators (password "123"): a back-office clerk and a cashier of the 西湖店 till.
    const QString digest = sys::MD5Hex(QStringLiteral("123"));
    // Both operators get the same digest. The first carries "admin" as factory_id, the second the
    // room id K03 of its shop.
    insert(db, "sys_user",
           {{"factory_id", "admin"}, {"user_id", "1001"}, {"user_name", u("张丽")}, {"password", digest}});
    // The cashier's factory_id is the room K03, the shop of the till inserted below.
    insert(db, "sys_user", {{"factory_id", "K03"}, {"user_id", "2001"}, {"user_name", u("王芳")}, {"password", digest}});
    // Menu ids paired with their captions.
    const std::pair<const char *, const char *> rights[] = {
        {"主菜单", "主菜单"}, {"N1", "基本信息"},     {"N11", "商品目录"},     {"N9", "顾客信息"},
        {"N68", "供货商信息"}, {"N67", "修改密码"},  {"N7", "零售业务"},     {"N43", "商品零售出库"},
        {"N39", "商品销售退货"}, {"N6", "业务管理"}, {"N10", "商品采购入库"}, {"N20", "商品库存预警"},
    };
    // Every right goes to role id 1001, the same value as the first operator's user_id.
    for (const auto &[menu, caption] : rights)
        insert(db, "sys_roleconfig",
               {{"mainmenuid", "jxc"}, {"roleid", "1001"}, {"menuid", u(menu)}, {"menuname", u(caption)}});

    // The till of the 西湖店.
    insert(db, "pos_set",
           {{"pos_id", "001"}, {"pos_name", u("西湖店1号收银台")}, {"pos_ip", "192.168.1.101"},
            {"pos_mac", "00-1A-2B-3C-4D-5E"}});

    // Nothing is written to the set until this commit succeeds.
    tx.commit();
}

// Returns false when row 1 is missing. Both values are trimmed before comparing, so trailing
// spaces returned by the columns don't stop a match.
bool isDemoSet(const QSqlDatabase &db)
{
    QSqlQuery q = db::exec(db, QStringLiteral("SELECT factory_id, factory_name FROM factory_info WHERE id = 1"));
    return q.next() && q.value(0).toString().trimmed() == u(kCompanyId)
           && q.value(1).toString().trimmed() == u(kCompanyName);
}

} // namespace accountsets
