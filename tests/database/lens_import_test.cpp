// Loading lens varieties and their goods per power from a spreadsheet's CSV file: the goods are exactly the powers
// the lens grids show, a second load changes nothing, and a bad row is refused by line and column with nothing
// written.
#include "database/accountsets/invariants.h"
#include "database/accountsets/lens_import.h"
#include "platform/db/decimal.h"
#include "platform/sys/sys.h"
#include "tests/support/support.h"
#include "tests/support/seeding.h"

#include <cstring>
#include <limits>
#include <utility>

namespace {

const QByteArray kHeader = "类别,供货商编码,品种编码,品种名称,品牌,近远视,球镜从,球镜至,柱镜从,柱镜至,进价,售价\r\n";

class LensImport : public vextest::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        vextest::seed(db(), "INSERT INTO provider (provider_id, flag, provider_name) VALUES ('100000002', '1', '蔡司')");
        vextest::seed(db(), "INSERT INTO provider (provider_id, flag, provider_name) VALUES ('200000077', '2', '顾客')");
    }
    QString text(const QString &sql, const QVariantList &p = {}) { return db::scalar(db(), sql, p).toString(); }
    int lensGoods() { return vextest::count(db(), "material_list", "material_id LIKE ?", {"%_100000002_%"}); }
};

TEST_F(LensImport, GoodsAreThePowersTheGridsShowAndASecondLoadKeepsThem)
{
    // A spreadsheet's file: byte-order mark, CR LF, a quoted name holding a comma, the class shown as 1, an empty row.
    const QByteArray file = "\xEF\xBB\xBF" + kHeader +
                            "01,100000002,LT,莲花膜 1.60,蔡司,全部,0,10,0,2,260,780\r\n"
                            "1,100000002,dv,\"钻立方, 1.67\",蔡司,近视,2,4,0.5,1,300.5,900\r\n"
                            ",,,,,,,,,,,\r\n";
    const accountsets::LensLoad done = accountsets::loadLenses(db(), file);
    EXPECT_EQ(done.varieties, 2);
    // LT: 40 spheres (0.00, 0.50 … 10.00) × 8 cylinders (0.00, 0.50 … 2.00), both signs; DV: 9 × 3, myopia.
    EXPECT_EQ(done.goods, 640 + 27);
    EXPECT_EQ(lensGoods(), 640 + 27);
    EXPECT_EQ(vextest::count(db(), "material_list", "material_id LIKE '%0.25' OR material_id LIKE '%-0.25-%' "
                                                    "OR material_id LIKE '%+0.25+%'"),
              0);
    EXPECT_EQ(text("SELECT jppz_name FROM provider_jppz WHERE class_id = '01' AND jppz_id = 'dv'"), "钻立方, 1.67");

    const struct {
        const char *code, *name, *qj, *zj, *jj, *sj;
    } samples[] = {
        {"01_100000002_LT+10.00+2.00", "蔡司莲花膜 1.60 +10.00/+2.00", "+10.00", "+2.00", "260", "780"},
        {"01_100000002_LT-0.50-0.00", "蔡司莲花膜 1.60 -0.50/-0.00", "-0.50", "-0.00", "260", "780"},
        {"01_100000002_DV-2.00-0.75", "蔡司钻立方, 1.67 -2.00/-0.75", "-2.00", "-0.75", "300.5", "900"},
    };
    for (const auto &s : samples) {
        SCOPED_TRACE(s.code);
        db::Query q(db(), "SELECT material_name, p_qjds, p_zjds, jj, avg_price, sj, class_name, current_num "
                          "FROM material_list WHERE material_id = ?");
        q.add(QString::fromUtf8(s.code));
        q.exec();
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toString(), QString::fromUtf8(s.name));
        EXPECT_EQ(q.value(1).toString(), s.qj);
        EXPECT_EQ(q.value(2).toString(), s.zj);
        EXPECT_EQ(db::Decimal::fromVariant(q.value(3)).toString(), s.jj);
        EXPECT_EQ(db::Decimal::fromVariant(q.value(4)).toString(), s.jj);
        EXPECT_EQ(db::Decimal::fromVariant(q.value(5)).toString(), s.sj);
        EXPECT_EQ(q.value(6).toString(), "镜片");
        EXPECT_TRUE(db::Decimal::fromVariant(q.value(7)).isZero());
    }
    EXPECT_EQ(accountsets::checkInvariants(db()), QStringList());

    // The same table saved as GBK, with a changed price: everything is there already and stays as it was.
    vextest::seed(db(), "UPDATE material_list SET sj = 700 WHERE material_id = '01_100000002_LT-1.00-1.00'");
    QByteArray gbk = sys::toGbk(QString::fromUtf8(file.mid(3)));
    gbk.replace("780", "800");
    const accountsets::LensLoad again = accountsets::loadLenses(db(), gbk);
    EXPECT_EQ(again.varieties, 0);
    EXPECT_EQ(again.varietiesKept, 2);
    EXPECT_EQ(again.goods, 0);
    EXPECT_EQ(again.goodsKept, 640 + 27);
    EXPECT_EQ(text("SELECT sj FROM material_list WHERE material_id = '01_100000002_LT-1.00-1.00'").toDouble(), 700);
}

