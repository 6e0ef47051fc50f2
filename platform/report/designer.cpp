/*
 * Provides the report template designer, a dialog that edits a copy of the report's template and
 * writes it back only on save. DesignCanvas draws each band as a caption bar and a white area,
 * converts between millimetres and pixels, and turns mouse and key input into moves, resizes and
 * band-height changes through the Designer. The Designer keeps the selection as a band index and
 * an object index, fills the property widgets from the selected object in selectionShown, and
 * copies them back in propertyEdited and pageEdited. Every edit ends in recordState, which stores
 * whole template copies for undo and redo. The saved_ copy decides whether the dialog counts as
 * modified.
 */
#include "platform/report/designer.h"
#include "platform/ui/window.h"
#include "platform/report/engine.h"
#include "platform/report/preview.h"
#include "platform/report/report_p.h"
#include "platform/ui/ui.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFontComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QGuiApplication>
#include <QSaveFile>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace report {

namespace {
using ui::kInfo;
constexpr int kLeft = 16;    // canvas pixels left of the page
constexpr int kTop = 10;     // above the first band
constexpr int kBar = 18;     // caption bar above each band
constexpr int kGap = 6;      // between bands
constexpr int kHandle = 7;   // resize handle
// Grid for drags, arrow keys and band heights: every dragged position or size is rounded to a
// multiple of this.
constexpr double kSnap = 0.5; // mm

// Rounds to the nearest multiple of kSnap; halves round away from zero, so 3.26 and 3.25 both give
// 3.5 and -0.25 gives -0.5.
double snap(double v)
{
    return std::round(v / kSnap) * kSnap;
}

// Keyboard tracking is off, so valueChanged fires only on Enter or focus loss rather than once per
// typed digit; each finished value is one undo step.
QDoubleSpinBox *mmBox(QWidget *parent, const QString &name, double max = 2000)
{
    auto *s = new QDoubleSpinBox(parent);
    s->setObjectName(name);
    s->setRange(-max, max);
    s->setDecimals(2);
    s->setSingleStep(0.5);
    s->setSuffix(QStringLiteral(" mm"));
    s->setKeyboardTracking(false);
    return s;
}

// Order of the entries in the band-type box used by the add-band button.
const BandType kBandTypes[] = {BandType::ReportTitle,   BandType::PageHeader,   BandType::MasterHeader,
                               BandType::MasterData,    BandType::DetailData,   BandType::MasterFooter,
                               BandType::ReportSummary, BandType::PageSubtotal, BandType::PageFooter};
// Zoom steps in percent: the entries of ZoomBox and the stops used by zoomIn and zoomOut.
const int kZooms[] = {50, 75, 100, 125, 150, 200};
// Template snapshots kept for undo; the oldest is dropped beyond this.
constexpr int kUndoDepth = 200;
} // namespace

// ---- Canvas ----------------------------------------------------------------------------------------------------------

DesignCanvas::DesignCanvas(Designer *designer, QString templateDir)
    : designer_(designer), dir_(std::move(templateDir))
{
    // Strong focus lets the canvas take Delete and arrow keys; mouse tracking lets mouseMoveEvent
    // change the cursor over band edges without a button held.
    setObjectName(QStringLiteral("DesignCanvas"));
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xd8, 0xd8, 0xd8));
    setPalette(pal);
    relayout();
}

// Sizes the widget to the paper width plus kLeft on both sides, and to the sum of caption bars,
// band heights and gaps plus 20 px, so the scroll area scrolls over the whole template.
void DesignCanvas::relayout()
{
    const Template &t = designer_->templ();
    const double w = t.page.paper.sizeMm().width();
    int h = kTop;
    for (const Band &b : t.bands)
        h += kBar + int(b.height * ppm_ + 0.5) + kGap;
    setFixedSize(kLeft * 2 + int(w * ppm_ + 0.5), h + 20);
    update();
}

void DesignCanvas::setZoom(double zoom)
{
    // Out-of-range values are clamped rather than rejected; 5.0 becomes 4.0.
    zoom_ = std::clamp(zoom, 0.25, 4.0);
    // Pixels per millimetre at 96 dpi: at 100% this is about 3.78, so 210 mm of paper is about 794
    // px wide.
    ppm_ = 96.0 / 25.4 * zoom_;
    relayout();
}

// Returns the pixel y of a band's white area, just below its caption bar. At 100% with a 10 mm
// first band, band 0 starts at 10 + 18 = 28 and band 1 at 10 + 18 + 38 + 6 + 18 = 90. Indices past
// the last band stop the sum at the end.
int DesignCanvas::bandTop(int band) const
{
    const Template &t = designer_->templ();
    int y = kTop;
    for (int i = 0; i < band && i < t.bands.size(); ++i)
        y += kBar + int(t.bands[i].height * ppm_ + 0.5) + kGap;
    return y + kBar;
}

// Object x positions are relative to the left margin, so page.left is added before scaling; the
// result is rounded to whole pixels.
QPoint DesignCanvas::toCanvas(int band, const QPointF &mm) const
{
    const double left = designer_->templ().page.left;
    return QPoint(kLeft + int((left + mm.x()) * ppm_ + 0.5), bandTop(band) + int(mm.y() * ppm_ + 0.5));
}

// Unrounded pixel rectangle of an object. It is normalized so that lines with negative width or
// height still give a valid box, and it is grown by 1 px so the selection outline sits outside the
// object.
QRectF DesignCanvas::objectRect(int band, const Object &o) const
{
    const double left = designer_->templ().page.left;
    QRectF r(kLeft + (left + o.x) * ppm_, bandTop(band) + o.y * ppm_, o.width * ppm_, o.height * ppm_);
    return r.normalized().adjusted(-1, -1, 1, 1);
}

// Finds the band whose caption bar, area or 3 px below its bottom edge contains y, checking from
// the first band down; the first match wins. onBottomEdge is set when y lies within 3 px of the
// area's bottom. Returns -1 between or below bands.
int DesignCanvas::bandAt(int y, bool *onBottomEdge) const
{
    const Template &t = designer_->templ();
    *onBottomEdge = false;
    for (int i = 0; i < t.bands.size(); ++i) {
        const int top = bandTop(i);
        const int bottom = top + int(t.bands[i].height * ppm_ + 0.5);
        if (y >= top - kBar && y <= bottom + 3) {
            *onBottomEdge = std::abs(y - bottom) <= 3;
            return i;
        }
    }
    return -1;
}

