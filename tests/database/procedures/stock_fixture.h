// Fixture of the stock tests: three rooms, average and batch goods, a supplier and a customer, and a call helper
// that builds each line procedure's parameter list in the order the windows create it.
#pragma once
#include "database/accountsets/invariants.h"
#include "database/procedures/procedures.h"
#include "platform/db/decimal.h"
#include "platform/db/procs.h"
#include "tests/support/support.h"
#include "tests/support/seeding.h"

#include <QDate>
#include <QSqlRecord>
#include <optional>

// Makes gtest print a QString as quoted text in failure messages.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace stocktest {

// Each list is built once and returned by reference. Five procedures have their own order and
// every other name falls to standard. jxc_spzbd1 inserts @roomout_id, and jxc_dbd has it but no
// @dwbh. The till sale takes @pos_id and @pos_mac in place of @input_date. The stocktake takes
// counted and book quantities in place of @shuliang and @jj. The adjustment has no room, customer,
// batch or costing method, and adds @piwen_id and @tjq_unit_price.
inline const QStringList &paramNames(const QString &proc)
{
    static const QStringList standard = {"@bill_id", "@kfbm", "@dwbh", "@jsr", "@user_id", "@note", "@zhaiyao",
                                         "@input_date", "@ycl", "@shuliang", "@jj", "@unit", "@pcbh", "@cbhsfs",
                                         "@flag1", "@current_num"};
    static const QStringList zbd = {"@bill_id", "@kfbm", "@roomout_id", "@dwbh", "@jsr", "@user_id", "@note",
                                    "@zhaiyao", "@input_date", "@ycl", "@shuliang", "@jj", "@unit", "@pcbh",
                                    "@cbhsfs", "@flag1", "@current_num"};
    static const QStringList dbd = {"@bill_id", "@kfbm", "@roomout_id", "@jsr", "@user_id", "@note", "@zhaiyao",
                                    "@input_date", "@ycl", "@shuliang", "@jj", "@unit", "@pcbh", "@cbhsfs", "@flag1",
                                    "@current_num"};
    static const QStringList client = {"@bill_id", "@kfbm", "@dwbh", "@jsr", "@user_id", "@note", "@zhaiyao",
                                       "@pos_id", "@pos_mac", "@ycl", "@shuliang", "@jj", "@unit", "@pcbh", "@cbhsfs",
                                       "@flag1", "@current_num"};
    static const QStringList pd = {"@bill_id", "@kfbm", "@dwbh", "@jsr", "@user_id", "@note", "@zhaiyao",
                                   "@input_date", "@ycl", "@sp_shuliang", "@dn_shuliang", "@unit", "@pcbh", "@cbhsfs",
                                   "@flag1", "@current_num"};
    static const QStringList tj = {"@bill_id", "@piwen_id", "@jsr", "@user_id", "@note", "@zhaiyao", "@input_date",
                                   "@ycl", "@shuliang", "@jj", "@tjq_unit_price", "@unit", "@flag1", "@current_num"};
    if (proc == "jxc_spzbd1")
        return zbd;
    if (proc == "jxc_dbd")
        return dbd;
    if (proc == "jxc_spls_client")
        return client;
    if (proc == "jxc_sppd1")
        return pd;
    if (proc == "jxc_sptj")
        return tj;
    return standard;
}

// Calls a procedure with the given values (others empty); returns the error code, "" on success.
inline QString callLine(const QSqlDatabase &c, const QString &proc, const QVariantMap &values, QString *text = nullptr)
{
    // The list a window builds: the names in the order written here, each of the kind the procedure declares.
    const db::ProcParams declared = db::ProcCall::of(proc).params();
    db::ProcParams p;
    for (const QString &n : paramNames(proc)) {
        // A name the procedure does not declare is still bound, as text.
        const int i = declared.indexOf(n);
        const db::ParamKind kind = i < 0 ? db::ParamKind::Text : declared.at(i).kind;
        // @current_num is bound as an output; its value is never read back.
        if (n == "@current_num")
            p.add(n, kind, db::ParamDir::Out, 50, -1);
        else
            p.add(n, kind, db::ParamDir::In, 50, values.value(n, QString()));
    }
    try {
        const vextest::Seeding seeding(c);
        db::callProc(c, proc, p);
        return QString();
    } catch (const db::Error &e) {
        // Setting VEX_STOCK_TRACE logs the code and text of each refused call.
        if (qEnvironmentVariableIsSet("VEX_STOCK_TRACE"))
            qWarning("%s: %s %s", qPrintable(proc), qPrintable(e.code()), qPrintable(e.text()));
        // Text is written only when the call fails; on success the caller's string is left as it
        // was.
        if (text)
            *text = e.text();
        return e.code();
    }
}

