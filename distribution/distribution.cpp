#include "distribution/distribution.h"
#include "distribution/goods_lists.h"
#include "distribution/lens_grids.h"
#include "common/forms.h"

namespace distribution {

// The grids and lists open modally from their bill head windows; no menu entry reaches them.
void registerForms()
{
    using forms::ShowMode;
    forms::registerForm<TForm_plpf_jp>(false, ShowMode::Modal);
    forms::registerForm<TForm_nbplrk_jp>(false, ShowMode::Modal);
    forms::registerForm<TForm_nbplth_jp>(false, ShowMode::Modal);
    forms::registerForm<TForm_plpf_jj>(false, ShowMode::Modal);
    forms::registerForm<TForm_nbplrk_jj>(false, ShowMode::Modal);
    forms::registerForm<TForm_nbplth_jj>(false, ShowMode::Modal);
}

} // namespace distribution
