#include "database/accountsets/vexdb_tool.h"
#include "database/accountsets/accountsets.h"
#include "database/accountsets/check.h"
#include "database/accountsets/invariants.h"
#include "database/accountsets/localfiles.h"
#include "database/accountsets/opening.h"
#include "database/procedures/procedures.h"
#include "database/schema/schema.h"
#include "database/schema/upgrade.h"
#include "platform/db/decimal.h"
#include "platform/db/procs.h"
#include "platform/db/write_observer.h"
#include "platform/sys/sys.h"
#include "tests/support/line_cutter.h"
#include "tests/support/private_server.h"
#include "tests/support/refusing_commit.h"
#include "tests/support/released_sets.h"
#include "tests/support/door_windows.h"
#include "tests/support/support.h"
#include "tests/support/seeding.h"
#include "tests/support/table_holder.h"

#include <QFile>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QProcess>
#include <libpq-fe.h>
#include <memory>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <optional>
#include <pty.h>
#include <unistd.h>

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
                vextest::seed(c, QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(spec.catalog));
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

// A set's name is shown whole in the set list and the status bars: at most kMaxSetNameLength characters, counted as
// the user reads them (a character outside the basic plane is one, though it takes two UTF-16 units), and refused
// above that, by the catalogue and by vexdb create, with a message that gives the limit.
TEST_F(Catalogues, SetNamesOverTheLimitInCharactersAreRefused)
{
    ASSERT_EQ(accountsets::kMaxSetNameLength, 30);
    const QString chinese(QChar(0x955C)); // 镜
    const QString outside = QString::fromUcs4(U"\U00020000");
    const struct {
        const char *what;
        QString name;
        bool accepted;
    } cases[] = {
        {"30 Chinese characters", chinese.repeated(30), true},
        {"31 Chinese characters", chinese.repeated(31), false},
        {"29 Chinese and one outside the basic plane", chinese.repeated(29) + outside, true},
        {"30 outside the basic plane (60 UTF-16 units)", outside.repeated(30), true},
        {"31 outside the basic plane", outside.repeated(31), false},
        {"30 letters between spaces", QStringLiteral("  ") + QString(30, QLatin1Char('A')) + QStringLiteral("  "), true},
        {"3000 Chinese characters", chinese.repeated(3000), false},
    };
    const QStringList c = {"--connection", connectionString(), "--password", "pw"};
    accountsets::Catalogue cat(spec);
    const auto listed = [&](const QString &set) {
        for (const auto &e : cat.list())
            if (e.dbName == set)
                return std::optional<QString>(e.ztName);
        return std::optional<QString>();
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.what);
        const QString refusal = errorOf([&] { cat.create(setA, k.name, "admin", sys::MD5Hex("x"), false); });
        const int status = vexdb::run(QStringList{"create", setB, "--name", k.name} + c);
        if (k.accepted) {
            EXPECT_EQ(refusal, "");
            EXPECT_EQ(status, 0);
            EXPECT_EQ(listed(setA), k.name.trimmed());
            EXPECT_EQ(listed(setB), k.name.trimmed());
            cat.drop(setA);
            cat.drop(setB);
        } else {
            EXPECT_TRUE(refusal.contains(QStringLiteral("帐套名称太长：最多 30 个字符"))) << refusal.toStdString();
            EXPECT_EQ(status, 2);
            EXPECT_FALSE(listed(setA));
            EXPECT_FALSE(listed(setB));
        }
    }
}

TEST_F(Catalogues, CheckFindsStockThatDisagreesWithTheLedger)
{
    accountsets::Catalogue cat(spec);
    cat.create(setA, "一号帐套", "admin", sys::MD5Hex("x"), true);
    const QString conn = QStringLiteral("plant");
    {
        QSqlDatabase set = db::open(cat.setSpec(setA), conn);
        EXPECT_TRUE(accountsets::checkStock(set).isEmpty());
        vextest::seed(set, "INSERT INTO material_list_room (room_id, material_id, pcbh, current_num, kc_money) "
                           "VALUES ('K01', '00000001', '', 5, 50)");
        const QStringList problems = accountsets::checkStock(set);
        EXPECT_FALSE(problems.isEmpty());
        EXPECT_TRUE(problems.join('\n').contains("K01/00000001")) << problems.join('\n').toStdString();
    }
    db::close(conn);
}

// vexdb check takes no write lock: it checks the set through while another workstation holds a write open over
// every goods (a connection of its own), which waits for nothing either.
TEST_F(Catalogues, VexdbCheckRunsWhileAnotherWorkstationHoldsAWrite)
{
    const QStringList c = {"--connection", connectionString()};
    ASSERT_EQ(vexdb::run(QStringList{"create", setA, "--name", "演示", "--demo", "--password", "pw"} + c), 0);
    accountsets::Catalogue cat(spec);
    const QString conn = QStringLiteral("holder");
    {
        const QSqlDatabase holder = db::open(cat.setSpec(setA), conn);
        const vextest::Seeding seeding(holder);
        db::Transaction held(holder);
        vextest::seed(holder, "UPDATE material_list SET material_name = material_name || ' '");
        EXPECT_EQ(vexdb::run(QStringList{"check", setA} + c), 0);
        held.rollback();
    }
    db::close(conn);
}

// vexdb check --repair recounts the stock a planted row put out of step with the ledger, and the set checks clean.
TEST_F(Catalogues, VexdbRepairRecountsTheStock)
{
    const QStringList c = {"--connection", connectionString()};
    ASSERT_EQ(vexdb::run(QStringList{"create", setA, "--name", "演示", "--demo", "--password", "pw"} + c), 0);
    accountsets::Catalogue cat(spec);
    const QString conn = QStringLiteral("plant");
    {
        const QSqlDatabase set = db::open(cat.setSpec(setA), conn);
        vextest::seed(set, "UPDATE material_list_room SET current_num = current_num + 5, kc_money = kc_money + 50 "
                           "WHERE id = (SELECT MIN(id) FROM material_list_room)");
    }
    db::close(conn);
    EXPECT_EQ(vexdb::run(QStringList{"check", setA} + c), 1);
    EXPECT_EQ(vexdb::run(QStringList{"check", setA, "--repair"} + c), 0);
    EXPECT_EQ(vexdb::run(QStringList{"check", setA} + c), 0);
}

// A set whose every goods with stock rows has them out of step with the ledger, opened on a connection of the test's.
class OutOfStep {
public:
    explicit OutOfStep(const db::ConnectionSpec &spec) : db_(db::open(spec, kName))
    {
        QSqlQuery q = db::exec(db_, QStringLiteral("SELECT material_id FROM material_list ORDER BY material_id"));
        while (q.next())
            goods << q.value(0).toString();
        QSqlQuery r = db::exec(db_, QStringLiteral("SELECT DISTINCT material_id FROM material_list_room "
                                                   "ORDER BY material_id"));
        while (r.next())
            stocked << r.value(0).toString();
        plant();
    }
    ~OutOfStep()
    {
        db_ = QSqlDatabase();
        db::close(kName);
    }
    void plant() const
    {
        vextest::seed(db_, "UPDATE material_list_room SET current_num = current_num + 5, kc_money = kc_money + 50");
    }
    // The goods the stock check finds out of step, in order.
    QStringList outOfStep() const
    {
        const QStringList found = accountsets::checkStock(db_);
        QStringList out;
        for (const QString &g : goods)
            for (const QString &f : found)
                if (f.contains(QLatin1Char('/') + g + QLatin1Char('/')) || f.endsWith(QStringLiteral("：") + g)) {
                    out << g;
                    break;
                }
        return out;
    }
    // What a repair that stopped at the goods `at` says of what it stored.
    QString stoppedAt(const QString &at) const
    {
        const qsizetype before = goods.indexOf(at);
        return QStringLiteral("共 %1 种商品，前 %2 种已重新计算，改动已保存；在第 %3 种商品 %4 处停止。")
            .arg(goods.size())
            .arg(before)
            .arg(before + 1)
            .arg(at);
    }
    QSqlDatabase db() const { return db_; }
    QStringList goods;   // every goods, in the repair's order
    QStringList stocked; // those with stock rows

private:
    static constexpr const char *kName = "out_of_step";
    QSqlDatabase db_;
};

