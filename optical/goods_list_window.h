// The goods list window design: header, class and variety, the list of rows, the message area. Its members are
// TForm_plrk_jj "镜架批量入库", TForm_pljjth "镜架批量退货" and TForm_cjzf_jj "其它商品从厂家直发"; each
// configures the goods list component (goods_list.h) for its use. The header is the opener's, given as a value
// with setHeader(); a member with a supplier picker opened on a stored batch bill finds that bill's supplier.
#pragma once
#include "optical/batch_window.h"
#include "optical/goods_list.h"
#include "platform/ui/window.h"

#include <QPointer>

class QComboBox;
class QPushButton;

namespace grid {
class Dataset;
class DataGrid;
} // namespace grid

namespace optical {

// What sets one member of the design apart besides what every batch window member describes: the list component's
// configuration, the columns it shows and what it prints. A member declares its window with
// VEX_WINDOW(Form_x, optical::GoodsListWindow) and passes its description to setupList.
struct GoodsListMember : BatchMember {
    GoodsListMember();

    GoodsListConfig config;
    enum class Columns { Receipt, Return, Order } columns = Columns::Receipt;
    // Simple prints the rows with the goods and the texts below; ByClass adds the bill's lines per goods class.
    enum class Print { Simple, ByClass } print = Print::ByClass;
    bool requireOtherRoom = false;  // 校验 and 提交 refuse an empty Edit_rkfbh ("入库库房编号不能为空!")
    bool supplierRequired = true;   // 校验 and 提交 refuse an empty supplier
    bool allClasses = false;        // the class box offers every class, the lens classes included

    static GoodsListMember receipt(); // TForm_plrk_jj 镜架批量入库
    static GoodsListMember returns(); // TForm_pljjth 镜架批量退货
    static GoodsListMember order();   // TForm_cjzf_jj 其它商品从厂家直发
};

class GoodsListWindow : public BatchWindow {
    Q_OBJECT
public:
    GoodsListWindow(QWidget *parent, bool enterAsTab);

    GoodsSelection selection() const;
    GoodsList list() const;
    const GoodsListMember &member() const { return m_; }
    // Shows and hides the columns of a goods class.
    void SetGridColumnsForClass(int n);

    QComboBox *ComboBox_cp;
    QPushButton *Button2, *Button5, *Button7, *Button8, *Button9, *Button_add;
    grid::DataGrid *DBGridEh4;
    grid::Dataset *ADOQ1;
    MessagePanel *Panel4;

    void ComboBox_dlChange() override;
    virtual void Button4Click();
    virtual void Button2Click();
    // 检验: the check of the rows, one write; true when its codes are stored.
    bool runCheck();
    void Button5Click();
    void Button7Click();
    virtual void BitBtn_drClick();
    void Button3Click();
    void Button8Click();

    // The supplier picker (members with one): 选择 and its query.
    QPushButton *Button10 = nullptr;
    grid::Dataset *ADOQ5 = nullptr;

protected:
    void setupList(const GoodsListMember &m);
    void shown() override;
    bool boxesChosen();
    void openList();
    void openRows() override { openList(); }
    void bindRows(report::Report &r) override;
    void memberVariables(report::Report &r) override;
    void submitPlain();
    // The check runCheck runs, in its write: the messages of the rows it finds wrong.
    virtual QStringList checkRows();

private:
    GoodsListMember m_;
};

} // namespace optical

VEX_WINDOW(Form_plrk_jj, optical::GoodsListWindow) // 镜架批量入库
VEX_WINDOW(Form_pljjth, optical::GoodsListWindow)  // 镜架批量退货
VEX_WINDOW(Form_cjzf_jj, optical::GoodsListWindow) // 其它商品从厂家直发