void DesignCanvas::paintEvent(QPaintEvent *)
{
    const Template &t = designer_->templ();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QSizeF paper = t.page.paper.sizeMm();
    const double pageW = paper.width() * ppm_;
    QFont captionFont = font();
    captionFont.setPixelSize(11);
    // Each band is drawn in three layers: caption bar and page area in pixels, objects in
    // millimetres under a scaled painter, then the selection outline and handle in pixels again.
    for (int i = 0; i < t.bands.size(); ++i) {
        const Band &b = t.bands[i];
        const int top = bandTop(i);
        const double h = b.height * ppm_;
        // Caption bar
        const QRectF bar(kLeft, top - kBar, pageW, kBar - 1);
        // The band is only highlighted when it is selected without an object, so the highlight
        // shows what Delete would remove.
        const bool bandSelected = designer_->selectedBand() == i && designer_->selectedObject() < 0;
        p.fillRect(bar, bandSelected ? QColor(0x9c, 0xc3, 0xe6) : QColor(0xe8, 0xe8, 0xf0));
        p.setPen(Qt::darkGray);
        p.setFont(captionFont);
        QString caption = bandTypeCaption(b.type);
        if (!b.dataset.isEmpty())
            caption += QStringLiteral("：") + b.dataset;
        p.drawText(bar.adjusted(4, 0, -4, 0), Qt::AlignVCenter | Qt::AlignLeft, caption);
        // Band area with the margins
        const QRectF area(kLeft, top, pageW, h);
        p.fillRect(area, Qt::white);
        p.setPen(QPen(QColor(0xb0, 0xb0, 0xff), 0, Qt::DashLine));
        // Dashed guides mark the left margin and the right margin, measured from the paper's right
        // edge.
        p.drawLine(QPointF(kLeft + t.page.left * ppm_, top), QPointF(kLeft + t.page.left * ppm_, top + h));
        const double rx = kLeft + (paper.width() - t.page.right) * ppm_;
        p.drawLine(QPointF(rx, top), QPointF(rx, top + h));
        p.setPen(QPen(Qt::gray, 0));
        p.drawRect(area);
        // Objects, drawn by the report's own painting in millimetres
        p.save();
        // Objects are clipped to the band area, so anything past the band's height is not shown.
        // The painter is scaled by ppm_, so object geometry is passed in millimetres with the left
        // margin as offset.
        p.setClipRect(area);
        p.translate(kLeft, top);
        p.scale(ppm_, ppm_);
        for (const Object &o : b.objects) {
            paintDesignObject(p, o, QPointF(t.page.left, 0), dir_);
            // Text objects without a frame would otherwise be invisible when empty, so a dotted
            // outline shows where they are.
            if (o.kind == ObjectKind::Text && o.frame == 0) { // outline of frameless texts
                p.setPen(QPen(QColor(0xc0, 0xc0, 0xc0), 0, Qt::DotLine));
                p.drawRect(QRectF(t.page.left + o.x, o.y, o.width, o.height));
            }
        }
        p.restore();
        // The selection is drawn after restore, unclipped and in pixels, so the outline and the
        // square resize handle at the bottom-right stay visible even when the object extends past
        // its band.
        if (designer_->selectedBand() == i && designer_->selectedObject() >= 0
            && designer_->selectedObject() < b.objects.size()) {
            const QRectF r = objectRect(i, b.objects[designer_->selectedObject()]);
            p.setPen(QPen(QColor(0x20, 0x60, 0xe0), 1, Qt::DashLine));
            p.setBrush(Qt::NoBrush);
            p.drawRect(r);
            p.fillRect(QRectF(r.right() - kHandle, r.bottom() - kHandle, kHandle, kHandle), QColor(0x20, 0x60, 0xe0));
        }
    }
}

void DesignCanvas::mousePressEvent(QMouseEvent *e)
{
    setFocus();
    const QPoint pos = e->position().toPoint();
    const Template &t = designer_->templ();
    // The press position is kept even for other buttons; moves measure their offset from it.
    pressPos_ = pos;
    drag_ = Drag::None;
    // Only the left button selects or starts a drag; other buttons leave the selection as it is.
    if (e->button() != Qt::LeftButton)
        return;
    // The handle of the selected object first, then objects from the top-most down.
    if (designer_->selectedObject() >= 0) {
        const Object *o = designer_->currentObject();
        const QRectF r = objectRect(designer_->selectedBand(), *o);
        // The handle's hit area is 2 px larger on each side than the drawn square, to make it
        // easier to grab.
        if (QRectF(r.right() - kHandle - 2, r.bottom() - kHandle - 2, kHandle + 4, kHandle + 4).contains(pos)) {
            drag_ = Drag::Resize;
            startRect_ = QRectF(o->x, o->y, o->width, o->height);
            return;
        }
    }
    // Later bands and later objects are painted on top, so searching backwards picks the object
    // the user sees. The 2 px margin lets lines of zero height be clicked.
    for (int b = int(t.bands.size()) - 1; b >= 0; --b)
        for (int k = int(t.bands[b].objects.size()) - 1; k >= 0; --k) {
            const Object &o = t.bands[b].objects[k];
            if (objectRect(b, o).adjusted(-2, -2, 2, 2).contains(pos)) {
                designer_->select(b, k);
                drag_ = Drag::Move;
                startRect_ = QRectF(o.x, o.y, o.width, o.height);
                return;
            }
        }
    bool edge = false;
    const int band = bandAt(pos.y(), &edge);
    // A click on empty space selects the band under it, or clears the selection when bandAt
    // returns -1.
    designer_->select(band, -1);
    // Pressing on a band's bottom edge starts a height drag for that band.
    if (band >= 0 && edge) {
        drag_ = Drag::BandHeight;
        startBandHeight_ = t.bands[band].height;
    }
}

void DesignCanvas::mouseMoveEvent(QMouseEvent *e)
{
    const QPoint pos = e->position().toPoint();
    // Without a drag, only the cursor changes, to a vertical resize cursor over a band's bottom
    // edge.
    if (drag_ == Drag::None) {
        bool edge = false;
        bandAt(pos.y(), &edge);
        setCursor(edge ? Qt::SizeVerCursor : Qt::ArrowCursor);
        return;
    }
    // Offsets are measured from the press point and applied to the rectangle taken at the press,
    // so each move snaps from the same start and rounding errors do not add up.
    const double dx = (pos.x() - pressPos_.x()) / ppm_, dy = (pos.y() - pressPos_.y()) / ppm_;
    Template &t = designer_->templ();
    if (drag_ == Drag::BandHeight) {
        // The band height cannot go below zero; relayout is needed because every later band moves.
        t.bands[designer_->selectedBand()].height = qMax(0.0, snap(startBandHeight_ + dy));
        relayout();
        // changed() fires on every move, but recordState skips while the canvas is dragging, so
        // the whole drag becomes one undo step at release.
        designer_->changed();
        return;
    }
    Object *o = designer_->currentObject();
    if (!o)
        return;
    if (drag_ == Drag::Move) {
        o->x = snap(startRect_.x() + dx);
        o->y = snap(startRect_.y() + dy);
    } else {
        o->width = snap(startRect_.width() + dx);
        o->height = snap(startRect_.height() + dy);
        // Lines may get zero or negative width and height, drawing from their start point in any
        // direction; other objects keep at least one snap step, 0.5 mm, per side.
        if (o->kind != ObjectKind::Line) {
            o->width = qMax(kSnap, o->width);
            o->height = qMax(kSnap, o->height);
        }
    }
    update();
    designer_->changed();
}

