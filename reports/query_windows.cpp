#include "reports/query_windows.h"

#include "reports/bill_viewers.h"
#include "reports/daily_reports.h"
#include "reports/gross_profit.h"
#include "common/forms.h"

namespace reports {

void registerForms()
{
    using forms::ShowMode;
    forms::registerForm<TForm_cx_spcgmx>(true, ShowMode::Modeless);
    forms::registerForm<TForm_cg_cx>(true, ShowMode::Modal);
    forms::registerForm<TForm_cx_gysghmx>(false, ShowMode::Modeless);
    forms::registerForm<TForm_cx_gysghhz>(true, ShowMode::Modal);
    forms::registerForm<TForm_cx_cgnbb>(false, ShowMode::Modeless);
    forms::registerForm<TForm_cx_khxshz>(true, ShowMode::Modeless);
    forms::registerForm<TForm_cx_khxsmx>(true, ShowMode::Modal);
    forms::registerForm<TForm_cx_spxshz>(false, ShowMode::Modal);
    forms::registerForm<TForm_cx_spxsmx>(false, ShowMode::Modeless);
    forms::registerForm<TForm_cx_ywyxshz>(true, ShowMode::Modeless);
    forms::registerForm<TForm_cx_ywyxsmx>(true, ShowMode::Modal);
    registerGrossProfit();
    registerPeriodReports();
    registerBillViewers();
    forms::registerForm<TForm_cx_xsmlmx>(false, ShowMode::Modeless);
    forms::registerForm<TForm_cx_xsadmljs>(false, ShowMode::Modeless);
    forms::registerForm<TForm_cx_ywyyjb>(false, ShowMode::Modeless);
    forms::registerForm<TForm_cx_ckkdhz>(false, ShowMode::Modeless);
    forms::registerForm<TForm_cx_ckkdmx>(false, ShowMode::Modeless);
    forms::registerForm<TForm_cx_ckhphw>(false, ShowMode::Modal);
    forms::registerForm<TForm_cx_zmkchz>(false, ShowMode::Modal);
    forms::registerForm<TForm_cx_zmkcmx>(false, ShowMode::Modal);
    forms::registerForm<TForm_cx_zmkcslhz>(false, ShowMode::Modal);
    forms::registerForm<TForm_cx_zmkcslmx>(false, ShowMode::Modal);
}

} // namespace reports

// Each query window's constructor sets the window up from its catalogue entry.
#define VEX_QUERY_WINDOW_DEF(Name)                                                                                     \
    QPointer<T##Name> Name;                                                                                            \
    T##Name::T##Name(QWidget *parent) : Window(Name, parent)                                                           \
    {                                                                                                                  \
        setupQuery(*reports::describe(QStringLiteral("T" #Name)));                                                     \
    }

VEX_QUERY_WINDOW_DEF(Form_cx_spxsmx)
VEX_QUERY_WINDOW_DEF(Form_cx_spxshz)
VEX_QUERY_WINDOW_DEF(Form_cx_spcgmx)
VEX_QUERY_WINDOW_DEF(Form_cg_cx)
VEX_QUERY_WINDOW_DEF(Form_cx_gysghmx)
VEX_QUERY_WINDOW_DEF(Form_cx_gysghhz)
VEX_QUERY_WINDOW_DEF(Form_cx_cgnbb)
VEX_QUERY_WINDOW_DEF(Form_cx_khxsmx)
VEX_QUERY_WINDOW_DEF(Form_cx_khxshz)
VEX_QUERY_WINDOW_DEF(Form_cx_ywyxsmx)
VEX_QUERY_WINDOW_DEF(Form_cx_ywyxshz)
VEX_QUERY_WINDOW_DEF(Form_cx_xsmlmx)
VEX_QUERY_WINDOW_DEF(Form_cx_xsadmljs)
VEX_QUERY_WINDOW_DEF(Form_cx_ywyyjb)
VEX_QUERY_WINDOW_DEF(Form_cx_ckkdmx)
VEX_QUERY_WINDOW_DEF(Form_cx_ckkdhz)
VEX_QUERY_WINDOW_DEF(Form_cx_ckhphw)
VEX_QUERY_WINDOW_DEF(Form_cx_zmkchz)
VEX_QUERY_WINDOW_DEF(Form_cx_zmkcmx)
VEX_QUERY_WINDOW_DEF(Form_cx_zmkcslhz)
VEX_QUERY_WINDOW_DEF(Form_cx_zmkcslmx)
