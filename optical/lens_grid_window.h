// The lens grid window design: header, the range list, the sphere × cylinder cell grid, the message panel. Its
// members are TForm_plrk "镜片批量入库", TForm_pljpth "批量镜片退货" and TForm_cjzf_jp "镜片从厂家直发"; each
// configures the lens grid component (lens_grid.h) for its use.
//
// The header is the opener's, given as a value with setHeader() before the window is shown (the forms::open prepare
// step); a member with a supplier picker opened on a stored batch bill finds that bill's supplier.
#pragma once
#include "optical/lens_grid.h"
#include "optical/window_parts.h"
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
namespace ui {
class PickerPanel;
}

namespace optical {

class MessagePanel;

// What sets one member of the design apart: its class and caption, the grid component's configuration, the header
// boxes it shows, the range columns, its template and the texts it prints. A member declares its window with
// VEX_WINDOW(Form_x, optical::LensGridWindow) and passes its description to setupGrid.
struct LensGridMember {
    const char *className = "";
    QString title;
    LensGridConfig config;
    QString roomLabel = QStringLiteral("库房名称");
    bool importBox = true;          // 被导入定单号 and 导入
    bool internalReturnBox = false; // 内部退货入库 and 退货库房
    bool noteBox = true;            // Edit1
    bool returnRanges = false;      // range columns of a return: no 出库价格/发货价格; 单价, 建议零售价, 折扣 hidden
    bool providerRanges = false;    // 定义价格范围: the supplier's price ranges as the bill's
    QString templateName = QStringLiteral("jp_plrk.frf");
    QString printTitle, printDateLabel, printPersonLabel;
    bool printVarietyItem = false;  // var_pz: the whole "code|name" item instead of the name
    // What the transfer grids show besides; each is off or empty for every other grid.
    QString otherRoomLabel, otherRoomIdLabel; // the other room's boxes Edit_rkkfname, Edit_rkfbh (shown when named)
    QString sourceBillLabel;        // Edit_ck_billno, the transfer-out bill received (shown when named)
    bool requireSourceBill = false; // 提交 refuses an empty Edit_ck_billno ("出库单编号不能为空!")
    bool wideGrid = false;          // all seventeen cylinder columns shown, 0.25 included
    bool fileImport = false;        // the text-file 导入 (Button3) shown
    bool sumRanges = true;          // 价格加载 sums the ranges' quantities before loading their prices
    bool varietyLoadsRanges = false; // choosing a variety loads the supplier's price ranges as the grid's
    bool plainSubmit = false;       // 提交 runs no check and asks nothing
    QString varietyTestLabel = QStringLiteral("品种");
    bool supplierTest = false;      // 校验 and 提交 refuse an empty supplier code first ("单位编码不能为空!")
    bool printButtons = true;       // 打印 and 表样 shown
    // Replenishment documents.
    QString storedHeaders = QStringLiteral("store_bill"); // the show restores class and variety from this table
    bool priceBasisBox = false;     // ComboBox_jgbz 价格标准: which range price the cells take
    // The supplier picker 选择 (Button_xzdw) beside 供货单位; choosing a supplier reloads the class's varieties.
    SupplierSearch supplierPicker = SupplierSearch::None;

    static LensGridMember receipt(); // TForm_plrk 镜片批量入库
    static LensGridMember returns(); // TForm_pljpth 批量镜片退货
    static LensGridMember order();   // TForm_cjzf_jp 镜片从厂家直发
};

class LensGridWindow : public ui::DialogWindow {
    Q_OBJECT
public:
    LensGridWindow(QWidget *parent, bool enterAsTab);

    // The opener's header (bill number, date, room, supplier, handler, note).
    void setHeader(const bills::BillHeader &h);
    bills::BillHeader header() const;
    LensSelection selection() const;
    LensGrid grid() const;
    const LensGridMember &member() const { return m_; }
    // Fills the report of 打印 (tests render it).
    virtual void PrepareReport(report::Report &r);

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
    virtual void Button2Click();
    void Button8Click();
    void Button9Click();
    void Button4Click();
    virtual void Button_tjClick();
    virtual void BitBtn_drClick();
    void CheckBox1Click();
    void Button3Click();
    void Button6Click();
    void Button7Click();
    void Button_closeClick();
    // The other room and the source bill (transfer and replenishment members).
    QLineEdit *Edit_rkkfname = nullptr, *Edit_rkfbh = nullptr, *Edit_ck_billno = nullptr;
    void ComboBox_xhChange();

    QComboBox *ComboBox_jgbz = nullptr; // 价格标准 (members with a price basis)

    // The supplier picker (members with one): 选择, the panel and its query.
    QPushButton *Button_xzdw = nullptr;
    ui::PickerPanel *Panel6 = nullptr;
    grid::Dataset *ADOQuery1 = nullptr;

protected:
    // Called at the end of PrepareReport: a member sets its own report variables and datasets.
    virtual void reportPrepared(report::Report &) {}
    void setupGrid(const LensGridMember &m);
    void shown() override;
    bool boxesChosen();
    bool runCheck();
    void openGrids();
    WorkKey workKey() const;
    void submitPlain();

private:
    LensGridMember m_;
    QString windowKey_;
    bool headerGiven_ = false;
    bills::BillHeader given_;
};

} // namespace optical

VEX_WINDOW(Form_plrk, optical::LensGridWindow)    // 镜片批量入库
VEX_WINDOW(Form_pljpth, optical::LensGridWindow)  // 批量镜片退货
VEX_WINDOW(Form_cjzf_jp, optical::LensGridWindow) // 镜片从厂家直发
