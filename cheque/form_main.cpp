/*
 * Builds and drives the cheque register window. The constructor lays out the boxes, toolbar and
 * status bar and wires their signals. On first display, shown() fills the bank and purpose lists,
 * attaches the window to the Data->ZPJE register and moves to its last cheque. Register moves and
 * changes come back through fillDataBoxes() for the date and displayRow() for the looked-up texts.
 * Saving checks the boxes in a fixed order and posts through view_; printing loads the current row
 * into a template chosen by bank, cheque type and print mode. The syncing_ and filling_ flags keep
 * programmatic box updates from echoing back.
 */
#include "cheque/form_main.h"

#include "cheque/data.h"
#include "cheque/masters.h"
#include "cheque/numerals.h"
#include "platform/report/report.h"
#include "platform/sys/sys.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLocale>
#include <QScreen>
#include <QVBoxLayout>

namespace cheque {

// The single pointer other code reaches the window by; it is set at the end of the constructor,
// and QPointer clears it when the window is destroyed.
QPointer<TForm_main> Form_main;

namespace {
// The text format the register stores cheque dates in; chequeDate() parses with it, and
// csjChange() and the new-record hook write with it, so all three must stay in step.
const QString DateFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");
// Cheque type texts as the type box offers them; a save stores lb as 1 for the cash text and 2 for
// any other text.
const QString Cash = QStringLiteral("现金");
const QString Transfer = QStringLiteral("转帐");
// The date box's lowest value stands for a cheque without a date: the box shows it blank.
const QDateTime NoDate(QDate(1900, 1, 1), QTime(0, 0));

// Template kind -> file suffix: cash%1.frf, carry%1.frf, acarry%1.frf.
QString kindSuffix(const QString &kind, bool *known)
{
    // The list's order fixes the file suffix: the index becomes the number, so reordering or
    // inserting an entry renames every template after it.
    static const QStringList kinds = {QStringLiteral("工商银行"), QStringLiteral("建设银行"),
                                      QStringLiteral("农业银行"), QStringLiteral("信用联社"), QStringLiteral("其他")};
    const int i = kinds.indexOf(kind);
    *known = i >= 0;
    // Index 0 gets no suffix, and an unknown kind is reported through known rather than by the
    // text: e.g. "工商银行" gives "" (cash.frf), "农业银行" gives "2" (cash2.frf).
    return i <= 0 ? QString() : QString::number(i);
}

// A right-aligned caption label for the form's label columns.
QLabel *caption(const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}
} // namespace

QString ChequeTemplateFile(const QString &templateKind, const QString &chequeType, int printMode)
{
    bool known = false;
    const QString n = kindSuffix(templateKind, &known);
    if (!known)
        return QString();
    // The cash template ignores the print mode.
    if (chequeType == Cash)
        return QStringLiteral("cash%1.frf").arg(n);
    // Every non-cash text takes the transfer templates, and mode 1 ("特殊") takes the acarry family:
    // e.g. "建设银行", "转帐", mode 1 gives acarry1.frf and mode 0 gives carry1.frf.
    return (printMode == 1 ? QStringLiteral("acarry%1.frf") : QStringLiteral("carry%1.frf")).arg(n);
}

QString ChequeDesignFile(const QString &templateKind, const QString &chequeType, int printMode)
{
    // Unlike printing, a typed type such as "" or a misspelling yields no file, so the designer is
    // never opened on a guessed template.
    if (chequeType != Cash && chequeType != Transfer)
        return QString();
    return ChequeTemplateFile(templateKind, chequeType, printMode);
}

// Exits the event loop with status 0; the close handler calls it after the user confirms.
void terminateProgram()
{
    QCoreApplication::exit(0);
}

// Every widget below is parented to the window, so Qt deletes them with it; only the report is
// held through bbdy_.
TForm_main::TForm_main(QWidget *parent) : ui::DialogWindow(parent), bbdy_(std::make_unique<report::Report>())
{
    setObjectName(QStringLiteral("Form_main"));
    setWindowTitle(QStringLiteral("支票打印"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    auto tool = [this](const char *name, const QString &hint, QStyle::StandardPixmap icon) {
        QAction *a = ToolBar1->addAction(style()->standardIcon(icon), hint);
        a->setObjectName(QString::fromLatin1(name));
        a->setToolTip(hint);
        return a;
    };
    ToolButton1 = tool("ToolButton1", QStringLiteral("新增收款单位"), QStyle::SP_FileDialogNewFolder);
    ToolButton2 = tool("ToolButton2", QStringLiteral("用途"), QStyle::SP_FileDialogDetailedView);
    ToolButton3 = tool("ToolButton3", QStringLiteral("人员管理"), QStyle::SP_DirHomeIcon);
    ToolButton4 = tool("ToolButton4", QStringLiteral("帐号设置"), QStyle::SP_DriveHDIcon);
    ToolButton5 = tool("ToolButton5", QStringLiteral("使用单位信息"), QStyle::SP_FileDialogInfoView);
    ToolButton6 = tool("ToolButton6", QStringLiteral("退出"), QStyle::SP_DialogCloseButton);

    Label_title = new QLabel(QStringLiteral("银行支票打印系统"), this);
    Label_title->setObjectName(QStringLiteral("Label_title"));
    Label_title->setAlignment(Qt::AlignCenter);
    QFont tf = Label_title->font();
    tf.setPointSize(tf.pointSize() + 8);
    tf.setBold(true);
    Label_title->setFont(tf);

    czplx = new QComboBox(this);
    czplx->setObjectName(QStringLiteral("czplx"));
    czplx->setEditable(true);
    // Editable but NoInsert: typed text stays as the box's current text without becoming a list
    // item, and datasave() reads that text.
    czplx->setInsertPolicy(QComboBox::NoInsert);
    czplx->addItems({Transfer, Cash});
    csj = new QDateTimeEdit(this);
    csj->setObjectName(QStringLiteral("csj"));
    csj->setCalendarPopup(true);
    csj->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    // With the special value text below, the lowest date shows as a blank box; fillDataBoxes() and
    // csjChange() compare against NoDate to mean "no date".
    csj->setMinimumDateTime(NoDate);
    csj->setSpecialValueText(QStringLiteral(" "));
    csj->setDateTime(QDateTime::currentDateTime());
    sj = new QLabel(this);
    sj->setObjectName(QStringLiteral("sj"));
    rxdbj = new TCalcEdit(this);
    rxdbj->setObjectName(QStringLiteral("rxdbj"));
    cdx = new QLabel(this);
    cdx->setObjectName(QStringLiteral("cdx"));
    cdx->setMinimumWidth(360);
    cdx->setFrameShape(QFrame::Panel);
    cdx->setFrameShadow(QFrame::Sunken);
    snccy = new TCurrencyEdit(this);
    snccy->setObjectName(QStringLiteral("snccy"));
    cms = new QGroupBox(QStringLiteral("打印模式:"), this);
    cms->setObjectName(QStringLiteral("cms"));
    cms0 = new QRadioButton(QStringLiteral("普通"), cms);
    cms0->setObjectName(QStringLiteral("cms0"));
    cms1 = new QRadioButton(QStringLiteral("特殊"), cms);
    cms1->setObjectName(QStringLiteral("cms1"));
    cms0->setChecked(true);
    // The group makes the two radio buttons exclusive; printMode() reads cms1 directly, so the ids
    // 0 and 1 only mirror it.
    auto *cmsGroup = new QButtonGroup(cms);
    cmsGroup->addButton(cms0, 0);
    cmsGroup->addButton(cms1, 1);
    auto *cmsLay = new QHBoxLayout(cms);
    cmsLay->addWidget(cms0);
    cmsLay->addWidget(cms1);
    cdw = new QLineEdit(this);
    cdw->setObjectName(QStringLiteral("cdw"));
    cdwButton = new QToolButton(this);
    cdwButton->setObjectName(QStringLiteral("cdwButton"));
    cdwButton->setText(QStringLiteral("…"));
    cdwButton->setToolTip(QStringLiteral("选择单位"));
    cdwButton->setFocusPolicy(Qt::NoFocus);
    czphm = new QLineEdit(this);
    czphm->setObjectName(QStringLiteral("czphm"));
    // Shared setup for the three lookup boxes: they are editable with no insertion, so text that
    // matches no stored row stays as typed and the lookups simply find nothing.
    auto combo = [this](const char *name) {
        auto *c = new QComboBox(this);
        c->setObjectName(QString::fromLatin1(name));
        c->setEditable(true);
        c->setInsertPolicy(QComboBox::NoInsert);
        c->setMinimumWidth(220);
        return c;
    };
    cyh = combo("cyh");
    czh = combo("czh");
    cyt = combo("cyt");
    // Only the four moving buttons; adding and saving go through BitBtn1 and BitBtn2 instead.
    DBN1 = new TDBNavigator(QStringLiteral("DBN1"),
                            TDBNavigator::First | TDBNavigator::Prior | TDBNavigator::Next | TDBNavigator::Last, this);
    auto button = [this](const char *name, const QString &text) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        return b;
    };
    BitBtn1 = button("BitBtn1", QStringLiteral("增加"));
    BitBtn2 = button("BitBtn2", QStringLiteral("保存"));
    BitBtn3 = button("BitBtn3", QStringLiteral("打印"));
    BitBtn4 = button("BitBtn4", QStringLiteral("修改"));
    BitBtn5 = button("BitBtn5", QStringLiteral("退出"));

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    // Panel 0 holds the program title, 1 the operator (setUserName), 2 the business date (set in
    // shown()), and 3 stretches over the remaining width.
    for (int i = 0; i < 4; ++i) {
        StatusPanel[i] = new QLabel(this);
        StatusPanel[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i + 1));
        StatusBar1->addWidget(StatusPanel[i], i == 3 ? 1 : 0);
    }
    StatusPanel[0]->setText(QStringLiteral("Vexilo支票打印程序V1.0"));

    // Layout: the cheque's boxes in two columns, the amount in words and in digit cells across.
    auto *form = new QGridLayout;
    int row = 0;
    form->addWidget(caption(QStringLiteral("支票类型:"), this), row, 0);
    form->addWidget(czplx, row, 1);
    form->addWidget(caption(QStringLiteral("出票日期:"), this), row, 2);
    form->addWidget(csj, row, 3);
    ++row;
    form->addWidget(caption(QStringLiteral("时间大写:"), this), row, 0);
    form->addWidget(sj, row, 1, 1, 3);
    ++row;
    form->addWidget(caption(QStringLiteral("票据金额:"), this), row, 0);
    form->addWidget(rxdbj, row, 1);
    form->addWidget(cms, row, 2, 1, 2);
    ++row;
    form->addWidget(caption(QStringLiteral("人民币\n大    写"), this), row, 0);
    form->addWidget(cdx, row, 1, 1, 3);
    ++row;
    form->addWidget(snccy, row, 1, 1, 3, Qt::AlignLeft);
    ++row;
    auto *cdwBox = new QHBoxLayout;
    cdwBox->setSpacing(0);
    cdwBox->addWidget(cdw);
    cdwBox->addWidget(cdwButton);
    form->addWidget(caption(QStringLiteral("收款单位:"), this), row, 0);
    form->addLayout(cdwBox, row, 1);
    form->addWidget(caption(QStringLiteral("支票号码:"), this), row, 2);
    form->addWidget(czphm, row, 3);
    ++row;
    form->addWidget(caption(QStringLiteral("付款行名称:"), this), row, 0);
    form->addWidget(cyh, row, 1);
    form->addWidget(caption(QStringLiteral("出票人帐号:"), this), row, 2);
    form->addWidget(czh, row, 3);
    ++row;
    form->addWidget(caption(QStringLiteral("用    途:"), this), row, 0);
    form->addWidget(cyt, row, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(DBN1);
    buttons->addStretch();
    for (QPushButton *b : {BitBtn1, BitBtn2, BitBtn3, BitBtn4, BitBtn5})
        buttons->addWidget(b);

    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(ToolBar1);
    auto *body = new QVBoxLayout;
    body->setContentsMargins(12, 6, 12, 6);
    body->addWidget(Label_title);
    body->addLayout(form);
    body->addLayout(buttons);
    lay->addLayout(body);
    lay->addWidget(StatusBar1);

    // The focus order that Enter follows.
    QList<QWidget *> order = {czplx, csj, rxdbj, cms0, cms1, cdw, czphm, cyh, czh, cyt, BitBtn2, BitBtn3, BitBtn1};
    // The navigator's own tool buttons join the chain between the add button and the digit cells.
    for (auto *b : DBN1->findChildren<QToolButton *>())
        order << b;
    order << snccy << BitBtn4 << BitBtn5;
    // Each widget is chained to the next one; the last one gets no successor here.
    for (int i = 0; i + 1 < order.size(); ++i)
        setTabOrder(order.at(i), order.at(i + 1));

    // The edit signals run their handlers inside ui::guarded, and the buttons and actions below go
    // through ui::on, so each handler runs inside one of those wrappers.
    connect(csj, &QDateTimeEdit::dateTimeChanged, this, [this] { ui::guarded([this] { csjChange(); }); });
    connect(rxdbj, &QLineEdit::textChanged, this, [this] { ui::guarded([this] { rxdbjChange(); }); });
    connect(cyh, &QComboBox::currentTextChanged, this, [this] { ui::guarded([this] { cyhChange(); }); });
    connect(czh, &QComboBox::currentTextChanged, this, [this] { ui::guarded([this] { czhChange(); }); });
    connect(cyt, &QComboBox::currentTextChanged, this, [this] { ui::guarded([this] { cytChange(); }); });
    ui::on(cdwButton, &QToolButton::clicked, this, &TForm_main::cdwButtonClick);
    ui::on(DBN1, &TDBNavigator::moved, this, &TForm_main::DBN1Click);
    ui::on(BitBtn1, &QPushButton::clicked, this, &TForm_main::BitBtn1Click);
    ui::on(BitBtn2, &QPushButton::clicked, this, &TForm_main::BitBtn2Click);
    ui::on(BitBtn3, &QPushButton::clicked, this, &TForm_main::BitBtn3Click);
    ui::on(BitBtn4, &QPushButton::clicked, this, &TForm_main::BitBtn4Click);
    ui::on(BitBtn5, &QPushButton::clicked, this, &TForm_main::BitBtn5Click);
    ui::on(ToolButton1, &QAction::triggered, this, &TForm_main::ToolButton1Click);
    ui::on(ToolButton2, &QAction::triggered, this, &TForm_main::ToolButton2Click);
    ui::on(ToolButton3, &QAction::triggered, this, &TForm_main::ToolButton3Click);
    ui::on(ToolButton4, &QAction::triggered, this, &TForm_main::ToolButton4Click);
    ui::on(ToolButton5, &QAction::triggered, this, &TForm_main::ToolButton5Click);
    ui::on(ToolButton6, &QAction::triggered, this, &TForm_main::ToolButton6Click);

    // These defaults open the preview and the designer on this window. Callers may replace either
    // one; a cleared handler makes bb_print() or bb_build() stop after loading the template.
    previewHandler = [this](report::Report &r) { r.preview(this); };
    designHandler = [this](report::Report &r) { r.design(this); };

    // The date label starts with today's date.
    sj->setText(DateToChineseUpper(QDate::currentDate()));
    // Published only after all widgets exist, so code reaching the window through Form_main finds
    // it complete.
    Form_main = this;
}

TForm_main::~TForm_main() = default;

void TForm_main::setUserName(const QString &name)
{
    StatusPanel[1]->setText(QStringLiteral("操作员: ") + name);
}

void TForm_main::shown()
{
    // Everything below runs only on the first showing; otherwise the register connections would be
    // made again on each show and fire fillDataBoxes() once per connection.
    if (shownOnce_)
        return;
    shownOnce_ = true;
    // The window is fixed at its laid-out size and centred on its screen's available area.
    setFixedSize(sizeHint());
    if (QScreen *s = screen())
        move(s->availableGeometry().center() - rect().center());
    StatusPanel[2]->setText(QStringLiteral("业务时间: ") + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))
                            + QStringLiteral(" "));
    // syncing_ keeps the clears and additions from running cyhChange()/czhChange(), which would
    // cross-fill the other box while the lists are half built.
    syncing_ = true;
    cyh->clear();
    czh->clear();
    cyt->clear();
    // Column 0 of BANCK fills the bank box and column 1 fills the account box, row by row, so the
    // two lists stay aligned by index.
    for (int r = 0; r < Data->BANCK->recordCount(); ++r) {
        cyh->addItem(Data->BANCK->value(r, 0).toString());
        czh->addItem(Data->BANCK->value(r, 1).toString());
    }
    for (int r = 0; r < Data->ZPYT->recordCount(); ++r)
        cyt->addItem(Data->ZPYT->value(r, 0).toString());
    // Index -1 leaves the three boxes blank until displayRow() shows a cheque.
    cyh->setCurrentIndex(-1);
    czh->setCurrentIndex(-1);
    cyt->setCurrentIndex(-1);
    syncing_ = false;

