// The lens grids and goods lists of the head company's shipments, return-to-manufacturer lists, internal return
// requests and transfer-out dispatches: members of the lens grid and goods list window designs (optical/), each
// writing its document through the replenishment document store.
//
// What every member keeps:
// - A submit is one transaction: the document's lines become exactly the rows submitted, the header is written with
//   the first line (reserved number, one kind per number, an imported document refused), catalogue prices and
//   attributes go in the same transaction; a refusal rolls everything back with a message naming the cell or row.
// - Dispatches and returns refuse a quantity above the stock of the document's own room (all batches summed); a
//   transfer-out dispatch also counts what the room's other open dispatches already take.
// - Price ranges and work rows are the user's own (bill number, company and user).
#pragma once
#include "optical/goods_list_window.h"
#include "optical/lens_grid_window.h"
#include "replenishment/documents.h"

namespace replenishment {

optical::LensGridMember shipmentLensMember();        // TForm_buhuo_plnbfh_jp 镜片批量内部发货单
optical::LensGridMember returnListLensMember();      // TForm_buhuo_pljpth 批量镜片退货申请单
optical::LensGridMember internalReturnLensMember();  // TForm_buhuo_nbplth_jp 内部镜片批量退货申请单
optical::LensGridMember transferOutLensMember();     // TForm_buhuo_nbdbc_jp 内部镜片调拨出发货单
optical::GoodsListMember shipmentGoodsMember();      // TForm_buhuo_plnbfh_jj 其它商品内部批量发货单
optical::GoodsListMember returnListGoodsMember();    // TForm_buhuo_pljjth 镜架批量退货申请单
optical::GoodsListMember internalReturnGoodsMember(); // TForm_buhuo_nbplth_jj 内部其它产品批量退货申请单
optical::GoodsListMember transferOutGoodsMember();   // TForm_buhuo_nbdbc_jj 内部镜架调拨出发货单

// Registers the eight members with the form registry (opened by their heads; no menu entry).
void registerShipmentMembers();

} // namespace replenishment

// 镜片批量内部发货单: the price basis (价格标准) picks the range price the cells take; 定义价格范围 loads the
// supplier's ranges.
class TForm_buhuo_plnbfh_jp;
extern QPointer<TForm_buhuo_plnbfh_jp> Form_buhuo_plnbfh_jp;
class TForm_buhuo_plnbfh_jp : public ui::Window<TForm_buhuo_plnbfh_jp, optical::LensGridWindow> {
    Q_OBJECT
public:
    explicit TForm_buhuo_plnbfh_jp(QWidget *parent = nullptr);
    void shown() override;
    // 价格加载: refused without a price basis.
    void Button2Click();

protected:
    void reportPrepared(report::Report &r) override;
};

// 批量镜片退货申请单 (return to the manufacturer).
VEX_WINDOW(Form_buhuo_pljpth, optical::LensGridWindow)

// 内部镜片批量退货申请单: choosing a variety loads the supplier's ranges as the user's ranges of the request.
class TForm_buhuo_nbplth_jp;
extern QPointer<TForm_buhuo_nbplth_jp> Form_buhuo_nbplth_jp;
class TForm_buhuo_nbplth_jp : public ui::Window<TForm_buhuo_nbplth_jp, optical::LensGridWindow> {
    Q_OBJECT
public:
    explicit TForm_buhuo_nbplth_jp(QWidget *parent = nullptr);

protected:
    void reportPrepared(report::Report &r) override;
};

// 内部镜片调拨出发货单.
VEX_WINDOW(Form_buhuo_nbdbc_jp, optical::LensGridWindow, protected: void reportPrepared(report::Report &r) override;)

// The goods lists, each printing the document's own figures.
// 其它商品内部批量发货单
VEX_WINDOW(Form_buhuo_plnbfh_jj, optical::GoodsListWindow, protected: void reportPrepared(report::Report &r) override;)
// 镜架批量退货申请单
VEX_WINDOW(Form_buhuo_pljjth, optical::GoodsListWindow, protected: void reportPrepared(report::Report &r) override;)
// 内部其它产品批量退货申请单
VEX_WINDOW(Form_buhuo_nbplth_jj, optical::GoodsListWindow, protected: void reportPrepared(report::Report &r) override;)
// 内部镜架调拨出发货单
VEX_WINDOW(Form_buhuo_nbdbc_jj, optical::GoodsListWindow, protected: void reportPrepared(report::Report &r) override;)
