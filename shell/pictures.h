// The pictures of the back office's own windows, drawn at run time: tool bar icons, the navigation window's banner,
// its left panel and its four workflow pictures.
#pragma once
#include <QColor>
#include <QIcon>
#include <QList>
#include <QPixmap>
#include <QRect>
#include <QString>

namespace pictures {

// A 32x32 icon: a rounded square of the colour with the glyph in white.
QIcon toolIcon(const QString &glyph, const QColor &colour);

// The banner of the navigation window (width x height).
QPixmap banner(int width, int height, const QString &title);
// The background of the navigation window's left panel.
QPixmap sidePanel(int width, int height);

// One step of a workflow picture: a box with a caption at rect.
struct Step {
    QRect rect;
    QString caption;
    QColor colour;
};
// Arrows go from the box `from` to the box `to` (indexes into the steps).
struct Arrow {
    int from;
    int to;
};
QPixmap workflow(int width, int height, const QString &title, const QList<Step> &steps, const QList<Arrow> &arrows);

} // namespace pictures