TEST_F(LensImport, ABadRowIsRefusedByLineAndColumnAndNothingIsWritten)
{
    vextest::seed(db(), "INSERT INTO provider_jppz (class_id, provider_id, jppz_id, jppz_name) "
                        "VALUES ('03', '100000002', 'RP', '日抛')");
    const QByteArray good = "01,100000002,LT,莲花膜,蔡司,全部,0,1,0,0.5,260,780\n";
    const struct {
        const char *row, *says;
    } cases[] = {
        {"02,100000002,DV,钻立方,蔡司,近视,0,4,0,2,1,2", "第 3 行第 1 列（类别）"},
        {"01,999999999,DV,钻立方,蔡司,近视,0,4,0,2,1,2", "第 3 行第 2 列（供货商编码）：没有编码为 999999999 的供货商"},
        {"01,200000077,DV,钻立方,蔡司,近视,0,4,0,2,1,2", "第 3 行第 2 列（供货商编码）"}, // a customer
        {"01,100000002,D-V,钻立方,蔡司,近视,0,4,0,2,1,2", "第 3 行第 3 列（品种编码）"},
        {"01,100000002,DV,,蔡司,近视,0,4,0,2,1,2", "第 3 行第 4 列（品种名称）：不能为空"},
        {"01,100000002,lt,莲花膜 1.67,蔡司,近视,2,4,0,2,1,2", "第 3 行第 4 列（品种名称）：品种 lt 在第 2 行名为“莲花膜”"},
        {"03,100000002,RP,月抛,强生,近视,0,4,0,2,1,2", "第 3 行第 4 列（品种名称）：帐套中已有品种 RP，名为“日抛”"},
        {"01,100000002,DV,钻立方,蔡司,散光,0,4,0,2,1,2", "第 3 行第 6 列（近远视）"},
        {"01,100000002,DV,钻立方,蔡司,近视,0.3,4,0,2,1,2", "第 3 行第 7 列（球镜从）"},
        {"01,100000002,DV,钻立方,蔡司,近视,-1,4,0,2,1,2", "第 3 行第 7 列（球镜从）：“-1”不是不带符号的数"},
        {"01,100000002,DV,钻立方,蔡司,近视,0,10.25,0,2,1,2", "第 3 行第 8 列（球镜至）"},
        {"01,100000002,DV,钻立方,蔡司,近视,4,2,0,2,1,2", "第 3 行第 8 列（球镜至）：球镜至 2 小于球镜从 4"},
        {"01,100000002,DV,钻立方,蔡司,近视,0.25,0.25,0,2,1,2", "第 3 行第 7 列（球镜从）：球镜 0.25 至 0.25 中没有度数表的行"},
        {"01,100000002,DV,钻立方,蔡司,近视,0,4,0.25,0.25,1,2", "第 3 行第 9 列（柱镜从）：柱镜 0.25 至 0.25 中没有度数表的列"},
        {"01,100000002,DV,钻立方,蔡司,近视,0,4,0,2.25,1,2", "第 3 行第 10 列（柱镜至）"},
        {"01,100000002,DV,钻立方,蔡司,近视,0,4,0,2,,2", "第 3 行第 11 列（进价）：不能为空"},
        {"01,100000002,DV,钻立方,蔡司,近视,0,4,0,2,1,二十", "第 3 行第 12 列（售价）"},
        {"01,100000002,LT,莲花膜,蔡司,远视,1,2,0.5,1,1,2", "第 3 行第 7 列（球镜从）：度数范围与第 2 行重叠（01_100000002_LT+1.00+0.50）"},
        {"01,100000002,DV,钻立方,蔡司,近视,0,4,0,2,1", "第 3 行第 12 列（售价）：应有 12 列，现有 11 列"},
        {"01,100000002,DV,钻立方,蔡司,近视,0,4,0,2,1,2,", "第 3 行第 13 列：应有 12 列，现有 13 列"},
        // Numbers beyond what a number column holds (99999999999999.9999).
        {"01,100000002,DV,钻立方,蔡司,近视,100000000000000,4,0,2,1,2",
         "第 3 行第 7 列（球镜从）：“100000000000000”太大：最大为 99999999999999.9999"},
        {"01,100000002,DV,钻立方,蔡司,近视,0,4,0,99999999999999999999999,1,2", "第 3 行第 10 列（柱镜至）：“999"},
        {"01,100000002,DV,钻立方,蔡司,近视,0,4,0,2,100000000000000,2", "第 3 行第 11 列（进价）：“100000000000000”太大"},
        {"01,100000002,DV,钻立方,蔡司,近视,0,4,0,2,1,123456789012345.5", "第 3 行第 12 列（售价）：“123456789012345.5”太大"},
        // A byte that is no UTF-8 in a file whose title line is UTF-8.
        {"01,100000002,DV,钻\xff立方,蔡司,近视,0,4,0,2,1,2", "第 3 行第 4 列（品种名称）：有无法识别的字符"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.row);
        QString message;
        try {
            accountsets::loadLenses(db(), kHeader + good + QByteArray(c.row) + "\n");
        } catch (const db::Error &e) {
            message = e.text();
        }
        EXPECT_TRUE(message.startsWith(QString::fromUtf8(c.says))) << message.toStdString();
        EXPECT_EQ(lensGoods(), 0);
        EXPECT_EQ(vextest::count(db(), "provider_jppz"), 1);
    }
    // A file without the title line.
    try {
        accountsets::loadLenses(db(), good);
        ADD_FAILURE() << "a file without titles was loaded";
    } catch (const db::Error &e) {
        EXPECT_TRUE(e.text().startsWith("第 1 行第 1 列（类别）：第一行应为列标题")) << e.text().toStdString();
    }
}

