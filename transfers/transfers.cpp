/*
 * Registers the eight transfer grid and list windows with the form registry.
 */
#include "transfers/transfers.h"
#include "common/forms.h"
#include "transfers/transfer_members.h"

namespace transfers {

void registerForms()
{
    using forms::ShowMode;
    // All eight get false and Modal, while registerHeads passes true for the heads and the viewer.
    forms::registerForm<TForm_nbdbc_jp>(false, ShowMode::Modal);
    forms::registerForm<TForm_nbdbr_jp>(false, ShowMode::Modal);
    forms::registerForm<TForm_pldbrk_jp>(false, ShowMode::Modal);
    forms::registerForm<TForm_pldbck_jp>(false, ShowMode::Modal);
    forms::registerForm<TForm_nbdbc_jj>(false, ShowMode::Modal);
    forms::registerForm<TForm_nbdbr_jj>(false, ShowMode::Modal);
    forms::registerForm<TForm_pldbrk_jj>(false, ShowMode::Modal);
    forms::registerForm<TForm_pldbck_jj>(false, ShowMode::Modal);
}

} // namespace transfers
