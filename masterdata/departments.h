// TForm_clbmgl "下属部门列表" (the subordinate units, edited in the grid) and TForm_clbmll "内部部门领料登记" (the
// register of materials drawn by departments, month by month, with its printed monthly list).
#pragma once
#include "platform/ui/window.h"
#include "ui_departments.h"

#include <QPointer>

class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
namespace grid {
class DataGrid;
class Dataset;
}

class TForm_clbmgl : public ui::Window<TForm_clbmgl>, public Ui::TForm_clbmgl {
    Q_OBJECT
public:
    explicit TForm_clbmgl(QWidget *parent = nullptr);

    grid::Dataset *ADOQ1;

    void shown() override;
    void BitBtn_addClick();
    void BitBtn_saveClick();
    void BitBtn_delClick();
};

class TForm_clbmll : public ui::Window<TForm_clbmll> {
    Q_OBJECT
public:
    explicit TForm_clbmll(QWidget *parent = nullptr);

    grid::DataGrid *DBGridEh1;
    grid::Dataset *ADOQ1;
    QDateEdit *DateTimePicker1;
    QLineEdit *Edit_bh, *Edit_je;
    QComboBox *ComboBox_llbm, *ComboBox_clmc, *ComboBox_ztmc;
    QPushButton *BitBtn_Add, *BitBtn1, *BitBtn_Del, *BitBtn_prn, *BitBtn_Close;

    void shown() override;
    void ReadMonth();
    void DBGridEh1DblClick();
    void BitBtn_AddClick();
    void BitBtn1Click();
    void BitBtn_DelClick();
    // The centre texts of the printed list's page header and footer.
    QString printHeader() const;
    QString printFooter() const;
    void BitBtn_prnClick();

private:
    void emptyPanel();
    void setEntering();
};

extern QPointer<TForm_clbmgl> Form_clbmgl;
extern QPointer<TForm_clbmll> Form_clbmll;
