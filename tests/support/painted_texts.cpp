/*
 * Records the text runs a painter draws, each with the box of the shapes drawn before it and the
 * clip in force. updateState keeps the transform and the clip in device coordinates, shape() grows
 * or restarts the box, and drawTextItem stores a PaintedText. PaintedTexts reports its own size
 * and dpi as the device's metrics.
 */
#include "tests/support/painted_texts.h"

#include <QPainterPath>

namespace vextest {

bool PaintedText::fitsAcross(double slack) const
{
    // Only the horizontal extent is checked; a run may overflow its box vertically and still fit.
    auto inside = [&](const QRectF &r) {
        return rect.left() >= r.left() - slack && rect.right() <= r.right() + slack;
    };
    // An empty box counts as fitting, as does a missing clip.
    return (box.isEmpty() || inside(box)) && (!clip || inside(*clip));
}

TextRecorder::TextRecorder() : QPaintEngine(QPaintEngine::AllFeatures) {}

void TextRecorder::updateState(const QPaintEngineState &state)
{
    const QPaintEngine::DirtyFlags dirty = state.state();
    if (dirty & DirtyTransform)
        transform_ = state.transform();
    if (dirty & DirtyClipEnabled && !state.isClipEnabled())
        clip_.reset();
    if (dirty & (DirtyClipRegion | DirtyClipPath)) {
        const QRectF r = dirty & DirtyClipPath ? state.clipPath().boundingRect()
                                               : QRectF(state.clipRegion().boundingRect());
        // Mapped with the state's transform, so the clip is compared with runs on the same device
        // coordinates.
        const QRectF onDevice = state.transform().mapRect(r);
        if (state.clipOperation() == Qt::NoClip)
            clip_.reset();
        else if (state.clipOperation() == Qt::IntersectClip && clip_)
            clip_ = clip_->intersected(onDevice);
        else
            clip_ = onDevice;
    }
}

void TextRecorder::shape(const QRectF &onDevice)
{
    // A shape after a text begins the next box; shapes drawn one after another (a frame's sides) make one box.
    box_ = textSinceShape_ ? onDevice : box_.united(onDevice);
    textSinceShape_ = false;
}

void TextRecorder::drawLines(const QLineF *lines, int count)
{
    for (int i = 0; i < count; ++i) {
        const QLineF l = transform_.map(lines[i]);
        shape(QRectF(l.p1(), l.p2()).normalized());
    }
}

void TextRecorder::drawRects(const QRectF *rects, int count)
{
    for (int i = 0; i < count; ++i)
        shape(transform_.mapRect(rects[i]));
}

void TextRecorder::drawTextItem(const QPointF &at, const QTextItem &item)
{
    // The run's top is the baseline minus the ascent: at y = 100 with ascent 12 and descent 4 it
    // spans 88 to 104.
    const QRectF run(at.x(), at.y() - item.ascent(), item.width(), item.ascent() + item.descent());
    painted.append({item.text(), item.font(), transform_.mapRect(run), box_, clip_});
    textSinceShape_ = true;
}

QStringList PaintedTexts::texts() const
{
    QStringList out;
    for (const PaintedText &t : painted())
        out << t.text;
    return out;
}

int PaintedTexts::metric(PaintDeviceMetric m) const
{
    switch (m) {
    case PdmWidth: return size_.width();
    case PdmHeight: return size_.height();
    // Millimetres come from pixels and dpi: 960 pixels at 96 dpi give 960 × 25.4 / 96 = 254 mm.
    case PdmWidthMM: return int(size_.width() * 25.4 / dpi_);
    case PdmHeightMM: return int(size_.height() * 25.4 / dpi_);
    case PdmNumColors: return 1 << 24;
    case PdmDepth: return 32;
    case PdmDpiX: case PdmDpiY: case PdmPhysicalDpiX: case PdmPhysicalDpiY: return dpi_;
    case PdmDevicePixelRatio: return 1;
    case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
    default: return 0;
    }
}

} // namespace vextest
