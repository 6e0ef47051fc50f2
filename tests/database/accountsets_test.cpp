#include "database/accountsets/vexdb_tool.h"
#include "database/accountsets/accountsets.h"
#include "database/accountsets/check.h"
#include "database/accountsets/localfiles.h"
#include "database/schema/schema.h"
#include "platform/sys/sys.h"
#include "tests/support/support.h"

#include <QFileInfo>
#include <QRandomGenerator>

namespace {

QString unique(const QString &head)
{
    return QStringLiteral("%1_%2_%3").arg(head).arg(QCoreApplication::applicationPid()).arg(
        QRandomGenerator::global()->bounded(1000000));
}

// A server connection of the run's engine with a catalogue of its own; everything made is dropped afterwards.
class Catalogues : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (vextest::onPostgres()) {
            spec = db::ConnectionSpec::parse(qEnvironmentVariable("VEX_TEST_PG"));
            spec.database = QStringLiteral("gzjxc");
            spec.catalog = unique("msdb");
        } else {
            spec.driver = QStringLiteral("QSQLITE");
            spec.database = folder.file("data/gzjxc.sqlite");
        }
        setA = unique("seta");
        setB = unique("setb");
    }
    void TearDown() override
    {
        accountsets::Catalogue cat(spec);
        for (const QString &s : {setA, setB}) {
            try {
                cat.drop(s);
            } catch (...) {
            }
        }
        if (vextest::onPostgres()) {
            const QString name = QStringLiteral("drop_catalogue");
            {
                QSqlDatabase c = db::open(spec.withDatabase("postgres"), name);
                db::exec(c, QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(spec.catalog));
            }
            db::close(name);
        }
    }
    QString connectionString() const { return spec.toString(); }

    vextest::ProgramFolder folder;
    db::ConnectionSpec spec;
    QString setA, setB;
};

QString errorOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const db::Error &e) {
        return e.text();
    }
    return QString();
}

TEST_F(Catalogues, CreateListUseAndRefusals)
{
    accountsets::Catalogue cat(spec);
    EXPECT_FALSE(cat.catalogueExists());
    EXPECT_TRUE(cat.list().isEmpty());

    cat.create(setA, "一号帐套", "boss", sys::MD5Hex("secret"), false);
    cat.create(setB, "二号帐套", "admin", sys::MD5Hex("x"), false);
    ASSERT_EQ(cat.list().size(), 2);
    EXPECT_FALSE(cat.current());

    cat.use(setB);
    cat.use(setA);
    ASSERT_TRUE(cat.current());
    EXPECT_EQ(cat.current()->dbName, setA);
    EXPECT_EQ(cat.current()->ztName, "一号帐套");
    int currents = 0;
    for (const auto &e : cat.list())
        currents += e.current;
    EXPECT_EQ(currents, 1);

    // The set holds the schema and its first administrator with the digest of the password.
    const QString conn = QStringLiteral("check_set");
    {
        QSqlDatabase set = db::open(cat.setSpec(setA), conn);
        EXPECT_TRUE(schema::exists(set));
        EXPECT_EQ(db::scalar(set, "SELECT password FROM sys_user WHERE user_id = ? AND factory_id = 'admin'", {"boss"})
                      .toString(),
                  sys::MD5Hex("secret"));
        EXPECT_TRUE(accountsets::checkStock(set).isEmpty());
    }
    db::close(conn);

    EXPECT_TRUE(errorOf([&] { cat.create(setA, "again", "admin", sys::MD5Hex("x"), false); }).contains("已存在"));
    EXPECT_TRUE(errorOf([&] { cat.create("Bad-Name", "x", "admin", sys::MD5Hex("x"), false); }).contains("无效"));
    EXPECT_TRUE(errorOf([&] { cat.create("a; drop", "x", "admin", sys::MD5Hex("x"), false); }).contains("无效"));
    EXPECT_TRUE(errorOf([&] { cat.use("nosuchset"); }).contains("不存在"));
    EXPECT_EQ(cat.list().size(), 2);
}

