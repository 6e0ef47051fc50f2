// The query window fixture with the warehouse side of the month added: an internal use and an internal return, a
// stocktake loss, a transfer from K1 to K2 and a price adjustment of A1 (value rows only), all in K1 in March.
#pragma once
#include "reports_fixture.h"

#include "reports/query_window.h"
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
        post("jxc_sppd1", "PD1", "2026-03-10 10:00:00", "A1",
             {{"@kfbm", "K1"}, {"@dwbh", ""}, {"@sp_shuliang", "105"}, {"@dn_shuliang", "107"}});
        post("jxc_dbd", "D1", "2026-03-11 10:00:00", "A1",
             {{"@kfbm", "K1"}, {"@roomout_id", "K2"}, {"@shuliang", "5"}, {"@jj", "5"}});
        // A1 is revalued from 5 to 6: 94 in K1 and 11 in K2 gain 105 of value, and no quantity.
        post("jxc_sptj", "J1", "2026-03-12 10:00:00", "A1", {{"@shuliang", "0"}, {"@jj", "6"}});
    }
};

} // namespace reporttest
