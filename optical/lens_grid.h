// The lens power grid component: the work rows of one grid (cells and price ranges) and everything a grid window
// does with them — generate, strip and load prices, sum the ranges, check, submit, import a text file or a stored
// order. One component, configured per use: which work tables, which bill it writes (kind, movement type, store
// bill or order), whether the room's stock must cover the quantities, the line note and the range columns kept.
//
// A submit is one transaction: the old lines' deletion, every cell, the catalogue price updates, the header and its
// settlement, the stored ranges and the stock recount of every goods touched (also goods that no longer come back)
// commit together or not at all.
#pragma once
#include "optical/lens_rules.h"
#include "optical/posting.h"
#include "optical/work_key.h"

#include <QList>
#include <QMap>
#include <QStringList>
#include <functional>
#include <optional>

namespace report {
class Report;
}

namespace optical {

// The bill (kind, movement type, side, stock rule, header writer) is the PostingConfig part.
struct LensGridConfig : PostingConfig {
    QString cellTable;     // jptypetmp | buhuo_jptypetmp
    QString rangeTable;    // jpjgtmp | buhuo_jpjgtmp
    QString lineNote;      // note of a line: this text followed by the number
    QStringList rangeCopy; // jpjgb columns copied from the ranges at submit (store side)
    QString importFlag;    // buhuo_bill.flag of the stored lists the import takes over ("1" orders, "2" returns)
    QString stockVerb = QStringLiteral("退货"); // what the stock check's findings call the movement ("出库" for issues)
    bool keyByUser = false; // order side: each user works on rows of their own (request grids)

    // What the transfer grids do differently; each is off for every other grid.
    bool wideRows = false;     // 新生成表 gives 41 sphere rows, 0.25 included
    bool olderCode = false;    // the older lens code (BuildOlderLensMaterialId) and lines without qj/zj
    QString unit = QStringLiteral("副"); // unit of every line
    bool pricesToCatalogue = true; // the submit writes the ranges' prices into the catalogue
    bool keepPrices = false;       // the submit leaves the cells as they are (prices included)
    // The price the replenishment documents put onto the cells; the purchase price jj for every other grid.
    QString priceColumn = QStringLiteral("jj"); // range price put onto the cells and into the range amounts

    static LensGridConfig receipt(); // 镜片批量入库
    static LensGridConfig returns(); // 批量镜片退货
    static LensGridConfig order();   // 镜片从厂家直发
};

// The class, variety and myopia/hyperopia chosen in the window.
struct LensSelection {
    QString classCode;   // "01" or "03"
    QString variety;     // jppz_id
    int myopia = -1;     // 0 近视, 1 远视
};

struct LensRange {
    qint64 id = 0;
    std::optional<db::Decimal> qBegin, qEnd, zBegin, zEnd, jj, xjjg, phjg, jylsj, dj;
    bool covers(const db::Decimal &sphere, const db::Decimal &cylinder) const;
};

class LensGrid {
public:
    LensGrid(QSqlDatabase db, LensGridConfig config, WorkKey key);

    const LensGridConfig &config() const { return cfg_; }
    const WorkKey &key() const { return key_; }
    QStringList columns() const; // the cell columns of the table

    struct Row {
        qint64 id = 0;
        QString jsds;
        QString billId;
        QMap<QString, QString> cells; // column -> text
    };
    // The rows of the grid in the order of the numeric sphere.
    QList<Row> rows() const;
    QList<LensRange> ranges() const; // in id order

    // The key's price ranges emptied, as a write of its own (inside a caller's write, part of it).
    void clearRanges() const;
    // The key's ranges as the print's dataset `name`, in id order, with one column jg: the range's price of
    // priceColumn (jj, xjjg or phjg; "NULL" for none).
    void bindRangePrices(report::Report &r, const QString &name, const QString &priceColumn) const;

    // 新生成表: the key's cells and ranges replaced by the 40 empty sphere rows.
    void generate();
    bool hasRows() const;
    // 去除价格.
    void stripPrices();
    // Each range's purchase price into the cells of its area (a later range wins where ranges overlap).
    void loadRangePrices();
    // The prices stripped, then sl and je of every range from the quantities of its area.
    void sumRangeQuantities();

