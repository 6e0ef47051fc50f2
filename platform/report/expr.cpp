/*
 * Parses the text between [ and ] into a tree of shared, immutable nodes with a recursive-descent
 * parser, evaluates that tree against a Scope, and formats the resulting values for printing.
 * Expression owns the parse: a parse error is caught and leaves it without a root, so evaluate
 * gives an invalid value. TextTemplate splits a template text into literal and bracketed parts
 * once, then on each call evaluates every expression part and formats it with formatValue, which
 * hands numbers to a pattern formatter and dates to Qt's date formats. SUM is the only evaluation
 * that changes the Scope: it moves a dataset's current row over every row and restores it
 * afterwards.
 */
#include "platform/report/expr.h"
#include "platform/grid/datagrid.h"
#include "platform/grid/held_number.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <QTime>
#include <cmath>
#include <stdexcept>

namespace report {

// Number and String are constants, Name is a variable or built-in, Field reads dataset.field, Neg
// to Div work on operands a and b, Sum keeps its argument in a and Count keeps its dataset in
// text.
enum class NodeKind { Number, String, Name, Field, Neg, Add, Sub, Mul, Div, Sum, Count };

// Nodes are immutable once built and held by shared pointers, so copies of an Expression share one
// tree.
struct Node {
    NodeKind kind = NodeKind::Number;
    double number = 0;
    QString text;    // string constant, name, or dataset
    QString field;   // field name
    std::shared_ptr<const Node> a, b;
};

namespace {

using NodeP = std::shared_ptr<const Node>;

// Thrown by fail() and caught only in the Expression constructor, which turns the message into
// error().
struct ParseError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// # counts as a name character so PAGE# and LINE# read as one name; a leading digit never reaches
// name() because primary() takes it as a number first.
bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('#');
}

// Precedence runs additive over multiplicative over unary over primary; each binary loop builds
// left-nested nodes, so 8-2-1 becomes Sub(Sub(8,2),1) and evaluates to 5.
class Parser {
public:
    explicit Parser(const QString &s) : s_(s) {}

    NodeP parse()
    {
        NodeP n = additive();
        skip();
        // Anything the grammar did not consume is an error, e.g. "1abc" parses 1 and then fails on
        // "abc".
        if (pos_ < s_.size())
            fail(QStringLiteral("多余的字符 \"%1\"").arg(s_.mid(pos_)));
        return n;
    }

private:
    const QString &s_;
    qsizetype pos_ = 0;

