/*
 * Builds and shows the product daily, monthly and yearly stock-movement reports and the
 * raw-material daily report. PeriodReportWindow::setupReport lays out one design for all three
 * product windows; the PeriodKind picks the period control, grid columns, work table and texts.
 * shown() fills the room and category lists and seeds the period control. A query checks room and
 * period, has reports::buildPeriodReport build the period's rows, and reads them into ADOQ1
 * through buildView_. The picker panel narrows the query to one goods code. TForm_yxrbb reads one
 * date's raw-material rows with no build step and prints them on a template.
 */
#include "reports/daily_reports.h"

#include "masterdata/combo_fills.h"
#include "platform/db/db.h"
#include "platform/db/procs.h"
#include "platform/grid/dataset.h"
#include "platform/report/report.h"
#include "platform/sys/sys.h"
#include "platform/ui/period.h"
#include "platform/ui/picker.h"
#include "reports/query_store.h"
#include "common/context.h"
#include "common/forms.h"
#include "platform/ui/ui.h"

#include <QComboBox>
#include <QDate>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// Each window's constructor hands its pointer to Window; QPointer becomes null again once that
// window is destroyed.
QPointer<TForm_rbb> Form_rbb;
QPointer<TForm_ybb> Form_ybb;
QPointer<TForm_nbb> Form_nbb;
QPointer<TForm_yxrbb> Form_yxrbb;

namespace {

using grid::Column;

using ui::kInfo;

// Every read, fill and build in this file goes through this one shared connection.
QSqlDatabase conn() { return DM->ADOConnection; }

// Per-period texts and names: window caption, query button text, work table, its period column,
// the flag passed to the build, the message when the build is refused, and the message when no
// period is chosen.
struct PeriodDesc {
    const char *caption, *button, *table, *column, *reportFlag, *failure, *missing;
};

// Any kind other than Day or Month gets the yearly entry. The statics live for the whole program,
// so the returned reference stays valid.
const PeriodDesc &periodDesc(reports::PeriodKind k)
{
    static const PeriodDesc day{"产品日报表生成", "查询日报", "rbbtmp", "nyr", "2", "查询日报失败!", ""};
    static const PeriodDesc month{"产品月报表生成", "查询月报", "ybbtmp", "ny", "1", "查询月报失败!", "请选择要查询的月份！"};
    static const PeriodDesc year{"产品年报生成", "查询年报", "nbbtmp", "nd", "0", "查询年报失败!", "请选择年份！"};
    return k == reports::PeriodKind::Day ? day : k == reports::PeriodKind::Month ? month : year;
}

// The Day and other layouts differ in three ways. The name column's title differs. Retail is
// hidden for Year. The consumption and in-exchange columns swap places. The current-stock column
// always comes last.
QList<Column> periodColumns(reports::PeriodKind k)
{
    using reports::PeriodKind;
    QList<Column> c = {
        grid::column("material_id", "产品编号", 70).footerText("合计"),
        grid::column("material_name", k == PeriodKind::Day ? "材料" : "产品", 70).footerCount(),
        grid::column("room_nametmp", "库房", 70),
        grid::column("bnrk", "入库", 40),
        grid::column("pifa", "批发销售", 40),
        grid::column("tuichang", "退厂家", 40),
        grid::column("bnck", "内部退货", 40),
        grid::column("bnxs", "零售", 40).hidden(k == PeriodKind::Year),
        grid::column("lstuihuo", "零售退货", 40),
        grid::column("store_dbr", k == PeriodKind::Year ? "掉拨入" : "调拨入", 40),
        grid::column("store_dbc", "调拨出", 40),
        grid::column("bnpd", "盘点", 40),
    };
    if (k == PeriodKind::Day)
        c << grid::column("bnxh", "消耗", 40) << grid::column("thz", "调换中", 40);
    else
        c << grid::column("thz", "调换中", 40) << grid::column("bnxh", "消耗", 40);
    c << grid::column("nmkc", "当前库存", 40);
    return c;
}

// The code of a "code|name" entry, trimmed; "" when the text has no "|".
void tell(const QString &text, QWidget *focus)
{
    // focus may be null; then only the message is shown.
    ui::info(kInfo, text);
    if (focus)
        focus->setFocus();
}

// The text is trimmed before the code is taken, and the code is trimmed again afterwards.
QString entryValue(const QString &text) { return masterdata::entryCode(text.trimmed()).trimmed(); }

// Called on every showing, so both lists are refilled from the database each time the window
// appears.
void fillRoomsAndClasses(QComboBox *rooms, QComboBox *classes)
{
    masterdata::fillCombo(classes, masterdata::categoryEntries(conn()));
    masterdata::fillCombo(rooms, reports::roomEntries(conn(), true));
}

} // namespace

