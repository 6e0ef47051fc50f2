/*
 * Keeps the per-class rules shared by the goods lists and their windows: the column list of a work
 * row, the class number of a code, the goods code and names built from a row, the rim type
 * mapping, the power text format, the colour code and field rules, the grid columns shown per
 * class, the merge keys and the colour code order. Every switch keys on the class number; only 2
 * and 4…9 have rules, and any other number gets an empty result or no change.
 */
#include "optical/goods_rules.h"
#include "optical/lens_rules.h"
#include "optical/text_file.h"

#include <algorithm>

namespace optical {

const QStringList &goodsRowColumns()
{
    // Built once. openList reads these columns after id, room_id, userid and winid.
    static const QStringList cols = {"bill_id", "jjxh",   "kuangjia", "kuangjiabh", "yanse",  "sehao",
                                     "qiu",     "zhu",    "dushu",    "caizhi",     "gg",     "shuliang",
                                     "danjia",  "dj",     "xjjg",     "phjg",       "jylsj",  "danwei",
                                     "note",    "material_id", "pinpaibh", "pinpaimc", "chpbh", "chpmc"};
    return cols;
}

int classNumber(const QString &classCode)
{
    bool ok = false;
    // "06" gives 6 and " 7 " gives 7; a non-numeric or empty code gives 0, which no rule handles.
    const int n = classCode.trimmed().toInt(&ok);
    return ok ? n : 0;
}

// Matches the classes BuildGoodsMaterialId handles, namely 2 and 4…9.
bool hasCodeRule(int n) { return n == 2 || (n >= 4 && n <= 9); }

QString BuildGoodsMaterialId(int n, const QString &classCode, const QString &supplierId, const QString &variety,
                             const GoodsRow &r)
{
    QString tail;
    switch (n) {
    case 2: tail = r.jjxh + r.qiu + r.zhu; break;
    case 4: tail = r.jjxh + r.qiu + QLatin1Char('_') + r.sehao; break;
    case 5:
    case 8: tail = r.jjxh + QLatin1Char('_') + r.sehao; break;
    case 6: tail = r.jjxh + QStringLiteral("_K") + r.kuangjiabh + QLatin1Char('_') + r.sehao; break;
    case 7:
    case 9: tail = r.jjxh; break;
    default: return QString();
    }
    return upperLetters(classCode + QLatin1Char('_') + supplierId.trimmed() + QLatin1Char('_') + variety +
                        QLatin1Char('_') + tail);
}

QString goodsFullName(int n, const QString &v, const GoodsRow &r)
{
    // Class 4 names the goods by its power, taken from qiu, with no model; classes 7 and 9 use the
    // model alone.
    switch (n) {
    case 2: return v + QStringLiteral("型号") + r.qiu + r.zhu;
    case 4: return v + QStringLiteral("度数") + r.qiu + QStringLiteral("色名") + r.yanse;
    case 5:
    case 6:
    case 8: return v + QStringLiteral("型号") + r.jjxh + QStringLiteral("色名") + r.yanse;
    case 7:
    case 9: return v + QStringLiteral("型号") + r.jjxh;
    default: return QString();
    }
}

QString goodsRowLabel(int n, const GoodsRow &r)
{
    switch (n) {
    case 2: return QStringLiteral("定制片型号") + r.jjxh + r.qiu + r.zhu;
    case 4: return QStringLiteral("度数") + r.qiu + QStringLiteral("色号") + r.sehao;
    case 5:
    case 6: return QStringLiteral("型号") + r.jjxh + QStringLiteral("色号") + r.sehao;
    case 7: return QStringLiteral("型号") + r.jjxh;
    case 8: return QStringLiteral("附件") + r.jjxh + QStringLiteral("色号") + r.sehao;
    case 9: return QStringLiteral("机器") + r.jjxh;
    default: return QString();
    }
}

// Only class 2 uses the full label as its model text.
QString goodsModelText(int n, const GoodsRow &r) { return n == 2 ? goodsRowLabel(n, r) : r.jjxh; }

QString rimCode(const QString &k)
{
    // Maps rim text to its code; rimText is its inverse. Unknown text gives an empty string.
    if (k == QStringLiteral("全框"))
        return QStringLiteral("0");
    if (k == QStringLiteral("半框"))
        return QStringLiteral("1");
    if (k == QStringLiteral("无框"))
        return QStringLiteral("2");
    return QString();
}

QString rimText(const QString &code)
{
    if (code == QLatin1String("0"))
        return QStringLiteral("全框");
    if (code == QLatin1String("1"))
        return QStringLiteral("半框");
    if (code == QLatin1String("2"))
        return QStringLiteral("无框");
    return QString();
}

bool isPowerText(const QString &t, bool plusOnly)
{
    // Example: "+0.75" has size 5, a leading '+' and '.' at index 2, so it passes. "-0.75" passes
    // unless plusOnly is set. "+1.5" fails, because index 1 is not '.'.
    if (t.trimmed().isEmpty() || t.size() < 4)
        return false;
    if (plusOnly ? t[0] != QLatin1Char('+') : (t[0] != QLatin1Char('+') && t[0] != QLatin1Char('-')))
        return false;
    return t[t.size() - 3] == QLatin1Char('.');
}

ColourRule colourRule(int n, bool orderSide)
{
    switch (n) {
    case 4: return ColourRule::MakeWS;
    // Class 5 depends on the side: codes are made on the order side and refused on the other.
    case 5: return orderSide ? ColourRule::MakeWS : ColourRule::Refuse;
    case 6: return ColourRule::Refuse;
    default: return ColourRule::None;
    }
}

// Returns the first fault found, or empty when the row passes. Classes other than 2 and 4 never
// fault. For example, "0.75" fails on its sign and "+075" fails on its decimal point.
QString fieldFault(int n, const GoodsRow &r)
{
    const QString ex = QStringLiteral("正确的应该是\"-0.75\"或\"+0.75\"");
    auto signOk = [](const QString &t) {
        return !t.isEmpty() && (t[0] == QLatin1Char('-') || t[0] == QLatin1Char('+'));
    };
    auto dotOk = [](const QString &t) { return t.size() >= 3 && t[t.size() - 3] == QLatin1Char('.'); };
    if (n == 2) {
        if (r.qiu.trimmed().isEmpty() || r.zhu.trimmed().isEmpty())
            return QStringLiteral("错误:球镜和柱镜都不能为空,请检查!");
        if (!signOk(r.qiu))
            return QStringLiteral("错误:球镜的格式错误,%1,请检查!").arg(ex);
        if (!dotOk(r.qiu))
            return QStringLiteral("错误:球镜的格式错误,缺少小数点,%1,请检查!").arg(ex);
        if (!signOk(r.zhu))
            return QStringLiteral("错误:柱镜的格式错误,%1,请检查!").arg(ex);
        if (!dotOk(r.zhu))
            return QStringLiteral("错误:柱镜的格式错误,缺少小数点,%1,请检查!").arg(ex);
    }
    if (n == 4) {
        if (r.qiu.trimmed().isEmpty())
            return QStringLiteral("错误:度数都不能为空,请检查!");
        if (!r.qiu.startsWith(QLatin1Char('+')))
            return QStringLiteral("错误:度数的格式错误,%1,请检查!!").arg(ex);
        if (!dotOk(r.qiu))
            return QStringLiteral("错误:度数的格式错误,缺少小数点,%1,请检查!!").arg(ex);
    }
    return QString();
}

QMap<QString, bool> columnsForClass(int n)
{
    // S means shown and H hidden; a field missing from the map keeps its visibility. Class 4, for
    // example, leaves dushu alone.
    const bool S = true, H = false;
    QMap<QString, bool> m;
    auto set = [&m](std::initializer_list<std::pair<const char *, bool>> l) {
        for (const auto &[f, v] : l)
            m[QLatin1String(f)] = v;
    };
    switch (n) {
    case 2: set({{"kuangjia", H}, {"dushu", H}, {"qiu", S}, {"zhu", S}, {"sehao", H}, {"yanse", H}, {"gg", H}}); break;
    case 4: set({{"kuangjia", S}, {"qiu", S}, {"zhu", H}, {"sehao", H}, {"yanse", S}, {"gg", H}}); break;
    case 5:
    case 6: set({{"kuangjia", S}, {"dushu", H}, {"qiu", H}, {"zhu", H}, {"sehao", S}, {"yanse", S}, {"gg", H}}); break;
    case 7: set({{"kuangjia", H}, {"dushu", H}, {"qiu", H}, {"zhu", H}, {"sehao", H}, {"yanse", H}, {"gg", S}}); break;
    case 8: set({{"kuangjia", H}, {"dushu", H}, {"qiu", H}, {"zhu", H}, {"sehao", S}, {"yanse", S}, {"gg", H}}); break;
    case 9: set({{"kuangjia", H}, {"dushu", H}, {"qiu", H}, {"zhu", H}, {"sehao", H}, {"yanse", H}, {"gg", H}}); break;
    default: break;
    }
    // Product code and name are shown for 4, 7, 8 and 9 and hidden for 2, 5 and 6.
    if (n == 4 || n == 7 || n == 8 || n == 9)
        set({{"chpbh", S}, {"chpmc", S}});
    else if (n == 2 || n == 5 || n == 6)
        set({{"chpbh", H}, {"chpmc", H}});
    return m;
}

QStringList mergeKey(int n)
{
    // Rows of the class that agree on these fields are merged as one goods.
    switch (n) {
    case 2: return {"jjxh", "qiu", "zhu"};
    case 4: return {"jjxh", "qiu"};
    case 5:
    case 8: return {"jjxh", "sehao"};
    case 6:
    case 7: return {"jjxh", "kuangjiabh", "sehao"};
    case 9: return {"jjxh"};
    default: return {};
    }
}

QString sortColourCodes(const QString &codes)
{
    if (codes.isEmpty())
        return codes;
    // Example: "b/A/c" becomes "A/b/c". The sort ignores case and is stable, so "a/A" keeps its
    // order.
    QStringList parts = splitItems(codes, QLatin1Char('/'));
    std::stable_sort(parts.begin(), parts.end(),
                     [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return parts.join(QLatin1Char('/'));
}

QString BuildOlderGoodsMaterialId(const QString &classCode, const QString &supplierId, const QString &variety,
                                  const GoodsRow &r)
{
    // The older code is not upper-cased and marks the variety with _P and the model with _J.
    // Example: "05", "S1", "V", "ab", "1", "c2" gives "05_S1_PV_Jab_K1_c2".
    return classCode + QLatin1Char('_') + supplierId.trimmed() + QStringLiteral("_P") + variety + QStringLiteral("_J") +
           r.jjxh + QStringLiteral("_K") + r.kuangjiabh + QLatin1Char('_') + r.sehao;
}

} // namespace optical
