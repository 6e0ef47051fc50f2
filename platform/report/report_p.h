// Inside of report::Report, shared by the preview window and the designer.
#pragma once
#include "platform/report/engine.h"
#include "platform/report/report.h"

#include <map>
#include <memory>

namespace report {

struct Report::Impl {
    QString fileName;
    bool loaded = false;
    Template tmpl;
    DatasetMap datasets;
    std::map<QString, std::unique_ptr<grid::Dataset>> owned; // opened by bindQuery
    QStringList datasetOrder; // names as the window gave them
    VariableMap variables;
    QStringList variableOrder;
    int copies = 1;

    QString templateDir() const;
    std::unique_ptr<Document> document() const;
};

// Variables every template may use, listed in the designer besides those the window bound.
QStringList standardVariables();

} // namespace report
