// The goods list window design: header, class and variety, the list of rows, the message area. Its members are
// TForm_plrk_jj "镜架批量入库", TForm_pljjth "镜架批量退货" and TForm_cjzf_jj "其它商品从厂家直发"; each
// configures the goods list component (goods_list.h) for its use. The header is the opener's (setHeader, or the
// header boxes of the owning window).
#pragma once
#include "optical/goods_list.h"
#include "platform/ui/ui.h"
#include "platform/ui/window.h"

#include <QPointer>

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace grid {
class Dataset;
class DataGrid;
} // namespace grid
namespace report {
class Report;
}

namespace optical {

class MessagePanel;

enum class GoodsListUse { Receipt, Return, Order };

class GoodsListWindow : public ui::DialogWindow {
    Q_OBJECT
public:
    GoodsListWindow(QWidget *parent, bool enterAsTab);

    void setHeader(const BillHeader &h);
    BillHeader header() const;
    GoodsSelection selection() const;
    GoodsList list() const;
    GoodsListUse use() const { return use_; }
    void PrepareReport(report::Report &r);
    // Shows and hides the columns of a goods class.
    void SetGridColumnsForClass(int n);

    QLineEdit *Edit_djbh, *Edit_kfname, *Edit_kfbh, *Edit_dwname, *Edit_dwbh, *Edit_jsr, *Edit_bz, *Edit_drddbh, *Edit1;
    QComboBox *ComboBox_dl, *ComboBox_cp, *ComboBox_thkf;
    QDateTimeEdit *DateTimePicker_billdate;
    QCheckBox *CheckBox1;
    QPushButton *BitBtn_dr, *Button1, *Button2, *Button3, *Button4, *Button5, *Button7, *Button8, *Button9, *Button_add;
    QLabel *Label_room;
    grid::DataGrid *DBGridEh4;
    grid::Dataset *ADOQ1;
    MessagePanel *Panel4;
    QProgressBar *ProgressBar1;

    void ComboBox_dlChange();
    void Button4Click();
    void Button2Click();
    void Button5Click();
    void Button7Click();
    void BitBtn_drClick();
    void CheckBox1Click();
    void Button3Click();
    void Button8Click();
    void Button9Click();
    void Button6Click();

protected:
    void setupList(GoodsListUse use, const char *className);
    void listShown();

private:
    bool boxesChosen();
    void openList();
    WorkKey workKey() const;

    GoodsListUse use_ = GoodsListUse::Receipt;
    const char *className_ = "";
    QString windowKey_;
    bool headerGiven_ = false;
    BillHeader given_;
};

} // namespace optical

#define VEX_GOODS_WINDOW(Name)                                                                                         \
    class T##Name;                                                                                                     \
    extern QPointer<T##Name> Name;                                                                                     \
    class T##Name : public ui::Window<T##Name, optical::GoodsListWindow> {                                             \
        Q_OBJECT                                                                                                       \
    public:                                                                                                            \
        explicit T##Name(QWidget *parent = nullptr);                                                                   \
        void FormShow() override { listShown(); }                                                                      \
    };

VEX_GOODS_WINDOW(Form_plrk_jj) // 镜架批量入库
VEX_GOODS_WINDOW(Form_pljjth)  // 镜架批量退货
VEX_GOODS_WINDOW(Form_cjzf_jj) // 其它商品从厂家直发

#undef VEX_GOODS_WINDOW