    Dataset *z = Data->ZPJE;
    // A row change, a reset or a data change each bring the date box in line with the register.
    connect(z, &Dataset::currentRowChanged, this, [this] { fillDataBoxes(); });
    connect(z, &Dataset::modelReset, this, [this] { fillDataBoxes(); });
    connect(z, &Dataset::dataChanged, this, [this] { fillDataBoxes(); });
    DBN1->setDataset(z, &view_);
    // The mapper is created once and kept in boxes_, so the boxes are never bound twice.
    if (!boxes_) {
        // The amount boxes and the cheque number show the current cheque and write into it.
        boxes_ = new grid::FieldMapper(z, this);
        boxes_->bind(rxdbj, QStringLiteral("ZPJE"));
        boxes_->bind(snccy, QStringLiteral("ZPJE"));
        boxes_->bind(czphm, QStringLiteral("zphm"));
        // The amount is the register's only decimal column: an amount the file cannot keep is refused naming it by
        // its box's label.
        z->setFieldCaption(QStringLiteral("ZPJE"), QStringLiteral("票据金额"));
        // A cheque begun by typing into a box, without "增加", is dated as the date box shows (today's date when it
        // shows none), as "增加" dates one.
        z->setOnNewRecord([this](int row) {
            // The hook writes to the row it is given, which need not be the current row.
            const QDateTime shown = csj->dateTime() == NoDate ? QDateTime::currentDateTime() : csj->dateTime();
            Data->ZPJE->setValue(row, QStringLiteral("date"), shown.toString(DateFormat));
        });
    }
    // Opens on the last cheque; displayRow() is called directly because only fillDataBoxes() is
    // tied to the register's signals.
    z->last();
    fillDataBoxes();
    displayRow();
    czplx->setFocus();
}

