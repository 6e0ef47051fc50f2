/*
 * Implements the shared part of the batch windows. setupBatch creates the header boxes, the design
 * places them with addField and addBox into a four-pair grid, and finishLayout adds the message
 * panel and the bottom row. showHeader fills the boxes from the opener's header when the window is
 * shown, and header() and workKey() read them back for submits and work rows. Every write of the
 * rows goes through view_, which tells its outcome and reads the rows again through the design's
 * openRows(); the import, submit and print helpers build on that path.
 */
#include "optical/batch_window.h"
#include "bills/take_over.h"
#include "optical/lens_rules.h"
#include "optical/supplier_record.h"
#include "optical/logging.h"
#include "optical/posting.h"
#include "optical/window_parts.h"
#include "platform/db/db.h"
#include "platform/grid/dataset.h"
#include "platform/report/report.h"
#include "platform/sys/sys.h"
#include "platform/ui/period.h"
#include "common/context.h"
#include "common/routines.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEventLoop>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace optical {

void BatchMember::prints(const QString &title, const QString &dateLabel, const QString &personLabel)
{
    printTitle = title;
    printDateLabel = dateLabel;
    printPersonLabel = personLabel;
}

BatchWindow::BatchWindow(QWidget *parent, bool enterAsTab)
    : ui::DialogWindow(parent, enterAsTab), view_(this, [this] { openRows(); })
{
}

void BatchWindow::setupBatch(const BatchMember &m, QComboBox *varieties)
{
    // The member is kept by value, and its flags decide the layout, the header read back, the
    // submit checks and the printed texts for the rest of the window's life.
    batch_ = m;
    varieties_ = varieties;
    setWindowTitle(m.title);

    header_ = new QGridLayout;
    header_->setObjectName(QStringLiteral("Panel3"));
    Edit_djbh = box<QLineEdit>(this, "Edit_djbh");
    // The bill number is not typed; it comes from the opener's header or from storeBillTarget.
    Edit_djbh->setEnabled(false);
    ComboBox_dl = box<QComboBox>(this, "ComboBox_dl");
    Edit_kfname = box<QLineEdit>(this, "Edit_kfname");
    Edit_kfbh = box<QLineEdit>(this, "Edit_kfbh");
    Edit_dwname = box<QLineEdit>(this, "Edit_dwname");
    Edit_dwbh = box<QLineEdit>(this, "Edit_dwbh");
    // Room and supplier boxes are not typed; they come from the header, and the supplier pair is
    // also filled by the picker.
    for (QLineEdit *e : {Edit_kfname, Edit_kfbh, Edit_dwname, Edit_dwbh})
        e->setEnabled(false);
    DateTimePicker_billdate = new ui::DateTimePicker(this);
    DateTimePicker_billdate->setObjectName(QStringLiteral("DateTimePicker_billdate"));
    DateTimePicker_billdate->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    Edit_jsr = box<QLineEdit>(this, "Edit_jsr");
    Edit_jsr->setMaxLength(20);
    Edit_bz = box<QLineEdit>(this, "Edit_bz");
    SetColumnLimits(QStringLiteral("store_bill"), {{Edit_bz, QStringLiteral("note")}});
    // The number of the list to import is typed in upper case.
    Edit_drddbh = box<QLineEdit>(this, "Edit_drddbh");
    // textEdited fires only on the user's typing, not on setText, so upper-casing here does not
    // call itself again; the cursor is put back because setText moves it to the end.
    connect(Edit_drddbh, &QLineEdit::textEdited, this, [this](const QString &t) {
        const int pos = Edit_drddbh->cursorPosition();
        Edit_drddbh->setText(t.toUpper());
        Edit_drddbh->setCursorPosition(pos);
    });
    BitBtn_dr = button(this, "BitBtn_dr", QStringLiteral("导入"));
    CheckBox1 = box<QCheckBox>(this, "CheckBox1");
    CheckBox1->setText(QStringLiteral("内部退货入库"));
    ComboBox_thkf = box<QComboBox>(this, "ComboBox_thkf");
    ComboBox_thkf->setEditable(true);
    // The return room box stays disabled until CheckBox1 is checked (CheckBox1Click,
    // showImportedReturn).
    ComboBox_thkf->setEnabled(false);
    Edit1 = box<QLineEdit>(this, "Edit1");
    Edit1->setReadOnly(true);
    Edit_rkkfname = box<QLineEdit>(this, "Edit_rkkfname");
    Edit_rkfbh = box<QLineEdit>(this, "Edit_rkfbh");
    Edit_ck_billno = box<QLineEdit>(this, "Edit_ck_billno");
    for (QLineEdit *e : {Edit_rkkfname, Edit_rkfbh})
        e->setEnabled(false);

    Button1 = button(this, "Button1", QStringLiteral("关闭"));
    Button3 = button(this, "Button3", QStringLiteral("导入"));
    Button3->setVisible(m.fileImport);
    Button4 = button(this, "Button4", QStringLiteral("校验"));
    ProgressBar1 = box<QProgressBar>(this, "ProgressBar1");
    // The bar stays hidden until importTextFile shows it for a file import.
    ProgressBar1->setVisible(false);

    // Vertical order of the window: header grid first, then the design's body, then finishLayout's
    // message panel and bottom row.
    main_ = new QVBoxLayout(this);
    main_->addLayout(header_);

    // activated fires only on the user's choice, not on setCurrentIndex in code, so filling or
    // resetting the class list does not reload the varieties.
    ui::on(ComboBox_dl, &QComboBox::activated, this, &BatchWindow::ComboBox_dlChange);
    ui::on(CheckBox1, &QCheckBox::clicked, this, &BatchWindow::CheckBox1Click);
    connect(Button1, &QPushButton::clicked, this, &QWidget::close);
}