inline QString year() { return QString::number(QDate::currentDate().year()); }
// Month and day are not zero-padded, so day(3, 1) gives "<current year>-3-1 10:00:00".
inline QString day(int month, int d) { return QStringLiteral("%1-%2-%3 10:00:00").arg(year()).arg(month).arg(d); }

// Every value of a few tables as sorted text lines, numbers in their exact form.
inline QStringList dump(const QSqlDatabase &c, const QStringList &tables)
{
    // Each row becomes "table:col=val|col=val". Sorting makes the comparison independent of row
    // order and table scan order.
    QStringList out;
    for (const QString &t : tables) {
        QSqlQuery q = db::exec(c, QStringLiteral("SELECT * FROM ") + t);
        while (q.next()) {
            QStringList cells;
            const QSqlRecord r = q.record();
            for (int i = 0; i < r.count(); ++i) {
                const QVariant v = q.value(i);
                const QString s = v.toString();
                const auto d = db::Decimal::parse(s);
                // NULL is tested first because its text is empty and would look like an empty
                // string. Text that parses as a Decimal is written back through Decimal::toString.
                cells << r.fieldName(i) + '=' + (v.isNull() ? QStringLiteral("∅") : d ? d->toString() : s);
            }
            out << t + ':' + cells.join('|');
        }
    }
    out.sort();
    return out;
}

// These are the tables the tests snapshot; callers add store_bill and material_list where a
// refusal must leave those too.
inline const QStringList &stockTables()
{
    static const QStringList t = {"material_list_room", "store_move", "store_bill_list", "store_bill_list_pchz",
                                  "pd_bill_list", "pd_bill_list_pchz", "tj_bill_list"};
    return t;
}

inline QStringList goodsTotals(const QSqlDatabase &c)
{
    return dump(c, {QStringLiteral("material_list")});
}

class StockTest : public ::testing::Test {
public:
    // The cases call the stock procedures and the ledger directly, each on rows of their own.
    std::optional<vextest::Seeding> seeding_;
    // One test calls SetUp again in a loop, and each call replaces the account set and reseeds it.
    // Rooms K1 to K3 are created, along with S1 (flag 1) and C1 (flag 2). Each goods gets
    // avg_price equal to its jj, no stock, and the degrees '-1.00' and '-0.50'.
    void SetUp() override
    {
        procedures::registerAll();
        set_ = std::make_unique<vextest::AccountSet>();
        seeding_.emplace(db());
        const QSqlDatabase c = db();
        for (const char *r : {"K1", "K2", "K3"})
            vextest::seed(c, "INSERT INTO storeroom (room_id, room_name) VALUES (?, ?)", {QString(r), QString(r)});
        vextest::seed(c, "INSERT INTO provider (provider_id, flag, provider_name) VALUES ('S1', '1', 'supplier')");
        vextest::seed(c, "INSERT INTO provider (provider_id, flag, provider_name) VALUES ('C1', '2', 'customer')");
        // A1, A2 moving average; B1 per batch.
        for (auto [id, m, jj] : {std::tuple{"A1", "0", 10}, std::tuple{"A2", "2", 4}, std::tuple{"B1", "1", 5}})
            vextest::seed(c, "INSERT INTO material_list (material_id, material_name, material_unit, cbhsfs, jj, avg_price, "
                             "current_num, p_qjds, p_zjds) VALUES (?, ?, 'pc', ?, ?, ?, 0, '-1.00', '-0.50')",
                          {QString(id), QString(id), QString(m), jj, jj});
    }
    QSqlDatabase db() const { return set_->db(); }

