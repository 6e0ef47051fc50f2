/*
 * Builds five read-only bill viewers on one BillViewer class, where the viewer kind picks a
 * ViewerDesc that sets the caption, the movement types shown, which header boxes and buttons
 * exist, the print template and the refusal text. setupViewer runs from each window's constructor
 * and creates the boxes and datasets that every other method uses. Boxes a kind lacks are checked
 * for null before use. Once shown with both a number and a date, LoadShownBill fills the header
 * and opens the lines, and printing and the settlement record then read back from those boxes.
 * openInViewer picks the viewer by a bill's movement type and passes it the number and date
 * through SetViewedBill.
 */
#include "reports/bill_viewers.h"

#include "bills/kind_registry.h"
#include "bills/settlement.h"
#include "database/procedures/movement_types.h"
#include "platform/db/db.h"
#include "platform/db/decimal.h"
#include "platform/grid/dataset.h"
#include "platform/report/report.h"
#include "platform/sys/sys.h"
#include "platform/ui/money.h"
#include "platform/ui/period.h"
#include "reports/query_store.h"
#include "common/context.h"
#include "common/forms.h"
#include "platform/ui/ui.h"

#include <QDate>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// Guarded pointers handed to each window's Window base; QPointer becomes null once its window is
// destroyed.
QPointer<TForm_storexs> Form_storexs;
QPointer<TForm_store_pd> Form_store_pd;
QPointer<TForm_store_thh> Form_store_thh;
QPointer<TForm_store_sunhuaicx> Form_store_sunhuaicx;
QPointer<TForm_nboutstorexs> Form_nboutstorexs;

