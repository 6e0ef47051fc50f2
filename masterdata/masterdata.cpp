#include "masterdata/masterdata.h"
#include "masterdata/categories.h"
#include "masterdata/customers.h"
#include "masterdata/goods_catalogue.h"
#include "masterdata/goods_pick_list.h"
#include "masterdata/rooms.h"
#include "masterdata/suppliers.h"
#include "shell/common/forms.h"

namespace masterdata {

void registerForms()
{
    using forms::ShowMode;
    forms::registerForm<TForm_SelMaterial>(QStringLiteral("TForm_SelMaterial"), true, ShowMode::Modal);
    forms::registerForm<TForm_ghsxx>(QStringLiteral("TForm_ghsxx"), true, ShowMode::Modal);
    forms::registerForm<TForm_clztb>(QStringLiteral("TForm_clztb"), true, ShowMode::Modal);
    forms::registerForm<TForm_tmprint>(QStringLiteral("TForm_tmprint"), true, ShowMode::Modal);
    forms::registerForm<TForm_xlpjmxb>(QStringLiteral("TForm_xlpjmxb"), false, ShowMode::Modal);
    forms::registerForm<TForm_yxprovider>(QStringLiteral("TForm_yxprovider"), false, ShowMode::Modal);
    forms::registerForm<TForm_storeroom1>(QStringLiteral("TForm_storeroom1"), false, ShowMode::Modal);
}

} // namespace masterdata
