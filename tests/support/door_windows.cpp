#include "tests/support/door_windows.h"
#include "common/forms.h"
#include "platform/db/db.h"
#include "platform/db/write_observer.h"
#include "tests/support/refusing_commit.h"
#include "tests/support/support.h"
#include "tests/support/write_sites.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QMutex>
#include <QPointer>
#include <QSet>
#include <QThread>
#include <QWidget>
#include <gtest/gtest.h>

namespace vextest {

namespace {

constexpr const char *kMaster = "MasterWriteDoors.EachWriteUnderEachCommitFault";
constexpr const char *kUnits = "UnitsGridDoors.EachRowWriteFromTheMenuUnderEachCommitFault";
constexpr const char *kAdmin = "AdminDoors.EveryWriteIsToldAsStoredAndStoredOnceAfterARetry";
constexpr const char *kProductHeads = "OpticalWriteFaults.EveryProductHeadDoorTellsWhatTheSetHolds";
constexpr const char *kBillWindows = "BillWindowDoors.EveryKindFromItsMenu";
constexpr const char *kOtherBillKinds = "WriteDoors.EveryOtherKindFromItsMenu";
constexpr const char *kReports = "ReportDoors.EveryRunFromItsMenu";
constexpr const char *kRequests = "ReplenishmentDoors.HeadWritesUnderEachCommitFault";
constexpr const char *kReplenishmentChildren = "ReplenishmentDoors.GridAndListWritesFromTheirHeadsUnderEachCommitFault";
constexpr const char *kLensMembers = "MemberDoors.LensGridWritesUnderEachCommitFault";
constexpr const char *kListMembers = "MemberDoors.GoodsListWritesUnderEachCommitFault";

// The running test, "Suite.Test".
QString runningTest()
{
    const ::testing::TestInfo *t = ::testing::UnitTest::GetInstance()->current_test_info();
    return t ? QString::fromLatin1(t->test_suite_name()) + QLatin1Char('.') + QString::fromLatin1(t->name()) : QString();
}

// The nearest window holding w that the registry knows: the window, and its registered name (its class's, or, for a
// window the registry makes of one class under the names of several entries, as the query windows, its object
// name's). Neither found: w's own window and its class's name.
std::pair<const QWidget *, QString> registered(const QWidget *w)
{
    for (const QWidget *a = w; a; a = a->parentWidget()) {
        const QString byClass = forms::registeredName(*a->metaObject());
        if (forms::isRegistered(byClass))
            return {a, byClass};
        const QString byName = QLatin1Char('T') + a->objectName();
        if (a->objectName().startsWith(QLatin1String("Form_")) && forms::isRegistered(byName))
            return {a, byName};
    }
    if (!w)
        return {nullptr, QString()};
    return {w->window(), forms::registeredName(*w->window()->metaObject())};
}

// What the running program recorded.
struct Record {
    QString test;                            // the test of rowWindows
    QList<QPointer<const QWidget>> driving;  // the controls being driven, the innermost last
    int rowDepth = 0;                        // RowWrites alive
    int rowWrites = 0;                       // writes made inside rows
    bool refusing = false;                   // a row's press meets a refused COMMIT
    // A write running: "window<TAB>control" and the window's registered name (empty when no control was driven as
    // it started), and where it and the writes nested in it that ended were made (write_sites.h).
    struct Running {
        QString written, window;
        QStringList places;
    };
    QList<Running> running;                  // the innermost last
    QSet<QString> rowWindows;                // registered names of the windows of the test's rows' own writes
    // For each test: "row|write<TAB>window<TAB>control", and "site|row site<TAB>file:line" (a write made there; the
    // write, or one nested in it, was a row's own).
    QMap<QString, QSet<QString>> lines;
    QSet<QString> ran;                       // the tests run
    QMutex placesLock;                       // the places of other threads' writes
    QMap<QString, QSet<QString>> places;     // for each test: "site<TAB>file:line" of writes of other threads
};
Record &record()
{
    static Record r;
    return r;
}

// A write of another workstation, run in a thread of its own (other_workstation.h), is no window's.
bool windowsThread() { return QThread::currentThread() == QCoreApplication::instance()->thread(); }

void observe(const QSqlDatabase &, const std::source_location &where)
{
    Record &r = record();
    const QString test = runningTest();
    const QString place = writePlace(where);
    if (!windowsThread()) {
        const QMutexLocker lock(&r.placesLock);
        r.places[test].insert(QStringLiteral("site\t") + place);
        return;
    }
    r.lines[test].insert(QStringLiteral("site\t") + place);
    if (r.test != test) {
        r.test = test;
        r.rowWindows.clear();
    }
    if (r.rowDepth > 0)
        ++r.rowWrites;
    const QWidget *control = nullptr;
    for (auto c = r.driving.crbegin(); c != r.driving.crend() && !control; ++c)
        control = c->data();
    if (!control) {
        r.running.append({QString(), QString(), {place}});
        return;
    }
    const QString name = control->objectName().isEmpty() ? QString::fromLatin1(control->metaObject()->className())
                                                         : control->objectName();
    const QString written = recordedWindow(control) + QLatin1Char('\t') + name;
    r.running.append({written, registered(control).second, {place}});
    r.lines[test].insert(QStringLiteral("write\t") + written);
}

// Whether a write threw the COMMIT refusal of refuseAtCommit (refusing_commit.h).
bool refusedAtCommit(const std::exception_ptr &thrown)
{
    if (!thrown)
        return false;
    try {
        std::rethrow_exception(thrown);
    } catch (const db::Refusal &) {
        return false;
    } catch (const db::Error &e) {
        return refusedByTest(e);
    } catch (...) {
        return false;
    }
}

// A write that ends: the one a row's refused COMMIT met is the row's own write, the write the record counts as made
// by a door row, and the places of the writes nested in it ran under the row's fault with it.
void ended(const QSqlDatabase &, std::exception_ptr thrown)
{
    if (!windowsThread())
        return;
    Record &r = record();
    if (r.running.isEmpty())
        return;
    const Record::Running w = r.running.takeLast();
    if (r.rowDepth == 0 || !r.refusing || !refusedAtCommit(thrown)) {
        if (!r.running.isEmpty())
            r.running.last().places += w.places;
        return;
    }
    for (const QString &place : w.places)
        r.lines[runningTest()].insert(QStringLiteral("row site\t") + place);
    if (w.written.isEmpty())
        return;
    r.lines[runningTest()].insert(QStringLiteral("row\t") + w.written);
    r.rowWindows.insert(w.window);
}

// Keeps the program's record in the folder VEX_WRITE_RECORD names, in place of the lines of the tests run, in the file
// of the engine its account sets were on: a run on one engine leaves the other's record as it was.
void keep()
{
    const QString folder = qEnvironmentVariable("VEX_WRITE_RECORD");
    if (folder.isEmpty())
        return;
    const Record &r = record();
    QDir().mkpath(folder);
    QFile file(folder + QLatin1Char('/') + QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName() +
               QLatin1Char('.') + recordEngine(onPostgres() ? db::Engine::PostgreSQL : db::Engine::SQLite) +
               QStringLiteral(".txt"));
    QStringList out;
    if (file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            if (!r.ran.contains(line.section(QLatin1Char('\t'), 0, 0)))
                out << line;
        file.close();
    }
    for (auto t = r.lines.cbegin(); t != r.lines.cend(); ++t)
        for (const QString &l : t.value())
            out << t.key() + QLatin1Char('\t') + l;
    for (auto t = r.places.cbegin(); t != r.places.cend(); ++t)
        for (const QString &l : t.value())
            if (!r.lines.value(t.key()).contains(l))
                out << t.key() + QLatin1Char('\t') + l;
    out.sort();
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        file.write((out.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
}

class RecordListener : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo &) override { record().ran.insert(runningTest()); }
    void OnTestProgramEnd(const ::testing::UnitTest &) override { keep(); }
};

} // namespace

QString recordEngine(db::Engine engine)
{
    return engine == db::Engine::PostgreSQL ? QStringLiteral("postgresql") : QStringLiteral("sqlite");
}

const std::vector<DoorWindow> &doorWindows()
{
    static const std::vector<DoorWindow> list = {
        // tests/masterdata
        {"TForm_clbmgl", kUnits},
        {"TForm_xlpjmxb", kMaster},
        {"TForm_storeroom1", kMaster},
        {"TForm_yxprovider", kMaster},
        {"TForm_ghsxx", kMaster},
        {"TForm_clztb", kMaster},
        {"TForm_yxcpmxb", kMaster},
        {"TForm_clbmll", kMaster},
        {"TForm_jpfwfl", kMaster},
        {"TForm_jj_jgdyb", kMaster},
        {"TForm_cpjg_cx", kMaster},
        {"TForm_jpkctj", kMaster},
        // tests/shell/admin
        {"TForm_info", kAdmin},
        {"TForm_clzhgl", kAdmin},
        {"TForm_xgmm", kAdmin},
        {"TForm_gzbmgl", kAdmin},
        {"TForm_gzzgxxb", kAdmin},
        {"TForm_logtab", kAdmin},
        {"TForm_clxtcsh", kAdmin},
        {"TForm_storetype", kAdmin},
        {"TForm_pos_set", kAdmin},
        {"TForm_ysgl", kAdmin},
        // tests/bills
        {"TForm_plstore", "WriteDoors.TheBillWindowFromItsMenu"},
        {"TForm_qkjl", "WriteDoors.ThePayments"},
        {"TForm_pltuihuo", kOtherBillKinds},
        {"TForm_plchuku", kOtherBillKinds},
        {"TForm_store_xs1", kOtherBillKinds},
        {"TForm_lstuihuo1", kOtherBillKinds},
        // tests/stock: the warehouse kinds of the bill window
        {"TForm_nbly", kBillWindows},
        {"TForm_nbtl", kBillWindows},
        {"TForm_sppd", kBillWindows},
        {"TForm_tiaojia", kBillWindows},
        {"TForm_zbd", kBillWindows},
        {"TForm_dbd", kBillWindows},
        // tests/distribution
        {"TForm_nbcgrk", "HeadDoors.TakeOversAreToldAsWhatIsStoredAndStoredOnce"},
        {"TForm_pl_pf", "HeadDoors.LinesAndDeletionsAreToldAsWhatIsStoredAndStoredOnce"},
        {"TForm_nbplth", "HeadDoors.LinesAndDeletionsAreToldAsWhatIsStoredAndStoredOnce"},
        // tests/distribution: the lens grids and goods lists of the store-side and older transfer heads
        {"TForm_plpf_jp", kLensMembers},
        {"TForm_nbplrk_jp", kLensMembers},
        {"TForm_nbplth_jp", kLensMembers},
        {"TForm_pldbrk_jp", kLensMembers},
        {"TForm_pldbck_jp", kLensMembers},
        {"TForm_plpf_jj", kListMembers},
        {"TForm_nbplrk_jj", kListMembers},
        {"TForm_nbplth_jj", kListMembers},
        {"TForm_pldbrk_jj", kListMembers},
        {"TForm_pldbck_jj", kListMembers},
        // tests/transfers
        {"TForm_nbdbc", "TransferHeadDoors.TransferOutUnderEachCommitFault"},
        {"TForm_nbdbr", "TransferHeadDoors.TransferInUnderEachCommitFault"},
        {"TForm_dbr", "TransferHeadDoors.OlderTransferInUnderEachCommitFault"},
        {"TForm_nbdbc_jp", "TransferChildDoors.GridAndListWritesUnderEachCommitFault"},
        {"TForm_nbdbc_jj", "TransferChildDoors.GridAndListWritesUnderEachCommitFault"},
        {"TForm_nbdbr_jp", "TransferChildDoors.GridAndListWritesUnderEachCommitFault"},
        {"TForm_nbdbr_jj", "TransferChildDoors.GridAndListWritesUnderEachCommitFault"},
        // tests/replenishment
        {"TForm_buhuo_nbcgrk", kRequests},
        {"TForm_buhuo_nbdbr", kRequests},
        {"TForm_thcpxz", "ReplenishmentDoors.PickerCommitUnderEachCommitFault"},
        {"TForm_buhuo_nbplrk_jj", "ReplenishmentDoors.RequestSubmitUnderARefusedCommit"},
        {"TForm_buhuo_nbdbr_jj", "ReplenishmentDoors.RequestSubmitUnderARefusedCommit"},
        {"TForm_buhuo_nbdbc", kRequests},
        {"TForm_buhuo_nbplth", kRequests},
        {"TForm_buhuo_plnbfh", kRequests},
        {"TForm_buhuo_pltuihuo", "ReplenishmentDoors.ReturnHeadsTakeOverAndPickerUnderEachCommitFault"},
        {"TForm_buhuo_nbplrk_jp", kReplenishmentChildren},
        {"TForm_buhuo_nbdbr_jp", kReplenishmentChildren},
        {"TForm_buhuo_nbdbc_jp", kReplenishmentChildren},
        {"TForm_buhuo_nbplth_jp", kReplenishmentChildren},
        {"TForm_buhuo_pljpth", kReplenishmentChildren},
        {"TForm_buhuo_plnbfh_jp", kReplenishmentChildren},
        {"TForm_buhuo_nbdbc_jj", kReplenishmentChildren},
        {"TForm_buhuo_nbplth_jj", kReplenishmentChildren},
        {"TForm_buhuo_pljjth", kReplenishmentChildren},
        {"TForm_buhuo_plnbfh_jj", kReplenishmentChildren},
        // tests/reports: the runs that store a report's rows
        {"TForm_cg_cx", kReports},
        {"TForm_cx_spcgmx", kReports},
        {"TForm_cx_gysghhz", kReports},
        {"TForm_cx_gysghmx", kReports},
        {"TForm_cx_cgnbb", kReports},
        {"TForm_cx_khxshz", kReports},
        {"TForm_cx_khxsmx", kReports},
        {"TForm_cx_spxshz", kReports},
        {"TForm_cx_spxsmx", kReports},
        {"TForm_cx_ywyxshz", kReports},
        {"TForm_cx_ywyxsmx", kReports},
        {"TForm_cx_xsmlhz", kReports},
        {"TForm_cx_xsmlmx", kReports},
        {"TForm_cx_xsadmljs", kReports},
        {"TForm_cx_ywyyjb", kReports},
        {"TForm_cx_ckkdhz", kReports},
        {"TForm_cx_ckkdmx", kReports},
        {"TForm_cx_ckhphw", kReports},
        {"TForm_cx_zmkchz", kReports},
        {"TForm_cx_zmkcmx", kReports},
        {"TForm_cx_zmkcslhz", kReports},
        {"TForm_cx_zmkcslmx", kReports},
        {"TForm_rbb", kReports},
        {"TForm_ybb", kReports},
        {"TForm_nbb", kReports},
        // tests/till: the till's own windows (the masters it opens are the back office's, above)
        {"TForm_store_xs1", "TillWriteDoors.TheSaleWindowFromItsMenu"},
        {"TForm_info", "TillWriteDoors.TheWorkstationSettingsAndAccounts"},
        {"TForm_zhgl", "TillWriteDoors.TheWorkstationSettingsAndAccounts"},
        {"TForm_xgmm", "TillWriteDoors.TheCashiersPasswordChangeFromItsMenu"},
        // tests/cheque: the cheque program's windows
        {"TForm_main", "ChequeWriteDoors.TheRegisterWindow"},
        {"TForm3", "ChequeWriteDoors.TheMasterLists"},
        {"TForm5", "ChequeWriteDoors.TheMasterLists"},
        {"TForm_dwadd", "ChequeWriteDoors.TheMasterLists"},
        {"TForm6", "ChequeWriteDoors.TheMasterLists"},
        {"TForm_dwxx", "ChequeWriteDoors.TheMasterLists"},
        // tests/flows: the kinds whose window is the product bill design
        {"TForm_store", kProductHeads},
        {"TForm_cjzf", kProductHeads},
        {"TForm_cjzf2", kProductHeads},
        {"TForm_outstore", kProductHeads},
        {"TForm_thh", kProductHeads},
        {"TForm_sunhuai", kProductHeads},
        // tests/flows: the lens grids and the goods list the heads open
        {"TForm_plrk", "OpticalWriteFaults.GridAndListDoorsTellWhatTheSetHolds"},
        {"TForm_cjzf_jp", "OpticalWriteFaults.GridAndListDoorsTellWhatTheSetHolds"},
        {"TForm_plrk_jj", "OpticalWriteFaults.GridAndListDoorsTellWhatTheSetHolds"},
        {"TForm_pljpth", "OpticalWriteFaults.GridAndListDoorsTellWhatTheSetHolds"},
        {"TForm_pljjth", "OpticalWriteFaults.GridAndListDoorsTellWhatTheSetHolds"},
        {"TForm_cjzf_jj", "OpticalWriteFaults.GridAndListDoorsTellWhatTheSetHolds"},
    };
    return list;
}

QStringList coveredWindows()
{
    QStringList out;
    for (const DoorWindow &d : doorWindows())
        out << QString::fromLatin1(d.window);
    return out;
}

void expectListedWindowsDriven()
{
    const QString test = runningTest();
    const QSet<QString> windows = record().test == test ? record().rowWindows : QSet<QString>();
    for (const DoorWindow &d : doorWindows()) {
        if (test == QLatin1String(d.table)) {
            EXPECT_TRUE(windows.contains(QString::fromLatin1(d.window)))
                << d.window << " is listed for " << d.table << ", which made none of its writes in a row";
        }
    }
}

QString recordedWindow(const QWidget *widget)
{
    const auto [w, name] = registered(widget);
    if (!w)
        return QString();
    const QString cls = QString::fromLatin1(w->metaObject()->className());
    const int at = cls.lastIndexOf(QLatin1String("::"));
    return at < 0 ? name : cls.left(at + 2) + name;
}

Driving::Driving(const QWidget *control) { record().driving << QPointer<const QWidget>(control); }

Driving::~Driving() { record().driving.removeLast(); }

RowWrite::RowWrite(bool commitRefused) : before_(record().rowWrites), refusing_(record().refusing)
{
    ++record().rowDepth;
    record().refusing = commitRefused;
}

RowWrite::~RowWrite()
{
    --record().rowDepth;
    record().refusing = refusing_;
}

int RowWrite::writes() const { return record().rowWrites - before_; }

QStringList recordedLines()
{
    const QString test = runningTest();
    QStringList out;
    for (const QString &l : record().lines.value(test))
        out << test + QLatin1Char('\t') + l;
    out.sort();
    return out;
}

QMap<QString, QString> writesWithoutDoorRows(const QStringList &lines)
{
    QSet<QString> rows;
    QMap<QString, QString> writes;
    for (const QString &line : lines) {
        const QStringList field = line.split(QLatin1Char('\t'));
        if (field.size() != 4)
            continue;
        const QString written = field[2] + QLatin1Char('\t') + field[3];
        if (field[1] == QLatin1String("row"))
            rows.insert(written);
        else if (field[1] == QLatin1String("write") && !writes.contains(written))
            writes.insert(written, field[0]);
    }
    for (const QString &r : rows)
        writes.remove(r);
    return writes;
}

void observeWrites() { db::setWriteObserver(observe, ended); }

void recordWrites()
{
    observeWrites();
    ::testing::UnitTest::GetInstance()->listeners().Append(new RecordListener);
}

} // namespace vextest
