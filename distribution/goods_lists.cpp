/*
 * Builds the three goods-list window designs of internal distribution (issue, stock-in, return)
 * and the window class that runs them. Each factory fills a DistGoodsMember with its member tag
 * and a GoodsListMember design whose config comes from goodsConfig. The window keeps the member in
 * dm_ at setup and passes the design to setupList. The submit, import and print handlers then
 * choose by dm_.member. Each of the three window constructors calls setupDistribution with its
 * factory's result, so a window's design is fixed when it is built.
 */
#include "distribution/goods_lists.h"
#include "distribution/window_steps.h"
#include "optical/lens_rules.h"
#include "optical/window_parts.h"
#include "platform/db/db.h"
#include "platform/grid/dataset.h"
#include "platform/report/report.h"
#include "common/context.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

namespace distribution {

namespace {

// Starts from the receipt config as memberConfig adjusts it for the member, then sets the unit and
// write flags shared by all three. returnStock is false only for StockIn and true for Issue and
// Return.
optical::GoodsListConfig goodsConfig(Member m)
{
    optical::GoodsListConfig c = memberConfig(optical::GoodsListConfig::receipt(), m);
    c.returnStock = m != Member::StockIn;
    c.fixedUnit = QStringLiteral("只");
    c.writesPowers = false;
    c.refuseMissing = true;
    c.outgoingWriteBack = true;
    return c;
}

} // namespace

template <>
DistGoodsMember DistGoodsMember::issue()
{
    DistGoodsMember d;
    d.member = Member::Issue;
    optical::GoodsListMember &m = d.design;
    m.className = "TForm_plpf_jj";
    m.title = QStringLiteral("镜架批发销售");
    m.config = goodsConfig(Member::Issue);
    m.supplierPicker = optical::SupplierSearch::NameOrCode;
    m.otherRoomLabel = QStringLiteral("接收分店");
    m.otherRoomIdLabel = QStringLiteral("分店编号");
    m.columns = optical::GoodsListMember::Columns::Return;
    m.clearMessagesOnClose = true;
    m.templateName = QStringLiteral("jj_plphd1.frf");
    m.print = optical::GoodsListMember::Print::ByClass;
    m.prints(QStringLiteral("省公司配货单"), QStringLiteral("配货日期"), QStringLiteral("配货人"));
    return d;
}

template <>
DistGoodsMember DistGoodsMember::stockIn()
{
    DistGoodsMember d;
    d.member = Member::StockIn;
    optical::GoodsListMember &m = d.design;
    m.className = "TForm_nbplrk_jj";
    m.title = QStringLiteral("内部镜架批量入库");
    m.config = goodsConfig(Member::StockIn);
    m.supplierPicker = optical::SupplierSearch::NameOrCode;
    m.otherRoomLabel = QStringLiteral("来源库房");
    m.otherRoomIdLabel = QStringLiteral("来源库房号");
    m.sourceBillLabel = QStringLiteral("来源单号");
    m.columns = optical::GoodsListMember::Columns::Return;
    m.clearMessagesOnClose = true;
    m.templateName = QStringLiteral("jj_plrk.frf");
    m.print = optical::GoodsListMember::Print::Simple;
    m.prints(QStringLiteral("镜架、太阳镜、护理液、老花成镜批量采购入库单（分店）"), QStringLiteral("入库日期"),
             QStringLiteral("入库人"));
    return d;
}

template <>
DistGoodsMember DistGoodsMember::returns()
{
    // Copies stockIn, so the return keeps its supplier picker, room and source-bill labels,
    // columns, template and Simple print; only the fields set below differ.
    DistGoodsMember d = stockIn();
    d.member = Member::Return;
    optical::GoodsListMember &m = d.design;
    m.className = "TForm_nbplth_jj";
    m.title = QStringLiteral("内部镜架批量退货");
    m.config = goodsConfig(Member::Return);
    m.prints(QStringLiteral("镜架、太阳镜、护理液、老花成镜内部批量退货单（分店-省公司）"), QStringLiteral("退货日期"),
             QStringLiteral("退货日期"));
    return d;
}

DistGoodsListWindow::DistGoodsListWindow(QWidget *parent, bool enterAsTab)
    : optical::GoodsListWindow(parent, enterAsTab)
{
}

void DistGoodsListWindow::setupDistribution(const DistGoodsMember &m)
{
    // The member is kept because Button2Click, BitBtn_drClick and PrepareReport choose by
    // dm_.member.
    dm_ = m;
    setupList(m.design);
    // The other side's boxes are the design's: the description names them.
}

void DistGoodsListWindow::shown()
{
    GoodsListWindow::shown();
}

bool DistGoodsListWindow::headerBoxesChosen()
{
    // The base box checks run first; only then is the receiving-room number required, and a box
    // holding only spaces counts as empty.
    if (!boxesChosen())
        return false;
    if (Edit_rkfbh->text().trimmed().isEmpty()) {
        ui::plain(QStringLiteral("入库库房编号不能为空!"));
        return false;
    }
    return true;
}

void DistGoodsListWindow::Button4Click()
{
    // The message panel is shown before any check, so it is visible even when a check ends the
    // click.
    Panel4->show();
    if (!headerBoxesChosen())
        return;
    optical::GoodsListWindow::Button4Click();
}

void DistGoodsListWindow::Button2Click()
{
    Panel4->show();
    // The submit goes on only from a check whose codes are stored.
    if (!view_.readIfDue() || !postRows({ADOQ1}) || !headerBoxesChosen() || !runCheck())
        return;
    if (!checkConfirmed())
        return;
    // The list writes the bill in the number box; a new number only when the box is empty.
    const auto target = billToWrite(Edit_djbh, dm_.member);
    // An empty result from billToWrite ends the submit without writing.
    if (!target)
        return;
    optical::GoodsList l = list();
    optical::GoodsList::SubmitResult r;
    // The submit runs inside db::Write::outcome, which turns its result or failure into a
    // WriteOutcome; r is filled inside the lambda, and its messages are added in the callback
    // given to view_.show.
    const db::WriteOutcome written = db::Write::outcome([&] {
        r = submitGoods(optical::conn(), l, dm_.member, header(), selection(), target->billNo, target->overwrite);
    });
    // Not saved: the cause alone, in the messages too; a refusal in a plain box.
    if (const db::Error *e = written.error())
        Panel4->add(e->text());
    view_.show(written,
               {.saved = QStringLiteral("提交完成!"), .caption = QString(), .refusalBox = ui::RefusalBox::Plain},
               [&] {
                   Panel4->add(r.messages);
                   openRows();
               });
}

void DistGoodsListWindow::BitBtn_drClick()
{
    if (!view_.readIfDue())
        return;
    // requestToImport reads the class combo, the request box and the number box; an empty result
    // ends the import.
    const auto i = requestToImport(ComboBox_dl, Edit_drddbh, Edit_djbh, dm_.member, false);
    if (!i)
        return;
    optical::GoodsList l = list();
    showRowsWrite([&] { l.importStoredOrder(i->requestNo, i->classCode, nullptr, nullptr); });
}

void DistGoodsListWindow::PrepareReport(report::Report &r)
{
    // The base report setup runs first, then the settlement of the bill in the number box.
    optical::GoodsListWindow::PrepareReport(r);
    setSettlement(r, Edit_djbh->text());
    // Only the issue names the receiving unit, taken from the receiving room's name box.
    if (dm_.member == Member::Issue) {
        r.setVariable(QStringLiteral("var_dw"), QStringLiteral("接收单位"));
        r.setVariable(QStringLiteral("var_dwmd"), Edit_rkkfname->text());
    }
}

} // namespace distribution

// The windows of the three members.
QPointer<TForm_plpf_jj> Form_plpf_jj;
// QPointer globals that become null when their window is destroyed; each is handed to Window by
// its constructor.
QPointer<TForm_nbplrk_jj> Form_nbplrk_jj;
QPointer<TForm_nbplth_jj> Form_nbplth_jj;

// Each constructor passes its global to Window and builds its design from the member's factory.
TForm_plpf_jj::TForm_plpf_jj(QWidget *parent) : Window(Form_plpf_jj, parent)
{
    setupDistribution(distribution::DistGoodsMember::issue());
}
TForm_nbplrk_jj::TForm_nbplrk_jj(QWidget *parent) : Window(Form_nbplrk_jj, parent)
{
    setupDistribution(distribution::DistGoodsMember::stockIn());
}
TForm_nbplth_jj::TForm_nbplth_jj(QWidget *parent) : Window(Form_nbplth_jj, parent)
{
    setupDistribution(distribution::DistGoodsMember::returns());
}
