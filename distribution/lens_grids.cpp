/*
 * Builds the three lens grid members of internal distribution and the window that runs them. Each
 * member factory fills a LensGridMember description with its grid config from lensConfig, its
 * labels, print titles and supplier picker. setupDistribution keeps the member in dm_, sets up the
 * grid and adds the price standard box, which is shown only for the issue. The button handlers
 * first check the view and post the rows. They then run their database write through
 * db::Write::outcome and show the result with showRowsOutcome, which reads the rows again once the
 * write is saved.
 */
#include "distribution/lens_grids.h"
#include "distribution/window_steps.h"
#include "optical/lens_rules.h"
#include "optical/window_parts.h"
#include "platform/db/db.h"
#include "platform/grid/dataset.h"
#include "platform/report/report.h"
#include "common/context.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace distribution {

namespace {

// Starts from the receipt config, bound to the member's kind and movement type. The issue returns
// stock, says 出库, notes its lines as 批发, and also copies the xjjg and phjg prices of a range. Of
// the other two members, only the return sets returnStock; stock-in and return both note 批量入库 and
// leave those two prices out of the range copy.
optical::LensGridConfig lensConfig(Member m)
{
    optical::LensGridConfig c = memberConfig(optical::LensGridConfig::receipt(), m);
    if (m == Member::Issue) {
        c.returnStock = true;
        c.stockVerb = QStringLiteral("出库");
        c.lineNote = QStringLiteral("批发");
        c.rangeCopy = {"q_begin", "q_end", "z_begin", "z_end", "dj", "jj", "xjjg", "phjg", "jylsj", "sl", "je", "zk"};
    } else {
        c.returnStock = m == Member::Return;
        c.lineNote = QStringLiteral("批量入库");
        c.rangeCopy = {"q_begin", "q_end", "z_begin", "z_end", "dj", "jj", "jylsj", "sl", "je", "zk"};
    }
    return c;
}

} // namespace

// The issue names the receiving room as the bill's other side and prints with jp_plck.frf.
template <>
DistLensMember DistLensMember::issue()
{
    DistLensMember d;
    d.member = Member::Issue;
    optical::LensGridMember &m = d.design;
    m.className = "TForm_plpf_jp";
    m.title = QStringLiteral("镜片批量批发");
    m.config = lensConfig(Member::Issue);
    m.supplierPicker = optical::SupplierSearch::NameOrCode;
    m.supplierTest = true;
    m.otherRoomLabel = QStringLiteral("入库库房");
    m.otherRoomIdLabel = QStringLiteral("入库房号");
    m.templateName = QStringLiteral("jp_plck.frf");
    m.prints(QStringLiteral("省公司出库单"), QStringLiteral("出库日期"), QStringLiteral("出库人"));
    m.printVarietyItem = true;
    return d;
}

// The stock-in names the source room and the 批发单号 the goods came with, and it sets returnRanges.
template <>
DistLensMember DistLensMember::stockIn()
{
    DistLensMember d;
    d.member = Member::StockIn;
    optical::LensGridMember &m = d.design;
    m.className = "TForm_nbplrk_jp";
    m.title = QStringLiteral("内部镜片批量入库");
    m.config = lensConfig(Member::StockIn);
    m.supplierPicker = optical::SupplierSearch::NameOrCode;
    m.supplierTest = true;
    m.otherRoomLabel = QStringLiteral("来源库房");
    m.otherRoomIdLabel = QStringLiteral("来源库房号");
    m.sourceBillLabel = QStringLiteral("批发单号");
    m.returnRanges = true;
    m.prints(QStringLiteral("镜片、隐形批量采购入库单（分店）"), QStringLiteral("入库日期"), QStringLiteral("入库人"));
    m.printVarietyItem = true;
    return d;
}

// Copies the stock-in member, so its room labels, source bill label, supplier picker and
// returnRanges carry over. Only the class, title, config and print texts are replaced.
template <>
DistLensMember DistLensMember::returns()
{
    DistLensMember d = stockIn();
    d.member = Member::Return;
    optical::LensGridMember &m = d.design;
    m.className = "TForm_nbplth_jp";
    m.title = QStringLiteral("内部镜片批量退货");
    m.config = lensConfig(Member::Return);
    m.prints(QStringLiteral("镜片、隐形内部批量退货单（分店-省公司）"), QStringLiteral("退货日期"),
             QStringLiteral("退货日期"));
    return d;
}

DistLensGridWindow::DistLensGridWindow(QWidget *parent, bool enterAsTab) : optical::LensGridWindow(parent, enterAsTab)
{
}

