// A long random sequence of posts and reversals of every kind across rooms and goods: afterwards every invariant
// holds, the recount of every goods changes nothing, and the stock rows rebuilt from nothing are identical.
#include "tests/database/procedures/stock_fixture.h"
#include "tests/support/seeding.h"

#include <QRandomGenerator>

namespace stocktest {
namespace {

struct ProcOf {
    const char *kclx, *proc;
};
const ProcOf kProcs[] = {{"RK", "jxc_cgrk1"},  {"TC", "jxc_cgth1"},   {"PF", "jxc_pfck1"},
                         {"LS", "jxc_spls1"},  {"LT", "jxc_spxsth1"}, {"LY", "jxc_spnbly1"},
                         {"TL", "jxc_spnbtl1"}, {"ZB", "jxc_spzbd1"}, {"DB", "jxc_dbd"}};

QString procOfKclx(const QString &kclx, const QString &flag)
{
    if (kclx == "LS" && flag == "4")
        return QStringLiteral("jxc_spls1");
    for (const ProcOf &p : kProcs)
        if (kclx == QLatin1String(p.kclx))
            return QString::fromLatin1(p.proc);
    return QString();
}

// withoutRowIds strips the leading "id=N|" cell from each material_list_room dump line and then
// sorts the list. Rows rebuilt from nothing get new ids and may come back in another order, but
// they still compare equal.
QStringList withoutRowIds(QStringList l)
{
    for (QString &s : l)
        if (s.startsWith("material_list_room:"))
            s.remove(QRegularExpression("^material_list_room:id=\\d+\\|"));
    l.sort();
    return l;
}

TEST_F(StockTest, RandomPostsAndReversalsKeepEveryInvariant)
{
    // The number of steps comes from VEX_STOCK_STEPS when that variable holds a positive integer;
    // otherwise it is 2500.
    const int steps = qEnvironmentVariableIntValue("VEX_STOCK_STEPS") > 0 ? qEnvironmentVariableIntValue("VEX_STOCK_STEPS")
                                                                          : 2500;
    // The seed is fixed, so every run replays the same sequence and the step number in a failure
    // message reproduces it.
    QRandomGenerator rng(20240611);
    const QStringList rooms = {"K1", "K2", "K3"}, goods = {"A1", "A2", "B1"};
    // An empty code means the call succeeded. The other codes are refusals that random input can
    // reach, such as E09 for stock that is too short.
    const QStringList allowed = {"", "E09", "E13", "E14", "E15", "E16", "E22", "E23"};
    const QString lastYear = QString::number(QDate::currentDate().year() - 1);
    // Draws an integer from 1 to maxWhole × scale and multiplies it by 10000 / scale raw units.
    // For example, decimals 1 with maxWhole 6 gives scale 10, so the draw runs from 1 to 60 steps
    // of 1000 raw units each.
    auto decimal = [&](int maxWhole, int decimals) {
        const int scale = decimals == 0 ? 1 : decimals == 1 ? 10 : 100;
        return db::Decimal::fromRaw(qint64(rng.bounded(1, maxWhole * scale + 1)) * (10000 / scale)).toString();
    };
    int done = 0;
    for (int i = 0; i < steps; ++i) {
        // How pick is split: below 30 is a receipt, 30–64 another line kind, 65–71 a stocktake,
        // 72–75 a price adjustment. From 76 up is a reversal: below 82 a line, below 94 a
        // stocktake row, otherwise an adjustment, each falling through when nothing is stored.
        const int pick = rng.bounded(100);
        const QString room = rooms.at(rng.bounded(3));
        const QString g = goods.at(rng.bounded(3));
        QString code, text;
        if (pick < 30) { // receipts keep stock coming
            // There are only 12 bill ids per room, so later receipts often land on a stored bill
            // and replace its line.
            const QString bill = QStringLiteral("RK-%1-%2").arg(room).arg(rng.bounded(12));
            const QString batch = g == "B1" && rng.bounded(2) ? QStringLiteral("L%1").arg(rng.bounded(4)) : QString();
            // One receipt in four is dated November of last year, so some stock predates the
            // current year.
            const QString date = rng.bounded(4) == 0 ? lastYear + "-11-20 08:00:00" : day(1 + rng.bounded(6), 10);
            code = post("jxc_cgrk1", bill, room, g, decimal(6, 1), decimal(30, 2), batch, date, &text);
        } else if (pick < 65) {
            // The draw starts at index 1, which skips entry 0, the receipt kind.
            const ProcOf &k = kProcs[1 + rng.bounded(int(std::size(kProcs)) - 1)];
            // One LS pick in six goes through the till procedure. Its bill id gets a trailing "c"
            // so that a later reversal can route it back to jxc_spls_client.
            const QString proc = rng.bounded(6) == 0 && QLatin1String(k.kclx) == "LS" ? QStringLiteral("jxc_spls_client")
                                                                                      : QString::fromLatin1(k.proc);
            const QString bill = QStringLiteral("%1-%2-%3").arg(QLatin1String(k.kclx), room).arg(rng.bounded(8))
                                 + (proc == "jxc_spls_client" ? "c" : "");
            QString batch;
            // A TC bill on B1 always names a batch. Other kinds name one only one time in three.
            if (g == "B1" && (QLatin1String(k.kclx) == "TC" || rng.bounded(3) == 0))
                batch = QStringLiteral("L%1").arg(rng.bounded(4));
            code = post(proc, bill, room, g, decimal(3, 1), decimal(40, 2), batch, day(2 + rng.bounded(5), 12), &text);
        } else if (pick < 72) {
            const QString bill = QStringLiteral("PD-%1-%2").arg(room).arg(rng.bounded(4));
            // The book quantity is zero one time in three, so some stocktakes count goods that
            // have no book stock.
            const QString book = rng.bounded(3) == 0 ? QStringLiteral("0") : decimal(5, 0);
            code = callLine(db(), "jxc_sppd1",
                            {{"@bill_id", bill}, {"@kfbm", room}, {"@ycl", g}, {"@sp_shuliang", decimal(5, 0)},
                             {"@dn_shuliang", book}, {"@flag1", "0"}, {"@input_date", day(4, 2)}},
                            &text);
        } else if (pick < 76) {
            code = adjust(QStringLiteral("TJ-%1").arg(rng.bounded(3)), g, "0", decimal(30, 2));
        } else {
            // Reverse a random line with the values a window passes (the row, or the goods' summary row).
            QSqlQuery q = db::exec(db(), "SELECT l.bill_id, l.material_id, l.pcbh, l.amount, b.kclx, b.flag FROM "
                                         "store_bill_list l JOIN store_bill b ON b.bill_id = l.bill_id "
                                         "ORDER BY l.bill_id, l.material_id, l.pcbh");
            // Each entry holds bill, goods, batch, quantity, kind and flag. The reversal below
            // reads them by these positions.
            QList<QStringList> lines;
            while (q.next())
                lines << QStringList{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                                     db::Decimal::fromVariant(q.value(3)).toString(), q.value(4).toString(),
                                     q.value(5).toString()};
            if (pick < 82 && !lines.isEmpty()) {
                const QStringList l = lines.at(rng.bounded(int(lines.size())));
                QString proc = procOfKclx(l.at(4), l.at(5));
                if (l.at(0).endsWith('c'))
                    proc = QStringLiteral("jxc_spls_client");
                QString qty = l.at(3), pcbh = l.at(2);
                // Reads the goods' summary-row quantity on the chosen bill. Half the time, if that
                // quantity is nonzero, the whole sum is reversed with an empty batch, as a window
                // does when it passes the summary row.
                const QString sum = db::Decimal::fromVariant(db::scalar(db(), "SELECT amount FROM store_bill_list_pchz "
                                                                             "WHERE bill_id = ? AND material_id = ?",
                                                                        {l.at(0), l.at(1)}))
                                        .toString();
                if (rng.bounded(2) && sum != "0") {
                    qty = sum;
                    pcbh.clear();
                }
                code = reverse(proc, l.at(0), l.at(1), qty, pcbh, &text);
            } else {
                // Only stocktake rows with a pending difference, or with a zero amount, are
                // offered for reversal.
                QSqlQuery p = db::exec(db(), "SELECT bill_id, material_id, pcbh, dspdsl, dsdnsl FROM pd_bill_list "
                                             "WHERE dspdsl <> 0 OR dsdnsl <> 0 OR amount = 0 ORDER BY 1, 2, 3");
                QList<QStringList> rows;
                while (p.next())
                    rows << QStringList{p.value(0).toString(), p.value(1).toString(), p.value(2).toString(),
                                        db::Decimal::fromVariant(p.value(3)).toString(),
                                        db::Decimal::fromVariant(p.value(4)).toString()};
                QSqlQuery t = db::exec(db(), "SELECT bill_id, material_id, amount FROM tj_bill_list ORDER BY 1, 2");
                QList<QStringList> adj;
                while (t.next())
                    adj << QStringList{t.value(0).toString(), t.value(1).toString(),
                                       db::Decimal::fromVariant(t.value(2)).toString()};
                if (pick < 94 && !rows.isEmpty()) {
                    const QStringList r = rows.at(rng.bounded(int(rows.size())));
                    // flag1 "1" reverses the row, passing its stored dspdsl and dsdnsl back as the
                    // quantities.
                    code = callLine(db(), "jxc_sppd1",
                                    {{"@bill_id", r.at(0)}, {"@ycl", r.at(1)}, {"@pcbh", ""}, {"@sp_shuliang", r.at(3)},
                                     {"@dn_shuliang", r.at(4)}, {"@flag1", "1"}},
                                    &text);
                } else if (!adj.isEmpty()) {
                    const QStringList r = adj.at(rng.bounded(int(adj.size())));
                    // Reverses the adjustment line with its stored amount and flag "1".
                    code = adjust(r.at(0), r.at(1), r.at(2), "", "1");
                }
            }
        }
        // code stays empty when no branch made a call, for example when there was nothing to
        // reverse. That case passes here and also counts in done.
        ASSERT_TRUE(allowed.contains(code)) << "step " << i << ": " << code.toStdString() << " " << text.toStdString();
        done += code.isEmpty();
        if (i % 500 == 499)
            expectConsistent("random");
    }
    // At least a third of the steps must have succeeded, so refusals cannot make up most of the
    // run.
    EXPECT_GT(done, steps / 3);
    expectConsistent("end");
    EXPECT_TRUE(accountsets::plannedRepairs(db()).isEmpty());

    // The recount of every goods is a no-op; rows rebuilt from the ledger alone are the same rows.
    const QStringList state = dump(db(), stockTables()) + goodsTotals(db());
    // Recounting every goods on consistent data must leave every stock row and total unchanged.
    ASSERT_TRUE(accountsets::repairStock(db()).complete());
    EXPECT_EQ(dump(db(), stockTables()) + goodsTotals(db()), state);
    // Wiping the stock rows and the goods totals forces repairStock to rebuild them from the
    // ledger and the bills alone. The rebuilt rows may differ from the originals only in their ids
    // and row order.
    vextest::seed(db(), "DELETE FROM material_list_room");
    vextest::seed(db(), "UPDATE material_list SET current_num = 0, avg_price = 0");
    ASSERT_TRUE(accountsets::repairStock(db()).complete());
    EXPECT_EQ(withoutRowIds(dump(db(), stockTables()) + goodsTotals(db())), withoutRowIds(state));
}

} // namespace
} // namespace stocktest
