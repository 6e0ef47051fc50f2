/*
 * Implements the four request windows as one lens-grid class and one goods-list class, each
 * specialised by a RequestTexts value that its TForm constructor passes to setupRequest along with
 * a member description built here. setupRequest moves the submit and create (or save) buttons onto
 * this class's slots. shown() copies the opener's source room into the header boxes and, for a
 * stored batch request, restores its supplier, related bill, class and variety. Submitting posts
 * the edited rows and hands the grid or list with documentHeader() to submitLensRequest or
 * submitGoodsRequest inside one db::Write. It then reports the outcome in the message panel and
 * rereads the rows. setSource must be called before the window is shown, since shown() is what
 * copies it into the boxes.
 */
#include "replenishment/request_windows.h"
#include "optical/window_parts.h"
#include "optical/supplier_record.h"
#include "platform/db/db.h"
#include "platform/grid/dataset.h"
#include "platform/report/report.h"
#include "common/context.h"
#include "common/forms.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPushButton>

// Window handles for the four request forms; each constructor at the end of the file passes its
// own handle to Window(...).
QPointer<TForm_buhuo_nbplrk_jp> Form_buhuo_nbplrk_jp;
QPointer<TForm_buhuo_nbdbr_jp> Form_buhuo_nbdbr_jp;
QPointer<TForm_buhuo_nbplrk_jj> Form_buhuo_nbplrk_jj;
QPointer<TForm_buhuo_nbdbr_jj> Form_buhuo_nbdbr_jj;

using namespace optical;