// The goods from `at` on that have stock rows.
QStringList stockedFrom(const OutOfStep &set, const QString &at)
{
    QStringList out;
    for (const QString &g : set.stocked)
        if (g >= at)
            out << g;
    return out;
}

// A repair whose write is refused at one goods stops there: it says how many goods it recounted and stored, names the
// goods and why, and that running it again completes the repair, and ends with a failure. The goods before it are
// mended, that goods and those after it are not; once the refusal is gone, running it again completes the repair.
TEST_F(Catalogues, VexdbRepairStoppedByARefusedWriteSaysWhatItStored)
{
    const QStringList c = {"--connection", connectionString()};
    ASSERT_EQ(vexdb::run(QStringList{"create", setA, "--name", "演示", "--demo", "--password", "pw"} + c), 0);
    accountsets::Catalogue cat(spec);
    OutOfStep set(cat.setSpec(setA));
    ASSERT_GE(set.stocked.size(), 4);
    // The third goods with stock loses its stock rows: its recount, and only its, inserts stock rows, and the COMMIT
    // of a write that inserts one is refused.
    const QString stop = set.stocked.at(2);
    vextest::seed(set.db(), "DELETE FROM material_list_room WHERE material_id = ?", {stop});
    vextest::refuseAtCommit(set.db(), "material_list_room", "INSERT");
    // SQLite refuses the COMMIT by its deferred foreign keys, which each connection switches on for itself.
    db::setWriteObserver([](const QSqlDatabase &w, const std::source_location &) {
        if (db::engineOf(w) == db::Engine::SQLite && !db::inTransaction(w))
            db::exec(w, "PRAGMA foreign_keys = ON");
    });
    const auto [status, said] =
        vextest::withErrorOutput([&] { return vexdb::run(QStringList{"check", setA, "--repair"} + c); });
    vextest::observeWrites();
    EXPECT_EQ(status, 1);
    EXPECT_TRUE(said.contains(set.stoppedAt(stop))) << said.toStdString();
    EXPECT_TRUE(said.contains("商品 " + stop + " 的重新计算没有保存：数据库错误：数据库没有执行这项操作（原因已记入日志）"))
        << said.toStdString();
    EXPECT_TRUE(said.contains("再次运行 vexdb check " + setA + " --repair 即可完成修复。")) << said.toStdString();
    EXPECT_EQ(set.outOfStep(), stockedFrom(set, stop));

    vextest::stopRefusing(set.db(), "material_list_room", "INSERT");
    EXPECT_EQ(vexdb::run(QStringList{"check", setA, "--repair"} + c), 0);
    EXPECT_EQ(vexdb::run(QStringList{"check", setA} + c), 0);
}

// On a server, the line to it lost at one goods' write: on the way of the COMMIT or of its answer, whether the goods'
// recount was saved cannot be known; right after the answer, the next goods' write finds the line gone. The repair
// says what it stored before the goods it stopped at and why, and running it again completes the repair.
TEST_F(Catalogues, VexdbRepairStoppedByALostLineSaysWhatItStored)
{
    if (!vextest::onPostgres())
        GTEST_SKIP() << "a server's line";
    vextest::LineCutter cutter(spec.host, spec.port);
    ASSERT_TRUE(cutter.listening()) << cutter.whyNot().toStdString();
    const QStringList c = {"--connection", cutter.through(spec).toString()};
    ASSERT_EQ(vexdb::run(QStringList{"create", setA, "--name", "演示", "--demo", "--password", "pw"} + c), 0);
    accountsets::Catalogue cat(spec);
    OutOfStep set(cat.setSpec(setA));
    ASSERT_GE(set.stocked.size(), 4);
    const QString struck = set.stocked.at(2); // the goods whose write meets the cut
    const qsizetype at = set.goods.indexOf(struck);
    const QString next = set.goods.at(at + 1);
    const QString unknown = QStringLiteral("商品 %1：提交时与数据库服务器的连接断开，无法确定它的重新计算是否已经保存。");
    const QString lost = QStringLiteral("商品 %1 的重新计算没有保存：与数据库服务器的连接已断开。");
    const struct {
        const char *what;
        std::function<void()> arm;
        QString stoppedAt;
        QString told;
        bool struckStored; // whether the struck goods' recount is stored
    } cases[] = {
        {"the COMMIT's answer lost", [&] { cutter.cutAfterNextCommit(); }, struck, unknown.arg(struck), true},
        {"the COMMIT lost on its way", [&] { cutter.cutAtNextCommit(); }, struck, unknown.arg(struck), false},
        {"the line lost after the COMMIT's answer", [&] { cutter.cutAfterNextCommitAnswer(); }, next, lost.arg(next),
         true},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.what);
        set.plant();
        // The goods' write on the set's connection of vexdb meets the cut (the repair writes every goods in order on
        // a server; goods without stock rows included).
        int writes = 0;
        db::setWriteObserver([&](const QSqlDatabase &w, const std::source_location &) {
            if (w.connectionName() == QStringLiteral("vexdb_set") && writes++ == at)
                k.arm();
        });
        const auto [status, said] =
            vextest::withErrorOutput([&] { return vexdb::run(QStringList{"check", setA, "--repair"} + c); });
        vextest::observeWrites();
        EXPECT_TRUE(cutter.cut());
        EXPECT_EQ(status, 1);
        EXPECT_TRUE(said.contains(set.stoppedAt(k.stoppedAt))) << said.toStdString();
        EXPECT_TRUE(said.contains(k.told)) << said.toStdString();
        EXPECT_TRUE(said.contains("再次运行 vexdb check " + setA + " --repair 即可完成修复。")) << said.toStdString();
        // The goods before the struck one are mended, those after it are not.
        const QStringList after = set.outOfStep();
        for (const QString &g : set.stocked)
            EXPECT_EQ(after.contains(g), g > struck || (g == struck && !k.struckStored)) << g.toStdString();

        EXPECT_EQ(vexdb::run(QStringList{"check", setA, "--repair"} + c), 0);
        EXPECT_EQ(vexdb::run(QStringList{"check", setA} + c), 0);
    }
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

