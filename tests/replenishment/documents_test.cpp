// The replenishment-document store: reserved numbers, one kind per number, the imported lock, deletion with the work
// rows, the list of a kind and what a take-over reads.
#include "replenishment/documents.h"
#include "tests/optical/optical_fixture.h"

using namespace replenishment;

namespace {

class DocumentsTest : public optest::OpticalTest {
protected:
    DocumentHeader request(const QString &no, const QString &kind = kPurchaseRequest) const
    {
        DocumentHeader h;
        h.billNo = no;
        h.kind = kind;
        h.roomId = QStringLiteral("K2");
        h.roomOutId = QStringLiteral("K1");
        h.providerId = QStringLiteral("K1");
        h.handler = QStringLiteral("张三");
        h.userId = QStringLiteral("admin");
        h.date = QDate(2026, 3, 9);
        return h;
    }
    static DocumentLine line(const QString &goods, const char *qty, const char *price)
    {
        DocumentLine l;
        l.materialId = goods;
        l.qty = *db::Decimal::parse(QLatin1String(qty));
        l.price = *db::Decimal::parse(QLatin1String(price));
        l.unit = QStringLiteral("片");
        return l;
    }
    void importInto(const QString &docNo)
    {
        db::exec(db(), "INSERT INTO store_bill (bill_id, flag, kclx, room_id, input_date, import_bill_id, jzflag) "
                       "VALUES ('F1_1_900', '1', 'NR', 'K2', '2026-03-10', ?, '0')",
                 {docNo});
    }
    int count(const QString &sql, const QVariantList &p = {}) { return db::scalar(db(), sql, p).toInt(); }
    const QString A = QStringLiteral("01_100000007_A1-1.00-0.50");
    const QString B = QStringLiteral("01_100000007_A1-1.50-0.00");
};

TEST_F(DocumentsTest, NumbersAreReservedAndCheckedInTheDocumentsOwnTable)
{
    DocumentStore s(db());
    const QString first = s.newNumber(QStringLiteral("F1"), kPurchaseRequest);
    const QString second = s.newNumber(QStringLiteral("F1"), kTransferInRequest);
    EXPECT_TRUE(first.startsWith(QStringLiteral("BHF1_1_"))) << first.toStdString();
    EXPECT_TRUE(second.startsWith(QStringLiteral("BHF1_A_")));
    EXPECT_NE(first.section('_', 2), second.section('_', 2)); // one counter, never the same N
    EXPECT_EQ(s.newNumber(QStringLiteral(" "), kPurchaseRequest), QString());
    EXPECT_EQ(s.newNumber(QStringLiteral("F1"), QString()), QString());

    // A store bill of that number does not make it taken; a document does.
    db::exec(db(), "INSERT INTO store_bill (bill_id, flag, kclx, room_id, input_date, jzflag) VALUES (?, '1', 'NR', "
                   "'K1', '2026-01-01', '0')",
             {first});
    EXPECT_FALSE(s.numberTaken(first));
    s.addLine(request(first), line(A, "2", "30"));
    EXPECT_TRUE(s.numberTaken(QStringLiteral(" ") + first));
}

TEST_F(DocumentsTest, SingleLineEntryWritesHeaderAndLineTogether)
{
    DocumentStore s(db());
    s.addLine(request("BHF1_1_1"), line(A, "2", "30.5"));
    EXPECT_EQ(value("SELECT input_date FROM buhuo_bill WHERE bill_id = 'BHF1_1_1'"), QStringLiteral("2026-03-09"));
    EXPECT_EQ(value("SELECT fact_money FROM buhuo_bill_list WHERE bill_id = 'BHF1_1_1'"), QStringLiteral("61"));
    EXPECT_EQ(value("SELECT user_id || roomout_id FROM buhuo_bill"), QStringLiteral("adminK1"));

    const std::pair<std::function<void()>, QString> refusals[] = {
        {[&] { s.addLine(request("BHF1_1_1"), line(A, "1", "1")); }, QStringLiteral("本单据已经包括该产品！")},
        {[&] { s.addLine(request("BHF1_1_1", kTransferInRequest), line(B, "1", "1")); },
         QStringLiteral("单据编号BHF1_1_1已经被另一种单据使用,不能写入本单据!")},
    };
    for (const auto &[call, message] : refusals) {
        try {
            call();
            ADD_FAILURE() << "accepted: " << message.toStdString();
        } catch (const db::Error &e) {
            EXPECT_EQ(e.text(), message);
        }
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM buhuo_bill_list"), 1);
    EXPECT_EQ(value("SELECT flag FROM buhuo_bill"), QStringLiteral("1"));

    // A batch document takes no single line and loses none.
    DocumentHeader batch = request("BHF1_1_2");
    batch.batch = true;
    {
        db::Transaction t(db());
        s.ensureHeader(batch);
        s.replaceLines(batch.billNo, kPurchaseRequest, {line(A, "1", "2")});
        t.commit();
    }
    EXPECT_THROW(s.addLine(request("BHF1_1_2"), line(B, "1", "1")), db::Error);
    EXPECT_THROW(s.deleteLine("BHF1_1_2", kPurchaseRequest, A), db::Error);
    EXPECT_EQ(count("SELECT COUNT(*) FROM buhuo_bill_list WHERE bill_id = 'BHF1_1_2'"), 1);
}

TEST_F(DocumentsTest, ReplacedLinesAreExactlyTheGivenOnes)
{
    DocumentStore s(db());
    DocumentHeader h = request("BHF1_1_5");
    h.batch = true;
    {
        db::Transaction t(db());
        EXPECT_TRUE(s.ensureHeader(h));
        s.replaceLines(h.billNo, kPurchaseRequest, {line(A, "2", "30"), line(B, "1", "10")});
        t.commit();
    }
    {
        db::Transaction t(db());
        EXPECT_FALSE(s.ensureHeader(h));
        EXPECT_EQ(s.replaceLines(h.billNo, kPurchaseRequest, {line(A, "5", "30")}), QStringList{B});
        t.commit();
    }
    const QList<DocumentLine> l = s.lines(h.billNo);
    ASSERT_EQ(l.size(), 1);
    EXPECT_EQ(l[0].materialId, A);
    EXPECT_EQ(l[0].qty.toString(), QStringLiteral("5"));
    EXPECT_EQ(value("SELECT total_money FROM buhuo_bill_list"), QStringLiteral("150"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM buhuo_bill"), 1);
}

TEST_F(DocumentsTest, ImportedDocumentRefusesChangeAndDeletion)
{
    DocumentStore s(db());
    s.addLine(request("BHF1_1_7"), line(A, "2", "30"));
    importInto("BHF1_1_7");
    EXPECT_TRUE(s.isImported("BHF1_1_7"));

    const std::pair<std::function<void()>, QString> refusals[] = {
        {[&] { s.addLine(request("BHF1_1_7"), line(B, "1", "1")); }, QStringLiteral("单据BHF1_1_7已经导入,不能修改!")},
        {[&] { s.deleteLine("BHF1_1_7", kPurchaseRequest, A); }, QStringLiteral("单据BHF1_1_7已经导入,不能修改!")},
        {[&] {
             db::Transaction t(db());
             s.replaceLines("BHF1_1_7", kPurchaseRequest, {});
             t.commit();
         },
         QStringLiteral("单据BHF1_1_7已经导入,不能修改!")},
        {[&] { s.deleteDocument("BHF1_1_7", kPurchaseRequest); }, QStringLiteral("单据BHF1_1_7已经导入,不能删除!")},
    };
    for (const auto &[call, message] : refusals) {
        try {
            call();
            ADD_FAILURE() << "accepted: " << message.toStdString();
        } catch (const db::Error &e) {
            EXPECT_EQ(e.text(), message);
        }
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM buhuo_bill_list WHERE bill_id = 'BHF1_1_7'"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM buhuo_bill WHERE bill_id = 'BHF1_1_7'"), 1);
}

TEST_F(DocumentsTest, DeletionTakesTheDocumentOfTheKindWithItsWorkRowsOnly)
{
    DocumentStore s(db());
    s.addLine(request("BHF1_1_3"), line(A, "2", "30"));
    s.addLine(request("BHF1_1_4"), line(A, "1", "30"));
    for (const char *no : {"BHF1_1_3", "BHF1_1_4"}) {
        db::exec(db(), "INSERT INTO buhuo_jptypetmp (jsds, bill_id, room_id, userid) VALUES ('0.00', ?, 'F1', 'admin')",
                 {QLatin1String(no)});
        db::exec(db(), "INSERT INTO buhuo_jpjgtmp (bill_id, room_id, userid) VALUES (?, 'F1', 'admin')", {QLatin1String(no)});
        db::exec(db(), "INSERT INTO buhuo_jjtypetmp (bill_id, room_id, userid, jjxh) VALUES (?, 'F1', 'admin', 'x')",
                 {QLatin1String(no)});
    }
    try {
        s.deleteDocument("BHF1_1_3", kTransferInRequest);
        ADD_FAILURE() << "a purchase request deleted as a transfer-in request";
    } catch (const db::Error &e) {
        EXPECT_EQ(e.text(), kNoSuchDocument);
    }
    s.deleteDocument("BHF1_1_3", kPurchaseRequest);
    for (const char *t : {"buhuo_bill", "buhuo_bill_list", "buhuo_jptypetmp", "buhuo_jpjgtmp", "buhuo_jjtypetmp"}) {
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE bill_id = 'BHF1_1_3'").arg(QLatin1String(t))), 0) << t;
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE bill_id = 'BHF1_1_4'").arg(QLatin1String(t))), 1) << t;
    }
}

TEST_F(DocumentsTest, ListPutsImportedFirstAndTakeOverReadsSingleLineDocuments)
{
    DocumentStore s(db());
    s.addLine(request("BHF1_1_1"), line(A, "2", "30"));
    s.addLine(request("BHF1_1_2"), line(A, "3", "10"));
    DocumentHeader order = request("BHF1_1_3");
    order.roomOutId.clear(); // an order to a manufacturer: never listed
    s.addLine(order, line(A, "1", "1"));
    s.addLine(request("BHF1_A_4", kTransferInRequest), line(A, "1", "1"));
    importInto("BHF1_1_2");

    QStringList items;
    for (const ListedDocument &d : s.list(kPurchaseRequest))
        items << d.item();
    EXPECT_EQ(items, (QStringList{QString::fromUtf8("BHF1_1_2|总仓-门店/2026-03-09|已导入"),
                                  QString::fromUtf8("BHF1_1_1|总仓-门店/2026-03-09")}));

    const auto src = s.readForImport("BHF1_1_1", {kPurchaseRequest});
    ASSERT_TRUE(src.has_value());
    EXPECT_EQ(src->header.roomOutId, QStringLiteral("K1"));
    ASSERT_EQ(src->lines.size(), 1);
    EXPECT_EQ(src->lines[0].money().toString(), QStringLiteral("60"));
    EXPECT_FALSE(s.readForImport("BHF1_1_1", {kTransferInRequest}).has_value());
    DocumentHeader batch = request("BHF1_1_9");
    batch.batch = true;
    {
        db::Transaction t(db());
        s.ensureHeader(batch);
        t.commit();
    }
    EXPECT_FALSE(s.readForImport("BHF1_1_9", {kPurchaseRequest}).has_value());
}

} // namespace
