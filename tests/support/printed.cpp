/*
 * Reads what a print produced. pdftotext, found on the PATH, turns a PDF into UTF-8 text on its
 * standard output. printedText drives a window's print button through the preview's PDF button
 * into a file, then returns that file's text. The program folder holding the copied template lasts
 * only while printedText runs.
 */
#include "tests/support/printed.h"
#include "tests/support/support.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace vextest {

namespace {
QString pdfToText() { return QStandardPaths::findExecutable(QStringLiteral("pdftotext")); }
} // namespace

bool readsPdf() { return !pdfToText().isEmpty(); }

QString pdfText(const QString &path, bool layout)
{
    QStringList args{QStringLiteral("-enc"), QStringLiteral("UTF-8")};
    if (layout)
        args << QStringLiteral("-layout");
    QProcess p;
    // The trailing "-" sends the text to standard output instead of a text file beside the PDF.
    p.start(pdfToText(), args << path << QStringLiteral("-"));
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

std::optional<QString> printedText(ui::Script &script, QAbstractButton *print, const QString &templatePath)
{
    if (!readsPdf())
        return std::nullopt;
    ProgramFolder folder;
    QDir().mkpath(folder.file(QStringLiteral("printtable")));
    const QString name = QFileInfo(templatePath).fileName();
    if (!QFile::copy(templatePath, folder.file(QStringLiteral("printtable/") + name))) {
        ADD_FAILURE() << "template not copied: " << templatePath.toStdString();
        return QString();
    }
    const QString pdf = folder.file(QStringLiteral("printed.pdf"));
    // The answer is registered before the click, so the preview that click(print) opens finds it.
    // reject() closes the preview once its PDF button has written the file.
    script.file(pdf).modal([](QDialog *preview) {
        click(preview, QStringLiteral("PdfButton"));
        preview->reject();
    });
    click(print);
    return pdfText(pdf);
}

} // namespace vextest