QLabel *BatchWindow::addField(const QString &label, QWidget *w)
{
    auto *l = new QLabel(label, this);
    l->setBuddy(w);
    // Labels sit in even columns and boxes in the odd column after them.
    header_->addWidget(l, row_, col_ * 2);
    addBox(w);
    return l;
}

void BatchWindow::addBox(QWidget *w)
{
    header_->addWidget(w, row_, col_ * 2 + 1);
    // After the fourth cell the next one wraps; for example the fifth field goes to row 1, label
    // column 0 and box column 1. addBox alone uses a whole cell, leaving its label column empty.
    if (++col_ == 4) {
        col_ = 0;
        ++row_;
    }
    // Enter and Tab walk the header in the order it is laid out.
    if (lastBox_)
        QWidget::setTabOrder(lastBox_, w);
    lastBox_ = w;
}

void BatchWindow::addOtherSide()
{
    // A named other room shows both its boxes, the id box under otherRoomIdLabel.
    if (!batch_.otherRoomLabel.isEmpty()) {
        addField(batch_.otherRoomLabel, Edit_rkkfname);
        addField(batch_.otherRoomIdLabel, Edit_rkfbh);
    } else {
        Edit_rkkfname->setVisible(false);
        Edit_rkfbh->setVisible(false);
    }
    if (!batch_.sourceBillLabel.isEmpty())
        addField(batch_.sourceBillLabel, Edit_ck_billno);
    else
        Edit_ck_billno->setVisible(false);
}

void BatchWindow::addImportBox()
{
    // The internal-return boxes need the import box too; internalReturnBox alone shows nothing.
    const bool internal = batch_.importBox && batch_.internalReturnBox;
    if (batch_.importBox) {
        addField(QStringLiteral("被导入定单号"), Edit_drddbh);
        addBox(BitBtn_dr);
        if (internal) {
            addBox(CheckBox1);
            addField(QStringLiteral("退货库房"), ComboBox_thkf);
        }
    }
    // Visibility is set for every member, so boxes never added to the grid are also hidden.
    Edit_drddbh->setVisible(batch_.importBox);
    BitBtn_dr->setVisible(batch_.importBox);
    CheckBox1->setVisible(internal);
    ComboBox_thkf->setVisible(internal);
}

