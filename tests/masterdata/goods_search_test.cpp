// The goods search every picker and goods list runs: typed text taken literally, the whole barcode, the category
// and optical code parts, a room's stock summed, above zero or per batch, and the caller's columns and order.
#include "database/records/goods_search.h"
#include "tests/masterdata/masterdata_fixture.h"

#include <QSqlRecord>

using records::Select;
using Match = records::GoodsSearch::Match;
using Stock = records::GoodsSearch::Stock;

namespace {

// Each row's columns joined by "|", the stock as the grid shows it.
QStringList rowsOf(const QSqlDatabase &d, const Select &s, const QVariantList &before = {})
{
    // Each row comes back as one string, its column values joined by "|", so a whole result
    // compares against a plain list.
    QStringList out;
    db::Query q(d, s.sql);
    // The caller's values bind ahead of the search's own parameters, so placeholders written into
    // the select's columns take them first.
    for (const QVariant &p : before + s.params)
        q.add(p);
    q.exec();
    while (q.next()) {
        QStringList row;
        const QSqlRecord r = q.record();
        for (int i = 0; i < r.count(); ++i)
            row << (r.fieldName(i) == QLatin1String("current_num") ? db::fmtNum(q.value(i)) : q.value(i).toString());
        out << row.join(QLatin1Char('|'));
    }
    return out;
}

} // namespace

// The fixture holds seven goods and six stock rows, and every case in the tests below reads these.
class GoodsSearchTest : public MasterTest {
protected:
    void SetUp() override
    {
        MasterTest::SetUp();
        // The cbhsfs value "1" on 00000001 is what the case with batchCosted false drops. Of the
        // two 特价 goods, that case keeps only 00000002, whose cbhsfs is "0".
        const auto item = [&](const char *code, const char *name, const char *classId, const char *barcode,
                              const char *cost) {
            put("material_list", {{"material_id", code},
                                  {"material_name", QString::fromUtf8(name)},
                                  {"class_id", classId},
                                  {"tmcode", barcode},
                                  {"cbhsfs", cost}});
        };
        // These two names differ only at % and X. A search for 折%特 that treated % as a wildcard
        // would match both rows, not only 00000001.
        item("00000001", "五折%特价", "01", "6901", "1");
        item("00000002", "五折X特价", "01", "6902", "0");
        // a_b and AXB make the same check for _. The search for " A_B " also shows that the typed
        // text is trimmed and matched in any case.
        item("00000003", "a_b", "02", "6903", "0");
        item("00000004", "AXB", "02", "6904", "2");
        // These three lens-shaped codes differ in their underscore-separated parts. Supplier
        // 100000007 and variety A1 match only the first code, not the longer 1000000070 and not
        // the code split by X.
        item("01_100000007_A1-2.00", "镜片", "01", "", "0");
        item("01_1000000070_B2", "镜片", "01", "", "0");
        item("01X100000007XA1", "镜片", "01", "", "0");
        const auto stock = [&](const char *room, const char *code, const char *batch, int quantity) {
            put("material_list_room",
                {{"room_id", room}, {"material_id", code}, {"pcbh", batch}, {"current_num", quantity}});
        };
        // 00000001 has two K01 batches that sum to 5, plus 7 in K02. 00000002 holds 0 and 00000004
        // holds -1. 00000003 is stocked only in K02.
        stock("K01", "00000001", "P1", 3);
        stock("K01", "00000001", "P2", 2);
        stock("K01", "00000002", "", 0);
        stock("K01", "00000004", "", -1);
        stock("K02", "00000003", "", 4);
        stock("K02", "00000001", "P1", 7);
    }
};

