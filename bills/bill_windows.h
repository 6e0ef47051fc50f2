// The purchase and sales bill windows: each is the bill window with its kind's description.
#pragma once
#include "bills/bill_window.h"
#include "platform/ui/window.h"
#include <QPointer>

#define VEX_BILL_WINDOW(Name)                                                                                          \
    class T##Name;                                                                                                     \
    extern QPointer<T##Name> Name;                                                                                     \
    class T##Name : public ui::Window<T##Name, bills::BillWindow> {                                                    \
        Q_OBJECT                                                                                                       \
    public:                                                                                                            \
        explicit T##Name(QWidget *parent = nullptr);                                                                   \
        void FormShow() override { billShown(); }                                                                      \
    };

VEX_BILL_WINDOW(Form_plstore)    // 商品采购入库单
VEX_BILL_WINDOW(Form_pltuihuo)   // 采购商品退货
VEX_BILL_WINDOW(Form_plchuku)    // 商品批发出库处理
VEX_BILL_WINDOW(Form_store_xs1)  // 商品零售出库
VEX_BILL_WINDOW(Form_lstuihuo1)  // 商品销售退货

#undef VEX_BILL_WINDOW

namespace bills {
// Registers the windows of this folder with the form registry.
void registerForms();
} // namespace bills
