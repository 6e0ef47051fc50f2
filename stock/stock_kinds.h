// The warehouse bill kinds: internal use and return, stocktake, price adjustment, direct delivery and warehouse
// transfer, each a description for the bill window (bills/bill_kind.h).
#pragma once
#include "bills/bill_kind.h"

namespace stock {

const bills::BillKind &internalUse();
const bills::BillKind &internalReturn();
const bills::BillKind &stocktake();
const bills::BillKind &priceAdjustment();
const bills::BillKind &directDelivery();
const bills::BillKind &warehouseTransfer();

} // namespace stock