void DistLensGridWindow::setupDistribution(const DistLensMember &m)
{
    dm_ = m;
    setupGrid(m.design);
    const bool issue = m.member == Member::Issue;

    // The other side's boxes are the design's (the description names them); the issue adds its price basis.
    ComboBox_jgbz = optical::box<QComboBox>(this, "ComboBox_jgbz");
    // The box is filled for every member, because shown() and basis() read it, but it is visible
    // only for the issue.
    ComboBox_jgbz->addItems(priceBases());
    ComboBox_jgbz->setCurrentIndex(0);
    ComboBox_jgbz->setVisible(issue);
    // The labelled row goes in as the second item of the main layout, and only when that layout is
    // a QVBoxLayout and the member is the issue.
    if (auto *main = qobject_cast<QVBoxLayout *>(layout()); main && issue) {
        auto *row = new QHBoxLayout;
        auto *l = new QLabel(QStringLiteral("价格标准"), this);
        l->setBuddy(ComboBox_jgbz);
        row->addWidget(l);
        row->addWidget(ComboBox_jgbz, 1);
        row->addStretch(3);
        main->insertLayout(1, row);
    }

    // Only the stock-in and the return load a variety's ranges when ComboBox_xh is activated; the
    // issue connects nothing to it here.
    if (!issue)
        ui::on(ComboBox_xh, &QComboBox::activated, this, &DistLensGridWindow::ComboBox_xhChange);
}

// The digit is the first character of the chosen entry's text. For example, an entry whose text
// begins with 2 gives "2", which PrepareReport maps to the xjjg column.
QString DistLensGridWindow::basis() const
{
    if (dm_.member != Member::Issue || ComboBox_jgbz->currentIndex() < 0)
        return QString();
    return ComboBox_jgbz->currentText().left(1);
}

// The box is reset to its first entry before the lookup, so a new number shows the default. A
// stored basis selects its entry as an index clamped to 0..3: "5" gives 3, and a non-numeric basis
// converts to 0.
void DistLensGridWindow::shown()
{
    LensGridWindow::shown();
    // A stored bill of the number keeps its price basis.
    ComboBox_jgbz->setCurrentIndex(0);
    const QString b = billBasis(optical::conn(), Edit_djbh->text());
    if (!b.isEmpty())
        ComboBox_jgbz->setCurrentIndex(qBound(0, b.toInt(), 3));
}

// Each check stops the submit in turn: the view read, the rows posted from ADOQ1 and then ADOQ3,
// the grid check, the confirmation and the chosen boxes. The header carries the price basis, which
// is "" outside the issue.
void DistLensGridWindow::Button_tjClick()
{
    if (!view_.readIfDue() || !postRows({ADOQ1, ADOQ3}) || !runCheck())
        return;
    if (!checkConfirmed())
        return;
    if (!boxesChosen())
        return;
    // The grid writes the bill in the number box; a new number only when the box is empty.
    const auto target = billToWrite(Edit_djbh, dm_.member);
    if (!target)
        return;
    optical::LensGrid g = grid();
    bills::BillHeader h = header();
    h.priceBasis = basis();
    optical::LensGrid::SubmitResult r;
    const db::WriteOutcome written = db::Write::outcome(
        [&] { r = submitLens(optical::conn(), g, dm_.member, h, selection(), target->billNo, target->overwrite); });
    // The submit's messages replace the panel's contents only once the write is saved. After a
    // failed write, the panel keeps the error text that showRowsOutcome appended. The panel is
    // shown in either case.
    showRowsOutcome(written, [&] {
        Panel_msg->clear();
        Panel_msg->add(r.messages);
    });
    Panel_msg->show();
}

// Fills the grid's prices from a basis. The issue needs a chosen basis and uses it; the stock-in
// and return always load basis "1". The rows are posted ADOQ3 first, the reverse of the submit's
// order.
void DistLensGridWindow::Button2Click()
{
    if (!view_.readIfDue() || !postRows({ADOQ3, ADOQ1}))
        return;
    if (dm_.member == Member::Issue && ComboBox_jgbz->currentIndex() < 0) {
        ui::plain(QStringLiteral("价格标准不能为空,请选择!"));
        ComboBox_jgbz->setFocus();
        return;
    }
    optical::LensGrid g = grid();
    showRowsOutcome(db::Write::outcome([&] {
        loadBasisPrices(optical::conn(), g, dm_.member == Member::Issue ? basis() : QStringLiteral("1"));
    }));
    Panel_msg->show();
}