void DesignCanvas::mouseReleaseEvent(QMouseEvent *)
{
    // The drag state is cleared before dragFinished, which records the whole drag as one undo
    // step.
    const bool dragged = drag_ != Drag::None;
    drag_ = Drag::None;
    if (dragged)
        designer_->dragFinished();
}

void DesignCanvas::mouseDoubleClickEvent(QMouseEvent *e)
{
    // The press logic selects what was double-clicked; the drag it may start is cancelled so a
    // second click cannot move the object, and focus goes to the content editor.
    mousePressEvent(e);
    drag_ = Drag::None;
    if (QWidget *w = designer_->findChild<QWidget *>(QStringLiteral("TextEdit")))
        w->setFocus();
}

void DesignCanvas::keyPressEvent(QKeyEvent *e)
{
    switch (e->key()) {
    // Each arrow press moves the selection by one snap step and is its own undo step.
    case Qt::Key_Delete: designer_->deleteSelected(); return;
    case Qt::Key_Left: designer_->moveSelected(-kSnap, 0); return;
    case Qt::Key_Right: designer_->moveSelected(kSnap, 0); return;
    case Qt::Key_Up: designer_->moveSelected(0, -kSnap); return;
    case Qt::Key_Down: designer_->moveSelected(0, kSnap); return;
    default: QWidget::keyPressEvent(e);
    }
}

// ---- Designer --------------------------------------------------------------------------------------------------------

