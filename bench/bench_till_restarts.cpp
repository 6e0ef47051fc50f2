// Tills selling on a PostgreSQL server that restarts under them: eight sale windows, each on a connection of its own,
// add lines, settle and delete sales in turn while a thread restarts the server (stopped fast, started again) every
// two seconds. Every line, settlement and deletion the windows told is then compared with what is stored: a line told
// saved is stored once with its quantity, one told not saved is not stored; a settlement told saved is stored, one
// told failed is not; a deletion told done leaves nothing of the sale, one told failed leaves the sale as it was; the
// room's stock went down by what the stored lines sold. Outcomes told unknown may be either. The counters give the
// outcomes told and the differences found, which must be 0; each difference is written to the error output.
//
// The server is one of the run's own (tests/support/private_server.h), made from the programs in VEX_TEST_PG_BIN in a
// temporary folder and listening on the loopback only; the shared test server is never touched. The run is bounded:
// 12 restarts, and at most two minutes of selling.
#include "bench/window_bench.h"
#include "bills/bill_kind.h"
#include "tests/support/private_server.h"
#include "bench/till_shop.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QThread>
#include <atomic>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <thread>

namespace {

constexpr int Tills = 8;
constexpr int Restarts = 12;
constexpr int RestartGapMs = 2000;
constexpr qint64 MostMs = 120000;
constexpr int Goods = 6;
const QString kInitialStock = QStringLiteral("100000");

// What a window told of one action, by its boxes.
enum class Told { Saved, NotSaved, Unknown, Unclear };

const char *toldName(Told t)
{
    switch (t) {
    case Told::Saved:
        return "saved";
    case Told::NotSaved:
        return "not saved";
    case Told::Unknown:
        return "unknown";
    case Told::Unclear:
        return "unclear";
    }
    return "?";
}

// No box, or one saying it is saved, tells saved; the unknown outcome's text tells unknown; a failure, a lost or
// refused connection, a lock not had, or the note that the data was read again in place of the action tells that
// nothing was done.
Told toldBy(const QStringList &texts)
{
    if (texts.isEmpty())
        return Told::Saved;
    const QString all = texts.join(QLatin1Char('\n'));
    if (all.contains(QStringLiteral("无法确定是否已经保存")))
        return Told::Unknown;
    if (all.contains(QString::fromUtf8(db::kSavedNotShown)) || all.contains(QStringLiteral("删除成功")))
        return Told::Saved;
    for (const QString &failed :
         {QStringLiteral("没有保存"), QStringLiteral("没有完成"), QStringLiteral("没有成功"), QStringLiteral("失败"),
          QStringLiteral("数据正被其他工作站使用"), bills::kBillReadAgain, ui::kReadAgain,
          QStringLiteral("没有执行"), QStringLiteral("无法"), QStringLiteral("单据不存在")})
        if (all.contains(failed))
            return Told::NotSaved;
    return Told::Unclear;
}

struct LineTold {
    QString goods;
    QString qty;
    Told told;
};

struct Sale {
    int till = 0;
    QString billNo;
    QList<LineTold> lines;
    std::optional<Told> settled;
    std::optional<Told> deleted;
    QStringList settleTexts;
};

// The shop of the till tests on a server of the run's own.
struct Shop : vexbench::TillShop {
    void seedGoods() { TillShop::seedGoods(Goods, "69100", kInitialStock); }

    // The boxes said since the last call, and the script emptied.
    QStringList said()
    {
        const QStringList t = script().texts();
        script().clear();
        return t;
    }

    static void press(QAbstractButton *b)
    {
        if (b->isEnabled())
            b->click();
    }

    // One line of a goods not on the sale yet: found, taken, the quantity typed, 增加. Nothing when the search failed.
    void sellLine(till::TForm_store_xs1 *w, Sale &sale, QRandomGenerator &rnd)
    {
        QString goods;
        for (int tries = 0; tries < 20 && goods.isEmpty(); ++tries) {
            const QString g = QStringLiteral("G%1").arg(rnd.bounded(Goods));
            bool used = false;
            for (const LineTold &l : sale.lines)
                used = used || l.goods == g;
            if (!used)
                goods = g;
        }
        if (goods.isEmpty())
            return;
        search(w, goods);
        said();
        if (!w->ADOQ2->isOpen() || !w->ADOQ2->locate(QStringLiteral("material_id"), goods))
            return;
        press(w->BitBtn3);
        const QString qty = QString::number(1 + rnd.bounded(3));
        vextest::type(w->Edit_cl_amount, qty);
        said();
        press(w->BitBtn_Add);
        const QStringList t = said();
        if (sale.billNo.isEmpty())
            sale.billNo = w->Edit_billno->text().trimmed();
        else if (w->Edit_billno->text().trimmed() != sale.billNo) {
            ++numberChanges;
            std::fprintf(stderr, "till %d: the sale's number changed from %s to %s\n", sale.till,
                         qPrintable(sale.billNo), qPrintable(w->Edit_billno->text()));
        }
        sale.lines << LineTold{goods, qty, toldBy(t)};
    }