// vexdb lenses loads a spreadsheet's file into the current set, or the one named, and check finds the set sound.
TEST_F(Catalogues, VexdbLoadsLensGoodsFromAFile)
{
    const QStringList c = {"--connection", connectionString()};
    ASSERT_EQ(vexdb::run(QStringList{"create", setA, "--name", "演示", "--demo", "--password", "pw"} + c), 0);
    const auto write = [&](const QString &name, const QByteArray &content) {
        QFile f(folder.file(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("类别,供货商编码,品种编码,品种名称,品牌,近远视,球镜从,球镜至,柱镜从,柱镜至,进价,售价\n" + content);
        return f.fileName();
    };
    const QString good = write("lt.csv", "01,100000002,LT,莲花膜 1.60,蔡司,近视,0,4,0,2,260,780\n");
    const QString bad = write("bad.csv", "01,100000002,DV,钻立方,蔡司,近视,0,4,0,2,260,780\n"
                                         "01,100000002,DV,钻立方,蔡司,近视,0,4,0,2.5,260,780\n");
    EXPECT_EQ(vexdb::run(QStringList{"lenses", bad, setA} + c), 1);
    EXPECT_EQ(vexdb::run(QStringList{"lenses", folder.file("none.csv"), setA} + c), 1);
    EXPECT_EQ(vexdb::run(QStringList{"lenses"} + c), 2);
    EXPECT_EQ(vexdb::run(QStringList{"lenses", good, setA} + c), 0);
    EXPECT_EQ(vexdb::run(QStringList{"check", setA} + c), 0);
    {
        QSqlDatabase d = db::open(accountsets::Catalogue(spec).setSpec(setA), "lenses");
        // 16 spheres (0.00, 0.50 … 4.00) × 8 cylinders; nothing of the refused file.
        EXPECT_EQ(vextest::count(d, "material_list", "material_id LIKE '01_100000002_LT-%'"), 128);
        EXPECT_EQ(vextest::count(d, "provider_jppz", "jppz_id IN ('LT', 'DV')"), 1);
    }
    db::close("lenses");
}

TEST_F(Catalogues, VexdbCheckNamesAReadOnlySetAndLeavesTheProgramFolderAlone)
{
    const QStringList c = {"--connection", connectionString()};
    ASSERT_EQ(vexdb::run(QStringList{"create", setA, "--name", "一号帐套", "--password", "pw"} + c), 0);
    EXPECT_EQ(vexdb::run(QStringList{"check", setA} + c), 0);
    if (!vextest::onPostgres()) {
        // A set file marked read-only takes no posting: check says so instead of passing it.
        const QString file = accountsets::Catalogue(spec).setSpec(setA).sqlitePath();
        const QFileDevice::Permissions before = QFile::permissions(file);
        QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::ReadGroup);
        EXPECT_EQ(vexdb::run(QStringList{"check", setA} + c), 1);
        QFile::setPermissions(file, before);
        EXPECT_EQ(vexdb::run(QStringList{"check", setA} + c), 0);
    }
    // Without DATAEXP.ini, check and list write none into the program folder.
    ASSERT_FALSE(QFile::exists(sys::dataexpPath()));
    vexdb::run(QStringList{"check"});
    vexdb::run(QStringList{"list"});
    EXPECT_FALSE(QFile::exists(sys::dataexpPath()));
}

// vexdb as the program it is (built beside the test programs), with the test's environment and, when typed is given,
// a terminal of its own for its input on which typed is typed. Returns its exit status and what it printed.
struct VexdbRun {
    int status = -1;
    QString out, err;
};
// meanwhile, when given, runs once the program has started (what it reads of the program's output with peek stays in
// what is returned).
VexdbRun runVexdb(const QStringList &args, const std::optional<QByteArray> &typed = std::nullopt,
                  const std::function<void(QProcess &)> &meanwhile = {})
{
    int terminal = -1, input = -1;
    if (typed && ::openpty(&terminal, &input, nullptr, nullptr, nullptr) != 0)
        return {};
    QProcess p;
    p.setProgram(QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/vexdb"));
    p.setArguments(args);
    if (typed)
        p.setChildProcessModifier([input] { ::dup2(input, STDIN_FILENO); });
    p.start();
    if (typed) {
        ::close(input);
        if (p.waitForStarted())
            (void)!::write(terminal, typed->constData(), size_t(typed->size()));
    }
    if (meanwhile && p.waitForStarted())
        meanwhile(p);
    p.waitForFinished(60000);
    if (typed)
        ::close(terminal);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

// What vexdb wrote into its log (log/vexdb.log in the program folder); the file is taken away, so the next run's
// lines are read alone.
QString vexdbLog()
{
    QFile f(sys::programPath(QStringLiteral("log/vexdb.log")));
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(f.readAll());
}
void clearVexdbLog() { QFile::remove(sys::programPath(QStringLiteral("log/vexdb.log"))); }

// vexdb check adds the ledger exactly. A goods received at 311522630041.15 and then at 0.03 holds stock worth
// 311522630041.18, as the stock row, the goods and the month-end rows say; SQLite's SUM of the ledger's REALs would
// make it 311522630041.1801 and find them all out of step. The check passes as it is, with nothing to repair. A
// stock row a cent out of step at that size is still found, and --repair mends it.
TEST_F(Catalogues, VexdbCheckAddsALargeLedgerExactly)
{
    const QStringList c = {"--connection", connectionString()};
    ASSERT_EQ(vexdb::run(QStringList{"create", setA, "--name", "一号帐套", "--password", "pw"} + c), 0);
    accountsets::Catalogue cat(spec);
    const QString conn = QStringLiteral("large_ledger");
    const auto withSet = [&](const std::function<void(const QSqlDatabase &)> &work) {
        {
            const QSqlDatabase set = db::open(cat.setSpec(setA), conn);
            work(set);
        }
        db::close(conn);
    };
    const auto stockValue = [&] {
        QString value;
        withSet([&](const QSqlDatabase &set) {
            value = db::Decimal::fromVariant(db::scalar(set, "SELECT kc_money FROM material_list_room WHERE "
                                                             "room_id = 'K1' AND material_id = 'G1'"))
                        .toString();
        });
        return value;
    };
    withSet([&](const QSqlDatabase &set) {
        vextest::seed(set, "INSERT INTO storeroom (room_id, room_name) VALUES ('K1', '总仓')");
        vextest::seed(set, "INSERT INTO provider (provider_id, flag, provider_name) VALUES ('S1', '1', '明光供应')");
        vextest::seed(set, "INSERT INTO material_list (material_id, material_name, material_unit, cbhsfs, jj, sj, "
                           "bzpfj, avg_price, current_num) VALUES ('G1', '镜架', '副', '0', 1, 1, 1, 1, 0)");
        procedures::registerAll();
        const QString year = db::scalar(set, "SELECT curryear FROM factory_info ORDER BY id").toString().left(4);
        const struct {
            const char *bill, *price;
        } receipts[] = {{"RK1", "311522630041.15"}, {"RK2", "0.03"}};
        for (const auto &r : receipts) {
            const vextest::Seeding seeding(set);
            db::ProcCall::of("jxc_cgrk1")
                .set("@bill_id", r.bill)
                .set("@kfbm", "K1")
                .set("@dwbh", "S1")
                .set("@jsr", "op")
                .set("@user_id", "admin")
                .set("@input_date", year + "-03-01 00:00:00")
                .set("@ycl", "G1")
                .set("@shuliang", "1")
                .set("@jj", r.price)
                .set("@pcbh", "")
                .set("@flag1", "0")
                .run(set);
        }
    });
    ASSERT_EQ(stockValue(), "311522630041.18");
    const QString clean = QStringLiteral("完整性检查通过，库存数据一致");
    VexdbRun run = runVexdb(QStringList{"check", setA} + c);
    EXPECT_EQ(run.status, 0) << run.out.toStdString() << run.err.toStdString();
    EXPECT_TRUE(run.out.contains(clean)) << run.out.toStdString();

    withSet([&](const QSqlDatabase &set) {
        vextest::seed(set, "UPDATE material_list_room SET kc_money = ? WHERE room_id = 'K1' AND material_id = 'G1'",
                      {QStringLiteral("311522630041.19")});
    });
    run = runVexdb(QStringList{"check", setA} + c);
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.out.split('\n').contains("库存行与出入库流水不符：K1/G1/")) << run.out.toStdString();
    run = runVexdb(QStringList{"check", setA, "--repair"} + c);
    EXPECT_EQ(run.status, 0) << run.out.toStdString() << run.err.toStdString();
    EXPECT_TRUE(run.out.contains("库存修复已完成")) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains(clean)) << run.out.toStdString();
    EXPECT_EQ(stockValue(), "311522630041.18");
}

// vexdb create with no --password and none in the environment: two different entries at the terminal, or no terminal
// to type on, are each told in one line that names all three ways, and nothing is made: no set, no catalogue, no
// DATAEXP.ini. The same entry twice makes the set.
TEST_F(Catalogues, CreateWithoutAPasswordSaysEveryWayInOneLineAndMakesNothing)
{
    if (vextest::onPostgres())
        GTEST_SKIP() << "the terminal is the same on either engine";
    qunsetenv("VEX_ADMIN_PASSWORD");
    const QString ways = "请用 --password <密码> 或环境变量 VEX_ADMIN_PASSWORD 给出管理员密码，或在终端输入两次相同的密码";
    const struct {
        const char *name;
        std::optional<QByteArray> typed;
        QString line;
    } cases[] = {
        {"two different entries", QByteArray("first-pw\nsecond-pw\n"), "两次输入的密码不一致，帐套没有创建：" + ways},
        {"no terminal", std::nullopt, "没有密码，帐套没有创建：" + ways},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const VexdbRun run = runVexdb({"create", setA, "--name", "一号帐套"}, c.typed);
        EXPECT_EQ(run.status, 2);
        QStringList said = run.err.split('\n', Qt::SkipEmptyParts);
        said.removeAll("管理员密码：");
        said.removeAll("再输入一次：");
        EXPECT_EQ(said, QStringList{c.line}) << run.err.toStdString();
        EXPECT_EQ(run.out, "");
        EXPECT_FALSE(QFile::exists(folder.file("data/" + setA + ".sqlite")));
        EXPECT_FALSE(QFile::exists(folder.file("data/msdb.sqlite")));
        EXPECT_FALSE(QFile::exists(sys::dataexpPath()));
    }
    const VexdbRun made = runVexdb({"create", setA, "--name", "一号帐套"}, QByteArray("same-pw\nsame-pw\n"));
    EXPECT_EQ(made.status, 0) << made.err.toStdString();
    EXPECT_TRUE(QFile::exists(folder.file("data/" + setA + ".sqlite")));
    EXPECT_TRUE(QFile::exists(sys::dataexpPath()));
}

// vexdb lenses stores the prices of a file exactly, or refuses the whole file naming the line and the column of a
// price the set cannot keep (on SQLite, to its last decimal) or beyond the range, and never says it wrote.
TEST_F(Catalogues, VexdbLensesStoresPricesExactlyOrRefusesTheFile)
{
    const QStringList c = {"--connection", connectionString()};
    ASSERT_EQ(vexdb::run(QStringList{"create", setA, "--name", "演示", "--demo", "--password", "pw"} + c), 0);
    const bool sqlite = !vextest::onPostgres();
    const QString unkept = "位数太多：SQLite 数据库不能精确保存它的最后一位小数，请减少位数后重新输入！";
    const struct {
        const char *variety, *cost, *price;
        bool keptOnPostgres;
        QString refusal; // after the file's name
    } cases[] = {
        {"HP", "260", "99999999999999.99", true, "第 3 行第 12 列（售价）：售价“99999999999999.99”" + unkept},
        {"HQ", "33333333333333.33", "780", true, "第 3 行第 11 列（进价）：进价“33333333333333.33”" + unkept},
        {"HR", "260", "999999999999999", false, "第 3 行第 12 列（售价）：“999999999999999”太大：最大为 99999999999999.9999"},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.variety);
        QFile f(folder.file(QStringLiteral("%1.csv").arg(k.variety)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("类别,供货商编码,品种编码,品种名称,品牌,近远视,球镜从,球镜至,柱镜从,柱镜至,进价,售价\n"
                               "01,100000002,%1A,莲花膜 1.60,蔡司,近视,0,1,0,0,260,780\n"
                               "01,100000002,%1,高价膜,蔡司,近视,0,1,0,0,%2,%3\n")
                    .arg(k.variety, k.cost, k.price)
                    .toUtf8());
        f.close();
        const VexdbRun run = runVexdb(QStringList{"lenses", f.fileName(), setA} + c);
        const bool stored = k.keptOnPostgres && !sqlite;
        QSqlDatabase d = db::open(accountsets::Catalogue(spec).setSpec(setA), "lenses");
        const QString goods = QStringLiteral("material_id LIKE '01_100000002_%1%'").arg(k.variety);
        if (stored) {
            EXPECT_EQ(run.status, 0) << run.err.toStdString();
            EXPECT_TRUE(run.out.contains("已写入品种 2 个")) << run.out.toStdString();
            QSqlQuery q = db::exec(d, "SELECT DISTINCT jj, sj FROM material_list WHERE material_id LIKE ?",
                                   {QStringLiteral("01_100000002_%1-%").arg(k.variety)});
            ASSERT_TRUE(q.next());
            EXPECT_EQ(db::Decimal::fromVariant(q.value(0)).toString(), k.cost);
            EXPECT_EQ(db::Decimal::fromVariant(q.value(1)).toString(), k.price);
            EXPECT_FALSE(q.next());
        } else {
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(run.err, f.fileName() + " " + k.refusal + "\n帐套未改动\n");
            EXPECT_EQ(run.out, "");
            // Nothing of the file: neither the good row before nor the refused one.
            EXPECT_EQ(vextest::count(d, "material_list", goods), 0);
            EXPECT_EQ(vextest::count(d, "provider_jppz", "jppz_id LIKE ?", {QStringLiteral("%1%").arg(k.variety)}), 0);
        }
        d = QSqlDatabase();
        db::close("lenses");
    }
}

// vexdb check --repair says each line as it makes it, through a pipe as on a terminal: the repair's plan is read while
// the repair waits for a goods another workstation holds in a write, before the command returns; once the write is
// over the repair goes through. Through a pipe nothing tells how far a step is.
TEST_F(Catalogues, VexdbRepairSaysItsPlanWhileItWaits)
{
    const QStringList c = {"--connection", connectionString()};
    ASSERT_EQ(vexdb::run(QStringList{"create", setA, "--name", "演示", "--demo", "--password", "pw"} + c), 0);
    accountsets::Catalogue cat(spec);
    const OutOfStep set(cat.setSpec(setA));
    const QByteArray plan = QStringLiteral("将重新计算全部商品的库存：\n").toUtf8();
    const QString conn = QStringLiteral("holder");
    bool readWhileHeld = false;
    VexdbRun run;
    {
        const QSqlDatabase holder = db::open(cat.setSpec(setA), conn);
        const vextest::Seeding seeding(holder);
        db::Transaction held(holder);
        vextest::seed(holder, "UPDATE material_list SET material_name = material_name WHERE material_id = ?",
                      {set.goods.first()});
        run = runVexdb(QStringList{"check", setA, "--repair"} + c, std::nullopt, [&](QProcess &p) {
            while (!p.peek(1 << 20).contains(plan) && p.waitForReadyRead(60000)) {
            }
            readWhileHeld = p.peek(1 << 20).contains(plan);
            held.rollback();
        });
    }
    db::close(conn);
    EXPECT_TRUE(readWhileHeld) << run.out.toStdString();
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.startsWith(QString::fromUtf8(plan))) << run.out.toStdString();
    EXPECT_EQ(run.err, "") << run.err.toStdString();
    EXPECT_EQ(set.outOfStep().join(' '), "");
}