Designer::Designer(Report &report, QWidget *parent) : QDialog(parent), report_(report), t_(report.templ())
{
    setObjectName(QStringLiteral("Designer"));
    setWindowTitle(QStringLiteral("报表设计 - %1").arg(QFileInfo(report.fileName()).fileName()));

    AddTextButton = ui::make<QPushButton>(this, QStringLiteral("AddTextButton"), QStringLiteral("文本"));
    AddLineButton = ui::make<QPushButton>(this, QStringLiteral("AddLineButton"), QStringLiteral("直线"));
    AddRectButton = ui::make<QPushButton>(this, QStringLiteral("AddRectButton"), QStringLiteral("矩形"));
    AddImageButton = ui::make<QPushButton>(this, QStringLiteral("AddImageButton"), QStringLiteral("图片"));
    AddBarcodeButton = ui::make<QPushButton>(this, QStringLiteral("AddBarcodeButton"), QStringLiteral("条码"));
    DeleteButton = ui::make<QPushButton>(this, QStringLiteral("DeleteButton"), QStringLiteral("删除"));
    BandTypeBox = new QComboBox(this);
    BandTypeBox->setObjectName(QStringLiteral("BandTypeBox"));
    for (BandType bt : kBandTypes)
        BandTypeBox->addItem(bandTypeCaption(bt), int(bt));
    AddBandButton = ui::make<QPushButton>(this, QStringLiteral("AddBandButton"), QStringLiteral("加区域"));
    FontBox = new QFontComboBox(this);
    FontBox->setObjectName(QStringLiteral("FontBox"));
    FontBox->setEditable(true);
    FontBox->setMaximumWidth(160);
    FontSizeBox = new QDoubleSpinBox(this);
    FontSizeBox->setObjectName(QStringLiteral("FontSizeBox"));
    FontSizeBox->setRange(3, 96);
    FontSizeBox->setDecimals(1);
    FontSizeBox->setKeyboardTracking(false);
    BoldButton = ui::make<QPushButton>(this, QStringLiteral("BoldButton"), QStringLiteral("粗体"));
    BoldButton->setCheckable(true);
    AlignLeftButton = ui::make<QPushButton>(this, QStringLiteral("AlignLeftButton"), QStringLiteral("左齐"));
    AlignCenterButton = ui::make<QPushButton>(this, QStringLiteral("AlignCenterButton"), QStringLiteral("居中"));
    AlignRightButton = ui::make<QPushButton>(this, QStringLiteral("AlignRightButton"), QStringLiteral("右齐"));
    PreviewButton = ui::make<QPushButton>(this, QStringLiteral("PreviewButton"), QStringLiteral("预览"));
    SaveButton = ui::make<QPushButton>(this, QStringLiteral("SaveButton"), QStringLiteral("保存"));
    CloseButton = ui::make<QPushButton>(this, QStringLiteral("CloseButton"), QStringLiteral("关闭"));
    UndoButton = ui::make<QPushButton>(this, QStringLiteral("UndoButton"), QStringLiteral("撤销"));
    UndoButton->setToolTip(QStringLiteral("撤销 (Ctrl+Z)"));
    RedoButton = ui::make<QPushButton>(this, QStringLiteral("RedoButton"), QStringLiteral("重做"));
    RedoButton->setToolTip(QStringLiteral("重做 (Ctrl+Y)"));
    SaveButton->setToolTip(QStringLiteral("保存 (Ctrl+S)"));
    ZoomBox = new QComboBox(this);
    ZoomBox->setObjectName(QStringLiteral("ZoomBox"));
    ZoomBox->setToolTip(QStringLiteral("显示比例"));
    for (int z : kZooms)
        ZoomBox->addItem(QStringLiteral("%1%").arg(z), z);
    ZoomBox->setCurrentIndex(ZoomBox->findData(100));
    // This later call sets the width limit that takes effect.
    FontBox->setMaximumWidth(150);

    // Two rows of tools, so the window fits a 1024 × 768 screen: objects, bands and undo above; the text's font
    // and alignment, the zoom and the file's buttons below.
    auto *bar = new QHBoxLayout;
    // Two rows of tools, so the window fits a 1024 × 768 screen: objects, bands and undo above;
    // the text's font and alignment, the zoom and the file's buttons below.
    for (QWidget *w : std::initializer_list<QWidget *>{AddTextButton, AddLineButton, AddRectButton, AddImageButton,
                                                       AddBarcodeButton, DeleteButton})
        bar->addWidget(w);
    bar->addSpacing(8);
    bar->addWidget(BandTypeBox);
    bar->addWidget(AddBandButton);
    bar->addSpacing(8);
    bar->addWidget(UndoButton);
    bar->addWidget(RedoButton);
    bar->addStretch();
    auto *bar2 = new QHBoxLayout;
    for (QWidget *w : std::initializer_list<QWidget *>{FontBox, FontSizeBox, BoldButton, AlignLeftButton,
                                                       AlignCenterButton, AlignRightButton})
        bar2->addWidget(w);
    bar2->addSpacing(8);
    bar2->addWidget(ZoomBox);
    bar2->addStretch();
    bar2->addWidget(PreviewButton);
    bar2->addWidget(SaveButton);
    bar2->addWidget(CloseButton);

    canvas_ = new DesignCanvas(this, report.impl()->templateDir());
    CanvasView = new QScrollArea(this);
    CanvasView->setObjectName(QStringLiteral("CanvasView"));
    CanvasView->setWidget(canvas_);
    CanvasView->setBackgroundRole(QPalette::Dark);

    // Properties of the selection
    auto *side = new QWidget(this);
    auto *sideLay = new QVBoxLayout(side);
    sideLay->setContentsMargins(0, 0, 0, 0);
    auto *objBox = new QGroupBox(QStringLiteral("对象"), side);
    auto *form = new QFormLayout(objBox);
    XEdit = mmBox(objBox, QStringLiteral("XEdit"));
    YEdit = mmBox(objBox, QStringLiteral("YEdit"));
    WidthEdit = mmBox(objBox, QStringLiteral("WidthEdit"));
    HeightEdit = mmBox(objBox, QStringLiteral("HeightEdit"));
    TextEdit = new QPlainTextEdit(objBox);
    TextEdit->setObjectName(QStringLiteral("TextEdit"));
    TextEdit->setMaximumHeight(70);
    FrameBox = new QCheckBox(QStringLiteral("边框"), objBox);
    FrameBox->setObjectName(QStringLiteral("FrameBox"));
    WrapBox = new QCheckBox(QStringLiteral("自动换行"), objBox);
    WrapBox->setObjectName(QStringLiteral("WrapBox"));
    ShrinkBox = new QCheckBox(QStringLiteral("自动缩小"), objBox);
    ShrinkBox->setObjectName(QStringLiteral("ShrinkBox"));
    FormatEdit = new QLineEdit(objBox);
    FormatEdit->setObjectName(QStringLiteral("FormatEdit"));
    FormatEdit->setPlaceholderText(QStringLiteral("#,##0.00 / yyyy-MM-dd"));
    BarcodeTypeBox = new QComboBox(objBox);
    BarcodeTypeBox->setObjectName(QStringLiteral("BarcodeTypeBox"));
    BarcodeTypeBox->addItem(QStringLiteral("EAN-13"), int(BarcodeType::Ean13));
    BarcodeTypeBox->addItem(QStringLiteral("Code 128"), int(BarcodeType::Code128));
    BarcodeTypeBox->addItem(QStringLiteral("Code 39"), int(BarcodeType::Code39));
    ShowTextBox = new QCheckBox(QStringLiteral("显示文字"), objBox);
    ShowTextBox->setObjectName(QStringLiteral("ShowTextBox"));
    FileEdit = new QLineEdit(objBox);
    FileEdit->setObjectName(QStringLiteral("FileEdit"));
    PrintBox = new QCheckBox(QStringLiteral("打印（不选：仅作底图）"), objBox);
    PrintBox->setObjectName(QStringLiteral("PrintBox"));
    form->addRow(QStringLiteral("左"), XEdit);
    form->addRow(QStringLiteral("上"), YEdit);
    form->addRow(QStringLiteral("宽"), WidthEdit);
    form->addRow(QStringLiteral("高"), HeightEdit);
    form->addRow(QStringLiteral("内容"), TextEdit);
    auto *checks = new QHBoxLayout;
    checks->addWidget(FrameBox);
    checks->addWidget(WrapBox);
    checks->addWidget(ShrinkBox);
    form->addRow(checks);
    form->addRow(QStringLiteral("格式"), FormatEdit);
    form->addRow(QStringLiteral("条码"), BarcodeTypeBox);
    form->addRow(QString(), ShowTextBox);
    form->addRow(QStringLiteral("图片文件"), FileEdit);
    form->addRow(QString(), PrintBox);

    auto *bandBox = new QGroupBox(QStringLiteral("区域"), side);
    auto *bandForm = new QFormLayout(bandBox);
    BandHeightEdit = mmBox(bandBox, QStringLiteral("BandHeightEdit"));
    BandHeightEdit->setMinimum(0);
    BandDatasetBox = new QComboBox(bandBox);
    BandDatasetBox->setObjectName(QStringLiteral("BandDatasetBox"));
    BandDatasetBox->setEditable(true);
    // The dataset box is editable, so names not bound to the report can be typed in as well.
    BandDatasetBox->addItems(report.datasetNames());
    bandForm->addRow(QStringLiteral("高度"), BandHeightEdit);
    bandForm->addRow(QStringLiteral("数据集"), BandDatasetBox);

    auto *pageBox = new QGroupBox(QStringLiteral("页面"), side);
    auto *pageForm = new QFormLayout(pageBox);
    PaperWidthEdit = mmBox(pageBox, QStringLiteral("PaperWidthEdit"));
    PaperHeightEdit = mmBox(pageBox, QStringLiteral("PaperHeightEdit"));
    MarginLeftEdit = mmBox(pageBox, QStringLiteral("MarginLeftEdit"));
    MarginTopEdit = mmBox(pageBox, QStringLiteral("MarginTopEdit"));
    // Paper below 10 mm in either direction cannot be entered.
    PaperWidthEdit->setMinimum(10);
    PaperHeightEdit->setMinimum(10);
    pageForm->addRow(QStringLiteral("纸宽"), PaperWidthEdit);
    pageForm->addRow(QStringLiteral("纸高"), PaperHeightEdit);
    pageForm->addRow(QStringLiteral("左边距"), MarginLeftEdit);
    pageForm->addRow(QStringLiteral("上边距"), MarginTopEdit);

    sideLay->addWidget(objBox);
    sideLay->addWidget(bandBox);
    sideLay->addWidget(pageBox);
    sideLay->addStretch();
    // The property panel scrolls when the screen is too low for it.
    PropertyView = new QScrollArea(this);
    PropertyView->setObjectName(QStringLiteral("PropertyView"));
    PropertyView->setWidget(side);
    PropertyView->setWidgetResizable(true);
    PropertyView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    PropertyView->setFrameShape(QFrame::NoFrame);
    // The panel is made wide enough for its widest row plus a vertical scroll bar, because
    // horizontal scrolling is turned off.
    PropertyView->setMinimumWidth(side->minimumSizeHint().width()
                                  + PropertyView->verticalScrollBar()->sizeHint().width());

    FieldList = new QTreeWidget(this);
    FieldList->setObjectName(QStringLiteral("FieldList"));
    FieldList->setHeaderLabel(QStringLiteral("数据字段和变量（双击插入）"));
    StatusLabel = new QLabel(this);
    StatusLabel->setObjectName(QStringLiteral("StatusLabel"));

    auto *right = new QSplitter(Qt::Vertical, this);
    right->addWidget(PropertyView);
    right->addWidget(FieldList);
    right->setStretchFactor(0, 3);
    right->setStretchFactor(1, 2);
    right->setChildrenCollapsible(false);

    auto *split = new QSplitter(this);
    split->addWidget(CanvasView);
    split->addWidget(right);
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 0);
    split->setChildrenCollapsible(false);

    auto *lay = new QVBoxLayout(this);
    lay->addLayout(bar);
    lay->addLayout(bar2);
    lay->addWidget(split, 1);
    lay->addWidget(StatusLabel);

    // As large as the screen allows, at most 1200 × 800.
    QSize want(1200, 800);
    // Uses the parent's screen when there is a parent, else the primary screen, and leaves 16 × 40
    // px of room for the window frame.
    if (const QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
        want = want.boundedTo(screen->availableGeometry().size() - QSize(16, 40));
    // The minimum size hint wins over the screen bound, so the layout is never squeezed below what
    // its widgets need.
    resize(want.expandedTo(minimumSizeHint()));
    // The right-hand panel gets its preferred width and the canvas gets the rest.
    split->setSizes({width() - right->sizeHint().width(), right->sizeHint().width()});

    buildFields();

    // Builds one click handler per object kind, each adding that kind through ui::guarded.
    auto add = [this](ObjectKind k) { return [this, k] { ui::guarded([&] { addObject(k); }); }; };
    connect(AddTextButton, &QPushButton::clicked, this, add(ObjectKind::Text));
    connect(AddLineButton, &QPushButton::clicked, this, add(ObjectKind::Line));
    connect(AddRectButton, &QPushButton::clicked, this, add(ObjectKind::Rect));
    connect(AddImageButton, &QPushButton::clicked, this, add(ObjectKind::Image));
    connect(AddBarcodeButton, &QPushButton::clicked, this, add(ObjectKind::Barcode));
    ui::on(DeleteButton, &QPushButton::clicked, this, &Designer::deleteSelected);
    connect(AddBandButton, &QPushButton::clicked, this,
            [this] { addBand(BandType(BandTypeBox->currentData().toInt())); });
    connect(AlignLeftButton, &QPushButton::clicked, this, [this] { setAlign(HAlign::Left); });
    connect(AlignCenterButton, &QPushButton::clicked, this, [this] { setAlign(HAlign::Center); });
    connect(AlignRightButton, &QPushButton::clicked, this, [this] { setAlign(HAlign::Right); });
    ui::on(PreviewButton, &QPushButton::clicked, this, &Designer::previewClick);
    ui::on(SaveButton, &QPushButton::clicked, this, &Designer::saveClick);
    ui::on(CloseButton, &QPushButton::clicked, this, &Designer::closeClick);
    ui::on(UndoButton, &QPushButton::clicked, this, &Designer::undo);
    ui::on(RedoButton, &QPushButton::clicked, this, &Designer::redo);
    connect(ZoomBox, &QComboBox::activated, this, &Designer::zoomChosen);
    auto shortcut = [this](QList<QKeySequence> keys, void (Designer::*handler)()) {
        auto *s = new QShortcut(this);
        // Empty key sequences are removed before being set on the shortcut.
        keys.removeIf([](const QKeySequence &k) { return k.isEmpty(); });
        s->setKeys(keys);
        connect(s, &QShortcut::activated, this, [this, handler] { ui::guarded([&] { (this->*handler)(); }); });
    };
    // Ctrl+Y is added to the platform's redo keys when they lack it, matching the Redo button's
    // tooltip.
    QList<QKeySequence> redoKeys = QKeySequence::keyBindings(QKeySequence::Redo);
    if (!redoKeys.contains(QKeySequence(Qt::CTRL | Qt::Key_Y)))
        redoKeys << QKeySequence(Qt::CTRL | Qt::Key_Y);
    shortcut(QKeySequence::keyBindings(QKeySequence::Save), &Designer::saveClick);
    shortcut(QKeySequence::keyBindings(QKeySequence::Undo), &Designer::undo);
    shortcut(redoKeys, &Designer::redo);
    shortcut(QKeySequence::keyBindings(QKeySequence::ZoomIn), &Designer::zoomIn);
    shortcut(QKeySequence::keyBindings(QKeySequence::ZoomOut), &Designer::zoomOut);
    connect(FieldList, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem *item) { fieldActivated(item); });

    // These widgets also signal when selectionShown sets them in code; the updating_ flag keeps
    // propertyEdited from writing those values back.
    for (QDoubleSpinBox *s : {XEdit, YEdit, WidthEdit, HeightEdit, FontSizeBox, BandHeightEdit})
        connect(s, &QDoubleSpinBox::valueChanged, this, &Designer::propertyEdited);
    for (QCheckBox *c : {FrameBox, WrapBox, ShrinkBox, ShowTextBox, PrintBox})
        connect(c, &QCheckBox::toggled, this, &Designer::propertyEdited);
    connect(BoldButton, &QPushButton::toggled, this, &Designer::propertyEdited);
    connect(TextEdit, &QPlainTextEdit::textChanged, this, &Designer::propertyEdited);
    // textEdited, editingFinished and activated fire only for user input, so filling these widgets
    // from the selection does not count as an edit.
    connect(FormatEdit, &QLineEdit::textEdited, this, &Designer::propertyEdited);
    connect(FileEdit, &QLineEdit::editingFinished, this, &Designer::propertyEdited);
    connect(BarcodeTypeBox, &QComboBox::activated, this, &Designer::propertyEdited);
    connect(FontBox, &QFontComboBox::currentTextChanged, this, &Designer::propertyEdited);
    connect(BandDatasetBox, &QComboBox::currentTextChanged, this, &Designer::propertyEdited);
    for (QDoubleSpinBox *s : {PaperWidthEdit, PaperHeightEdit, MarginLeftEdit, MarginTopEdit})
        connect(s, &QDoubleSpinBox::valueChanged, this, &Designer::pageEdited);

    // The loaded template is both the undo baseline and the saved state, so the dialog opens with
    // nothing to undo and nothing modified.
    recorded_ = t_;
    saved_ = t_;
    select(t_.bands.isEmpty() ? -1 : 0, -1);
    stateRestored();
    modified_ = false;
}

