// The list of a bill window over a year of bills, as a clerk reads it (零售业务 › 商品零售出库, 查询 over the year,
// then PgDn, Ctrl+End), while another workstation changes the bills: the list keeps every bill still in the year,
// each once, and never paints a row that is not there.
#include "tests/bills/bills_fixture.h"
#include "tests/support/main_window.h"
#include "tests/support/seeding.h"

#include <QElapsedTimer>
#include <QScrollBar>
#include <optional>

using namespace billtest;

namespace {

constexpr int kBills = 2000;

// The time of the i-th bill of the year: one an hour from 1 January, 09:00.
QDateTime timeOf(int i)
{
    return QDateTime(QDate(2026, 1, 1), QTime(9, 0)).addSecs(qint64(i) * 3600);
}

QString stamp(const QDateTime &t)
{
    return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString billNo(int i)
{
    return QStringLiteral("L_4_%1").arg(i, 4, 10, QLatin1Char('0'));
}

class BillList : public vextest::MainWindowTestOn<BillsTest> {
protected:
    void SetUp() override
    {
        MainWindowTestOn<BillsTest>::SetUp();
        db::Transaction tx(db());
        vextest::Seeding seeding(db());
        db::Query q(db(), "INSERT INTO store_bill (bill_id, flag, kclx, room_id, provide_id, handle_man, user_id, "
                          "input_date, total_money, jzflag, jzbfje, wjzbfje) VALUES (?, '4', 'LS', 'K1', 'C1', '店员', "
                          "'admin', ?, 1, '1', 0, 0)");
        for (int i = 0; i < kBills; ++i) {
            q.add(billNo(i)).add(stamp(timeOf(i)));
            q.exec();
        }
        tx.commit();
        other_ = set_->openAnother(QStringLiteral("other"));
        grantAll(QStringLiteral("admin"));
        main_ = logIn();
    }

    // The retail-sale window opened from its menu, its list queried over the year and counted; body drives it.
    void withList(const std::function<void(bills::BillWindow *, grid::DataGrid *)> &body)
    {
        bool opened = false;
        script().modal([&](QDialog *d) {
            auto *w = dynamic_cast<bills::BillWindow *>(d);
            ASSERT_NE(w, nullptr) << d->metaObject()->className();
            opened = true;
            body(w, w->DBGridEh5);
            d->reject();
        });
        vextest::chooseMenu(main_, {QStringLiteral("零售业务"), QStringLiteral("商品零售出库")});
        EXPECT_TRUE(opened);
    }
    // 查询 over the year: the list paints its first rows and counts the bills.
    static void query(bills::BillWindow *w, grid::DataGrid *list)
    {
        w->PeriodBox->setPeriod({QDateTime(QDate(2026, 1, 1), QTime(0, 0)),
                                 QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59))});
        vextest::click(w->BitBtn_query);
        for (int i = 0; i < 20 && (list->footerText(1).isEmpty() || !list->dataset()->isCounted()); ++i)
            QApplication::processEvents();
        ASSERT_EQ(list->footerText(1), QString::number(kBills));
        ASSERT_FALSE(list->dataset()->isFetchedAll());
        list->view()->setFocus();
    }
    static void settle()
    {
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
    }
    // PgDn until the last row is current.
    static void pageToTheEnd(grid::DataGrid *list)
    {
        QTableView *view = list->view();
        for (int i = 0; i < kBills && list->currentRow() < view->model()->rowCount() - 1; ++i) {
            QTest::keyClick(view, Qt::Key_PageDown);
            settle();
        }
    }
    // The first and last rows the view shows.
    static std::pair<int, int> shownRows(grid::DataGrid *list)
    {
        QTableView *view = list->view();
        const int bottom = view->rowAt(view->viewport()->height() - 1);
        return {view->rowAt(0), bottom >= 0 ? bottom : view->model()->rowCount() - 1};
    }

    QSqlDatabase other_;
    TForm_Main *main_ = nullptr;
};

} // namespace