TEST_F(Catalogues, CheckFindsStockThatDisagreesWithTheLedger)
{
    accountsets::Catalogue cat(spec);
    cat.create(setA, "一号帐套", "admin", sys::MD5Hex("x"), true);
    const QString conn = QStringLiteral("plant");
    {
        QSqlDatabase set = db::open(cat.setSpec(setA), conn);
        EXPECT_TRUE(accountsets::checkStock(set).isEmpty());
        db::exec(set, "INSERT INTO material_list_room (room_id, material_id, pcbh, current_num, kc_money) "
                      "VALUES ('K01', '00000001', '', 5, 50)");
        const QStringList problems = accountsets::checkStock(set);
        EXPECT_FALSE(problems.isEmpty());
        EXPECT_TRUE(problems.join('\n').contains("K01/00000001")) << problems.join('\n').toStdString();
    }
    db::close(conn);
}

TEST_F(Catalogues, VexdbCommandLine)
{
    QStringList c = {"--connection", connectionString()};
    EXPECT_EQ(vexdb::run(QStringList{"create", setA, "--name", "演示", "--demo", "--password", "pw"} + c), 0);
    EXPECT_EQ(vexdb::run(QStringList{"create", setA, "--name", "again", "--password", "pw"} + c), 1);
    EXPECT_EQ(vexdb::run(QStringList{"create", "Bad-Name", "--name", "x", "--password", "pw"} + c), 2);
    EXPECT_EQ(vexdb::run(QStringList{"create", setB, "--password", "pw"} + c), 2); // no --name
    EXPECT_EQ(vexdb::run(QStringList{"list"} + c), 0);
    EXPECT_EQ(vexdb::run(QStringList{"use", setA} + c), 0);
    EXPECT_EQ(vexdb::run(QStringList{"use", "nosuchset"} + c), 1);
    EXPECT_EQ(vexdb::run(QStringList{"check"} + c), 0);
    EXPECT_EQ(vexdb::run(QStringList{"frobnicate"} + c), 2);
    EXPECT_EQ(vexdb::run(QStringList{"list", "--connection", "Driver=QPSQL;Host=127.0.0.1;Port=1;Database=gzjxc"}), 1);
}

TEST(Vexdb, WritesASqliteDataexpWhenThereIsNone)
{
    vextest::ProgramFolder folder;
    qputenv("VEX_ADMIN_PASSWORD", "admin");
    EXPECT_EQ(vexdb::run({"create", "gzjxc", "--name", "演示帐套"}), 0);
    qunsetenv("VEX_ADMIN_PASSWORD");
    EXPECT_EQ(sys::linkSource(), "Driver=QSQLITE;Database=data/gzjxc.sqlite");
    EXPECT_TRUE(QFileInfo::exists(folder.file("data/gzjxc.sqlite")));
    EXPECT_TRUE(QFileInfo::exists(folder.file("data/msdb.sqlite")));
    accountsets::Catalogue cat(db::ConnectionSpec::parse(sys::linkSource()));
    ASSERT_TRUE(cat.current()); // the first set becomes current
    EXPECT_EQ(cat.current()->dbName, "gzjxc");
}

TEST(LocalFiles, WorkstationFileIsCreatedOnceForTheUserOnly)
{
    vextest::ProgramFolder folder;
    const QString path = localfiles::ensureWorkstationFile();
    EXPECT_EQ(path, folder.file("DATABASE/DB1.sqlite"));
    EXPECT_EQ(QFileInfo(path).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
    {
        QSqlDatabase d = localfiles::openWorkstation("ws");
        db::exec(d, "UPDATE jxc_jbxx SET showmenu = '0' WHERE id = 1");
    }
    db::close("ws");
    localfiles::ensureWorkstationFile();
    QSqlDatabase d = localfiles::openWorkstation("ws");
    EXPECT_EQ(vextest::count(d, "jxc_jbxx"), 1);
    EXPECT_EQ(db::scalar(d, "SELECT showmenu FROM jxc_jbxx WHERE id = 1").toString(), "0");
    EXPECT_TRUE(db::scalar(d, "SELECT pysrf FROM jxc_jbxx WHERE id = 1").isNull());
    EXPECT_EQ(vextest::count(d, "zhb"), 0);
    db::close("ws");
}

} // namespace