QDateTime TForm_main::chequeDate() const
{
    return QDateTime::fromString(Data->ZPJE->value(QStringLiteral("date")).toString(), DateFormat);
}

// The date box shows the current cheque's date (stored as text in the register's own format), blank for a cheque
// stored without one. With no cheque it keeps the date a new one gets; a cheque being begun is dated from the box
// as soon as it is (see the new-record hook), so the box is left as it is meanwhile.
void TForm_main::fillDataBoxes()
{
    Dataset *z = Data->ZPJE;
    // With no current row, for example an empty register, the box keeps whatever date it shows.
    if (z->currentRow() < 0)
        return;
    QDateTime date = chequeDate();
    if (!date.isValid()) {
        if (z->state() == Dataset::Insert)
            return;
        date = NoDate;
    }
    // filling_ stops csjChange() from writing the shown date back into the register; the
    // comparison avoids a change signal when the box already agrees.
    filling_ = true;
    if (date != csj->dateTime())
        csj->setDateTime(date);
    filling_ = false;
}

void TForm_main::displayRow()
{
    Dataset *z = Data->ZPJE;
    if (z->currentRow() < 0)
        return;
    const QVariant bank = z->value(QStringLiteral("yh_h"));
    const QVariant purpose = z->value(QStringLiteral("yt_h"));
    const QVariant payee = z->value(QStringLiteral("dw_h"));
    // An lb of 1 shows as cash; any other value, null included, shows as transfer. The type box is
    // set outside syncing_, which only the lookup handlers check.
    czplx->setEditText(z->value(QStringLiteral("lb")).toInt() == 1 ? Cash : Transfer);
    syncing_ = true;
    // A cheque saved with a purpose, bank or payee that matched no stored row has no number: its box is emptied
    // rather than left showing another cheque's text.
    if (purpose.isNull())
        cyt->setEditText(QString());
    else if (int r = Data->ZPYT->find(QStringLiteral("ytdh"), purpose); r >= 0)
        cyt->setEditText(Data->ZPYT->value(r, QStringLiteral("ytmc")).toString());
    // Bank and account come from the same BANCK row, so they are set together; a code found in no
    // row leaves both boxes as they were.
    if (bank.isNull()) {
        cyh->setEditText(QString());
        czh->setEditText(QString());
    } else if (int r = Data->BANCK->find(QStringLiteral("bank_dh"), bank); r >= 0) {
        cyh->setEditText(Data->BANCK->value(r, QStringLiteral("bank_name")).toString());
        czh->setEditText(Data->BANCK->value(r, QStringLiteral("bank_zh")).toString());
    }
    if (payee.isNull())
        cdw->clear();
    else if (int r = Data->addw->find(QStringLiteral("dw_dh"), payee); r >= 0)
        cdw->setText(Data->addw->value(r, QStringLiteral("skdw")).toString());
    syncing_ = false;
}