    [[noreturn]] void fail(const QString &msg) { throw ParseError(msg.toStdString()); }
    void skip()
    {
        while (pos_ < s_.size() && s_[pos_].isSpace())
            ++pos_;
    }
    bool accept(QChar c)
    {
        // Skips leading blanks first, so operators may be spaced freely.
        skip();
        if (pos_ < s_.size() && s_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }
    static NodeP make(NodeKind k, NodeP a = {}, NodeP b = {})
    {
        auto n = std::make_shared<Node>();
        n->kind = k;
        n->a = std::move(a);
        n->b = std::move(b);
        return n;
    }

    NodeP additive()
    {
        NodeP n = multiplicative();
        for (;;) {
            if (accept(QLatin1Char('+')))
                n = make(NodeKind::Add, n, multiplicative());
            else if (accept(QLatin1Char('-')))
                n = make(NodeKind::Sub, n, multiplicative());
            else
                return n;
        }
    }
    NodeP multiplicative()
    {
        NodeP n = unary();
        for (;;) {
            if (accept(QLatin1Char('*')))
                n = make(NodeKind::Mul, n, unary());
            else if (accept(QLatin1Char('/')))
                n = make(NodeKind::Div, n, unary());
            else
                return n;
        }
    }
    NodeP unary()
    {
        // Unary signs nest: "--2" is Neg(Neg(2)), i.e. 2; a plus sign builds no node at all.
        if (accept(QLatin1Char('-')))
            return make(NodeKind::Neg, unary());
        if (accept(QLatin1Char('+')))
            return unary();
        return primary();
    }
    QString quoted(QChar q)
    {
        // pos_ is just after the opening quote; a doubled quote stands for one.
        QString out;
        while (pos_ < s_.size()) {
            const QChar c = s_[pos_++];
            if (c == q) {
                if (pos_ < s_.size() && s_[pos_] == q) {
                    out += q;
                    ++pos_;
                    continue;
                }
                return out;
            }
            out += c;
        }
        // Reaching the end without a closing quote is an error; fail() does not return, so the
        // function never falls off its end.
        fail(QStringLiteral("缺少结束引号"));
    }
    QString name()
    {
        skip();
        const qsizetype start = pos_;
        while (pos_ < s_.size() && isNameChar(s_[pos_]))
            ++pos_;
        return s_.mid(start, pos_ - start);
    }
    NodeP primary()
    {
        skip();
        if (pos_ >= s_.size())
            fail(QStringLiteral("表达式不完整"));
        const QChar c = s_[pos_];
        if (c == QLatin1Char('(')) {
            ++pos_;
            NodeP n = additive();
            if (!accept(QLatin1Char(')')))
                fail(QStringLiteral("缺少 \")\""));
            return n;
        }
        if (c == QLatin1Char('\'')) {
            ++pos_;
            auto n = std::make_shared<Node>();
            n->kind = NodeKind::String;
            n->text = quoted(QLatin1Char('\''));
            return n;
        }
        if (c.isDigit() || c == QLatin1Char('.')) {
            const qsizetype start = pos_;
            while (pos_ < s_.size() && (s_[pos_].isDigit() || s_[pos_] == QLatin1Char('.')))
                ++pos_;
            bool ok = false;
            auto n = std::make_shared<Node>();
            n->kind = NodeKind::Number;
            n->number = s_.mid(start, pos_ - start).toDouble(&ok);
            if (!ok)
                fail(QStringLiteral("数字写错了"));
            return n;
        }
        QString id;
        if (c == QLatin1Char('"')) { // a quoted dataset or variable name
            ++pos_;
            id = quoted(QLatin1Char('"'));
        } else {
            id = name();
        }
        // Nothing usable here, e.g. an operator where an operand was expected, as in "1+*2".
        if (id.isEmpty())
            fail(QStringLiteral("无法识别 \"%1\"").arg(s_.mid(pos_)));
        skip();
        const QString upper = id.toUpper();
        // SUM and COUNT act as functions only when "(" follows (blanks allowed); otherwise SUM is
        // an ordinary name, looked up as a variable.
        if ((upper == QLatin1String("SUM") || upper == QLatin1String("COUNT")) && pos_ < s_.size()
            && s_[pos_] == QLatin1Char('(')) {
            ++pos_;
            auto n = std::make_shared<Node>();
            if (upper == QLatin1String("SUM")) {
                n->kind = NodeKind::Sum;
                n->a = additive();
            } else {
                n->kind = NodeKind::Count;
                // COUNT takes a bare or double-quoted dataset name, not an expression; COUNT()
                // leaves text empty and so counts the band's dataset.
                n->text = name();
                if (n->text.isEmpty() && accept(QLatin1Char('"')))
                    n->text = quoted(QLatin1Char('"'));
            }
            if (!accept(QLatin1Char(')')))
                fail(QStringLiteral("缺少 \")\""));
            return n;
        }
        // A bare COUNT without parentheses also counts the band's dataset.
        if (upper == QLatin1String("COUNT")) {
            auto n = std::make_shared<Node>();
            n->kind = NodeKind::Count;
            return n;
        }
        // A dot after the name makes it dataset.field; the field may be double-quoted to allow any
        // characters, as in a."Unit Price".
        if (pos_ < s_.size() && s_[pos_] == QLatin1Char('.')) {
            ++pos_;
            skip();
            auto n = std::make_shared<Node>();
            n->kind = NodeKind::Field;
            n->text = id;
            if (pos_ < s_.size() && s_[pos_] == QLatin1Char('"')) {
                ++pos_;
                n->field = quoted(QLatin1Char('"'));
            } else {
                n->field = name();
            }
            if (n->field.isEmpty())
                fail(QStringLiteral("缺少字段名"));
            return n;
        }
        auto n = std::make_shared<Node>();
        n->kind = NodeKind::Name;
        n->text = id;
        return n;
    }
};

// Bool counts here, so numberLike lets a bool take part in numeric addition.
bool isNumeric(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Double: case QMetaType::Float: case QMetaType::Long: case QMetaType::ULong:
    case QMetaType::Short: case QMetaType::UShort: case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

// A value that arithmetic may treat as a number: a number, a numeric text, or nothing at all.
bool numberLike(const QVariant &v)
{
    // Invalid and null values count as numbers so that an empty field adds as 0 instead of turning
    // the sum into text.
    if (!v.isValid() || v.isNull() || isNumeric(v))
        return true;
    if (v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QByteArray) {
        const QString s = v.toString().trimmed();
        bool ok = false;
        s.toDouble(&ok);
        // Blank text counts too: " 12 " and "" are number-like, "12a" is not.
        return s.isEmpty() || ok;
    }
    return false;
}

QString plainText(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return {};
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = v.toDouble();
        // Whole doubles below 1e15 print without a decimal part (3.0 gives "3"); others use 15
        // significant digits, so 0.1+0.2 prints "0.3".
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 1e15)
            return QString::number(qint64(d));
        return QString::number(d, 'g', 15);
    }
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QTime:
        return v.toTime().toString(QStringLiteral("hh:mm:ss"));
    case QMetaType::QDateTime:
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    default:
        return v.toString();
    }
}

