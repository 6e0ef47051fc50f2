// The lens grid window design: header, the range list, the sphere × cylinder cell grid, the message panel. Its
// members are TForm_plrk "镜片批量入库", TForm_pljpth "批量镜片退货" and TForm_cjzf_jp "镜片从厂家直发"; each
// configures the lens grid component (lens_grid.h) for its use.
//
// The header is the opener's: setHeader() before the window is shown (the forms::open prepare step), or, when the
// opener did not give one, the header boxes of the window that owns it.
#pragma once
#include "optical/lens_grid.h"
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

enum class LensGridUse { Receipt, Return, Order };

class LensGridWindow : public ui::DialogWindow {
    Q_OBJECT
public:
    LensGridWindow(QWidget *parent, bool enterAsTab);

    // The opener's header (bill number, date, room, supplier, handler, note).
    void setHeader(const BillHeader &h);
    BillHeader header() const;
    LensSelection selection() const;
    LensGrid grid() const;
    LensGridUse use() const { return use_; }
    // Fills the report of 打印 (tests render it).
    void PrepareReport(report::Report &r);

    QLineEdit *Edit_djbh, *Edit_kfname, *Edit_kfbh, *Edit_dwname, *Edit_dwbh, *Edit_jsr, *Edit_bz, *Edit_drddbh, *Edit1;
    QComboBox *ComboBox_dl, *ComboBox_js, *ComboBox_xh, *ComboBox_thkf;
    QDateTimeEdit *DateTimePicker_billdate;
    QCheckBox *CheckBox1;
    QPushButton *BitBtn_dr, *Button1, *Button_tj, *Button3, *Button4, *Button_create, *Button6, *Button7;
    QPushButton *Button2, *Button5, *Button8, *Button9;
    QLabel *Label_room;
    grid::DataGrid *DBGridEh1, *DBGridEh4;
    grid::Dataset *ADOQ1, *ADOQ3;
    MessagePanel *Panel_msg;
    QProgressBar *ProgressBar1;

    // Handlers.
    void ComboBox_dlChange();
    void Button5Click();
    void Button_createClick();
    void Button2Click();
    void Button8Click();
    void Button9Click();
    void Button4Click();
    void Button_tjClick();
    void BitBtn_drClick();
    void CheckBox1Click();
    void Button3Click();
    void Button6Click();
    void Button7Click();
    void Button_closeClick();

protected:
    void setupGrid(LensGridUse use, const char *className);
    void gridShown();

private:
    bool boxesChosen();
    bool runCheck();
    void openGrids();
    WorkKey workKey() const;

    LensGridUse use_ = LensGridUse::Receipt;
    const char *className_ = "";
    QString windowKey_;
    bool headerGiven_ = false;
    BillHeader given_;
};

} // namespace optical

#define VEX_LENS_WINDOW(Name)                                                                                          \
    class T##Name;                                                                                                     \
    extern QPointer<T##Name> Name;                                                                                     \
    class T##Name : public ui::Window<T##Name, optical::LensGridWindow> {                                              \
        Q_OBJECT                                                                                                       \
    public:                                                                                                            \
        explicit T##Name(QWidget *parent = nullptr);                                                                   \
        void FormShow() override { gridShown(); }                                                                      \
    };

VEX_LENS_WINDOW(Form_plrk)    // 镜片批量入库
VEX_LENS_WINDOW(Form_pljpth)  // 批量镜片退货
VEX_LENS_WINDOW(Form_cjzf_jp) // 镜片从厂家直发

#undef VEX_LENS_WINDOW
