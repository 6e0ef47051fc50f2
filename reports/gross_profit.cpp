/*
 * Shows a sales gross-profit summary, grouped by customer, by goods or by salesperson. Each
 * grouping has its own ModeDesc, Dataset and grid, and only the chosen mode's grid is visible. A
 * query runs the mode's procedure for the period (and room, where the mode uses one) under the
 * current user, then reads that user's rows of the mode's result table. Double-clicking a row runs
 * the detail procedure for the same period and room, then opens the detail window on the row's
 * key. Printing, template design and Excel export all use the currently chosen mode's rows.
 */
#include "reports/gross_profit.h"

#include "masterdata/combo_fills.h"
#include "platform/db/db.h"
#include "platform/grid/dataset.h"
#include "platform/grid/excel.h"
#include "platform/report/report.h"
#include "platform/sys/sys.h"
#include "platform/ui/period.h"
#include "reports/query_store.h"
#include "reports/query_window.h"
#include "common/forms.h"
#include "common/context.h"
#include "common/routines.h"
#include "platform/ui/ui.h"

#include <QComboBox>
#include <QDate>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

QPointer<TForm_cx_xsmlhz> Form_cx_xsmlhz;

namespace {

using grid::Column;

using ui::kInfo;

// What each mode runs, reads, prints and drills to.
struct ModeDesc {
    // The stored procedure that builds this mode's rows.
    QString procedure;
    // Whether the mode requires a room and passes and filters by it. The customer mode does not,
    // and prints as all rooms.
    bool withRoom;
    QString table;
    QString templateFile, title;
    // drillKey is the grid column whose value opens the detail. drillClass is the detail window's
    // registered class.
    QString drillKey, drillClass;
};

// m is a mode value. The entries are in customer, goods and salesperson order, the same order as
// ComboBox1's items and the grids DBGridEh1 to DBGridEh3.
const ModeDesc &modeDesc(int m)
{
    static const ModeDesc modes[] = {
        {QStringLiteral("jxc_rep_xsmlhz_ankh"), false, QStringLiteral("rep_khxshz"), QStringLiteral("xsmlhzb_ankh.frf"),
         QStringLiteral("销售毛利汇总—按客户"), QStringLiteral("provide_id"), QStringLiteral("TForm_cx_khxsmx")},
        {QStringLiteral("jxc_rep_xsmlhz_ansp"), true, QStringLiteral("rep_spxshz"), QStringLiteral("xsmlhzb_ansp.frf"),
         QStringLiteral("销售毛利汇总—按商品"), QStringLiteral("material_id"), QStringLiteral("TForm_cx_spxsmx")},
        {QStringLiteral("jxc_rep_xsmlhz_anywy"), true, QStringLiteral("rep_ywyxshz"),
         QStringLiteral("xsmlhzb_anywy.frf"), QStringLiteral("销售毛利汇总—按业务员"), QStringLiteral("ywy_id"),
         QStringLiteral("TForm_cx_ywyxsmx")},
    };
    return modes[m];
}

} // namespace

