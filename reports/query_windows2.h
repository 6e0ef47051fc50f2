// The gross-profit and salesperson-performance, warehouse-document, goods-location and book-stock query windows:
// each is the query window with its description (query_windows2.cpp). The gross-profit summary has a layout of its
// own (gross_profit.h).
#pragma once
#include "platform/ui/window.h"
#include "reports/query_window.h"

#include <QHash>
#include <QPointer>

#define VEX_QUERY_WINDOW2(Name)                                                                                        \
    class T##Name;                                                                                                     \
    extern QPointer<T##Name> Name;                                                                                     \
    class T##Name : public ui::Window<T##Name, reports::QueryWindow> {                                                 \
        Q_OBJECT                                                                                                       \
    public:                                                                                                            \
        explicit T##Name(QWidget *parent = nullptr);                                                                   \
        void FormShow() override { queryShown(); }                                                                     \
    };

VEX_QUERY_WINDOW2(Form_cx_xsmlmx)    // 销售毛利明细
VEX_QUERY_WINDOW2(Form_cx_xsadmljs)  // 销售按单毛利计算
VEX_QUERY_WINDOW2(Form_cx_ywyyjb)    // 业务员业绩统计
VEX_QUERY_WINDOW2(Form_cx_ckkdmx)    // 仓库开单明细表
VEX_QUERY_WINDOW2(Form_cx_ckkdhz)    // 仓库开单汇总表
VEX_QUERY_WINDOW2(Form_cx_ckhphw)    // 仓库货品货位表
VEX_QUERY_WINDOW2(Form_cx_zmkchz)    // 帐面库存汇总表
VEX_QUERY_WINDOW2(Form_cx_zmkcmx)    // 帐面库存明细表
VEX_QUERY_WINDOW2(Form_cx_zmkcslhz)  // 帐面库存数量汇总表
VEX_QUERY_WINDOW2(Form_cx_zmkcslmx)  // 帐面库存数量明细表

#undef VEX_QUERY_WINDOW2

namespace reports {

// Adds the descriptions of these windows to the frame's list (describe() answers them).
void addMoreDescriptions(QHash<QString, QueryDesc> &all);
// Registers these windows (and the gross-profit summary) with the form registry.
void registerMoreForms();

} // namespace reports
