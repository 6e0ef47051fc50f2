/*
 * Draws the back office's pictures into new pixmaps with QPainter at run time. Each function makes
 * a pixmap of the size it is asked for, paints it and returns it, and no state is kept between
 * calls. The banner and side panel are plain gradients with text or strokes on top. workflow lays
 * arrows between the step boxes first and then paints the boxes over them, so each arrow runs from
 * one box's edge to another's and never across a caption.
 */
#include "shell/pictures.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace pictures {

QIcon toolIcon(const QString &glyph, const QColor &colour)
{
    // The pixmap starts transparent, so the corners outside the rounded square stay clear in the
    // icon.
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, 32);
    g.setColorAt(0, colour.lighter(130));
    g.setColorAt(1, colour.darker(115));
    p.setBrush(g);
    p.setPen(colour.darker(140));
    // The square is inset by 1.5 pixels (1.5 + 29 = 30.5 of 32), so the antialiased border stays
    // inside the pixmap.
    p.drawRoundedRect(QRectF(1.5, 1.5, 29, 29), 6, 6);
    QFont f = p.font();
    // A single glyph is drawn at 17 pixels. Two or more characters drop to 12 pixels so that they
    // still fit across 32 pixels.
    f.setPixelSize(glyph.size() > 1 ? 12 : 17);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 0, 32, 32), Qt::AlignCenter, glyph);
    return QIcon(pm);
}

QPixmap banner(int width, int height, const QString &title)
{
    QPixmap pm(width, height);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, width, 0);
    g.setColorAt(0, QColor(24, 86, 160));
    g.setColorAt(1, QColor(96, 170, 230));
    // The pixmap is not filled when it is made, so this gradient covers every pixel of it.
    p.fillRect(pm.rect(), g);
    // A pair of spectacles: the shops' trade.
    p.setPen(QPen(QColor(255, 255, 255, 200), 3));
    p.setBrush(Qt::NoBrush);
    const int cy = height / 2;
    // The lenses span x 24..56 and 64..96. The bridge joins their inner edges just above the
    // centre line, and the title starts at x 112, clear of them.
    p.drawEllipse(QPoint(40, cy), 16, 12);
    p.drawEllipse(QPoint(80, cy), 16, 12);
    p.drawLine(56, cy - 2, 64, cy - 2);
    QFont f = p.font();
    f.setPixelSize(24);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRect(112, 0, width - 112, height), Qt::AlignVCenter | Qt::AlignLeft, title);
    return pm;
}

QPixmap sidePanel(int width, int height)
{
    QPixmap pm(width, height);
    QPainter p(&pm);
    QLinearGradient g(0, 0, 0, height);
    g.setColorAt(0, QColor(220, 234, 250));
    g.setColorAt(1, QColor(178, 206, 240));
    p.fillRect(pm.rect(), g);
    return pm;
}

namespace {
void arrow(QPainter &p, const QRect &a, const QRect &b)
{
    const QPointF ca = a.center(), cb = b.center();
    // Leave from the side of a facing b, arrive at the side of b facing a.
    auto edge = [](const QRect &r, const QPointF &towards) {
        const QPointF c = r.center();
        const qreal dx = towards.x() - c.x(), dy = towards.y() - c.y();
        // The slopes are compared by cross-multiplying: the line leaves through a side when
        // |dx|/|dy| > width/height. For a 100x40 box with dx 100 and dy 20, 4000 > 2000, so it
        // leaves through the right side at y = centre + 20*50/100 = centre + 10.
        if (qAbs(dx) * r.height() > qAbs(dy) * r.width())
            return QPointF(dx > 0 ? r.right() : r.left(), c.y() + dy * (r.width() / 2.0) / qMax(1.0, qAbs(dx)));
        return QPointF(c.x() + dx * (r.height() / 2.0) / qMax(1.0, qAbs(dy)), dy > 0 ? r.bottom() : r.top());
    };
    const QPointF from = edge(a, cb), to = edge(b, ca);
    p.drawLine(from, to);
    const qreal angle = qAtan2(to.y() - from.y(), to.x() - from.x());
    // Each barb lies 10 pixels back from the tip, 0.45 radians to either side of the line's
    // direction.
    const QPointF l = to - QPointF(qCos(angle - 0.45) * 10, qSin(angle - 0.45) * 10);
    const QPointF r = to - QPointF(qCos(angle + 0.45) * 10, qSin(angle + 0.45) * 10);
    QPainterPath head;
    head.moveTo(to);
    head.lineTo(l);
    head.lineTo(r);
    head.closeSubpath();
    // The head is filled in the pen's colour, so it matches the shaft.
    p.fillPath(head, p.pen().color());
}
} // namespace

QPixmap workflow(int width, int height, const QString &title, const QList<Step> &steps, const QList<Arrow> &arrows)
{
    QPixmap pm(width, height);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(pm.rect(), QColor(246, 250, 255));
    QFont f = p.font();
    f.setPixelSize(16);
    f.setBold(true);
    p.setFont(f);
    p.setPen(QColor(24, 86, 160));
    p.drawText(QRect(16, 8, width - 32, 28), Qt::AlignLeft | Qt::AlignVCenter, title);
    p.setPen(QPen(QColor(90, 120, 160), 2));
    for (const Arrow &a : arrows)
        if (a.from >= 0 && a.from < steps.size() && a.to >= 0 && a.to < steps.size())
            arrow(p, steps.at(a.from).rect, steps.at(a.to).rect);
    f.setPixelSize(13);
    p.setFont(f);
    // The boxes are painted after the arrows, so each box covers any part of an arrow that runs
    // under it.
    for (const Step &s : steps) {
        QLinearGradient g(s.rect.topLeft(), s.rect.bottomLeft());
        g.setColorAt(0, s.colour.lighter(140));
        g.setColorAt(1, s.colour);
        p.setBrush(g);
        p.setPen(QPen(s.colour.darker(150), 1.5));
        p.drawRoundedRect(s.rect, 8, 8);
        p.setPen(Qt::white);
        p.drawText(s.rect, Qt::AlignCenter | Qt::TextWordWrap, s.caption);
    }
    return pm;
}

} // namespace pictures