// The error text is appended to the message panel before the view reports the outcome, so the
// panel keeps the cause. A refusal appears in a plain box with no caption. After a saved write,
// the caller's step runs first and openRows then reads the rows again.
void DistLensGridWindow::showRowsOutcome(const db::WriteOutcome &written, const std::function<void()> &shown)
{
    if (const db::Error *e = written.error())
        Panel_msg->add(e->text());
    view_.show(written, {.caption = QString(), .refusalBox = ui::RefusalBox::Plain}, [&] {
        if (shown)
            shown();
        openRows();
    });
}

// Without a near/far choice, the grid's ranges are cleared, and the prompt appears only if that
// clearing write succeeded. With a choice, the variety's ranges are loaded for the current header
// and selection.
void DistLensGridWindow::ComboBox_xhChange()
{
    if (!view_.readIfDue())
        return;
    if (ComboBox_js->currentIndex() < 0) {
        const optical::LensGrid g = grid();
        if (!showRowsWrite([&] { g.clearRanges(); }))
            return;
        ui::plain(QStringLiteral("请选择\"近视还是远视\""));
        ComboBox_js->setFocus();
        return;
    }
    const optical::LensGrid g = grid();
    showRowsWrite([&] { loadVarietyRanges(optical::conn(), g, header(), selection()); });
}

// Lenses are passed as true, so the request must fit a lens batch stock-in. After an import for
// the issue, the request's basis picks the box entry, clamped to 0..3. A request without a basis
// picks the first entry.
void DistLensGridWindow::BitBtn_drClick()
{
    if (!view_.readIfDue())
        return;
    const auto i = requestToImport(ComboBox_dl, Edit_drddbh, Edit_djbh, dm_.member, true);
    if (!i)
        return;
    optical::LensGrid g = grid();
    bool imported = false;
    showRowsWrite([&] { imported = g.importStoredOrder(i->requestNo, i->classCode, nullptr, nullptr); }, [&] {
        if (imported && dm_.member == Member::Issue) {
            const QString b = requestBasis(optical::conn(), i->requestNo);
            ComboBox_jgbz->setCurrentIndex(b.isEmpty() ? 0 : qBound(0, b.toInt(), 3));
        }
    });
}

// The issue alone gets the receiving room's name, the basis label and a basis column for the range
// prices. "0" binds NULL as a custom price, "2" binds xjjg and "3" binds phjg; any other value,
// "1" included, binds jj. var_jgbz stays unset when no basis is chosen.
void DistLensGridWindow::PrepareReport(report::Report &r)
{
    optical::LensGridWindow::PrepareReport(r);
    const QSqlDatabase db = optical::conn();
    // The settlement of the stored bill, as its head window shows it.
    setSettlement(r, Edit_djbh->text());
    if (dm_.member != Member::Issue)
        return;
    r.setVariable(QStringLiteral("var_mdmc"), Edit_rkkfname->text());
    const QString b = basis();
    QString column = QStringLiteral("jj"), label = QStringLiteral("价格");
    if (b == QLatin1String("0")) {
        column = QStringLiteral("NULL");
        label = QStringLiteral("自定义价格");
    } else if (b == QLatin1String("2")) {
        column = QStringLiteral("xjjg");
        label = QStringLiteral("出库价格");
    } else if (b == QLatin1String("3")) {
        column = QStringLiteral("phjg");
        label = QStringLiteral("发货价格");
    }
    if (!b.isEmpty())
        r.setVariable(QStringLiteral("var_jgbz"), label);
    grid().bindRangePrices(r, QStringLiteral("frDBDataSet3"), column);
}

} // namespace distribution

// The windows of the three members.
QPointer<TForm_plpf_jp> Form_plpf_jp;
QPointer<TForm_nbplrk_jp> Form_nbplrk_jp;
QPointer<TForm_nbplth_jp> Form_nbplth_jp;

TForm_plpf_jp::TForm_plpf_jp(QWidget *parent) : Window(Form_plpf_jp, parent)
{
    setupDistribution(distribution::DistLensMember::issue());
}
TForm_nbplrk_jp::TForm_nbplrk_jp(QWidget *parent) : Window(Form_nbplrk_jp, parent)
{
    setupDistribution(distribution::DistLensMember::stockIn());
}
TForm_nbplth_jp::TForm_nbplth_jp(QWidget *parent) : Window(Form_nbplth_jp, parent)
{
    setupDistribution(distribution::DistLensMember::returns());
}
