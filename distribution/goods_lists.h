// The goods lists of internal distribution: TForm_plpf_jj "镜架批发销售" (the goods issue), TForm_nbplrk_jj
// "内部镜架批量入库" (the internal purchase stock-in) and TForm_nbplth_jj "内部镜架批量退货" (the internal batch
// return). Each is a member of the goods list window design with the bill's other side, a supplier picker, the
// take-over of a batch request and the submit of batch_posting.h; the issue prints the distribution form by goods
// class.
#pragma once
#include "distribution/window_steps.h"
#include "optical/goods_list_window.h"

namespace distribution {

// Its members issue(), stockIn() and returns() (TForm_plpf_jj, TForm_nbplrk_jj, TForm_nbplth_jj)
// are defined with their windows.
using DistGoodsMember = DistMember<optical::GoodsListMember>;

class DistGoodsListWindow : public optical::GoodsListWindow {
    Q_OBJECT
public:
    DistGoodsListWindow(QWidget *parent, bool enterAsTab);

    Member billMember() const { return dm_.member; }

    void Button4Click() override;
    void Button2Click() override;
    void BitBtn_drClick() override;
    void PrepareReport(report::Report &r) override;

protected:
    void setupDistribution(const DistGoodsMember &m);
    void shown() override;

private:
    bool headerBoxesChosen();

    DistGoodsMember dm_;
};

} // namespace distribution

VEX_WINDOW(Form_plpf_jj, distribution::DistGoodsListWindow)   // 镜架批发销售
VEX_WINDOW(Form_nbplrk_jj, distribution::DistGoodsListWindow) // 内部镜架批量入库
VEX_WINDOW(Form_nbplth_jj, distribution::DistGoodsListWindow) // 内部镜架批量退货
