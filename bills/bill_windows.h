// The purchase and sales bill windows: each is the bill window with its kind's description.
#pragma once
#include "bills/bill_window.h"
#include "platform/ui/window.h"
#include <QPointer>

VEX_WINDOW(Form_plstore, bills::BillWindow)    // 商品采购入库单
VEX_WINDOW(Form_pltuihuo, bills::BillWindow)   // 采购商品退货
VEX_WINDOW(Form_plchuku, bills::BillWindow)    // 商品批发出库处理
VEX_WINDOW(Form_store_xs1, bills::BillWindow)  // 商品零售出库
VEX_WINDOW(Form_lstuihuo1, bills::BillWindow)  // 商品销售退货


namespace bills {
// Registers the windows of this folder with the form registry.
void registerForms();
} // namespace bills