// Gathers the dataset names of Field nodes in tree order, keeping the first spelling and comparing
// without case.
void collectDatasets(const Node *n, QStringList &out)
{
    if (!n)
        return;
    if (n->kind == NodeKind::Field && !out.contains(n->text, Qt::CaseInsensitive))
        out << n->text;
    collectDatasets(n->a.get(), out);
    collectDatasets(n->b.get(), out);
}

QVariant eval(const Node *n, Scope &s)
{
    switch (n->kind) {
    case NodeKind::Number:
        return n->number;
    case NodeKind::String:
        return n->text;
    case NodeKind::Field:
        return s.field(n->text, n->field);
    case NodeKind::Name: {
        bool found = false;
        // A variable the window set shadows the built-in names below, including PAGE# and DATE.
        const QVariant v = s.variable(n->text, &found);
        if (found)
            return v;
        const QString u = n->text.toUpper();
        if (u == QLatin1String("PAGE#"))
            return s.page();
        if (u == QLatin1String("TOTALPAGES"))
            return s.totalPages();
        if (u == QLatin1String("LINE#"))
            return s.line();
        if (u == QLatin1String("DATE"))
            return QDate::currentDate();
        if (u == QLatin1String("TIME"))
            return QTime::currentTime();
        // An unknown name gives an invalid value, which prints as nothing.
        return QVariant();
    }
    case NodeKind::Neg:
        return -toNumber(eval(n->a.get(), s));
    case NodeKind::Add: {
        const QVariant a = eval(n->a.get(), s), b = eval(n->b.get(), s);
        // Adds when both sides are number-like and concatenates their plain texts otherwise: '2'+3
        // gives 5, 'No. '+3 gives "No. 3".
        if (numberLike(a) && numberLike(b))
            return toNumber(a) + toNumber(b);
        return plainText(a) + plainText(b);
    }
    case NodeKind::Sub:
        return toNumber(eval(n->a.get(), s)) - toNumber(eval(n->b.get(), s));
    case NodeKind::Mul:
        return toNumber(eval(n->a.get(), s)) * toNumber(eval(n->b.get(), s));
    case NodeKind::Div: {
        const double b = toNumber(eval(n->b.get(), s));
        if (b == 0)
            return QVariant(); // nothing printed rather than "inf"
        return toNumber(eval(n->a.get(), s)) / b;
    }
    case NodeKind::Count: {
        // With no dataset named and no band dataset COUNT gives 0; a negative row count is clamped
        // to 0.
        const QString ds = n->text.isEmpty() ? s.bandDataset() : n->text;
        return ds.isEmpty() ? 0 : qMax(0, s.rowCount(ds));
    }
    case NodeKind::Sum: {
        QStringList used;
        collectDatasets(n->a.get(), used);
        // SUM iterates the first dataset its argument reads, else the band's dataset; in
        // SUM(a.x*b.y) only a moves while b stays on its current row.
        const QString ds = used.isEmpty() ? s.bandDataset() : used.first();
        if (ds.isEmpty())
            return 0.0;
        const int saved = s.currentRow(ds);
        const int rows = s.rowCount(ds);
        // Exact while every value is (as the grid's footer sums them); a value beyond the decimal range, or a sum
        // leaving it, makes the whole sum a double.
        double total = 0;
        std::optional<db::Decimal> exact = db::Decimal();
        for (int r = 0; r < rows; ++r) {
            s.setCurrentRow(ds, r);
            const std::optional<grid::HeldNumber> v = grid::heldNumber(eval(n->a.get(), s));
            // Values that are not numbers are skipped instead of being counted as 0.
            if (!v)
                continue;
            total += v->approx;
            // Once exact is reset it stays reset, because the test below sees it empty on every
            // later row.
            const int64_t raw = exact && v->exact ? exact->raw() + v->exact->raw() : 0;
            if (!exact || !v->exact || raw > db::Decimal::MaxRaw || raw < -db::Decimal::MaxRaw)
                exact.reset();
            else
                exact = db::Decimal::fromRaw(raw);
        }
        // Restores the row so that later fields in the same text read the row they were on.
        s.setCurrentRow(ds, saved);
        // An exact sum is returned as its decimal text, otherwise the double total.
        return exact ? QVariant(exact->toString()) : QVariant(total);
    }
    }
    return QVariant();
}

