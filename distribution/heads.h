// The store-side bill heads: kinds of the product bill design (optical/bill_head_window.h) whose partner is another
// room or a customer, with a price standard, the take-over of a stored bill ("导入出库单"), the take-over of a
// replenishment document ("导入申请单") and the buttons opening their lens grid and goods list.
//
// Internal distribution: 内部采购入库 (kind "1", NR), 商品出库处理 (kind "6", FH), 镜片镜架内部批量退货 (kind "3", NT).
// The transfer heads (transfers/heads.h) are further kinds of the same window.
//
// A take-over is one transaction: the new header (with roomout_bill_id or import_bill_id), the copied lines, the
// settlement columns and the recount of every goods; a source is taken over once.
#pragma once
#include "distribution/head_store.h"
#include "optical/bill_head_window.h"
#include "platform/ui/write_view.h"

#include <optional>

class QComboBox;
class QLabel;

namespace distribution {

// The start of a store-side head kind: the product head's with a room partner ("来源库房"), 产品数量 and 保存单据 not
// shown. The four price standards of the stores.
bills::BillKind storeHeadKind(const char *cls, const char *caption, const char *flag, const char *kclx,
                              const char *templ);
QStringList storePrices();

const bills::BillKind &internalReceipt(); // TForm_nbcgrk "内部采购入库"
const bills::BillKind &goodsIssue();      // TForm_pl_pf "商品出库处理"
const bills::BillKind &internalReturn();  // TForm_nbplth "镜片镜架内部批量退货"

// The window of a store-side head.
class StoreHeadWindow : public optical::BillHeadWindow {
    Q_OBJECT
public:
    StoreHeadWindow(QWidget *parent, bool enterAsTab);

    // The partner boxes: Edit_ckkf / Edit_ckkfbh for room partners (the design's Edit_dwname / Edit_dwbh renamed).
    QLineEdit *Edit_ckkf = nullptr, *Edit_ckkfbh = nullptr;
    QLineEdit *Edit_ck_billno = nullptr, *Edit_drddbh = nullptr;
    QPushButton *BitBtn_import = nullptr, *Button1 = nullptr;
    QComboBox *ComboBox_jgbz = nullptr;
    QPushButton *BitBtn_pljzjp = nullptr, *BitBtn_pljzjj = nullptr;

    void BitBtn_importClick();
    void Button1Click();
    void ComboBox_jgbzChange();
    void BitBtn_pljzjpClick();
    void BitBtn_pljzjjClick();

protected:
    void setupStoreHead(const bills::BillKind &kind);
    void headValues(bills::BillHeader &h) const override;
    bills::BillHeader childHeader() const override;
    void clearmain() override;
    void headLoaded(const bills::BillHeader &h) override;
    bool addChecks() override;
    void reportPrepared(report::Report &r) override;
    // What a write of unknown outcome clears: a take-over's source number (the source may be taken already); for a
    // line, the line's boxes alone. The source numbers are the header's, kept for the lines that name them.
    void clearEntry() override;

    bool takeOverChecks();

private:
    bool childChecks(bool lens);
    void openChild(bool lens);
    void openOwnBillChild(const bills::BillKind::Children::OwnBill &member);

    // The source number box of the take-over being shown; null while another write is shown.
    QLineEdit *takeOverEntry_ = nullptr;
};

} // namespace distribution

VEX_WINDOW(Form_nbcgrk, distribution::StoreHeadWindow) // 内部采购入库
VEX_WINDOW(Form_pl_pf, distribution::StoreHeadWindow)  // 商品出库处理
VEX_WINDOW(Form_nbplth, distribution::StoreHeadWindow) // 镜片镜架内部批量退货

namespace distribution {
// Registers the store-side heads of internal distribution with the form registry.
void registerHeads();
} // namespace distribution