// A chain's server that refuses vexdb: it names the server, the database it tried first (postgres, where the catalogue
// and the sets are looked for), the role, and why.
TEST_F(Catalogues, VexdbSaysWhyTheServerRefusedIt)
{
    vextest::PrivateServer server(QStringLiteral("right-pw"));
    if (!server.running())
        GTEST_SKIP() << server.whyNot().toStdString();
    for (const auto kind : {vextest::ServerSituation::NoPassword, vextest::ServerSituation::WrongPassword,
                            vextest::ServerSituation::ServerDown}) {
        vextest::ServerSituation situation(server, kind, QStringLiteral("right-pw"));
        SCOPED_TRACE(situation.name());
        const VexdbRun run = runVexdb({"list", "--connection", situation.link()});
        EXPECT_EQ(run.status, 1);
        // One line, and nothing of the driver's: its text is in the log.
        const QStringList said = run.err.split('\n', Qt::SkipEmptyParts);
        ASSERT_EQ(said.size(), 1) << run.err.toStdString();
        // The driver's words, in the workstation's language, are the cause of the failed open: they name the port.
        static const QRegularExpression logged(QStringLiteral("\\[open Driver=QPSQL;[^:\\]]*: ([^\\]]+)\\]"));
        const QRegularExpressionMatch cause = logged.match(vexdbLog());
        EXPECT_TRUE(cause.hasMatch() && cause.captured(1).contains(QString::number(server.port())))
            << vexdbLog().toStdString();
        EXPECT_TRUE(said.first().startsWith(
            QStringLiteral("无法连接数据库 postgres（服务器 127.0.0.1:%1，登录用户 vex）：").arg(server.port())))
            << run.err.toStdString();
        EXPECT_TRUE(said.first().contains(situation.cause().replace("gzjxc", "postgres"))) << run.err.toStdString();
        EXPECT_TRUE(said.first().contains("每台 PostgreSQL 服务器都有的数据库 postgres")) << run.err.toStdString();
    }
}