namespace reports {

PeriodReportWindow::PeriodReportWindow(QWidget *parent, bool enterAsTab) : ui::DialogWindow(parent, enterAsTab) {}

void PeriodReportWindow::setupReport(PeriodKind kind)
{
    // kind_ must be set first: periodText and Button_cxClick read it to decide which period
    // control exists.
    kind_ = kind;
    const PeriodDesc &d = periodDesc(kind);
    setWindowTitle(QString::fromUtf8(d.caption));
    resize(1000, 600);
    auto *top = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("库房"), this));
    ComboBox_kf = ui::make<QComboBox>(this, QStringLiteral("ComboBox_kf"));
    ComboBox_kf->setEditable(true);
    ComboBox_kf->setMinimumWidth(140);
    row->addWidget(ComboBox_kf);
    row->addWidget(new QLabel(kind == PeriodKind::Month ? QStringLiteral("产品类别") : QStringLiteral("产品类型"), this));
    ComboBox_ycl = ui::make<QComboBox>(this, QStringLiteral("ComboBox_ycl"));
    ComboBox_ycl->setEditable(true);
    ComboBox_ycl->setMinimumWidth(120);
    row->addWidget(ComboBox_ycl);
    // Only the controls of this kind are created. The others stay null, and shown() and periodText
    // test or use them by kind.
    if (kind == PeriodKind::Day) {
        row->addWidget(new QLabel(QStringLiteral("时间"), this));
        DateTimePicker1 = ui::make<ui::DatePicker>(this, QStringLiteral("DateTimePicker1"));
        row->addWidget(DateTimePicker1);
    } else if (kind == PeriodKind::Month) {
        row->addWidget(new QLabel(QStringLiteral("当前年份"), this));
        Edit_year = ui::make<QLineEdit>(this, QStringLiteral("Edit_year"));
        // The year box is filled from the company year in shown() and cannot be edited, so a month
        // report always uses that year.
        Edit_year->setEnabled(false);
        Edit_year->setMaximumWidth(60);
        row->addWidget(Edit_year);
        row->addWidget(new QLabel(QStringLiteral("月份"), this));
        ComboBox_month = ui::make<QComboBox>(this, QStringLiteral("ComboBox_month"));
        // Items are two-digit month texts, so m = 3 adds "03", and periodText builds "<year>-03".
        for (int m = 1; m <= 12; ++m)
            ComboBox_month->addItem(QStringLiteral("%1").arg(m, 2, 10, QLatin1Char('0')));
        // No month is chosen at first. periodText returns "" until one is picked, and the query is
        // refused.
        ComboBox_month->setCurrentIndex(-1);
        row->addWidget(ComboBox_month);
    } else {
        row->addWidget(new QLabel(QStringLiteral("年份"), this));
        ComboBox_nf = ui::make<QComboBox>(this, QStringLiteral("ComboBox_nf"));
        row->addWidget(ComboBox_nf);
    }
    row->addStretch();
    top->addLayout(row);

    auto *goods = new QHBoxLayout;
    goods->addWidget(new QLabel(QStringLiteral("产品名称"), this));
    Edit_yclmc = ui::make<QLineEdit>(this, QStringLiteral("Edit_yclmc"));
    goods->addWidget(Edit_yclmc);
    Button2 = ui::make<QPushButton>(this, QStringLiteral("Button2"), QStringLiteral("选择"));
    goods->addWidget(Button2);
    goods->addWidget(new QLabel(QStringLiteral("产品编号"), this));
    Edit_yclbh = ui::make<QLineEdit>(this, QStringLiteral("Edit_yclbh"));
    goods->addWidget(Edit_yclbh);
    goods->addStretch();
    Button_cx = ui::make<QPushButton>(this, QStringLiteral("Button_cx"), QString::fromUtf8(d.button));
    BitBtn2 = ui::make<QPushButton>(this, QStringLiteral("BitBtn2"), QStringLiteral("关闭"));
    goods->addWidget(Button_cx);
    goods->addWidget(BitBtn2);
    top->addLayout(goods);

    ADOQ1 = new grid::Dataset(this);
    ADOQ1->setObjectName(QStringLiteral("ADOQ1"));
    ADOQ3 = new grid::Dataset(this);
    ADOQ3->setObjectName(QStringLiteral("ADOQ3"));
    // The goods picker is hidden until Button2 opens it. Its list is backed by ADOQ3.
    Panel3 = new ui::PickerPanel({.panel = QStringLiteral("Panel3"), .list = QStringLiteral("DBGridEh3"),
                                  .ok = QStringLiteral("BitBtn7"), .cancel = QStringLiteral("BitBtn8")},
                                 this);
    Panel3->setModel(ADOQ3);
    Panel3->hide();
    top->addWidget(Panel3);

    DBGridEh1 = ui::make<grid::DataGrid>(this, QStringLiteral("DBGridEh1"));
    // The grid shows the first two columns frozen and one footer row, fed by the read in
    // Button_cxClick.
    DBGridEh1->setColumns(periodColumns(kind));
    DBGridEh1->setFooterRowCount(1);
    DBGridEh1->setReadOnly(true);
    DBGridEh1->setFrozenCols(2);
    DBGridEh1->setMultiLineTitles(true);
    DBGridEh1->setDataset(ADOQ1);
    top->addWidget(DBGridEh1, 1);

    ui::on(Button_cx, &QPushButton::clicked, this, &PeriodReportWindow::Button_cxClick);
    ui::on(Button2, &QPushButton::clicked, this, &PeriodReportWindow::Button2Click);
    ui::on(BitBtn2, &QPushButton::clicked, this, &QWidget::close);
    connect(Panel3, &ui::PickerPanel::searchRequested, this,
            [this](const QString &text) { findGoods(ADOQ3, conn(), text); });
    // The row index refers to ADOQ3. GoodsChosen copies that row's name and code into the goods
    // boxes.
    connect(Panel3, &ui::PickerPanel::chosen, this, [this](int r) { ui::guarded([&] { GoodsChosen(r); }); });
}

