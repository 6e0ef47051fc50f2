// Laying a template out over its data into pages, and painting the pages with QPainter in millimetres — the same
// code for the screen, the printer and PDF.
#pragma once
#include "platform/report/expr.h"
#include "platform/report/template.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QImage>
#include <QPointer>
#include <QVariant>
#include <memory>

class QPainter;
class QPrinter;

namespace report {

// A named dataset: a model the window owns, or rows copied from a query.
class Dataset {
public:
    static std::shared_ptr<Dataset> fromModel(QAbstractItemModel *model);
    static std::shared_ptr<Dataset> fromRows(QStringList fields, QList<QVariantList> rows);

    // Re-reads the field names of the model (columns may change between prints).
    void refresh();
    int rowCount() const;
    QStringList fields() const { return fields_; }
    int fieldIndex(const QString &name) const; // -1 when missing; case-insensitive
    QVariant value(int row, int column) const;

private:
    QPointer<QAbstractItemModel> model_;
    bool owned_ = false;
    QStringList fields_, titles_;
    QList<QVariantList> rows_;
};

using DatasetMap = QHash<QString, std::shared_ptr<Dataset>>; // keys in lower case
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