void TForm_main::csjChange()
{
    // NoDate here means the user cleared the box: the capital-date label goes blank and the
    // register gets a null date.
    const bool none = csj->dateTime() == NoDate;
    sj->setText(none ? QString() : DateToChineseUpper(csj->date()));
    // The write is skipped while fillDataBoxes() is showing a stored date, and whenever the data
    // module is absent or the register is closed.
    if (!filling_ && Data && Data->ZPJE->isOpen())
        Data->ZPJE->setValue(QStringLiteral("date"),
                             none ? QVariant() : QVariant(csj->dateTime().toString(DateFormat)));
}

void TForm_main::rxdbjChange()
{
    const db::Decimal v = rxdbj->value();
    // A zero amount, including a cleared box, leaves the capital-words label with its previous
    // text.
    if (!v.isZero())
        cdx->setText(AmountToChineseUpper(AmountText(v)));
}

void TForm_main::cyhChange()
{
    // Ignored while the window itself is setting the boxes, and before the data module exists.
    if (syncing_ || !Data)
        return;
    // A name that matches no bank row leaves the account box untouched.
    const int r = Data->BANCK->find(QStringLiteral("bank_name"), cyh->currentText());
    if (r < 0)
        return;
    // syncing_ stops the account box's change from running czhChange() and looking the name back
    // up.
    syncing_ = true;
    czh->setEditText(Data->BANCK->value(r, QStringLiteral("bank_zh")).toString());
    syncing_ = false;
}