// Another workstation gives one bill another time while the list is open: on the page the list reads next, on a page
// not read yet or moved into one read already. The list keeps the bill, once, with its new time, and the count and
// the sum stay those of the year; a bill moved out of the year leaves it.
TEST_F(BillList, ABillGivenAnotherTimeStaysInTheListOnce)
{
    const auto ctrlEnd = [](grid::DataGrid *list) { QTest::keyClick(list->view(), Qt::Key_End, Qt::ControlModifier); };
    const struct {
        const char *what;
        int bill;
        QString time;
        std::function<void(grid::DataGrid *)> move;
        int listed;
    } cases[] = {
        {"a second later, on the last page", 1900, stamp(timeOf(1900).addSecs(1)), ctrlEnd, kBills},
        {"the date alone, on the last page", 1901, timeOf(1901).date().toString(Qt::ISODate), ctrlEnd, kBills},
        {"from the last page to an earlier one not read", 1950, stamp(timeOf(600).addSecs(1)), ctrlEnd, kBills},
        {"from a page not read into the last page", 600, stamp(timeOf(1950).addSecs(1)), ctrlEnd, kBills},
        {"from a page not read to a later one", 300, stamp(timeOf(1000).addSecs(1)), pageToTheEnd, kBills},
        {"from a page not read to an earlier one", 1000, stamp(timeOf(300).addSecs(1)), pageToTheEnd, kBills},
        {"from a page not read into the page read", 1000, stamp(timeOf(10).addSecs(1)), pageToTheEnd, kBills},
        {"out of the year", 1000, QStringLiteral("2025-12-31 10:00:00"), pageToTheEnd, kBills - 1},
    };
    withList([&](bills::BillWindow *w, grid::DataGrid *list) {
        QTableView *view = list->view();
        for (const auto &c : cases) {
            SCOPED_TRACE(c.what);
            query(w, list);
            if (HasFatalFailure())
                return;
            vextest::seed(other_, "UPDATE store_bill SET input_date = ? WHERE bill_id = ?", {c.time, billNo(c.bill)});
            c.move(list);
            settle();
            EXPECT_EQ(view->model()->rowCount(), c.listed);
            EXPECT_EQ(list->footerText(1), QString::number(c.listed));
            EXPECT_EQ(list->footerText(2), QString::number(c.listed));
            EXPECT_EQ(list->currentText(QStringLiteral("bill_id")), list->cellText(view->model()->rowCount() - 1, 0));
            // Every bill of the year once, the one changed with its new time.
            QStringList shown;
            QString changedTime;
            for (int r = 0; r < view->model()->rowCount(); ++r) {
                shown << list->cellText(r, 0);
                if (shown.back() == billNo(c.bill))
                    changedTime = list->cellText(r, 7);
            }
            settle();
            EXPECT_EQ(view->model()->rowCount(), c.listed);
            EXPECT_EQ(list->footerText(1), QString::number(c.listed));
            EXPECT_EQ(QSet<QString>(shown.begin(), shown.end()).size(), c.listed);
            for (int i = 0; i < kBills; ++i)
                if (i != c.bill || c.listed == kBills) {
                    EXPECT_TRUE(shown.contains(billNo(i))) << billNo(i).toStdString() << " left out";
                }
            if (c.listed == kBills) {
                EXPECT_TRUE(changedTime.startsWith(c.time.left(10))) << changedTime.toStdString();
            } else {
                EXPECT_FALSE(shown.contains(billNo(c.bill)));
            }
            vextest::seed(other_, "UPDATE store_bill SET input_date = ? WHERE bill_id = ?",
                          {stamp(timeOf(c.bill)), billNo(c.bill)});
        }
    });
}

