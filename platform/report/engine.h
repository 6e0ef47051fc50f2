// Laying a template out over its data into pages, and painting the pages with QPainter in millimetres — the same
// code for the screen, the printer and PDF.
#pragma once
#include "platform/grid/dataset.h"
#include "platform/report/expr.h"
#include "platform/report/template.h"

#include <QHash>
#include <QImage>
#include <QPointer>
#include <QVariant>
#include <memory>

class QPainter;
class QPrinter;

namespace report {

// Named datasets (keys in lower case): the windows' own grid::Dataset objects, read in the order they show.
using DatasetMap = QHash<QString, QPointer<grid::Dataset>>;
using VariableMap = QHash<QString, QVariant>;                // keys in lower case

enum class PaintMode { Print, Screen };

class Document {
public:
    Document(const Template &t, const DatasetMap &datasets, const VariableMap &variables,
             const QString &templateDir);
    ~Document();

    int pageCount() const;  // logical pages (labels on label stock)
    int sheetCount() const; // physical sheets
    QSizeF sheetSizeMm() const;

    // Paints one sheet; the painter's device is sheet-sized and dotsPerMm says its resolution.
    void paintSheet(QPainter &p, int sheet, double dotsPerMm, PaintMode mode = PaintMode::Print) const;
    QImage renderSheet(int sheet, double dpi, PaintMode mode = PaintMode::Screen) const;
    // The printed texts of one sheet, top to bottom (for find).
    QStringList sheetTexts(int sheet) const;

    bool writePdf(const QString &path, QString *error = nullptr) const;
    // Prints to a ready printer (its page size is set here); copies are made here when the printer cannot.
    bool print(QPrinter *printer, int copies) const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// Paints one template object (text shown as given) in design view; used by the designer.
void paintDesignObject(QPainter &p, const Object &o, const QPointF &originMm, const QString &templateDir);

} // namespace report
