// The replenishment-document store: reserved numbers, a document identified by number and kind, the imported lock,
// deletion with the work rows, the list of a kind and what a take-over reads.
#include "replenishment/documents.h"
#include "tests/optical/optical_fixture.h"
#include "tests/support/seeding.h"

using namespace replenishment;

namespace {

// The fixture's db() and value() give the database and the first column of a query as text. A and
// B are two goods codes.
class DocumentsTest : public optest::OpticalTest {
protected:
    // A header of the given kind, by default a purchase request. otherRoomId and partnerId are
    // both K1; the single-line test reads user_id || roomout_id as "adminK1", so otherRoomId is
    // stored as roomout_id.
    bills::BillHeader request(const QString &no, const QString &kind = kPurchaseRequest) const
    {
        bills::BillHeader h;
        h.billNo = no;
        h.flag = kind;
        h.roomId = QStringLiteral("K2");
        h.otherRoomId = QStringLiteral("K1");
        h.partnerId = QStringLiteral("K1");
        h.handler = QStringLiteral("张三");
        h.userId = QStringLiteral("admin");
        h.date = QDate(2026, 3, 9);
        return h;
    }
    // Quantity and price are given as text and parsed as decimals, so money is exact: 2 × 30.5
    // stores fact_money 61.
    static bills::BillLine line(const QString &goods, const char *qty, const char *price)
    {
        bills::BillLine l;
        l.materialId = goods;
        l.amount = *db::Decimal::parse(QLatin1String(qty));
        l.unitPrice = *db::Decimal::parse(QLatin1String(price));
        l.unit = QStringLiteral("片");
        return l;
    }
    // A store bill whose import_bill_id names docNo. That row alone makes the document count as
    // imported, lock it against change and deletion, and mark it imported in the list.
    void importInto(const QString &docNo)
    {
        vextest::seed(db(), "INSERT INTO store_bill (bill_id, flag, kclx, room_id, input_date, import_bill_id, jzflag) "
                            "VALUES ('F1_1_900', '1', 'NR', 'K2', '2026-03-10', ?, '0')",
                      {docNo});
    }
    int count(const QString &sql, const QVariantList &p = {}) { return db::scalar(db(), sql, p).toInt(); }
    // A call and the message of the refusal it must throw: a db::Refusal, whose kind the windows pick their box by.
    using Refused = std::pair<std::function<void()>, QString>;
    // Each call must throw a db::Refusal with exactly the given message. A call that returns, or
    // throws any other db::Error, is a failure. Every entry runs even after one fails.
    template <std::size_t N> static void expectRefused(const Refused (&refusals)[N])
    {
        for (const auto &[call, message] : refusals) {
            try {
                call();
                ADD_FAILURE() << "accepted: " << message.toStdString();
            } catch (const db::Refusal &e) {
                EXPECT_EQ(e.text(), message);
            } catch (const db::Error &e) {
                ADD_FAILURE() << "not a refusal: " << e.text().toStdString();
            }
        }
    }
    const QString A = QStringLiteral("01_100000007_A1-1.00-0.50");
    const QString B = QStringLiteral("01_100000007_A1-1.50-0.00");
};

// The store's kind picks the number prefix, but both kinds draw from one counter. In this case the
// third underscore section of the two numbers differs.
TEST_F(DocumentsTest, NumbersAreReservedAndCheckedInTheDocumentsOwnTable)
{
    DocumentStore s(db(), kPurchaseRequest);
    const QString first = s.newNumber();
    const QString second = DocumentStore(db(), kTransferInRequest).newNumber();
    EXPECT_TRUE(first.startsWith(QStringLiteral("BHF1_1_"))) << first.toStdString();
    EXPECT_TRUE(second.startsWith(QStringLiteral("BHF1_A_")));
    EXPECT_NE(first.section('_', 2), second.section('_', 2)); // one counter, never the same N
    // An empty kind gives no number at all rather than a number with a blank part.
    EXPECT_EQ(DocumentStore(db(), QString()).newNumber(), QString());
    vextest::seed(db(), "UPDATE factory_info SET factory_id = ' ' WHERE id = 1"); // a company without a number
    EXPECT_EQ(s.newNumber(), QString());

    // A store bill of that number does not make it taken; a document does.
    vextest::seed(db(), "INSERT INTO store_bill (bill_id, flag, kclx, room_id, input_date, jzflag) VALUES (?, '1', 'NR', "
                        "'K1', '2026-01-01', '0')",
                  {first});
    // A store_bill row with the number leaves it free; only buhuo_bill is checked.
    EXPECT_FALSE(s.numberTaken(first));
    s.addLine(request(first), line(A, "2", "30"));
    // A leading space on the asked number still finds the document, so the check does not compare
    // the raw text.
    EXPECT_TRUE(s.numberTaken(QStringLiteral(" ") + first));
}

TEST_F(DocumentsTest, SingleLineEntryWritesHeaderAndLineTogether)
{
    DocumentStore s(db(), kPurchaseRequest);
    s.addLine(request("BHF1_1_1"), line(A, "2", "30.5"));
    EXPECT_EQ(value("SELECT input_date FROM buhuo_bill WHERE bill_id = 'BHF1_1_1'"), QStringLiteral("2026-03-09"));
    EXPECT_EQ(value("SELECT fact_money FROM buhuo_bill_list WHERE bill_id = 'BHF1_1_1'"), QStringLiteral("61"));
    EXPECT_EQ(value("SELECT user_id || roomout_id FROM buhuo_bill"), QStringLiteral("adminK1"));

    // Both refusals leave the tables as they were: a goods code already on the document is
    // refused, and so is the same number under another kind.
    const Refused refusals[] = {
        {[&] { s.addLine(request("BHF1_1_1"), line(A, "1", "1")); }, QStringLiteral("本单据已经包括该产品！")},
        {[&] { DocumentStore(db(), kTransferInRequest).addLine(request("BHF1_1_1", kTransferInRequest), line(B, "1", "1")); },
         QStringLiteral("单据编号BHF1_1_1已经被另一种单据使用,不能写入本单据!")},
    };
    expectRefused(refusals);
    EXPECT_EQ(count("SELECT COUNT(*) FROM buhuo_bill_list"), 1);
    EXPECT_EQ(value("SELECT flag FROM buhuo_bill"), QStringLiteral("1"));

    // A batch document takes no single line and loses none.
    bills::BillHeader batch = request("BHF1_1_2");
    // ensureHeader and replaceLines are run inside an open transaction with Seeding and then
    // committed, as in every other use here.
    batch.batch = true;
    {
        db::Transaction t(db());
        vextest::Seeding seeding(db());
        s.ensureHeader(batch);
        s.replaceLines(batch.billNo, {line(A, "1", "2")});
        t.commit();
    }
    // A batch document takes no single-line add or delete, so its one line survives both calls.
    EXPECT_THROW(s.addLine(request("BHF1_1_2"), line(B, "1", "1")), db::Refusal);
    EXPECT_THROW(s.deleteLine("BHF1_1_2", A), db::Refusal);
    EXPECT_EQ(count("SELECT COUNT(*) FROM buhuo_bill_list WHERE bill_id = 'BHF1_1_2'"), 1);
}

TEST_F(DocumentsTest, ReplacedLinesAreExactlyTheGivenOnes)
{
    DocumentStore s(db(), kPurchaseRequest);
    bills::BillHeader h = request("BHF1_1_5");
    h.batch = true;
    {
        db::Transaction t(db());
        vextest::Seeding seeding(db());
        // ensureHeader returns true when it creates the header and false when the header already
        // exists.
        EXPECT_TRUE(s.ensureHeader(h));
        s.replaceLines(h.billNo, {line(A, "2", "30"), line(B, "1", "10")});
        t.commit();
    }
    {
        db::Transaction t(db());
        vextest::Seeding seeding(db());
        EXPECT_FALSE(s.ensureHeader(h));
        // replaceLines returns the goods it removed, here B. A keeps its row with the new
        // quantity, giving total_money 5 × 30 = 150.
        EXPECT_EQ(s.replaceLines(h.billNo, {line(A, "5", "30")}), QStringList{B});
        t.commit();
    }
    const QList<bills::BillLine> l = s.lines(h.billNo);
    ASSERT_EQ(l.size(), 1);
    EXPECT_EQ(l[0].materialId, A);
    EXPECT_EQ(l[0].amount.toString(), QStringLiteral("5"));
    EXPECT_EQ(value("SELECT total_money FROM buhuo_bill_list"), QStringLiteral("150"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM buhuo_bill"), 1);
}

TEST_F(DocumentsTest, ImportedDocumentRefusesChangeAndDeletion)
{
    DocumentStore s(db(), kPurchaseRequest);
    s.addLine(request("BHF1_1_7"), line(A, "2", "30"));
    importInto("BHF1_1_7");
    EXPECT_TRUE(s.isImported("BHF1_1_7"));

    const Refused refusals[] = {
        {[&] { s.addLine(request("BHF1_1_7"), line(B, "1", "1")); }, QStringLiteral("单据BHF1_1_7已经导入,不能修改!")},
        {[&] { s.deleteLine("BHF1_1_7", A); }, QStringLiteral("单据BHF1_1_7已经导入,不能修改!")},
        {[&] {
             db::Transaction t(db());
             vextest::Seeding seeding(db());
             // Even an empty replacement is refused on an imported document, so no line is lost.
             s.replaceLines("BHF1_1_7", {});
             t.commit();
         },
         QStringLiteral("单据BHF1_1_7已经导入,不能修改!")},
        {[&] { s.deleteDocument("BHF1_1_7"); }, QStringLiteral("单据BHF1_1_7已经导入,不能删除!")},
    };
    expectRefused(refusals);
    EXPECT_EQ(count("SELECT COUNT(*) FROM buhuo_bill_list WHERE bill_id = 'BHF1_1_7'"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM buhuo_bill WHERE bill_id = 'BHF1_1_7'"), 1);
}

TEST_F(DocumentsTest, DeletionTakesTheDocumentOfTheKindWithItsWorkRowsOnly)
{
    DocumentStore s(db(), kPurchaseRequest);
    s.addLine(request("BHF1_1_3"), line(A, "2", "30"));
    s.addLine(request("BHF1_1_4"), line(A, "1", "30"));
    for (const char *no : {"BHF1_1_3", "BHF1_1_4"}) {
        vextest::seed(db(), "INSERT INTO buhuo_jptypetmp (jsds, bill_id, room_id, userid) VALUES ('0.00', ?, 'F1', 'admin')",
                      {QLatin1String(no)});
        vextest::seed(db(), "INSERT INTO buhuo_jpjgtmp (bill_id, room_id, userid) VALUES (?, 'F1', 'admin')", {QLatin1String(no)});
        vextest::seed(db(), "INSERT INTO buhuo_jjtypetmp (bill_id, room_id, userid, jjxh) VALUES (?, 'F1', 'admin', 'x')",
                      {QLatin1String(no)});
    }
    // Deleting under the wrong kind gets the same refusal as a number that does not exist.
    const Refused refusals[] = {
        {[&] { DocumentStore(db(), kTransferInRequest).deleteDocument("BHF1_1_3"); }, kNoSuchDocument},
        {[&] { s.deleteDocument("BHF1_1_9"); }, kNoSuchDocument},
    };
    expectRefused(refusals);
    s.deleteDocument("BHF1_1_3");
    // Deleting BHF1_1_3 removes its header, lines and three work-table rows, while each row of
    // BHF1_1_4 remains.
    for (const char *t : {"buhuo_bill", "buhuo_bill_list", "buhuo_jptypetmp", "buhuo_jpjgtmp", "buhuo_jjtypetmp"}) {
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE bill_id = 'BHF1_1_3'").arg(QLatin1String(t))), 0) << t;
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE bill_id = 'BHF1_1_4'").arg(QLatin1String(t))), 1) << t;
    }
}

TEST_F(DocumentsTest, ListPutsImportedFirstAndTakeOverReadsSingleLineDocuments)
{
    DocumentStore s(db(), kPurchaseRequest);
    s.addLine(request("BHF1_1_1"), line(A, "2", "30"));
    s.addLine(request("BHF1_1_2"), line(A, "3", "10"));
    bills::BillHeader order = request("BHF1_1_3");
    order.otherRoomId.clear(); // an order to a manufacturer: never listed
    s.addLine(order, line(A, "1", "1"));
    DocumentStore(db(), kTransferInRequest).addLine(request("BHF1_A_4", kTransferInRequest), line(A, "1", "1"));
    importInto("BHF1_1_2");

    QStringList items;
    for (const ListedDocument &d : s.list())
        items << d.item();
    // Only the two requests with another room are listed. The imported one comes first with its
    // imported mark; BHF1_1_3 and the transfer-in document are absent.
    EXPECT_EQ(items, (QStringList{QString::fromUtf8("BHF1_1_2|总仓-门店/2026-03-09|已导入"),
                                  QString::fromUtf8("BHF1_1_1|总仓-门店/2026-03-09")}));

    // The take-over read returns the header and lines, and a line's money is quantity × price: 2 ×
    // 30 = 60.
    const auto src = s.readForImport("BHF1_1_1");
    ASSERT_TRUE(src.has_value());
    EXPECT_EQ(src->header.otherRoomId, QStringLiteral("K1"));
    ASSERT_EQ(src->lines.size(), 1);
    EXPECT_EQ(src->lines[0].money().toString(), QStringLiteral("60"));
    EXPECT_FALSE(DocumentStore(db(), kTransferInRequest).readForImport("BHF1_1_1").has_value());
    bills::BillHeader batch = request("BHF1_1_9");
    batch.batch = true;
    {
        db::Transaction t(db());
        vextest::Seeding seeding(db());
        s.ensureHeader(batch);
        t.commit();
    }
    // A batch document gives nothing to take over, even though its header exists.
    EXPECT_FALSE(s.readForImport("BHF1_1_9").has_value());
}

// A request's print names its supplier: a customer's code (200000001, the walk-in customer) or a code of nobody
// names no one.
TEST_F(DocumentsTest, SupplierNameIsASuppliersOnly)
{
    const struct {
        const char *code, *name;
    } cases[] = {{"100000007", "明光镜片"}, {"200000001", ""}, {"999999999", ""}};
    for (const auto &c : cases)
        EXPECT_EQ(supplierName(db(), QLatin1String(c.code)), QString::fromUtf8(c.name)) << c.code;
}

TEST_F(DocumentsTest, AnotherKindsDocumentUnderTheNumberIsNeitherReadNorChanged)
{
    // Each kind's store meets a document of the next kind under the same number; every other one of those documents
    // has been taken over by a stock bill.
    const QString kinds[] = {kPurchaseRequest, kReturnList, kInternalReturn, kShipment, kTransferInRequest, kTransferOut};
    const int n = int(std::size(kinds));
    for (int i = 0; i < n; ++i) {
        // Each kind faces the next kind in the array, wrapping round: at i = 5 the other kind is
        // kinds[0]. The number carries the other kind and i, so each round uses a fresh number.
        const QString kind = kinds[i], other = kinds[(i + 1) % n];
        const QString no = QStringLiteral("BHF1_%1_%2").arg(other).arg(i);
        SCOPED_TRACE((kind + QStringLiteral(" over ") + no).toStdString());
        DocumentStore(db(), other).addLine(request(no, other), line(A, "2", "30"));
        vextest::seed(db(), "INSERT INTO buhuo_jptypetmp (jsds, bill_id, room_id, userid) VALUES ('0.00', ?, 'F1', 'admin')",
                      {no});
        vextest::seed(db(), "INSERT INTO buhuo_jpjgtmp (bill_id, room_id, userid) VALUES (?, 'F1', 'admin')", {no});
        vextest::seed(db(), "INSERT INTO buhuo_jjtypetmp (bill_id, room_id, userid, jjxh) VALUES (?, 'F1', 'admin', 'x')", {no});
        // Odd rounds (1, 3, 5) also import the other kind's document, so isImported must stay
        // false even for a number that another kind's document has imported.
        if (i % 2 == 1)
            vextest::seed(db(), "INSERT INTO store_bill (bill_id, flag, kclx, room_id, input_date, import_bill_id, jzflag) "
                                "VALUES (?, '1', 'NR', 'K2', '2026-03-10', ?, '0')",
                          {QStringLiteral("F1_1_90%1").arg(i), no});

        DocumentStore s(db(), kind);
        EXPECT_FALSE(s.isImported(no));
        EXPECT_FALSE(s.header(no).has_value());
        EXPECT_TRUE(s.lines(no).isEmpty());
        EXPECT_FALSE(s.readForImport(no).has_value());
        // With no document of this kind, the figures come back as a zero total instead of a
        // refusal.
        EXPECT_EQ(s.figures(no).total.toString(), QStringLiteral("0"));
        for (const ListedDocument &d : s.list())
            EXPECT_NE(d.billNo, no);

        bills::BillHeader mine = request(no, kind);
        bills::BillHeader batch = mine;
        batch.batch = true;
        // The batch header differs from the stored one in both batch and partner. The checks after
        // the refusals show that neither difference was written.
        batch.partnerId = QStringLiteral("100000007");
        const QString refused = QStringLiteral("单据编号%1已经被另一种单据使用,不能写入本单据!").arg(no);
        const Refused changes[] = {
            {[&] { s.addLine(mine, line(B, "1", "1")); }, refused},
            {[&] {
                 db::Transaction t(db());
                 vextest::Seeding seeding(db());
                 s.ensureHeader(batch);
                 t.commit();
             },
             refused},
            {[&] {
                 db::Transaction t(db());
                 vextest::Seeding seeding(db());
                 s.replaceLines(no, {line(B, "1", "1")});
                 t.commit();
             },
             refused},
            {[&] { s.deleteLine(no, A); }, refused},
            {[&] { s.deleteDocument(no); }, kNoSuchDocument},
        };
        expectRefused(changes);

        // The other kind's header, line and work rows must be exactly as seeded after every
        // refused call.
        const auto left = DocumentStore(db(), other).header(no);
        ASSERT_TRUE(left.has_value());
        EXPECT_EQ(left->flag + left->partnerId + left->handler, other + QStringLiteral("K1张三"));
        EXPECT_FALSE(left->batch);
        const QList<bills::BillLine> lines = DocumentStore(db(), other).lines(no);
        ASSERT_EQ(lines.size(), 1);
        EXPECT_EQ(lines[0].materialId + '=' + lines[0].amount.toString() + '@' + lines[0].unitPrice.toString(),
                  A + QStringLiteral("=2@30"));
        for (const char *t : {"buhuo_jptypetmp", "buhuo_jpjgtmp", "buhuo_jjtypetmp"})
            EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE bill_id = ?").arg(QLatin1String(t)), {no}), 1)
                << t;
    }
}

} // namespace
