/*
 * Reads and writes report templates as XML. parse walks a <report> stream element by element into
 * a Template made of a page, an optional sheet, and bands that hold text, line, rect, image and
 * barcode objects; serialize writes the same tree back. Reader holds the current element's
 * attributes and converts them with defaults, keeping only the first error together with its line
 * number. serialize leaves out many attributes that equal parse's defaults, so those read back to
 * the same values. The paper-size and band-name tables serve both reading and writing.
 */
#include "platform/report/template.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <optional>

namespace report {

namespace {

struct NamedSize {
    const char *name;
    double w, h;
};
// Named paper sizes in mm, portrait (width less than height). parse normalises a size name to this
// spelling, and sizeMm looks sizes up here.
const NamedSize kSizes[] = {{"A3", 297, 420}, {"A4", 210, 297}, {"A5", 148, 210}, {"B5", 176, 250},
                            {"Letter", 215.9, 279.4}};

// One table serves both directions: bandTypeFromName reads names ignoring case, and bandTypeName
// writes them.
const std::pair<BandType, const char *> kBandNames[] = {
    {BandType::ReportTitle, "reportTitle"},   {BandType::PageHeader, "pageHeader"},
    {BandType::MasterHeader, "masterHeader"}, {BandType::MasterData, "masterData"},
    {BandType::DetailData, "detailData"},     {BandType::MasterFooter, "masterFooter"},
    {BandType::ReportSummary, "reportSummary"}, {BandType::PageFooter, "pageFooter"},
    {BandType::PageSubtotal, "pageSubtotal"}};

std::optional<BandType> bandTypeFromName(const QString &s)
{
    for (const auto &[t, n] : kBandNames)
        if (s.compare(QLatin1String(n), Qt::CaseInsensitive) == 0)
            return t;
    return std::nullopt;
}

// Ten significant digits keep values such as 12.3456789 intact, where QString::number's default of
// six would cut it to 12.3457.
QString num(double v)
{
    return QString::number(v, 'g', 10);
}

// Converts the attributes in a, which parse sets before each start element, and records problems
// in error. Converters still return a value on failure; the loop in parse stops once error is set.
class Reader {
public:
    explicit Reader(QXmlStreamReader &x) : x_(x) {}
    QXmlStreamAttributes a;
    QString error;

    bool has(const char *n) const { return a.hasAttribute(QLatin1String(n)); }
    QString str(const char *n, const QString &def = {}) const
    {
        return has(n) ? a.value(QLatin1String(n)).toString() : def;
    }
    double number(const char *n, double def)
    {
        if (!has(n))
            return def;
        bool ok = false;
        const double v = a.value(QLatin1String(n)).toString().trimmed().toDouble(&ok);
        if (!ok)
            fail(QStringLiteral("属性 %1 不是数字：\"%2\"").arg(QLatin1String(n), a.value(QLatin1String(n))));
        return v;
    }
    // Accepts counts from 1 to 1000 and checks the default the same way. Fractions are truncated,
    // so "2.7" gives 2.
    int integer(const char *n, int def)
    {
        const double v = number(n, def);
        if (v < 1 || v > 1000)
            fail(QStringLiteral("属性 %1 超出范围").arg(QLatin1String(n)));
        return int(v);
    }
    // Accepts true/false, 1/0 and yes/no in any case and with surrounding spaces. Anything else
    // records an error and returns def.
    bool boolean(const char *n, bool def)
    {
        if (!has(n))
            return def;
        const QString v = a.value(QLatin1String(n)).toString().trimmed().toLower();
        if (v == QLatin1String("true") || v == QLatin1String("1") || v == QLatin1String("yes"))
            return true;
        if (v == QLatin1String("false") || v == QLatin1String("0") || v == QLatin1String("no"))
            return false;
        fail(QStringLiteral("属性 %1 应为 true 或 false").arg(QLatin1String(n)));
        return def;
    }
    // Takes any string QColor accepts, such as a colour name or #rrggbb.
    QColor color(const char *n, const QColor &def)
    {
        if (!has(n))
            return def;
        QColor c(a.value(QLatin1String(n)).toString().trimmed());
        if (!c.isValid())
            fail(QStringLiteral("属性 %1 不是颜色").arg(QLatin1String(n)));
        return c;
    }
    // Keeps only the first failure, prefixed with the line the XML reader stands on, so the
    // message points to the element that caused it.
    void fail(const QString &msg)
    {
        if (error.isEmpty())
            error = QStringLiteral("第 %1 行：%2").arg(x_.lineNumber()).arg(msg);
    }

