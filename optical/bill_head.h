// The product bill design: one bill per window — a header, a single-line entry, the bill's lines, a settlement (or
// total, or exchange state) box and the list of stored bills of its kind. Every use of the design is one
// bills::BillKind: which header and line tables, the kind code and movement type, what the window shows and checks,
// its captions, messages and print labels. The window (bill_head_window.h) is written once; its bills are read and
// changed through bills::BillStore (bills/bill_store.h), which writes a line and recounts its goods in one
// transaction. Orders to manufacturers (buhuo_bill) move no stock and recount nothing.
#pragma once
#include "bills/bill_kind.h"
#include "bills/bill_store.h"

#include <QString>

namespace optical {

// The start of a kind of the product bill design: its class, caption, kind code, movement type, template and
// quantity caption, with the captions and messages every head shares; its lines are written and the goods recounted.
bills::BillKind headKind(const char *cls, const char *caption, const char *flag, const char *kclx, const char *templ,
                         const QString &amountLabel = QStringLiteral("入库数量"));
// The same for an order or request kept in buhuo_bill: lines only, no movement type, no stock moves, no money box,
// no 保存单据.
bills::BillKind orderKind(const char *cls, const char *caption, const QString &flag, const char *templ,
                          const QString &amountLabel);

const bills::BillKind &productReceipt();  // TForm_store "产品入库单"
const bills::BillKind &shipmentReceipt(); // TForm_cjzf2 "厂家直发2"
const bills::BillKind &directOrder();     // TForm_cjzf "厂家直发"
const bills::BillKind &productReturn();   // TForm_outstore "产品退货出库"
const bills::BillKind &exchangeBill();    // TForm_thh "调换货物单"
const bills::BillKind &damageBill();      // TForm_sunhuai "产品损坏记录"

// The title a printed bill carries: the window's caption, ending in "单".
QString billTitle(const QString &caption);

} // namespace optical