// A set another session holds whole, as a restore does: vexdb check waits for its tables no longer than a write would,
// then says the set is busy, never that it is damaged or no account set.
TEST_F(Catalogues, VexdbCheckOfASetARestoreHoldsSaysItIsBusy)
{
    if (!vextest::onPostgres())
        GTEST_SKIP() << "PostgreSQL: a table held whole by another session";
    ASSERT_EQ(vexdb::run(QStringList{"create", setA, "--name", "一号", "--password", "pw", "--connection", connectionString()}), 0);
    const db::ConnectionSpec at = accountsets::Catalogue(spec).setSpec(setA);
    vextest::TableHolder holder(at, QStringLiteral("pg_restore"), "db_version, sys_user");
    ASSERT_TRUE(holder.held()) << holder.whyNot().toStdString();
    const VexdbRun run = runVexdb({"check", setA, "--connection", connectionString()});
    holder.letGo();
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.contains("数据正被其他工作站使用，请稍后重试")) << run.err.toStdString();
    EXPECT_FALSE(run.err.contains("损坏") || run.err.contains("不是帐套")) << run.err.toStdString();
}

// An environment variable set (or, with a null value, unset) while the object lives.
class EnvSetting {
public:
    EnvSetting(const char *name, const QByteArray &value) : name_(name), had_(qEnvironmentVariableIsSet(name)),
        before_(qgetenv(name))
    {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~EnvSetting()
    {
        if (had_)
            qputenv(name_, before_);
        else
            qunsetenv(name_);
    }
    EnvSetting(const EnvSetting &) = delete;
    EnvSetting &operator=(const EnvSetting &) = delete;

private:
    const char *name_;
    bool had_;
    QByteArray before_;
};

// A password file on which the group or the others hold a permission is passed over by the client library, which
// says so in English on standard error. vexdb keeps that line off its terminal and says once, in the user's words,
// what to do: after the command on a server that asks for no password, within its refusal on one that asks for the
// password the file holds. A file that is the owner's alone is read, and nothing is said of it.
TEST_F(Catalogues, VexdbTellsOnceOfAPasswordFileOthersCanUse)
{
    if (!vextest::onPostgres())
        GTEST_SKIP() << "the password file is PostgreSQL's: VEX_TEST_PG is not set";
    const struct {
        QFileDevice::Permissions mode;
        const char *what;
        bool passedOver;
    } modes[] = {
        {QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther, "0644", true},
        {QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::WriteGroup, "0620", true},
        {QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOther, "0601", true},
        {QFileDevice::ReadOwner | QFileDevice::WriteOwner, "0600", false},
        {QFileDevice::ReadOwner, "0400", false},
    };
    const auto words = [](const QString &file) {
        return QStringLiteral("密码文件 %1 的权限让别人也能访问，PostgreSQL 不读取其中的密码：请执行 chmod 600 %1").arg(file);
    };
    const auto writeFile = [](const QString &file, const QString &line) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(line.toUtf8());
    };
    const EnvSetting noPassword("PGPASSWORD", QByteArray());

    // The run's server asks for no password: the command does its work, and the words follow it.
    {
        QTemporaryDir home;
        const EnvSetting homeHere("HOME", QFile::encodeName(home.path()));
        const EnvSetting noFileNamed("PGPASSFILE", QByteArray());
        const QString file = home.filePath(QStringLiteral(".pgpass"));
        writeFile(file, QStringLiteral("*:*:*:*:none\n"));
        for (const auto &m : modes) {
            SCOPED_TRACE(m.what);
            ASSERT_TRUE(QFile::setPermissions(file, m.mode));
            const VexdbRun run = runVexdb({"list", "--connection", connectionString()});
            EXPECT_EQ(run.status, 0) << run.err.toStdString();
            EXPECT_FALSE(run.err.contains("WARNING")) << run.err.toStdString();
            EXPECT_EQ(run.err, m.passedOver ? words(file) + "\n" : QString());
        }
    }

    // A server that asks for the password the file holds: passed over, the file is the refusal's cause.
    vextest::PrivateServer server(QStringLiteral("right-pw"));
    if (!server.running())
        GTEST_SKIP() << server.whyNot().toStdString();
    vextest::ServerSituation situation(server, vextest::ServerSituation::NoPassword, QStringLiteral("right-pw"));
    const QString file = situation.passwordFile();
    writeFile(file, QStringLiteral("127.0.0.1:%1:*:vex:right-pw\n").arg(server.port()));
    for (const auto &m : modes) {
        SCOPED_TRACE(m.what);
        ASSERT_TRUE(QFile::setPermissions(file, m.mode));
        const VexdbRun run = runVexdb({"list", "--connection", situation.link()});
        EXPECT_FALSE(run.err.contains("WARNING")) << run.err.toStdString();
        if (m.passedOver) {
            EXPECT_EQ(run.status, 1);
            const QStringList said = run.err.split('\n', Qt::SkipEmptyParts);
            ASSERT_EQ(said.size(), 1) << run.err.toStdString();
            EXPECT_TRUE(said.first().contains(QStringLiteral("服务器要求登录用户 vex 的密码，但本机没有找到")))
                << run.err.toStdString();
            EXPECT_EQ(run.err.count(words(file)), 1) << run.err.toStdString();
        } else {
            EXPECT_FALSE(run.err.contains(QStringLiteral("没有找到"))) << run.err.toStdString();
            EXPECT_FALSE(run.err.contains(QStringLiteral("chmod"))) << run.err.toStdString();
        }
    }
}