// A control character is refused where it stands, in UTF-8 and in GBK alike, whether a field holds it inside or
// beside its text; blanks around a field are dropped, as everywhere, and the same row loads.
TEST_F(LensImport, AControlCharacterIsRefusedByLineAndColumn)
{
    const QByteArray good = "01,100000002,LT,莲花膜,蔡司,全部,0,1,0,0.5,260,780\n";
    const struct {
        const char *row; // "@" stands for a NUL
        const char *says;
        bool gbk = true; // also saved as GBK
    } cases[] = {
        {"01,100000002,DV,钻立@方,蔡司,近视,0,4,0,2,1,2", "第 3 行第 4 列（品种名称）：有控制字符 U+0000"},
        {"01,100000002,DV,钻立方@,蔡司,近视,0,4,0,2,1,2", "第 3 行第 4 列（品种名称）：有控制字符 U+0000"},
        {"01,100000002,DV,钻立方,蔡\x01司,近视,0,4,0,2,1,2", "第 3 行第 5 列（品牌）：有控制字符 U+0001"},
        {"01,100000002,D\x7fV,钻立方,蔡司,近视,0,4,0,2,1,2", "第 3 行第 3 列（品种编码）：有控制字符 U+007F"},
        {"01,100000002\x1b,DV,钻立方,蔡司,近视,0,4,0,2,1,2", "第 3 行第 2 列（供货商编码）：有控制字符 U+001B"},
        {"01,100000002,DV,钻\t立方,蔡司,近视,0,4,0,2,1,2", "第 3 行第 4 列（品种名称）：有控制字符 U+0009"},
        {"01,100000002,DV,\"钻立方\n1.67\",蔡司,近视,0,4,0,2,1,2", "第 3 行第 4 列（品种名称）：有控制字符 U+000A"},
        {"01,100000002,DV,钻\xc2\x85立方,蔡司,近视,0,4,0,2,1,2", "第 3 行第 4 列（品种名称）：有控制字符 U+0085", false},
        {"01,100000002,DV,钻立方,蔡司,近视,0,4,0,2,1,2\x0b" "0", "第 3 行第 12 列（售价）：有控制字符 U+000B"},
    };
    for (const auto &c : cases)
        for (const bool gbk : {false, true}) {
            if (gbk && !c.gbk)
                continue;
            SCOPED_TRACE(c.says);
            SCOPED_TRACE(gbk ? "GBK" : "UTF-8");
            const QByteArray utf8 = kHeader + good + QByteArray(c.row).replace('@', '\0') + "\n";
            QString message;
            try {
                accountsets::loadLenses(db(), gbk ? sys::toGbk(QString::fromUtf8(utf8)) : utf8);
            } catch (const db::Error &e) {
                message = e.text();
            }
            EXPECT_TRUE(message.startsWith(QString::fromUtf8(c.says))) << message.toStdString();
            EXPECT_EQ(lensGoods(), 0);
            EXPECT_EQ(vextest::count(db(), "provider_jppz"), 0);
        }
    // Blanks and tabs around a field are no part of it.
    const accountsets::LensLoad done =
        accountsets::loadLenses(db(), kHeader + good + "\t01 ,100000002,DV,\t钻立方 \t,蔡司\t,近视,0,0,0,0,1,2\t\n");
    EXPECT_EQ(done.goods, 16 + 1);
    EXPECT_EQ(text("SELECT material_name FROM material_list WHERE material_id = '01_100000002_DV-0.00-0.00'"),
              "蔡司钻立方 -0.00/-0.00");
}

