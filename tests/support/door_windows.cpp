#include "tests/support/door_windows.h"
#include "common/forms.h"

#include <QSet>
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

// The running test, "Suite.Test".
QString runningTest()
{
    const ::testing::TestInfo *t = ::testing::UnitTest::GetInstance()->current_test_info();
    return t ? QString::fromLatin1(t->test_suite_name()) + QLatin1Char('.') + QString::fromLatin1(t->name()) : QString();
}

// The windows driven, and the test they were driven in.
struct Driven {
    QString test;
    QSet<QString> windows;
};
Driven &driven()
{
    static Driven d;
    return d;
}

// The registered name of the window holding w: its class's, or (a window the registry makes of one class under the
// names of several entries, as the query windows) its object name's.
QString registeredWindow(const QWidget *w)
{
    for (const QWidget *a = w; a; a = a->parentWidget()) {
        const QString byClass = forms::registeredName(*a->metaObject());
        if (forms::isRegistered(byClass))
            return byClass;
        const QString byName = QLatin1Char('T') + a->objectName();
        if (a->objectName().startsWith(QLatin1String("Form_")) && forms::isRegistered(byName))
            return byName;
    }
    return w ? forms::registeredName(*w->window()->metaObject()) : QString();
}

} // namespace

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
        // tests/bills
        {"TForm_plstore", "WriteDoors.TheBillWindowFromItsMenu"},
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
        // tests/replenishment
        {"TForm_buhuo_nbcgrk", kRequests},
        {"TForm_buhuo_nbdbr", kRequests},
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
        // tests/flows: the kinds whose window is the product bill design
        {"TForm_store", kProductHeads},
        {"TForm_cjzf", kProductHeads},
        {"TForm_cjzf2", kProductHeads},
        {"TForm_outstore", kProductHeads},
        {"TForm_thh", kProductHeads},
        {"TForm_sunhuai", kProductHeads},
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

void drove(const QWidget *widget)
{
    Driven &d = driven();
    const QString test = runningTest();
    if (d.test != test)
        d = {test, {}};
    d.windows.insert(registeredWindow(widget));
}

void expectListedWindowsDriven()
{
    const QString test = runningTest();
    const QSet<QString> windows = driven().test == test ? driven().windows : QSet<QString>();
    for (const DoorWindow &d : doorWindows())
        if (test == QLatin1String(d.table))
            EXPECT_TRUE(windows.contains(QString::fromLatin1(d.window)))
                << d.window << " is listed for " << d.table << ", which drove none of its writes";
}

} // namespace vextest