Designer::~Designer() = default;

// ---- Undo and zoom -------------------------------------------------------------------------------------------------

// After every edit: the state before it becomes one step to undo. A drag with the mouse is one step, taken when the
// button is released.
void Designer::recordState()
{
    // Compares whole templates, so an action that leaves the template unchanged records nothing.
    // Any new step clears the redo stack.
    if (canvas_->dragging() || t_ == recorded_)
        return;
    undo_.append(recorded_);
    if (undo_.size() > kUndoDepth)
        undo_.removeFirst();
    redo_.clear();
    recorded_ = t_;
    UndoButton->setEnabled(true);
    RedoButton->setEnabled(false);
}

void Designer::undo()
{
    recordState(); // an edit not yet recorded is undone first
    if (undo_.isEmpty())
        return;
    // The current state goes onto the redo stack before the previous one is restored, so redo can
    // return to it.
    redo_.append(t_);
    t_ = undo_.takeLast();
    stateRestored();
}

void Designer::redo()
{
    if (redo_.isEmpty())
        return;
    undo_.append(t_);
    t_ = redo_.takeLast();
    stateRestored();
}

void Designer::stateRestored()
{
    // The restored template becomes the new baseline, so restoring it does not count as a new
    // edit.
    recorded_ = t_;
    canvas_->relayout();
    // Selecting again clamps the old indices to the restored template, which may have fewer bands
    // or objects.
    select(band_, object_);
    // Modified means different from the last saved template, so undoing back to it clears the
    // mark.
    modified_ = !(t_ == saved_);
    StatusLabel->setText(modified_ ? QStringLiteral("已修改") : QString());
    UndoButton->setEnabled(!undo_.isEmpty());
    RedoButton->setEnabled(!redo_.isEmpty());
}

