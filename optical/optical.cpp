/*
 * Registers the six lens-grid and goods-list windows with the form registry, each modal with false
 * as first argument, then has registerProductBills add the product bill windows.
 */
#include "optical/optical.h"
#include "optical/goods_list_window.h"
#include "optical/lens_grid_window.h"
#include "optical/product_bills.h"
#include "common/forms.h"

namespace optical {

void registerForms()
{
    using forms::ShowMode;
    forms::registerForm<TForm_plrk>(false, ShowMode::Modal);
    forms::registerForm<TForm_pljpth>(false, ShowMode::Modal);
    forms::registerForm<TForm_cjzf_jp>(false, ShowMode::Modal);
    forms::registerForm<TForm_plrk_jj>(false, ShowMode::Modal);
    forms::registerForm<TForm_pljjth>(false, ShowMode::Modal);
    forms::registerForm<TForm_cjzf_jj>(false, ShowMode::Modal);
    registerProductBills();
}

} // namespace optical