namespace replenishment {

namespace {

// Asked in both windows' submit after the box checks and before any pending edit is posted, so
// declining leaves the database as it was.
const QString kConfirm =
    QStringLiteral("请确认已经执行了\"检验\"按纽的操作,并且没有错误,否则将产生错误,继续执行吗?");

// Stores the opener's source for shown(); sourceGiven is what lets showSource overwrite the
// header's own other room and bill.
void setSourceOf(RequestBoxes &b, const QString &name, const QString &id, const QString &bill)
{
    b.sourceName = name;
    b.sourceId = id;
    b.sourceBill = bill;
    b.sourceGiven = true;
}

// The source room and related bill the opener gave with setSource; otherwise the window keeps the other room and
// bill of the header it was opened on.
void showSource(const RequestBoxes &b, bool billFromHead, QLineEdit *roomName, QLineEdit *roomId, QLineEdit *sourceBill)
{
    if (!b.sourceGiven)
        return;
    roomName->setText(b.sourceName);
    roomId->setText(b.sourceId);
    // Transfer-in members pass false here, so the opener's bill does not overwrite their related
    // bill box.
    if (billFromHead)
        sourceBill->setText(b.sourceBill);
}

// The stored request of this number and kind, when it is a batch document; its supplier and related bill are shown.
std::optional<bills::BillHeader> showStored(const QString &billNo, const QString &kind, QLineEdit *dwname,
                                            QLineEdit *dwbh, QLineEdit *sourceBill)
{
    const QSqlDatabase db = conn();
    const auto h = DocumentStore(db, kind).header(billNo);
    // A missing header or a header that is not a batch document yields nullopt, so shown()
    // restores nothing for a new number or a single-line entry.
    if (!h || !h->batch)
        return std::nullopt;
    dwbh->setText(h->partnerId);
    dwname->setText(supplierName(db, h->partnerId));
    // shown() calls this after showSource, so for a stored request the stored related bill
    // replaces any bill the opener gave.
    sourceBill->setText(h->sourceBill);
    return h;
}

// The figures a request prints are the document's own: its supplier, its total, its settled and open amounts.
void printDocument(report::Report &r, const QString &billNo, const QString &kind)
{
    const QSqlDatabase db = conn();
    const DocumentStore store(db, kind);
    const auto h = store.header(billNo);
    // Without a stored header, none of the report variables are set.
    if (!h)
        return;
    r.setVariable(QStringLiteral("var_ghs"), supplierName(db, h->partnerId));
    optical::bindSupplierRecord(r, QStringLiteral("ADOQ4"), db, h->partnerId);
    const DocumentFigures f = store.figures(h->billNo);
    // The open amount comes from figures' outstanding() rather than being computed here; each of
    // the three figures goes through r2() before toString().
    r.setVariable(QStringLiteral("var_yfk"), f.total.r2().toString());
    r.setVariable(QStringLiteral("var_sfk"), f.settled.r2().toString());
    r.setVariable(QStringLiteral("var_wfk"), f.outstanding().r2().toString());
}

bool refuseImported(const QString &billNo, const QString &kind)
{
    // Returns true after telling the user, so callers only need to return. A document that is not
    // imported lets the base create or save handler run.
    if (!DocumentStore(conn(), kind).isImported(billNo))
        return false;
    ui::info(kInfo, QStringLiteral("单据%1已经导入,不能修改!").arg(billNo.trimmed()));
    return true;
}

// Drops every clicked connection of the button, including any made while the base window was set
// up, so only the slot connected afterwards responds.
void replaceHandler(QPushButton *b) { QObject::disconnect(b, &QPushButton::clicked, nullptr, nullptr); }

} // namespace

// ---- Lens grid ---------------------------------------------------------------------------------------------------

RequestLensGridWindow::RequestLensGridWindow(QWidget *parent, bool enterAsTab) : LensGridWindow(parent, enterAsTab) {}

void RequestLensGridWindow::setupRequest(const LensGridMember &m, const RequestTexts &t)
{
    t_ = t;
    setupGrid(m);
    // This runs after setupGrid so that connections made during setup are removed as well.
    for (QPushButton *b : {Button_tj, Button_create})
        replaceHandler(b);
    ui::on(Button_tj, &QPushButton::clicked, this, &RequestLensGridWindow::Button_tjClick);
    ui::on(Button_create, &QPushButton::clicked, this, &RequestLensGridWindow::Button_createClick);
}

void RequestLensGridWindow::setSource(const QString &roomName, const QString &roomId, const QString &billNo)
{
    setSourceOf(req, roomName, roomId, billNo);
}

void RequestLensGridWindow::shown()
{
    LensGridWindow::shown();
    // Runs after the base shown() so the opener's source overrides what the base filled from the
    // header. showStored runs last and so wins for the related bill.
    showSource(req, t_.sourceBillFromHead, Edit_rkkfname, Edit_rkfbh, Edit_ck_billno);
    if (const auto h = showStored(Edit_djbh->text(), t_.spec.kind, Edit_dwname, Edit_dwbh, Edit_ck_billno)) {
        // Only classes 01 and 03, which checkRequestHeader also treats as lenses, are restored
        // into the class, variety and myopia boxes; a stored goods request leaves these boxes as
        // they are.
        if (h->classCode == QLatin1String("01") || h->classCode == QLatin1String("03")) {
            const QSqlDatabase db = conn();
            fillClasses(ComboBox_dl, db, true, h->classCode);
            // Varieties are filled for the stored class and for the supplier just written to
            // Edit_dwbh, with the stored variety selected.
            fillVarieties(ComboBox_xh, db, h->classCode, Edit_dwbh->text(), h->variety);
            // The stored myopia text becomes the combo index. documentHeader writes the index back
            // as text, so index 1 is stored as "1" and restored as index 1.
            ComboBox_js->setCurrentIndex(h->myopia.toInt());
        }
    }
}

bills::BillHeader RequestLensGridWindow::documentHeader() const
{
    const LensSelection s = selection();
    // A negative myopia index, meaning nothing is chosen, is written as empty text.
    return batchHeader(t_.spec, header(), Edit_rkfbh->text(), Edit_ck_billno->text(), s.classCode, s.variety,
                       s.myopia < 0 ? QString() : QString::number(s.myopia));
}

void RequestLensGridWindow::Button_createClick()
{
    // An imported request is refused before the base create handler runs.
    if (refuseImported(Edit_djbh->text(), t_.spec.kind))
        return;
    LensGridWindow::Button_createClick();
}

void RequestLensGridWindow::readGrid()
{
    ADOQ1->requery();
    ADOQ3->requery();
}

void RequestLensGridWindow::Button_tjClick()
{
    if (!view_.readIfDue() || !boxesChosen()) // names the box to fill
        return;
    // Button4Click runs before the confirmation, so its effect happens even if the user then
    // declines.
    Button4Click();
    if (!ui::ask(kInfo, kConfirm))
        return;
    // Pending edits of both datasets are posted before the grid is read, so the submit sees what
    // is on screen; a failed post ends the submit.
    if (!view_.writeTellingUnknown([this] {
            ADOQ1->postAll();
            ADOQ3->postAll();
        }))
        return;
    // g is passed by reference so that submitLensRequest can strip its prices once every cell has
    // passed.
    LensGrid g = grid();
    RequestResult r;
    // Write::outcome captures a refusal or error so the window can report it; r keeps its zero
    // counts when the submit threw.
    const db::WriteOutcome written =
        db::Write::outcome([&] { r = submitLensRequest(conn(), g, t_.spec, documentHeader(), selection()); });
    // The refusal text goes into the panel first, naming the cell that was refused.
    if (written.saved() == db::Saved::No)
        Panel_msg->add(written.error()->text());
    // The lambda replaces the panel's messages with the saved count and rereads the grid.
    view_.show(written, {.caption = QString()}, [&] {
        Panel_msg->clear();
        Panel_msg->add(QStringLiteral("共有%1个数据保存入库!").arg(r.saved));
        readGrid();
    });
    if (written.saved() == db::Saved::No)
        readGrid(); // the grid as stored: the prices the submit stripped come back
    // The panel is shown whatever the outcome, holding either the refusal or the saved count.
    Panel_msg->show();
}

void RequestLensGridWindow::reportPrepared(report::Report &r)
{
    printDocument(r, Edit_djbh->text(), t_.spec.kind);
}

// ---- Goods list --------------------------------------------------------------------------------------------------

RequestGoodsListWindow::RequestGoodsListWindow(QWidget *parent, bool enterAsTab) : GoodsListWindow(parent, enterAsTab)
{
}

void RequestGoodsListWindow::setupRequest(const GoodsListMember &m, const RequestTexts &t)
{
    t_ = t;
    setupList(m);
    // 检验 stays the list's own: its check is this window's (checkRows).
    for (QPushButton *b : {Button2, Button5})
        replaceHandler(b);
    ui::on(Button2, &QPushButton::clicked, this, &RequestGoodsListWindow::Button2Click);
    ui::on(Button5, &QPushButton::clicked, this, &RequestGoodsListWindow::Button5Click);
}

void RequestGoodsListWindow::setSource(const QString &roomName, const QString &roomId, const QString &billNo)
{
    setSourceOf(req, roomName, roomId, billNo);
}

void RequestGoodsListWindow::shown()
{
    GoodsListWindow::shown();
    showSource(req, t_.sourceBillFromHead, Edit_rkkfname, Edit_rkfbh, Edit_ck_billno);
    // Only a non-empty class other than 01 and 03 is restored, so the lens grid and the goods list
    // each restore only their own kind of stored request.
    if (const auto h = showStored(Edit_djbh->text(), t_.spec.kind, Edit_dwname, Edit_dwbh, Edit_ck_billno)) {
        if (h->classCode != QLatin1String("01") && h->classCode != QLatin1String("03") && !h->classCode.isEmpty()) {
            const QSqlDatabase db = conn();
            fillClasses(ComboBox_dl, db, false, h->classCode);
            // The grid columns are set for the class before its varieties are loaded.
            SetGridColumnsForClass(classNumber(h->classCode));
            fillVarieties(ComboBox_cp, db, h->classCode, Edit_dwbh->text(), h->variety);
        }
    }
}

bills::BillHeader RequestGoodsListWindow::documentHeader() const
{
    const GoodsSelection s = selection();
    // A goods request carries no myopia, so that field is always written empty.
    return batchHeader(t_.spec, header(), Edit_rkfbh->text(), Edit_ck_billno->text(), s.classCode, s.variety,
                       QString());
}

// The base list's check calls this override; checkGoodsRequest also writes the class-6 rim codes
// back into the user's rows.
QStringList RequestGoodsListWindow::checkRows()
{
    return checkGoodsRequest(conn(), list(), documentHeader(), selection());
}

void RequestGoodsListWindow::Button2Click()
{
    // The check is a write of its own: the submit goes on only from one whose codes are stored.
    if (!view_.readIfDue() || !boxesChosen() || !runCheck())
        return;
    if (!ui::ask(kInfo, kConfirm))
        return;
    // The list's pending edits are posted before list() is read by the submit.
    if (!view_.writeTellingUnknown([this] { ADOQ1->postAll(); }))
        return;
    RequestResult r;
    const db::WriteOutcome written =
        db::Write::outcome([&] { r = submitGoodsRequest(conn(), list(), t_.spec, documentHeader(), selection()); });
    // Both the refusal and the success count go to Panel4. view_ is the base window's, because
    // this class declares none of its own.
    if (written.saved() == db::Saved::No)
        Panel4->add(written.error()->text());
    if (written.ok())
        Panel4->add(QStringLiteral("共有%1条记录保存入库!").arg(r.saved));
    // openRows reloads the list after a successful write; the next line reloads it after a refusal
    // too, so the rows shown are the stored ones.
    view_.show(written, {.saved = QStringLiteral("提交完成!"), .caption = QString()}, [this] { openRows(); });
    if (written.saved() == db::Saved::No)
        openRows();
}

void RequestGoodsListWindow::Button5Click()
{
    // An imported request is refused before the base save handler runs.
    if (refuseImported(Edit_djbh->text(), t_.spec.kind))
        return;
    GoodsListWindow::Button5Click();
}

void RequestGoodsListWindow::reportPrepared(report::Report &r)
{
    printDocument(r, Edit_djbh->text(), t_.spec.kind);
}

// ---- Members -----------------------------------------------------------------------------------------------------

namespace {

// Holds the settings common to both lens request members: a user-keyed order grid with no import
// or note box, a supplier chosen by one text and tested, and labels that name the other room as
// the source.
LensGridMember lensMember(const char *cls, const QString &title, const QString &printTitle, const QString &dateLabel,
                          const QString &personLabel, const QString &lineNote)
{
    LensGridMember m;
    m.className = cls;
    m.title = title;
    m.config = LensGridConfig::order();
    m.config.keyByUser = true;
    m.config.lineNote = lineNote;
    m.roomLabel = QStringLiteral("库房名称");
    m.importBox = false;
    m.noteBox = false;
    m.printTitle = printTitle;
    m.printDateLabel = dateLabel;
    m.printPersonLabel = personLabel;
    m.printVarietyItem = true;
    m.supplierPicker = SupplierSearch::OneText;
    m.supplierTest = true;
    m.otherRoomLabel = QStringLiteral("来源库房");
    m.otherRoomIdLabel = QStringLiteral("来源库房号");
    m.sourceBillLabel = QStringLiteral("来源单号");
    return m;
}

GoodsListMember goodsMember(const char *cls, const QString &title, const QString &printTitle, const QString &dateLabel,
                            const QString &personLabel)
{
    GoodsListMember m;
    m.className = cls;
    m.title = title;
    m.config = GoodsListConfig::order();
    // The request names catalogue goods only; a missing code is reported by rowFaults rather than
    // created.
    m.config.createsGoods = false;
    m.config.keyByUser = true;
    m.config.fixedUnit = QStringLiteral("只");
    m.requireOtherRoom = true;
    m.importBox = false;
    m.templateName = QStringLiteral("jj_plrk.frf");
    m.print = GoodsListMember::Print::Simple;
    m.supplierPicker = SupplierSearch::OneText;
    m.otherRoomLabel = QStringLiteral("来源库房");
    m.otherRoomIdLabel = QStringLiteral("来源库房号");
    m.sourceBillLabel = QStringLiteral("来源单号");
    m.printTitle = printTitle;
    m.printDateLabel = dateLabel;
    m.printPersonLabel = personLabel;
    return m;
}

} // namespace

// All four forms are registered the same way, as modal windows.
void registerForms()
{
    using forms::ShowMode;
    forms::registerForm<TForm_buhuo_nbplrk_jp>(false, ShowMode::Modal);
    forms::registerForm<TForm_buhuo_nbdbr_jp>(false, ShowMode::Modal);
    forms::registerForm<TForm_buhuo_nbplrk_jj>(false, ShowMode::Modal);
    forms::registerForm<TForm_buhuo_nbdbr_jj>(false, ShowMode::Modal);
}

} // namespace replenishment

