// The store of the product picker (replenishment/picker.h): its scratch lists and its commit. The scratch rows
// (material_query, material_selectmid) are keyed by company, user and picker window, so two pickers never empty each
// other's lists. A goods with several stock rows in the room is found once, with its summed stock.
// Two targets: a replenishment document of kind "2" (buhuo_bill_list, through replenishment::DocumentStore), or a
// store bill of the product return kind (store_bill_list, through the bill store naming optical::productReturn()),
// posted by the stock rules (totals and a recount of the goods, in the row's transaction).
#pragma once
#include "platform/db/decimal.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace grid {
class Dataset;
}

namespace replenishment {

// The class code of a class item ("code|name"); "" for an empty item. An item whose code is not a number is refused
// (db::Refusal naming the item, the class box).
QString classCodeOf(const QString &item);

struct PickerKey {
    QString factory, user, window;
};

// What the commit writes into: the caller's document.
struct PickerTarget {
    QString listTable; // "buhuo_bill_list" (any letter case) or "store_bill_list"
    QString billNo, roomId, roomName, supplierId, handler, note;
    QString userId;
    QDate date;
};

class PickerStore {
public:
    PickerStore(QSqlDatabase db, PickerKey key) : db_(std::move(db)), k_(std::move(key)) {}

    // Empties both lists of this key.
    void clear();
    // Refills the search list: goods with stock rows in the room (once each, stock summed), of the supplier (its code
    // between "_" in the goods code), class ("code|name"), variety ("code|name") and name or code text. Refuses a
    // class item as classCodeOf does.
    void search(const QString &roomId, const QString &supplierId, const QString &classItem,
                const QString &varietyItem, const QString &text);
    void markAll(bool chosen);
    void mark(const QString &materialId, bool chosen);
    // Copies the marked search rows not yet chosen into the chosen list, price from the purchase price. Returns how
    // many rows it added.
    int addChosen(const QString &billNo);

    // Goods refused before anything is written: each item a goods code. Empty quantities or 0 first, then
    // quantities above the stock (or goods without stock).
    QStringList withoutQuantity() const;
    QStringList aboveStock() const;

    struct Outcome {
        QStringList saved;
        QStringList failed; // "goods: message"
    };
    // Every chosen row into the target, each with its removal from the chosen list in one write. A refused or failed
    // row is listed and the next one tried; a row whose COMMIT answer was lost throws (db::ErrorKind::CommitUnknown):
    // it and the rows before it may be stored, so the window reads the lists again.
    Outcome commit(const PickerTarget &t);

    // The search list and the chosen list of this key, in goods code order, into the windows' datasets.
    void openSearch(grid::Dataset *into) const;
    void openChosen(grid::Dataset *into) const;

private:
    // "room_id = ? AND userid = ? AND winid = ?" with the key's values appended.
    QString where(QVariantList &params) const;
    // The chosen rows' goods, in code order, that meet a fixed condition of this store.
    QStringList chosenGoodsWhere(const QString &condition) const;
    void commitRow(const PickerTarget &t, const QString &goods, const db::Decimal &qty, const db::Decimal &price,
                   const QString &note);
    QSqlDatabase db_;
    PickerKey k_;
};

} // namespace replenishment