SupplierPicker *BatchWindow::addSupplierPicker(const char *buttonName, const char *datasetName)
{
    // No picker for this member: nothing is built and Panel6 stays null.
    if (batch_.supplierPicker == SupplierSearch::None)
        return nullptr;
    auto *picker = new SupplierPicker(this, Edit_dwname, Edit_dwbh, batch_.supplierPicker, buttonName, datasetName);
    picker->place(header_, main_, 1);
    Panel6 = picker->panel;
    connect(picker, &SupplierPicker::picked, this, [this] {
        // A new supplier changes Edit_dwbh, which fillVarieties uses, so the varieties are read
        // again only when a class is already chosen.
        if (ComboBox_dl->currentIndex() >= 0)
            ComboBox_dlChange();
        ComboBox_dl->setFocus();
    });
    return picker;
}

void BatchWindow::addPrintButtons(QPushButton *print, QPushButton *design)
{
    print->setVisible(batch_.printButtons);
    design->setVisible(batch_.printButtons);
    ui::on(design, &QPushButton::clicked, this, &BatchWindow::printDesign);
}

MessagePanel *BatchWindow::finishLayout(const QString &closeName, const QList<QPushButton *> &buttons)
{
    messages_ = new MessagePanel(this, closeName);
    connect(messages_->closeButton, &QPushButton::clicked, this, [this] {
        // Only members with clearMessagesOnClose lose their messages; the others keep them for the
        // next time the panel shows.
        if (batch_.clearMessagesOnClose)
            messages_->clear();
        messages_->hide();
    });
    auto *bottom = new QHBoxLayout;
    bottom->setObjectName(QStringLiteral("Panel2"));
    // The progress bar takes the spare width before the stretch; the buttons sit at the right.
    bottom->addWidget(ProgressBar1, 1);
    bottom->addStretch();
    for (QPushButton *b : buttons)
        bottom->addWidget(b);
    // The message panel takes the spare height of the window.
    main_->addWidget(messages_, 1);
    main_->addLayout(bottom);
    return messages_;
}

void BatchWindow::setHeader(const bills::BillHeader &h)
{
    given_ = h;
    // headerGiven_ marks that an opener gave a header, so showHeader does not fall back to an
    // empty one.
    headerGiven_ = true;
}

bills::BillHeader BatchWindow::header() const
{
    bills::BillHeader h;
    h.billNo = Edit_djbh->text();
    h.date = DateTimePicker_billdate->date();
    h.roomName = Edit_kfname->text();
    h.roomId = Edit_kfbh->text();
    h.partnerName = Edit_dwname->text();
    h.partnerId = Edit_dwbh->text();
    h.handler = Edit_jsr->text();
    h.note = Edit_bz->text();
    // A member without the import box sends no import number, whatever the hidden box holds.
    h.importBill = batch_.importBox ? Edit_drddbh->text() : QString();
    // The internal return counts only for members that have the box and only while it is checked.
    h.internalReturn = batch_.internalReturnBox && CheckBox1->isChecked();
    h.returnRoomId = codeOf(ComboBox_thkf->currentText().trimmed());
    h.otherRoomName = Edit_rkkfname->text();
    h.otherRoomId = Edit_rkfbh->text();
    h.sourceBill = Edit_ck_billno->text();
    return h;
}

WorkKey BatchWindow::workKey() const
{
    WorkKey k;
    k.factory = ctx(&TLoginContext::FactoryId);
    k.user = ctx(&TLoginContext::CurrentUserId);
    k.window = windowKey_;
    // The order part is read from the number box when called, so a number put there by
    // storeBillTarget changes the key from then on.
    k.order = Edit_djbh->text().trimmed();
    return k;
}