// Another workstation deletes bills on pages not read yet: PgDn and Ctrl+End paint only bills that are there, the
// count already without them, before anything else runs.
TEST_F(BillList, PagingPaintsNoRowOfABillDeleted)
{
    withList([&](bills::BillWindow *w, grid::DataGrid *list) {
        QTableView *view = list->view();
        query(w, list);
        if (HasFatalFailure())
            return;
        vextest::seed(other_, "DELETE FROM store_bill WHERE bill_id IN (?, ?, ?, ?, ?, ?)",
                      {billNo(300), billNo(301), billNo(1996), billNo(1997), billNo(1998), billNo(1999)});
        const int left = kBills - 6;
        // One screen as it is painted, before the event loop turns again.
        const auto checkPainted = [&](const char *move) {
            SCOPED_TRACE(move);
            view->viewport()->grab();
            const auto [top, bottom] = shownRows(list);
            for (int r = top; r <= bottom; ++r)
                ASSERT_FALSE(list->cellText(r, 0).isEmpty()) << "row " << r << " is blank";
            EXPECT_EQ(list->footerText(1), QString::number(view->model()->rowCount()));
        };
        while (shownRows(list).second < 400) {
            QTest::keyClick(view, Qt::Key_PageDown);
            checkPainted("PgDn");
            if (HasFatalFailure())
                return;
        }
        QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
        checkPainted("Ctrl+End");
        EXPECT_EQ(list->currentText(QStringLiteral("bill_id")), billNo(1995));
        EXPECT_EQ(list->cellText(view->model()->rowCount() - 1, 0), billNo(1995));
        settle();
        EXPECT_EQ(view->model()->rowCount(), left);
        EXPECT_EQ(list->footerText(1), QString::number(left));
    });
}

namespace {

// Runs the event loop until done() holds (at most a minute, a guard, not a timing).
bool turnUntil(const std::function<bool()> &done)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < 60000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// The bills the list holds as 导出 and a print walk them: their number and the sum of their 总金额.
std::pair<int, qlonglong> walked(grid::DataGrid *list)
{
    grid::Dataset *ds = list->dataset();
    const int money = ds->fieldIndex(QStringLiteral("total_money"));
    int n = 0;
    qlonglong sum = 0;
    for (; ds->hasRecord(n); ++n)
        sum += ds->value(n, money).toLongLong();
    return {n, sum};
}

} // namespace

// Another workstation adds bills between 查询 and the count, and later adds more and deletes a bill the list has not
// read yet: the footer's count and its 总金额 are always those of one moment, the bills the list then walks as 导出
// and a print do, and the walk leaves the footer as it was.
TEST_F(BillList, TheFootersCountAndSumDescribeTheSameBills)
{
    // Bills of 2,000 each, half an hour after the bills of the year from the first on.
    int added = 0;
    const auto addBills = [&](int n) {
        vextest::Seeding seeding(other_);
        db::Transaction tx(other_);
        db::Query q(other_, "INSERT INTO store_bill (bill_id, flag, kclx, room_id, provide_id, handle_man, user_id, "
                            "input_date, total_money, jzflag, jzbfje, wjzbfje) VALUES (?, '4', 'LS', 'K1', 'C1', "
                            "'店员', 'admin', ?, 2000, '1', 0, 0)");
        for (int i = 0; i < n; ++i, ++added) {
            q.add(QStringLiteral("A_4_%1").arg(added, 4, 10, QLatin1Char('0'))).add(stamp(timeOf(added).addSecs(1800)));
            q.exec();
        }
        tx.commit();
    };
    withList([&](bills::BillWindow *w, grid::DataGrid *list) {
        grid::Dataset *ds = list->dataset();
        const auto footers = [list] {
            return std::pair<QString, QString>{list->shownFooterText(1), list->shownFooterText(2)};
        };
        const auto shown = [&] { return !footers().first.isEmpty() && !footers().second.isEmpty(); };
        w->PeriodBox->setPeriod({QDateTime(QDate(2026, 1, 1), QTime(0, 0)),
                                 QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59))});
        vextest::click(w->BitBtn_query);
        addBills(1000);
        ASSERT_TRUE(turnUntil(shown));
        EXPECT_EQ(footers(), (std::pair<QString, QString>{"3000", "2002000"}));
        ASSERT_FALSE(ds->isFetchedAll());

        // More bills, and a bill of the last page deleted: Ctrl+End finds it gone, and the count and the sum are read
        // again together.
        addBills(500);
        vextest::seed(other_, "DELETE FROM store_bill WHERE bill_id = ?", {billNo(1990)});
        list->view()->setFocus();
        QTest::keyClick(list->view(), Qt::Key_End, Qt::ControlModifier);
        settle();
        ASSERT_TRUE(turnUntil(shown));
        const auto before = footers();
        EXPECT_EQ(before, (std::pair<QString, QString>{"3499", "3001999"}));
        const auto [bills, sum] = walked(list);
        EXPECT_EQ(QString::number(bills), before.first);
        EXPECT_EQ(QString::number(sum), before.second);
        EXPECT_EQ(footers(), before);
    });
}