void Designer::dragFinished()
{
    // The property boxes are refreshed once with the final position before the drag is recorded.
    selectionShown();
    recordState();
}

void Designer::setZoom(double zoom)
{
    canvas_->setZoom(zoom);
    // Reads the zoom back from the canvas after clamping, so the box shows the value actually
    // used.
    const int percent = qRound(canvas_->zoom() * 100);
    const int i = ZoomBox->findData(percent);
    if (i >= 0)
        ZoomBox->setCurrentIndex(i);
    else
        ZoomBox->setEditText(QStringLiteral("%1%").arg(percent));
}

double Designer::zoom() const
{
    return canvas_->zoom();
}

void Designer::zoomChosen(int index)
{
    canvas_->setZoom(ZoomBox->itemData(index).toInt() / 100.0);
}

// Moves to the next larger step in kZooms: 100% goes to 125%, and from 200% or above nothing
// changes.
void Designer::zoomIn()
{
    const int now = qRound(zoom() * 100);
    for (int z : kZooms)
        if (z > now) {
            setZoom(z / 100.0);
            return;
        }
}

// Moves to the next smaller step in kZooms: 100% goes to 75%, and from 50% or below nothing
// changes.
void Designer::zoomOut()
{
    const int now = qRound(zoom() * 100);
    for (auto it = std::rbegin(kZooms); it != std::rend(kZooms); ++it)
        if (*it < now) {
            setZoom(*it / 100.0);
            return;
        }
}

// Fills the field list. Each item keeps the expression to insert under Qt::UserRole: a dataset
// inserts [COUNT(name)], each of its fields [name."field"], each variable [name], and each system
// entry the expression shown in its caption. Items without an expression, such as the variable and
// system group headers, insert nothing.
void Designer::buildFields()
{
    FieldList->clear();
    const auto *impl = report_.impl();
    QStringList datasets = report_.datasetNames();
    for (const Band &b : t_.bands) // datasets the template names but the window did not bind
        if (!b.dataset.isEmpty() && !datasets.contains(b.dataset, Qt::CaseInsensitive))
            datasets << b.dataset;
    for (const QString &ds : datasets) {
        auto *top = new QTreeWidgetItem(FieldList, {ds});
        top->setData(0, Qt::UserRole, QStringLiteral("[COUNT(%1)]").arg(ds));
        // Datasets are looked up by their lowercased name; a name with no dataset, or a null
        // entry, gets no field children and stays collapsed.
        const auto it = impl->datasets.constFind(ds.toLower());
        if (it == impl->datasets.constEnd() || it->isNull())
            continue;
        for (const QString &f : (*it)->fieldNames()) {
            auto *item = new QTreeWidgetItem(top, {f});
            item->setData(0, Qt::UserRole, QStringLiteral("[%1.\"%2\"]").arg(ds, f));
        }
        top->setExpanded(true);
    }
    auto *vars = new QTreeWidgetItem(FieldList, {QStringLiteral("变量")});
    QStringList names = report_.variableNames();
    // Standard variables are added only when the report does not already list a name that matches
    // them ignoring case.
    for (const QString &v : standardVariables())
        if (!names.contains(v, Qt::CaseInsensitive))
            names << v;
    for (const QString &v : names) {
        auto *item = new QTreeWidgetItem(vars, {v});
        item->setData(0, Qt::UserRole, QStringLiteral("[%1]").arg(v));
    }
    vars->setExpanded(true);
    auto *special = new QTreeWidgetItem(FieldList, {QStringLiteral("系统")});
    const QList<QPair<QString, QString>> specials{{QStringLiteral("页码"), QStringLiteral("[PAGE#]")},
                                                  {QStringLiteral("总页数"), QStringLiteral("[TOTALPAGES]")},
                                                  {QStringLiteral("行号"), QStringLiteral("[LINE#]")},
                                                  {QStringLiteral("日期"), QStringLiteral("[DATE]")},
                                                  {QStringLiteral("时间"), QStringLiteral("[TIME]")},
                                                  {QStringLiteral("行数"), QStringLiteral("[COUNT]")}};
    for (const auto &[caption, expr] : specials) {
        auto *item = new QTreeWidgetItem(special, {caption + QStringLiteral("  ") + expr});
        item->setData(0, Qt::UserRole, expr);
    }
    special->setExpanded(true);
}

// Returns the selected object, or nullptr when the band index or the object index is out of range.
Object *Designer::currentObject()
{
    if (band_ < 0 || band_ >= t_.bands.size())
        return nullptr;
    auto &objs = t_.bands[band_].objects;
    return object_ >= 0 && object_ < objs.size() ? &objs[object_] : nullptr;
}

// Invalid indices become -1 rather than being rejected: with two bands, select(5, 0) clears both
// indices, and an object index only counts when the band is valid.
void Designer::select(int band, int object)
{
    band_ = (band >= 0 && band < t_.bands.size()) ? band : -1;
    object_ = band_ >= 0 && object >= 0 && object < t_.bands[band_].objects.size() ? object : -1;
    selectionShown();
    canvas_->update();
}