void PeriodReportWindow::shown()
{
    fillRoomsAndClasses(ComboBox_kf, ComboBox_ycl);
    if (DateTimePicker1)
        DateTimePicker1->setDate(QDate::currentDate());
    // The year comes from the company record and may be absent; then the month box and the year
    // list stay empty.
    const auto year = reports::companyYear(conn());
    if (Edit_year && year)
        Edit_year->setText(year->trimmed());
    if (ComboBox_nf) {
        ComboBox_nf->clear();
        bool ok = false;
        // A year text that does not parse leaves ok false. Then no years are listed and no yearly
        // query can run.
        const int y = year ? year->trimmed().toInt(&ok) : 0;
        if (ok)
            for (int i = y - 3; i <= y + 3; ++i)
                ComboBox_nf->addItem(QString::number(i));
        ComboBox_nf->setCurrentIndex(-1);
    }
}

QString PeriodReportWindow::periodText() const
{
    switch (kind_) {
    case PeriodKind::Day:
        // Daily periods are the picker's date as "yyyy-MM-dd".
        return DateTimePicker1->date().toString(QStringLiteral("yyyy-MM-dd"));
    case PeriodKind::Month: {
        const QString y = Edit_year->text().trimmed(), m = ComboBox_month->currentText().trimmed();
        // Either part missing yields "". That makes Button_cxClick show the monthly missing-period
        // message and focus the month list.
        return y.isEmpty() || m.isEmpty() ? QString() : y + QLatin1Char('-') + m;
    }
    case PeriodKind::Year:
        // A yearly period is the chosen year text, or "" when the list has no selection.
        return ComboBox_nf->currentText().trimmed();
    }
    return {};
}