bills::BillHeader BatchWindow::showHeader(const QString &storedHeaders)
{
    // workKey() uses windowKey_, which is set here when the window is shown.
    windowKey_ = windowKey(this, batch_.className);
    // The opener's header; a window opened without one starts on an empty header.
    const bills::BillHeader h = headerGiven_ ? given_ : bills::BillHeader();
    Edit_djbh->setText(h.billNo);
    // A header without a valid date shows today.
    DateTimePicker_billdate->setDate(h.date.isValid() ? h.date : QDate::currentDate());
    Edit_kfname->setText(h.roomName);
    Edit_kfbh->setText(h.roomId);
    Edit_dwname->setText(h.partnerName);
    Edit_dwbh->setText(h.partnerId);
    Edit_jsr->setText(h.handler);
    Edit_bz->setText(h.note);
    Edit_rkkfname->setText(h.otherRoomName);
    Edit_rkfbh->setText(h.otherRoomId);
    Edit_ck_billno->setText(h.sourceBill);

    const QSqlDatabase db = conn();
    // A stored batch bill names the supplier of its goods.
    if (batch_.supplierPicker != SupplierSearch::None && h.partnerId.trimmed().isEmpty())
        showStoredSupplier(db, storedHeaders, h.billNo, Edit_dwname, Edit_dwbh);
    if (batch_.internalReturnBox) {
        fillRooms(ComboBox_thkf, db);
        // The room list is filled but stays disabled; only CheckBox1 or an imported internal
        // return enables it.
        ComboBox_thkf->setEnabled(false);
        const QString item = internalReturnRoom(db, h.billNo);
        if (!item.isEmpty())
            ComboBox_thkf->setCurrentText(item);
    }
    return h;
}

void BatchWindow::ComboBox_dlChange()
{
    // The variety box is refilled for the chosen class's code and the supplier in Edit_dwbh.
    fillVarieties(varieties_, conn(), codeOf(ComboBox_dl->currentText()), Edit_dwbh->text());
}

void BatchWindow::CheckBox1Click() { ComboBox_thkf->setEnabled(CheckBox1->isChecked()); }

std::optional<QString> BatchWindow::storedListToImport(bool lenses, const QString &importFlag, const QString &listName)
{
    // Checks run in this order and stop at the first that fails: class chosen, number typed, list
    // stored under the flag, not taken over, then the user's yes.
    if (ComboBox_dl->currentIndex() < 0) {
        ui::plain(QStringLiteral("大类编码不存在,请选择!"));
        ComboBox_dl->setFocus();
        return std::nullopt;
    }
    const QString n = Edit_drddbh->text().trimmed();
    if (n.isEmpty()) {
        ui::plain(QStringLiteral("被导入的定单号码不存在!"));
        Edit_drddbh->setFocus();
        return std::nullopt;
    }
    // The first two characters of the class's text are the class code used for the check and
    // returned to the import.
    const QString c = ComboBox_dl->currentText().left(2);
    if (!storedBatchListExists(conn(), n, importFlag, c, lenses)) {
        ui::info(kInfo, QStringLiteral("你提供的定单:%1不符合%2的条件,无法完成导入操作!").arg(n, listName));
        return std::nullopt;
    }
    // A list another bill took over already moved its goods once.
    if (const QString by = bills::sourceTakenBy(conn(), bills::TakeOverSource::document(n), Edit_djbh->text());
        !by.isEmpty()) {
        ui::info(kInfo, bills::sourceTakenText(n, by));
        return std::nullopt;
    }
    if (!ui::ask(kInfo, QStringLiteral("这种导入操作将直接覆盖当前定单表中原来的数据,继续执行吗?")))
        return std::nullopt;
    return c;
}

void BatchWindow::showImportedReturn(bool internal, const QString &room)
{
    if (!batch_.internalReturnBox)
        return;
    CheckBox1->setChecked(internal);
    ComboBox_thkf->setEnabled(internal);
    if (!room.isEmpty())
        ComboBox_thkf->setCurrentText(room);
}

void BatchWindow::importStoredList(bool lenses, const QString &importFlag, const QString &listName,
                                   const StoredListImport &import)
{
    // A read of the rows still due from a write of unknown outcome comes first; when it does not
    // succeed, nothing is imported.
    if (!view_.readIfDue())
        return;
    const auto c = storedListToImport(lenses, importFlag, listName);
    if (!c)
        return;
    bool imported = false, internal = false;
    QString room;
    // The import fills internal and room through pointers; they are shown only after a saved write
    // in which import returned true.
    showRowsWrite([&] { imported = import(Edit_drddbh->text().trimmed(), *c, &internal, &room); },
                  [&] {
                      if (imported)
                          showImportedReturn(internal, room);
                  });
}

