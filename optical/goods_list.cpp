/*
 * Keeps a clerk's working list of goods rows in a scratch table, checks it, and posts it as a
 * bill. GoodsListConfig picks the table and posting kind, and every query narrows rows with the
 * WorkKey's where clause. check() reports faults and writes back the codes it derives, merging
 * duplicate rows on order-side lists. submit() refuses on the first fault, turns the rows into
 * bill lines, creates or updates catalogue goods as the config allows, and writes everything
 * through BatchPosting in one write. The import methods clear the list and refill it from a text
 * file or a stored order, and the free functions load a stored bill and bind its print.
 */
#include "optical/goods_list.h"
#include "optical/bill_head.h"
#include "bills/bill_store.h"
#include "database/records/company.h"
#include "optical/lens_grid.h"
#include "optical/lens_rules.h"
#include "optical/text_file.h"
#include "platform/db/engine_amounts.h"
#include "platform/db/db.h"
#include "platform/db/procs.h"
#include "platform/db/write.h"
#include "platform/report/report.h"
#include "platform/ui/money.h"

#include <QHash>
#include <QSet>
#include <algorithm>

namespace optical {

namespace {

QString s(const QVariant &v) { return v.toString(); }

GoodsRow readRow(db::Result &r)
{
    GoodsRow g;
    g.id = r.value(0).toLongLong();
    // The array's order has to follow goodsRowColumns(), which rows() selects right after id; a
    // column added there but not here shifts every later field by one.
    QString *f[] = {&g.billId, &g.jjxh, &g.kuangjia, &g.kuangjiabh, &g.yanse, &g.sehao, &g.qiu, &g.zhu,
                    &g.dushu, &g.caizhi, &g.gg, &g.shuliang, &g.danjia, &g.dj, &g.xjjg, &g.phjg,
                    &g.jylsj, &g.danwei, &g.note, &g.materialId, &g.pinpaibh, &g.pinpaimc, &g.chpbh, &g.chpmc};
    for (int i = 0; i < int(std::size(f)); ++i)
        *f[i] = s(r.value(i + 1));
    return g;
}

// Maps a merge-key field name to the row's text; any other name gives an empty string, so every
// row agrees on that field.
QString fieldOf(const GoodsRow &r, const QString &name)
{
    if (name == QLatin1String("jjxh")) return r.jjxh;
    if (name == QLatin1String("qiu")) return r.qiu;
    if (name == QLatin1String("zhu")) return r.zhu;
    if (name == QLatin1String("sehao")) return r.sehao;
    if (name == QLatin1String("kuangjiabh")) return r.kuangjiabh;
    return QString();
}

// A row of the list as a message names it: its position and what the clerk typed.
QString rowName(int position, const GoodsRow &r)
{
    return QStringLiteral("第%1行型号%2色号%3").arg(position).arg(r.jjxh, r.sehao);
}

// The row's own name comes first, then the goods code, then the earlier row's name in the
// brackets.
QString sameGoodsText(const QString &row, const QString &earlier, const QString &code)
{
    return QStringLiteral("%1与前面的行是同一商品%2(%3),请合并为一行!").arg(row, code, earlier);
}

// An empty text becomes a null QString-typed variant, so the column is written NULL rather than
// ''; a text of only spaces is kept as it is.
QVariant textOrNull(const QString &t) { return t.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(t); }

// A quantity or price of a row: a number above 0.
std::optional<db::Decimal> positive(const QString &text)
{
    // A missing number and one at or below 0 both give nullopt: "0", "-1" and "abc" fail, while
    // "2.5" gives 2.5.
    const auto d = number(text);
    if (!d || *d <= db::Decimal())
        return std::nullopt;
    return d;
}

// What the check says of a row's quantity or price (`caption`, "数量" or "价格") that is no number above 0: for a
// figure filled in that the set cannot keep, the unkept words the submit refuses it in; else that the place was left
// unfilled.
QString unfilledText(const GoodsRow &r, const QString &caption, const QString &text)
{
    return ui::numberRefusalText(QStringLiteral("型号%1色号%2的%3").arg(r.jjxh, r.sehao, caption), text,
                                 QStringLiteral("型号%1的位置还没有填写%2信息!").arg(r.jjxh, caption));
}

// The non-empty texts of a row written into the goods' catalogue columns; a price or other number that is no number
// refuses the submit.
void updateCatalogue(const QSqlDatabase &db, const QString &code, const GoodsRow &r,
                     std::initializer_list<std::pair<const char *, QString>> values)
{
    // Skips blank values, so a blank never clears a catalogue column. ys, pz and material_unit are
    // kept as text, and every other column must read as a number. For {ys:"red", zdsj:"",
    // jj:"12.5"} the statement is "SET ys = ?, jj = ?" with red, 12.5 and then the code.
    QStringList sets;
    QVariantList p;
    for (const auto &[col, v] : values) {
        if (v.trimmed().isEmpty())
            continue;
        const QLatin1String c(col);
        const bool numeric = c != QLatin1String("ys") && c != QLatin1String("pz") && c != QLatin1String("material_unit");
        const auto d = number(v);
        if (numeric && !d)
            throw db::Refusal(QString(), ui::numberRefusalText(QStringLiteral("型号%1的价格").arg(r.jjxh), v,
                                                               QStringLiteral("型号%1的价格“%2”不是数字").arg(r.jjxh, v)));
        sets << c + QStringLiteral(" = ?");
        // The parameters grow in step with the SET parts; the code is appended last to fill the
        // WHERE placeholder.
        p << (numeric ? d->toVariant() : QVariant(v));
    }
    // When every value is blank, no statement runs.
    if (!sets.isEmpty())
        db::exec(db, QStringLiteral("UPDATE material_list SET %1 WHERE material_id = ?").arg(sets.join(", ")),
                 p << code);
}

} // namespace

// Receipt lists use jjtypetmp and import stored orders marked "1".
GoodsListConfig GoodsListConfig::receipt()
{
    GoodsListConfig c;
    c.table = QStringLiteral("jjtypetmp");
    c.postAs(productReceipt());
    c.importFlag = QStringLiteral("1");
    return c;
}

GoodsListConfig GoodsListConfig::returns()
{
    // A return is a receipt posted as a return, with a fixed unit and no qj or zj on its lines
    // (see buildLines), importing orders marked "2".
    GoodsListConfig c = receipt();
    c.postAs(productReturn());
    c.fixedUnit = QStringLiteral("只");
    c.writesPowers = false;
    c.importFlag = QStringLiteral("2");
    return c;
}

// Order lists live in buhuo_jjtypetmp, and their submit may insert goods the catalogue lacks.
GoodsListConfig GoodsListConfig::order()
{
    GoodsListConfig c;
    c.table = QStringLiteral("buhuo_jjtypetmp");
    c.postAs(directOrder());
    c.createsGoods = true;
    return c;
}

GoodsList::GoodsList(QSqlDatabase db, GoodsListConfig config, WorkKey key)
    : db_(std::move(db)), cfg_(std::move(config)), key_(std::move(key))
{
    // The key's orderSide and byUser always come from the config, so the where clause every query
    // builds follows the list kind, whatever the caller passed.
    key_.orderSide = cfg_.orderSide;
    key_.byUser = cfg_.keyByUser;
}

QList<GoodsRow> GoodsList::rows() const
{
    QVariantList p;
    const QString w = key_.where(p);
    // Ordered by id, so row positions in messages and the first row of a merge group follow
    // insertion order.
    db::Result r = db::exec(
        db_, QStringLiteral("SELECT id, %1 FROM %2 WHERE %3 ORDER BY id").arg(goodsRowColumns().join(", "), cfg_.table, w), p);
    QList<GoodsRow> out;
    while (r.next())
        out << readRow(r);
    return out;
}

void GoodsList::clear()
{
    db::Write(db_).run([&] {
        QVariantList p;
        const QString w = key_.where(p);
        // Deletes only the rows of this key; other clerks' rows in the shared table stay.
        db::exec(db_, QStringLiteral("DELETE FROM %1 WHERE %2").arg(cfg_.table, w), p);
    });
}

QVariantMap GoodsList::stamp() const
{
    QVariantMap m{{"room_id", key_.factory}, {"userid", key_.user}};
    // Order-side rows are keyed by the trimmed order number in bill_id, and other rows by winid;
    // insertRow writes the same split.
    if (cfg_.orderSide)
        m[QStringLiteral("bill_id")] = key_.order.trimmed();
    else
        m[QStringLiteral("winid")] = key_.window;
    return m;
}

void GoodsList::deriveRimCodes() const
{
    // Rows whose rim code already follows their rim text are left alone: a check with nothing to set writes nothing.
    const QList<GoodsRow> all = rows();
    // This test matches the first rim test in checkWritesBack, so a check that reads only never
    // reaches the updates below.
    if (std::none_of(all.cbegin(), all.cend(), [](const GoodsRow &r) {
            const QString rim = rimCode(r.kuangjia);
            return !rim.isEmpty() && r.kuangjiabh != rim;
        }))
        return;
    QVariantList p;
    const QString w = key_.where(p);
    // Each of the three rim texts is updated whatever the rows hold. A row with any other kuangjia
    // text keeps its kuangjiabh, and checkWithin and buildLines refuse it when that is empty.
    for (const QString &text : {QStringLiteral("全框"), QStringLiteral("半框"), QStringLiteral("无框")})
        db::exec(db_, QStringLiteral("UPDATE %1 SET kuangjiabh = ? WHERE kuangjia = ? AND %2").arg(cfg_.table, w),
                 QVariantList{rimCode(text), text} + p);
}

// Groups the rows by the text of mergeKey(n)'s fields and folds each group of two or more into its
// first row. For example, id 4 (qty 2, price 10) and id 9 (qty 3, price 12) with one key leave id
// 4 with qty 5 and price 10, delete id 9, and report both prices, keeping 10.
QStringList GoodsList::merge(int n)
{
    QStringList lines;
    const QStringList keyFields = mergeKey(n);
    QMap<QStringList, QList<GoodsRow>> groups;
    // A QMap iterates its keys sorted, so this list keeps groups, and their messages, in row
    // order.
    QList<QStringList> order;
    for (const GoodsRow &r : rows()) {
        QStringList k;
        for (const QString &f : keyFields)
            k << fieldOf(r, f);
        if (!groups.contains(k))
            order << k;
        groups[k] << r;
    }
    for (const QStringList &k : order) {
        const QList<GoodsRow> &g = groups[k];
        if (g.size() < 2)
            continue;
        db::Decimal sum;
        QStringList prices, colours, notes, ids;
        // The kept row is the first one, with the lowest id; blank texts in it are filled from
        // later rows in id order.
        GoodsRow kept = g.first();
        for (const GoodsRow &r : g) {
            // Blank quantities add nothing, while a filled one that is no number refuses the whole
            // merge.
            if (!r.shuliang.trimmed().isEmpty()) {
                const auto q = number(r.shuliang);
                if (!q)
                    throw db::Refusal(QString(), ui::numberRefusalText(
                                                     QStringLiteral("型号:%1的数量").arg(r.jjxh), r.shuliang,
                                                     QStringLiteral("型号:%1的数量“%2”不是数字").arg(r.jjxh, r.shuliang)));
                sum += *q;
            }
            ids << QString::number(r.id);
            // Collects the distinct non-blank values in first-seen order; more than one means the
            // rows disagreed, which the message names.
            auto note = [](QStringList &l, const QString &v) {
                if (!v.trimmed().isEmpty() && !l.contains(v))
                    l << v;
            };
            note(prices, r.danjia);
            note(colours, r.yanse);
            note(notes, r.note);
            // The kept row takes what it lacks from the rows merged into it.
            if (kept.danjia.trimmed().isEmpty()) kept.danjia = r.danjia;
            if (kept.yanse.trimmed().isEmpty()) kept.yanse = r.yanse;
            if (kept.note.trimmed().isEmpty()) kept.note = r.note;
        }
        db::exec(db_, QStringLiteral("UPDATE %1 SET shuliang = ?, danjia = ?, yanse = ?, note = ? WHERE id = ?").arg(cfg_.table),
                 {sum.toString(), textOrNull(kept.danjia), textOrNull(kept.yanse), textOrNull(kept.note), kept.id});
        // Starts at index 1, so only the kept row survives.
        for (int i = 1; i < g.size(); ++i)
            db::exec(db_, QStringLiteral("DELETE FROM %1 WHERE id = ?").arg(cfg_.table), {g[i].id});
        QString line = QStringLiteral("型号:%1的%2行已合并为一行,数量合计%3").arg(kept.jjxh).arg(g.size()).arg(sum.toString());
        if (prices.size() > 1)
            line += QStringLiteral(",价格不同(%1),保留%2").arg(prices.join(QLatin1Char('/')), kept.danjia);
        if (colours.size() > 1)
            line += QStringLiteral(",颜色不同(%1),保留%2").arg(colours.join(QLatin1Char('/')), kept.yanse);
        if (notes.size() > 1)
            line += QStringLiteral(",备注不同(%1),保留%2").arg(notes.join(QLatin1Char('/')), kept.note);
        lines << line + QLatin1Char('!');
    }
    return lines;
}

QStringList GoodsList::check(const bills::BillHeader &h, const GoodsSelection &sel)
{
    const int n = sel.number();
    // Older-code lists build codes without a class rule, so only the newer lists need one.
    if (!cfg_.olderCode && !hasCodeRule(n))
        return {QStringLiteral("大类%1没有编码规则,无法生成商品编码,请检查!").arg(sel.classCode)};
    // The codes the check sets are written back with it, in one write; a list it leaves as it is reads only.
    if (!checkWritesBack(n))
        return checkWithin(h, sel);
    QStringList lines;
    // The check's writes and merges share one write, so a refusal thrown from merge comes out of
    // check.
    db::Write(db_).run([&] { lines = checkWithin(h, sel); });
    return lines;
}

// Predicts whether checkWithin would write: a rim code to set, older colour codes to sort, a blank
// colour code to fill with WS, or a repeated merge key on an order-side list. A write that
// checkWithin makes but this misses would run outside the db::Write that check wraps around it.
bool GoodsList::checkWritesBack(int n) const
{
    const bool older = cfg_.olderCode;
    const ColourRule rule = older ? ColourRule::None : colourRule(n, cfg_.orderSide);
    const bool merges = cfg_.orderSide && !cfg_.documentSide;
    QSet<QStringList> keys;
    for (const GoodsRow &r : rows()) {
        const QString rim = rimCode(r.kuangjia);
        if ((n == 6 || older) && !rim.isEmpty() && r.kuangjiabh != rim)
            return true;
        if (older && sortColourCodes(r.sehao) != r.sehao)
            return true;
        // Only non-document lists fill WS; document lists are refused instead in checkWithin.
        if (rule == ColourRule::MakeWS && !cfg_.documentSide && r.sehao.trimmed().isEmpty())
            return true;
        if (merges) {
            QStringList k;
            for (const QString &f : mergeKey(n))
                k << fieldOf(r, f);
            if (keys.contains(k))
                return true;
            keys.insert(k);
        }
    }
    return false;
}

// Works in stages. Rim codes come first, then each row is checked in id order for field faults and
// colour codes, and then for its goods code, catalogue presence or stock. After that come merging,
// quantity and price, and line money. A field fault, a missing colour code, a missing goods on a
// non-stock list, or a blank rim code stops the checks that follow. A repeated code or a stock
// shortage is only reported.
QStringList GoodsList::checkWithin(const bills::BillHeader &h, const GoodsSelection &sel)
{
    QStringList lines;
    const int n = sel.number();
    const bool older = cfg_.olderCode;
    if (n == 6 || older) {
        deriveRimCodes();
        for (const GoodsRow &r : rows())
            if (r.kuangjiabh.trimmed().isEmpty()) {
                lines << QStringLiteral("型号:") + r.jjxh +
                             QStringLiteral("错误:镜架框架的内容(全框,半框,无框)有的填写不正确,校验失败,请检查! ");
                // Reports the first row whose rim code is still blank and stops at once.
                return lines;
            }
    }
    bool stopped = false;
    // An empty code is never reported as a repeat.
    QHash<QString, QString> seen; // goods codes of the rows before, and how the row of each reads
    int position = 0;
    // The row is a copy, so the sorted or WS colour code written back also feeds this row's goods
    // code.
    for (GoodsRow r : rows()) {
        ++position;
        const QString fault = older ? QString() : fieldFault(n, r);
        if (!fault.isEmpty()) {
            lines << QStringLiteral("型号:") + r.jjxh + fault;
            stopped = true;
            break;
        }
        if (older && sortColourCodes(r.sehao) != r.sehao) {
            r.sehao = sortColourCodes(r.sehao);
            db::exec(db_, QStringLiteral("UPDATE %1 SET sehao = ? WHERE id = ?").arg(cfg_.table), {r.sehao, r.id});
        }
        const ColourRule rule = older ? ColourRule::None : colourRule(n, cfg_.orderSide);
        if (rule != ColourRule::None && r.sehao.trimmed().isEmpty()) {
            if (rule == ColourRule::Refuse || cfg_.documentSide) {
                lines << QStringLiteral("型号:") + r.jjxh + QStringLiteral("错误:你没有填写色号,校验失败,请检查! ");
                stopped = true;
                break;
            }
            r.sehao = QStringLiteral("WS");
            db::exec(db_, QStringLiteral("UPDATE %1 SET sehao = ? WHERE id = ?").arg(cfg_.table), {r.sehao, r.id});
        }
        // Order-side lists that are no document, and older lists that take no stock, build no code
        // here; order-side ones merge after the loop instead.
        if ((cfg_.orderSide && !cfg_.documentSide) || (older && !cfg_.returnStock))
            continue;
        const QString code = goodsCode(n, h, sel, r);
        const QString here = rowName(position, r);
        // A repeated goods is reported and checking goes on; buildLines refuses the same case.
        if (!code.isEmpty() && seen.contains(code))
            lines << sameGoodsText(here, seen.value(code), code);
        else
            seen.insert(code, here);
        if (cfg_.returnStock || cfg_.stockCheck) {
            const auto q = number(r.shuliang);
            // The quantity is parsed again for the stock test, which runs whenever it reads as a
            // number, even one already reported as not above 0.
            if (r.shuliang.trimmed().isEmpty() || !q || *q <= db::Decimal())
                lines << unfilledText(r, QStringLiteral("数量"), r.shuliang);
            if (!positive(r.danjia))
                lines << unfilledText(r, QStringLiteral("价格"), r.danjia);
            // Counts the goods' entries for the trimmed room in material_list_room.
            const bool any = db::scalar(db_,
                                        QStringLiteral("SELECT COUNT(*) FROM material_list_room WHERE room_id = ? "
                                                       "AND material_id = ?"),
                                        {h.roomId.trimmed(), code})
                                 .toInt() > 0;
            if (!any) {
                lines << QStringLiteral("产品编码") + code + QStringLiteral("不存在:") + goodsRowLabel(n, r) +
                             ((n >= 4 && n <= 6) ? QStringLiteral("本库房本编号不存在,请检查或手工进行编码!")
                                                 : QStringLiteral("或本库房本编号不存在,请检查或手工进行编码!"));
            } else if (q) {
                db::Decimal stock = bills::roomStock(db_, h.roomId, code);
                // heldElsewhere is optional. For example, a stock of 10 with 4 held elsewhere and
                // a quantity of 7 gives 6 < 7, so the shortage is reported.
                if (cfg_.heldElsewhere)
                    stock -= cfg_.heldElsewhere(db_, h.roomId, code, h.billNo.trimmed());
                if (stock < *q)
                    lines << QStringLiteral("编码%1当前库存为%2 要出库的数量为%3 无法完成出库操作!")
                                 .arg(code, stock.toString(), q->toString());
            }
            // Stock lists skip the catalogue test below, since the room test already names a
            // missing goods.
            continue;
        }
        // Non-stock lists stop at the first row whose code the catalogue lacks.
        if (!goodsExists(db_, code)) {
            lines << QStringLiteral("产品编码") + code + QStringLiteral("不存在:") + goodsRowLabel(n, r) +
                         QStringLiteral(",请检查或手工进行编码!");
            stopped = true;
            break;
        }
    }
    if (!stopped && cfg_.orderSide && !cfg_.documentSide)
        lines << merge(n);
    // Runs after merge, so order-side lists check the merged sums rather than the rows they
    // replaced.
    if (!stopped && !cfg_.returnStock && !cfg_.stockCheck) {
        for (const GoodsRow &r : rows()) {
            if (!positive(r.shuliang))
                lines << unfilledText(r, QStringLiteral("数量"), r.shuliang);
            if (!positive(r.danjia))
                lines << unfilledText(r, QStringLiteral("价格"), r.danjia);
        }
    }
    // The money of each line must fit and be kept, as the submit asks.
    if (!stopped)
        for (const GoodsRow &r : rows())
            if (const auto q = positive(r.shuliang), p = positive(r.danjia); q && p)
                if (const QString fault = lineMoneyFault(db_, *q, *p, r.shuliang, r.danjia); !fault.isEmpty())
                    lines << QStringLiteral("型号") + r.jjxh + QStringLiteral("色号") + r.sehao + QStringLiteral("：") + fault;
    return lines;
}

QString GoodsList::submittedBill() const
{
    const QList<GoodsRow> rs = rows();
    // The first row by id decides; an empty list or a blank bill_id gives an empty number, which
    // writesNewBill reads as a new bill.
    return rs.isEmpty() ? QString() : rs.first().billId.trimmed();
}

bool GoodsList::writesNewBill() const { return submittedBill().isEmpty(); }

GoodsList::SubmitResult GoodsList::submit(const bills::BillHeader &h, const GoodsSelection &sel, const QString &billNo,
                                          bool overwrite)
{
    SubmitResult res;
    // The number, the class rule and the return room are settled before the write opens.
    res.billNo = submitNumber(cfg_, billNo);
    if (!cfg_.olderCode && !hasCodeRule(sel.number()))
        throw db::Refusal(QString(), QStringLiteral("大类%1没有编码规则,无法生成商品编码,提交失败!").arg(sel.classCode));
    requireReturnRoom(cfg_, h);

    db::Write(db_).run([&] {
        // Cleared at the start of the body, so res.messages holds only what this run of it adds.
        res.messages.clear();
        BatchPosting post(db_, cfg_, key_, cfg_.table, res.billNo);
        post.open(overwrite, h.importBill);
        const QList<Line> lines = buildLines(h, sel, res.billNo);
        // Only such lists refuse an empty list; others go on, and replaceLines gets an empty keep
        // list.
        if (cfg_.keepBillWhenEmpty && lines.isEmpty())
            throw db::Refusal(QString(), QStringLiteral("列表中没有可以保存的数据,单据%1没有改动!").arg(res.billNo));
        // Stock is checked against all built lines before any line is replaced or written.
        post.checkStock(h.roomId, stockWanted(lines), overwrite);
        QStringList keep;
        for (const Line &l : lines)
            keep << l.line.materialId;
        post.replaceLines(keep, overwrite);
        // The lines written: a goods the catalogue lacks is written only where the list creates it.
        QList<bills::BillLine> written;
        for (const Line &l : lines)
            if (cfg_.createsGoods || goodsExists(db_, l.line.materialId))
                written << l.line;
        post.requireInRange(h, written);
        const bills::BillHeader head = withBatchMarks(h, sel.classCode, sel.variety);
        for (const Line &l : lines) {
            // A line whose goods is missing and may not be created is skipped with a message, and
            // the others are still written.
            if (!catalogueGoods(l, h, sel, res.messages))
                continue;
            post.writeHeader(head);
            post.writeLine(l.line);
        }
        post.finish(overwrite);
        res.saved = post.saved();
    });
    res.messages << QStringLiteral("共有%1条记录保存入库!").arg(res.saved);
    return res;
}

// Applies checkWithin's per-row rules but throws at the first fault, writing the sorted colour
// codes and WS back on the way. Each row becomes one line with its code, amount, price, unit,
// powers and note.
QList<GoodsList::Line> GoodsList::buildLines(const bills::BillHeader &h, const GoodsSelection &sel,
                                             const QString &billNo)
{
    const int n = sel.number();
    const bool older = cfg_.olderCode;
    QList<Line> lines;
    QList<QString> names; // how each line's row reads
    // The rim type codes and colour codes the codes are built from, as the check sets them.
    if (n == 6 || older)
        deriveRimCodes();
    int position = 0;
    for (GoodsRow r : rows()) {
        ++position;
        if (older && sortColourCodes(r.sehao) != r.sehao) {
            r.sehao = sortColourCodes(r.sehao);
            db::exec(db_, QStringLiteral("UPDATE %1 SET sehao = ? WHERE id = ?").arg(cfg_.table), {r.sehao, r.id});
        }
        const QString label = QStringLiteral("型号") + r.jjxh + QStringLiteral("色号") + r.sehao;
        const QString fault = older ? QString() : fieldFault(n, r);
        if (!fault.isEmpty())
            throw db::Refusal(QString(), QStringLiteral("型号:") + r.jjxh + fault);
        if ((n == 6 || older) && r.kuangjiabh.trimmed().isEmpty())
            throw db::Refusal(QString(), QStringLiteral("型号:") + r.jjxh +
                            QStringLiteral("错误:镜架框架的内容(全框,半框,无框)有的填写不正确,校验失败,请检查! "));
        const ColourRule rule = older ? ColourRule::None : colourRule(n, cfg_.orderSide);
        if (rule != ColourRule::None && r.sehao.trimmed().isEmpty()) {
            if (rule == ColourRule::Refuse || cfg_.documentSide)
                throw db::Refusal(QString(), QStringLiteral("型号:") + r.jjxh + QStringLiteral("错误:你没有填写色号,校验失败,请检查! "));
            r.sehao = QStringLiteral("WS");
            db::exec(db_, QStringLiteral("UPDATE %1 SET sehao = ? WHERE id = ?").arg(cfg_.table), {r.sehao, r.id});
        }
        const auto q = positive(r.shuliang);
        if (!q)
            throw db::Refusal(QString(), ui::numberRefusalText(label + QStringLiteral("的数量"), r.shuliang,
                                                               label + QStringLiteral("的位置还没有填写数量信息!")));
        const auto p = positive(r.danjia);
        if (!p)
            throw db::Refusal(QString(), ui::numberRefusalText(label + QStringLiteral("的价格"), r.danjia,
                                                               label + QStringLiteral("的位置还没有填写价格信息!")));
        requireLineMoney(db_, label, *q, *p, r.shuliang, r.danjia);
        const QString code = goodsCode(n, h, sel, r);
        // Two rows of one goods would be one line of the bill holding only the later row's quantity: the list is
        // refused, naming both rows, and the clerk merges them.
        for (int i = 0; i < lines.size(); ++i)
            if (lines[i].line.materialId == code)
                throw db::Refusal(QString(), sameGoodsText(rowName(position, r), names[i], code));
        // names runs index for index with lines, which the repeat test above relies on.
        names << rowName(position, r);
        Line l{r, {}};
        l.line.materialId = code;
        l.line.amount = *q;
        l.line.unitPrice = *p;
        // A fixed unit, as returns set, overrides the row's danwei.
        l.line.unit = cfg_.fixedUnit.isEmpty() ? r.danwei : cfg_.fixedUnit;
        l.line.qj = cfg_.writesPowers ? r.qiu : QString();
        l.line.zj = cfg_.writesPowers ? r.zhu : QString();
        // A configured lineNote is followed by the bill number; otherwise order-side lines keep
        // the note as typed and others trim it.
        l.line.note = !cfg_.lineNote.isEmpty() ? cfg_.lineNote + billNo : cfg_.orderSide ? r.note : r.note.trimmed();
        lines << l;
    }
    return lines;
}

QList<bills::BillLine> GoodsList::stockWanted(const QList<Line> &lines) const
{
    // Only stock-taking lists ask for stock; others check nothing.
    if (!cfg_.returnStock)
        return {};
    QMap<QString, db::Decimal> want;
    for (const Line &l : lines)
        want[l.line.materialId] = l.line.amount; // one line per goods: the list refuses a goods twice
    QList<bills::BillLine> out;
    for (auto it = want.begin(); it != want.end(); ++it) {
        // A goods the catalogue lacks is skipped unless the list creates goods.
        if (!goodsExists(db_, it.key()) && !cfg_.createsGoods)
            continue;
        bills::BillLine w;
        w.materialId = it.key();
        w.amount = it.value();
        out << w;
    }
    return out;
}

bool GoodsList::catalogueGoods(const Line &l, const bills::BillHeader &h, const GoodsSelection &sel,
                               QStringList &messages) const
{
    const GoodsRow &r = l.row;
    const int n = sel.number();
    const bool older = cfg_.olderCode;
    // There are four cases. A creating older list makes its goods. A creating list updates an
    // existing goods or inserts a new one, then records the supplier. A non-creating list refuses
    // or skips a missing goods. An existing goods is updated unless the list takes stock without
    // write-back or attributes. Only the skip returns false.
    if (cfg_.createsGoods && older) {
        createOlderGoods(h, sel, r, l.line.materialId, messages);
    } else if (cfg_.createsGoods) {
        if (goodsExists(db_, l.line.materialId)) {
            updateCatalogue(db_, l.line.materialId, r,
                            {{"ys", r.yanse}, {"pz", r.caizhi}, {"zdsj", r.dj}, {"jj", r.danjia}, {"xjjg", r.xjjg},
                             {"phjg", r.phjg}, {"material_unit", r.danwei}, {"sj", r.jylsj}});
            // The message is added whenever the goods already exists, after its non-blank fields
            // are written.
            messages << l.line.materialId + QStringLiteral("在插入provide_list和material_list表时,可能表中已经存在本编码！");
        } else {
            // A blank price becomes the text "0", and one that is no number refuses the submit.
            auto num = [&](const QString &v) -> QVariant {
                if (v.trimmed().isEmpty())
                    return QVariant(QStringLiteral("0"));
                const auto d = number(v);
                if (!d)
                    throw db::Refusal(QString(),
                                      ui::numberRefusalText(QStringLiteral("型号%1的价格").arg(r.jjxh), v,
                                                            QStringLiteral("型号%1的价格“%2”不是数字").arg(r.jjxh, v)));
                return d->toVariant();
            };
            // The new goods takes the line's unit price as jj, the colour code in upper-case
            // letters, and today's date.
            db::exec(db_,
                     QStringLiteral("INSERT INTO material_list (material_id, material_name, material_no, class_id, "
                                    "class_name, ys, sh, p_qjds, p_zjds, kuangjia, pz, zdsj, jylsj, material_unit, "
                                    "pp, jxfs, jj, xjjg, phjg, gg, bz, date1) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                                    "?, ?, ?, ?, ?, '普通销售', ?, ?, ?, ?, ?, ?)"),
                     {l.line.materialId, goodsFullName(n, sel.varietyName, r), goodsModelText(n, r), sel.classCode,
                      sel.className, textOrNull(r.yanse), textOrNull(upperLetters(r.sehao)), textOrNull(r.qiu),
                      textOrNull(r.zhu), textOrNull(r.kuangjiabh), textOrNull(r.caizhi), num(r.dj), num(r.jylsj),
                      textOrNull(r.danwei), textOrNull(sel.varietyName), l.line.unitPrice.toVariant(), num(r.xjjg),
                      num(r.phjg), textOrNull(r.gg), textOrNull(r.note), todayText()});
        }
        records::recordSuppliedGoods(db_, h.partnerId.trimmed(), l.line.materialId);
    } else if (!goodsExists(db_, l.line.materialId)) {
        // A list that refuses missing goods, or a document list, throws; other lists add a message
        // and skip the line.
        if (cfg_.refuseMissing || cfg_.documentSide)
            throw db::Refusal(QString(), QStringLiteral("编码:%1不存在,无法完成数量为:%2价格为:%3的记录保存操作,提交失败!")
                                .arg(l.line.materialId, l.line.amount.toString(), l.line.unitPrice.toString()));
        messages << QStringLiteral("编码:%1不存在,无法完成数量为:%2价格为:%3的记录保存操作,本条记录操作失败！")
                            .arg(l.line.materialId, l.line.amount.toString(), l.line.unitPrice.toString());
        return false;
    } else if (!cfg_.returnStock || cfg_.outgoingWriteBack || cfg_.catalogAttributes) {
        // A shortage here only adds a message, and the line is still written.
        if (cfg_.stockCheck && !cfg_.returnStock) {
            // A document that may ship more than the room holds says so for every such goods.
            const db::Decimal stock = bills::roomStock(db_, h.roomId, l.line.materialId);
            if (stock < l.line.amount)
                messages << QStringLiteral("编码%1当前库存为%2 要出库的数量为%3 无法完成出库操作!")
                                    .arg(l.line.materialId, stock.toString(), l.line.amount.toString());
        }
        // Only colour, material and two prices are written back here, each only when filled in.
        updateCatalogue(db_, l.line.materialId, r, {{"ys", r.yanse}, {"pz", r.caizhi}, {"zdsj", r.dj}, {"sj", r.jylsj}});
    }
    return true;
}

QList<GoodsRow> GoodsList::parseFile(const QStringList &lines) const
{
    QList<GoodsRow> out;
    // Each line must split into exactly six items; the refusal names the 1-based line and the
    // count found.
    for (int i = 0; i < lines.size(); ++i) {
        const QStringList items = splitItems(lines[i]);
        if (items.size() != 6)
            throw db::Refusal(QString(), QStringLiteral("第%1行：应有6项(型号,框架,颜色,色号,数量,价格),这一行有%2项")
                                .arg(i + 1)
                                .arg(items.size()));
        GoodsRow r;
        r.jjxh = items[0];
        r.kuangjia = items[1];
        r.yanse = items[2];
        // Colour codes are sorted and the rim code derived as the row is read, so imported rows
        // match what the check would set.
        r.sehao = sortColourCodes(items[3]);
        r.shuliang = items[4];
        r.danjia = items[5];
        r.kuangjiabh = rimCode(r.kuangjia);
        out << r;
    }
    return out;
}

void GoodsList::insertRow(const GoodsRow &r) const
{
    // Order-side rows get bill_id and a null winid, and other rows the reverse, matching stamp().
    db::exec(db_,
             QStringLiteral("INSERT INTO %1 (room_id, userid, winid, bill_id, jjxh, kuangjia, kuangjiabh, yanse, sehao, "
                            "shuliang, danjia) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
                 .arg(cfg_.table),
             {key_.factory, key_.user, cfg_.orderSide ? textOrNull(QString()) : QVariant(key_.window),
              cfg_.orderSide ? QVariant(key_.order.trimmed()) : textOrNull(QString()), r.jjxh, r.kuangjia,
              textOrNull(r.kuangjiabh), r.yanse, r.sehao, r.shuliang, r.danjia});
}

int GoodsList::importFile(const QString &path, const std::function<void(qint64, qint64)> &progress)
{
    // The whole file is parsed before the write, so a bad line refuses the import and leaves the
    // list untouched.
    const QList<GoodsRow> parsed = parseFile(readTextLines(path, maxImportRows, progress));
    db::Write(db_).run([&] {
        // Clearing and inserting share one write; the count returned is the number of lines
        // parsed.
        clear();
        for (const GoodsRow &r : parsed)
            insertRow(r);
    });
    return int(parsed.size());
}

bool GoodsList::importStoredOrder(const QString &orderNo, const QString &classCode, bool *internal,
                                  QString *returnRoom)
{
    const QString n = orderNo.trimmed();
    QString cols = QStringLiteral("jjxh, kuangjia, sehao, yanse, shuliang, kuangjiabh, danjia, caizhi, dj, jylsj, note, "
                                  "material_id, pinpaibh, pinpaimc, dushu, chpmc, chpbh, qiu, zhu, xjjg, phjg");
    // Return lists do not copy danwei or gg.
    if (!cfg_.returnStock)
        cols += QStringLiteral(", danwei, gg");
    std::optional<StoredBatchList> stored;
    db::Write(db_).run([&] {
        // When no stored list is found, the body returns before clear(), so the working list stays
        // as it was and the method returns false.
        stored = storedBatchList(db_, n, cfg_.importFlag, classCode, false);
        if (!stored)
            return;
        clear();
        // Copies the stored order's rows from buhuo_jjtypetmp in id order, stamping them with this
        // key's room, user and window.
        db::exec(db_,
                 QStringLiteral("INSERT INTO %1 (%2, room_id, userid, winid) SELECT %2, ?, ?, ? FROM buhuo_jjtypetmp "
                                "WHERE bill_id = ? ORDER BY id")
                     .arg(cfg_.table, cols),
                 {key_.factory, key_.user, key_.window, n});
    });
    if (!stored)
        return false;
    // Internal only for lists of kind "1" whose stored list carries the mark; otherwise the return
    // room is empty. Either out pointer may be null.
    const bool isInternal = cfg_.kind == QLatin1String("1") && stored->internalMark;
    const QString room = isInternal ? stored->returnRoom : QString();
    if (internal)
        *internal = isInternal;
    if (returnRoom)
        *returnRoom = room;
    return true;
}

QString GoodsList::goodsCode(int n, const bills::BillHeader &h, const GoodsSelection &s, const GoodsRow &r) const
{
    return cfg_.olderCode ? BuildOlderGoodsMaterialId(s.classCode, h.partnerId, s.variety, r)
                          : BuildGoodsMaterialId(n, s.classCode, h.partnerId, s.variety, r);
}

// A goods the older lists name and the catalogue lacks is created with the bill, in its transaction; one that exists
// is left as it is.
void GoodsList::createOlderGoods(const bills::BillHeader &h, const GoodsSelection &s, const GoodsRow &r, const QString &code,
                                 QStringList &messages) const
{
    // The code is always listed first, whether the goods is created or already exists.
    messages << code;
    if (goodsExists(db_, code)) {
        messages << code + QStringLiteral("已经存在,不再新建!");
    } else {
        db::exec(db_,
                 QStringLiteral("INSERT INTO material_list (material_id, material_name, material_no, class_id, class_name, "
                                "material_unit, pp, jxfs, date1) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                 {code, s.varietyName + QStringLiteral("型号") + r.jjxh + QStringLiteral("色名") + r.yanse,
                  QStringLiteral("型号") + r.jjxh + QStringLiteral("色号") + r.sehao, s.classCode, s.className,
                  QStringLiteral("只"), textOrNull(s.varietyName), cfg_.saleMode, todayText()});
    }
    // The supplier is recorded for new and existing goods alike.
    records::recordSuppliedGoods(db_, h.partnerId.trimmed(), code);
}

void loadStoredGoodsBill(const QSqlDatabase &db, const QString &billNo, const WorkKey &key)
{
    // A blank bill number only empties this key's rows in jjtypetmp.
    if (billNo.trimmed().isEmpty()) {
        db::Write(db).run([&] {
            QVariantList p;
            const QString w = key.where(p);
            db::exec(db, QStringLiteral("DELETE FROM jjtypetmp WHERE %1").arg(w), p);
        });
        return;
    }
    // Otherwise the stored procedure loads the trimmed bill into the table for this room, user and
    // window, inside a write.
    db::Write(db).run({}, [&] {
        db::ProcCall::of(QStringLiteral("yj_jjbillchange"))
            .set(QStringLiteral("@bill_id"), billNo.trimmed())
            .set(QStringLiteral("@room_id"), key.factory)
            .set(QStringLiteral("@userid"), key.user)
            .set(QStringLiteral("@winid"), key.window)
            .run(db);
    });
}

void bindClassPrint(report::Report &r, const QSqlDatabase &db, const QString &lineTable, const QString &billNo)
{
    const QString bill = billNo.trimmed();
    // Binds one query per class; the dataset name takes the class code from its second character,
    // so "02" binds frDBDataSet_prn2.
    for (const char *cls : {"02", "04", "05", "06", "07", "08", "09"}) {
        // Classes 05 and 06 also get a kj column turning kuangjia codes 0, 1 and 2 into rim text,
        // with other values blank.
        const QString rim = (QLatin1String(cls) == QLatin1String("05") || QLatin1String(cls) == QLatin1String("06"))
                                ? QStringLiteral(", CASE m.kuangjia WHEN '0' THEN '全框' WHEN '1' THEN '半框' WHEN '2' "
                                                 "THEN '无框' ELSE '' END AS kj")
                                : QString();
        r.bindQuery(QStringLiteral("frDBDataSet_prn%1").arg(QLatin1String(cls).mid(1)), db,
                    QStringLiteral("SELECT l.*, m.material_name, m.material_no, m.ys, m.sh, m.p_qjds, m.p_zjds%1 FROM "
                                   "%2 l JOIN material_list m ON m.material_id = l.material_id WHERE l.bill_id = ? AND "
                                   "m.class_id = ? ORDER BY l.id")
                        .arg(rim, lineTable),
                    {bill, QLatin1String(cls)});
    }
    // The class sums are the bill store's; the list's print adds the money of every line.
    bills::BillKind lines;
    // A BillKind with only its line table set lets BillStore bind the class sums for these lines.
    lines.lineTable = lineTable;
    bills::BillStore(db, lines).bindClassSums(r, bill);
    db::Result t = db::exec(db,
                            QStringLiteral("SELECT COUNT(*), %2 FROM %1 l JOIN material_list m ON "
                                           "m.material_id = l.material_id WHERE l.bill_id = ?")
                                .arg(lineTable, db::exactSumOf(db::engineOf(db), QStringLiteral("l.fact_money"))),
                            {bill});
    // With no lines, var_zje is set empty rather than to a zero total.
    const bool any = t.next() && t.value(0).toInt() > 0;
    r.setVariable(QStringLiteral("var_zje"), any ? db::Decimal::fromVariant(t.value(1)).toString() : QString());
}

} // namespace optical