// A repair whose write the database refuses, as its statement runs (both engines) or at its COMMIT (PostgreSQL, which
// then warns of the ROLLBACK that finds no transaction): vexdb says each line once, in the user's words, with nothing
// of the driver's or the server's on the terminal; the driver's text and the server's warning are in its log.
TEST_F(Catalogues, VexdbTellsARefusalOnceAndLogsItsCause)
{
    const QStringList c = {"--connection", connectionString()};
    ASSERT_EQ(vexdb::run(QStringList{"create", setA, "--name", "演示", "--demo", "--password", "pw"} + c), 0);
    accountsets::Catalogue cat(spec);
    const QString where = accountsets::describe(cat.setSpec(setA));
    OutOfStep set(cat.setSpec(setA));
    const QString first = set.stocked.first();
    const bool pg = vextest::onPostgres();
    const auto refuseUpdates = [&] {
        const vextest::Seeding seeding(set.db());
        if (pg) {
            vextest::seed(set.db(), "CREATE OR REPLACE FUNCTION vex_refuse_update() RETURNS trigger LANGUAGE plpgsql "
                                    "AS $$ BEGIN RAISE EXCEPTION 'refused by a test'; END $$");
            vextest::seed(set.db(), "CREATE TRIGGER vex_refuse_update BEFORE UPDATE ON material_list_room "
                                    "FOR EACH ROW EXECUTE FUNCTION vex_refuse_update()");
        } else {
            vextest::seed(set.db(), "CREATE TRIGGER vex_refuse_update BEFORE UPDATE ON material_list_room "
                                    "BEGIN SELECT RAISE(ABORT, 'refused by a test'); END");
        }
    };
    const auto allowUpdates = [&] {
        const vextest::Seeding seeding(set.db());
        vextest::seed(set.db(), pg ? "DROP TRIGGER vex_refuse_update ON material_list_room"
                                   : "DROP TRIGGER vex_refuse_update");
    };
    const struct {
        const char *what;
        bool pgOnly;
        std::function<void()> refuse, allow;
        // What the log holds of the cause: the refusing trigger's own words, and for a refused COMMIT the server's
        // warning that the ROLLBACK after it found no transaction, as the layer logs a server's notice ("server:",
        // the notice in the server's language), which the terminal never shows.
        QStringList logged;
    } cases[] = {
        {"the statement refused", false, refuseUpdates, allowUpdates, {"refused by a test"}},
        {"the COMMIT refused", true, [&] { vextest::refuseAtCommit(set.db(), "material_list_room", "UPDATE"); },
         [&] { vextest::stopRefusing(set.db(), "material_list_room", "UPDATE"); },
         {"refused at commit", "server:"}},
    };
    for (const auto &k : cases) {
        if (k.pgOnly && !pg)
            continue;
        SCOPED_TRACE(k.what);
        set.plant();
        k.refuse();
        clearVexdbLog();
        const VexdbRun run = runVexdb(QStringList{"check", setA, "--repair"} + c);
        k.allow();
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, QStringLiteral("帐套 %1（%2）：库存修复没有完成。%3\n"
                                          "商品 %4 的重新计算没有保存：数据库错误：数据库没有执行这项操作（原因已记入日志）\n"
                                          "再次运行 vexdb check %1 --repair 即可完成修复。\n")
                               .arg(setA, where, set.stoppedAt(first), first));
        EXPECT_TRUE(run.out.startsWith("将重新计算全部商品的库存：\n")) << run.out.toStdString();
        const QString log = vexdbLog();
        for (const QString &cause : k.logged)
            EXPECT_TRUE(log.contains(cause)) << log.toStdString();
        EXPECT_EQ(set.outOfStep(), set.stocked);
    }
    EXPECT_EQ(runVexdb(QStringList{"check", setA, "--repair"} + c).status, 0);
}

// vexdb check on a server of the test's own whose line is lost, or which is restarted, while the check reads. The
// first check says where it stopped and why, what it checked and found before, and to run it again. After a repair
// that went through, the check that follows it says the repair is complete and stored, and that the check after it
// could not run and why. Each is said once, with nothing of the driver's; its words are in the log.
class VexdbOnOwnServer : public vextest::OnOwnServer<Catalogues> {};

TEST_F(VexdbOnOwnServer, CheckStoppedByALostLineSaysWhatItDid)
{
    vextest::LineCutter cutter(spec.host, spec.port);
    ASSERT_TRUE(cutter.listening()) << cutter.whyNot().toStdString();
    const db::ConnectionSpec through = cutter.through(spec);
    const QStringList c = {"--connection", through.toString()};
    ASSERT_EQ(vexdb::run(QStringList{"create", setA, "--name", "演示", "--demo", "--password", "pw"} + c), 0);
    accountsets::Catalogue cat(spec);
    const QString where = accountsets::describe(accountsets::Catalogue(through).setSpec(setA));
    const QList<accountsets::CheckRule> rules = accountsets::checkRules();
    qsizetype goods = 0;
    const auto plant = [&] {
        const OutOfStep set(cat.setSpec(setA));
        goods = set.goods.size();
    };
    // The month-end rule's statement (the ledger's months and the month-end rows in one stream); the check's read of
    // one moment, begun again after the repair.
    const QByteArray monthEnd("FROM store_month_end) u");
    const QByteArray snapshot("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
    const QString why = QStringLiteral("与数据库服务器的连接断开了");
    const struct {
        const char *what;
        bool repair;
        QByteArray at;
        int passing;
        bool restart;
    } cases[] = {
        {"the check's read, the line lost", false, monthEnd, 0, false},
        {"the check's read, the server restarted", false, monthEnd, 0, true},
        {"the check after a repair, the line lost", true, snapshot, 1, false},
        {"the check after a repair, the server restarted", true, snapshot, 1, true},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.what);
        plant();
        clearVexdbLog();
        const auto restart = [&] {
            QElapsedTimer waited;
            waited.start();
            while (!cutter.held() && waited.elapsed() < 60000)
                QThread::msleep(10);
            EXPECT_TRUE(cutter.held());
            EXPECT_TRUE(server_->restart()) << server_->whyNot().toStdString();
        };
        if (k.restart)
            cutter.holdAtNext(k.at, k.passing);
        else
            cutter.cutAtNext(k.at, k.passing);
        QStringList args{"check", setA};
        if (k.repair)
            args << "--repair";
        const VexdbRun run = runVexdb(args + c, std::nullopt, [&](QProcess &) {
            if (k.restart)
                restart();
        });
        EXPECT_TRUE(k.restart ? cutter.held() : cutter.cut());
        EXPECT_EQ(run.status, 1);
        const QString head = QStringLiteral("帐套 %1（%2）：").arg(setA, where);
        const QString again = QStringLiteral("请在连接恢复后再次运行 vexdb check %1。\n").arg(setA);
        const QStringList printed = run.out.split('\n', Qt::SkipEmptyParts);
        if (k.repair) {
            EXPECT_TRUE(printed.contains(QStringLiteral("%1库存修复已完成：共 %2 种商品已重新计算，改动已保存").arg(head).arg(goods)))
                << run.out.toStdString();
            EXPECT_EQ(run.err, QStringLiteral("%1修复后的检查没有完成，在库存数据的第 1 项检查“%2”时停止：%3。"
                                              "完整性检查已经通过；库存数据的 %4 项检查还没有一项完成。%5")
                                   .arg(head, rules.first().what, why)
                                   .arg(rules.size())
                                   .arg(again));
            // Every goods was recounted and stored.
            EXPECT_EQ(runVexdb(QStringList{"check", setA} + c).status, 0);
        } else {
            // Stopped at the month-end rule, after the rules before it, whose findings are printed.
            static const QRegularExpression stopped(QStringLiteral("在库存数据的第 (\\d+) 项检查“([^”]+)”时停止"));
            const QRegularExpressionMatch m = stopped.match(run.err);
            ASSERT_TRUE(m.hasMatch()) << run.err.toStdString();
            const int at = m.captured(1).toInt();
            ASSERT_GT(at, 1);
            ASSERT_LE(at, rules.size());
            EXPECT_EQ(m.captured(2), rules.at(at - 1).what);
            EXPECT_FALSE(printed.isEmpty()); // the stock rows out of step, found by the first rule
            for (const QString &line : printed) {
                bool before = false;
                for (int r = 0; r < at - 1; ++r)
                    before = before || line.startsWith(rules.at(r).what + QStringLiteral("："));
                EXPECT_TRUE(before) << line.toStdString();
            }
            EXPECT_EQ(run.err, QStringLiteral("%1检查没有完成，在库存数据的第 %2 项检查“%3”时停止：%4。完整性检查已经通过；"
                                              "库存数据的 %5 项检查中，前 %6 项已经完成，发现 %7 处不一致（见上）。%8")
                                   .arg(head)
                                   .arg(at)
                                   .arg(rules.at(at - 1).what, why)
                                   .arg(rules.size())
                                   .arg(at - 1)
                                   .arg(printed.size())
                                   .arg(again));
        }
        // The driver's words, in the workstation's language, are in the log: the cause of the lost line.
        static const QRegularExpression logged(QStringLiteral("与数据库服务器的连接已断开[^\n]* \\[[^\n]*: [^\n]*\\S[^\n]*\\]"));
        EXPECT_TRUE(logged.match(vexdbLog()).hasMatch()) << vexdbLog().toStdString();
    }
}

