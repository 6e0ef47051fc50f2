// The goods list component: the work rows of one list and what a list window does with them — check (field rules,
// colour codes, rim type codes, the catalogue or the room's stock, the merge of an order's duplicate rows), submit,
// import a text file or a stored order. One component, configured per use: which work table, which bill it writes,
// whether the room's stock must cover the quantities, whether it creates the goods it names.
//
// A submit is one transaction: the bill's old lines, every row with its catalogue update or created goods, the
// header and its settlement and the recount of every goods touched commit together or not at all.
#pragma once
#include "optical/goods_rules.h"
#include "optical/posting.h"
#include "optical/work_key.h"

#include <functional>

namespace report {
class Report;
}

namespace optical {

// The bill (kind, movement type, side, stock rule, header writer) is the PostingConfig part.
struct GoodsListConfig : PostingConfig {
    QString table;          // jjtypetmp | buhuo_jjtypetmp
    bool createsGoods = false; // the order list adds every goods it names to the catalogue
    QString fixedUnit;      // unit of every line ("只" on returns); empty: the row's unit
    bool writesPowers = true;  // qj/zj of the lines
    QString importFlag;     // buhuo_bill.flag of the stored lists the import takes over
    bool refuseMissing = false; // a row whose goods is not in the catalogue refuses the submit instead of being skipped
    bool outgoingWriteBack = false; // an outgoing list also writes colour, material and prices back to the catalogue
    bool keyByUser = false; // order side: each user works on rows of their own (request lists)

    // What the transfer lists do differently; each is off for every other list.
    bool olderCode = false;     // the older goods code for every class (BuildOlderGoodsMaterialId), the rim type
                                // required of every row, the colour codes sorted; created goods named the older way
    QString saleMode = QStringLiteral("普通销售"); // jxfs of the goods the older lists create
    QString lineNote;           // note of every line: this text followed by the number (empty: the row's note)
    bool documentSide = false; // the check builds every code and tests it (catalogue, stock); a blank colour code is
                               // refused; a goods missing from the catalogue refuses the submit; rows are not merged
    bool stockCheck = false;   // the check reports the room's stock without the submit refusing a shortage
    bool catalogAttributes = false; // colour name, material, floor and retail price written also when returnStock

    static GoodsListConfig receipt(); // 镜架批量入库
    static GoodsListConfig returns(); // 镜架批量退货
    static GoodsListConfig order();   // 其它商品从厂家直发
};

// The class and variety chosen in the window.
struct GoodsSelection {
    QString classCode;   // "06"
    QString className;   // text after "|"
    QString variety;     // jppz_id
    QString varietyName; // jppz_name
    int number() const { return classNumber(classCode); }
};

class GoodsList {
public:
    GoodsList(QSqlDatabase db, GoodsListConfig config, WorkKey key);
    const GoodsListConfig &config() const { return cfg_; }
    const WorkKey &key() const { return key_; }

    QList<GoodsRow> rows() const; // in id order
    void clear();                 // 新生成表
    // Key values a row typed into the list gets (bill_id too on the order side).
    QVariantMap stamp() const;

    // 校验. Writes back colour codes and rim type codes (and merges an order's duplicate rows); the lines are the
    // findings, none when the list passed.
    QStringList check(const bills::BillHeader &h, const GoodsSelection &s);

    bool writesNewBill() const; // the rows were never submitted as a bill
    QString submittedBill() const;
    struct SubmitResult {
        QString billNo;
        int saved = 0;
        QStringList messages;
    };
    SubmitResult submit(const bills::BillHeader &h, const GoodsSelection &s, const QString &billNo, bool overwrite);

    // A text file of six items per line (model, rim, colour, colour codes, quantity, price). Read and checked first;
    // a fault is reported with its line number and the old rows stay. A file of more than maxImportRows lines is
    // refused before it is read.
    static constexpr int maxImportRows = 5000;
    int importFile(const QString &path, const std::function<void(qint64, qint64)> &progress = {});
    QList<GoodsRow> parseFile(const QStringList &lines) const;
    bool importStoredOrder(const QString &orderNo, const QString &classCode, bool *internal, QString *returnRoom);

private:
    // A row to post: the row and its line.
    struct Line {
        GoodsRow row;
        bills::BillLine line;
    };
    // The rows checked (the rim type and colour codes set as the check sets them) and turned into lines; the first
    // fault refuses the submit.
    QList<Line> buildLines(const bills::BillHeader &h, const GoodsSelection &sel, const QString &billNo);
    // What a return takes out of the room: one quantity per goods (a later row replaces an earlier one), goods the
    // catalogue lacks left out unless the list creates them; nothing when the list is no return.
    QList<bills::BillLine> stockWanted(const QList<Line> &lines) const;
    // The goods of a line in the catalogue: created or updated as the list is configured; false when it is missing
    // and the line is left out with a message.
    bool catalogueGoods(const Line &l, const bills::BillHeader &h, const GoodsSelection &sel,
                        QStringList &messages) const;
    // The check's work inside its write.
    QStringList checkWithin(const bills::BillHeader &h, const GoodsSelection &sel);
    // Whether the check of class n writes anything back (rim type codes, colour codes, merged rows).
    bool checkWritesBack(int n) const;
    void deriveRimCodes() const;
    QStringList merge(int n);
    void insertRow(const GoodsRow &r) const;
    QString goodsCode(int n, const bills::BillHeader &h, const GoodsSelection &s, const GoodsRow &r) const;
    void createOlderGoods(const bills::BillHeader &h, const GoodsSelection &s, const GoodsRow &r, const QString &code,
                          QStringList &messages) const;

    QSqlDatabase db_;
    GoodsListConfig cfg_;
    WorkKey key_;
};

// The work rows of key filled from a stored batch goods bill (yj_jjbillchange, in its own transaction), or emptied
// when billNo is empty. Throws db::Error.
void loadStoredGoodsBill(const QSqlDatabase &db, const QString &billNo, const WorkKey &key);

// The per-class print of a goods list's bill: the lines in lineTable of the classes 02 and 04…09 with the goods'
// names, colours (and rim type kj for 05 and 06) as frDBDataSet_prn2…9; var_sl1…9 and var_je1…9 the quantity and
// money of each class ("0" for a class without lines), var_zje the money of every line ("" for a bill without lines).
void bindClassPrint(report::Report &r, const QSqlDatabase &db, const QString &lineTable, const QString &billNo);

} // namespace optical