    // Reads the paper attributes of <page> or <sheet>. Example: size="a4" is accepted and stored
    // as "A4". size="custom" requires both width and height. Giving only a width, or a negative
    // value, is an error. Orientation is compared exactly, so only lowercase "landscape" or
    // "portrait" passes.
    Paper paper()
    {
        Paper p;
        p.size = str("size", QStringLiteral("A4"));
        bool known = p.size.compare(QLatin1String("custom"), Qt::CaseInsensitive) == 0;
        for (const auto &s : kSizes)
            if (p.size.compare(QLatin1String(s.name), Qt::CaseInsensitive) == 0) {
                p.size = QLatin1String(s.name);
                known = true;
            }
        if (!known)
            fail(QStringLiteral("未知的纸张 \"%1\"").arg(p.size));
        p.width = number("width", 0);
        p.height = number("height", 0);
        if (p.width < 0 || p.height < 0 || (p.width > 0) != (p.height > 0))
            fail(QStringLiteral("纸张宽度和高度须同时给出且大于 0"));
        if (p.size.compare(QLatin1String("custom"), Qt::CaseInsensitive) == 0 && p.width <= 0)
            fail(QStringLiteral("自定义纸张须给出宽度和高度"));
        const QString o = str("orientation", QStringLiteral("portrait"));
        if (o == QLatin1String("landscape"))
            p.landscape = true;
        else if (o != QLatin1String("portrait"))
            fail(QStringLiteral("未知的方向 \"%1\"").arg(o));
        return p;
    }

private:
    QXmlStreamReader &x_;
};

// Writes only what parse would not assume. size is left out just for A4 with explicit dimensions,
// since parse defaults to A4, and orientation is written only when landscape.
void writePaper(QXmlStreamWriter &w, const Paper &p)
{
    if (p.size != QLatin1String("A4") || p.width <= 0)
        w.writeAttribute(QStringLiteral("size"), p.size);
    if (p.width > 0) {
        w.writeAttribute(QStringLiteral("width"), num(p.width));
        w.writeAttribute(QStringLiteral("height"), num(p.height));
    }
    if (p.landscape)
        w.writeAttribute(QStringLiteral("orientation"), QStringLiteral("landscape"));
}

// Frame bits in the form parse reads them: 0 is "none" and all four bits are "all". Otherwise the
// set sides are listed in the order left, top, right, bottom, so left plus bottom gives
// "left,bottom".
QString frameText(int f)
{
    if (f == 0)
        return QStringLiteral("none");
    if (f == FrameAll)
        return QStringLiteral("all");
    QStringList parts;
    if (f & FrameLeft)
        parts << QStringLiteral("left");
    if (f & FrameTop)
        parts << QStringLiteral("top");
    if (f & FrameRight)
        parts << QStringLiteral("right");
    if (f & FrameBottom)
        parts << QStringLiteral("bottom");
    return parts.join(QLatin1Char(','));
}

} // namespace

// An explicit width and height win over the name, and an unknown name falls back to 210 × 297.
// Landscape swaps only a size that is taller than wide: A4 landscape gives 297 × 210, while a
// custom 300 × 100 stays as it is.
QSizeF Paper::sizeMm() const
{
    QSizeF s(210, 297);
    if (width > 0 && height > 0)
        s = QSizeF(width, height);
    else
        for (const auto &n : kSizes)
            if (size.compare(QLatin1String(n.name), Qt::CaseInsensitive) == 0)
                s = QSizeF(n.w, n.h);
    if (landscape && s.width() < s.height())
        s.transpose();
    return s;
}

QString bandTypeName(BandType t)
{
    for (const auto &[bt, n] : kBandNames)
        if (bt == t)
            return QLatin1String(n);
    // A type missing from the table gives an empty name.
    return {};
}

QString bandTypeCaption(BandType t)
{
    switch (t) {
    case BandType::ReportTitle: return QStringLiteral("报表标题");
    case BandType::PageHeader: return QStringLiteral("页眉");
    case BandType::MasterHeader: return QStringLiteral("主项头");
    case BandType::MasterData: return QStringLiteral("主项数据");
    case BandType::DetailData: return QStringLiteral("子项数据");
    case BandType::MasterFooter: return QStringLiteral("主项脚");
    case BandType::ReportSummary: return QStringLiteral("报表合计");
    case BandType::PageFooter: return QStringLiteral("页脚");
    case BandType::PageSubtotal: return QStringLiteral("页小计");
    }
    return {};
}

QString barcodeTypeName(BarcodeType t)
{
    switch (t) {
    case BarcodeType::Ean13: return QStringLiteral("ean13");
    case BarcodeType::Code128: return QStringLiteral("code128");
    case BarcodeType::Code39: return QStringLiteral("code39");
    }
    return {};
}

// Builds into a local Template and assigns *this only when no error occurred. A failed parse
// therefore leaves the template unchanged and puts the first message in error. The loop stops at
// the first recorded error.
bool Template::parse(const QByteArray &xml, QString *error)
{
    QXmlStreamReader x(xml);
    Reader r(x);
    Template t;
    // The result then holds only the bands read from the input.
    t.bands.clear();
    bool sawReport = false;
    // band points at the band being filled, and inPage tracks an open <page>. Both are cleared by
    // their end elements, which is how nesting is checked below.
    Band *band = nullptr;
    bool inPage = false;

    while (!x.atEnd() && r.error.isEmpty()) {
        const auto tok = x.readNext();
        if (tok == QXmlStreamReader::EndElement) {
            if (x.name() == QLatin1String("band"))
                band = nullptr;
            else if (x.name() == QLatin1String("page"))
                inPage = false;
            continue;
        }
        if (tok != QXmlStreamReader::StartElement)
            continue;
        r.a = x.attributes();
        const auto name = x.name();
        // The first start element must be <report>; its attributes, version included, are not
        // read.
        if (!sawReport) {
            if (name != QLatin1String("report")) {
                r.fail(QStringLiteral("不是报表模板（根元素应为 <report>）"));
                break;
            }
            sawReport = true;
            continue;
        }
        // <page> is read only outside a band, and its margins default to 10 mm each.
        if (name == QLatin1String("page") && !band) {
            t.page.paper = r.paper();
            t.page.left = r.number("left", 10);
            t.page.top = r.number("top", 10);
            t.page.right = r.number("right", 10);
            t.page.bottom = r.number("bottom", 10);
            inPage = true;
        } else if (name == QLatin1String("sheet") && inPage) {
            Sheet &s = t.page.sheet;
            s.enabled = true;
            s.paper = r.paper();
            s.columns = r.integer("columns", 1);
            s.rows = r.integer("rows", 1);
            s.left = r.number("left", 0);
            s.top = r.number("top", 0);
            s.columnGap = r.number("columnGap", 0);
            s.rowGap = r.number("rowGap", 0);
        } else if (name == QLatin1String("band") && !band) {
            Band b;
            const auto type = bandTypeFromName(r.str("type"));
            if (!type) {
                r.fail(QStringLiteral("未知的区域类型 \"%1\"").arg(r.str("type")));
                break;
            }
            b.type = *type;
            b.height = r.number("height", 10);
            if (b.height < 0)
                r.fail(QStringLiteral("区域高度不能为负"));
            b.dataset = r.str("dataset");
            b.masterKey = r.str("masterKey");
            b.detailKey = r.str("detailKey");
            // Data bands must name a dataset; bands of other types may leave it empty.
            if ((b.type == BandType::MasterData || b.type == BandType::DetailData) && b.dataset.isEmpty())
                r.fail(QStringLiteral("数据区域须指定 dataset"));
            t.bands.append(b);
            // A pointer into t.bands. It stays valid because the next append can only happen after
            // this band's end element has cleared it.
            band = &t.bands.last();
        } else if (band) {
            Object o;
            if (name == QLatin1String("text"))
                o.kind = ObjectKind::Text;
            else if (name == QLatin1String("line"))
                o.kind = ObjectKind::Line;
            else if (name == QLatin1String("rect"))
                o.kind = ObjectKind::Rect;
            else if (name == QLatin1String("image"))
                o.kind = ObjectKind::Image;
            else if (name == QLatin1String("barcode"))
                o.kind = ObjectKind::Barcode;
            else {
                r.fail(QStringLiteral("未知的对象 <%1>").arg(name));
                break;
            }
            o.name = r.str("name");
            o.x = r.number("x", 0);
            o.y = r.number("y", 0);
            // Lines default to zero size; other objects default to 20 × 6.
            o.width = r.number("width", o.kind == ObjectKind::Line ? 0 : 20);
            o.height = r.number("height", o.kind == ObjectKind::Line ? 0 : 6);
            o.color = r.color("color", Qt::black);
            switch (o.kind) {
            case ObjectKind::Text: {
                // A missing font attribute keeps Object's default font.
                o.font = r.str("font", o.font);
                o.size = r.number("size", 10);
                if (o.size <= 0)
                    r.fail(QStringLiteral("字号须大于 0"));
                o.bold = r.boolean("bold", false);
                o.italic = r.boolean("italic", false);
                o.underline = r.boolean("underline", false);
                const QString al = r.str("align", QStringLiteral("left"));
                // Alignment values are compared case-sensitively; left and middle are the
                // defaults.
                if (al == QLatin1String("left")) o.align = HAlign::Left;
                else if (al == QLatin1String("center")) o.align = HAlign::Center;
                else if (al == QLatin1String("right")) o.align = HAlign::Right;
                else r.fail(QStringLiteral("未知的对齐 \"%1\"").arg(al));
                const QString va = r.str("valign", QStringLiteral("middle"));
                if (va == QLatin1String("top")) o.valign = VAlign::Top;
                else if (va == QLatin1String("middle")) o.valign = VAlign::Middle;
                else if (va == QLatin1String("bottom")) o.valign = VAlign::Bottom;
                else r.fail(QStringLiteral("未知的垂直对齐 \"%1\"").arg(va));
                // The frame is "none", "all" or a comma list of sides. For example " left , top "
                // sets FrameLeft and FrameTop, and an empty value means none.
                const QString fr = r.str("frame", QStringLiteral("none")).trimmed();
                o.frame = 0;
                if (fr == QLatin1String("all"))
                    o.frame = FrameAll;
                else if (fr != QLatin1String("none") && !fr.isEmpty())
                    for (const QString &p : fr.split(QLatin1Char(','))) {
                        const QString s = p.trimmed();
                        if (s == QLatin1String("left")) o.frame |= FrameLeft;
                        else if (s == QLatin1String("top")) o.frame |= FrameTop;
                        else if (s == QLatin1String("right")) o.frame |= FrameRight;
                        else if (s == QLatin1String("bottom")) o.frame |= FrameBottom;
                        else r.fail(QStringLiteral("未知的边框 \"%1\"").arg(s));
                    }
                o.frameWidth = r.number("frameWidth", 0.2);
                o.wrap = r.boolean("wrap", false);
                o.shrink = r.boolean("shrink", false);
                o.format = r.str("format");
                // Reads the text content and moves past the closing tag, so the loop never sees
                // </text>. A child element inside the text makes the XML reader fail, and that is
                // reported after the loop.
                o.text = x.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
                break;
            }
            case ObjectKind::Line:
            case ObjectKind::Rect:
                o.lineWidth = r.number("lineWidth", 0.2);
                o.fill = r.color("fill", QColor());
                break;
            case ObjectKind::Image:
                o.file = r.str("file");
                o.keepAspect = r.boolean("keepAspect", true);
                o.print = r.boolean("print", true);
                break;
            case ObjectKind::Barcode: {
                // The barcode type is matched in any case, with code128 as the default.
                const QString ty = r.str("type", QStringLiteral("code128")).toLower();
                if (ty == QLatin1String("ean13")) o.barcode = BarcodeType::Ean13;
                else if (ty == QLatin1String("code128")) o.barcode = BarcodeType::Code128;
                else if (ty == QLatin1String("code39")) o.barcode = BarcodeType::Code39;
                else r.fail(QStringLiteral("未知的条码类型 \"%1\"").arg(ty));
                o.data = r.str("data");
                o.showText = r.boolean("showText", true);
                break;
            }
            }
            // Only lines may have a negative width or height.
            if (o.kind != ObjectKind::Line && (o.width < 0 || o.height < 0))
                r.fail(QStringLiteral("对象的宽度和高度不能为负"));
            band->objects.append(o);
        } else {
            // Any other element outside a band, or any element inside <page> other than <sheet>,
            // is rejected.
            r.fail(QStringLiteral("未知的元素 <%1>").arg(name));
        }
    }
    // Input with no start element at all still gets the not-a-template message.
    if (r.error.isEmpty() && !sawReport)
        r.error = QStringLiteral("不是报表模板（根元素应为 <report>）");
    // Errors from the XML reader itself, such as bad syntax, truncated input or elements inside
    // text, are reported only when no error of parse's own came first.
    if (r.error.isEmpty() && x.hasError())
        r.error = QStringLiteral("第 %1 行：%2").arg(x.lineNumber()).arg(x.errorString());
    if (!r.error.isEmpty()) {
        if (error)
            *error = r.error;
        return false;
    }
    *this = t;
    return true;
}

QByteArray Template::serialize() const
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.setAutoFormatting(true);
    w.setAutoFormattingIndent(2);
    w.writeStartDocument();
    w.writeStartElement(QStringLiteral("report"));
    // version is written but parse never checks it.
    w.writeAttribute(QStringLiteral("version"), QStringLiteral("1"));