void TForm_main::czhChange()
{
    if (syncing_ || !Data)
        return;
    // The reverse lookup: an account number found in BANCK fills in its bank name, guarded in the
    // same way.
    const int r = Data->BANCK->find(QStringLiteral("bank_zh"), czh->currentText());
    if (r < 0)
        return;
    syncing_ = true;
    cyh->setEditText(Data->BANCK->value(r, QStringLiteral("bank_name")).toString());
    syncing_ = false;
}

void TForm_main::cytChange()
{
    cyhChange();
}

void TForm_main::cdwButtonClick()
{
    // Nothing happens if the payee list window does not exist.
    if (Form_dwshow)
        ui::showModal(Form_dwshow);
}

void TForm_main::DBN1Click()
{
    // Only the looked-up texts are refreshed here; the date box follows the register's own row
    // signal.
    displayRow();
}

void TForm_main::setBrowseButtons(bool on)
{
    // Adding and paging stay disabled while a new cheque is being entered; a save or a reread of
    // the register enables them again.
    BitBtn1->setEnabled(on);
    DBN1->setEnabled(on);
}

void TForm_main::readRegister()
{
    // view_ calls this when a post's outcome is unknown: the register is read again and the boxes
    // show what it now holds.
    Data->ZPJE->requery();
    fillDataBoxes();
    displayRow();
    setBrowseButtons(true);
}

