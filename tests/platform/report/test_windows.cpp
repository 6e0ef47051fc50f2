// Loading messages, the preview window and the designer, driven as a user would.
#include "report_fixture.h"

#include "platform/report/designer.h"
#include "platform/report/preview.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

using namespace report;
using namespace reporttest;

// A load that fails leaves the report empty. Exactly one warning names the missing file by its
// native path. Preview, design and PDF export afterwards raise nothing further: the message count
// stays at 1, and no PDF file is written.
TEST(ReportLoad, AMissingTemplateIsAMessageNamingTheFile)
{
    ui::Script script;
    Folder dir;
    // Names a file under the folder that nothing writes, so load finds no template there.
    const QString path = dir.path(QStringLiteral("printtable/cash9.frf"));
    Report r;
    EXPECT_FALSE(r.load(path));
    ASSERT_EQ(script.messages().size(), 1);
    EXPECT_EQ(script.messages()[0].kind, QStringLiteral("warn"));
    EXPECT_TRUE(script.lastText().contains(QDir::toNativeSeparators(path))) << script.lastText().toStdString();
    EXPECT_TRUE(script.lastText().contains(QStringLiteral("找不到报表模板文件")));
    // Nothing to show afterwards: no empty preview, no designer, no pages.
    r.preview();
    r.design();
    EXPECT_EQ(r.pageCount(), 0);
    EXPECT_FALSE(r.exportPdf(dir.path(QStringLiteral("x.pdf"))));
    EXPECT_FALSE(QFile::exists(dir.path(QStringLiteral("x.pdf"))));
    EXPECT_TRUE(script.unexpected().isEmpty());
    EXPECT_EQ(script.messages().size(), 1);
}

// Unclosed XML and a non-XML file are both reported with the file's native path. The XML error
// also carries a line mention, and the report stays unloaded.
TEST(ReportLoad, AMalformedTemplateIsAMessageNotACrash)
{
    ui::Script script;
    Folder dir;
    const QString path = dir.write(QStringLiteral("jp_rk1.frf"),
                                   "<report>\n<band type=\"masterData\" height=\"6\" dataset=\"d\">\n<text>unclosed\n");
    Report r;
    EXPECT_FALSE(r.load(path));
    EXPECT_TRUE(script.lastText().contains(QStringLiteral("报表模板文件有错误")));
    EXPECT_TRUE(script.lastText().contains(QDir::toNativeSeparators(path)));
    EXPECT_TRUE(script.lastText().contains(QStringLiteral("行"))) << script.lastText().toStdString();
    EXPECT_FALSE(r.isLoaded());
    // An old binary template (not XML) as well.
    const QString old = dir.write(QStringLiteral("old.frf"), QByteArray("\x11\x00\x02\x05FRF\xff\xfe", 10));
    EXPECT_FALSE(r.load(old));
    EXPECT_TRUE(script.lastText().contains(QDir::toNativeSeparators(old)));
}