// Ctrl+End pressed just after 查询, while the bills are being counted: the window takes the key at once and goes to
// the last bill once they are counted; meanwhile it paints, and the footer shows nothing it has not counted. On
// PostgreSQL another workstation holds the bills locked for a while, so the count is still being read while the
// window turns.
TEST_F(BillList, CtrlEndWhileTheBillsAreCountedGoesToTheLastBillOnceCounted)
{
    withList([&](bills::BillWindow *w, grid::DataGrid *list) {
        grid::Dataset *ds = list->dataset();
        QTableView *view = list->view();
        const bool postgres = db::engineOf(other_) == db::Engine::PostgreSQL;
        std::optional<vextest::Seeding> seeding;
        std::optional<db::Transaction> hold;
        w->PeriodBox->setPeriod({QDateTime(QDate(2026, 1, 1), QTime(0, 0)),
                                 QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59))});
        vextest::click(w->BitBtn_query);
        if (postgres) {
            seeding.emplace(other_);
            hold.emplace(other_);
            db::exec(other_, "LOCK TABLE store_bill IN ACCESS EXCLUSIVE MODE");
        }
        view->setFocus();
        QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
        ASSERT_TRUE(ds->isCounting());
        const auto waiting = [&] {
            // Not counted yet: the key waits, the rows read stay shown, the footer shows no count.
            EXPECT_EQ(list->currentText(QStringLiteral("bill_id")), billNo(0));
            view->viewport()->grab();
            EXPECT_EQ(list->cellText(shownRows(list).first, 0), billNo(0));
            EXPECT_EQ(list->shownFooterText(1), "");
            EXPECT_EQ(list->shownFooterText(2), "");
        };
        waiting();
        if (postgres) {
            settle();
            EXPECT_TRUE(ds->isCounting());
            waiting();
            hold.reset();
            seeding.reset();
        }
        ASSERT_TRUE(turnUntil([&] { return ds->isCounted() && !list->shownFooterText(2).isEmpty(); }));
        settle();
        EXPECT_EQ(list->currentText(QStringLiteral("bill_id")), billNo(kBills - 1));
        EXPECT_EQ(list->cellText(shownRows(list).second, 0), billNo(kBills - 1));
        EXPECT_EQ(list->shownFooterText(1), QString::number(kBills));
        EXPECT_EQ(list->shownFooterText(2), QString::number(kBills));
        EXPECT_FALSE(ds->isFetchedAll());
    });
}

// The list's footers asked as a print or a report over it asks them (the count of bills and their 总金额), just after
// Ctrl+End, while the bills are being counted: they wait for that count with the window's event loop turning (a call
// queued before them is delivered before they answer), give the bills counted, and Ctrl+End still goes to the last
// bill.
TEST_F(BillList, FootersAskedWhileTheBillsAreCountedWaitForTheCountAndCtrlEndIsKept)
{
    withList([&](bills::BillWindow *w, grid::DataGrid *list) {
        grid::Dataset *ds = list->dataset();
        w->PeriodBox->setPeriod({QDateTime(QDate(2026, 1, 1), QTime(0, 0)),
                                 QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59))});
        vextest::click(w->BitBtn_query);
        list->view()->setFocus();
        QTest::keyClick(list->view(), Qt::Key_End, Qt::ControlModifier);
        ASSERT_TRUE(ds->isCounting());
        bool delivered = false;
        QMetaObject::invokeMethod(w, [&] { delivered = true; }, Qt::QueuedConnection);
        const QStringList footers{list->footerText(1), list->footerText(2)};
        EXPECT_TRUE(delivered) << "the event loop did not turn while they waited";
        EXPECT_EQ(footers, (QStringList{QString::number(kBills), QString::number(kBills)}));
        settle();
        EXPECT_EQ(list->currentText(QStringLiteral("bill_id")), billNo(kBills - 1));
        EXPECT_EQ(list->cellText(shownRows(list).second, 0), billNo(kBills - 1));
        EXPECT_FALSE(ds->isFetchedAll());
    });
}
