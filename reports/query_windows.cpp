/*
 * Registers a form for each catalogue entry, built as a QueryWindow over that entry, then the
 * gross-profit summary, period reports and bill viewers.
 */
#include "reports/query_window.h"

#include "reports/bill_viewers.h"
#include "reports/daily_reports.h"
#include "reports/gross_profit.h"
#include "reports/report_catalogue.h"
#include "common/forms.h"

namespace reports {

void registerForms()
{
    for (const QueryDesc &d : catalogue())
        forms::registerForm(
            d.className, [&d](QWidget *owner) -> QWidget * { return new QueryWindow(d, owner); }, d.atStartup,
            d.showMode);
    registerGrossProfit();
    registerPeriodReports();
    registerBillViewers();
}

} // namespace reports
