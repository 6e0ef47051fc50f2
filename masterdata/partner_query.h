// TForm_yxkhxxb "客户信息表" (partners searched, a partner opened in its own window) and TForm_stock_moneycx
// "欠采购商款查询" (the partners' debt totals, printed as a list).
#pragma once
#include "platform/ui/picker.h"
#include "platform/ui/window.h"

#include <QPointer>

class QComboBox;
class QLineEdit;
class QPushButton;
namespace grid {
class DataGrid;
class Dataset;
}

class TForm_yxkhxxb : public ui::Window<TForm_yxkhxxb> {
    Q_OBJECT
public:
    explicit TForm_yxkhxxb(QWidget *parent = nullptr);

    QComboBox *ComboBox_sslx;
    QLineEdit *Edit_dwname, *Edit_dwbh, *Edit_dz, *Edit_dh;
    QPushButton *Button7, *BitBtn_save, *BitBtn3;
    grid::DataGrid *DBGridEh1;
    grid::Dataset *ADOQ1, *ADOQ2;
    ui::PickerPanel *Panel2;

    void shown() override;
    void BitBtn_saveClick();
    void DBGridEh1DblClick();
    void BitBtn1Click();
};

class TForm_stock_moneycx : public ui::Window<TForm_stock_moneycx> {
    Q_OBJECT
public:
    explicit TForm_stock_moneycx(QWidget *parent = nullptr);

    QLineEdit *Edit_khname, *Edit_khbh;
    QComboBox *ComboBox_qkzt;
    QPushButton *Button7, *BitBtn_del, *BitBtn1;
    grid::DataGrid *DBGridEh1;
    grid::Dataset *ADOQ1, *ADOQ2;
    ui::PickerPanel *Panel2;

    void shown() override;
    void BitBtn_delClick();
    // The page header of the printed list: the company, today and the list's name.
    QString printTitle() const;
    void BitBtn1Click();
};

extern QPointer<TForm_yxkhxxb> Form_yxkhxxb;
extern QPointer<TForm_stock_moneycx> Form_stock_moneycx;
