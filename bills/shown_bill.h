// A read-only window that shows one stored bill its opener names. Windows that list bills open such a viewer by its
// class name and hand it the bill through this, without depending on the folder the viewer lives in.
#pragma once
#include <QString>

namespace bills {

class ShownBill {
public:
    virtual ~ShownBill() = default;
    // The bill to show: its number and its date as the opener's list gives it. Showing the window loads it.
    virtual void SetViewedBill(const QString &billNo, const QString &billDate) = 0;
};

} // namespace bills
