#include "bills/kind_registry.h"
#include "database/records/takings.h"

#include <QHash>
#include <stdexcept>

namespace bills {

namespace {

struct Registry {
    QList<RegisteredKind> kinds;
    QHash<QString, const BillKind *> byIdentity; // "code|kclx" of the kinds that open stored bills
    QHash<QString, const BillKind *> byWindow;
    QHash<QString, QString> viewerByType;
};

Registry &registry()
{
    static Registry r;
    return r;
}

// What a query row names a stored bill by: its kind code (a kind of a table of its own has none stored, and its
// rows carry its number code) and its movement type.
QString identityKey(const QString &flag, const QString &kclx) { return flag + QLatin1Char('|') + kclx; }
QString identityKey(const BillKind &k) { return identityKey(k.headerFlag ? k.flag : k.code, k.kclx); }

// The movement type a viewer looks a stored bill up by: a stocktake keeps its bills in pd_bill, without one.
QString viewedType(const BillKind &k)
{
    return k.headerTable == QLatin1String("pd_bill") ? QStringLiteral("PD") : k.kclx;
}

// A kind's 导入 of a stored bill is one of the takings every other door and `vexdb check` know: the bill it writes
// takes the bill it reads, of the same kind code and movement types, between the same rooms.
void requireTaking(const BillKind &kind)
{
    if (!kind.takeOver)
        return;
    const TakeOverRule &rule = *kind.takeOver;
    const BillIdentity into = rule.into.flag.isEmpty() ? kind.identity() : rule.into;
    QStringList read = rule.kclx;
    read.sort();
    bool known = false;
    for (const Taking *t : takingsOf(into.flag, into.kclx)) {
        QStringList taken = t->sourceKclx;
        taken.sort();
        known = known || (!t->returned && t->sourceFlag == rule.flag && read == taken &&
                          t->returnOf == (rule.rooms == SourceRooms::ReturnOf) &&
                          t->sideNamed == (rule.side == SourceSide::Named));
    }
    if (!known)
        throw std::logic_error("bill kinds: " + kind.formClass.toStdString() + " takes over a bill " +
                               rule.flag.toStdString() + " no taking of " + into.flag.toStdString() + "/" +
                               into.kclx.toStdString() + " takes");
}

} // namespace

void registerKind(const BillKind &kind, const QString &viewer, bool opensStoredBills)
{
    Registry &r = registry();
    for (const RegisteredKind &e : r.kinds)
        if (e.kind == &kind)
            return;
    requireTaking(kind);
    const QString key = identityKey(kind);
    const bool opens = opensStoredBills && kind.movesStock();
    if (opens && r.byIdentity.contains(key))
        throw std::logic_error("bill kinds: two windows open the stored bills of " + key.toStdString());
    const QString type = viewedType(kind);
    if (!viewer.isEmpty() && r.viewerByType.contains(type) && r.viewerByType.value(type) != viewer)
        throw std::logic_error("bill kinds: two viewers show the bills of " + type.toStdString());
    r.kinds << RegisteredKind{&kind, viewer, opens};
    if (opens)
        r.byIdentity.insert(key, &kind);
    if (!kind.formClass.isEmpty() && !r.byWindow.contains(kind.formClass))
        r.byWindow.insert(kind.formClass, &kind);
    if (!viewer.isEmpty())
        r.viewerByType.insert(type, viewer);
}

const QList<RegisteredKind> &registeredKinds() { return registry().kinds; }

const BillKind *storedBillKind(const QString &flag, const QString &kclx)
{
    return registry().byIdentity.value(identityKey(flag, kclx));
}

const BillKind *kindOfWindow(const QString &formClass) { return registry().byWindow.value(formClass); }

QStringList windowsOfIdentity(const BillIdentity &identity)
{
    QStringList out;
    for (const RegisteredKind &e : registry().kinds) {
        const BillIdentity k = e.kind->identity();
        if (!e.kind->formClass.isEmpty() && k.flag == identity.flag && k.kclx == identity.kclx &&
            !out.contains(e.kind->formClass))
            out << e.kind->formClass;
    }
    return out;
}

QString viewerOfMovementType(const QString &kclx) { return registry().viewerByType.value(kclx); }

} // namespace bills
