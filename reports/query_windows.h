// The query windows: each is the query window with its entry in the report catalogue (report_catalogue.cpp). The
// gross-profit summary has a layout of its own (gross_profit.h).
#pragma once
#include "platform/ui/window.h"
#include "reports/query_window.h"

#include <QPointer>

// Purchase and sales.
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

// Gross profit and salesperson performance, warehouse documents, goods locations and book stock.
VEX_WINDOW(Form_cx_xsmlmx, reports::QueryWindow)    // 销售毛利明细
VEX_WINDOW(Form_cx_xsadmljs, reports::QueryWindow)  // 销售按单毛利计算
VEX_WINDOW(Form_cx_ywyyjb, reports::QueryWindow)    // 业务员业绩统计
VEX_WINDOW(Form_cx_ckkdmx, reports::QueryWindow)    // 仓库开单明细表
VEX_WINDOW(Form_cx_ckkdhz, reports::QueryWindow)    // 仓库开单汇总表
VEX_WINDOW(Form_cx_ckhphw, reports::QueryWindow)    // 仓库货品货位表
VEX_WINDOW(Form_cx_zmkchz, reports::QueryWindow)    // 帐面库存汇总表
VEX_WINDOW(Form_cx_zmkcmx, reports::QueryWindow)    // 帐面库存明细表
VEX_WINDOW(Form_cx_zmkcslhz, reports::QueryWindow)  // 帐面库存数量汇总表
VEX_WINDOW(Form_cx_zmkcslmx, reports::QueryWindow)  // 帐面库存数量明细表
