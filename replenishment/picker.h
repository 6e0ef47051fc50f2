// The product picker TForm_thcpxz "产品选择": the caller (the return-to-manufacturer list window) fixes the document
// (number, room, supplier, handler, note) and the target list table; the user searches the room's goods of the
// supplier, marks them, copies the marked ones into the chosen list, types quantity and price there, and commits:
// every chosen row becomes one line of the document.
//
// The scratch rows (material_query, material_selectmid) are keyed by company, user and picker window, so two pickers
// never empty each other's lists. A goods with several stock rows in the room is found once, with its summed stock.
// A row whose save fails stays in the chosen list and the commit says so; "提交完成!" means every row was saved.
// Two targets: a replenishment document of kind "2" (buhuo_bill_list), or a store bill of kind "2" with movement
// type CT (store_bill_list), posted by the stock rules (totals and a recount of the goods, in the row's transaction).
#pragma once
#include "platform/db/decimal.h"
#include "platform/ui/window.h"

#include <QDate>
#include <QPointer>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace grid {
class Dataset;
class DataGrid;
} // namespace grid
namespace optical {
class MessagePanel;
}

namespace replenishment {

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
    // between "_" in the goods code), class ("code|name"), variety ("code|name") and name or code text. Throws
    // db::Error when the class text is not a number.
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
    // Every chosen row into the target, each in its own transaction; the saved rows leave the chosen list.
    Outcome commit(const PickerTarget &t);

    // "room_id = ? AND userid = ? AND winid = ?" with the key's values appended.
    QString where(QVariantList &params) const;

private:
    void commitRow(const PickerTarget &t, const QString &goods, const db::Decimal &qty, const db::Decimal &price,
                   const QString &note);
    QSqlDatabase db_;
    PickerKey k_;
};

} // namespace replenishment

class TForm_thcpxz;
extern QPointer<TForm_thcpxz> Form_thcpxz;

class TForm_thcpxz : public ui::Window<TForm_thcpxz> {
    Q_OBJECT
public:
    explicit TForm_thcpxz(QWidget *parent = nullptr);
    void shown() override;
    replenishment::PickerStore store() const;

    QString TargetListTable;
    QLineEdit *Edit_billno, *Edit_kfbh, *Edit_kfname, *Edit_jsr, *Edit_bz, *Edit_dwname, *Edit_dwbh, *Edit_cl_name;
    QComboBox *ComboBox_dl, *ComboBox_cppz;
    QCheckBox *CheckBox1;
    QPushButton *BitBtn_query, *BitBtn_insert, *BitBtn_del, *BitBtn_delcurrent, *BitBtn_commit, *BitBtn_close;
    grid::DataGrid *DBGridEh1, *DBGridEh2;
    grid::Dataset *ADOQ1, *ADOQ3;
    optical::MessagePanel *Panel6;

    void ComboBox_dlChange();
    void BitBtn_queryClick();
    void CheckBox1Click();
    void BitBtn_insertClick();
    void BitBtn_delcurrentClick();
    void BitBtn_commitClick();

private:
    bool callerChecks(bool search);
    void reopenSearch();
    void reopenChosen();
    replenishment::PickerKey key() const;
};