// The magnitude of a number with the given decimals, rounded half away from zero: an exact decimal from its digits,
// any other number from its double.
QString magnitudeDigits(const grid::HeldNumber &n, int decimals)
{
    if (!n.exact)
        return QString::number(std::fabs(n.approx), 'f', decimals);
    // Rounding happens only below four decimals; at four or more the stored digits are kept as
    // they are and padded.
    const db::Decimal rounded = decimals < 4 ? n.exact->round(decimals) : *n.exact;
    const uint64_t a = rounded.raw() < 0 ? uint64_t(-rounded.raw()) : uint64_t(rounded.raw());
    QString digits = QString::number(a / uint64_t(db::Decimal::Scale));
    if (decimals > 0) {
        // The remainder is zero-padded to four digits, then cut to the decimals asked for or
        // extended with zeros.
        const QString frac = QStringLiteral("%1").arg(a % uint64_t(db::Decimal::Scale), 4, 10, QLatin1Char('0'));
        digits += QLatin1Char('.')
                  + (decimals <= 4 ? frac.left(decimals) : frac + QString(decimals - 4, QLatin1Char('0')));
    }
    return digits;
}

// Worked example: 1234.5 with "￥#,##0.00" gives prefix "￥", pattern "#,##0.00", two required
// decimals and grouping; the digits "1234.50" split into "1234" and "50", grouping makes "1,234",
// so the result is "￥1,234.50".
QString formatNumber(const grid::HeldNumber &number, const QString &format)
{
    // Split the format into text before the digits, the digit pattern, and text after.
    auto isPat = [](QChar c) {
        return c == QLatin1Char('0') || c == QLatin1Char('#') || c == QLatin1Char(',') || c == QLatin1Char('.');
    };
    qsizetype start = 0;
    while (start < format.size() && !isPat(format[start]))
        ++start;
    qsizetype end = start;
    while (end < format.size() && isPat(format[end]))
        ++end;
    const QString prefix = format.left(start), pattern = format.mid(start, end - start),
                  suffix = format.mid(end);
    // A format with no digit characters is printed as it stands and the value is ignored.
    if (pattern.isEmpty())
        return format;
    const qsizetype dot = pattern.indexOf(QLatin1Char('.'));
    const QString intPart = dot < 0 ? pattern : pattern.left(dot);
    const QString fracPart = dot < 0 ? QString() : pattern.mid(dot + 1);
    const int maxDec = int(fracPart.count(QLatin1Char('0')) + fracPart.count(QLatin1Char('#')));
    const int minDec = int(fracPart.count(QLatin1Char('0')));
    const bool group = intPart.contains(QLatin1Char(','));
    const int minInt = int(intPart.count(QLatin1Char('0')));

    const QString digits = magnitudeDigits(number, maxDec);
    // The sign is shown only when a non-zero digit survives rounding, so -0.001 with "0.00" prints
    // "0.00", not "-0.00".
    const bool negative = number.approx < 0 && digits.contains(QRegularExpression(QStringLiteral("[1-9]")));
    QString ip = digits, fp;
    if (const qsizetype d = digits.indexOf(QLatin1Char('.')); d >= 0) {
        ip = digits.left(d);
        fp = digits.mid(d + 1);
    }
    // Optional # decimals drop trailing zeros: 2.50 with "0.##" becomes "2.5", and 3.00 becomes
    // "3".
    while (fp.size() > minDec && fp.endsWith(QLatin1Char('0')))
        fp.chop(1);
    // With no 0 in the integer pattern a zero integer part is dropped, so 0.5 with "#.##" prints
    // ".5"; a result left empty falls back to "0" below.
    if (ip == QLatin1String("0") && minInt == 0)
        ip.clear();
    while (ip.size() < minInt)
        ip.prepend(QLatin1Char('0'));
    if (group)
        for (qsizetype i = ip.size() - 3; i > 0; i -= 3)
            ip.insert(i, QLatin1Char(','));
    QString out = ip;
    if (!fp.isEmpty())
        out += QLatin1Char('.') + fp;
    if (out.isEmpty())
        out = QStringLiteral("0");
    return prefix + (negative ? QStringLiteral("-") : QString()) + out + suffix;
}

} // namespace

