// The bill kinds as the program registers them at start-up: every bill window the menus open writes a registered
// kind, every stored bill a query or a viewer names finds its window and viewer there, and what the layers below the
// bills (line procedures, list views) take from the movement-type table agrees with the kinds.
#include "bills/bill_window.h"
#include "bills/kind_registry.h"
#include "database/procedures/movement_types.h"
#include "database/schema/schema.h"
#include "platform/db/procs.h"
#include "reports/bill_viewers.h"
#include "shell/admin/staff_store.h"
#include "common/forms.h"
#include "common/menumodel.h"
#include "tests/flows/flow_fixture.h"
#include "tests/support/seeding.h"

#include <iterator>
#include <memory>

namespace {

class KindRegistry : public flowtest::FlowTest {};

bool registered(const bills::BillKind *kind)
{
    for (const bills::RegisteredKind &r : bills::registeredKinds())
        if (r.kind == kind)
            return true;
    return false;
}

} // namespace

TEST_F(KindRegistry, EveryBillWindowTheMenusOpenWritesARegisteredKind)
{
    QStringList billWindows;
    for (const menus::Item &i : menus::mainMenu()) {
        if (i.action != menus::Action::OpenForm || !forms::isRegistered(i.formClass))
            continue;
        std::unique_ptr<QWidget> w(forms::create(i.formClass, nullptr));
        const bills::BillKind *kind = nullptr;
        if (auto *b = dynamic_cast<bills::BillWindow *>(w.get()))
            kind = &b->kind();
        else if (auto *h = dynamic_cast<optical::BillHeadWindow *>(w.get()))
            kind = &h->kind();
        if (!kind)
            continue;
        SCOPED_TRACE(i.formClass.toStdString());
        billWindows << i.formClass;
        EXPECT_TRUE(registered(kind));
        EXPECT_EQ(kind->formClass, i.formClass);
        EXPECT_EQ(bills::kindOfWindow(i.formClass), kind);
    }
    // The bill windows of every family are among them.
    for (const char *cls : {"TForm_plstore", "TForm_store_xs1", "TForm_sppd", "TForm_dbd", "TForm_store", "TForm_cjzf",
                            "TForm_pl_pf", "TForm_nbdbr", "TForm_buhuo_plnbfh"})
        EXPECT_TRUE(billWindows.contains(QLatin1String(cls))) << cls;
}

TEST_F(KindRegistry, StoredBillsFindTheWindowAndViewerOfTheirKind)
{
    // Kind code and movement type of a query row → the window that opens the bill; every other identity opens none.
    struct Opens {
        const char *flag, *kclx, *window;
    };
    const Opens opens[] = {
        {"1", "RK", "TForm_plstore"},  {"1", "CR", "TForm_store"},     {"1", "NR", "TForm_nbcgrk"},
        {"2", "TC", "TForm_pltuihuo"}, {"2", "CT", "TForm_outstore"},  {"3", "TL", "TForm_nbtl"},
        {"3", "NT", "TForm_nbplth"},   {"4", "LS", "TForm_store_xs1"}, {"5", "", "TForm_sppd"},
        {"6", "PF", "TForm_plchuku"},  {"6", "FH", "TForm_pl_pf"},     {"7", "HH", "TForm_thh"},
        {"8", "SH", "TForm_sunhuai"},  {"9", "LT", "TForm_lstuihuo1"}, {"A", "DB", "TForm_dbd"},
        {"B", "ZB", "TForm_zbd"},      {"C", "LY", "TForm_nbly"},
    };
    int opening = 0;
    for (const bills::RegisteredKind &r : bills::registeredKinds())
        opening += r.opensStoredBills ? 1 : 0;
    EXPECT_EQ(opening, int(std::size(opens)));
    for (const Opens &o : opens) {
        SCOPED_TRACE(std::string(o.flag) + "|" + o.kclx);
        const bills::BillKind *kind = bills::storedBillKind(QLatin1String(o.flag), QLatin1String(o.kclx));
        ASSERT_NE(kind, nullptr);
        EXPECT_EQ(kind->formClass, QLatin1String(o.window));
        EXPECT_TRUE(forms::isRegistered(kind->formClass));
    }
    const std::pair<const char *, const char *> none[] = {{"A", "DR"}, {"3", "DR"}, {"B", "DC"},
                                                          {"D", ""},   {"1", ""},   {"4", ""}};
    for (const auto &[flag, kclx] : none)
        EXPECT_EQ(bills::storedBillKind(QLatin1String(flag), QLatin1String(kclx)), nullptr) << flag << "|" << kclx;

    // Movement type → the read-only viewer; the other types have none.
    const std::pair<const char *, const char *> viewers[] = {
        {"RK", "TForm_storexs"},         {"CR", "TForm_storexs"}, {"NR", "TForm_storexs"},
        {"PD", "TForm_store_pd"},        {"HH", "TForm_store_thh"}, {"SH", "TForm_store_sunhuaicx"},
        {"NT", "TForm_nboutstorexs"},    {"TL", "TForm_nboutstorexs"}, {"DR", "TForm_dbrmx"},
    };
    QStringList viewed;
    for (const auto &[type, viewer] : viewers) {
        EXPECT_EQ(reports::viewerOf(QLatin1String(type)), QLatin1String(viewer)) << type;
        EXPECT_TRUE(forms::isRegistered(QLatin1String(viewer))) << viewer;
        viewed << QLatin1String(type);
    }
    for (const QString &type : movement::allCodes()) {
        if (!viewed.contains(type)) {
            EXPECT_EQ(reports::viewerOf(type), QString()) << type.toStdString();
        }
    }
}

