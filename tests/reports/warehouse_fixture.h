// The query window fixture with the warehouse side of the month added: an internal use and an internal return, a
// stocktake loss, a transfer from K1 to K2 and a price adjustment of A1 (value rows only), all in K1 in March.
#pragma once
#include "reports_fixture.h"

#include "reports/query_windows.h"
#include "stock/stock_bills.h"

namespace reporttest {

class WarehouseReportsTest : public ReportsTest {
protected:
    void SetUp() override
    {
        ReportsTest::SetUp();
        stock::registerForms();
        reports::registerForms();
        line("jxc_spnbly1", "L1", "K1", "", "2026-03-08 10:00:00", "A1", "4", "5");
        line("jxc_spnbtl1", "N1", "K1", "", "2026-03-09 10:00:00", "A1", "1", "5");
        // K1 holds 107 of A1 when the count is posted (the month's later rows included); 105 are counted, a loss of 2.
        db::ProcCall::of("jxc_sppd1")
            .set("@bill_id", "PD1")
            .set("@kfbm", "K1")
            .set("@dwbh", "")
            .set("@jsr", "E1")
            .set("@user_id", "admin")
            .set("@input_date", "2026-03-10 10:00:00")
            .set("@ycl", "A1")
            .set("@sp_shuliang", "105")
            .set("@dn_shuliang", "107")
            .set("@flag1", "0")
            .run(db());
        db::ProcCall::of("jxc_dbd")
            .set("@bill_id", "D1")
            .set("@kfbm", "K1")
            .set("@roomout_id", "K2")
            .set("@jsr", "E1")
            .set("@user_id", "admin")
            .set("@input_date", "2026-03-11 10:00:00")
            .set("@ycl", "A1")
            .set("@shuliang", "5")
            .set("@jj", "5")
            .set("@flag1", "0")
            .run(db());
        // A1 is revalued from 5 to 6: 94 in K1 and 11 in K2 gain 105 of value, and no quantity.
        db::ProcCall::of("jxc_sptj")
            .set("@bill_id", "J1")
            .set("@jsr", "E1")
            .set("@user_id", "admin")
            .set("@input_date", "2026-03-12 10:00:00")
            .set("@ycl", "A1")
            .set("@shuliang", "0")
            .set("@jj", "6")
            .set("@flag1", "0")
            .run(db());
    }
};

} // namespace reporttest
