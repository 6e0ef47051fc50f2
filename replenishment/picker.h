// The product picker TForm_thcpxz "产品选择": the caller (the return-to-manufacturer list window) fixes the document
// (number, room, supplier, handler, note) and the target list table; the user searches the room's goods of the
// supplier, marks them, copies the marked ones into the chosen list, types quantity and price there, and commits:
// every chosen row becomes one line of the document.
//
// The lists and the commit are the picker store's (replenishment/picker_store.h). A row whose save fails stays in the
// chosen list and the commit says so; "提交完成!" means every row was saved.
#pragma once
#include "platform/ui/window.h"
#include "platform/ui/write_view.h"
#include "replenishment/picker_store.h"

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

    ui::WriteView view_{this, [this] { reopenChosen(); }};
};