void BatchWindow::importTextFile(
    const QString &filter, const std::function<int(const QString &, const std::function<void(qint64, qint64)> &)> &import)
{
    if (!view_.readIfDue())
        return;
    messages_->clear();
    // A cancelled file dialog gives an empty path, which ends the import with a message.
    const QString path = ui::getOpenFileName(this, QStringLiteral("打开"), QString(), filter);
    if (path.trimmed().isEmpty()) {
        ui::plain(QStringLiteral("请输入被加载的文件名称！"));
        return;
    }
    ProgressBar1->setVisible(true);
    ProgressBar1->setValue(0);
    int n = 0;
    const bool saved = showRowsWrite(
        [&] {
            const auto progress = [this](qint64 done, qint64 total) {
                // The maximum is at least 1; for example a total of 0 gives maximum 1 and value 0
                // rather than a zero range.
                ProgressBar1->setMaximum(int(qMax<qint64>(total, 1)));
                ProgressBar1->setValue(int(done));
                // Events other than user input are handled so the bar repaints, while clicks and
                // keys wait until the import ends.
                QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            };
            try {
                n = import(path, progress);
            } catch (const db::Error &e) {
                ProgressBar1->setVisible(false);
                messages_->add(e.text());
                messages_->show();
                throw;
            }
        },
        [&] {
            messages_->add(QStringLiteral("导入%1行").arg(n));
            ui::plain(QStringLiteral("导入成功"));
        },
        true);
    // After a saved import the bar is hidden again.
    if (saved)
        ProgressBar1->setVisible(false);
}

bool BatchWindow::checkConfirmed()
{
    return ui::ask(kInfo, QStringLiteral("请确认已经执行了\"检验\"按纽的操作,并且没有错误,否则将产生错误,继续执行吗?"));
}

std::optional<BatchWindow::Target> BatchWindow::storeBillTarget(bool writesNew, const QString &kind,
                                                                const QString &stored)
{
    if (!writesNew) {
        // The stored number goes into the box before the question, so the user sees which bill
        // would be overwritten.
        Edit_djbh->setText(stored);
        if (!ui::ask(kInfo, QStringLiteral("定单%1的明细表中已经存在数据,要覆盖原来的数据吗？").arg(stored)))
            return std::nullopt;
        return Target{stored, true};
    }
    const auto t = plainTarget(true, kind, stored);
    if (!t)
        return std::nullopt;
    Edit_djbh->setText(t->billNo);
    // The new number stays in the box even when the user declines.
    if (!ui::ask(kInfo, QStringLiteral("要创建新定单%1吗？").arg(t->billNo)))
        return std::nullopt;
    return t;
}

std::optional<BatchWindow::Target> BatchWindow::plainTarget(bool writesNew, const QString &kind, const QString &stored)
{
    if (!writesNew)
        return Target{stored, true};
    // An empty number means the company number is missing, so nothing is written.
    const QString billNo = NewStoreBillNo(kind);
    if (billNo.isEmpty()) {
        ui::plain(QStringLiteral("单位基本信息表中没有填写单位编号，请先填写完整！"));
        return std::nullopt;
    }
    return Target{billNo, false};
}

bool BatchWindow::sourceBillGiven()
{
    // A member that does not need the source bill always passes; one that does passes only with
    // non-blank text.
    if (!batch_.requireSourceBill || !Edit_ck_billno->text().trimmed().isEmpty())
        return true;
    ui::plain(QStringLiteral("出库单编号不能为空!"));
    Edit_ck_billno->setFocus();
    return false;
}

bool BatchWindow::showSubmit(const std::function<void()> &submit, const QString &saved,
                             const std::function<void()> &shown)
{
    // The submit's error is caught as an outcome rather than thrown; a failure's cause is logged
    // and its text kept in the messages before view_ tells it.
    const db::WriteOutcome written = db::Write::outcome(submit);
    if (const db::Error *e = written.error()) {
        qCInfo(lcOptical).noquote() << objectName() << "submit not saved:" << e->cause();
        messages_->add(e->text());
    }
    // On a saved submit `shown` runs first, then the rows are read again, so the design shows its
    // result before the fresh rows.
    return view_.show(written,
                      {.failed = QStringLiteral("事物提交失败!"), .saved = saved, .caption = QString(),
                       .refusalBox = ui::RefusalBox::Plain},
                      [&] {
                          if (shown)
                              shown();
                          openRows();
                      });
}

