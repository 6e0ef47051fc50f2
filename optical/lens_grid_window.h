// The lens grid window design: header, the range list, the sphere × cylinder cell grid, the message panel. Its
// members are TForm_plrk "镜片批量入库", TForm_pljpth "批量镜片退货" and TForm_cjzf_jp "镜片从厂家直发"; each
// configures the lens grid component (lens_grid.h) for its use.
//
// The header is the opener's, given as a value with setHeader() before the window is shown (the forms::open prepare
// step); a member with a supplier picker opened on a stored batch bill finds that bill's supplier.
#pragma once
#include "optical/batch_window.h"
#include "optical/lens_grid.h"
#include "platform/ui/window.h"

#include <QPointer>

class QComboBox;
class QPushButton;

namespace grid {
class Dataset;
class DataGrid;
} // namespace grid

namespace optical {

// What sets one member of the design apart besides what every batch window member describes: the grid component's
// configuration, the header boxes it shows and the range columns. A member declares its window with
// VEX_WINDOW(Form_x, optical::LensGridWindow) and passes its description to setupGrid.
struct LensGridMember : BatchMember {
    LensGridMember();

    LensGridConfig config;
    bool noteBox = true;            // Edit1
    bool returnRanges = false;      // range columns of a return: no 出库价格/发货价格; 单价, 建议零售价, 折扣 hidden
    bool providerRanges = false;    // 定义价格范围: the supplier's price ranges as the bill's
    bool printVarietyItem = false;  // var_pz: the whole "code|name" item instead of the name
    bool wideGrid = false;          // all seventeen cylinder columns shown, 0.25 included
    bool sumRanges = true;          // 价格加载 sums the ranges' quantities before loading their prices
    bool varietyLoadsRanges = false; // choosing a variety loads the supplier's price ranges as the grid's
    QString varietyTestLabel = QStringLiteral("品种");
    bool supplierTest = false;      // 校验 and 提交 refuse an empty supplier code first ("单位编码不能为空!")
    // Replenishment documents.
    QString storedHeaders = QStringLiteral("store_bill"); // the show restores class and variety from this table
    bool priceBasisBox = false;     // ComboBox_jgbz 价格标准: which range price the cells take

    static LensGridMember receipt(); // TForm_plrk 镜片批量入库
    static LensGridMember returns(); // TForm_pljpth 批量镜片退货
    static LensGridMember order();   // TForm_cjzf_jp 镜片从厂家直发
};

class LensGridWindow : public BatchWindow {
    Q_OBJECT
public:
    LensGridWindow(QWidget *parent, bool enterAsTab);

    bills::BillHeader header() const override;
    LensSelection selection() const;
    LensGrid grid() const;
    const LensGridMember &member() const { return m_; }

    QComboBox *ComboBox_js, *ComboBox_xh;
    QPushButton *Button_tj, *Button_create, *Button6, *Button7;
    QPushButton *Button2, *Button5, *Button8, *Button9;
    grid::DataGrid *DBGridEh1, *DBGridEh4;
    grid::Dataset *ADOQ1, *ADOQ3;
    MessagePanel *Panel_msg;

    // Handlers.
    void Button5Click();
    void Button_createClick();
    virtual void Button2Click();
    void Button8Click();
    void Button9Click();
    void Button4Click();
    virtual void Button_tjClick();
    virtual void BitBtn_drClick();
    void Button3Click();
    void Button6Click();
    void ComboBox_xhChange();

    QComboBox *ComboBox_jgbz = nullptr; // 价格标准 (members with a price basis)

    // The supplier picker (members with one): 选择 and its query.
    QPushButton *Button_xzdw = nullptr;
    grid::Dataset *ADOQuery1 = nullptr;

protected:
    void setupGrid(const LensGridMember &m);
    void shown() override;
    bool boxesChosen();
    bool runCheck();
    void openGrids();
    void openRows() override { openGrids(); }
    void bindRows(report::Report &r) override;
    void memberVariables(report::Report &r) override;
    void submitPlain();

private:
    LensGridMember m_;
};

} // namespace optical

VEX_WINDOW(Form_plrk, optical::LensGridWindow)    // 镜片批量入库
VEX_WINDOW(Form_pljpth, optical::LensGridWindow)  // 批量镜片退货
VEX_WINDOW(Form_cjzf_jp, optical::LensGridWindow) // 镜片从厂家直发