void Designer::selectionShown()
{
    // Set while the widgets are filled, so their change signals do not reach propertyEdited and
    // pageEdited and write the values straight back.
    updating_ = true;
    const Object *o = currentObject();
    const bool has = o != nullptr;
    const bool text = has && o->kind == ObjectKind::Text;
    for (QWidget *w : std::initializer_list<QWidget *>{XEdit, YEdit, WidthEdit, HeightEdit, DeleteButton})
        w->setEnabled(has || (w == DeleteButton && band_ >= 0));
    for (QWidget *w : std::initializer_list<QWidget *>{FrameBox, WrapBox, ShrinkBox, FormatEdit, FontBox,
                                                       FontSizeBox, BoldButton, AlignLeftButton,
                                                       AlignCenterButton, AlignRightButton})
        w->setEnabled(text);
    // TextEdit serves both text objects, for their text, and barcodes, for their data.
    TextEdit->setEnabled(text || (has && o->kind == ObjectKind::Barcode));
    BarcodeTypeBox->setEnabled(has && o->kind == ObjectKind::Barcode);
    ShowTextBox->setEnabled(has && o->kind == ObjectKind::Barcode);
    FileEdit->setEnabled(has && o->kind == ObjectKind::Image);
    PrintBox->setEnabled(has && o->kind == ObjectKind::Image);
    if (has) {
        XEdit->setValue(o->x);
        YEdit->setValue(o->y);
        WidthEdit->setValue(o->width);
        HeightEdit->setValue(o->height);
        const QString content = o->kind == ObjectKind::Barcode ? o->data : o->text;
        // Setting the text again would move the cursor to the start while the user types, since
        // changed() calls this method after each edit.
        if (TextEdit->toPlainText() != content)
            TextEdit->setPlainText(content);
        // The check box shows only a full frame; objects with a partial frame show it unchecked.
        FrameBox->setChecked(o->frame == FrameAll);
        WrapBox->setChecked(o->wrap);
        ShrinkBox->setChecked(o->shrink);
        FormatEdit->setText(o->format);
        FontBox->setCurrentText(o->font);
        FontSizeBox->setValue(o->size);
        BoldButton->setChecked(o->bold);
        BarcodeTypeBox->setCurrentIndex(BarcodeTypeBox->findData(int(o->barcode)));
        ShowTextBox->setChecked(o->showText);
        FileEdit->setText(o->file);
        PrintBox->setChecked(o->print);
    } else {
        TextEdit->clear();
    }
    const bool band = band_ >= 0;
    BandHeightEdit->setEnabled(band);
    // A dataset can be chosen only for master and detail data bands.
    const bool dataBand = band && (t_.bands[band_].type == BandType::MasterData
                                   || t_.bands[band_].type == BandType::DetailData);
    BandDatasetBox->setEnabled(dataBand);
    if (band) {
        BandHeightEdit->setValue(t_.bands[band_].height);
        BandDatasetBox->setCurrentText(t_.bands[band_].dataset);
    }
    // Page values are refreshed with every selection, so undo and redo also reset the page boxes.
    const QSizeF paper = t_.page.paper.sizeMm();
    PaperWidthEdit->setValue(paper.width());
    PaperHeightEdit->setValue(paper.height());
    MarginLeftEdit->setValue(t_.page.left);
    MarginTopEdit->setValue(t_.page.top);
    updating_ = false;
}

// Common end of edits made outside the property widgets, from the canvas and from the toolbar. It
// refreshes the widgets unless they are already being filled and then records the undo step.
void Designer::changed()
{
    modified_ = true;
    StatusLabel->setText(QStringLiteral("已修改"));
    if (!updating_)
        selectionShown();
    recordState();
}

// Copies all property widgets into the selected band and object at once, not just the one that
// changed; widgets that do not apply to the object's kind are ignored.
void Designer::propertyEdited()
{
    if (updating_)
        return;
    if (band_ >= 0) {
        Band &b = t_.bands[band_];
        if (b.height != BandHeightEdit->value()) {
            b.height = BandHeightEdit->value();
            canvas_->relayout();
        }
        // An empty dataset box leaves the band's dataset as it was instead of clearing it.
        if ((b.type == BandType::MasterData || b.type == BandType::DetailData)
            && !BandDatasetBox->currentText().trimmed().isEmpty())
            b.dataset = BandDatasetBox->currentText().trimmed();
    }
    if (Object *o = currentObject()) {
        o->x = XEdit->value();
        o->y = YEdit->value();
        o->width = WidthEdit->value();
        o->height = HeightEdit->value();
        if (o->kind == ObjectKind::Barcode) {
            o->data = TextEdit->toPlainText();
            o->barcode = BarcodeType(BarcodeTypeBox->currentData().toInt());
            o->showText = ShowTextBox->isChecked();
        } else if (o->kind == ObjectKind::Image) {
            o->file = FileEdit->text().trimmed();
            o->print = PrintBox->isChecked();
        } else if (o->kind == ObjectKind::Text) {
            o->text = TextEdit->toPlainText();
            // Unchecking clears only a full frame, so a partial frame is left untouched by
            // unrelated edits.
            if (FrameBox->isChecked())
                o->frame = FrameAll;
            else if (o->frame == FrameAll)
                o->frame = 0;
            o->wrap = WrapBox->isChecked();
            o->shrink = ShrinkBox->isChecked();
            o->format = FormatEdit->text().trimmed();
            // An empty font box keeps the object's font.
            if (!FontBox->currentText().trimmed().isEmpty())
                o->font = FontBox->currentText().trimmed();
            o->size = FontSizeBox->value();
            o->bold = BoldButton->isChecked();
        }
    }
    modified_ = true;
    StatusLabel->setText(QStringLiteral("已修改"));
    canvas_->update();
    recordState();
}

// Applies the page boxes to the template. The paper only becomes custom when its size actually
// differs by more than 1e-6 mm, so refreshing the boxes with the same size keeps a named paper.
// Editing the width of a 210 × 297 paper to 200 gives custom 200 × 297, with landscape cleared
// because the size is now given directly.
void Designer::pageEdited()
{
    if (updating_)
        return;
    const QSizeF now = t_.page.paper.sizeMm();
    if (std::abs(now.width() - PaperWidthEdit->value()) > 1e-6
        || std::abs(now.height() - PaperHeightEdit->value()) > 1e-6) {
        t_.page.paper.size = QStringLiteral("custom");
        t_.page.paper.width = PaperWidthEdit->value();
        t_.page.paper.height = PaperHeightEdit->value();
        t_.page.paper.landscape = false;
    }
    t_.page.left = MarginLeftEdit->value();
    t_.page.top = MarginTopEdit->value();
    modified_ = true;
    canvas_->relayout();
    recordState();
}

