// Partner rows every account set is created with.
#pragma once
#include <QString>

namespace records {

// The walk-in customer (a customer, provider flag "2"): the till's customer until the cashier names another, and the
// partner of a till sale whose line names none.
inline const QString kWalkInCustomer = QStringLiteral("200000001");
inline const QString kWalkInCustomerName = QStringLiteral("散客");

} // namespace records