bool BatchWindow::showRowsWrite(const std::function<void()> &write, const std::function<void()> &shown,
                                bool refusalFails)
{
    db::WriteOutcome written = db::Write::outcome(write);
    // A file the import refuses is told as every failed import is.
    if (const db::Refusal *r = written.refusal(); r && refusalFails)
        written = db::WriteOutcome(static_cast<const db::Error &>(*r));
    return view_.show(written, {.failed = QStringLiteral("事物执行失败！"), .caption = QString()}, [&] {
        if (shown)
            shown();
        openRows();
    });
}

void BatchWindow::showOpened(const std::function<void()> &open)
{
    // Rows the opener did not write are simply read.
    if (!overWrittenRows_) {
        open();
        return;
    }
    // The flag is cleared, so only the first reading after the opener's write is told as a saved
    // write.
    overWrittenRows_ = false;
    view_.showSaved(open);
}

void BatchWindow::openTakingOverUnkeyedRows(const QStringList &tables)
{
    // When the take-over is not saved and no read is due, the window's own rows are read anyway;
    // when one is due, view_ reads them before the next action.
    if (!showRowsWrite([&] { adoptUnkeyedRows(conn(), tables, workKey()); }) && !view_.due())
        openRows();
}

bool BatchWindow::postRows(std::initializer_list<grid::Dataset *> rows)
{
    return view_.writeTellingUnknown([&] {
        // Datasets are posted in the order given, all inside one write told through view_.
        for (grid::Dataset *d : rows)
            d->postAll();
    });
}

void BatchWindow::submitRefused(const db::Refusal &r)
{
    qCInfo(lcOptical).noquote() << objectName() << "submit refused:" << r.text();
    messages_->add(r.text());
    // The refusal text goes into the messages and into a plain box, as other refusals are shown.
    ui::refuse(this, r, ui::RefusalBox::Plain);
}

void BatchWindow::submitFailed(const db::Error &e)
{
    qCWarning(lcOptical).noquote() << objectName() << "submit failed:" << e.cause();
    messages_->add(e.text());
    ui::plain(e.text());
}

// The rows and the supplier record are bound first, then the date parts and header texts;
// memberVariables and reportPrepared run last, so a design may replace any header variable.
void BatchWindow::PrepareReport(report::Report &r)
{
    bindRows(r);
    bindSupplierRecord(r, QStringLiteral("ADOQ4"), conn(), Edit_dwbh->text());
    const QDate d = DateTimePicker_billdate->date();
    r.setVariable(QStringLiteral("var_year"), QString::number(d.year()));
    r.setVariable(QStringLiteral("var_month"), QString::number(d.month()));
    r.setVariable(QStringLiteral("var_day"), QString::number(d.day()));
    r.setVariable(QStringLiteral("factory_name"), ctx(&TLoginContext::FactoryName));
    r.setVariable(QStringLiteral("var_djbh"), Edit_djbh->text());
    r.setVariable(QStringLiteral("var_rkf"), Edit_kfname->text());
    r.setVariable(QStringLiteral("var_kfbh"), Edit_kfbh->text());
    r.setVariable(QStringLiteral("var_ghs"), Edit_dwname->text());
    r.setVariable(QStringLiteral("var_lxr"), Edit_jsr->text());
    r.setVariable(QStringLiteral("var_bt"), batch_.printTitle);
    r.setVariable(QStringLiteral("var_rq"), batch_.printDateLabel);
    memberVariables(r);
    reportPrepared(r);
}

void BatchWindow::printPreview()
{
    report::Report r;
    // The template is read from printtable under the program path; when it does not load, no
    // preview is shown.
    if (!r.load(sys::programPath(QStringLiteral("printtable/") + batch_.templateName)))
        return;
    PrepareReport(r);
    r.preview(this);
}

void BatchWindow::printDesign()
{
    report::Report r;
    if (!r.load(sys::programPath(QStringLiteral("printtable/") + batch_.templateName)))
        return;
    // The designer gets only the bound rows; no header variables are set for it.
    bindRows(r);
    r.design(this);
}

} // namespace optical