double toNumber(const QVariant &value, bool *ok)
{
    // Anything heldNumber cannot read as a number gives 0.
    const std::optional<grid::HeldNumber> n = grid::heldNumber(value);
    if (ok)
        *ok = n.has_value();
    return n ? n->approx : 0;
}

QString formatValue(const QVariant &value, const QString &format)
{
    // An empty format uses plainText, so doubles print without needless decimals.
    if (format.isEmpty())
        return plainText(value);
    if (!value.isValid() || value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::QDate:
        return value.toDate().toString(format);
    case QMetaType::QTime:
        return value.toTime().toString(format);
    case QMetaType::QDateTime:
        return value.toDateTime().toString(format);
    default:
        break;
    }
    const std::optional<grid::HeldNumber> number = grid::heldNumber(value);
    // A format is numeric only if it holds 0 or #; a date format such as yyyy-MM-dd given to a
    // number falls through to plainText.
    const bool numberFormat = format.contains(QLatin1Char('0')) || format.contains(QLatin1Char('#'));
    if (number && numberFormat)
        return formatNumber(*number, format);
    // Text that is not a number and gets a date format is tried as a date-time first, then as a
    // date alone; failing both, it prints as it is.
    if (!number && value.typeId() == QMetaType::QString && !numberFormat) {
        // A date held as text ("2024-03-05" or "2024-03-05 10:20:30") takes a date format.
        const QString s = value.toString().trimmed();
        QDateTime dt = QDateTime::fromString(s, Qt::ISODate);
        if (!dt.isValid())
            dt = QDateTime::fromString(s, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        if (dt.isValid())
            return dt.toString(format);
        const QDate dd = QDate::fromString(s, Qt::ISODate);
        if (dd.isValid())
            return dd.toString(format);
    }
    return plainText(value);
}

Expression::Expression(const QString &source) : source_(source)
{
    // A parse error leaves root_ empty; evaluate then gives an invalid value and datasets an empty
    // list.
    try {
        Parser p(source_);
        root_ = p.parse();
    } catch (const ParseError &e) {
        error_ = QString::fromStdString(e.what());
        root_.reset();
    }
}

QVariant Expression::evaluate(Scope &scope) const
{
    return root_ ? eval(root_.get(), scope) : QVariant();
}

QStringList Expression::datasets() const
{
    QStringList out;
    collectDatasets(root_.get(), out);
    return out;
}

TextTemplate::TextTemplate(const QString &text)
{
    QString literal;
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text[i];
        if (c == QLatin1Char('[')) {
            // A doubled [ stands for one literal [ and opens no expression.
            if (i + 1 < text.size() && text[i + 1] == QLatin1Char('[')) {
                literal += QLatin1Char('[');
                i += 2;
                continue;
            }
            // Find the matching ], skipping quoted parts.
            qsizetype j = i + 1;
            QChar quote;
            int depth = 0;
            // Brackets inside quotes do not count and nested [ ] pairs are balanced, so [x+'[a]']
            // closes at its last ].
            for (; j < text.size(); ++j) {
                const QChar d = text[j];
                if (!quote.isNull()) {
                    if (d == quote)
                        quote = QChar();
                } else if (d == QLatin1Char('\'') || d == QLatin1Char('"')) {
                    quote = d;
                } else if (d == QLatin1Char('[')) {
                    ++depth;
                } else if (d == QLatin1Char(']')) {
                    if (depth == 0)
                        break;
                    --depth;
                }
            }
            if (j >= text.size()) { // no closing bracket: the rest is plain text
                literal += text.mid(i);
                break;
            }
            // Pending literal text is flushed first so the parts keep the order of the text.
            if (!literal.isEmpty()) {
                parts_.append(Part{literal, false, {}, {}});
                literal.clear();
            }
            QString inner = text.mid(i + 1, j - i - 1);
            QString format;
            // The format follows the last | outside quotes.
            QChar q;
            qsizetype bar = -1;
            for (qsizetype k = 0; k < inner.size(); ++k) {
                const QChar d = inner[k];
                if (!q.isNull()) {
                    if (d == q)
                        q = QChar();
                } else if (d == QLatin1Char('\'') || d == QLatin1Char('"')) {
                    q = d;
                } else if (d == QLatin1Char('|')) {
                    // "[a.x|0.00]" gives the expression "a.x" and the format "0.00"; a bar inside
                    // quotes, as in 'a|b', is not a separator.
                    bar = k;
                }
            }
            if (bar >= 0) {
                format = inner.mid(bar + 1).trimmed();
                inner = inner.left(bar);
            }
            Part p;
            p.isExpression = true;
            p.expr = Expression(inner);
            p.format = format;
            p.literal = text.mid(i, j - i + 1); // shown as it stands when the expression is wrong
            parts_.append(p);
            i = j + 1;
            continue;
        }
        literal += c;
        ++i;
    }
    if (!literal.isEmpty())
        parts_.append(Part{literal, false, {}, {}});
}

