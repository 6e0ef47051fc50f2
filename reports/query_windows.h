// The purchase and sales query windows: each is the query window with its description (query_windows.cpp).
#pragma once
#include "platform/ui/window.h"
#include "reports/query_window.h"

#include <QPointer>

#define VEX_QUERY_WINDOW(Name)                                                                                         \
    class T##Name;                                                                                                     \
    extern QPointer<T##Name> Name;                                                                                     \
    class T##Name : public ui::Window<T##Name, reports::QueryWindow> {                                                 \
        Q_OBJECT                                                                                                       \
    public:                                                                                                            \
        explicit T##Name(QWidget *parent = nullptr);                                                                   \
        void FormShow() override { queryShown(); }                                                                     \
    };

VEX_QUERY_WINDOW(Form_cx_spxsmx)  // 商品销售明细
VEX_QUERY_WINDOW(Form_cx_spxshz)  // 商品销售汇总表
VEX_QUERY_WINDOW(Form_cx_spcgmx)  // 商品采购明细
VEX_QUERY_WINDOW(Form_cg_cx)      // 商品采购汇总表
VEX_QUERY_WINDOW(Form_cx_gysghmx) // 供应商供货明细
VEX_QUERY_WINDOW(Form_cx_gysghhz) // 供应商供货汇总表
VEX_QUERY_WINDOW(Form_cx_cgnbb)   // 采购年报表
VEX_QUERY_WINDOW(Form_cx_khxsmx)  // 客户销售明细
VEX_QUERY_WINDOW(Form_cx_khxshz)  // 客户销售汇总表
VEX_QUERY_WINDOW(Form_cx_ywyxsmx) // 业务员销售明细表
VEX_QUERY_WINDOW(Form_cx_ywyxshz) // 业务员销售汇总表

#undef VEX_QUERY_WINDOW
