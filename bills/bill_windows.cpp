/*
 * Defines the five bill windows' global pointers and constructors, tying each purchase or sales
 * window to its kind's description, and registers them with the form registry. Each constructor
 * hands its own pointer to Window and then calls setupBill exactly once with its kind.
 * registerForms registers every one as modal with false as its flag; it also registers TForm_qkjl,
 * which is not one of these bill windows.
 */
#include "bills/bill_windows.h"
#include "bills/kind_registry.h"
#include "bills/settlement.h"
#include "common/forms.h"

QPointer<TForm_plstore> Form_plstore;
QPointer<TForm_pltuihuo> Form_pltuihuo;
QPointer<TForm_plchuku> Form_plchuku;
QPointer<TForm_store_xs1> Form_store_xs1;
QPointer<TForm_lstuihuo1> Form_lstuihuo1;

TForm_plstore::TForm_plstore(QWidget *parent) : Window(Form_plstore, parent) { setupBill(bills::purchaseReceipt()); }
TForm_pltuihuo::TForm_pltuihuo(QWidget *parent) : Window(Form_pltuihuo, parent) { setupBill(bills::purchaseReturn()); }
TForm_plchuku::TForm_plchuku(QWidget *parent) : Window(Form_plchuku, parent) { setupBill(bills::wholesaleIssue()); }
TForm_store_xs1::TForm_store_xs1(QWidget *parent) : Window(Form_store_xs1, parent) { setupBill(bills::retailSale()); }
TForm_lstuihuo1::TForm_lstuihuo1(QWidget *parent) : Window(Form_lstuihuo1, parent) { setupBill(bills::salesReturn()); }

namespace bills {

void registerForms()
{
    using forms::ShowMode;
    // Only the purchase receipt passes a fourth argument, the name TForm_storexs.
    registerKindWindow<TForm_plstore>(purchaseReceipt(), false, ShowMode::Modal, QStringLiteral("TForm_storexs"));
    registerKindWindow<TForm_pltuihuo>(purchaseReturn(), false, ShowMode::Modal);
    registerKindWindow<TForm_plchuku>(wholesaleIssue(), false, ShowMode::Modal);
    registerKindWindow<TForm_store_xs1>(retailSale(), false, ShowMode::Modal);
    registerKindWindow<TForm_lstuihuo1>(salesReturn(), false, ShowMode::Modal);
    forms::registerForm<TForm_qkjl>(false, ShowMode::Modal);
}

} // namespace bills