    void settle(till::TForm_store_xs1 *w, Sale &sale)
    {
        press(w->BitBtn_shenhe);
        if (w->Edit_sk->isEnabled())
            vextest::type(w->Edit_sk, QStringLiteral("100000"));
        said(); // what 收银 said is not the settlement's
        press(w->BitBtn_queding);
        sale.settleTexts = said();
        sale.settled = toldBy(sale.settleTexts);
    }

    void remove(till::TForm_store_xs1 *w, Sale &sale)
    {
        script().answer(true);
        press(w->BitBtn_del_all);
        sale.deleted = toldBy(said());
    }

    // Sales whose number changed under the window between two lines (each counts as a difference).
    int numberChanges = 0;

    // A connection of a till's own.
    QSqlDatabase tillConnection(int i) { return set_->openAnother(QStringLiteral("till_%1").arg(i)); }

    QSqlDatabase check()
    {
        QSqlDatabase c = db();
        for (int tries = 0; tries < 50; ++tries) {
            try {
                db::reconnectIfLost(c);
                db::scalar(c, QStringLiteral("SELECT 1"));
                return c;
            } catch (const db::Error &) {
                QThread::msleep(200);
            }
        }
        return c;
    }
};

void BM_TillsThroughRestarts(benchmark::State &state)
{
    vextest::PrivateServer server;
    if (!server.running()) {
        state.SkipWithError(server.whyNot().toStdString().c_str());
        return;
    }
    Shop shop;
    shop.seedGoods();
    std::vector<std::unique_ptr<till::TForm_store_xs1>> windows;
    for (int i = 0; i < Tills; ++i) {
        auto w = std::make_unique<till::TForm_store_xs1>();
        w->setConnection(shop.tillConnection(i));
        w->show();
        windows.push_back(std::move(w));
    }
    QList<Sale> sales;
    std::atomic<int> restarted{0};
    std::atomic<bool> restarting{true};
    int restartFailures = 0;

    for (auto _ : state) {
        std::thread restarter([&] {
            for (int i = 0; i < Restarts; ++i) {
                QThread::msleep(RestartGapMs);
                if (server.restart())
                    ++restarted;
                else
                    ++restartFailures;
            }
            restarting = false;
        });
        QRandomGenerator rnd(81);
        std::vector<Sale> open(Tills);
        std::vector<int> linesLeft(Tills, 0);
        QElapsedTimer clock;
        clock.start();
        int roundsAfter = 0;
        while (clock.elapsed() < MostMs && (restarting || roundsAfter++ < 3)) {
            for (int i = 0; i < Tills; ++i) {
                till::TForm_store_xs1 *w = windows[size_t(i)].get();
                Sale &sale = open[size_t(i)];
                if (linesLeft[size_t(i)] == 0 && sale.lines.isEmpty()) {
                    Shop::press(w->BitBtn_new);
                    shop.said();
                    sale = Sale{};
                    sale.till = i;
                    linesLeft[size_t(i)] = 1 + rnd.bounded(3);
                }
                if (linesLeft[size_t(i)] > 0) {
                    shop.sellLine(w, sale, rnd);
                    --linesLeft[size_t(i)];
                    continue;
                }
                if (rnd.bounded(6) == 0)
                    shop.remove(w, sale);
                else
                    shop.settle(w, sale);
                sales << sale;
                sale = Sale{};
            }
        }
        restarter.join();
        for (Sale &s : open)
            if (!s.lines.isEmpty())
                sales << s;
    }

    // What was told, against what is stored.
    const QSqlDatabase c = shop.check();
    int differences = shop.numberChanges;
    std::map<Told, int> lineTold, settleTold, deleteTold;
    std::map<QString, db::Decimal> sold;
    const auto differ = [&](const Sale &s, const QString &what) {
        ++differences;
        std::fprintf(stderr, "till %d, sale %s: %s\n", s.till, qPrintable(s.billNo), qPrintable(what));
    };
    for (const Sale &s : sales) {
        const QVariant header =
            db::scalar(c, QStringLiteral("SELECT COALESCE(TRIM(jzflag), '') FROM store_bill WHERE bill_id = ?"), {s.billNo});
        const bool deleted = s.deleted == Told::Saved;
        for (const LineTold &l : s.lines) {
            ++lineTold[l.told];
            const QVariant stored = db::scalar(
                c, QStringLiteral("SELECT SUM(amount) FROM store_bill_list WHERE bill_id = ? AND material_id = ?"),
                {s.billNo, l.goods});
            const QString amount = stored.isNull() ? QString() : db::fmtNum(stored);
            if (l.told == Told::Unclear)
                differ(s, QStringLiteral("line of %1 told unclearly").arg(l.goods));
            else if (deleted && !amount.isEmpty())
                differ(s, QStringLiteral("line of %1 stored (%2) after the sale was told deleted").arg(l.goods, amount));
            else if (!deleted && l.told == Told::Saved && amount != l.qty)
                differ(s, QStringLiteral("line of %1 told saved (%2), stored %3").arg(l.goods, l.qty, amount));
            else if (!deleted && l.told == Told::NotSaved && !amount.isEmpty())
                differ(s, QStringLiteral("line of %1 told not saved, stored %2").arg(l.goods, amount));
            else if (l.told == Told::Unknown && !amount.isEmpty() && amount != l.qty)
                differ(s, QStringLiteral("line of %1 told unknown (%2), stored %3").arg(l.goods, l.qty, amount));
        }
        if (s.settled) {
            ++settleTold[*s.settled];
            const bool stored = header.toString() == QLatin1String("1");
            if (*s.settled == Told::Unclear)
                differ(s, QStringLiteral("settlement told unclearly: ") + s.settleTexts.join(QLatin1Char('|')));
            else if (*s.settled == Told::Saved && !stored)
                differ(s, QStringLiteral("settlement told saved, not stored"));
            else if (*s.settled == Told::NotSaved && stored)
                differ(s, QStringLiteral("settlement told failed (%1), stored settled at %2")
                              .arg(s.settleTexts.join(QLatin1Char('|')),
                                   db::scalar(c, QStringLiteral("SELECT sh_date FROM store_bill WHERE bill_id = ?"),
                                              {s.billNo})
                                       .toString()));
        }
        if (s.deleted) {
            ++deleteTold[*s.deleted];
            if (*s.deleted == Told::Saved && header.isValid())
                differ(s, QStringLiteral("deletion told done, the sale is stored"));
            else if (*s.deleted == Told::NotSaved) {
                bool anyStored = false;
                for (const LineTold &l : s.lines)
                    anyStored = anyStored || l.told == Told::Saved;
                if (anyStored && !header.isValid())
                    differ(s, QStringLiteral("deletion told failed, the sale is gone"));
            }
        }
    }
    // The stock went down by what the stored sales sold.
    for (int g = 0; g < Goods; ++g) {
        const QString goods = QStringLiteral("G%1").arg(g);
        const db::Decimal left = db::Decimal::fromVariant(db::scalar(
            c, QStringLiteral("SELECT COALESCE(SUM(current_num), 0) FROM material_list_room WHERE room_id = ? AND "
                              "material_id = ?"),
            {tilltest::kRoom, goods}));
        const db::Decimal lines = db::Decimal::fromVariant(db::scalar(
            c, QStringLiteral("SELECT COALESCE(SUM(l.amount), 0) FROM store_bill_list l JOIN store_bill b ON "
                              "b.bill_id = l.bill_id WHERE b.flag = ? AND l.material_id = ?"),
            {bills::tillSale().flag, goods}));
        if (!(*db::Decimal::parse(kInitialStock) - lines == left)) {
            ++differences;
            std::fprintf(stderr, "goods %s: %s left, %s sold of %s\n", qPrintable(goods), qPrintable(left.toString()),
                         qPrintable(lines.toString()), qPrintable(kInitialStock));
        }
    }

    state.counters["restarts"] = restarted.load();
    state.counters["restart_failures"] = restartFailures;
    state.counters["sales"] = double(sales.size());
    for (Told t : {Told::Saved, Told::NotSaved, Told::Unknown, Told::Unclear}) {
        const std::string n = toldName(t);
        state.counters["lines " + n] = lineTold[t];
        state.counters["settles " + n] = settleTold[t];
        state.counters["deletions " + n] = deleteTold[t];
    }
    state.counters["differences"] = differences;
    windows.clear();
}

BENCHMARK(BM_TillsThroughRestarts)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace

int main(int argc, char **argv) { return vexbench::runWindowBenchmarks(argc, argv); }
