/*
 * Turns the work rows of a lens grid or goods list into the lines of a purchase or transfer-in
 * request. batchHeader builds the header the windows pass in, and checkRequestHeader refuses a bad
 * header before any write. submitLensRequest and submitGoodsRequest then check every cell or row
 * inside one db::Write, throw db::Refusal on the first fault, and replace the document's lines
 * only when all pass. checkGoodsRequest runs the same row checks through rowFaults but collects
 * every fault instead of stopping. For class 6, both the check and the submit first derive the rim
 * type codes from the rim texts.
 */
#include "replenishment/requests.h"
#include "optical/goods_rules.h"
#include "optical/lens_rules.h"
#include "platform/db/db.h"
#include "platform/db/write.h"
#include "platform/ui/money.h"

#include <QSet>

namespace replenishment {

using namespace optical;

namespace {

// Names the cell by sphere row, cylinder column and built code in every refusal of a lens submit.
QString cellName(const QString &sphere, const QString &cylinder, const QString &code)
{
    return QStringLiteral("球镜%1柱镜%2的编码%3").arg(sphere, cylinder, code);
}

// Accepts only numbers above zero: "3" gives 3, while "0", "-1" and text that number() cannot read
// give nullopt.
std::optional<db::Decimal> positive(const QString &text)
{
    const auto d = number(text);
    if (!d || *d <= db::Decimal())
        return std::nullopt;
    return d;
}

// The rim type codes of class 6 from the rim texts, in the user's rows only.
void deriveRimCodes(const QSqlDatabase &db, const GoodsList &list)
{
    // where() fills p with the list key's own parameters. They are appended after the code and the
    // rim text, matching the placeholder order of the statement.
    QVariantList p;
    const QString w = list.key().where(p);
    // A row whose rim text is none of the three keeps its previous code, and rowFaults refuses
    // that row when the code is empty.
    for (const QString &text : {QStringLiteral("全框"), QStringLiteral("半框"), QStringLiteral("无框")})
        db::exec(db, QStringLiteral("UPDATE %1 SET kuangjiabh = ? WHERE kuangjia = ? AND %2").arg(list.config().table, w),
                 QVariantList{rimCode(text), text} + p);
}

// The faults of one list row, in the order a clerk fixes them; empty when the row is good. *code gets its goods code.
QStringList rowFaults(const QSqlDatabase &db, int n, const GoodsSelection &s, const QString &supplier,
                      const GoodsRow &r, QString *code)
{
    QStringList out;
    const QString label = QStringLiteral("型号") + r.jjxh + QStringLiteral("色号") + r.sehao;
    // Each fault is prefixed with the model so the clerk can find the row.
    if (const QString f = fieldFault(n, r); !f.isEmpty())
        out << QStringLiteral("型号:") + r.jjxh + f;
    if (n == 6 && r.kuangjiabh.trimmed().isEmpty())
        out << QStringLiteral("型号:") + r.jjxh +
                   QStringLiteral("错误:镜架框架的内容(全框,半框,无框)有的填写不正确,校验失败,请检查! ");
    if (colourRule(n, false) == ColourRule::Refuse && r.sehao.trimmed().isEmpty())
        out << QStringLiteral("型号:") + r.jjxh + QStringLiteral("错误:你没有填写色号,校验失败,请检查! ");
    // Quantity and price must both be above zero here, unlike a lens cell, whose price may be 0.
    const auto q = positive(r.shuliang), p = positive(r.danjia);
    if (!q)
        out << ui::numberRefusalText(label + QStringLiteral("的数量"), r.shuliang,
                                     label + QStringLiteral("的位置还没有填写数量信息!"));
    if (!p)
        out << ui::numberRefusalText(label + QStringLiteral("的价格"), r.danjia,
                                     label + QStringLiteral("的位置还没有填写价格信息!"));
    // The money-range check needs both numbers, so it runs only when both parsed.
    if (q && p)
        if (const QString fault = lineMoneyFault(db, *q, *p, r.shuliang, r.danjia); !fault.isEmpty())
            out << label + QStringLiteral("：") + fault;
    *code = BuildGoodsMaterialId(n, s.classCode, supplier, s.variety, r);
    // The code is built even for a faulty row so the caller always gets one. It is looked up only
    // for an otherwise good row, so a row with bad fields is not also reported as an unknown code.
    if (out.isEmpty() && !goodsExists(db, *code))
        out << QStringLiteral("产品编码") + *code + QStringLiteral("不存在:") + goodsRowLabel(n, r) +
                   QStringLiteral(",请检查或手工进行编码!");
    return out;
}

} // namespace

bills::BillHeader batchHeader(const RequestSpec &spec, const bills::BillHeader &h, const QString &sourceRoomId,
                              const QString &sourceBillNo, const QString &classCode, const QString &variety,
                              const QString &myopia)
{
    bills::BillHeader d;
    // The header texts are trimmed, while classCode, variety and myopia are stored as given.
    d.billNo = h.billNo.trimmed();
    d.flag = spec.kind;
    d.roomId = h.roomId.trimmed();
    d.otherRoomId = sourceRoomId.trimmed();
    d.sourceBill = sourceBillNo.trimmed();
    d.partnerId = h.partnerId.trimmed();
    d.handler = h.handler.trimmed();
    d.note = h.note.trimmed();
    d.date = QDate::currentDate(); // a header written by a grid or list carries the day of saving
    d.batch = true;
    d.classCode = classCode;
    d.variety = variety;
    d.myopia = myopia;
    return d;
}

void checkRequestHeader(const DocumentStore &store, const bills::BillHeader &h, bool lenses)
{
    // The checks run in this order, so the first refusal names the number, then the supplier, the
    // room and the source room.
    if (h.billNo.isEmpty())
        throw db::Refusal(QString(), QStringLiteral("单据编号不能为空,请重新输入"));
    if (h.partnerId.isEmpty())
        throw db::Refusal(QString(), QStringLiteral("单位编码不能为空!"));
    if (h.roomId.isEmpty())
        throw db::Refusal(QString(), QStringLiteral("库房名称不能为空,请重新输入"));
    if (h.otherRoomId.isEmpty())
        throw db::Refusal(QString(), QStringLiteral("入库库房编号不能为空!"));
    // A request cannot name its own room as its source.
    if (h.roomId == h.otherRoomId)
        throw db::Refusal(QString(), QStringLiteral("\"库房编号\"和产品\"来源库房编号\"不能相同,请重新选择!"));
    // requireWritable comes after the field checks, so a blank number is reported as blank rather
    // than looked up.
    store.requireWritable(h.billNo);
    // Only a stored document that already has lines is tested; a header without lines may be taken
    // over by either a grid or a list.
    if (const auto old = store.header(h.billNo); old && !store.lines(h.billNo).isEmpty()) {
        const bool lensDocument = old->classCode == QLatin1String("01") || old->classCode == QLatin1String("03");
        // A non-batch document is refused, and so is a lens document submitted from a goods list
        // or the reverse.
        if (!old->batch || lensDocument != lenses)
            throw db::Refusal(QString(), lenses ? QStringLiteral("本单据不是镜片的批量入库,无法进行格式转换,过程执行失败1!")
                                   : QStringLiteral("本单据不是镜架的批量入库,无法进行格式转换,过程执行失败1!"));
    }
}

RequestResult submitLensRequest(const QSqlDatabase &db, LensGrid &grid, const RequestSpec &spec,
                                const bills::BillHeader &h, const LensSelection &s)
{
    DocumentStore store(db, spec.kind);
    // Header refusals come before the transaction opens.
    checkRequestHeader(store, h, true);
    RequestResult res;
    // The cells are checked inside the write: a refused cell leaves nothing of the submit.
    db::Write(db).run([&] {
        QList<bills::BillLine> lines;
        for (const LensGrid::Row &row : grid.rows()) {
            for (const QString &c : grid.columns()) {
                const Cell cell = parseCell(row.cells.value(c));
                // Empty cells produce no line, so their old lines leave the document through
                // replaceLines.
                if (cell.empty)
                    continue;
                const QString z = cylinderText(c);
                const LensCode code = BuildLensMaterialId(s.classCode, h.partnerId, s.variety, s.myopia, row.jsds, z);
                const QString where = cellName(row.jsds, z, code.materialId);
                // A cell with only one of quantity and price is refused rather than skipped.
                if (cell.qty.isEmpty() || cell.price.isEmpty())
                    throw db::Refusal(QString(), where + QStringLiteral("的位置还没有填写价格或数量信息,提交失败!"));
                const auto q = positive(cell.qty);
                if (!q)
                    throw db::Refusal(QString(),
                                      ui::numberRefusalText(where + QStringLiteral("的数量"), cell.qty,
                                                            where + QStringLiteral("的数量“%1”不是大于0的数字,提交失败!")
                                                                        .arg(cell.qty)));
                // The price may be 0 but not negative: "0" passes, while "-2" is refused.
                const auto p = number(cell.price);
                if (!p || *p < db::Decimal())
                    throw db::Refusal(QString(),
                                      ui::numberRefusalText(where + QStringLiteral("的价格"), cell.price,
                                                            where + QStringLiteral("的价格“%1”不是数字,提交失败!")
                                                                        .arg(cell.price)));
                if (!goodsExists(db, code.materialId))
                    throw db::Refusal(QString(), where + QStringLiteral("不存在,请手工添加后再进行校验,提交失败!"));
                requireLineMoney(db, where, *q, *p, cell.qty, cell.price);
                bills::BillLine l;
                l.materialId = code.materialId;
                l.qj = code.qj;
                l.zj = code.zj;
                l.amount = *q;
                l.unitPrice = *p;
                l.unit = QStringLiteral("片");
                // The note is the member's word followed by the request number, with nothing
                // between them.
                l.note = spec.lineNote + h.billNo;
                lines << l;
            }
        }
        // A fully empty grid on a new number writes nothing. On a stored header it still replaces
        // the lines with none, which empties the document.
        if (!lines.isEmpty() || store.header(h.billNo)) {
            store.ensureHeader(h);
            res.removed = store.replaceLines(h.billNo, lines);
        }
        // Prices are stripped only after every cell has passed and the lines have been written.
        grid.stripPrices();
        // saved counts the non-empty cells, each of which is a separate line.
        res.saved = int(lines.size());
    });
    return res;
}

QStringList checkGoodsRequest(const QSqlDatabase &db, const GoodsList &list, const bills::BillHeader &h,
                              const GoodsSelection &s)
{
    const int n = s.number();
    // Without a code rule no row can be coded, so one message stands in for all the row checks.
    if (!hasCodeRule(n))
        return {QStringLiteral("大类%1没有编码规则,无法生成商品编码,请检查!").arg(s.classCode)};
    QStringList out;
    // The check runs inside a write so that the derived rim codes are stored with it.
    db::Write(db).run([&] {
        if (n == 6)
            deriveRimCodes(db, list);
        for (const GoodsRow &r : list.rows()) {
            QString code;
            // Every row's faults are appended, so the result names all bad rows at once.
            out << rowFaults(db, n, s, h.partnerId, r, &code);
        }
    });
    return out;
}

RequestResult submitGoodsRequest(const QSqlDatabase &db, const GoodsList &list, const RequestSpec &spec,
                                 const bills::BillHeader &h, const GoodsSelection &s)
{
    DocumentStore store(db, spec.kind);
    checkRequestHeader(store, h, false);
    const int n = s.number();
    // Unlike the check, a missing code rule here is a refusal.
    if (!hasCodeRule(n))
        throw db::Refusal(QString(), QStringLiteral("大类%1没有编码规则,无法生成商品编码,提交失败!").arg(s.classCode));
    RequestResult res;
    QSet<QString> goods;
    db::Write(db).run([&] {
        if (n == 6)
            deriveRimCodes(db, list);
        QList<bills::BillLine> lines;
        for (const GoodsRow &r : list.rows()) {
            QString code;
            const QStringList faults = rowFaults(db, n, s, h.partnerId, r, &code);
            // Only the first fault of the first bad row is reported, and nothing of the submit is
            // written.
            if (!faults.isEmpty())
                throw db::Refusal(QString(), faults.first());
            bills::BillLine l;
            l.materialId = code;
            // rowFaults reports a fault whenever quantity or price is not above zero, so both hold
            // values here.
            l.amount = *positive(r.shuliang);
            l.unitPrice = *positive(r.danjia);
            l.unit = QStringLiteral("只");
            l.note = r.note.trimmed();
            lines << l; // a later row of the same goods replaces an earlier one
            goods.insert(code);
        }
        if (!lines.isEmpty() || store.header(h.billNo)) {
            store.ensureHeader(h);
            res.removed = store.replaceLines(h.billNo, lines);
        }
    });
    // saved counts distinct codes: two rows of one code give two lines but a saved count of 1.
    res.saved = int(goods.size());
    return res;
}

} // namespace replenishment