// Runs vexdb with VEX_ADMIN_PASSWORD set (or unset for an empty value) and returns its exit status.
int vexdbWithPassword(const QStringList &args, const QByteArray &password)
{
    if (password.isEmpty())
        qunsetenv("VEX_ADMIN_PASSWORD");
    else
        qputenv("VEX_ADMIN_PASSWORD", password);
    const int status = vexdb::run(args);
    qunsetenv("VEX_ADMIN_PASSWORD");
    return status;
}

TEST_F(Catalogues, VexdbUpgradesASetAndResetsAPassword)
{
    const QStringList c = {"--connection", connectionString()};
    ASSERT_EQ(vexdb::run(QStringList{"create", setA, "--name", "一号帐套", "--demo", "--password", "pw"} + c), 0);
    accountsets::Catalogue cat(spec);
    const auto inSet = [&](const std::function<void(QSqlDatabase)> &f) {
        {
            QSqlDatabase d = db::open(cat.setSpec(setA), "inset");
            f(d);
        }
        db::close("inset");
    };

    // A step the program gains later: the set is older until vexdb upgrade runs it (the current set by default).
    const int base = upgrade::programVersion();
    QList<upgrade::Step> laterSteps = upgrade::steps();
    laterSteps.append({base + 1, "演练", [](const QSqlDatabase &d) {
                           vextest::seed(d, "CREATE INDEX upgrade_probe ON provider (provider_name)");
                       }});
    upgrade::StepsOverride later(laterSteps);
    EXPECT_EQ(vexdb::run(QStringList{"check"} + c), 1); // older: check asks for the upgrade first
    EXPECT_EQ(vexdb::run(QStringList{"upgrade"} + c), 0);
    inSet([&](QSqlDatabase d) { EXPECT_EQ(upgrade::setVersion(d), base + 1); });
    EXPECT_EQ(vexdb::run(QStringList{"upgrade", setA} + c), 0); // already there
    EXPECT_EQ(vexdb::run(QStringList{"upgrade", "nosuchset"} + c), 1);

    // passwd: the administrator's way back in, with every menu right on request.
    vexdb::setAdminRights({{"N17", "公司信息"}, {"N12", "操作员管理"}});
    inSet([](QSqlDatabase d) { vextest::seed(d, "DELETE FROM sys_roleconfig"); });
    EXPECT_EQ(vexdbWithPassword(QStringList{"passwd", setA, "admin", "--grant-all"} + c, " n3w "), 0);
    EXPECT_EQ(vexdbWithPassword(QStringList{"passwd", setA, "admin", "--grant-all"} + c, "n3w"), 0); // twice: no dup
    inSet([](QSqlDatabase d) {
        EXPECT_EQ(db::scalar(d, "SELECT password FROM sys_user WHERE user_id = 'admin'").toString(),
                  sys::MD5Hex("n3w"));
        EXPECT_EQ(vextest::count(d, "sys_roleconfig", "roleid = 'admin' AND mainmenuid = 'jxc'"), 2);
    });
    vexdb::setAdminRights({});

    struct Refusal {
        QStringList args;
        QByteArray password;
        int status;
    };
    const Refusal refusals[] = {
        {{"passwd", setA, "nobody"}, "x", 1},                     // no such user
        {{"passwd", setA, "admin"}, "", 2},                       // no password (no terminal in a test)
        {{"passwd", setA, "admin"}, "   ", 2},                    // a blank one
        {{"passwd", setA, "admin", "--password", "x"}, "x", 2},   // never on the command line
        {{"passwd", "nosuchset", "admin"}, "x", 1},
        {{"passwd", setA}, "x", 2},
    };
    for (const Refusal &r : refusals) {
        SCOPED_TRACE(r.args.join(' ').toStdString());
        EXPECT_EQ(vexdbWithPassword(r.args + c, r.password), r.status);
    }
    inSet([](QSqlDatabase d) {
        EXPECT_EQ(db::scalar(d, "SELECT password FROM sys_user WHERE user_id = 'admin'").toString(),
                  sys::MD5Hex("n3w"));
    });

    // A set newer than the program is refused by every command that opens it.
    inSet([](QSqlDatabase d) {
        vextest::seed(d, "INSERT INTO db_version (version, applied_at) VALUES (?, '2030-01-01 00:00:00')",
                      {upgrade::programVersion() + 1});
    });
    EXPECT_EQ(vexdb::run(QStringList{"upgrade", setA} + c), 1);
    EXPECT_EQ(vexdb::run(QStringList{"check", setA} + c), 1);
    EXPECT_EQ(vexdbWithPassword(QStringList{"passwd", setA, "admin"} + c, "x"), 1);
}