TForm_cx_xsmlhz::TForm_cx_xsmlhz(QWidget *parent) : Window(Form_cx_xsmlhz, parent)
{
    setWindowTitle(QStringLiteral("销售毛利汇总表(含税)"));
    resize(980, 620);
    auto *top = new QVBoxLayout(this);
    Panel1 = child<QWidget>(QStringLiteral("Panel1"));
    auto *panelLayout = new QVBoxLayout(Panel1);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    GroupBox1 = ui::make<QGroupBox>(Panel1, QStringLiteral("GroupBox1"), QStringLiteral("查询条件"));
    auto *cond = new QVBoxLayout(GroupBox1);
    auto *periodRow = new QHBoxLayout;
    periodRow->addWidget(new QLabel(QStringLiteral("时段选择"), GroupBox1));
    PeriodBox = ui::make<ui::PeriodSelector>(GroupBox1, QStringLiteral("PeriodBox"));
    PeriodBox->setPeriodEnd(ui::PeriodEnd::EndOfToday);
    periodRow->addWidget(PeriodBox);
    periodRow->addStretch();
    cond->addLayout(periodRow);
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("仓库名"), GroupBox1));
    ComboBox_room = ui::make<QComboBox>(GroupBox1, QStringLiteral("ComboBox_room"));
    ComboBox_room->setMinimumWidth(160);
    row->addWidget(ComboBox_room);
    row->addWidget(new QLabel(QStringLiteral("汇总方式"), GroupBox1));
    ComboBox1 = ui::make<QComboBox>(GroupBox1, QStringLiteral("ComboBox1"));
    ComboBox1->addItems({QStringLiteral("按客户方式"), QStringLiteral("按货品方式"), QStringLiteral("按业务员方式")});
    // No mode is chosen at first. mode() then falls back to the customer mode.
    ComboBox1->setCurrentIndex(-1);
    row->addWidget(ComboBox1);
    row->addStretch();
    cond->addLayout(row);
    panelLayout->addWidget(GroupBox1);

    auto *buttons = new QHBoxLayout;
    BitBtn3 = ui::make<QPushButton>(Panel1, QStringLiteral("BitBtn3"), QStringLiteral("查询"));
    BitBtn4 = ui::make<QPushButton>(Panel1, QStringLiteral("BitBtn4"), QStringLiteral("打印"));
    Button1 = ui::make<QPushButton>(Panel1, QStringLiteral("Button1"), QStringLiteral("表样"));
    // The template-design button is created but hidden.
    Button1->hide();
    Button2 = ui::make<QPushButton>(Panel1, QStringLiteral("Button2"), QStringLiteral("导出excel"));
    BitBtn2 = ui::make<QPushButton>(Panel1, QStringLiteral("BitBtn2"), QStringLiteral("关闭"));
    buttons->addStretch();
    for (QPushButton *b : {BitBtn3, BitBtn4, Button1, Button2, BitBtn2})
        buttons->addWidget(b);
    panelLayout->addLayout(buttons);
    top->addWidget(Panel1);

    const QList<QList<Column>> columns = {
        {grid::column("provide_id", "客户编号", 100), grid::column("provide_name", "客户名称", 100),
         grid::column("xs_money", "销售金额", 100).money(), grid::column("xs_cbmoney", "销售成本", 100).money(),
         grid::column("xs_mlmoney", "销售毛利", 100).money(), grid::column("xs_mlv", "销售毛利率", 100).money()},
        {grid::column("material_id", "商品编号", 100), grid::column("material_name", "商品名称", 100),
         grid::column("material_no", "商品规格", 100), grid::column("material_unit", "单位", 100),
         grid::column("xs_amount", "数量", 100), grid::column("xs_money", "销售收入", 100).money(),
         grid::column("xs_cbmoney", "销售成本", 100).money(), grid::column("xs_mlmoney", "销售毛利", 100).money(),
         grid::column("xs_mlv", "毛利率", 100).money()},
        {grid::column("ywy_id", "业务员编号", 100), grid::column("ywy_name", "业务员名称", 100),
         grid::column("xs_money", "销售收入", 100).money(), grid::column("xs_cbmoney", "销售成本", 100).money(),
         grid::column("xs_mlmoney", "销售毛利", 100).money(), grid::column("xs_mlv", "销售毛利率", 100).money()},
    };
    // The grids and datasets are built in mode order and stored into these members, so gridOf and
    // queryOf find the pair that belongs together.
    grid::Dataset **queries[] = {&ADOQ1, &ADOQ2, &ADOQ3};
    grid::DataGrid **grids[] = {&DBGridEh1, &DBGridEh2, &DBGridEh3};
    for (int m = 0; m < 3; ++m) {
        auto *q = new grid::Dataset(this);
        q->setObjectName(QStringLiteral("ADOQ%1").arg(m + 1));
        auto *g = child<grid::DataGrid>(QStringLiteral("DBGridEh%1").arg(m + 1));
        g->setColumns(columns[m]);
        g->setFooterRowCount(1);
        g->setRowSelect(true);
        g->setReadOnly(true);
        g->setDataset(q);
        top->addWidget(g, 1);
        // Only the first grid, the customer mode, is visible until a mode is chosen.
        if (m > 0)
            g->hide();
        *queries[m] = q;
        *grids[m] = g;
        // m is captured by value, so each grid drills with its own mode whichever mode is current.
        connect(g, &grid::DataGrid::doubleClicked, this, [this, m] { ui::guarded([&] { GridDblClick(Mode(m)); }); });
    }

    // The query button and every change of grouping both run ComboBox1Change, so picking a mode
    // queries at once.
    ui::on(BitBtn3, &QPushButton::clicked, this, &TForm_cx_xsmlhz::ComboBox1Change);
    connect(ComboBox1, &QComboBox::currentIndexChanged, this, [this](int) { ui::guarded([&] { ComboBox1Change(); }); });
    ui::on(BitBtn4, &QPushButton::clicked, this, &TForm_cx_xsmlhz::BitBtn4Click);
    ui::on(Button1, &QPushButton::clicked, this, &TForm_cx_xsmlhz::Button1Click);
    ui::on(Button2, &QPushButton::clicked, this, &TForm_cx_xsmlhz::Button2Click);
    ui::on(BitBtn2, &QPushButton::clicked, this, &QWidget::close);
}