    // 校验: one line per fault; filled = the number of filled cells.
    QStringList check(const bills::BillHeader &h, const LensSelection &s, int *filled) const;

    // Whether a submit writes a new bill or overwrites the header's: new when the rows were never submitted or were
    // submitted as another bill.
    bool writesNewBill(const QString &headerBillNo) const;
    struct SubmitResult {
        QString billNo;
        int saved = 0;
        QStringList messages;
    };
    // Writes the bill billNo (overwrite: its old lines and ranges go first). Refusals (a missing code, a quantity or
    // price that is not a number, a quantity of 0, a return beyond the room's stock, an internal return without a
    // return room, an empty order number) throw db::Error before anything stays written.
    SubmitResult submit(const bills::BillHeader &h, const LensSelection &s, const QString &billNo, bool overwrite);

    // A text file into the cells (header line: jsds and the cylinders; then one line per sphere row). The file is read
    // and checked first; a fault is reported with its line number and the old rows stay. Returns the rows imported.
    int importFile(const QString &path, const std::function<void(qint64, qint64)> &progress = {});
    // Parses file lines into rows (column -> text, "jsds" included); throws db::Error naming the line.
    QList<QMap<QString, QString>> parseFile(const QStringList &lines) const;

    // Import of a stored batch order or return list (buhuo tables) into the store-side rows. Returns false when no
    // such list exists for the class; *internal / *returnRoom tell its internal-return mark.
    bool importStoredOrder(const QString &orderNo, const QString &classCode, bool *internal, QString *returnRoom);

    // Order side: the supplier's price ranges (provider_jpfwb) of the class and variety as this order's ranges.
    bool hasRanges() const;
    int loadProviderRanges(const bills::BillHeader &h, const LensSelection &s);

private:
    // A filled cell to post: its goods and line.
    struct Line {
        QString sphere, cylinder;
        bills::BillLine line;
    };
    // The cells checked and turned into lines (a cell without quantity or price is left out with a message); the
    // first fault refuses the submit.
    QList<Line> buildLines(const bills::BillHeader &h, const LensSelection &s, const QString &billNo,
                           QStringList &messages) const;
    QString where(QVariantList &params) const { return key_.where(params); }
    void stripWithin() const;
    void updateRangePrices(const QList<LensRange> &ranges, const QString &sphere, const QString &cylinder,
                           const QString &code, QStringList &messages) const;
    LensCode lensCode(const bills::BillHeader &h, const LensSelection &s, const QString &sphere, const QString &cylinder) const;

    QSqlDatabase db_;
    LensGridConfig cfg_;
    WorkKey key_;
};

// A decimal from a cell or range text; nullopt when the text is no number.
std::optional<db::Decimal> number(const QString &text);
// Inside the write of a range's sums: a db::Refusal in the unkept words when the engine of db cannot keep the
// range's quantity (数量) or its money (金额), so no sum of the ranges is stored.
void refuseUnkeptRangeSums(const QSqlDatabase &db, db::Decimal quantity, const std::optional<db::Decimal> &money);
// A line's money R2(quantity × price) named as the head windows name it, from the texts as typed:
// "数量“7”乘单价“411522630041.15”的金额".
QString lineMoneyName(const QString &qty, const QString &price);
// What is wrong with the money of a line of qty × price (qtyText, priceText as typed): it lies beyond the range of
// money (Decimal::lineMoneyText), or the engine of db cannot keep it to its last decimal (db::unkeptText, the words
// the head windows refuse such a line in: on SQLite 7 × 411522630041.15); empty when it is good.
QString lineMoneyFault(const QSqlDatabase &db, db::Decimal qty, db::Decimal price, const QString &qtyText,
                       const QString &priceText);
// Inside a submit's write: the money of a line of qty × price, refused (db::Refusal, the line named by label) when it
// lies beyond the range of money (",提交失败!" after the words) or the engine of db cannot keep it.
db::Decimal requireLineMoney(const QSqlDatabase &db, const QString &label, db::Decimal qty, db::Decimal price,
                             const QString &qtyText, const QString &priceText);

// The work rows of key filled from a stored batch lens bill (yj_jpbillchange, in its own transaction), or emptied
// when billNo is empty. Throws db::Error.
void loadStoredLensBill(const QSqlDatabase &db, const QString &billNo, const WorkKey &key);

} // namespace optical