// vexdb create and vexdb passwd take a password by the rule of the login and the password windows: any length, the
// outer blanks (any the windows trim) dropped, refused only when empty or holding a character GBK cannot hold.
TEST_F(Catalogues, VexdbTakesAPasswordAsTheWindowsDo)
{
    const QStringList c = {"--connection", connectionString()};
    const QString noBreakSpace(QChar(0x00A0)), ideographicSpace(QChar(0x3000));
    const struct {
        const char *what;
        QString typed;
        QString stored; // the password the login then takes; empty when refused
    } cases[] = {
        {"30 characters", QStringLiteral("a-password-of-thirty-character"), QStringLiteral("a-password-of-thirty-character")},
        {"outer blanks", QStringLiteral("  thirteen-char  "), QStringLiteral("thirteen-char")},
        {"an outer no-break space", QStringLiteral("pw-13-letters") + noBreakSpace, QStringLiteral("pw-13-letters")},
        {"an outer ideographic space", ideographicSpace + QStringLiteral("密码一二三"), QStringLiteral("密码一二三")},
        {"blanks only", noBreakSpace + QStringLiteral("  "), QString()},
        {"a character GBK cannot hold", QString::fromUcs4(U"pw\U0001F600"), QString()},
    };
    accountsets::Catalogue cat(spec);
    const auto stored = [&](const QString &set) {
        QString digest;
        {
            QSqlDatabase d = db::open(cat.setSpec(set), "stored_password");
            digest = db::scalar(d, "SELECT password FROM sys_user WHERE user_id = 'admin'").toString();
        }
        db::close("stored_password");
        return digest;
    };
    const auto listed = [&](const QString &set) {
        for (const auto &e : cat.list())
            if (e.dbName == set)
                return true;
        return false;
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.what);
        const bool taken = !k.stored.isEmpty();
        EXPECT_EQ(vexdb::run(QStringList{"create", setA, "--name", "一号帐套", "--password", k.typed} + c),
                  taken ? 0 : 2);
        ASSERT_EQ(listed(setA), taken);
        if (taken) {
            EXPECT_EQ(stored(setA), sys::MD5Hex(k.stored));
            cat.drop(setA);
        }
    }
    ASSERT_EQ(vexdb::run(QStringList{"create", setB, "--name", "二号帐套", "--password", "pw"} + c), 0);
    QString current = QStringLiteral("pw"); // a refused password leaves the one before
    for (const auto &k : cases) {
        SCOPED_TRACE(k.what);
        const bool taken = !k.stored.isEmpty();
        EXPECT_EQ(vexdbWithPassword(QStringList{"passwd", setB, "admin"} + c, k.typed.toUtf8()), taken ? 0 : 2);
        if (taken)
            current = k.stored;
        EXPECT_EQ(stored(setB), sys::MD5Hex(current));
    }
}

TEST_F(Catalogues, MissingSetsAreRefusedNeverCreated)
{
    const QStringList c = {"--connection", connectionString()};
    accountsets::Catalogue cat(spec);
    cat.create(setA, "一号帐套", "admin", sys::MD5Hex("x"), false);
    cat.create(setB, "二号帐套", "admin", sys::MD5Hex("x"), false);
    cat.use(setB);
    // setA's file or database goes behind the catalogue's back.
    if (spec.isSqlite()) {
        ASSERT_TRUE(QFile::remove(cat.setSpec(setA).sqlitePath()));
    } else {
        const QString name = QStringLiteral("drop_set");
        {
            QSqlDatabase d = db::open(spec.withDatabase("postgres"), name);
            vextest::seed(d, QStringLiteral("DROP DATABASE %1 WITH (FORCE)").arg(setA));
        }
        db::close(name);
    }
    const QString where = accountsets::describe(cat.setSpec(setA));
    EXPECT_TRUE(errorOf([&] { cat.use(setA); }).contains(where)) << errorOf([&] { cat.use(setA); }).toStdString();
    EXPECT_EQ(cat.current()->dbName, setB);
    EXPECT_EQ(vexdb::run(QStringList{"use", setA} + c), 1);
    EXPECT_EQ(vexdb::run(QStringList{"check", setA} + c), 1);
    EXPECT_EQ(vexdb::run(QStringList{"upgrade", setA} + c), 1);
    // The server's refusal names the database and says it is not there.
    EXPECT_TRUE(errorOf([&] { accountsets::openExisting(cat.setSpec(setA), "missing"); })
                    .contains(spec.isSqlite() ? where : QStringLiteral("服务器上没有数据库 %1。").arg(setA)));
    EXPECT_FALSE(accountsets::setExists(cat.setSpec(setA)));
    if (spec.isSqlite()) {
        EXPECT_FALSE(QFileInfo::exists(cat.setSpec(setA).sqlitePath())); // nothing made an empty one
    }
    EXPECT_EQ(vexdb::run(QStringList{"check", setB} + c), 0);
}

TEST_F(Catalogues, CheckFailsOnADamagedFile)
{
    if (vextest::onPostgres())
        GTEST_SKIP() << "damaging a file is SQLite's case";
    accountsets::Catalogue cat(spec);
    cat.create(setA, "一号帐套", "admin", sys::MD5Hex("x"), true);
    const QStringList c = {"--connection", connectionString()};
    EXPECT_EQ(vexdb::run(QStringList{"check", setA} + c), 0);
    vextest::damage(cat.setSpec(setA).sqlitePath());
    EXPECT_EQ(vexdb::run(QStringList{"check", setA} + c), 1);
    {
        QSqlDatabase d = db::open(cat.setSpec(setA), "damaged");
        EXPECT_FALSE(accountsets::integrityProblems(d, true).isEmpty());
        EXPECT_FALSE(accountsets::integrityProblems(d, false).isEmpty());
    }
    db::close("damaged");
}

TEST_F(Catalogues, SetFilesAndTheCatalogueAreTheOwnersOnly)
{
    if (vextest::onPostgres())
        GTEST_SKIP() << "the server keeps PostgreSQL's files";
    accountsets::Catalogue cat(spec);
    cat.create(setA, "一号帐套", "admin", sys::MD5Hex("x"), true);
    const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther
        | QFileDevice::WriteOther;
    for (const QString &path : {cat.setSpec(setA).sqlitePath(), cat.catalogueName()}) {
        SCOPED_TRACE(path.toStdString());
        ASSERT_TRUE(QFileInfo::exists(path));
        EXPECT_EQ(QFileInfo(path).permissions() & others, 0);
    }
}

TEST_F(Catalogues, RoleWithoutRightsOnTheCatalogueGetsThePermissionError)
{
    if (!vextest::onPostgres())
        GTEST_SKIP() << "roles are PostgreSQL's";
    accountsets::Catalogue cat(spec);
    cat.create(setA, "一号帐套", "admin", sys::MD5Hex("x"), true);
    const QString role = unique("norights");
    const auto admin = [&](const QString &sql) {
        {
            QSqlDatabase d = db::open(spec.withDatabase("postgres"), "roles");
            vextest::seed(d, sql);
        }
        db::close("roles");
    };
    admin(QStringLiteral("CREATE ROLE %1 LOGIN").arg(role));
    db::ConnectionSpec weak = spec;
    weak.user = role;
    {
        accountsets::Catalogue theirs(weak);
        const QString error = errorOf([&] { theirs.list(); });
        EXPECT_TRUE(error.contains(spec.catalog)) << error.toStdString();
        // The refusal as the user reads it (SQLSTATE 42501), never the server's words.
        EXPECT_TRUE(error.endsWith("：数据库错误：数据库用户没有这项操作的权限")) << error.toStdString();
    }
    EXPECT_EQ(vexdb::run({"list", "--connection", weak.toString()}), 1);
    admin(QStringLiteral("DROP ROLE %1").arg(role));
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
        vextest::seed(d, "UPDATE jxc_jbxx SET showmenu = '0' WHERE id = 1");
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