void TForm_cx_xsmlhz::shown()
{
    const QDate today = QDate::currentDate();
    // The default period is today from 00:00:01 to 23:59:59.
    PeriodBox->setPeriod({QDateTime(today, QTime(0, 0, 1)), QDateTime(today, QTime(23, 59, 59))});
    // Rooms are filled only the first time, so showing the window again keeps the chosen room.
    if (ComboBox_room->count() == 0)
        masterdata::fillCombo(ComboBox_room, reports::roomEntries(DM->ADOConnection, true));
}

TForm_cx_xsmlhz::Mode TForm_cx_xsmlhz::mode() const
{
    const int i = ComboBox1->currentIndex();
    // Index 1 is goods, 2 is salesperson, and anything else, including no selection (-1), is
    // customer.
    return i == 1 ? ByGoods : i == 2 ? BySalesperson : ByCustomer;
}

grid::DataGrid *TForm_cx_xsmlhz::gridOf(Mode m) const
{
    return m == ByGoods ? DBGridEh2 : m == BySalesperson ? DBGridEh3 : DBGridEh1;
}

grid::Dataset *TForm_cx_xsmlhz::queryOf(Mode m) const
{
    return m == ByGoods ? ADOQ2 : m == BySalesperson ? ADOQ3 : ADOQ1;
}

QString TForm_cx_xsmlhz::roomCode() const
{
    // With no room chosen the code is empty. The customer mode passes that code to the procedure
    // as it is.
    if (ComboBox_room->currentIndex() < 0)
        return {};
    return masterdata::entryCode(ComboBox_room->currentText().trimmed());
}

QString TForm_cx_xsmlhz::periodText(const QDateTime &t) const
{
    // Formats the picker's date and time together; procedures and the print period both receive
    // this text.
    return PickerDateTimeText(t.date(), t.time()).trimmed();
}

void TForm_cx_xsmlhz::ComboBox1Change()
{
    const Mode m = mode();
    // The chosen mode's grid shows before any check.
    for (int i = 0; i < 3; ++i)
        gridOf(Mode(i))->setVisible(i == m);
    const ModeDesc &d = modeDesc(m);
    if (d.withRoom && ComboBox_room->currentIndex() < 0) {
        ui::info(kInfo, QStringLiteral("请选择仓库！"));
        return;
    }
    if (PeriodBox->begin() > PeriodBox->end()) {
        info(kInfo, QStringLiteral("起始日期不能大于终止日期！"), PeriodBox->beginDate());
        return;
    }
    const QSqlDatabase c = DM->ADOConnection;
    const QString room = roomCode();
    runView_.write(
        [&] {
            // The build runs under the current user's id, and readResult reads that same user's
            // rows, so each user reads only the rows built under their own id.
            reports::runReport(c, {d.procedure, d.withRoom, room, periodText(PeriodBox->begin()),
                                   periodText(PeriodBox->end()), Form_Main->CurrentUserId});
        },
        {.failed = QStringLiteral("事物提交失败！")},
        [&] {
            reports::ResultFilter filter;
            // Only room modes narrow the read by room; the customer read covers every room.
            if (d.withRoom)
                filter.room = room;
            reports::readResult(queryOf(m), c, d.table, Form_Main->CurrentUserId, filter);
        });
}