void TForm_main::BitBtn1Click()
{
    // Taken before the write, so the new cheque is dated at the moment of the click, not after the
    // store finishes.
    const QDateTime now = QDateTime::currentDateTime();
    // A cheque being edited is stored first.
    bool appended = false;
    // writeThrough stores the edited cheque before appending; if that store fails, or append()
    // makes no new row, the form is left as it was.
    if (!writeThrough(&view_, [&] { appended = Data->ZPJE->append(); }) || !appended)
        return;
    cdx->clear();
    // The lookup boxes are blanked under syncing_, so clearing one box does not refill the other.
    syncing_ = true;
    cyh->setEditText(QString());
    czh->setEditText(QString());
    cyt->setEditText(QString());
    syncing_ = false;
    cdw->clear();
    // Setting the date runs csjChange(), which writes the date into the new row and refreshes the
    // capital-date label.
    csj->setDateTime(now);
    setBrowseButtons(false);
    // Save stays enabled so the new cheque can be stored; adding again waits until that save
    // succeeds.
    BitBtn2->setEnabled(true);
}

void TForm_main::BitBtn2Click()
{
    if (datasave())
        setBrowseButtons(true);
}

void TForm_main::refuse(const QString &text, QWidget *focus)
{
    ui::info(QStringLiteral("提示"), text);
    if (focus)
        focus->setFocus();
}