TEST_F(KindRegistry, LineProceduresAndListViewsAgreeWithTheKinds)
{
    int lineKinds = 0;
    for (const bills::RegisteredKind &r : bills::registeredKinds()) {
        const bills::BillKind &k = *r.kind;
        SCOPED_TRACE(k.formClass.toStdString());
        EXPECT_TRUE(k.templateName.isEmpty() || k.templateName.endsWith(QLatin1String(".frf")));
        if (k.posting != bills::Posting::LineProcedure || k.entry.procedure.isEmpty())
            continue;
        ++lineKinds;
        EXPECT_TRUE(db::procExists(k.entry.procedure)) << k.entry.procedure.toStdString();
        // The list view lists the kind's bills (its columns read on this engine).
        EXPECT_NO_THROW(db::exec(db(), QStringLiteral("SELECT bill_id FROM %1 WHERE 1 = 0").arg(k.entry.listView)));
        if (k.kclx.isEmpty())
            continue; // a stocktake or price change keeps its bills in a table of its own
        const movement::Type *t = movement::find(k.kclx);
        ASSERT_NE(t, nullptr);
        // A line procedure writes the kind code the movement-type table gives its type, which is the kind's.
        EXPECT_EQ(QLatin1String(movement::kindCodeOf(k.kclx)), k.flag);
        EXPECT_TRUE(t->family == movement::Family::Bills || t->family == movement::Family::Stock);
    }
    EXPECT_EQ(lineKinds, 11); // five bill windows, six stock windows
}

// The lists of movement types kept below the bills agree with the registered kinds: the types whose handler is an
// employee's code are those of the kinds that pick their handler from the staff.
TEST_F(KindRegistry, TheListsBelowTheBillsAgreeWithTheKinds)
{
    QStringList employeeHandled;
    for (const bills::RegisteredKind &r : bills::registeredKinds())
        if (r.kind->entry.employeeHandler && !employeeHandled.contains(r.kind->kclx))
            employeeHandled << r.kind->kclx;
    employeeHandled.sort();
    QStringList listed = admin::employeeHandledTypes();
    listed.sort();
    EXPECT_EQ(listed, employeeHandled);
}

// The kind codes the schema's CHECKs let a bill table hold are the codes of the registered kinds that write their
// headers there, and each of them has its code name in a new set.
TEST_F(KindRegistry, TheFlagChecksOfTheBillTablesListTheKindsThatWriteThem)
{
    QStringList named;
    for (db::Result r = db::exec(db(), "SELECT dj_flag FROM flag_value WHERE dj_type = ?", {QStringLiteral("dd")});
         r.next();)
        named << r.value(0).toString();
    for (const char *table : {"store_bill", "buhuo_bill"}) {
        SCOPED_TRACE(table);
        QStringList written;
        for (const bills::RegisteredKind &r : bills::registeredKinds())
            if (r.kind->headerTable == QLatin1String(table) && r.kind->headerFlag && !written.contains(r.kind->flag))
                written << r.kind->flag;
        written.sort();
        const schema::Table *t = schema::findTable(QLatin1String(table));
        ASSERT_NE(t, nullptr);
        QStringList allowed;
        for (const schema::Column &c : t->columns)
            if (c.name == QLatin1String("flag"))
                for (const QString &literal : c.values)
                    allowed << literal.mid(1, literal.size() - 2); // '1' -> 1
        allowed.sort();
        EXPECT_EQ(allowed, written);
        for (const QString &code : written)
            EXPECT_TRUE(named.contains(code)) << code.toStdString() << " has no code name";
    }
}

// A bill written through a kind's line procedure carries the kind's code and movement type, and is listed by the
// kind's list view and by no other kind's.
TEST_F(KindRegistry, ABillPostedByItsLineProcedureIsListedByItsKindsViewAlone)
{
    receive(QStringLiteral("K1"), flowtest::L1, QStringLiteral("4"), QStringLiteral("25"));
    struct Case {
        const char *flag, *kclx, *billNo, *partner;
    };
    const Case cases[] = {{"1", "RK", "F1_1_P9", "100000007"}, {"4", "LS", "F1_4_X9", "200000009"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.billNo);
        const bills::BillKind *kind = bills::storedBillKind(QLatin1String(c.flag), QLatin1String(c.kclx));
        ASSERT_NE(kind, nullptr);
        {
            vextest::Seeding seeding(db());
            db::ProcCall::of(kind->entry.procedure)
                .set("@bill_id", c.billNo)
                .set("@kfbm", "K1")
                .set("@dwbh", c.partner)
                .set("@jsr", "张三")
                .set("@user_id", "admin")
                .set("@input_date", "2026-03-02 00:00:00")
                .set("@ycl", flowtest::L1)
                .set("@shuliang", "1")
                .set("@jj", "40")
                .set("@flag1", "0")
                .run(db());
        }
        db::Result h =
            db::exec(db(), "SELECT flag, kclx FROM store_bill WHERE bill_id = ?", {QString::fromLatin1(c.billNo)});
        ASSERT_TRUE(h.next());
        EXPECT_EQ(h.value(0).toString(), kind->flag);
        EXPECT_EQ(h.value(1).toString(), kind->kclx);
        for (const bills::RegisteredKind &r : bills::registeredKinds()) {
            const bills::BillKind &k = *r.kind;
            if (k.posting != bills::Posting::LineProcedure || k.entry.listView.isEmpty() || !r.opensStoredBills)
                continue;
            const int listed =
                db::scalar(db(), QStringLiteral("SELECT COUNT(*) FROM %1 WHERE bill_id = ?").arg(k.entry.listView),
                           {QString::fromLatin1(c.billNo)})
                    .toInt();
            EXPECT_EQ(listed, &k == kind ? 1 : 0) << k.entry.listView.toStdString();
        }
    }
}
