/*
 * Shows a report's pages in a modal dialog, with a tool row above a scrolling page image. The
 * window keeps one Document, taken from the Report in rebuild. Page changes, zoom changes and
 * reloads all go through setPage or setZoom into updateView, which renders only the current sheet
 * and enables or disables the buttons. page_, zoom_, findPage_ and findText_ are the state these
 * steps share. rebuild must run again after the template or the data change; the constructor calls
 * it once, so the first page shows when the window opens.
 */
#include "platform/report/preview.h"
#include "platform/report/report_p.h"
#include "platform/sys/sys.h"
#include "platform/ui/ui.h"

#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QVBoxLayout>

namespace report {

namespace {
// Logical pixels per inch at a zoom of 1.0. Millimetres become pixels as mm / 25.4 * 96, so an A4
// width of 210 mm is about 794 pixels at 100%.
constexpr double kScreenDpi = 96.0;
using ui::kInfo;

// Makes a tool button with autoDefault off, so Enter in the dialog (as in FindEdit) is not taken
// as a click on a focused button. The fixed vertical policy keeps buttons at their natural height.
QPushButton *button(QWidget *parent, const QString &name, const QString &text)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    // Buttons may narrow down to their text, so the tool row fits a 1024-pixel screen.
    b->setMinimumWidth(b->fontMetrics().horizontalAdvance(text) + 16);
    b->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    return b;
}
} // namespace

PreviewWindow::PreviewWindow(Report &report, QWidget *parent) : QDialog(parent), report_(report)
{
    setObjectName(QStringLiteral("PreviewWindow"));
    setWindowTitle(QStringLiteral("打印预览"));
    resize(1000, 760);

    ZoomBox = new QComboBox(this);
    ZoomBox->setObjectName(QStringLiteral("ZoomBox"));
    ZoomBox->addItems({QStringLiteral("50%"), QStringLiteral("75%"), QStringLiteral("100%"),
                       QStringLiteral("150%"), QStringLiteral("200%"), QStringLiteral("页宽"),
                       QStringLiteral("整页")});
    // Index 2 is 100%, which matches zoom_'s starting value of 1.0. The box is only a chooser and
    // is not updated when setZoom is called directly.
    ZoomBox->setCurrentIndex(2);
    FirstButton = button(this, QStringLiteral("FirstButton"), QStringLiteral("首页"));
    PrevButton = button(this, QStringLiteral("PrevButton"), QStringLiteral("上一页"));
    PageEdit = new QSpinBox(this);
    PageEdit->setObjectName(QStringLiteral("PageEdit"));
    PageLabel = new QLabel(this);
    PageLabel->setObjectName(QStringLiteral("PageLabel"));
    NextButton = button(this, QStringLiteral("NextButton"), QStringLiteral("下一页"));
    LastButton = button(this, QStringLiteral("LastButton"), QStringLiteral("末页"));
    PrintButton = button(this, QStringLiteral("PrintButton"), QStringLiteral("打印"));
    PdfButton = button(this, QStringLiteral("PdfButton"), QStringLiteral("保存为PDF"));
    OpenButton = button(this, QStringLiteral("OpenButton"), QStringLiteral("打开模板"));
    FindEdit = new QLineEdit(this);
    FindEdit->setObjectName(QStringLiteral("FindEdit"));
    FindEdit->setPlaceholderText(QStringLiteral("查找内容"));
    FindEdit->setMaximumWidth(160);
    FindButton = button(this, QStringLiteral("FindButton"), QStringLiteral("查找"));
    HelpButton = button(this, QStringLiteral("HelpButton"), QStringLiteral("帮助"));
    CloseButton = button(this, QStringLiteral("CloseButton"), QStringLiteral("关闭"));

    auto *bar = new QHBoxLayout;
    bar->addWidget(ZoomBox);
    bar->addSpacing(8);
    for (QWidget *w : {static_cast<QWidget *>(FirstButton), static_cast<QWidget *>(PrevButton),
                       static_cast<QWidget *>(PageEdit), static_cast<QWidget *>(PageLabel),
                       static_cast<QWidget *>(NextButton), static_cast<QWidget *>(LastButton)})
        bar->addWidget(w);
    bar->addSpacing(8);
    bar->addWidget(PrintButton);
    bar->addWidget(PdfButton);
    bar->addWidget(OpenButton);
    bar->addSpacing(8);
    bar->addWidget(FindEdit);
    bar->addWidget(FindButton);
    bar->addStretch();
    bar->addWidget(HelpButton);
    bar->addWidget(CloseButton);

    PageView = new QScrollArea(this);
    PageView->setObjectName(QStringLiteral("PageView"));
    PageView->setAlignment(Qt::AlignCenter);
    PageView->setBackgroundRole(QPalette::Dark);
    PageImage = new QLabel;
    PageImage->setObjectName(QStringLiteral("PageImage"));
    PageView->setWidget(PageImage);

    auto *lay = new QVBoxLayout(this);
    lay->addLayout(bar);
    lay->addWidget(PageView, 1);

    connect(ZoomBox, &QComboBox::activated, this, [this](int i) { ui::guarded([&] { zoomChosen(i); }); });
    connect(FirstButton, &QPushButton::clicked, this, [this] { setPage(0); });
    // Prev and Next may ask for a page out of range. setPage clamps it, and updateView disables
    // these buttons at either end.
    connect(PrevButton, &QPushButton::clicked, this, [this] { setPage(page_ - 1); });
    connect(NextButton, &QPushButton::clicked, this, [this] { setPage(page_ + 1); });
    connect(LastButton, &QPushButton::clicked, this, [this] { setPage(pageCount() - 1); });
    // The spin box counts pages from 1 while page_ counts from 0. The comparison skips a redundant
    // setPage, and updateView blocks this signal while it writes the value itself.
    connect(PageEdit, &QSpinBox::valueChanged, this, [this](int v) {
        if (v - 1 != page_)
            setPage(v - 1);
    });
    ui::on(PrintButton, &QPushButton::clicked, this, &PreviewWindow::printClick);
    ui::on(PdfButton, &QPushButton::clicked, this, &PreviewWindow::pdfClick);
    ui::on(OpenButton, &QPushButton::clicked, this, &PreviewWindow::openClick);
    ui::on(FindButton, &QPushButton::clicked, this, &PreviewWindow::findClick);
    // Enter in the search box clicks the Find button, so both routes go through findClick and its
    // not-found message.
    connect(FindEdit, &QLineEdit::returnPressed, FindButton, &QPushButton::click);
    ui::on(HelpButton, &QPushButton::clicked, this, &PreviewWindow::helpClick);
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::accept);

    // Renders the first page at once; with no loaded template doc_ stays null and the view stays
    // blank.
    rebuild();
}

