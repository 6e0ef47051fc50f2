// TForm_jj_jgdyb "价格定义表": selects the goods stocked in a room into the user's selection, narrowed by supplier,
// category, lens variety and name, and sets the issue and delivery prices of the goods the user marks.
#pragma once
#include "platform/ui/picker.h"
#include "platform/ui/window.h"
#include "platform/ui/write_view.h"

#include <QPointer>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
namespace grid {
class DataGrid;
class Dataset;
}

class TForm_jj_jgdyb : public ui::Window<TForm_jj_jgdyb> {
    Q_OBJECT
public:
    explicit TForm_jj_jgdyb(QWidget *parent = nullptr);

    QLineEdit *Edit_kfname, *Edit_kfbh, *Edit_dwname, *Edit_dwbh, *Edit_cl_name, *Edit_ckjg, *Edit_fhjg, *Edit1;
    QPushButton *Button1, *Button7, *BitBtn_query, *Button2;
    QComboBox *ComboBox_dl, *ComboBox_cppz;
    QCheckBox *CheckBox1;
    grid::DataGrid *DBGridEh1;
    grid::Dataset *ADOQ1;
    ui::PickerPanel *Panel2, *Panel5; // rooms, suppliers
    grid::Dataset *ADOQ3, *ADOQ2;

    void shown() override;
    void ComboBox_dlChange();
    void BitBtn_queryClick();
    void CheckBox1Click();
    // Marks or unmarks the current goods (a double-click on its row).
    void DBGridEh1DblClick();
    void Button2Click();

private:
    void fillVarieties();

    // The selection read into the grid.
    void readSelection();
    ui::WriteView view_{this, [this] { readSelection(); }};
};

extern QPointer<TForm_jj_jgdyb> Form_jj_jgdyb;
