// What a printed document says: the text of a PDF, and a print through a window's print button and the preview's own
// PDF button, from a program folder of the test's own that holds the shipped template.
#pragma once
#include "platform/ui/ui.h"

#include <QString>
#include <optional>

class QAbstractButton;

namespace vextest {

// True when pdftotext is installed (the printed texts can be read).
bool readsPdf();

// The text of a PDF file, read by pdftotext; `layout` keeps the page's columns side by side on a line.
QString pdfText(const QString &path, bool layout = false);

// Clicks `print`, answers the preview with its PDF button into a file and reads the file's text; the template at
// `templatePath` is copied into the printtable folder of a program folder that lives for the print. nullopt when
// pdftotext is not installed (nothing is clicked then); a template that cannot be copied fails the test.
std::optional<QString> printedText(ui::Script &script, QAbstractButton *print, const QString &templatePath);

} // namespace vextest
