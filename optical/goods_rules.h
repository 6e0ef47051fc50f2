// The rules of the goods list that need no database: the goods class number, the goods code per class, the texts
// per class, the field rules, the rim type code, the columns per class and the merge key of an order list.
//
// Classes 2 and 4 to 9 have rules; lenses (1) and contact lenses (3) are bought through the lens grid, and any
// other class has no code rule: its rows are refused, never given an empty code.
#pragma once
#include <QMap>
#include <QString>
#include <QStringList>

namespace optical {

// One row of a goods list (jjtypetmp / buhuo_jjtypetmp), as stored.
struct GoodsRow {
    qint64 id = 0;
    QString billId, jjxh, kuangjia, kuangjiabh, yanse, sehao, qiu, zhu, dushu, caizhi, gg, shuliang, danjia, dj, xjjg,
        phjg, jylsj, danwei, note, materialId, pinpaibh, pinpaimc, chpbh, chpmc;
};
// The columns of a row in the work table, in the order above (without id).
const QStringList &goodsRowColumns();

// "06" -> 6; 0 when the code is not a number.
int classNumber(const QString &classCode);
bool hasCodeRule(int n);

// Class code, supplier, variety and the class tail joined by "_", ASCII letters upper-cased; empty when the class
// has no rule.
QString BuildGoodsMaterialId(int n, const QString &classCode, const QString &supplierId, const QString &variety,
                             const GoodsRow &row);
// 商品全称, the row label of messages, and the model text of created goods (variety = the variety's name).
QString goodsFullName(int n, const QString &variety, const GoodsRow &row);
QString goodsRowLabel(int n, const GoodsRow &row);
QString goodsModelText(int n, const GoodsRow &row);

// "全框" -> "0", "半框" -> "1", "无框" -> "2"; empty for any other text.
QString rimCode(const QString &kuangjia);
QString rimText(const QString &code);

// A power is "+" or "-", digits, "." and two decimals.
bool isPowerText(const QString &text, bool plusOnly = false);

// What a blank colour code becomes.
enum class ColourRule { None, MakeWS, Refuse };
ColourRule colourRule(int n, bool orderSide);

// The first field rule (power formats of classes 2 and 4) the row breaks, as its message line; empty when none.
// The colour code and rim type rules are applied by the list, which writes their results back.
QString fieldFault(int n, const GoodsRow &row);

// Which columns a class shows (true) or hides (false); columns not named keep their state.
QMap<QString, bool> columnsForClass(int n);

// Fields whose equal values make rows of an order list one goods.
QStringList mergeKey(int n);

// Colour codes "c3/C1/b2" -> "b2/C1/c3": sorted ignoring case, joined by "/".
QString sortColourCodes(const QString &codes);

// The older goods code of the transfer lists, the same for every class: class + "_" + supplier + "_P" + variety +
// "_J" + model + "_K" + rim type code + "_" + colour codes, letters as typed.
QString BuildOlderGoodsMaterialId(const QString &classCode, const QString &supplierId, const QString &variety,
                                  const GoodsRow &row);

} // namespace optical
