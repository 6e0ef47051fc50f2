// The gross-profit and salesperson-performance, warehouse-document, goods-location and book-stock query windows:
// each is the query window with its description (query_windows2.cpp). The gross-profit summary has a layout of its
// own (gross_profit.h).
#pragma once
#include "platform/ui/window.h"
#include "reports/query_window.h"

#include <QHash>
#include <QPointer>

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


namespace reports {

// Adds the descriptions of these windows to the frame's list (describe() answers them).
void addMoreDescriptions(QHash<QString, QueryDesc> &all);
// Registers these windows (and the gross-profit summary) with the form registry.
void registerMoreForms();

} // namespace reports
