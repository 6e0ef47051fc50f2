// The request members of the lens grid and goods list designs: TForm_buhuo_nbplrk_jp "内部镜片批量采购申请单",
// TForm_buhuo_nbdbr_jp "内部镜片调拨入申请单", TForm_buhuo_nbplrk_jj "内部其它产品批量采购申请单" and
// TForm_buhuo_nbdbr_jj "内部其它产品调拨入申请单". In the design's header they show the source room (来源库房,
// 来源库房号) and the related bill (Edit_ck_billno), and pick their supplier themselves (选择); they write a purchase
// request (kind "1") or a transfer-in request (kind "A") through the document store.
//
// The header is the opener's, given before showing: setHeader() (its other room and bill are the source room and the
// related bill) and, where the opener names the source apart, setSource().
#pragma once
#include "optical/goods_list_window.h"
#include "optical/lens_grid_window.h"
#include "replenishment/replenishment.h"
#include "replenishment/requests.h"
#include "platform/ui/write_view.h"


namespace replenishment {

// What a request member prints and writes besides its design's description.
struct RequestTexts {
    RequestSpec spec;
    bool sourceBillFromHead = true; // Edit_ck_billno copied from the head (purchase requests)
};

// The source room and related bill the opener gave.
struct RequestBoxes {
    QString sourceName, sourceId, sourceBill;
    bool sourceGiven = false;
};

class RequestLensGridWindow : public optical::LensGridWindow {
    Q_OBJECT
public:
    RequestLensGridWindow(QWidget *parent, bool enterAsTab);
    void setSource(const QString &roomName, const QString &roomId, const QString &billNo = QString());
    bills::BillHeader documentHeader() const;
    const RequestTexts &texts() const { return t_; }

    RequestBoxes req;

    void Button_tjClick();
    void Button_createClick();

protected:
    // 打印 prints the document's own figures: its supplier, total, settled and open amounts.
    void reportPrepared(report::Report &r) override;
    void setupRequest(const optical::LensGridMember &m, const RequestTexts &t);
    void shown() override;

private:
    // The grid's cells and the document's lines read again.
    void readGrid();

    RequestTexts t_;
    ui::WriteView view_{this, [this] { readGrid(); }};
};

class RequestGoodsListWindow : public optical::GoodsListWindow {
    Q_OBJECT
public:
    RequestGoodsListWindow(QWidget *parent, bool enterAsTab);
    void setSource(const QString &roomName, const QString &roomId, const QString &billNo = QString());
    bills::BillHeader documentHeader() const;
    const RequestTexts &texts() const { return t_; }

    RequestBoxes req;

    void Button2Click();
    void Button5Click();

protected:
    QStringList checkRows() override;
    // 打印 prints the document's own figures: its supplier, total, settled and open amounts.
    void reportPrepared(report::Report &r) override;
    void setupRequest(const optical::GoodsListMember &m, const RequestTexts &t);
    void shown() override;

private:
    RequestTexts t_;
};

} // namespace replenishment

VEX_WINDOW(Form_buhuo_nbplrk_jp, replenishment::RequestLensGridWindow)  // 内部镜片批量采购申请单
VEX_WINDOW(Form_buhuo_nbdbr_jp, replenishment::RequestLensGridWindow)   // 内部镜片调拨入申请单
VEX_WINDOW(Form_buhuo_nbplrk_jj, replenishment::RequestGoodsListWindow) // 内部其它产品批量采购申请单
VEX_WINDOW(Form_buhuo_nbdbr_jj, replenishment::RequestGoodsListWindow)  // 内部其它产品调拨入申请单