QString TextTemplate::evaluate(Scope &scope, const QString &defaultFormat, bool *holdsFigure) const
{
    QString out;
    if (holdsFigure)
        *holdsFigure = false;
    for (const Part &p : parts_) {
        // Literal parts and expressions that failed to parse both print their literal text.
        if (!p.isExpression || !p.expr.isValid()) {
            out += p.literal;
            continue;
        }
        const QVariant value = p.expr.evaluate(scope);
        // The part's own format wins over the default format.
        const QString text = formatValue(value, p.format.isEmpty() ? defaultFormat : p.format);
        // A blank result never marks the text as a figure.
        if (holdsFigure && !text.trimmed().isEmpty()) {
            const int type = value.typeId();
            *holdsFigure = *holdsFigure || type == QMetaType::QDate || type == QMetaType::QTime
                           || type == QMetaType::QDateTime || grid::heldNumber(value) || grid::isFigure(text);
        }
        out += text;
    }
    // A figure written into the template itself (a grid's footer printed as a report) is one too.
    if (holdsFigure && !*holdsFigure)
        *holdsFigure = grid::isFigure(out);
    return out;
}

bool TextTemplate::isConstant() const
{
    // Any bracketed part, even one that failed to parse, makes the text non-constant.
    for (const Part &p : parts_)
        if (p.isExpression)
            return false;
    return true;
}

} // namespace report