// The script answers the window's file dialogs in order: pdf for the PDF button, then broken and
// other for the two Open clicks. The modal handler runs when r.preview() opens the window. Forty
// bill lines lay out as two pages.
TEST(ReportPreview, PagesZoomFindPdfAndOpen)
{
    ui::Script script;
    Folder dir;
    auto lines = billLines(40);
    Report r;
    ASSERT_TRUE(r.load(shipped(QStringLiteral("jp_rk1.frf"))));
    r.setVariable(QStringLiteral("var_bt"), QStringLiteral("入库单"));
    r.bindDataset(QStringLiteral("frDBDataSet1"), lines.get());
    // Given without an extension; the saved file is preview.pdf, as the page count check at the
    // end reads it.
    const QString pdf = dir.path(QStringLiteral("preview"));
    const QString other = dir.write(QStringLiteral("other.frf"), R"(<report>
      <band type="reportTitle" height="10"><text width="90" height="10">另一个模板</text></band></report>)");
    const QString broken = dir.write(QStringLiteral("broken.frf"), "<report><oops/></report>");

    bool ran = false;
    script.file(pdf).file(broken).file(other).modal([&](QDialog *dlg) {
        ran = true;
        auto *w = qobject_cast<PreviewWindow *>(dlg);
        ASSERT_TRUE(w);
        if (qEnvironmentVariableIsSet("VEX_REPORT_SHOTS"))
            w->grab().save(QDir(qEnvironmentVariable("VEX_REPORT_SHOTS")).filePath(QStringLiteral("preview.png")));
        EXPECT_EQ(w->pageCount(), 2);
        EXPECT_EQ(vextest::find<QLabel>(w, QStringLiteral("PageLabel"))->text(), QStringLiteral("/ 2"));
        auto *image = vextest::find<QLabel>(w, QStringLiteral("PageImage"));
        // Width at the starting zoom, the base for the 200% check.
        const int width100 = image->width();

        vextest::click(w, QStringLiteral("NextButton"));
        EXPECT_EQ(w->currentPage(), 1);
        // The next button is disabled on the last page.
        EXPECT_FALSE(vextest::find<QPushButton>(w, QStringLiteral("NextButton"))->isEnabled());
        vextest::click(w, QStringLiteral("FirstButton"));
        EXPECT_EQ(w->currentPage(), 0);

        auto *zoom = vextest::find<QComboBox>(w, QStringLiteral("ZoomBox"));
        // setCurrentIndex alone does not emit activated in Qt, so the signal is emitted by hand to
        // run the zoom handler. The tolerance of 2 px allows for rounding.
        zoom->setCurrentIndex(4);
        emit zoom->activated(4); // 200%
        EXPECT_NEAR(image->width(), 2 * width100, 2);

        // Find: a text of the second page, then one that is nowhere.
        vextest::find<QLineEdit>(w, QStringLiteral("FindEdit"))->setText(QStringLiteral("镜架40号"));
        vextest::click(w, QStringLiteral("FindButton"));
        EXPECT_EQ(w->currentPage(), 1);
        vextest::find<QLineEdit>(w, QStringLiteral("FindEdit"))->setText(QStringLiteral("没有的内容"));
        vextest::click(w, QStringLiteral("FindButton"));
        EXPECT_TRUE(script.lastText().contains(QStringLiteral("没有找到")));

        vextest::click(w, QStringLiteral("PdfButton"));      // saved as preview.pdf
        vextest::click(w, QStringLiteral("OpenButton"));     // broken: a message, the bill stays
        EXPECT_EQ(w->pageCount(), 2);
        vextest::click(w, QStringLiteral("OpenButton"));     // another template
        EXPECT_EQ(w->pageCount(), 1);
        vextest::click(w, QStringLiteral("CloseButton"));
    });
    r.preview();
    EXPECT_TRUE(ran);
    EXPECT_TRUE(script.unexpected().isEmpty()) << script.unexpected().join(QLatin1Char(';')).toStdString();
    // The two previewed pages reach the PDF even though another template was opened later.
    EXPECT_EQ(pdfPages(pdf + QStringLiteral(".pdf")).size(), 2);
    // The exact message combines the file's native path with the line number and the unknown
    // element.
    EXPECT_TRUE(script.hasText(QStringLiteral("报表模板文件有错误：%1\n第 1 行：未知的元素 <oops>")
                                   .arg(QDir::toNativeSeparators(broken))))
        << script.texts().join(QLatin1Char('|')).toStdString();
    // After the second Open, the report itself now refers to the other template.
    EXPECT_EQ(r.fileName(), other);
}

// Rejecting the print dialog makes print return false. The dialog is the only message recorded.
TEST(ReportPreview, PrintDialogCancelledPrintsNothing)
{
    ui::Script script;
    Report r;
    auto lines = billLines(2);
    ASSERT_TRUE(r.load(shipped(QStringLiteral("jp_rk1.frf"))));
    r.bindDataset(QStringLiteral("frDBDataSet1"), lines.get());
    script.modal([](QDialog *d) { d->reject(); });
    EXPECT_FALSE(r.print(nullptr, 2, true));
    ASSERT_EQ(script.messages().size(), 1);
    EXPECT_EQ(script.messages()[0].kind, QStringLiteral("modal"));
}

namespace {

// Copies a shipped template into a temporary folder and opens the designer on it with the given action.
struct DesignerRun {
    Folder dir;
    QString path;
    Report r;
    std::unique_ptr<grid::Dataset> lines = billLines(3);

    explicit DesignerRun(const QString &shippedName)
    {
        QFile f(shipped(shippedName));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        path = dir.write(shippedName, f.readAll());
        EXPECT_TRUE(r.load(path));
        r.bindDataset(QStringLiteral("frDBDataSet1"), lines.get());
        r.setVariable(QStringLiteral("var_bt"), QStringLiteral("入库单"));
    }
    // Reads the file through a fresh Report, so the result shows what is on disk rather than
    // run.r's state.
    Template reload()
    {
        Report again;
        EXPECT_TRUE(again.load(path));
        return again.templ();
    }
};

} // namespace

