/*
 * Registers each master-data window type with the form registry, passing a flag and the mode it
 * opens in by default: twelve modal and five modeless.
 */
#include "masterdata/masterdata.h"
#include "masterdata/categories.h"
#include "masterdata/customers.h"
#include "masterdata/departments.h"
#include "masterdata/goods_catalogue.h"
#include "masterdata/goods_pick_list.h"
#include "masterdata/lens_ranges.h"
#include "masterdata/lens_stock.h"
#include "masterdata/partner_query.h"
#include "masterdata/price_definitions.h"
#include "masterdata/products.h"
#include "masterdata/rooms.h"
#include "masterdata/suppliers.h"
#include "common/forms.h"

namespace masterdata {

void registerForms()
{
    using forms::ShowMode;
    // The boolean goes to forms::registerForm per window type: eight types pass true and nine pass
    // false.
    forms::registerForm<TForm_SelMaterial>(true, ShowMode::Modal);
    forms::registerForm<TForm_ghsxx>(true, ShowMode::Modal);
    forms::registerForm<TForm_clztb>(true, ShowMode::Modal);
    forms::registerForm<TForm_tmprint>(true, ShowMode::Modal);
    forms::registerForm<TForm_xlpjmxb>(false, ShowMode::Modal);
    forms::registerForm<TForm_yxprovider>(false, ShowMode::Modal);
    forms::registerForm<TForm_storeroom1>(false, ShowMode::Modal);
    // Lens ranges, lens stock, prices, finished products, partner queries and departments.
    forms::registerForm<TForm_jpfwfl>(false, ShowMode::Modal);
    forms::registerForm<TForm_jpkctj>(true, ShowMode::Modal);
    forms::registerForm<TForm_jj_jgdyb>(true, ShowMode::Modal);
    // From here the query windows, including both windows of partner_query, open modeless unless a
    // caller asks otherwise.
    forms::registerForm<TForm_yxcpmxb>(false, ShowMode::Modeless);
    forms::registerForm<TForm_cpjg_cx>(false, ShowMode::Modeless);
    forms::registerForm<TForm_yxkhxxb>(false, ShowMode::Modeless);
    forms::registerForm<TForm_kcls_cx2>(false, ShowMode::Modeless);
    forms::registerForm<TForm_stock_moneycx>(false, ShowMode::Modeless);
    forms::registerForm<TForm_clbmgl>(true, ShowMode::Modal);
    forms::registerForm<TForm_clbmll>(true, ShowMode::Modal);
}

} // namespace masterdata