void PeriodReportWindow::Button_cxClick()
{
    const PeriodDesc &d = periodDesc(kind_);
    // A blank room box is refused before its code is taken.
    const QString roomText = ComboBox_kf->currentText().trimmed();
    if (roomText.isEmpty()) {
        tell(QStringLiteral("请选择库房！"), ComboBox_kf);
        return;
    }
    // A room typed without its "|" names no room: refused rather than read as an empty code.
    const QString room = entryValue(roomText);
    if (room.isEmpty()) {
        tell(QStringLiteral("请选择库房！"), ComboBox_kf);
        return;
    }
    // The period is complete before anything runs.
    const QString period = periodText();
    if (period.isEmpty()) {
        // The focus target is the month list for monthly reports and the year list otherwise.
        tell(QString::fromUtf8(d.missing), kind_ == PeriodKind::Month ? ComboBox_month : ComboBox_nf);
        return;
    }
    reports::PeriodReport p;
    p.table = QString::fromUtf8(d.table);
    p.periodColumn = QString::fromUtf8(d.column);
    p.reportFlag = QString::fromUtf8(d.reportFlag);
    p.room = room;
    p.period = period;
    // Category and goods are optional narrowing values. Only the goods code box feeds the query;
    // the name box is for display.
    p.classId = entryValue(ComboBox_ycl->currentText());
    p.goods = Edit_yclbh->text().trimmed();
    // A build the procedure declines keeps nothing: it is shown as a refusal.
    buildView_.write(
        [&] {
            if (!reports::buildPeriodReport(conn(), p))
                throw db::Refusal(QString(), QString::fromUtf8(d.failure));
        },
        {}, [&] { reports::readPeriodReport(ADOQ1, conn(), p); });
}

// The picker opens with the typed goods name as its starting search.
void PeriodReportWindow::Button2Click() { Panel3->open(Edit_yclmc->text().trimmed()); }

void PeriodReportWindow::GoodsChosen(int row)
{
    // The name and code come from the same ADOQ3 row, so the two boxes always agree after a pick.
    Edit_yclmc->setText(ADOQ3->value(row, QStringLiteral("material_name")).toString());
    Edit_yclbh->setText(ADOQ3->value(row, QStringLiteral("material_id")).toString());
    Edit_yclmc->setFocus();
}

void registerPeriodReports()
{
    using forms::ShowMode;
    // All four windows register as modeless, with the same flag.
    forms::registerForm<TForm_rbb>(true, ShowMode::Modeless);
    forms::registerForm<TForm_ybb>(true, ShowMode::Modeless);
    forms::registerForm<TForm_nbb>(true, ShowMode::Modeless);
    forms::registerForm<TForm_yxrbb>(true, ShowMode::Modeless);
}

} // namespace reports

// Each product window is the shared design with its own PeriodKind, set up in the constructor
// before first showing.
TForm_rbb::TForm_rbb(QWidget *parent) : Window(Form_rbb, parent) { setupReport(reports::PeriodKind::Day); }
TForm_ybb::TForm_ybb(QWidget *parent) : Window(Form_ybb, parent) { setupReport(reports::PeriodKind::Month); }
TForm_nbb::TForm_nbb(QWidget *parent) : Window(Form_nbb, parent) { setupReport(reports::PeriodKind::Year); }

// ---- 原材料日报表生成 ----------------------------------------------------------------------------------------------