PreviewWindow::~PreviewWindow() = default;

// A document with zero sheets still counts as one page, so page 0 can always be rendered. With no
// document the count is 0.
int PreviewWindow::pageCount() const
{
    return doc_ ? qMax(1, doc_->sheetCount()) : 0;
}

// Takes a fresh Document from the report, so changes to data, variables or template since the last
// call show up. findPage_ is reset so the next search starts at the current page. page_ is
// clamped: index 8 rebuilt into 3 pages lands on index 2.
void PreviewWindow::rebuild()
{
    doc_ = report_.isLoaded() ? report_.impl()->document() : nullptr;
    findPage_ = -1;
    setWindowTitle(QStringLiteral("打印预览 - %1").arg(QFileInfo(report_.fileName()).fileName()));
    page_ = qBound(0, page_, qMax(0, pageCount() - 1));
    updateView();
}

void PreviewWindow::setPage(int page)
{
    page_ = qBound(0, page, qMax(0, pageCount() - 1));
    updateView();
}

// Limits zoom to 10%–800%, so a page-width fit on a very narrow viewport never goes below 0.1.
void PreviewWindow::setZoom(double zoom)
{
    zoom_ = qBound(0.1, zoom, 8.0);
    updateView();
}

// Indexes 0–4 are the fixed percentages. Index 5 fits the sheet's width and index 6 the whole
// sheet. The viewport first loses 24 pixels for frame and scroll bars. Example: a viewport 824
// pixels wide and A4 portrait at 210 mm gives 800 / 793.7 ≈ 1.008.
void PreviewWindow::zoomChosen(int index)
{
    static const double fixed[] = {0.5, 0.75, 1.0, 1.5, 2.0};
    if (index >= 0 && index < 5) {
        setZoom(fixed[index]);
        return;
    }
    // Fitting needs the sheet size, which only a document provides, so without one the choice is
    // ignored.
    if (!doc_)
        return;
    const QSizeF mm = doc_->sheetSizeMm();
    const QSize vp = PageView->viewport()->size() - QSize(24, 24);
    const double byWidth = vp.width() / (mm.width() / 25.4 * kScreenDpi);
    const double byHeight = vp.height() / (mm.height() / 25.4 * kScreenDpi);
    setZoom(index == 5 ? byWidth : qMin(byWidth, byHeight));
}

