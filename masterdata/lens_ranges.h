// TForm_jpfwfl "镜片范围分类": a supplier's lens price ranges; each range's selling prices are written into every
// goods of the catalogue inside it.
#pragma once
#include "platform/ui/window.h"
#include "platform/ui/write_view.h"

#include <QPointer>

class QComboBox;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
namespace grid {
class DataGrid;
class Dataset;
}

class TForm_jpfwfl : public ui::Window<TForm_jpfwfl> {
    Q_OBJECT
public:
    explicit TForm_jpfwfl(QWidget *parent = nullptr);

    QTreeWidget *TreeView1;
    QLineEdit *Edit_xssbm, *Edit_xssmc, *Edit_q_begin, *Edit_q_end, *Edit_z_begin, *Edit_z_end, *Edit_dj, *Edit_xjjg,
        *Edit_phjg, *Edit_jylsj, *Edit_note;
    QComboBox *ComboBox_dl, *ComboBox_xh, *ComboBox_js;
    QPushButton *BitBtn_add, *BitBtn_save, *BitBtn_del, *BitBtn3;
    grid::DataGrid *DBGridEh2;
    grid::Dataset *ADOQ2;

    void shown() override;
    void TreeView1Click(QTreeWidgetItem *item);
    void ComboBox_dlChange();
    void BitBtn_addClick();
    void BitBtn_delClick();
    // Before the grid writes an edited range: the range is applied to the goods and stored in one transaction.
    bool ADOQ2BeforePost(int row);

private:
    void fillVarieties();
    QString supplier_; // the supplier whose ranges the grid shows ("" = all)
    // The supplier's ranges read into the grid.
    void readRanges();
    // The bounds, prices and note of a range being added: cleared when an add's outcome is unknown, so a second
    // 增加 cannot store the range twice.
    void clearRange();
    ui::WriteView view_{this, [this] { readRanges(); }, [this] { clearRange(); }};
};

extern QPointer<TForm_jpfwfl> Form_jpfwfl;
