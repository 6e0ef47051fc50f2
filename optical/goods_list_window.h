// The goods list window design: header, class and variety, the list of rows, the message area. Its members are
// TForm_plrk_jj "镜架批量入库", TForm_pljjth "镜架批量退货" and TForm_cjzf_jj "其它商品从厂家直发"; each
// configures the goods list component (goods_list.h) for its use. The header is the opener's, given as a value
// with setHeader(); a member with a supplier picker opened on a stored batch bill finds that bill's supplier.
#pragma once
#include "optical/goods_list.h"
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

// What sets one member of the design apart: its class and caption, the list component's configuration, the header
// boxes and columns it shows, its template and the texts it prints. A member declares its window with
// VEX_WINDOW(Form_x, optical::GoodsListWindow) and passes its description to setupList.
struct GoodsListMember {
    const char *className = "";
    QString title;
    GoodsListConfig config;
    QString roomLabel = QStringLiteral("库房名称");
    bool importBox = true;          // 被导入定单号 and 导入
    bool internalReturnBox = false; // 内部退货入库, 退货库房 and the note box
    enum class Columns { Receipt, Return, Order } columns = Columns::Receipt;
    bool clearMessagesOnClose = false;
    QString templateName = QStringLiteral("jj_plrk1.frf");
    // Simple prints the rows with the goods and the texts below; ByClass adds the bill's lines per goods class.
    enum class Print { Simple, ByClass } print = Print::ByClass;
    QString printTitle, printDateLabel, printPersonLabel;
    // What the transfer lists show besides; each is off or empty for every other list.
    QString otherRoomLabel, otherRoomIdLabel; // the other room's boxes Edit_rkkfname, Edit_rkfbh (shown when named)
    QString sourceBillLabel;        // Edit_ck_billno, the transfer-out bill received (shown when named)
    bool requireSourceBill = false; // 提交 refuses an empty Edit_ck_billno ("出库单编号不能为空!")
    bool requireOtherRoom = false;  // 校验 and 提交 refuse an empty Edit_rkfbh ("入库库房编号不能为空!")
    bool supplierRequired = true;   // 校验 and 提交 refuse an empty supplier
    bool allClasses = false;        // the class box offers every class, the lens classes included
    bool fileImport = false;        // the text-file 导入 (Button3) shown
    bool plainSubmit = false;       // 提交 asks nothing
    bool printButtons = true;       // 打印 and 调整表样 shown
    // The supplier picker 选择 (Button10) beside 供货单位; choosing a supplier reloads the class's products.
    SupplierSearch supplierPicker = SupplierSearch::None;

    static GoodsListMember receipt(); // TForm_plrk_jj 镜架批量入库
    static GoodsListMember returns(); // TForm_pljjth 镜架批量退货
    static GoodsListMember order();   // TForm_cjzf_jj 其它商品从厂家直发
};

class GoodsListWindow : public ui::DialogWindow {
    Q_OBJECT
public:
    GoodsListWindow(QWidget *parent, bool enterAsTab);

    void setHeader(const bills::BillHeader &h);
    bills::BillHeader header() const;
    GoodsSelection selection() const;
    GoodsList list() const;
    const GoodsListMember &member() const { return m_; }
    virtual void PrepareReport(report::Report &r);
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
    virtual void Button4Click();
    virtual void Button2Click();
    void Button5Click();
    void Button7Click();
    virtual void BitBtn_drClick();
    void CheckBox1Click();
    void Button3Click();
    void Button8Click();
    void Button9Click();
    void Button6Click();
    // The other room and the source bill (transfer and replenishment members).
    QLineEdit *Edit_rkkfname = nullptr, *Edit_rkfbh = nullptr, *Edit_ck_billno = nullptr;

    // The supplier picker (members with one): 选择, the panel and its query.
    QPushButton *Button10 = nullptr;
    ui::PickerPanel *Panel6 = nullptr;
    grid::Dataset *ADOQ5 = nullptr;

protected:
    // Called at the end of PrepareReport: a member sets its own report variables and datasets.
    virtual void reportPrepared(report::Report &) {}
    void setupList(const GoodsListMember &m);
    void shown() override;
    bool boxesChosen();
    void openList();
    WorkKey workKey() const;
    void submitPlain();

private:
    GoodsListMember m_;
    QString windowKey_;
    bool headerGiven_ = false;
    bills::BillHeader given_;
};

} // namespace optical

VEX_WINDOW(Form_plrk_jj, optical::GoodsListWindow) // 镜架批量入库
VEX_WINDOW(Form_pljjth, optical::GoodsListWindow)  // 镜架批量退货
VEX_WINDOW(Form_cjzf_jj, optical::GoodsListWindow) // 其它商品从厂家直发

