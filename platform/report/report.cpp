/*
 * Implements Report as a front over Impl, which holds the file name, template, variables and bound
 * datasets. Output calls (print, PDF, page count, page image and texts) build a new Document from
 * that state through Impl::document, and the preview window takes its own from it in rebuild.
 * Nothing is rendered ahead, so setVariable and bindDataset may come before or after load,
 * provided they come before the output. While no template is loaded, preview, print, exportPdf,
 * design, pageCount, renderPage and pageTexts do nothing or return empty.
 */
#include "platform/report/report.h"
#include "platform/report/designer.h"
#include "platform/report/preview.h"
#include "platform/report/report_p.h"
#include "platform/ui/ui.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPrintDialog>
#include <QPrinter>
#include "platform/db/db.h"

#include <QSqlDatabase>

namespace report {

namespace {
using ui::kInfo;
}

// Eight fixed names, then var_sl1–var_sl9, var_je1–var_je9 and var_zje, which makes 27 names in
// all.
QStringList standardVariables()
{
    QStringList v{QStringLiteral("factory_name"), QStringLiteral("zhibiaoren"), QStringLiteral("var_bt"),
                  QStringLiteral("var_year"),     QStringLiteral("var_month"),  QStringLiteral("var_day"),
                  QStringLiteral("var_jsr"),      QStringLiteral("var_shr")};
    for (int i = 1; i <= 9; ++i)
        v << QStringLiteral("var_sl%1").arg(i);
    for (int i = 1; i <= 9; ++i)
        v << QStringLiteral("var_je%1").arg(i);
    v << QStringLiteral("var_zje");
    return v;
}

// The template's folder, handed to Document; it is empty when the report has no file name.
QString Report::Impl::templateDir() const
{
    return fileName.isEmpty() ? QString() : QFileInfo(fileName).absolutePath();
}

// Builds a new Document on each call, so every output sees the current template, data and
// variables; the caller owns the result.
std::unique_ptr<Document> Report::Impl::document() const
{
    return std::make_unique<Document>(tmpl, datasets, variables, templateDir());
}

Report::Report() : d(std::make_unique<Impl>()) {}
Report::~Report() = default;

bool Report::load(const QString &path)
{
    // The file name is recorded and the template dropped before any check. A failed load therefore
    // keeps the failed path as fileName and holds no template.
    d->fileName = path;
    d->loaded = false;
    d->tmpl = Template();
    QFile f(path);
    // A missing path and a directory both get the not-found message, which is kept apart from a
    // read error.
    if (!QFileInfo::exists(path) || QFileInfo(path).isDir()) {
        ui::warn(kInfo, QStringLiteral("找不到报表模板文件：%1").arg(QDir::toNativeSeparators(path)));
        return false;
    }
    if (!f.open(QIODevice::ReadOnly)) {
        ui::warn(kInfo, QStringLiteral("无法读取报表模板文件：%1\n%2").arg(QDir::toNativeSeparators(path),
                                                                          f.errorString()));
        return false;
    }
    Template t;
    QString error;
    // The file is parsed into a local Template, so a parse failure leaves the empty template set
    // above.
    if (!t.parse(f.readAll(), &error)) {
        ui::warn(kInfo,
                 QStringLiteral("报表模板文件有错误：%1\n%2").arg(QDir::toNativeSeparators(path), error));
        return false;
    }
    d->tmpl = t;
    d->loaded = true;
    return true;
}

QString Report::fileName() const
{
    return d->fileName;
}

void Report::setVariable(const QString &name, const QVariant &value)
{
    // Keys are lowercased, so "VAR_BT" and "var_bt" are one variable. The order list keeps the
    // spelling first given and gets no duplicate when the name is set again in any case.
    const QString key = name.toLower();
    if (!d->variables.contains(key))
        d->variableOrder << name;
    d->variables.insert(key, value);
}

QVariant Report::variable(const QString &name) const
{
    return d->variables.value(name.toLower());
}

void Report::clearVariables()
{
    d->variables.clear();
    d->variableOrder.clear();
}

void Report::bindDataset(const QString &name, grid::Dataset *dataset)
{
    // Names ignore case here too. A null dataset removes only the map entry: a name first seen
    // with null is still listed in datasetOrder.
    const QString key = name.toLower();
    if (!d->datasets.contains(key))
        d->datasetOrder << name;
    if (dataset)
        d->datasets.insert(key, dataset);
    else
        d->datasets.remove(key);
}

grid::Dataset *Report::bindQuery(const QString &name, const QSqlDatabase &db, const QString &sql,
                                 const QVariantList &params)
{
    auto owned = std::make_unique<grid::Dataset>();
    owned->setObjectName(name);
    try {
        // On db::Error the message is shown and execution continues, so the dataset is still
        // bound, empty.
        owned->open(db, sql, params);
    } catch (const db::Error &e) {
        ui::error(e.text());
    }
    grid::Dataset *dataset = owned.get();
    // owned is keyed in lowercase, so a second bindQuery under the same name in any case deletes
    // the earlier dataset and binds the new one.
    d->owned[name.toLower()] = std::move(owned);
    bindDataset(name, dataset);
    return dataset;
}

void Report::preview(QWidget *parent)
{
    if (!d->loaded)
        return;
    PreviewWindow w(*this, parent);
    ui::showModal(&w);
}

bool Report::print(QWidget *parent, int copies, bool showDialog)
{
    if (!d->loaded)
        return false;
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(QFileInfo(d->fileName).completeBaseName());
    // A copy count below 1 becomes 1.
    printer.setCopyCount(qMax(1, copies));
    auto doc = d->document();
    if (showDialog) {
        QPrintDialog dlg(&printer, parent);
        dlg.setWindowTitle(QStringLiteral("打印"));
        // The dialog's page range is limited to the sheet count, and to at least 1.
        dlg.setMinMax(1, qMax(1, doc->sheetCount()));
        if (ui::showModal(&dlg) != QDialog::Accepted)
            return false;
    }
    // The copy count left by the dialog goes to Document::print and the printer is set back to 1,
    // so the driver does not repeat the copies: choosing 3 gives n = 3 and copyCount 1.
    const int n = qMax(1, printer.copyCount());
    printer.setCopyCount(1);
    if (!doc->print(&printer, n)) {
        ui::warn(kInfo, QStringLiteral("打印失败。"));
        return false;
    }
    return true;
}

bool Report::exportPdf(const QString &path, QString *error)
{
    if (!d->loaded)
        return false;
    return d->document()->writePdf(path, error);
}

void Report::design(QWidget *parent)
{
    if (!d->loaded)
        return;
    Designer w(*this, parent);
    ui::showModal(&w);
}

int Report::pageCount()
{
    if (!d->loaded)
        return 0;
    return d->document()->sheetCount();
}

void Report::setCopies(int copies)
{
    // Counts below 1 become 1.
    d->copies = qMax(1, copies);
}

int Report::copies() const
{
    return d->copies;
}

QStringList Report::datasetNames() const
{
    return d->datasetOrder;
}

QStringList Report::variableNames() const
{
    return d->variableOrder;
}

QImage Report::renderPage(int page, double dpi)
{
    if (!d->loaded)
        return {};
    return d->document()->renderSheet(page, dpi);
}

QStringList Report::pageTexts(int page)
{
    if (!d->loaded)
        return {};
    return d->document()->sheetTexts(page);
}

bool Report::isLoaded() const
{
    return d->loaded;
}

Template Report::templ() const
{
    return d->tmpl;
}

void Report::setTemplate(const Template &t)
{
    // Replaces the template in memory and marks the report loaded; the file name and the file are
    // left as they are.
    d->tmpl = t;
    d->loaded = true;
}

} // namespace report