void TForm_cx_xsmlhz::GridDblClick(Mode m)
{
    grid::Dataset *q = queryOf(m);
    // Nothing happens until this mode's query has run.
    if (!q->isOpen())
        return;
    const ModeDesc &d = modeDesc(m);
    const reports::QueryDesc *detail = reports::describe(d.drillClass);
    // No detail window opens when the drill class has no query description or may not be opened
    // here.
    if (!detail || !forms::mayOpen(d.drillClass))
        return;
    // The key is taken from the current row's drill column. It is "" when the rows are empty or no
    // row is current.
    const QString key = q->isEmpty() || gridOf(m)->currentRow() < 0
                            ? QString()
                            : gridOf(m)->currentValue(d.drillKey).toString().trimmed();
    const QString room = roomCode();
    const QDateTime begin = PeriodBox->begin(), end = PeriodBox->end();
    // Without a key there is nothing to run: the detail window still opens on the operator's rows of a blank key.
    if (!key.isEmpty()) {
        // A failed detail build stops the drill, so the detail window never opens on rows that
        // were not rebuilt.
        if (!runView_.write(
                [&] {
                    reports::runReport(DM->ADOConnection, {detail->procedure, detail->withRoom, room,
                                                           periodText(begin), periodText(end),
                                                           Form_Main->CurrentUserId});
                },
                {.failed = QStringLiteral("事物提交失败！")}))
            return;
    }
    // The detail window receives the same period and room as the summary, plus the clicked key.
    reports::QueryWindow::OpenDrilled(this, d.drillClass, begin, end, room, d.drillKey, key, false);
}

bool TForm_cx_xsmlhz::PrepareReport(report::Report &r, bool withVariables)
{
    const Mode m = mode();
    const ModeDesc &d = modeDesc(m);
    if (!r.load(sys::programPath(QStringLiteral("printtable/") + d.templateFile)))
        return false;
    r.bindDataset(QStringLiteral("frDBDataSet1"), queryOf(m));
    // The designer skips the variables: it needs only the template and the bound rows.
    if (!withVariables)
        return true;
    const QDate today = QDate::currentDate();
    r.setVariable(QStringLiteral("var_bt"), d.title);
    r.setVariable(QStringLiteral("zhibiaoren"), Form_Main->CurrentUserName);
    r.setVariable(QStringLiteral("factory_name"), Form_Main->FactoryName);
    // The print date is today's year, month and day as separate variables, not the queried period.
    r.setVariable(QStringLiteral("var_year"), today.year());
    r.setVariable(QStringLiteral("var_month"), today.month());
    r.setVariable(QStringLiteral("var_day"), today.day());
    // The period prints as "<begin> 至 <end>" in the same text sent to the procedure.
    r.setVariable(QStringLiteral("var_period"),
                  periodText(PeriodBox->begin()) + QStringLiteral(" 至 ") + periodText(PeriodBox->end()));
    r.setVariable(QStringLiteral("var_room"), d.withRoom ? masterdata::entryName(ComboBox_room->currentText())
                                                         : QStringLiteral("所有库房"));
    return true;
}

void TForm_cx_xsmlhz::BitBtn4Click()
{
    // Printing needs the chosen mode's dataset open, that is, a query run in this mode.
    if (!queryOf(mode())->isOpen()) {
        info(kInfo, QStringLiteral("请首先执行查询！"), BitBtn3);
        return;
    }
    report::Report r;
    if (PrepareReport(r))
        r.preview(this);
}

void TForm_cx_xsmlhz::Button1Click()
{
    // The designer opens the chosen mode's template over that mode's rows.
    report::Report r;
    if (PrepareReport(r, false))
        r.design(this);
}

void TForm_cx_xsmlhz::Button2Click()
{
    // Exports the grid of the chosen mode. The message appears only when the export reports
    // success.
    if (grid::ExportGridToExcel(gridOf(mode()), QStringLiteral("1")))
        ui::info(kInfo, QStringLiteral("导出完成！"));
}

namespace reports {
void registerGrossProfit()
{
    // Registered as modeless, with false where the period reports pass true.
    forms::registerForm<TForm_cx_xsmlhz>(false, forms::ShowMode::Modeless);
}
} // namespace reports
