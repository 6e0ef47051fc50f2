// The product bill windows: the six uses of the product bill design (bill_head_window.h) and the two query windows
// that open exchange and damage bills.
#pragma once
#include "optical/bill_head_window.h"

class QComboBox;
class QDateTimeEdit;
class QLineEdit;
class QPushButton;

VEX_WINDOW(Form_store, optical::BillHeadWindow)    // 产品入库单
VEX_WINDOW(Form_cjzf2, optical::BillHeadWindow)    // 厂家直发2
VEX_WINDOW(Form_cjzf, optical::BillHeadWindow)     // 厂家直发
VEX_WINDOW(Form_outstore, optical::BillHeadWindow) // 产品退货出库
VEX_WINDOW(Form_thh, optical::BillHeadWindow)      // 调换货物单
VEX_WINDOW(Form_sunhuai, optical::BillHeadWindow)  // 产品损坏记录


namespace grid {
class Dataset;
class DataGrid;
} // namespace grid
namespace ui {
class PickerPanel;
}

namespace optical {

// The query over the lines of a kind's bills in a period (调换货查询, 损坏查询); a double-click opens the bill of the
// row in a new bill window owned by the query.
class BillLineQuery : public ui::DialogWindow {
    Q_OBJECT
public:
    BillLineQuery(QWidget *parent, bool enterAsTab);

    QLineEdit *Edit_cl_name, *Edit_cl_bh, *Edit_billno, *Edit_jsr;
    QLineEdit *Edit_provider_id = nullptr, *Edit_provider_name = nullptr;
    QComboBox *ComboBox_room, *ComboBox_flag = nullptr;
    QDateTimeEdit *DateTimePicker1, *DateTimePicker2;
    QPushButton *Button4, *Button1 = nullptr, *BitBtn1, *BitBtn2;
    grid::DataGrid *DBGridEh1;
    grid::Dataset *ADOQ1, *ADOQ2, *ADOQ3;
    ui::PickerPanel *Panel2 = nullptr, *Panel3;

    void BitBtn1Click();     // 查询
    void DBGridEh1DblClick(); // opens the row's bill: for editing with its window's right, read-only otherwise
    void BitBtn_viewClick();  // 查看明细: the row's bill in the kind's viewer

protected:
    void setupQuery(const bills::BillKind &kind, const QString &caption);
    void shown() override;

private:
    void info(const QString &caption, const QString &text, QWidget *focus);
    bool exchange() const; // 调换货 (otherwise 损坏)
    const bills::BillKind *kind_ = nullptr;
};

} // namespace optical

// 调换货查询
VEX_WINDOW(Form_thh_cx, optical::BillLineQuery)
// 损坏查询
VEX_WINDOW(Form_sunhuai_cx, optical::BillLineQuery)


namespace optical {
// Registers the product bill windows with the form registry.
void registerProductBills();
} // namespace optical
