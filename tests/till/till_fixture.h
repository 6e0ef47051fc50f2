// Fixture of the till tests: a shop room with a cashier, goods with stock and barcodes, the till's login context,
// a program folder of its own (workstation file, receipt template), and helpers that drive the sale window.
#pragma once
#include "database/accountsets/localfiles.h"
#include "platform/db/procs.h"
#include "platform/grid/datagrid.h"
#include "platform/grid/dataset.h"
#include "platform/sys/sys.h"
#include "common/context.h"
#include "common/forms.h"
#include "tests/support/source_folder.h"
#include "tests/support/support.h"
#include "till/context.h"
#include "till/sale.h"
#include "till/settings.h"
#include "till/till.h"
#include "tests/support/seeding.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <memory>

// Lets googletest print `QString` values in assertion messages as quoted UTF-8 text.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace tilltest {

// The cashier's `factory_id` and the till's `RoomId` are both this room.
inline const QString kRoom = QStringLiteral("K1");
inline const QString kCashier = QStringLiteral("2001");
// The workstation's MAC address as the till context carries it.
inline const QString kMac = QStringLiteral("AA-BB-CC-DD-EE-01");

// Each till test gets a freshly seeded account set: two shop rooms, two users, three goods with K1
// stock, and `Form_Main` and `till::Till` pointing at `ctx_`. `SetUp` must run `DbTest::SetUp`
// before seeding, because every seed goes through `db()`. `TearDown` undoes `SetUp` in reverse
// order.
class TillTest : public vextest::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // Must come before any sale window opens, since the windows reach one another through the
        // registry.
        till::registerForms(); // the till's windows open one another through the registry
        folder_ = std::make_unique<vextest::ProgramFolder>();
        // The receipt template is copied into the test's own program folder under `printtable/`;
        // the copy's result is not checked.
        QDir().mkpath(folder_->file(QStringLiteral("printtable")));
        QFile::copy(vextest::sourceFolder() + QStringLiteral("/printtable/ceshi.frf"),
                    folder_->file(QStringLiteral("printtable/ceshi.frf")));
        const QSqlDatabase c = db();
        vextest::seed(c, "UPDATE factory_info SET factory_id = 'F1', factory_name = '明视眼镜公司'");
        vextest::seed(c, "INSERT INTO storetype (lxbh, lxmc) VALUES ('02', '门店')");
        vextest::seed(c, "INSERT INTO storeroom (room_id, room_name, lxbh) VALUES ('K1', '西湖店', '02')");
        vextest::seed(c, "INSERT INTO storeroom (room_id, room_name, lxbh) VALUES ('K2', '武林店', '02')");
        vextest::seed(c, "INSERT INTO provider (provider_id, flag, provider_name) VALUES ('S1', '1', '明光供应')");
        // Cashier 2001 sells in K1 and user 3001 belongs to K2; both passwords are the MD5 hex of
        // "123".
        vextest::seed(c, "INSERT INTO sys_user (factory_id, user_id, user_name, password) VALUES (?, ?, ?, ?)",
                      {kRoom, kCashier, QStringLiteral("王芳"), sys::MD5Hex(QStringLiteral("123"))});
        vextest::seed(c, "INSERT INTO sys_user (factory_id, user_id, user_name, password) VALUES (?, ?, ?, ?)",
                      {QStringLiteral("K2"), QStringLiteral("3001"), QStringLiteral("刘洋"), sys::MD5Hex(QStringLiteral("123"))});
        // The fifth argument is the price and the sixth the barcode that `scan` types; for
        // example, B1 is priced 2.5 with barcode 690002.
        goods("A1", "镜布", "JB-1", "块", "10", "690001");
        goods("B1", "眼镜盒", "HZ-2", "个", "2.5", "690002");
        goods("C1", "太阳镜", "TY-3", "副", "199", "690003");
        // Only K1 gets stock, through the `jxc_cgrk1` procedure; C1 has a single unit.
        stock("A1", "20");
        stock("B1", "10");
        stock("C1", "1");
        ctx_.DateFormatSettings = TFormatSettings::standard();
        ctx_.RoomId = kRoom;
        ctx_.PosId = QStringLiteral("001");
        ctx_.MacAddress = kMac;
        ctx_.CurrentUserId = kCashier;
        ctx_.CurrentUserName = QStringLiteral("王芳");
        ctx_.FactoryId = QStringLiteral("F1");
        ctx_.FactoryName = QStringLiteral("明视眼镜公司");
        // Both globals point at this fixture's own `ctx_`, so they are valid only while the test
        // object lives.
        Form_Main = &ctx_;
        till::Till = &ctx_;
    }
    void TearDown() override
    {
        // `DM`'s copies of the two connections are dropped first, so `DM` no longer holds them
        // when they are closed by name.
        till::Till = nullptr;
        if (DM) {
            DM->ADOConnection = QSqlDatabase();
            DM->ADOConn_access = QSqlDatabase();
        }
        for (const QString &name : {TDM::connectionName(), TDM::accessConnectionName()})
            if (QSqlDatabase::contains(name))
                db::close(name);
        folder_.reset();
        forms::unregisterAll();
        // The base class is torn down last, after everything set up on top of it.
        DbTest::TearDown();
    }
    void goods(const char *id, const char *name, const char *no, const char *unit, const char *sj, const char *code)
    {
        // Cost-side columns are fixed at 1 and `current_num` at 0; stock comes only from
        // `stock()`.
        vextest::seed(db(),
                      "INSERT INTO material_list (material_id, material_name, material_no, material_unit, cbhsfs, jj, sj, "
                      "bzpfj, avg_price, current_num, tmcode) VALUES (?, ?, ?, ?, '0', 1, ?, 1, 1, 0, ?)",
                      {QString::fromUtf8(id), QString::fromUtf8(name), QString::fromUtf8(no), QString::fromUtf8(unit),
                       QString::fromUtf8(sj), QString::fromUtf8(code)});
    }
    void stock(const char *goods, const char *qty)
    {
        // The `Seeding` guard is held for the procedure call. For example, `stock("B1", "10")`
        // runs bill `OPEN_B1` for 10 units into K1 from provider S1.
        const vextest::Seeding seeding(db());
        db::ProcCall::of("jxc_cgrk1")
            .set("@bill_id", QStringLiteral("OPEN_") + QString::fromUtf8(goods))
            .set("@kfbm", kRoom)
            .set("@dwbh", "S1")
            .set("@jsr", "op")
            .set("@user_id", "admin")
            .set("@input_date", "2026-01-01 00:00:00")
            .set("@ycl", QString::fromUtf8(goods))
            .set("@shuliang", QString::fromUtf8(qty))
            .set("@jj", "1")
            .set("@flag1", "0")
            .run(db());
    }
    // The workstation settings that reach this test's account set.
    till::Settings reachable() const { return reaching(set_->spec()); }
    // The workstation settings that reach the set of spec, selling from room K1.
    static till::Settings reaching(const db::ConnectionSpec &spec)
    {
        // On SQLite the file's folder stands in for the server address and the file name without
        // suffix for the database; for example, "/tmp/a/set1.db" gives "/tmp/a" and "set1". A
        // server set fills host, port, user and database instead.
        till::Settings s;
        s.dbDriver = spec.driver;
        if (spec.isSqlite()) {
            s.serverIp = QFileInfo(spec.sqlitePath()).absolutePath();
            s.zhangtaoDb = QFileInfo(spec.sqlitePath()).completeBaseName();
        } else {
            s.serverIp = spec.host;
            s.dbPort = QString::number(spec.port);
            s.dbUser = spec.user;
            s.zhangtaoDb = spec.database;
        }
        s.zhangtaoName = QStringLiteral("测试帐套");
        s.roomId = kRoom;
        s.roomName = QStringLiteral("西湖店");
        s.posId = QStringLiteral("001");
        return s;
    }
    QSqlDatabase workstation()
    {
        // Opens the workstation file at `localfiles::workstationPath()` under the connection name
        // "ws_test".
        return localfiles::openWorkstation(QStringLiteral("ws_test"), localfiles::workstationPath());
    }

    // ---- Driving the sale window -------------------------------------------------------------------------------
    static void search(till::TForm_store_xs1 *w, const QString &text)
    {
        vextest::type(w->Edit_cl_name, text);
        vextest::click(w->Button4);
    }
    // Finds goods by a text, takes them and types a quantity; the line is not posted yet.
    static void take(till::TForm_store_xs1 *w, const QString &goods, const QString &qty)
    {
        search(w, goods);
        // The search results are located by `material_id`, so `goods` must be a goods id such as
        // "B1", not a name.
        ASSERT_TRUE(w->ADOQ2->locate(QStringLiteral("material_id"), goods)) << goods.toStdString();
        vextest::click(w->BitBtn3);
        vextest::type(w->Edit_cl_amount, qty);
    }
    // take, then the line posted.
    static void sell(till::TForm_store_xs1 *w, const QString &goods, const QString &qty)
    {
        take(w, goods, qty);
        vextest::click(w->BitBtn_Add);
    }
    // A scanner: the barcode typed into 商品名称, then Enter.
    static void scan(till::TForm_store_xs1 *w, const QString &barcode)
    {
        vextest::type(w->Edit_cl_name, barcode);
        // Return in the name field is what the sale window takes as a scan.
        QTest::keyClick(w->Edit_cl_name, Qt::Key_Return);
    }
    static void selectLine(till::TForm_store_xs1 *w, const QString &goods)
    {
        ASSERT_TRUE(w->ADOQ3->locate(QStringLiteral("material_id"), goods)) << goods.toStdString();
        // The grid's current row is moved to match the row the dataset located, so actions on the
        // selection act on that line.
        w->DBGridEh4->setCurrentRow(w->ADOQ3->currentRow());
    }
    static void pay(till::TForm_store_xs1 *w, const QString &tendered)
    {
        // Same order as a cashier: open settlement, type the amount tendered, then 确认.
        vextest::click(w->BitBtn_shenhe);
        vextest::type(w->Edit_sk, tendered);
        vextest::click(w->BitBtn_queding);
    }
    std::unique_ptr<till::TForm_store_xs1> saleWindow()
    {
        auto w = std::make_unique<till::TForm_store_xs1>();
        // Shown at once; the caller owns it, and it closes when the pointer is released.
        w->show();
        return w;
    }
    QVariant value(const QString &sql, const QVariantList &params = {}) const { return db::scalar(db(), sql, params); }
    QString stockOf(const QString &goods) const
    {
        // Only room K1 is summed. `COALESCE` makes goods with no stock row read "0" rather than an
        // empty value.
        return db::Decimal::fromVariant(
                   value("SELECT COALESCE(SUM(current_num), 0) FROM material_list_room WHERE room_id = 'K1' AND "
                         "material_id = ?",
                         {goods}))
            .toString();
    }

    // Referenced through `Form_Main` and `till::Till` by the windows under test.
    till::TTillContext ctx_;
    std::unique_ptr<vextest::ProgramFolder> folder_;
};

} // namespace tilltest