TEST_F(GoodsSearchTest, FindsByTextBarcodeCategoryAndCodeParts)
{
    const QStringList code{QStringLiteral("a.material_id")};
    const struct {
        const char *what;
        records::GoodsSearch search;
        QStringList expected;
    } cases[] = {
        {"typed % is a character", {.text = "折%特", .columns = code}, {"00000001"}},
        {"typed _ is a character", {.text = "a_b", .columns = code}, {"00000003"}},
        {"any case", {.text = " A_B ", .columns = code}, {"00000003"}},
        {"contained in the code", {.text = "0000003", .columns = code}, {"00000003"}},
        {"name only", {.text = "0000003", .match = Match::Name, .columns = code}, {}},
        {"barcode not looked at", {.text = "6901", .columns = code}, {}},
        {"whole barcode", {.text = "6901", .match = Match::NameCodeOrBarcode, .columns = code}, {"00000001"}},
        {"part of a barcode", {.text = "690", .match = Match::NameCodeOrBarcode, .columns = code}, {}},
        {"barcode alone", {.barcode = "6902", .columns = code}, {"00000002"}},
        {"category", {.classId = "02", .columns = code}, {"00000003", "00000004"}},
        {"category and text", {.text = "折", .classId = "02", .columns = code}, {}},
        {"supplier part", {.supplierId = "100000007", .columns = code}, {"01_100000007_A1-2.00"}},
        {"variety part", {.varietyId = "A1", .columns = code}, {"01_100000007_A1-2.00"}},
        {"no batch costing", {.text = "特价", .batchCosted = false, .columns = code}, {"00000002"}},
        {"blank matches any", {.text = "  ", .classId = "02", .columns = code}, {"00000003", "00000004"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(rowsOf(db(), records::goodsSelect(c.search)), c.expected) << c.what;
}

TEST_F(GoodsSearchTest, JoinsTheRoomsStockAsAskedFor)
{
    // The batch column list adds s.pcbh, so the per-batch cases show one row per batch. A blank
    // batch reads as an empty middle field.
    const QStringList stock{QStringLiteral("a.material_id"), QStringLiteral("s.current_num")};
    const QStringList batch{QStringLiteral("a.material_id"), QStringLiteral("s.pcbh"), QStringLiteral("s.current_num")};
    const struct {
        const char *what;
        records::GoodsSearch search;
        QStringList expected;
    } cases[] = {
        {"every room summed, blank where none",
         {.classId = "02", .stock = Stock::AllRooms, .columns = stock},
         {"00000003|4", "00000004|-1"}},
        {"held, summed over batches",
         {.stock = Stock::Held, .roomId = "K01", .columns = stock},
         {"00000001|5", "00000002|0", "00000004|-1"}},
        {"held with text",
         {.text = "特价", .stock = Stock::Held, .roomId = "K01", .columns = stock},
         {"00000001|5", "00000002|0"}},
        {"above zero", {.stock = Stock::Positive, .roomId = " K01 ", .columns = stock}, {"00000001|5"}},
        {"above zero by barcode",
         {.text = "6902",
          .match = Match::NameCodeOrBarcode,
          .stock = Stock::Positive,
          .roomId = "K01",
          .columns = stock},
         {}},
        {"per batch",
         {.stock = Stock::Batches, .roomId = "K01", .columns = batch, .order = "s.material_id DESC, s.pcbh"},
         {"00000004||-1", "00000002||0", "00000001|P1|3", "00000001|P2|2"}},
        {"per batch of a category",
         {.classId = "02", .stock = Stock::Batches, .roomId = "K02", .columns = batch},
         {"00000003||4"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(rowsOf(db(), records::goodsSelect(c.search)), c.expected) << c.what;

    // A good with no stock row at all still comes back under AllRooms, with an empty sum.
    put("material_list", {{"material_id", "00000009"}, {"material_name", "无库存"}});
    EXPECT_EQ(rowsOf(db(), records::goodsSelect({.text = "无库存", .stock = Stock::AllRooms, .columns = stock})),
              QStringList{"00000009|"});
}

TEST_F(GoodsSearchTest, CallersValuesInTheColumnsComeFirst)
{
    // A work table filled from the search binds its own key before the search's values.
    const Select s = records::goodsSelect({.text = "特价",
                                  .stock = Stock::Held,
                                  .roomId = "K01",
                                  .columns = {"?", "a.material_id", "s.current_num"},
                                  .order = "a.material_id DESC"});
    // W1 fills the "?" column ahead of the search's text and room. The descending order puts
    // 00000002 before 00000001.
    EXPECT_EQ(rowsOf(db(), s, {"W1"}), (QStringList{"W1|00000002|0", "W1|00000001|5"}));
}