void PreviewWindow::updateView()
{
    const int n = pageCount();
    // Blocking signals keeps setRange and setValue from firing valueChanged, which would call
    // setPage again from inside updateView.
    PageEdit->blockSignals(true);
    // With no document n is 0 and the range becomes 0..1, and page_ + 1 = 1 still lies inside it.
    PageEdit->setRange(n > 0 ? 1 : 0, qMax(1, n));
    PageEdit->setValue(page_ + 1);
    PageEdit->blockSignals(false);
    PageLabel->setText(QStringLiteral("/ %1").arg(n));
    FirstButton->setEnabled(page_ > 0);
    PrevButton->setEnabled(page_ > 0);
    NextButton->setEnabled(page_ + 1 < n);
    LastButton->setEnabled(page_ + 1 < n);
    // Print and PDF need a document, and this is what keeps pdfClick from running without one.
    PrintButton->setEnabled(doc_ != nullptr);
    PdfButton->setEnabled(doc_ != nullptr);
    if (!doc_) {
        PageImage->clear();
        return;
    }
    // Rendering at the screen's device pixel ratio keeps the page sharp on high-DPI displays. At
    // zoom 1.0 and ratio 2 the sheet is drawn at 192 dpi, tagged with ratio 2, and the label is
    // sized to half the image size in logical pixels.
    const qreal ratio = devicePixelRatioF();
    QImage img = doc_->renderSheet(page_, kScreenDpi * zoom_ * ratio, PaintMode::Screen);
    img.setDevicePixelRatio(ratio);
    PageImage->setPixmap(QPixmap::fromImage(img));
    PageImage->resize(img.size() / ratio);
}

// Scans pages in a cycle for any printed text that contains the search, ignoring case. With 5
// pages and the same text last found on page 3, the scan starts at 4 and tries 4, 0, 1, 2, 3. New
// text starts at the current page. A miss clears findPage_, so the next try starts over.
bool PreviewWindow::find(const QString &text)
{
    if (!doc_ || text.isEmpty())
        return false;
    const int n = pageCount();
    // Continue after the page of the last match when the same text is searched again.
    const int start = (text == findText_ && findPage_ >= 0) ? findPage_ + 1 : page_;
    findText_ = text;
    for (int k = 0; k < n; ++k) {
        const int p = (start + k) % n;
        for (const QString &t : doc_->sheetTexts(p))
            if (t.contains(text, Qt::CaseInsensitive)) {
                findPage_ = p;
                setPage(p);
                return true;
            }
    }
    findPage_ = -1;
    return false;
}

void PreviewWindow::findClick()
{
    const QString text = FindEdit->text();
    if (text.isEmpty())
        return;
    if (!find(text))
        ui::info(kInfo, QStringLiteral("没有找到“%1”。").arg(text));
}

void PreviewWindow::printClick()
{
    // Starts the printer dialog with the copy count set on the report through setCopies, and
    // always shows the dialog.
    report_.print(this, report_.copies(), true);
}

void PreviewWindow::pdfClick()
{
    const QString base = QFileInfo(report_.fileName()).completeBaseName();
    QString path = ui::getSaveFileName(this, QStringLiteral("保存为PDF"), base + QStringLiteral(".pdf"),
                                       QStringLiteral("PDF 文件 (*.pdf)"));
    if (path.isEmpty())
        return;
    // Adds the extension when the chosen name lacks it; the check ignores case, so a name ending
    // in ".PDF" is kept as is.
    if (!path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        path += QStringLiteral(".pdf");
    QString error;
    if (!doc_->writePdf(path, &error))
        ui::warn(kInfo, error);
}

void PreviewWindow::openClick()
{
    // Starts browsing in the current template's folder, or in the program's printtable folder when
    // the report has no file name.
    const QString dir = report_.fileName().isEmpty() ? sys::programPath(QStringLiteral("printtable"))
                                                     : QFileInfo(report_.fileName()).absolutePath();
    const QString path = ui::getOpenFileName(this, QStringLiteral("打开报表模板"), dir,
                                             QStringLiteral("报表模板 (*.frf);;所有文件 (*)"));
    if (path.isEmpty())
        return;
    // A file that cannot be loaded leaves the report shown as it was.
    const Template before = report_.templ();
    const QString beforeName = report_.fileName();
    const bool wasLoaded = report_.isLoaded();
    if (!report_.load(path)) {
        report_.impl()->fileName = beforeName;
        report_.impl()->tmpl = before;
        report_.impl()->loaded = wasLoaded;
        return;
    }
    // A new template starts at its first page; rebuild then clamps the page and renders it again.
    page_ = 0;
    rebuild();
}

void PreviewWindow::helpClick()
{
    ui::info(QStringLiteral("帮助"),
             QStringLiteral("预览窗口的用法：\n"
                            "· 显示比例：左上角的比例框（页宽、整页也可选）。\n"
                            "· 翻页：首页、上一页、下一页、末页，或在页码框输入页码。\n"
                            "· 打印：选择打印机和份数后打印全部页。\n"
                            "· 保存为PDF：把全部页写入一个PDF文件。\n"
                            "· 打开模板：换用另一个报表模板文件预览。\n"
                            "· 查找：输入文字后按回车或“查找”，再按一次找下一处。\n"
                            "· 关闭：回到原来的窗口。"));
}

} // namespace report
