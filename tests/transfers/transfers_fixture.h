// Fixture of the transfer tests: the optical fixture (rooms K1 and K2, a supplier with a lens and a frame variety,
// lens goods), stock received into K1 at a known cost, and helpers to open and fill the transfer windows.
#pragma once
#include "platform/grid/dataset.h"
#include "common/forms.h"
#include "tests/optical/optical_fixture.h"
#include "transfers/transfer_members.h"
#include "transfers/transfers.h"
#include "tests/support/seeding.h"

#include <QComboBox>
#include <memory>

namespace trtest {

using optest::A;
using optest::B;
using optest::F;

class TransferTest : public optest::FeatureTest<transfers::registerForms> {
protected:
    // Stock bought into K1: 5 of lens A at 20 and 4 of frame F at 50.
    void stockK1()
    {
        optical::LensGrid g(db(), optical::LensGridConfig::receipt(), key(QStringLiteral("W0")));
        g.generate();
        cell(g, "1.00", "s0050", "5/20");
        g.submit(header(), lens(), QStringLiteral("F1_1_900"), false);
        optical::GoodsList l(db(), optical::GoodsListConfig::receipt(), key(QStringLiteral("W0")));
        frameRow(l.key(), "4", "50");
        l.submit(header(), frame(), QStringLiteral("F1_1_901"), false);
    }
    void frameRow(const optical::WorkKey &k, const char *qty, const char *price)
    {
        vextest::seed(db(),
                      "INSERT INTO jjtypetmp (room_id, userid, winid, jjxh, kuangjia, kuangjiabh, sehao, shuliang, danjia) "
                      "VALUES (?, ?, ?, 'ab', '全框', '0', 'C1', ?, ?)",
                      {k.factory, k.user, k.window, qty, price});
    }
    // The header a transfer head gives: own room, other room, and for a transfer-in the transfer-out bill.
    // A stored older transfer-out (kind "6", DC) sent from one room to another with its lines (goods, quantity): the
    // source a transfer-in names.
    void sentOut(const QString &no, const QString &from, const QString &to,
                 const QList<std::pair<QString, int>> &lines = {})
    {
        sentBill(no, QStringLiteral("6"), QStringLiteral("DC"), from, to, lines);
    }
    static bills::BillHeader transferHeader(const QString &room, const QString &other, const QString &source = {})
    {
        bills::BillHeader h = header();
        h.roomId = room;
        h.roomName = room == QLatin1String("K1") ? QStringLiteral("总仓") : QStringLiteral("门店");
        h.otherRoomId = other;
        h.otherRoomName = other == QLatin1String("K1") ? QStringLiteral("总仓") : QStringLiteral("门店");
        h.sourceBill = source;
        return h;
    }
    // A lens grid window with class, variety and myopia chosen and a fresh grid.
    void lensReady(optical::LensGridWindow *w)
    {
        vextest::choose(w, "ComboBox_js", QString::fromUtf8("近视"));
        vextest::choose(w, "ComboBox_dl", QString::fromUtf8("01|镜片"));
        w->ComboBox_dlChange();
        vextest::choose(w, "ComboBox_xh", QString::fromUtf8("a1|超薄"));
        script().answer(true);
        vextest::click(w, "Button_create");
    }
    void setCell(optical::LensGridWindow *w, const char *sphere, const char *column, const QString &text)
    {
        const int r = w->ADOQ1->find("jsds", QLatin1String(sphere));
        ASSERT_GE(r, 0) << sphere;
        w->ADOQ1->setValue(r, QLatin1String(column), text);
        w->ADOQ1->postAll();
    }
    void listReady(optical::GoodsListWindow *w, const char *qty, const char *price)
    {
        vextest::choose(w, "ComboBox_dl", QString::fromUtf8("06|镜架"));
        w->ComboBox_dlChange();
        vextest::choose(w, "ComboBox_cp", QString::fromUtf8("3|金属架"));
        vextest::click(w, "Button_add");
        const int r = w->ADOQ1->currentRow();
        for (const auto &[f, v] : {std::pair{"jjxh", "ab"}, {"kuangjia", "全框"}, {"sehao", "C1"}, {"shuliang", qty},
                                   {"danjia", price}})
            w->ADOQ1->setValue(r, QLatin1String(f), QString::fromUtf8(v));
        w->ADOQ1->postAll();
    }
    // Stock value of a goods in a room.
    QString stockValue(const QString &room, const QString &goods)
    {
        return value("SELECT SUM(kc_money) FROM material_list_room WHERE room_id = ? AND material_id = ?", {room, goods});
    }
};

} // namespace trtest