namespace reports {

namespace {

using ui::kInfo;

// Every viewer query runs on the main data module's connection.
QSqlDatabase conn() { return DM->ADOConnection; }

// What tells the members apart.
struct ViewerDesc {
    const char *caption;
    QStringList kinds;     // the movement types the viewer shows (none: a stocktake of pd_bill)
    const char *kindName;  // what the refusal of another kind's number calls the viewer's bills
    // partner adds the partner name and number boxes, total adds the total box, and settlement
    // adds the unsettled, settled and status boxes. The settlement record button needs both
    // partner and settlement.
    bool partner, total, settlement;
    // A file name looked up under printtable/ in the program's directory.
    const char *templateFile;
    bool factoryName;      // factory_name is set for the template
    const char *printTitle = nullptr; // var_djmc of a template shared with the bill window (yxrkd.frf)
};

// The receipts: the incoming types costed at the line's price.
QStringList receiptKinds()
{
    QStringList out;
    for (const movement::Type &t : movement::types())
        if (t.incoming() && t.fixedCost())
            out << t.name();
    return out;
}

const ViewerDesc &viewerDesc(ViewerKind k)
{
    using movement::YearColumn;
    // The descriptors are function statics, so each is built on the first call. The movement
    // registry is therefore read for receiptKinds and yearColumnCodes only once, and later changes
    // to it are not seen by the viewers.
    static const ViewerDesc receipt{"材料入库单资料明细查询", receiptKinds(), "入库单", true, true, true, "yxrkd.frf", true,
                                     "产品入库单"};
    static const ViewerDesc stocktake{"材料盘点资料明细查询", {}, "盘点单", false, true, false, "clpd.frf", false};
    // The exchange viewer has a partner but no total or settlement, so it gets no total box and no
    // settlement record button.
    static const ViewerDesc exchange{"产品调换货资料明细查询", {"HH"}, "调换货物单", true, false, false, "clthh.frf", false};
    static const ViewerDesc damage{"产品损坏明细查询", {"SH"}, "产品损坏记录", false, true, false, "yj_shmxd.frf", true};
    // The internal returns: both sides of the internal-return column (goods coming back, goods sent back).
    static const ViewerDesc internal{"产品内部退货资料明细查询",
                                     movement::yearColumnCodes(YearColumn::Bnck, 1)
                                         + movement::yearColumnCodes(YearColumn::Bnck, -1),
                                     "内部退货单", false, true, true, "yj_plth.frf", true};
    switch (k) {
    case ViewerKind::Receipt: return receipt;
    case ViewerKind::Stocktake: return stocktake;
    case ViewerKind::Exchange: return exchange;
    case ViewerKind::Damage: return damage;
    case ViewerKind::InternalReturn: return internal;
    }
    // Reached only for a value outside the enumeration; it falls back to the receipt.
    return receipt;
}

TFormatSettings dateFormat()
{
    // Uses the main window's date settings once they are set; otherwise, and when there is no main
    // window, it uses the standard ones.
    return Form_Main && Form_Main->DateFormatSettings.isSet() ? Form_Main->DateFormatSettings
                                                              : TFormatSettings::standard();
}

// The bill date as the opener gives it: the date of a stored date-time text, or a date in the short date format.
QDate billDate(const QString &text)
{
    const QString t = text.trimmed();
    QDate d = QDate::fromString(t.left(10), QStringLiteral("yyyy-MM-dd"));
    // A text of the form yyyy-MM-dd hh:mm:ss passes on its first ten characters because the
    // eleventh is a space, and a bare yyyy-MM-dd passes by its length. Any other eleventh
    // character sends the whole text to the short date format.
    if (d.isValid() && (t.size() == 10 || t.at(10) == QLatin1Char(' ')))
        return d;
    return StrToDate(t, dateFormat());
}

} // namespace

BillViewer::BillViewer(QWidget *parent, bool enterAsTab) : ui::DialogWindow(parent, enterAsTab) {}

void BillViewer::setupViewer(ViewerKind kind)
{
    kind_ = kind;
    const ViewerDesc &d = viewerDesc(kind);
    setWindowTitle(QString::fromUtf8(d.caption));
    resize(900, 560);
    auto *top = new QVBoxLayout(this);
    auto *head = new QGridLayout;
    int cell = 0;
    // Lays boxes out four to a row, each label followed by its box in a pair of columns. For
    // example, cell 5 lands on row 1 with the label in column 2 and the box in column 3.
    const auto box = [&](const char *name, const char *label, bool enabled = true) {
        auto *e = ui::make<QLineEdit>(this, QString::fromUtf8(name));
        e->setReadOnly(true);
        e->setEnabled(enabled);
        head->addWidget(new QLabel(QString::fromUtf8(label), this), cell / 4, (cell % 4) * 2);
        head->addWidget(e, cell / 4, (cell % 4) * 2 + 1);
        ++cell;
        return e;
    };
    Edit_billno = box("Edit_billno", "单据编号", false);
    // The date picker takes cell 1 by hand, at row 0 in columns 2 and 3, and cell is bumped so the
    // next box starts at cell 2.
    head->addWidget(new QLabel(QStringLiteral("单据时间"), this), 0, 2);
    DateTimePicker_billdate = ui::make<ui::DatePicker>(this, QStringLiteral("DateTimePicker_billdate"));
    head->addWidget(DateTimePicker_billdate, 0, 3);
    ++cell;
    Edit_jsr = box("Edit_jsr", "经手人");
    Edit_kfname = box("Edit_kfname", "库房名称");
    Edit_kfbh = box("Edit_kfbh", "库房编号", false);
    if (d.partner) {
        Edit_dwname = box("Edit_dwname", kind == ViewerKind::Exchange ? "原供货单位" : "供货单位");
        Edit_dwbh = box("Edit_dwbh", "单位编号", false);
    }
    if (d.total) {
        Edit_zje = box("Edit_zje", "总金额");
        // The total shows 0 until a loaded bill's lines are summed.
        Edit_zje->setText(QStringLiteral("0"));
    }
    if (d.settlement) {
        Edit_djje = box("Edit_djje", "未结金额");
        Edit_yjje = box("Edit_yjje", "已结金额");
        Edit_jzzt = box("Edit_jzzt", "结账状态");
    }
    Edit_bz = box("Edit_bz", "备注");
    top->addLayout(head);
    // Only the receipt viewer has this hidden box; LoadShownBill fills it from the header's jzdj.
    if (kind == ViewerKind::Receipt) {
        Edit_jzdj = ui::make<QLineEdit>(this, QStringLiteral("Edit_jzdj"));
        Edit_jzdj->hide();
    }

    GroupBox_lines = ui::make<QGroupBox>(this, QStringLiteral("GroupBox_lines"), QStringLiteral("入库单明细"));
    auto *lines = new QVBoxLayout(GroupBox_lines);
    // ADOQ1 holds the shown lines and is also the print's first dataset; ADOQ_print and
    // ADOQ_factory are opened only when printing.
    ADOQ1 = new grid::Dataset(this);
    ADOQ1->setObjectName(QStringLiteral("ADOQ1"));
    ADOQ_print = new grid::Dataset(this);
    ADOQ_factory = new grid::Dataset(this);
    DBGridEh4 = ui::make<grid::DataGrid>(GroupBox_lines, QStringLiteral("DBGridEh4"));
    // The footer shows a label under the id column, the row count under the name column and the
    // sum of fact_money under the total column.
    DBGridEh4->setColumns({grid::column("material_id", "产品编号", 100).footerText("合计"),
                           grid::column("material_name", "产品名称", 100).footerCount(),
                           grid::column("material_no", "产品型号", 100), grid::column("unit", "单位", 100),
                           grid::column("amount", "数量", 100), grid::column("unit_price", "单价", 100),
                           grid::column("fact_money", "总金额", 100).footerSum()});
    DBGridEh4->setFooterRowCount(1);
    DBGridEh4->setRowSelect(true);
    DBGridEh4->setReadOnly(true);
    DBGridEh4->setDataset(ADOQ1);
    lines->addWidget(DBGridEh4);
    top->addWidget(GroupBox_lines, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    // The button exists only for kinds with both partner and settlement boxes, so BitBtn_jzjlClick
    // can read Edit_dwbh, Edit_dwname and Edit_djje without checking them.
    if (d.partner && d.settlement) {
        BitBtn_jzjl = ui::make<QPushButton>(this, QStringLiteral("BitBtn_jzjl"), QStringLiteral("结账记录"));
        buttons->addWidget(BitBtn_jzjl);
        ui::on(BitBtn_jzjl, &QPushButton::clicked, this, &BillViewer::BitBtn_jzjlClick);
    }
    // The internal-return viewer's print button has a different object name and caption; either
    // one connects to PrintClick.
    PrintButton = kind == ViewerKind::InternalReturn
                      ? ui::make<QPushButton>(this, QStringLiteral("BitBtn1"), QStringLiteral("打印"))
                      : ui::make<QPushButton>(this, QStringLiteral("BitBtn_print"), QStringLiteral("打印单据"));
    BitBtn_Close = ui::make<QPushButton>(this, QStringLiteral("BitBtn_Close"), QStringLiteral("关闭"));
    buttons->addWidget(PrintButton);
    buttons->addWidget(BitBtn_Close);
    top->addLayout(buttons);
    ui::on(PrintButton, &QPushButton::clicked, this, &BillViewer::PrintClick);
    ui::on(BitBtn_Close, &QPushButton::clicked, this, &QWidget::close);
}

void BillViewer::shown()
{
    // Nothing loads until both ShowBillNo and ShowBillDate are set, and until then the window
    // stays empty.
    if (!ShowBillNo.isEmpty() && !ShowBillDate.isEmpty())
        LoadShownBill();
}

void BillViewer::clearBoxes()
{
    // Boxes that the kind did not create are null and are skipped.
    for (QLineEdit *e : {Edit_billno, Edit_jsr, Edit_kfname, Edit_kfbh, Edit_bz, Edit_dwname, Edit_dwbh, Edit_djje,
                         Edit_yjje, Edit_jzzt, Edit_jzdj})
        if (e)
            e->clear();
    if (Edit_zje)
        Edit_zje->setText(QStringLiteral("0"));
    // shown_ is reset so that a failed load keeps no earlier bill's identity for the settlement
    // record.
    shown_ = {};
    // Closing ADOQ1 also makes PrintClick refuse until a load opens the lines again.
    ADOQ1->close();
    ADOQ_print->close();
    ADOQ_factory->close();
}

bool BillViewer::LoadShownBill()
{
    const ViewerDesc &d = viewerDesc(kind_);
    clearBoxes();
    // The date is checked first, so a bad one leaves nothing half filled.
    const QDate date = billDate(ShowBillDate);
    if (!date.isValid()) {
        ui::info(kInfo, QStringLiteral("单据时间“%1”不是有效的日期！").arg(ShowBillDate));
        return false;
    }
    const QSqlDatabase c = conn();
    const QString number = ShowBillNo.trimmed();
    // The number is trimmed once here and used both for the header lookup and for the other-bill
    // check.
    const auto h = viewedHeader(c, kind_, d.kinds, number);
    if (!h) {
        // Another kind's bill under this number is not this viewer's to show.
        if (heldByOtherBill(c, kind_, number)) {
            ui::info(kInfo,
                     QStringLiteral("单据“%1”不是%2，不能在此查看！").arg(number, QString::fromUtf8(d.kindName)));
            return false;
        }
        // A number of no bill: the boxes stay empty and so do the lines.
    } else {
        // Text fields are trimmed, while money fields go through fmtNum.
        const auto text = [&](const char *field) { return h->value(QString::fromUtf8(field)).toString().trimmed(); };
        Edit_billno->setText(text("bill_id"));
        // shown_ keeps the header's flag and kclx with its third member set true; the settlement
        // record window receives it as Identity.
        shown_ = {text("flag"), text("kclx"), true};
        Edit_kfname->setText(text("room_name"));
        Edit_kfbh->setText(text("room_id"));
        if (Edit_dwname) {
            Edit_dwname->setText(text("provider_name"));
            // The exchange viewer shows the bill's own provide_id and the other viewers show the
            // joined provider's id. Because of the supplier-only join, an exchange partner that is
            // not a supplier keeps its number but shows no name.
            Edit_dwbh->setText(kind_ == ViewerKind::Exchange ? text("provide_id") : text("provider_id"));
        }
        Edit_bz->setText(text("note"));
        Edit_jsr->setText(text("handle_man"));
        if (Edit_zje)
            Edit_zje->setText(db::fmtNum(h->value(QStringLiteral("total_money"))));
        if (Edit_djje) {
            Edit_djje->setText(db::fmtNum(h->value(QStringLiteral("wjzbfje"))));
            Edit_yjje->setText(db::fmtNum(h->value(QStringLiteral("jzbfje"))));
            const QString flag = text("jzflag");
            Edit_jzzt->setText(flag == QLatin1String("0")   ? QStringLiteral("未结清")
                               : flag == QLatin1String("1") ? QStringLiteral("已结清")
                                                            : QString());
        }
        if (Edit_jzdj)
            Edit_jzdj->setText(db::fmtNum(h->value(QStringLiteral("jzdj"))));
    }
    // The picker takes the given date even when no header was found.
    DateTimePicker_billdate->setDate(date);
    // Lines are opened by the number box rather than ShowBillNo, so when no header was found the
    // query runs with an empty number.
    openViewedLines(ADOQ1, c, kind_, Edit_billno->text());
    // The total is what the lines add up to.
    if (Edit_zje) {
        // Decimal addition keeps the sum exact, and the sum replaces the header's total_money
        // shown above. For example, lines of 12.5 and 7.5 show a total worth 20, whatever
        // total_money holds.
        db::Decimal sum;
        for (int r = 0; r < ADOQ1->recordCount(); ++r)
            sum = sum + db::Decimal::fromVariant(ADOQ1->value(r, QStringLiteral("fact_money")));
        Edit_zje->setText(sum.toString());
    }
    // Returns true also for a number that no bill holds; it returns false only for a bad date or
    // for another kind's number.
    return true;
}

bool BillViewer::PrepareReport(report::Report &r)
{
    const ViewerDesc &d = viewerDesc(kind_);
    // If the template does not load, printing stops before any dataset is opened.
    if (!r.load(sys::programPath(QStringLiteral("printtable/") + QString::fromUtf8(d.templateFile))))
        return false;
    const QSqlDatabase c = conn();
    // The print header is read again from the database by the number box, while the lines reuse
    // the dataset already on screen.
    openViewedHeader(ADOQ_print, c, kind_, d.kinds, Edit_billno->text());
    openCompany(ADOQ_factory, c);
    // The binding names are the template's: dataset 1 holds the lines, 2 the header and 3 the
    // company.
    r.bindDataset(QStringLiteral("frDBDataSet1"), ADOQ1);
    r.bindDataset(QStringLiteral("frDBDataSet2"), ADOQ_print);
    r.bindDataset(QStringLiteral("frDBDataSet3"), ADOQ_factory);
    // Year, month and day come from the picker, which holds the date the viewer was loaded with.
    const QDate date = DateTimePicker_billdate->date();
    r.setVariable(QStringLiteral("var_year"), date.year());
    r.setVariable(QStringLiteral("var_month"), date.month());
    r.setVariable(QStringLiteral("var_day"), date.day());
    if (d.factoryName)
        r.setVariable(QStringLiteral("factory_name"), Form_Main->FactoryName);
    // The product receipt's template is the bill window's: its header comes as variables.
    if (d.printTitle) {
        // A box the kind lacks prints as empty text.
        auto text = [](QLineEdit *e) { return e ? e->text().trimmed() : QString(); };
        r.setVariable(QStringLiteral("var_djmc"), QString::fromUtf8(d.printTitle));
        r.setVariable(QStringLiteral("var_djbh"), text(Edit_billno));
        r.setVariable(QStringLiteral("var_kfbh"), text(Edit_kfbh));
        r.setVariable(QStringLiteral("var_kfmc"), text(Edit_kfname));
        r.setVariable(QStringLiteral("var_dwbh"), text(Edit_dwbh));
        r.setVariable(QStringLiteral("var_dwmc"), text(Edit_dwname));
        r.setVariable(QStringLiteral("var_jsr"), text(Edit_jsr));
        r.setVariable(QStringLiteral("var_bz"), text(Edit_bz));
        r.setVariable(QStringLiteral("var_zje"), text(Edit_zje));
    }
    return true;
}

void BillViewer::PrintClick()
{
    // Refused until a load has opened the lines and found a bill number; after a number that no
    // bill holds, the lines are open but the number box is empty.
    if (!ADOQ1->isOpen() || Edit_billno->text().trimmed().isEmpty()) {
        ui::info(kInfo, QStringLiteral("请先查询主单！"));
        return;
    }
    // A fresh report each time: a template that cannot be loaded is reported and nothing older is shown.
    report::Report r;
    if (PrepareReport(r))
        r.preview(this);
}

void BillViewer::BitBtn_jzjlClick()
{
    if (Edit_billno->text().trimmed().isEmpty()) {
        ui::info(kInfo, QStringLiteral("请先查询主单！"));
        return;
    }
    const QString total = Edit_zje->text().trimmed();
    // A total that does not parse is replaced by a default-constructed Decimal before the zero
    // test.
    if (total.isEmpty() || ui::boxNumber(total).value_or(db::Decimal()).isZero()) {
        ui::info(kInfo, QStringLiteral("本单总金额不能为空,请检查！"));
        return;
    }
    // The settlement record opens modally and is filled by the lambda with the viewer's boxes, its
    // identity and a fixed OweSide of "1".
    forms::open<TForm_qkjl>(this, forms::ShowMode::Modal, [&](TForm_qkjl *w) {
        w->Edit_billno->setText(Edit_billno->text());
        w->Edit_khbh->setText(Edit_dwbh->text());
        w->Edit_khname->setText(Edit_dwname->text());
        // The date is written as text with the same settings that billDate falls back to.
        w->Edit_billdate->setText(DateToStr(DateTimePicker_billdate->date(), dateFormat()));
        w->Edit_zje->setText(total);
        w->Edit_djje->setText(Edit_djje->text());
        w->Edit_jzzt->setText(Edit_jzzt->text());
        w->OweSide = QStringLiteral("1");
        w->Identity = shown_;
    });
}

// The viewer's form name comes from the bills kind registry, looked up by movement type.
QString viewerOf(const QString &movementType) { return bills::viewerOfMovementType(movementType); }

bool openInViewer(QWidget *owner, const QString &billNo, const QString &billDate)
{
    // The bill's movement type is looked up by number; when no registered window matches it,
    // nothing opens and the call returns false.
    const forms::FormClass *window = forms::find(viewerOf(billMovementType(conn(), billNo)));
    if (!window)
        return false;
    forms::open(window->name, owner, window->showMode, [&](QWidget *w) {
        // SetViewedBill is called by name through Qt's meta-object system, so the window must
        // declare it as a slot or invokable. Qt::DirectConnection runs it at once on this thread.
        QMetaObject::invokeMethod(w, "SetViewedBill", Qt::DirectConnection, Q_ARG(QString, billNo.trimmed()),
                                  Q_ARG(QString, billDate));
    });
    return true;
}

// The receipt viewer is registered with false as the first flag and the other four with true; all
// five open modeless.
void registerBillViewers()
{
    using forms::ShowMode;
    forms::registerForm<TForm_storexs>(false, ShowMode::Modeless);
    forms::registerForm<TForm_store_pd>(true, ShowMode::Modeless);
    forms::registerForm<TForm_store_thh>(true, ShowMode::Modeless);
    forms::registerForm<TForm_store_sunhuaicx>(true, ShowMode::Modeless);
    forms::registerForm<TForm_nboutstorexs>(true, ShowMode::Modeless);
}

} // namespace reports

// Each constructor passes its guarded pointer to Window and then builds its viewer with
// setupViewer and its own kind.
TForm_storexs::TForm_storexs(QWidget *parent) : Window(Form_storexs, parent) { setupViewer(reports::ViewerKind::Receipt); }
TForm_store_pd::TForm_store_pd(QWidget *parent) : Window(Form_store_pd, parent)
{
    setupViewer(reports::ViewerKind::Stocktake);
}
TForm_store_thh::TForm_store_thh(QWidget *parent) : Window(Form_store_thh, parent)
{
    setupViewer(reports::ViewerKind::Exchange);
}
TForm_store_sunhuaicx::TForm_store_sunhuaicx(QWidget *parent) : Window(Form_store_sunhuaicx, parent)
{
    setupViewer(reports::ViewerKind::Damage);
}
TForm_nboutstorexs::TForm_nboutstorexs(QWidget *parent) : Window(Form_nboutstorexs, parent)
{
    setupViewer(reports::ViewerKind::InternalReturn);
}