bool TForm_main::datasave()
{
    // A register that is due for rereading is read first; if that fails, nothing is checked or
    // written.
    if (!view_.readIfDue())
        return false;
    Dataset *z = Data->ZPJE;
    // Edit mode starts before the checks, so values set below stay in the current row even when a
    // later check refuses the save.
    z->edit();
    if (czplx->currentText().isEmpty()) {
        refuse(QStringLiteral("请选择支票类型!"));
        return false;
    }
    z->setValue(QStringLiteral("lb"), czplx->currentText() == Cash ? 1 : 2);
    if (cyt->currentText().isEmpty()) {
        refuse(QStringLiteral("请选择支票用途!"), cyt);
        return false;
    }
    // Purpose and bank names are turned into their codes; a name found in no row keeps the code
    // the row already had.
    if (int r = Data->ZPYT->find(QStringLiteral("ytmc"), cyt->currentText()); r >= 0)
        z->setValue(QStringLiteral("yt_h"), Data->ZPYT->value(r, QStringLiteral("ytdh")));
    if (cyh->currentText().isEmpty()) {
        refuse(QStringLiteral("请选择开户银行!"), cyh);
        return false;
    }
    if (int r = Data->BANCK->find(QStringLiteral("bank_name"), cyh->currentText()); r >= 0)
        z->setValue(QStringLiteral("yh_h"), Data->BANCK->value(r, QStringLiteral("bank_dh")));
    // The amount is read from the register, where the bound boxes wrote it, not from rxdbj;
    // anything under 1, e.g. 0.50, is refused.
    if (db::Decimal::fromVariant(z->value(QStringLiteral("ZPJE"))) < db::Decimal::fromInt(1)) {
        refuse(QStringLiteral("请输入数字金额!"), rxdbj);
        return false;
    }
    if (cdw->text().isEmpty()) {
        refuse(QStringLiteral("请输入收款单位!"), cdw);
        return false;
    }
    if (int r = Data->addw->find(QStringLiteral("skdw"), cdw->text()); r >= 0)
        z->setValue(QStringLiteral("dw_h"), Data->addw->value(r, QStringLiteral("dw_dh")));
    if (czphm->text().isEmpty()) {
        refuse(QStringLiteral("请输入支票号码!"), czphm);
        return false;
    }
    // A number that chequeNumberStored() reports as already stored is refused.
    if (Data->chequeNumberStored(czphm->text())) {
        refuse(QStringLiteral("支票号码重复,请重新输入!"));
        return false;
    }
    bool posted = false;
    // Returns true only when the write went through and post() itself succeeded; an unknown
    // outcome goes to view_, which rereads the register.
    return view_.writeTellingUnknown([&] { posted = z->post(); }) && posted;
}

// ---- printing ------------------------------------------------------------------------------------------------------

void TForm_main::setVariable(const QString &name, const QVariant &value)
{
    // A new value replaces an earlier one of the same name; nothing here removes a name, so each
    // value lasts until it is overwritten.
    variables_.insert(name, value);
}

void TForm_main::setPrintVariables()
{
    // These four values come from the boxes as displayed, not from the register row.
    setVariable(QStringLiteral("dskyt"), cyt->currentText());
    setVariable(QStringLiteral("dkhh"), cyh->currentText());
    setVariable(QStringLiteral("dyhzh"), czh->currentText());
    setVariable(QStringLiteral("dskdw"), cdw->text());
}

void TForm_main::SetCashChequeVariables()
{
    // The cheque's own date, as the template's dataset carries it; a cheque without one prints none.
    const QDateTime date = chequeDate();
    // Year, month and day are each blank when the cheque has no date, so the template prints an
    // empty date.
    setVariable(QStringLiteral("var_year"), date.isValid() ? YearToChineseUpper(date) : QString());
    setVariable(QStringLiteral("var_month"), date.isValid() ? MonthToChineseUpper(date) : QString());
    setVariable(QStringLiteral("var_day"), date.isValid() ? DayToChineseUpper(date) : QString());
    // The words come from the label rxdbjChange() last filled, while the figures below come from
    // the register.
    setVariable(QStringLiteral("var_je"), cdx->text());
    const db::Decimal amount = db::Decimal::fromVariant(Data->ZPJE->value(QStringLiteral("ZPJE")));
    // The stored amount as FenText, with the yuan sign in front.
    setVariable(QStringLiteral("var_xiaoxieje"), QStringLiteral("￥") + FenText(amount));
    // The digit cells of the form, from the highest place (万 of 万亿) to 分: var_cell1 … var_cell15.
    TCurrencyEdit cells;
    cells.setValue(amount);
    const QStringList texts = cells.cellTexts();
    for (int i = 0; i < texts.size(); ++i)
        setVariable(QStringLiteral("var_cell%1").arg(i + 1), texts.at(i));
}

bool TForm_main::loadTemplate(const QString &file)
{
    // An unknown template kind gives an empty file name, and printing or designing stops here.
    if (file.isEmpty())
        return false;
    // Templates are read from the printtable folder under the program's path; a failed load also
    // stops the print or the design.
    if (!bbdy_->load(sys::programPath(QStringLiteral("printtable/") + file)))
        return false;
    // The current cheque as the template's dataset frDBDataSet1: one row, the register's columns.
    Dataset *z = Data->ZPJE;
    // The dataset is a direct child found by name, so repeated prints reuse one object instead of
    // adding a new one each time.
    auto *row = findChild<Dataset *>(QStringLiteral("frDBDataSet1"), Qt::FindDirectChildrenOnly);
    if (!row) {
        row = new Dataset(this);
        row->setObjectName(QStringLiteral("frDBDataSet1"));
    }
    QList<grid::Field> fields;
    std::vector<QVariant> values;
    // Each column is copied as text from the current row under its own name, so the template sees
    // the register's values as strings, not as typed values.
    for (int c = 0; c < z->fieldCount(); ++c) {
        fields.append({z->field(c).name, grid::FieldKind::String});
        values.push_back(z->value(z->currentRow(), c).toString());
    }
    row->setRows(fields, {values});
    bbdy_->bindDataset(QStringLiteral("frDBDataSet1"), row);
    return true;
}

