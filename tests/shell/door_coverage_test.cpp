// Every window of the back office that the registry knows (opened from the main menu, the kind registry or another
// window) is either run by a door table (its
// writes under every COMMIT fault, tests/support/door_windows.h) or named below with why it has no rows; every
// write a window made in any test, as the record of tests/support/door_windows.h holds it, is made by a door row too;
// and every write site of the product (tests/support/write_sites.h) runs as a door row's own write.
#include "apps/vexoffice/startup.h"
#include "bills/kind_registry.h"
#include "common/forms.h"
#include "common/menumodel.h"
#include "tests/support/door_windows.h"
#include "tests/support/source_folder.h"
#include "tests/support/write_sites.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QSet>
#include <gtest/gtest.h>

namespace {

// Windows that write nothing to the account set.
const char *const kWriteNothing[] = {
    "TAboutBox",
    "TForm_yxkhxxb",       // 客户信息表: a customer's bills, read
    "TForm_material_yjkc", // 商品库存预警: stock below its warning level, read
    "TForm_thh_cx", "TForm_sunhuai_cx", // the product bills' line queries
    "TForm_dqkc", "TForm_mdkc",         // stock now, of the rooms and of a shop
    "TForm_kcls_cx2",      // 产品库存流水查询: a product's stock ledger, read
    "TForm_stock_moneycx", // 欠采购商款查询: what is owed to suppliers, read
    "TForm_yxrbb",         // 原材料日报表: the raw-material daily rows, read
    "TForm_back",          // 系统数据备份: copies the set into a file
    // The bill viewers: one stored bill, read.
    "TForm_storexs", "TForm_store_pd", "TForm_store_thh", "TForm_store_sunhuaicx", "TForm_nboutstorexs",
    "TForm_dbrmx",         // 调拨入明细显示: one stored transfer-in bill, read
};

// Windows that write with no row in a door table, each with why.
const char *const kWithoutRows[] = {
    // 条码打印列表 and 商品选择: write the workstation's own goods list, not the set.
    "TForm_tmprint", "TForm_SelMaterial",
    // 系统数据恢复: replaces the whole set from a file, no COMMIT of a window's write.
    "TForm_restore",
};

// Writes of a window ("window<TAB>control", or the window alone for all of its controls) that no door row makes, each
// with why.
const char *const kWritesWithoutRows[] = {
    // 条码打印列表: the workstation's own label list.
    "TForm_tmprint",
};

QStringList registryWindows()
{
    QStringList out;
    for (const menus::Item &i : menus::mainMenu())
        if (i.action == menus::Action::OpenForm && !out.contains(i.formClass))
            out << i.formClass;
    for (const bills::RegisteredKind &k : bills::registeredKinds())
        if (!out.contains(k.kind->formClass))
            out << k.kind->formClass;
    // The windows other windows open (a bill's 结账记录, the heads' lens grids and goods lists).
    for (const QString &c : forms::registeredClasses())
        if (!out.contains(c))
            out << c;
    return out;
}

const db::Engine kEngines[] = {db::Engine::SQLite, db::Engine::PostgreSQL};

// The lines the test programs recorded, each "program test<TAB>…", for each engine their account sets were on (only
// the engines some program ran on); empty (the test skipped) before ctest's check.
QMap<db::Engine, QStringList> recordedByThePrograms()
{
    const QString folder = qEnvironmentVariable("VEX_WRITE_RECORD");
    if (folder.isEmpty() || !qEnvironmentVariableIsSet("VEX_WRITE_RECORD_CHECK"))
        return {};
    QMap<db::Engine, QStringList> lines;
    for (const db::Engine engine : kEngines) {
        const QString ending = QLatin1Char('.') + vextest::recordEngine(engine) + QStringLiteral(".txt");
        const QStringList programs = QDir(folder).entryList({QLatin1Char('*') + ending}, QDir::Files);
        for (const QString &program : programs) {
            QFile f(QDir(folder).filePath(program));
            EXPECT_TRUE(f.open(QIODevice::ReadOnly | QIODevice::Text)) << program.toStdString();
            for (const QString &line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
                lines[engine] << program.chopped(ending.size()) + QLatin1Char(' ') + line;
        }
    }
    EXPECT_FALSE(lines.isEmpty()) << "no record in " << folder.toStdString();
    return lines;
}

QStringList allLines(const QMap<db::Engine, QStringList> &recorded)
{
    QStringList out;
    for (const QStringList &lines : recorded)
        out += lines;
    return out;
}

const char *engineName(db::Engine engine) { return engine == db::Engine::PostgreSQL ? "PostgreSQL" : "SQLite"; }

QStringList listed(const char *const *begin, const char *const *end)
{
    QStringList out;
    for (auto n = begin; n != end; ++n)
        out << QString::fromLatin1(*n);
    return out;
}

} // namespace

TEST(DoorCoverage, EveryWindowThatWritesHasDoorRows)
{
    vexoffice::registerAllForms();
    const QStringList windows = registryWindows();
    // The till's windows are the till's coverage test's (tests/till), the cheque program's the cheque program's
    // (tests/cheque).
    QStringList covered;
    for (const vextest::DoorWindow &d : vextest::doorWindows())
        if (!QString::fromLatin1(d.table).startsWith(QLatin1String("TillWriteDoors.")) &&
            !QString::fromLatin1(d.table).startsWith(QLatin1String("ChequeWriteDoors.")))
            covered << QString::fromLatin1(d.window);
    const QStringList nothing = listed(std::begin(kWriteNothing), std::end(kWriteNothing));
    const QStringList withoutRows = listed(std::begin(kWithoutRows), std::end(kWithoutRows));
    for (const QString &w : windows) {
        const int places = int(covered.contains(w)) + int(nothing.contains(w)) + int(withoutRows.contains(w));
        EXPECT_EQ(places, 1) << w.toStdString()
                             << (places ? " is in more than one list" : " writes in no door table and is not listed");
    }
    // Every name listed is a window of the registry (a renamed or removed window is taken off the lists).
    for (const QString &n : covered + nothing + withoutRows)
        EXPECT_TRUE(windows.contains(n)) << n.toStdString() << " is not a window of the menus or the kind registry";
    forms::unregisterAll();
}

// The record of every test program run with VEX_WRITE_RECORD (ctest runs this check after all of them): each write a
// window made is the own write of a door row of some table (the write its refused COMMIT met), or named in
// kWritesWithoutRows; a window listed as writing nothing made none.
TEST(DoorCoverage, EveryWriteAWindowMadeHasADoorRow)
{
    // "program test<TAB>row|write<TAB>window<TAB>control" among them
    const QStringList lines = allLines(recordedByThePrograms());
    if (lines.isEmpty())
        GTEST_SKIP() << "checked after every test program has run (ctest's door_write_coverage)";
    const QStringList nothing = listed(std::begin(kWriteNothing), std::end(kWriteNothing));
    bool rows = false;
    for (const QString &line : lines) {
        const QStringList field = line.split(QLatin1Char('\t'));
        if (field.size() != 4)
            continue;
        rows = rows || field[1] == QLatin1String("row");
        EXPECT_FALSE(nothing.contains(field[2])) << field[2].toStdString() << " is listed as writing nothing, but "
                                                 << field[0].toStdString() << " made a write in it";
    }
    ASSERT_TRUE(rows) << "no door table recorded a row";
    const QStringList without = listed(std::begin(kWritesWithoutRows), std::end(kWritesWithoutRows));
    const QMap<QString, QString> uncovered = vextest::writesWithoutDoorRows(lines);
    for (auto w = uncovered.cbegin(); w != uncovered.cend(); ++w) {
        if (without.contains(w.key().section(QLatin1Char('\t'), 0, 0)) || without.contains(w.key()))
            continue;
        ADD_FAILURE() << "the write of " << QString(w.key()).replace(QLatin1Char('\t'), QLatin1Char(' ')).toStdString()
                      << " (made in " << w.value().toStdString() << ") is made by no door row";
    }
}

// The record of every test program, read against the sources: each write site of the product ran as a door row's own
// write (or nested in one) in some program, or is named with its reason in vextest::sitesWithoutDoorRows(); each write
// the record holds was made at a site the sources show (a test's own writes, under tests/, aside). A site that writes
// on one engine only (vextest::sitesOfOneEngine()) is required when some program ran on that engine, and made no write
// in a run on the other: a suite run wholly on PostgreSQL holds it to no door row, one on SQLite does.
TEST(DoorCoverage, EveryWriteSiteRunsUnderADoorRow)
{
    // "program test<TAB>site|row site<TAB>file:line" among them
    const QMap<db::Engine, QStringList> recorded = recordedByThePrograms();
    if (recorded.isEmpty())
        GTEST_SKIP() << "checked after every test program has run (ctest's door_write_coverage)";
    const vextest::SourceSites sources(vextest::sourceFolder());
    ASSERT_FALSE(sources.sites().isEmpty()) << "no write site in " << vextest::sourceFolder().toStdString();
    QSet<QString> underRows, unknownPlaces;
    QMap<QString, QString> ranIn;                  // a site, and a test that ran it
    QMap<db::Engine, QMap<QString, QString>> ranOn; // for each engine, a site and a test that ran it on the engine
    for (auto r = recorded.cbegin(); r != recorded.cend(); ++r) {
        for (const QString &line : r.value()) {
            const QStringList field = line.split(QLatin1Char('\t'));
            if (field.size() != 3 || field[2].startsWith(QLatin1String("tests/")))
                continue;
            const QString site = sources.siteAt(field[2]);
            if (site.isEmpty()) {
                if (!unknownPlaces.contains(field[2]))
                    ADD_FAILURE() << "a write made at " << field[2].toStdString() << " (in " << field[0].toStdString()
                                  << ") is at no write site the sources show";
                unknownPlaces.insert(field[2]);
                continue;
            }
            if (field[1] == QLatin1String("row site"))
                underRows.insert(site);
            if (!ranIn.contains(site))
                ranIn.insert(site, field[0]);
            if (!ranOn[r.key()].contains(site))
                ranOn[r.key()].insert(site, field[0]);
        }
    }
    QSet<QString> notRunHere; // sites of one engine whose engine no program ran on
    for (const vextest::SiteOfOneEngine &s : vextest::sitesOfOneEngine()) {
        const QString site = QString::fromUtf8(s.file) + QLatin1Char('\t') + QString::fromUtf8(s.function);
        EXPECT_TRUE(sources.sites().contains(site)) << s.file << " " << s.function << " makes no write";
        EXPECT_STRNE(s.otherwise, "") << s.file << " " << s.function;
        for (const db::Engine other : kEngines)
            if (other != s.engine && ranOn.value(other).contains(site))
                ADD_FAILURE() << s.file << " " << s.function << " is listed as writing on " << engineName(s.engine)
                              << " only, but " << ranOn.value(other).value(site).toStdString() << " made a write there on "
                              << engineName(other);
        if (!recorded.contains(s.engine))
            notRunHere.insert(site);
    }
    QSet<QString> exempt;
    for (const vextest::SiteWithoutRows &s : vextest::sitesWithoutDoorRows()) {
        const QString site = QString::fromUtf8(s.file) + QLatin1Char('\t') + QString::fromUtf8(s.function);
        exempt.insert(site);
        EXPECT_TRUE(sources.sites().contains(site)) << s.file << " " << s.function << " makes no write";
        EXPECT_FALSE(underRows.contains(site)) << s.file << " " << s.function
                                               << " is listed as without door rows, but a door row runs it";
        EXPECT_STRNE(s.why, "") << s.file << " " << s.function;
    }
    for (auto s = sources.sites().cbegin(); s != sources.sites().cend(); ++s) {
        if (underRows.contains(s.key()) || exempt.contains(s.key()) || notRunHere.contains(s.key()))
            continue;
        ADD_FAILURE() << "the write site " << QString(s.key()).replace(QLatin1Char('\t'), QLatin1Char(' ')).toStdString()
                      << " runs under no door row's COMMIT faults ("
                      << (ranIn.contains(s.key()) ? "run in " + ranIn.value(s.key()).toStdString() : "run by no test")
                      << ")";
    }
}