// Edits the jp_rk1 title band by API, by mouse drag and resize, and by property buttons on band
// 2's third object, then saves. The reloaded file must equal the designer's template at save time,
// and every object not edited must be unchanged.
TEST(ReportDesigner, MoveByApiAndMouseSaveAndReload)
{
    ui::Script script;
    DesignerRun run(QStringLiteral("jp_rk1.frf"));
    const Template before = run.r.templ();
    Template edited;
    script.modal([&](QDialog *dlg) {
        auto *d = qobject_cast<Designer *>(dlg);
        ASSERT_TRUE(d);
        if (qEnvironmentVariableIsSet("VEX_REPORT_SHOTS"))
            d->grab().save(QDir(qEnvironmentVariable("VEX_REPORT_SHOTS")).filePath(QStringLiteral("designer.png")));
        // The bound dataset's fields and the variables are listed for insertion.
        auto *fields = vextest::find<QTreeWidget>(d, QStringLiteral("FieldList"));
        EXPECT_FALSE(fields->findItems(QStringLiteral("material_name"), Qt::MatchRecursive).isEmpty());
        EXPECT_FALSE(fields->findItems(QStringLiteral("var_bt"), Qt::MatchRecursive).isEmpty());

        // By the API: the title's second text 3 mm right and 1 mm down.
        d->select(0, 1);
        d->moveSelected(3, 1);
        // By the mouse: drag the title's first text (at 0,0 of band 0) 10 mm right and 2 mm down.
        QWidget *canvas = d->canvas();
        const double ppm = d->canvas()->pixelsPerMm();
        // canvasPoint turns a band-relative position in mm into canvas pixels. (20, 4) lies inside
        // the title's first text.
        const QPoint from = d->canvasPoint(0, QPointF(20, 4));
        const QPoint to = from + QPoint(qRound(10 * ppm), qRound(2 * ppm));
        QTest::mousePress(canvas, Qt::LeftButton, {}, from);
        // The move event is built by hand with LeftButton among the held buttons, so the canvas
        // sees a drag between press and release.
        QMouseEvent move(QEvent::MouseMove, to, canvas->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(canvas, &move);
        QTest::mouseRelease(canvas, Qt::LeftButton, {}, to);
        EXPECT_EQ(d->selectedBand(), 0);
        EXPECT_EQ(d->selectedObject(), 0);
        // Resize by the handle of the selected object: 5 mm narrower.
        const Object *o = d->currentObject();
        // The resize handle sits at the object's bottom-right corner; the press lands 3 px inside
        // it.
        const QPoint handle = d->canvasPoint(0, QPointF(o->x + o->width, o->y + o->height)) - QPoint(3, 3);
        const QPoint handleTo = handle - QPoint(qRound(5 * ppm), 0);
        QTest::mousePress(canvas, Qt::LeftButton, {}, handle);
        QMouseEvent drag(QEvent::MouseMove, handleTo, canvas->mapToGlobal(handleTo), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(canvas, &drag);
        QTest::mouseRelease(canvas, Qt::LeftButton, {}, handleTo);

        // Edit by the property panel: the data band's text gets bold through the button.
        d->select(2, 2);
        vextest::click(d, QStringLiteral("BoldButton"));
        vextest::click(d, QStringLiteral("AlignRightButton"));
        EXPECT_TRUE(d->isModified());
        // Captured before saving, to compare with the file reloaded afterwards.
        edited = d->templ();
        vextest::click(d, QStringLiteral("SaveButton"));
        EXPECT_FALSE(d->isModified());
        vextest::click(d, QStringLiteral("CloseButton"));
    });
    run.r.design();
    EXPECT_TRUE(script.unexpected().isEmpty()) << script.unexpected().join(QLatin1Char(';')).toStdString();

    const Template after = run.reload();
    EXPECT_EQ(after, edited);
    // After saving, the report also holds the saved template, so later printing uses it.
    EXPECT_EQ(run.r.templ(), edited); // the report prints what was saved
    ASSERT_EQ(after.bands.size(), before.bands.size());
    for (int b = 0; b < before.bands.size(); ++b)
        ASSERT_EQ(after.bands[b].objects.size(), before.bands[b].objects.size()) << b;
    EXPECT_DOUBLE_EQ(after.bands[0].objects[1].x, before.bands[0].objects[1].x + 3);
    EXPECT_DOUBLE_EQ(after.bands[0].objects[1].y, before.bands[0].objects[1].y + 1);
    EXPECT_DOUBLE_EQ(after.bands[0].objects[0].x, before.bands[0].objects[0].x + 10);
    EXPECT_DOUBLE_EQ(after.bands[0].objects[0].y, before.bands[0].objects[0].y + 2);
    EXPECT_DOUBLE_EQ(after.bands[0].objects[0].width, before.bands[0].objects[0].width - 5);
    EXPECT_TRUE(after.bands[2].objects[2].bold);
    EXPECT_EQ(after.bands[2].objects[2].align, HAlign::Right);
    // Everything else is as it was.
    Template rest = after;
    rest.bands[0].objects[0] = before.bands[0].objects[0];
    rest.bands[0].objects[1] = before.bands[0].objects[1];
    rest.bands[2].objects[2] = before.bands[2].objects[2];
    EXPECT_EQ(rest, before);
}

// Adds a text, a barcode and a ReportSummary band to tmprint, previews the unsaved edit and
// declines the save question. The file and the report both stay as they were.
TEST(ReportDesigner, AddObjectsBandsAndFieldsThenPreview)
{
    ui::Script script;
    DesignerRun run(QStringLiteral("tmprint.frf"));
    run.r.bindDataset(QStringLiteral("frDBDataSet1"), run.lines.get());
    script.modal([&](QDialog *dlg) {
        auto *d = qobject_cast<Designer *>(dlg);
        ASSERT_TRUE(d);
        // Object index -1 selects the band itself, so the next Add appends to band 0. The new text
        // gets index 5, after the band's five objects.
        d->select(0, -1);
        vextest::click(d, QStringLiteral("AddTextButton"));
        ASSERT_EQ(d->selectedObject(), 5);
        // Double-click a field: inserted into the new text.
        auto *fields = vextest::find<QTreeWidget>(d, QStringLiteral("FieldList"));
        auto found = fields->findItems(QStringLiteral("material_id"), Qt::MatchRecursive);
        // The same field name can be listed under several datasets; only the entry under
        // frDBDataSet1 is kept.
        found.removeIf([](QTreeWidgetItem *i) { return i->parent()->text(0) != QStringLiteral("frDBDataSet1"); });
        ASSERT_EQ(found.size(), 1);
        auto *textEdit = d->findChild<QPlainTextEdit *>(QStringLiteral("TextEdit"));
        // Selecting all the text first makes the inserted field reference replace it, so the text
        // becomes just the reference.
        textEdit->selectAll();
        emit fields->itemDoubleClicked(found.first(), 0);
        EXPECT_EQ(d->currentObject()->text, QStringLiteral("[frDBDataSet1.\"material_id\"]"));
        vextest::click(d, QStringLiteral("AddBarcodeButton"));
        EXPECT_EQ(d->currentObject()->kind, ObjectKind::Barcode);
        // A band of another kind, after the data band.
        auto *types = vextest::find<QComboBox>(d, QStringLiteral("BandTypeBox"));
        d->select(0, -1);
        // The band type is chosen by its displayed caption.
        types->setCurrentIndex(types->findText(bandTypeCaption(BandType::ReportSummary)));
        vextest::click(d, QStringLiteral("AddBandButton"));
        EXPECT_EQ(d->templ().bands.size(), 2);
        EXPECT_EQ(d->templ().bands[1].type, BandType::ReportSummary);
        // Preview of the edited template, then close without saving: asked, answered No.
        script.modal([](QDialog *p) {
            auto *w = qobject_cast<PreviewWindow *>(p);
            ASSERT_TRUE(w);
            EXPECT_EQ(w->pageCount(), 1); // 3 labels on one sheet
            p->accept();
        });
        vextest::click(d, QStringLiteral("PreviewButton"));
        // Queues No for the save question that closing with changes asks.
        script.answer(false);
        vextest::click(d, QStringLiteral("CloseButton"));
    });
    // Taken before design runs, as the state both the file and the report must keep.
    const Template before = run.r.templ();
    run.r.design();
    EXPECT_TRUE(script.unexpected().isEmpty()) << script.unexpected().join(QLatin1Char(';')).toStdString();
    EXPECT_TRUE(script.hasText(QStringLiteral("报表模板已修改，是否保存？")));
    EXPECT_EQ(run.reload(), before); // not saved
    EXPECT_EQ(run.r.templ(), before);
}

// Deleting a band asks first and does nothing on No. An object is deleted without a question.
// jp_rk1 goes from five bands to four once saved.
TEST(ReportDesigner, DeletingABandAsksFirst)
{
    ui::Script script;
    DesignerRun run(QStringLiteral("jp_rk1.frf"));
    script.modal([&](QDialog *dlg) {
        auto *d = qobject_cast<Designer *>(dlg);
        ASSERT_TRUE(d);
        const int bands = int(d->templ().bands.size());
        d->select(4, -1);
        script.answer(false);
        vextest::click(d, QStringLiteral("DeleteButton"));
        EXPECT_EQ(d->templ().bands.size(), bands);
        script.answer(true);
        vextest::click(d, QStringLiteral("DeleteButton"));
        EXPECT_EQ(d->templ().bands.size(), bands - 1);
        d->select(0, 0);
        vextest::click(d, QStringLiteral("DeleteButton")); // an object goes without a question
        EXPECT_TRUE(d->save());
        vextest::click(d, QStringLiteral("CloseButton"));
    });
    // Counted before the designer runs, since band 0 loses one object inside it.
    const int objects = int(run.r.templ().bands[0].objects.size());
    run.r.design();
    EXPECT_TRUE(script.unexpected().isEmpty()) << script.unexpected().join(QLatin1Char(';')).toStdString();
    const Template after = run.reload();
    EXPECT_EQ(after.bands.size(), 4);
    EXPECT_EQ(after.bands[0].objects.size(), objects - 1);
}

// Every visible button and combo box placed directly on the dialog must lie fully inside it at
// 1008 × 708. Controls inside scroll areas are skipped.
TEST(ReportDesigner, FitsASmallScreenWithEveryButtonReachable)
{
    ui::Script script;
    DesignerRun run(QStringLiteral("jp_rk1.frf"));
    script.modal([&](QDialog *d) {
        // A 1024 × 768 screen less the window frame and a task bar.
        const QSize screen(1024 - 16, 768 - 60);
        EXPECT_LE(d->minimumSizeHint().width(), screen.width());
        EXPECT_LE(d->minimumSizeHint().height(), screen.height());
        d->resize(screen);
        // Processing events lets the layout settle after the resize before positions are read.
        QApplication::processEvents();
        for (QWidget *w : d->findChildren<QWidget *>()) {
            if (!w->isVisible() || !(qobject_cast<QPushButton *>(w) || qobject_cast<QComboBox *>(w)))
                continue;
            if (w->parentWidget()->objectName() == QStringLiteral("qt_scrollarea_viewport")
                || w->window() != d || w->parent() != d)
                continue; // panel controls scroll into view
            const QRect r(w->mapTo(d, QPoint(0, 0)), w->size());
            EXPECT_TRUE(d->rect().contains(r)) << w->objectName().toStdString();
        }
        if (qEnvironmentVariableIsSet("VEX_REPORT_SHOTS"))
            d->grab().save(QDir(qEnvironmentVariable("VEX_REPORT_SHOTS")).filePath(QStringLiteral("designer.png")));
        d->reject();
    });
    run.r.design();
}

// Three edits form three undo steps: a key move, a drag of four 2 mm moves released at 8 mm, and
// bold. Undo by button and Ctrl+Z, and redo by button and Ctrl+Y, walk through the same states.
// Zoom changes no template, and Ctrl+S saves the edited state.
TEST(ReportDesigner, UndoRedoZoomAndSaveByKey)
{
    ui::Script script;
    DesignerRun run(QStringLiteral("jp_rk1.frf"));
    const Template original = run.r.templ();
    script.modal([&](QDialog *dlg) {
        auto *d = qobject_cast<Designer *>(dlg);
        ASSERT_TRUE(d);
        d->activateWindow();
        // Key clicks reach the canvas only once the window is active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(d));
        auto *undo = vextest::find<QPushButton>(d, QStringLiteral("UndoButton"));
        auto *redo = vextest::find<QPushButton>(d, QStringLiteral("RedoButton"));
        EXPECT_FALSE(undo->isEnabled());

        // Three edits: a move by the keyboard, a drag with the mouse (one step however far it goes), bold.
        d->select(0, 1);
        d->canvas()->setFocus();
        QTest::keyClick(d->canvas(), Qt::Key_Right);
        const Template afterKey = d->templ();
        const double ppm = d->canvas()->pixelsPerMm();
        const QPoint from = d->canvasPoint(0, QPointF(20, 4));
        QTest::mousePress(d->canvas(), Qt::LeftButton, {}, from);
        for (int step = 1; step <= 4; ++step) {
            const QPoint to = from + QPoint(qRound(step * 2 * ppm), 0);
            QMouseEvent move(QEvent::MouseMove, to, d->canvas()->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                             Qt::NoModifier);
            QApplication::sendEvent(d->canvas(), &move);
        }
        QTest::mouseRelease(d->canvas(), Qt::LeftButton, {}, from + QPoint(qRound(8 * ppm), 0));
        const Template afterDrag = d->templ();
        ASSERT_NE(afterDrag, afterKey);
        d->select(2, 2);
        vextest::click(d, QStringLiteral("BoldButton"));
        const Template edited = d->templ();
        ASSERT_NE(edited, afterDrag);

        vextest::click(undo);
        EXPECT_EQ(d->templ(), afterDrag);
        QTest::keyClick(d->canvas(), Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(d->templ(), afterKey);
        vextest::click(undo);
        EXPECT_EQ(d->templ(), original);
        // Undoing back to the loaded state clears the modified flag.
        EXPECT_FALSE(d->isModified()); // back where the file is
        EXPECT_FALSE(undo->isEnabled());
        vextest::click(redo);
        QTest::keyClick(d->canvas(), Qt::Key_Y, Qt::ControlModifier);
        EXPECT_EQ(d->templ(), afterDrag);
        vextest::click(redo);
        EXPECT_EQ(d->templ(), edited);
        EXPECT_FALSE(redo->isEnabled());

        // Zoom: the drawing doubles; positions follow.
        const QPoint at100 = d->canvasPoint(2, QPointF(50, 3)) - d->canvasPoint(2, QPointF(0, 0));
        auto *zoom = vextest::find<QComboBox>(d, QStringLiteral("ZoomBox"));
        zoom->setCurrentIndex(zoom->findText(QStringLiteral("200%")));
        emit zoom->activated(zoom->currentIndex());
        EXPECT_DOUBLE_EQ(d->canvas()->pixelsPerMm(), 2 * ppm);
        const QPoint at200 = d->canvasPoint(2, QPointF(50, 3)) - d->canvasPoint(2, QPointF(0, 0));
        EXPECT_NEAR(at200.x(), 2 * at100.x(), 1);
        EXPECT_NEAR(at200.y(), 2 * at100.y(), 1);
        EXPECT_EQ(d->templ(), edited); // zooming is no edit

        QTest::keyClick(d->canvas(), Qt::Key_S, Qt::ControlModifier);
        EXPECT_FALSE(d->isModified());
        EXPECT_EQ(run.reload(), edited);
        vextest::click(d, QStringLiteral("CloseButton"));
    });
    run.r.design();
    EXPECT_TRUE(script.unexpected().isEmpty()) << script.unexpected().join(QLatin1Char(';')).toStdString();
}

// The window is built directly, so no modal handler is needed. The help text comes back as one
// message captioned "帮助" that mentions PDF saving.
TEST(ReportPreview, HelpButtonExplainsTheWindow)
{
    ui::Script script;
    auto lines = billLines(3);
    Report r;
    ASSERT_TRUE(r.load(shipped(QStringLiteral("jp_rk1.frf"))));
    r.bindDataset(QStringLiteral("frDBDataSet1"), lines.get());
    PreviewWindow w(r);
    vextest::click(&w, QStringLiteral("HelpButton"));
    ASSERT_EQ(script.messages().size(), 1);
    EXPECT_EQ(script.messages()[0].caption, QStringLiteral("帮助"));
    EXPECT_LE(w.minimumSizeHint().width(), 1024 - 16); // the tool row fits a small screen
    if (qEnvironmentVariableIsSet("VEX_REPORT_SHOTS")) {
        w.resize(1024 - 16, 768 - 60);
        w.show();
        w.grab().save(QDir(qEnvironmentVariable("VEX_REPORT_SHOTS")).filePath(QStringLiteral("preview.png")));
    }
    EXPECT_TRUE(script.messages()[0].text.contains(QStringLiteral("保存为PDF")));
}