    QString post(const QString &proc, const QString &bill, const QString &room, const QString &goods,
                 const QString &qty, const QString &price, const QString &pcbh = QString(),
                 const QString &date = QString(), QString *text = nullptr)
    {
        // Flag "0" posts a new line; an empty date becomes day(3, 1).
        return callLine(db(), proc, base(proc, bill, room, goods, qty, price, pcbh, date, "0"), text);
    }
    QString reverse(const QString &proc, const QString &bill, const QString &goods, const QString &qty,
                    const QString &pcbh = QString(), QString *text = nullptr)
    {
        // Flag "1" reverses the line; room and price stay empty.
        return callLine(db(), proc, base(proc, bill, QString(), goods, qty, QString(), pcbh, QString(), "1"), text);
    }
    static QVariantMap base(const QString &proc, const QString &bill, const QString &room, const QString &goods,
                            const QString &qty, const QString &price, const QString &pcbh, const QString &date,
                            const QString &flag)
    {
        QVariantMap v{{"@bill_id", bill}, {"@kfbm", room}, {"@ycl", goods}, {"@shuliang", qty}, {"@jj", price},
                      {"@pcbh", pcbh}, {"@flag1", flag}, {"@input_date", date.isEmpty() ? day(3, 1) : date},
                      {"@jsr", "op"}, {"@user_id", "admin"}};
        // Purchase receipts and returns name supplier S1, and every other procedure given @dwbh
        // names customer C1.
        const bool supplier = proc == "jxc_cgrk1" || proc == "jxc_cgth1";
        if (proc == "jxc_spzbd1") {
            v["@dwbh"] = "S1";
            v["@roomout_id"] = "C1";
        } else if (proc == "jxc_dbd") {
            // The transfer's other room is K3 when the line's room is K2, and K2 for any other
            // room.
            v["@roomout_id"] = room == "K2" ? "K3" : "K2";
        } else if (proc != "jxc_spnbly1" && proc != "jxc_spnbtl1") {
            v["@dwbh"] = supplier ? "S1" : "C1";
        }
        if (flag == "1")
            v["@kfbm"] = QString();
        return v;
    }
    // Stocktake: counted and book quantities.
    QString count(const QString &bill, const QString &room, const QString &goods, const QString &sp, const QString &dn,
                  const QString &flag = "0", const QString &pcbh = QString())
    {
        // This goes straight to callLine rather than through base, so @jsr, @user_id and @dwbh are
        // sent empty and the date is fixed at day(3, 5).
        return callLine(db(), "jxc_sppd1",
                        {{"@bill_id", bill}, {"@kfbm", room}, {"@ycl", goods}, {"@sp_shuliang", sp},
                         {"@dn_shuliang", dn}, {"@flag1", flag}, {"@pcbh", pcbh}, {"@input_date", day(3, 5)}});
    }
    QString adjust(const QString &bill, const QString &goods, const QString &qty, const QString &price,
                   const QString &flag = "0")
    {
        // The adjustment names no room and is dated day(3, 6).
        return callLine(db(), "jxc_sptj",
                        {{"@bill_id", bill}, {"@ycl", goods}, {"@shuliang", qty}, {"@jj", price}, {"@flag1", flag},
                         {"@input_date", day(3, 6)}});
    }
    db::Decimal value(const QString &sql, const QVariantList &params = {}) const
    {
        return db::Decimal::fromVariant(db::scalar(db(), sql, params));
    }
    // Returns the Decimal's text, e.g. "30.91", so expectations compare exact strings.
    QString num(const QString &sql, const QVariantList &params = {}) const { return value(sql, params).toString(); }
    void expectConsistent(const char *where)
    {
        const QStringList problems = accountsets::checkInvariants(db());
        // The check is not fatal: each problem is listed under the where label and the test goes
        // on.
        EXPECT_TRUE(problems.isEmpty()) << where << ":\n" << problems.join('\n').toStdString();
    }

    // Owns the account set behind db(). It is public because the process tests read its spec and
    // open other sessions on it.
    std::unique_ptr<vextest::AccountSet> set_;
};

} // namespace stocktest