void Designer::setAlign(HAlign a)
{
    if (Object *o = currentObject(); o && o->kind == ObjectKind::Text) {
        o->align = a;
        changed();
        canvas_->update();
    }
}

// Adds the offset to the current position without snapping; used by the arrow keys.
void Designer::moveSelected(double dx, double dy)
{
    if (Object *o = currentObject()) {
        o->x += dx;
        o->y += dy;
        changed();
        canvas_->update();
    }
}

// Sets an absolute size in millimetres, without the minimum that mouse resizing keeps.
void Designer::resizeSelected(double width, double height)
{
    if (Object *o = currentObject()) {
        o->width = width;
        o->height = height;
        changed();
        canvas_->update();
    }
}

void Designer::addObject(ObjectKind kind)
{
    // With no bands, a master data band is created first so the object has somewhere to go.
    if (t_.bands.isEmpty())
        addBand(BandType::MasterData);
    // New objects go into the selected band, or into the first one.
    int band = band_ >= 0 ? band_ : 0;
    Object o;
    o.kind = kind;
    switch (kind) {
    case ObjectKind::Text: o.text = QStringLiteral("文本"); o.width = 30; o.height = 6; break;
    case ObjectKind::Line: o.width = 40; o.height = 0; break;
    case ObjectKind::Rect: o.width = 30; o.height = 10; break;
    case ObjectKind::Image: o.width = 30; o.height = 20; break;
    case ObjectKind::Barcode:
        o.width = 40; o.height = 15; o.barcode = BarcodeType::Ean13;
        o.data = QStringLiteral("690123456789");
        break;
    }
    // The default height is capped to the band's height so the object is not clipped: a 15 mm
    // barcode added to a 6 mm data band becomes 6 mm high.
    o.height = qMin(o.height, qMax(0.0, t_.bands[band].height));
    t_.bands[band].objects.append(o);
    select(band, int(t_.bands[band].objects.size()) - 1);
    changed();
    canvas_->update();
}

void Designer::deleteSelected()
{
    if (band_ < 0)
        return;
    // An object is removed without asking; a whole band with its objects needs confirmation.
    if (object_ >= 0) {
        t_.bands[band_].objects.removeAt(object_);
        select(band_, -1);
    } else {
        if (!ui::ask(kInfo, QStringLiteral("删除区域“%1”及其中的对象吗？").arg(bandTypeCaption(t_.bands[band_].type))))
            return;
        t_.bands.removeAt(band_);
        canvas_->relayout();
        // Selects the band that moved into the deleted band's place, or the new last band;
        // deleting the only band leaves nothing selected.
        select(qMin(band_, int(t_.bands.size()) - 1), -1);
    }
    changed();
    canvas_->update();
}

void Designer::addBand(BandType type)
{
    Band b;
    b.type = type;
    // Data bands start 6 mm high, all others 10 mm.
    b.height = type == BandType::MasterData || type == BandType::DetailData ? 6 : 10;
    if (type == BandType::MasterData || type == BandType::DetailData)
        b.dataset = report_.datasetNames().value(type == BandType::DetailData ? 1 : 0,
                                                 QStringLiteral("frDBDataSet1"));
    // The new band goes right after the selected band, or at the end when none is selected.
    const int at = band_ >= 0 ? band_ + 1 : int(t_.bands.size());
    t_.bands.insert(at, b);
    canvas_->relayout();
    select(at, -1);
    changed();
}

void Designer::insertExpression(const QString &expr)
{
    Object *o = currentObject();
    // For text and barcode objects the expression goes into the editor at the cursor, so it can
    // land in the middle of existing content.
    if (o && (o->kind == ObjectKind::Text || o->kind == ObjectKind::Barcode)) {
        TextEdit->textCursor().insertText(expr); // propertyEdited takes it into the object
        if (o->kind == ObjectKind::Text && o->text != TextEdit->toPlainText())
            o->text = TextEdit->toPlainText();
        changed();
        canvas_->update();
        return;
    }
    // Otherwise a new object is created with the expression as its text, in the selected or first
    // band; nothing happens when there are no bands.
    if (t_.bands.isEmpty())
        return;
    const int band = band_ >= 0 ? band_ : 0;
    Object t;
    t.text = expr;
    t.width = 30;
    // Capped at the band's height, like objects added from the toolbar.
    t.height = qMin(6.0, t_.bands[band].height);
    t_.bands[band].objects.append(t);
    select(band, int(t_.bands[band].objects.size()) - 1);
    changed();
}

void Designer::fieldActivated(QTreeWidgetItem *item)
{
    const QString expr = item ? item->data(0, Qt::UserRole).toString() : QString();
    if (!expr.isEmpty())
        insertExpression(expr);
}

// Pixel position of a millimetre point in a band, for code outside the canvas.
QPoint Designer::canvasPoint(int band, const QPointF &mm) const
{
    return canvas_->toCanvas(band, mm);
}

bool Designer::save()
{
    const QString path = report_.fileName();
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves the old template file intact.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(t_.serialize()) < 0 || !f.commit()) {
        // On failure the dialog stays modified and the report keeps its old template.
        ui::warn(kInfo, QStringLiteral("无法保存报表模板文件：%1\n%2").arg(QDir::toNativeSeparators(path),
                                                                          f.errorString()));
        return false;
    }
    // After a write the report gets the edited template and it becomes the new saved state.
    report_.setTemplate(t_);
    saved_ = t_;
    modified_ = false;
    StatusLabel->setText(QStringLiteral("已保存"));
    return true;
}

void Designer::saveClick()
{
    save();
}

void Designer::previewClick()
{
    // The preview shows the template as edited, with the window's data; the report gets its own back afterwards.
    const Template saved = report_.templ();
    const bool wasLoaded = report_.isLoaded();
    report_.setTemplate(t_);
    {
        PreviewWindow w(report_, this);
        ui::showModal(&w);
    }
    // Both values are written straight into the implementation instead of going through
    // setTemplate.
    report_.impl()->tmpl = saved;
    report_.impl()->loaded = wasLoaded;
}

// Returns true when the dialog may close: nothing was modified, the user declined to save, or
// saving succeeded. A failed save returns false and keeps the dialog open.
bool Designer::confirmClose()
{
    if (!modified_)
        return true;
    if (ui::ask(kInfo, QStringLiteral("报表模板已修改，是否保存？")))
        return save();
    return true;
}

void Designer::closeClick()
{
    if (confirmClose())
        QDialog::accept();
}

// Escape and the window's close button end in reject(), so they ask about unsaved changes just as
// the Close button does.
void Designer::reject()
{
    if (confirmClose())
        QDialog::reject();
}

} // namespace report
