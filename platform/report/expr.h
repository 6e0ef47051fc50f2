// Expressions inside [ ] of template texts: variables, dataset fields, arithmetic, SUM, COUNT, page numbers, dates,
// and number and date formats.
#pragma once
#include <QList>
#include <QString>
#include <QVariant>
#include <memory>

namespace report {

// What an expression can see while it is evaluated.
class Scope {
public:
    virtual ~Scope() = default;
    // A variable by name (case-insensitive); found=false when the window never set it.
    virtual QVariant variable(const QString &name, bool *found) const = 0;
    virtual bool hasDataset(const QString &name) const = 0;
    // A field of the current row of a dataset; invalid when there is no such dataset, field or row.
    virtual QVariant field(const QString &dataset, const QString &field) const = 0;
    virtual int rowCount(const QString &dataset) const = 0;
    // Current row of a dataset; SUM moves it over every row and puts it back.
    virtual int currentRow(const QString &dataset) const = 0;
    virtual void setCurrentRow(const QString &dataset, int row) = 0;
    // The dataset of the band being printed ("" when none).
    virtual QString bandDataset() const = 0;
    virtual int page() const = 0;
    virtual int totalPages() const = 0;
    virtual int line() const = 0;
};

struct Node;

class Expression {
public:
    Expression() = default;
    // Parses an expression (the text between [ and ]); on failure isValid() is false and error() says why.
    explicit Expression(const QString &source);
    bool isValid() const { return root_ != nullptr; }
    QString error() const { return error_; }
    QString source() const { return source_; }
    QVariant evaluate(Scope &scope) const;
    // Names of the datasets the expression reads fields of.
    QStringList datasets() const;

private:
    QString source_;
    QString error_;
    std::shared_ptr<const Node> root_;
};

// A text with [expressions]: literal parts and expressions with their formats.
class TextTemplate {
public:
    TextTemplate() = default;
    explicit TextTemplate(const QString &text);
    // Evaluates every expression and formats it with its own format, else the given default format. `holdsFigure`
    // tells whether an expression gave a figure (a number, a date or time, a bill number: see grid::isFigure), or the
    // whole text is one; a figure is printed whole.
    QString evaluate(Scope &scope, const QString &defaultFormat = QString(), bool *holdsFigure = nullptr) const;
    bool isConstant() const;

private:
    struct Part {
        QString literal;
        bool isExpression = false;
        Expression expr;
        QString format;
    };
    QList<Part> parts_;
};

// Formats a value: numbers with "0", "0.00", "#,##0.00", "0.##", with text around the digits kept ("￥0.00");
// dates and times with yyyy, MM, M, dd, d, hh, mm, ss. An empty format prints the value as it is.
QString formatValue(const QVariant &value, const QString &format);
// Number value of a variant (text is read as a number; empty or not a number gives ok=false and 0).
double toNumber(const QVariant &value, bool *ok = nullptr);

} // namespace report
