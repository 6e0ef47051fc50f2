// The shop of the till tests as a benchmark's fixture: set up when made, torn down when gone, with goods G0, G1, …
// in the till's room.
#pragma once
#include "tests/till/till_fixture.h"

namespace vexbench {

struct TillShop : tilltest::TillTest {
    TillShop() { SetUp(); }
    ~TillShop() override { TearDown(); }
    void TestBody() override {}
    // `count` goods, each with a barcode of `barcodeStem` and its number, and `stock` units of it in the room.
    void seedGoods(int count, const char *barcodeStem, const QString &stock)
    {
        for (int g = 0; g < count; ++g) {
            const QByteArray id = "G" + QByteArray::number(g);
            const QByteArray code = barcodeStem + QByteArray::number(g);
            goods(id.constData(), "货品", "X", "件", "3.5", code.constData());
            this->stock(id.constData(), stock.toUtf8().constData());
        }
    }
};

} // namespace vexbench
