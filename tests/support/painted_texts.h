// Paint devices that keep what is drawn on them as a reader meets it on the screen or on paper: each run of text with
// its font, the place it takes, the clip it is drawn under and the box drawn around it. A text clipped by its box
// is still whole in a PDF's text (pdftotext reads it whole); here it shows as a run wider than its box or clip.
#pragma once
#include <QFont>
#include <QList>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPrinter>
#include <QRectF>
#include <QStringList>
#include <optional>

namespace vextest {

struct PaintedText {
    QString text;
    QFont font;                 // as drawn
    QRectF rect;                // the run on the device: its advance wide, its line high
    QRectF box;                 // the outline of the lines and rectangles drawn since the text before it (a cell's
                                // border, a framed box's frame); empty when none was drawn
    std::optional<QRectF> clip; // the clip it is drawn under, on the device; none when it is not clipped

    // True when the run lies inside its box and its clip, across (`slack` device units either side).
    bool fitsAcross(double slack) const;
};

// Records the drawing of the device it serves.
class TextRecorder : public QPaintEngine {
public:
    TextRecorder();
    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState &state) override;
    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
    void drawPath(const QPainterPath &) override {}
    void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
    void drawLines(const QLineF *lines, int count) override;
    void drawRects(const QRectF *rects, int count) override;
    void drawTextItem(const QPointF &at, const QTextItem &item) override;
    Type type() const override { return QPaintEngine::User; }

    QList<PaintedText> painted;

private:
    void shape(const QRectF &onDevice);
    QTransform transform_;
    std::optional<QRectF> clip_;
    QRectF box_;
    bool textSinceShape_ = true;
};

// A device of `size` pixels at `dpi` (a widget rendered, a report's page painted).
class PaintedTexts : public QPaintDevice {
public:
    explicit PaintedTexts(QSize size, int dpi = 96) : size_(size), dpi_(dpi) {}
    QPaintEngine *paintEngine() const override { return &recorder_; }
    const QList<PaintedText> &painted() const { return recorder_.painted; }
    QStringList texts() const;

protected:
    int metric(PaintDeviceMetric m) const override;

private:
    QSize size_;
    int dpi_;
    mutable TextRecorder recorder_;
};

// A printer whose pages are recorded instead of printed (what a print function draws on its printer).
class PaintedPrinter : public QPrinter {
public:
    PaintedPrinter() : QPrinter(QPrinter::HighResolution) {}
    QPaintEngine *paintEngine() const override { return &recorder_; }
    const QList<PaintedText> &painted() const { return recorder_.painted; }

private:
    mutable TextRecorder recorder_;
};

} // namespace vextest
