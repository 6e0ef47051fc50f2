// The bill kinds of the program, registered by each feature library at start-up with its windows, one call each: the
// kind (its window class, kind code and movement type, line procedure or batch posting, print template), its window,
// the viewer that shows its stored bills read-only, and whether its window is the one that opens them. Whatever asks
// which window writes or shows a stored bill, or which kind a window writes, reads it here.
#pragma once
#include "bills/bill_kind.h"
#include "common/forms.h"

#include <QList>
#include <stdexcept>

namespace bills {

struct RegisteredKind {
    const BillKind *kind = nullptr;
    QString viewer;              // the read-only window of its stored bills ("" none)
    bool opensStoredBills = true; // a stored bill of its identity opens in its window (a query's drill)
};

// Registers a kind of static storage (the registry keeps its address); registering it again changes nothing.
// opensStoredBills is false for a second window over an identity another kind opens, and for a window that loads
// no stored bill by number. Refused (std::logic_error): a second kind that opens the stored bills of one identity,
// a second viewer of one movement type.
void registerKind(const BillKind &kind, const QString &viewer = QString(), bool opensStoredBills = true);
// Registers the window class that writes a kind together with the kind: the window with the form registry (under
// its class name, which must be the kind's formClass, else std::logic_error), then the kind as registerKind does.
template <typename Window>
void registerKindWindow(const BillKind &kind, bool createAtStartup, forms::ShowMode mode,
                        const QString &viewer = QString(), bool opensStoredBills = true)
{
    if (forms::registeredName(Window::staticMetaObject) != kind.formClass)
        throw std::logic_error("bill kinds: " + kind.formClass.toStdString() + " registered with the window "
                               + Window::staticMetaObject.className());
    forms::registerForm<Window>(createAtStartup, mode);
    registerKind(kind, viewer, opensStoredBills);
}
// Every registered kind, in the order of registration.
const QList<RegisteredKind> &registeredKinds();

// The kind whose window opens a stored bill of the kind code and movement type (a stocktake: code "5", no movement
// type); nullptr for none. Orders and requests move no stock and are opened by none.
const BillKind *storedBillKind(const QString &flag, const QString &kclx);
// The kind a window class writes; nullptr for none (a window of several kinds answers the first registered).
const BillKind *kindOfWindow(const QString &formClass);
// The windows that write bills of an identity, in the order of registration; empty for none.
QStringList windowsOfIdentity(const BillIdentity &identity);
// The viewer that shows stored bills of a movement type read-only ("PD": stocktakes); "" for none.
QString viewerOfMovementType(const QString &kclx);

} // namespace bills