using namespace replenishment;

TForm_buhuo_nbplrk_jp::TForm_buhuo_nbplrk_jp(QWidget *parent) : Window(Form_buhuo_nbplrk_jp, parent)
{
    // The RequestTexts value is the kind with its line note, then sourceBillFromHead. Purchase
    // requests pass true and take the related bill from the opener, while the transfer-in member
    // below passes false.
    setupRequest(lensMember("TForm_buhuo_nbplrk_jp", QStringLiteral("内部镜片批量采购申请单"),
                            QStringLiteral("镜片、隐形批量采购入库单（分店）"), QStringLiteral("申请日期"),
                            QStringLiteral("申请人"), QStringLiteral("进货申请")),
                 {{kPurchaseRequest, QStringLiteral("进货申请")}, true});
}

TForm_buhuo_nbdbr_jp::TForm_buhuo_nbdbr_jp(QWidget *parent) : Window(Form_buhuo_nbdbr_jp, parent)
{
    setupRequest(lensMember("TForm_buhuo_nbdbr_jp", QStringLiteral("内部镜片调拨入申请单"),
                            QStringLiteral("镜片、隐形内部调拨入库单（分店-分店）"), QStringLiteral("申请日期"),
                            QStringLiteral("申请人"), QStringLiteral("调入申请")),
                 {{kTransferInRequest, QStringLiteral("调入申请")}, false});
}

TForm_buhuo_nbplrk_jj::TForm_buhuo_nbplrk_jj(QWidget *parent) : Window(Form_buhuo_nbplrk_jj, parent)
{
    // Goods members pass an empty line note, because submitGoodsRequest takes each line's note
    // from its row.
    setupRequest(goodsMember("TForm_buhuo_nbplrk_jj", QStringLiteral("内部其它产品批量采购申请单"),
                             QStringLiteral("镜架、太阳镜、护理液、老花成镜批量采购入库单（分店）"),
                             QStringLiteral("采购日期"), QStringLiteral("申请人")),
                 {{kPurchaseRequest, QString()}, true});
}

TForm_buhuo_nbdbr_jj::TForm_buhuo_nbdbr_jj(QWidget *parent) : Window(Form_buhuo_nbdbr_jj, parent)
{
    setupRequest(goodsMember("TForm_buhuo_nbdbr_jj", QStringLiteral("内部其它产品调拨入申请单"),
                             QStringLiteral("镜架、太阳镜、护理液、老花成镜内部调拨入库单（分店-分店）"),
                             QStringLiteral("调拨日期"), QStringLiteral("申请人")),
                 {{kTransferInRequest, QString()}, false});
}