// A file read as an endless stream: the title line, then `junk` over and over. It counts the bytes it gave.
class EndlessFile : public QIODevice {
public:
    EndlessFile(QByteArray head, QByteArray junk) : head_(std::move(head)), junk_(std::move(junk))
    {
        open(QIODevice::ReadOnly);
    }
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return std::numeric_limits<qint32>::max(); }
    qint64 given = 0;

protected:
    qint64 readData(char *data, qint64 max) override
    {
        for (qint64 i = 0; i < max; ++i, ++given)
            data[i] = given < head_.size() ? head_.at(given) : junk_.at((given - head_.size()) % junk_.size());
        return max;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray head_, junk_;
};

// A table read from a pipe, whose writer may pause between its rows: it is read through before the write begins, so
// the write's transaction never waits on it, and loads as the same table from a file does.
TEST_F(LensImport, ATableFromAPipeIsReadBeforeTheWriteBegins)
{
    // A sequential source over the bytes, noting whether a transaction was open on the set when it was read.
    class Pipe : public QIODevice {
    public:
        Pipe(QByteArray bytes, QSqlDatabase set) : bytes_(std::move(bytes)), set_(std::move(set))
        {
            open(QIODevice::ReadOnly);
        }
        bool isSequential() const override { return true; }
        qint64 bytesAvailable() const override { return bytes_.size() - given_ + QIODevice::bytesAvailable(); }
        bool readInsideATransaction = false;

    protected:
        qint64 readData(char *data, qint64 max) override
        {
            readInsideATransaction = readInsideATransaction || db::inTransaction(set_);
            const qint64 n = std::min<qint64>(max, bytes_.size() - given_);
            std::memcpy(data, bytes_.constData() + given_, size_t(n));
            given_ += n;
            return n;
        }
        qint64 writeData(const char *, qint64) override { return -1; }

    private:
        QByteArray bytes_;
        QSqlDatabase set_;
        qint64 given_ = 0;
    };
    Pipe pipe(kHeader + "01,100000002,LT,莲花膜 1.60,蔡司,全部,0,10,0,2,260,780\r\n"
                        "1,100000002,dv,钻立方,蔡司,近视,2,4,0.5,1,300.5,900\r\n",
              db());
    const accountsets::LensLoad done = accountsets::loadLenses(db(), pipe);
    EXPECT_FALSE(pipe.readInsideATransaction);
    EXPECT_EQ(done.varieties, 2);
    EXPECT_EQ(done.goods, 640 + 27);
    EXPECT_EQ(lensGoods(), 640 + 27);
}

TEST_F(LensImport, JunkIsRefusedAtItsFirstRowWithoutReadingOn)
{
    QByteArray bytes; // every byte value, line breaks among them
    for (int b = 0; b < 256; ++b)
        bytes += char(b);
    const struct {
        QByteArray start, junk;
        const char *says;
    } cases[] = {
        {"", "x", "第 2 行第 1 列（类别）：这一行超过 8192 个字节"},         // one line without end
        {"", "ab,", "第 2 行第 2732 列：这一行超过 8192 个字节"},           // fields without end
        {"01,\"", "ab\n", "第 2 行第 2 列（供货商编码）：这一行超过 8192 个字节"}, // a quoted field without end
        {"", bytes, "第 2 行第 2 列（供货商编码）：应有 12 列，现有 1 列"},  // binary
        {"", "01,100000002,LT,莲花膜,蔡司,全部,0,1,0,0.5,260,780x\n", "第 2 行第 12 列（售价）"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.says);
        EndlessFile file(kHeader + c.start, c.junk);
        QString message;
        try {
            accountsets::loadLenses(db(), file);
        } catch (const db::Error &e) {
            message = e.text();
        }
        EXPECT_TRUE(message.startsWith(QString::fromUtf8(c.says))) << message.toStdString();
        EXPECT_LT(file.given, 64 * 1024);
        EXPECT_EQ(lensGoods(), 0);
    }
}

} // namespace
