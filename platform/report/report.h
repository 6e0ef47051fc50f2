// The report engine: templates in our XML format, variables, named datasets, preview, printing, PDF, designer.
//
//   report::Report r;
//   if (!r.load(sys::programPath("printtable/jp_rk1.frf"))) return;   // a missing file is shown as a message
//   r.setVariable("var_bt", "采购入库单");
//   r.bindDataset("frDBDataSet1", lines);      // the window's grid::Dataset: [frDBDataSet1."material_id"]
//   r.preview(this);                           // or r.print(this), r.exportPdf(path), r.design(this)
#pragma once
#include "platform/grid/dataset.h"
#include "platform/report/template.h"

#include <QImage>
#include <QString>
#include <QVariant>
#include <memory>

class QWidget;
class QSqlDatabase;

namespace report {

class Report {
public:
    Report();
    ~Report();
    Report(const Report &) = delete;
    Report &operator=(const Report &) = delete;

    // Loads a template file; a missing, unreadable or malformed file shows a message naming the file and returns
    // false, and the report then holds no template (preview, print, design and exportPdf do nothing).
    bool load(const QString &path);
    QString fileName() const;

    void setVariable(const QString &name, const QVariant &value);
    QVariant variable(const QString &name) const;
    void clearVariables();

    // Binds a window's dataset by name; fields are found by name (ignoring case), records are read in the order
    // the dataset shows them, values as stored (numbers and dates stay numbers and dates). Not owned: a dataset
    // deleted before printing prints as an empty one. A null dataset unbinds the name.
    void bindDataset(const QString &name, grid::Dataset *dataset);
    // Opens a dataset of the report's own on a query (values are bound parameters) and binds it. A failing query
    // shows the database's message (ui::error) and leaves the dataset empty. The dataset lives with the report.
    grid::Dataset *bindQuery(const QString &name, const QSqlDatabase &db, const QString &sql,
                             const QVariantList &params = {});

    // Preview window (modal): zoom, page through, print, save as PDF, open another template, find, close.
    void preview(QWidget *parent = nullptr);
    // Prints with the printer dialog (copies); false when cancelled or failed.
    bool print(QWidget *parent = nullptr, int copies = 1, bool showDialog = true);
    // Renders to a PDF file; false on failure, with its cause in error (a full disk is named as such).
    bool exportPdf(const QString &path, QString *error = nullptr);
    // Opens the designer on the loaded template (modal); it saves the file itself.
    void design(QWidget *parent = nullptr);

    // Number of pages the current template and data render to (sheets, for label stock).
    int pageCount();

    // Copies the preview's print starts with (the label window's count); 1 by default.
    void setCopies(int copies);
    int copies() const;

    // The names bound so far (lists of the designer).
    QStringList datasetNames() const;
    QStringList variableNames() const;

    // A page as a picture (screenshots, checks) and its printed texts (find).
    QImage renderPage(int page, double dpi = 150);
    QStringList pageTexts(int page);

    // The loaded template (empty when nothing is loaded) and its replacement (not written to the file).
    bool isLoaded() const;
    Template templ() const;
    void setTemplate(const Template &t);

    struct Impl;
    Impl *impl() const { return d.get(); }

private:
    std::unique_ptr<Impl> d;
};

} // namespace report
