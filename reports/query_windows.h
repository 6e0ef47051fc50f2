// The purchase and sales query windows: each is the query window with its description (query_windows.cpp).
#pragma once
#include "platform/ui/window.h"
#include "reports/query_window.h"

#include <QPointer>

VEX_WINDOW(Form_cx_spxsmx, reports::QueryWindow)  // 商品销售明细
VEX_WINDOW(Form_cx_spxshz, reports::QueryWindow)  // 商品销售汇总表
VEX_WINDOW(Form_cx_spcgmx, reports::QueryWindow)  // 商品采购明细
VEX_WINDOW(Form_cg_cx, reports::QueryWindow)      // 商品采购汇总表
VEX_WINDOW(Form_cx_gysghmx, reports::QueryWindow) // 供应商供货明细
VEX_WINDOW(Form_cx_gysghhz, reports::QueryWindow) // 供应商供货汇总表
VEX_WINDOW(Form_cx_cgnbb, reports::QueryWindow)   // 采购年报表
VEX_WINDOW(Form_cx_khxsmx, reports::QueryWindow)  // 客户销售明细
VEX_WINDOW(Form_cx_khxshz, reports::QueryWindow)  // 客户销售汇总表
VEX_WINDOW(Form_cx_ywyxsmx, reports::QueryWindow) // 业务员销售明细表
VEX_WINDOW(Form_cx_ywyxshz, reports::QueryWindow) // 业务员销售汇总表