    w.writeStartElement(QStringLiteral("page"));
    writePaper(w, page.paper);
    w.writeAttribute(QStringLiteral("left"), num(page.left));
    w.writeAttribute(QStringLiteral("top"), num(page.top));
    w.writeAttribute(QStringLiteral("right"), num(page.right));
    w.writeAttribute(QStringLiteral("bottom"), num(page.bottom));
    // <sheet> is written only when enabled, because its presence is what enables it on reading.
    if (page.sheet.enabled) {
        const Sheet &s = page.sheet;
        w.writeStartElement(QStringLiteral("sheet"));
        writePaper(w, s.paper);
        w.writeAttribute(QStringLiteral("columns"), QString::number(s.columns));
        w.writeAttribute(QStringLiteral("rows"), QString::number(s.rows));
        w.writeAttribute(QStringLiteral("left"), num(s.left));
        w.writeAttribute(QStringLiteral("top"), num(s.top));
        w.writeAttribute(QStringLiteral("columnGap"), num(s.columnGap));
        w.writeAttribute(QStringLiteral("rowGap"), num(s.rowGap));
        w.writeEndElement();
    }
    w.writeEndElement();

    for (const Band &b : bands) {
        w.writeStartElement(QStringLiteral("band"));
        w.writeAttribute(QStringLiteral("type"), bandTypeName(b.type));
        w.writeAttribute(QStringLiteral("height"), num(b.height));
        if (!b.dataset.isEmpty())
            w.writeAttribute(QStringLiteral("dataset"), b.dataset);
        if (!b.masterKey.isEmpty())
            w.writeAttribute(QStringLiteral("masterKey"), b.masterKey);
        if (!b.detailKey.isEmpty())
            w.writeAttribute(QStringLiteral("detailKey"), b.detailKey);
        for (const Object &o : b.objects) {
            // Indexed by the ObjectKind value, so this list must follow the enumerators' order
            // Text, Line, Rect, Image, Barcode and match the tags parse accepts.
            static const char *tags[] = {"text", "line", "rect", "image", "barcode"};
            w.writeStartElement(QLatin1String(tags[int(o.kind)]));
            if (!o.name.isEmpty())
                w.writeAttribute(QStringLiteral("name"), o.name);
            // Position and size are always written. Many attributes below are written only when
            // they differ from parse's defaults.
            w.writeAttribute(QStringLiteral("x"), num(o.x));
            w.writeAttribute(QStringLiteral("y"), num(o.y));
            w.writeAttribute(QStringLiteral("width"), num(o.width));
            w.writeAttribute(QStringLiteral("height"), num(o.height));
            if (o.color != QColor(Qt::black))
                w.writeAttribute(QStringLiteral("color"), o.color.name());
            switch (o.kind) {
            case ObjectKind::Text:
                // The font is written only when it differs from this literal; a missing font reads
                // back as Object's default font.
                if (o.font != QLatin1String("宋体"))
                    w.writeAttribute(QStringLiteral("font"), o.font);
                if (o.size != 10)
                    w.writeAttribute(QStringLiteral("size"), num(o.size));
                if (o.bold) w.writeAttribute(QStringLiteral("bold"), QStringLiteral("true"));
                if (o.italic) w.writeAttribute(QStringLiteral("italic"), QStringLiteral("true"));
                if (o.underline) w.writeAttribute(QStringLiteral("underline"), QStringLiteral("true"));
                if (o.align == HAlign::Center) w.writeAttribute(QStringLiteral("align"), QStringLiteral("center"));
                if (o.align == HAlign::Right) w.writeAttribute(QStringLiteral("align"), QStringLiteral("right"));
                if (o.valign == VAlign::Top) w.writeAttribute(QStringLiteral("valign"), QStringLiteral("top"));
                if (o.valign == VAlign::Bottom) w.writeAttribute(QStringLiteral("valign"), QStringLiteral("bottom"));
                if (o.frame)
                    w.writeAttribute(QStringLiteral("frame"), frameText(o.frame));
                if (o.frameWidth != 0.2)
                    w.writeAttribute(QStringLiteral("frameWidth"), num(o.frameWidth));
                if (o.wrap) w.writeAttribute(QStringLiteral("wrap"), QStringLiteral("true"));
                if (o.shrink) w.writeAttribute(QStringLiteral("shrink"), QStringLiteral("true"));
                if (!o.format.isEmpty())
                    w.writeAttribute(QStringLiteral("format"), o.format);
                // Text goes out as character data escaped by the writer, and comes back through
                // readElementText.
                w.writeCharacters(o.text);
                break;
            case ObjectKind::Line:
            case ObjectKind::Rect:
                if (o.lineWidth != 0.2)
                    w.writeAttribute(QStringLiteral("lineWidth"), num(o.lineWidth));
                if (o.fill.isValid())
                    w.writeAttribute(QStringLiteral("fill"), o.fill.name());
                break;
            case ObjectKind::Image:
                // file, type and data are always written, even when empty.
                w.writeAttribute(QStringLiteral("file"), o.file);
                if (!o.keepAspect) w.writeAttribute(QStringLiteral("keepAspect"), QStringLiteral("false"));
                if (!o.print) w.writeAttribute(QStringLiteral("print"), QStringLiteral("false"));
                break;
            case ObjectKind::Barcode:
                w.writeAttribute(QStringLiteral("type"), barcodeTypeName(o.barcode));
                w.writeAttribute(QStringLiteral("data"), o.data);
                if (!o.showText) w.writeAttribute(QStringLiteral("showText"), QStringLiteral("false"));
                break;
            }
            w.writeEndElement();
        }
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

// A starter template: a 15 mm title band, an empty 6 mm data band on frDBDataSet1, and an empty 10
// mm summary band. The title band holds a bold, centred text of size 16 with the [var_bt]
// placeholder, 190 mm wide, which is A4's 210 mm less 10 mm on each side.
Template Template::blank()
{
    Template t;
    Band title;
    title.type = BandType::ReportTitle;
    title.height = 15;
    Object o;
    o.x = 0; o.y = 0; o.width = 190; o.height = 10; o.size = 16; o.bold = true; o.align = HAlign::Center;
    o.text = QStringLiteral("[var_bt]");
    title.objects << o;
    Band data;
    data.type = BandType::MasterData;
    data.height = 6;
    data.dataset = QStringLiteral("frDBDataSet1");
    Band summary;
    summary.type = BandType::ReportSummary;
    summary.height = 10;
    t.bands << title << data << summary;
    return t;
}

} // namespace report
