// The lens grids of internal distribution: TForm_plpf_jp "镜片批量批发" (the goods issue, with its price basis),
// TForm_nbplrk_jp "内部镜片批量入库" (the internal purchase stock-in) and TForm_nbplth_jp "内部镜片批量退货" (the
// internal batch return). Each is a member of the lens grid window design with the bill's other side (the receiving
// branch, or the source room and the bill the goods came with), a supplier picker, the take-over of a batch request
// and the submit of batch_posting.h.
//
// The header is the opener's, given before the window is shown: the distribution header, or the bill header of the
// head window, whose other room is the bill's other side.
#pragma once
#include "distribution/window_steps.h"
#include "optical/lens_grid_window.h"

namespace distribution {

// Its members issue(), stockIn() and returns() (TForm_plpf_jp, TForm_nbplrk_jp, TForm_nbplth_jp)
// are defined with their windows.
using DistLensMember = DistMember<optical::LensGridMember>;

class DistLensGridWindow : public optical::LensGridWindow {
    Q_OBJECT
public:
    DistLensGridWindow(QWidget *parent, bool enterAsTab);

    Member billMember() const { return dm_.member; }
    // The price basis digit ("" when none is chosen; always "" outside the issue).
    QString basis() const;

    QComboBox *ComboBox_jgbz;

    void Button_tjClick() override;
    void Button2Click() override;
    void BitBtn_drClick() override;
    void PrepareReport(report::Report &r) override;
    void ComboBox_xhChange();

protected:
    void setupDistribution(const DistLensMember &m);
    // Shows a write of the grid's rows as these grids tell theirs: its cause alone (in the messages too) when not
    // saved, a refusal in a plain box; once saved, `shown`, then the rows read again.
    void showRowsOutcome(const db::WriteOutcome &written, const std::function<void()> &shown = {});
    void shown() override;

private:
    DistLensMember dm_;
};

} // namespace distribution

VEX_WINDOW(Form_plpf_jp, distribution::DistLensGridWindow)   // 镜片批量批发
VEX_WINDOW(Form_nbplrk_jp, distribution::DistLensGridWindow) // 内部镜片批量入库
VEX_WINDOW(Form_nbplth_jp, distribution::DistLensGridWindow) // 内部镜片批量退货