TForm_yxrbb::TForm_yxrbb(QWidget *parent) : Window(Form_yxrbb, parent)
{
    // The raw-material report has no goods picker and no build step. It only reads rows that
    // already exist.
    setWindowTitle(QStringLiteral("原材料日报表生成"));
    resize(1000, 600);
    auto *top = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("原材料类别"), this));
    ComboBox_ycl = child<QComboBox>(QStringLiteral("ComboBox_ycl"));
    ComboBox_ycl->setEditable(true);
    row->addWidget(ComboBox_ycl);
    row->addWidget(new QLabel(QStringLiteral("库房"), this));
    ComboBox_kf = child<QComboBox>(QStringLiteral("ComboBox_kf"));
    ComboBox_kf->setEditable(true);
    row->addWidget(ComboBox_kf);
    row->addWidget(new QLabel(QStringLiteral("时间"), this));
    DateTimePicker1 = child<ui::DatePicker>(QStringLiteral("DateTimePicker1"));
    row->addWidget(DateTimePicker1);
    row->addStretch();
    Button_cx = child<QPushButton>(QStringLiteral("Button_cx"), QStringLiteral("查询日报"));
    Button_print = child<QPushButton>(QStringLiteral("Button_print"), QStringLiteral("打印日报"));
    BitBtn2 = child<QPushButton>(QStringLiteral("BitBtn2"), QStringLiteral("关闭"));
    row->addWidget(Button_cx);
    row->addWidget(Button_print);
    row->addWidget(BitBtn2);
    top->addLayout(row);

    ADOQ1 = new grid::Dataset(this);
    ADOQ1->setObjectName(QStringLiteral("ADOQ1"));
    DBGridEh1 = child<grid::DataGrid>(QStringLiteral("DBGridEh1"));
    DBGridEh1->setColumns({grid::column("material_id", "原材料编号", 70),
                           grid::column("material_name", "原材料名称", 70).footerText("合计"),
                           grid::column("nyr", "年月日", 70).footerCount(), grid::column("date1", "统计时间", 70),
                           grid::column("class_name_tmp", "所属类型", 70), grid::column("nckc", "库存", 40).footerSum(),
                           grid::column("bnrk", "入库", 40).footerSum(), grid::column("pifa", "批发销售", 40),
                           grid::column("tuichang", "退厂家", 40), grid::column("bnck", "内部退货", 40).footerSum(),
                           grid::column("bnxs", "零售", 40).footerSum(), grid::column("lstuihuo", "零售退货", 40),
                           grid::column("store_dbr", "调拨入", 40), grid::column("store_dbc", "调拨出", 40),
                           grid::column("bnxh", "损坏", 40).footerSum(), grid::column("bnpd", "盘点", 40).footerSum(),
                           grid::column("nmkc", "库存", 40).footerSum()});
    DBGridEh1->setFooterRowCount(1);
    DBGridEh1->setReadOnly(true);
    DBGridEh1->setFrozenCols(2);
    DBGridEh1->setMultiLineTitles(true);
    DBGridEh1->setDataset(ADOQ1);
    top->addWidget(DBGridEh1, 1);

    ui::on(Button_cx, &QPushButton::clicked, this, &TForm_yxrbb::Button_cxClick);
    ui::on(Button_print, &QPushButton::clicked, this, &TForm_yxrbb::Button_printClick);
    ui::on(BitBtn2, &QPushButton::clicked, this, &QWidget::close);
}

void TForm_yxrbb::shown()
{
    fillRoomsAndClasses(ComboBox_kf, ComboBox_ycl);
    // The date resets to today on every showing.
    DateTimePicker1->setDate(QDate::currentDate());
}

void TForm_yxrbb::Button_cxClick()
{
    // Runs with no checks: an empty room or category box passes its entry value unchanged to the
    // read.
    reports::readDailyReport(ADOQ1, conn(), DateTimePicker1->date().toString(QStringLiteral("yyyy-MM-dd")),
                             entryValue(ComboBox_kf->currentText()), entryValue(ComboBox_ycl->currentText()));
}

bool TForm_yxrbb::PrepareReport(report::Report &r)
{
    // Returns false without binding anything when the template file under the program's printtable
    // folder fails to load.
    if (!r.load(sys::programPath(QStringLiteral("printtable/yj_rbb.frf"))))
        return false;
    r.bindDataset(QStringLiteral("frDBDataSet1"), ADOQ1);
    return true;
}

void TForm_yxrbb::Button_printClick()
{
    // ADOQ1 is open only after a query has run, so printing first requires a query.
    if (!ADOQ1->isOpen()) {
        info(kInfo, QStringLiteral("请先查询主单！"));
        return;
    }
    report::Report r;
    if (PrepareReport(r))
        r.preview(this);
}