void TForm_main::bb_print()
{
    // The template kind is looked up by bank name; when no bank matches, TemplateKind keeps the
    // kind from the last lookup.
    if (int r = Data->BANCK->find(QStringLiteral("bank_name"), cyh->currentText()); r >= 0)
        TemplateKind = Data->BANCK->value(r, QStringLiteral("bank_mb")).toString();
    const QString file = ChequeTemplateFile(TemplateKind, czplx->currentText(), printMode());
    if (!loadTemplate(file))
        return;
    // Every template prints the date and the amount in capitals and in digit cells from this cheque: values left
    // over from an earlier cheque must never reach the form.
    SetCashChequeVariables();
    // Every stored variable is pushed to the report, including any that earlier prints set and
    // this print did not set again.
    for (auto it = variables_.cbegin(); it != variables_.cend(); ++it)
        bbdy_->setVariable(it.key(), it.value());
    if (previewHandler)
        previewHandler(*bbdy_);
}

void TForm_main::bb_build()
{
    if (int r = Data->BANCK->find(QStringLiteral("bank_name"), cyh->currentText()); r >= 0)
        TemplateKind = Data->BANCK->value(r, QStringLiteral("bank_mb")).toString();
    // The file is chosen as for printing, but through ChequeDesignFile, and no variables are set
    // before the designer opens.
    const QString file = ChequeDesignFile(TemplateKind, czplx->currentText(), printMode());
    if (!loadTemplate(file))
        return;
    if (designHandler)
        designHandler(*bbdy_);
}

void TForm_main::BitBtn3Click()
{
    // A cheque whose number is already stored is printed as it is, without saving again; any other
    // cheque is saved first and printed only if the save succeeds.
    if (Data->chequeNumberStored(czphm->text())) {
        setPrintVariables();
        bb_print();
        return;
    }
    if (!datasave())
        return;
    setBrowseButtons(true);
    setPrintVariables();
    bb_print();
}

void TForm_main::BitBtn4Click()
{
    bb_build();
}

// ---- lists and closing ---------------------------------------------------------------------------------------------

void TForm_main::ToolButton1Click()
{
    // The payee list is reread even when the add window does not exist.
    if (Form_dwadd)
        ui::showModal(Form_dwadd);
    // Payees added there are found by the save's lookup at once.
    Data->addw->requery();
}

void TForm_main::ToolButton2Click()
{
    if (!Form5)
        return;
    ui::showModal(Form5);
    // The typed purpose is kept across the refill, so a cheque being entered does not lose it.
    const QString text = cyt->currentText();
    syncing_ = true;
    cyt->clear();
    // The list is refilled from column 0 of the purposes window's own dataset; the register's
    // purpose table is then reread for the save's lookup.
    Dataset *t = Form5->ad_yt;
    for (int r = 0; r < t->recordCount(); ++r)
        cyt->addItem(t->value(r, 0).toString());
    cyt->setEditText(text);
    syncing_ = false;
    Data->ZPYT->requery();
}

void TForm_main::ToolButton3Click()
{
    if (Form6)
        ui::showModal(Form6);
}

void TForm_main::ToolButton4Click()
{
    if (Form3)
        ui::showModal(Form3);
    // Banks added or changed there are found by the save's and the print's lookups at once.
    Data->BANCK->requery();
}

void TForm_main::ToolButton5Click()
{
    if (Form_dwxx)
        ui::showModal(Form_dwxx);
}

void TForm_main::ToolButton6Click()
{
    // The exit action, the exit button and Esc all go through close(), so each one asks the same
    // question as the close button.
    close();
}

void TForm_main::BitBtn5Click()
{
    close();
}

void TForm_main::reject()
{
    close();
}

void TForm_main::closeEvent(QCloseEvent *e)
{
    // Declining keeps the window open; confirming ends the whole program, not just this window.
    if (!ui::ask(QStringLiteral("确认"), QStringLiteral("您确定要退出管理系统吗？     "))) {
        e->ignore();
        return;
    }
    e->accept();
    terminateProgram();
}

} // namespace cheque
