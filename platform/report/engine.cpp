/*
 * Lays out a report template's bands onto pages from the bound datasets and variables, then
 * paints, renders, prints or writes those pages as PDF. Document::Impl holds the layout and is
 * also the Scope that text templates are evaluated against. layout() runs once, in the
 * constructor, and records for each page every placed band with the dataset rows current at that
 * moment. paintPage() later replays each placement, loading that evaluation state before each
 * object's text is evaluated. All painting is in hundredths of a millimetre, so paintSheet scales
 * the painter by dots-per-mm / U first, and an enabled sheet arranges several pages on one paper
 * in a grid.
 */
#include "platform/report/engine.h"
#include "platform/sys/file_write.h"
#include "platform/report/barcode.h"
#include "platform/grid/datagrid.h"
#include "platform/sys/sys.h"

#include <QBuffer>
#include <QDir>
#include <QSaveFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QTextOption>

namespace report {

namespace {

// Painting works in hundredths of a millimetre, so fonts can be given whole pixel sizes precisely.
constexpr double U = 100.0;
// Millimetres per typographic point (1/72 inch), about 0.3528.
constexpr double kPointMm = 25.4 / 72.0;

QFont makeFont(const Object &o, double pointSize)
{
    QFont f;
    // The object's own family is tried first, with a second family as a fallback for glyphs it
    // lacks.
    f.setFamilies({o.font, QStringLiteral("WenQuanYi Micro Hei")});
    // Points become hundredths of a mm, rounded: a 10 pt font gives 10 × 0.3528 × 100 + 0.5, so
    // 353 pixels in the scaled painter; qMax keeps a tiny size at one pixel or more.
    f.setPixelSize(qMax(1, int(pointSize * kPointMm * U + 0.5)));
    f.setBold(o.bold);
    f.setItalic(o.italic);
    f.setUnderline(o.underline);
    f.setStyleStrategy(QFont::PreferOutline);
    return f;
}

// Builds the alignment and wrap flags from the object, so that measuring with boundingRect and
// drawing with drawText use the same bits.
int textFlags(const Object &o)
{
    int f = 0;
    switch (o.align) {
    case HAlign::Left: f |= Qt::AlignLeft; break;
    case HAlign::Center: f |= Qt::AlignHCenter; break;
    case HAlign::Right: f |= Qt::AlignRight; break;
    }
    switch (o.valign) {
    case VAlign::Top: f |= Qt::AlignTop; break;
    case VAlign::Middle: f |= Qt::AlignVCenter; break;
    case VAlign::Bottom: f |= Qt::AlignBottom; break;
    }
    if (o.wrap)
        f |= Qt::TextWordWrap;
    return f;
}

// One cache for the whole process, keyed by resolved path; this code only adds entries, so an
// image changed on disk keeps the version loaded first.
QHash<QString, QImage> &imageCache()
{
    static QHash<QString, QImage> cache;
    return cache;
}

QImage loadImage(const QString &file, const QString &dir)
{
    if (file.isEmpty())
        return {};
    // A relative name resolves against the template's directory, so the same name under two
    // directories is cached twice.
    const QString path = QFileInfo(file).isAbsolute() ? file : QDir(dir).filePath(file);
    auto &cache = imageCache();
    auto it = cache.find(path);
    // A file that fails to load is cached as a null image as well, so it is not read again on
    // every paint.
    if (it == cache.end())
        it = cache.insert(path, QImage(path));
    return *it;
}

// Paints one object whose box (hundredths of a mm) is given; text is already evaluated, and `figure` tells whether
// it holds a figure.
void paintObject(QPainter &p, const Object &o, const QRectF &box, const QString &text, const QString &dir,
                 bool design, bool figure = false)
{
    // `design` is true on the designer canvas: missing images get a dashed placeholder there, and
    // text that does not fit is never cut.
    switch (o.kind) {
    case ObjectKind::Text: {
        if (o.frame) {
            // frameWidth is in mm and is scaled by U; square caps let adjoining sides meet at the
            // corners.
            p.setPen(QPen(Qt::black, o.frameWidth * U, Qt::SolidLine, Qt::SquareCap));
            if (o.frame & FrameLeft) p.drawLine(box.topLeft(), box.bottomLeft());
            if (o.frame & FrameTop) p.drawLine(box.topLeft(), box.topRight());
            if (o.frame & FrameRight) p.drawLine(box.topRight(), box.bottomRight());
            if (o.frame & FrameBottom) p.drawLine(box.bottomLeft(), box.bottomRight());
        }
        // Empty text still draws its frame.
        if (text.isEmpty())
            break;
        // 0.8 mm of padding on the left and right only; the text keeps the box's full height.
        const double pad = 0.8 * U;
        const QRectF inner = box.adjusted(pad, 0, -pad, 0);
        const int flags = textFlags(o);
        double size = o.size;
        QFont f = makeFont(o, size);
        bool fits = false; // known to fit
        // Each step cuts the size by 7%, for at most 40 steps and stopping once it is 3 pt or
        // less: 12 → 11.16 → 10.38 pt, and so on. The box is measured 1e7 tall so that the height
        // is not clipped, and a 0.5 tolerance is allowed; if the limits end the loop, `fits` stays
        // false and the smallest font is kept.
        if (o.shrink) {
            for (int i = 0; i < 40 && size > 3; ++i) {
                const QRectF need = QFontMetricsF(f).boundingRect(
                    QRectF(inner.left(), inner.top(), inner.width(), 1e7), flags, text);
                fits = need.width() <= inner.width() + 0.5 && need.height() <= inner.height() + 0.5;
                if (fits)
                    break;
                size *= 0.93;
                f = makeFont(o, size);
            }
        }
        p.setFont(f);
        // On paper a figure is printed whole: its type shrinks, whatever the box's `shrink` says, to fit the box's
        // width (a wrapping box: its width and height), never clipped into another figure (",281,131.64"). Words that
        // do not fit a box that does not wrap are cut with a visible "…"; a wrapping box keeps wrapping them. The
        // painter's font is the one measured: it is already made for the device.
        QString shown = text;
        // A figure in a box that does not wrap is fitted to the width only; the font is replaced
        // only when the fitted pixel size differs.
        if (!fits && figure && !o.wrap) {
            const QFont fitted = grid::fittedFont(p.font(), text, inner.width(), p.device());
            if (fitted.pixelSize() != p.font().pixelSize())
                p.setFont(fitted);
        } else if (!fits && figure) {
            // A wrapping figure loses 7% of its pixel size per step, for at most 100 steps, until
            // both its width and its height fit; `f` carries the style settings of makeFont.
            for (int i = 0; i < 100 && p.font().pixelSize() > 1; ++i) {
                const QRectF need = QFontMetricsF(p.font()).boundingRect(
                    QRectF(inner.left(), inner.top(), inner.width(), 1e7), flags, text);
                if (need.width() <= inner.width() && need.height() <= inner.height())
                    break;
                f.setPixelSize(int(p.font().pixelSize() * 0.93));
                p.setFont(f);
            }
        } else if (!fits && !o.wrap && !design) {
            shown = grid::cutText(p.font(), text, inner.width() + 0.5, p.device());
        }
        // Width 0 gives a cosmetic pen, one device pixel wide.
        p.setPen(QPen(o.color, 0));
        p.drawText(inner, flags, shown);
        break;
    }
    case ObjectKind::Line:
        p.setPen(QPen(o.color, o.lineWidth * U, Qt::SolidLine, Qt::SquareCap));
        // The line runs from the box's top-left corner by the object's width and height, so a zero
        // height draws a horizontal line and a zero width a vertical one.
        p.drawLine(box.topLeft(), QPointF(box.left() + o.width * U, box.top() + o.height * U));
        break;
    case ObjectKind::Rect:
        // A line width of 0 means no outline, and an invalid fill colour means no fill.
        p.setPen(o.lineWidth > 0 ? QPen(o.color, o.lineWidth * U) : QPen(Qt::NoPen));
        p.setBrush(o.fill.isValid() ? QBrush(o.fill) : QBrush(Qt::NoBrush));
        p.drawRect(box);
        // The brush is reset so that later rectangles from this painter, such as image
        // placeholders, stay unfilled.
        p.setBrush(Qt::NoBrush);
        break;
    case ObjectKind::Image: {
        // An image with printing turned off shows only in the designer.
        if (!o.print && !design)
            break;
        const QImage img = loadImage(o.file, dir);
        if (img.isNull()) {
            if (design) {
                p.setPen(QPen(Qt::gray, 0, Qt::DashLine));
                p.drawRect(box);
                p.drawText(box, Qt::AlignCenter, o.file);
            }
            break;
        }
        QRectF target = box;
        // Scales the image into the box and centres it: a 200×100 image in a 50×50 mm box becomes
        // 50×25 mm, with 12.5 mm left above and below.
        if (o.keepAspect) {
            QSizeF s = img.size();
            s.scale(box.size(), Qt::KeepAspectRatio);
            target = QRectF(box.topLeft(), s);
            target.moveCenter(box.center());
        }
        p.drawImage(target, img);
        break;
    }
    case ObjectKind::Barcode:
        // `text` is the evaluated barcode data; U tells drawBarcode the painter's unit.
        drawBarcode(p, box, o.barcode, text, o.showText, U);
        break;
    }
}

// One band printed at a place of a page, with the dataset rows current at that moment.
struct Placed {
    // `band` indexes t.bands; `rows` is a copy of the current-row map taken at placement, so
    // evaluating later sees the same rows.
    int band = -1;
    double y = 0; // mm from the top of the page
    QHash<QString, int> rows;
    QString dataset;
    // The value line() returns: the 1-based position of the record among those of its band.
    int line = 0;
    // A page subtotal sees only the rows of its dataset printed on its page.
    bool pageOnly = false;
    // The dataset's row indexes printed on this page, in print order; rowCount and currentRow then
    // work in positions within this list.
    QList<int> pageRows{};
};

// A master header, data band and footer in template order, plus the detail bands that follow the
// data band; -1 marks a band that is absent.
struct Group {
    int header = -1, data = -1, footer = -1;
    QList<int> details;
};

} // namespace

// ---- Document --------------------------------------------------------------------------------------------------------

struct Document::Impl : Scope {
    // Copies taken by the constructor, so later edits to the caller's template do not change a
    // built document.
    Template t;
    DatasetMap datasets;
    VariableMap variables;
    QString dir;
    QList<QList<Placed>> pages;
    // Keyed by source text and mutable because compile() is const; objects with identical text
    // share one compiled template.
    mutable QHash<QString, TextTemplate> compiled;

    // Evaluation state
    mutable QHash<QString, int> rows;
    QString bandDs;
    int pageNo = 0;
    int lineNo = 0;
    QString rangeDs; // dataset whose rows are limited to those printed on one page ("" when none)
    QList<int> rangeRows;

    // Scope
    QVariant variable(const QString &name, bool *found) const override
    {
        // Names are lowercased before the lookup, so only lowercase keys in the maps can be found.
        auto it = variables.constFind(name.toLower());
        *found = it != variables.constEnd();
        return *found ? *it : QVariant();
    }
    bool hasDataset(const QString &name) const override { return datasets.contains(name.toLower()); }
    QVariant field(const QString &ds, const QString &f) const override
    {
        const auto it = datasets.constFind(ds.toLower());
        // An entry holding a null dataset reads as an empty value.
        if (it == datasets.constEnd() || it->isNull())
            return {};
        // A dataset that no data band walks (a bill's header, the company record) is read at its current row.
        const auto row = rows.constFind(ds.toLower());
        // With no recorded row, a currentRow of -1 is clamped to 0; an empty dataset gives an
        // empty value.
        if (row == rows.constEnd())
            return (*it)->isEmpty() ? QVariant() : (*it)->value(qMax(0, (*it)->currentRow()), f);
        return (*it)->value(*row, f);
    }
    int rowCount(const QString &ds) const override
    {
        // Inside a page-only range, the count is the number of rows printed on the page.
        if (!rangeDs.isEmpty() && ds.toLower() == rangeDs)
            return int(rangeRows.size());
        const auto it = datasets.constFind(ds.toLower());
        return it == datasets.constEnd() || it->isNull() ? 0 : (*it)->recordCount();
    }
    int currentRow(const QString &ds) const override
    {
        const int row = rows.value(ds.toLower(), -1);
        // Maps an absolute row to its position in rangeRows: with rangeRows [5,6,7], row 6 reports
        // 1; a row not printed on the page reports -1.
        return !rangeDs.isEmpty() && ds.toLower() == rangeDs && row >= 0 ? int(rangeRows.indexOf(row)) : row;
    }
    void setCurrentRow(const QString &ds, int row) override
    {
        // The inverse: with rangeRows [5,6,7], position 1 stores row 6, and a position past the
        // list stores -1.
        rows[ds.toLower()] = !rangeDs.isEmpty() && ds.toLower() == rangeDs && row >= 0 ? rangeRows.value(row, -1) : row;
    }
    QString bandDataset() const override { return bandDs; }
    int page() const override { return pageNo; }
    int totalPages() const override { return int(pages.size()); }
    int line() const override { return lineNo; }

    const TextTemplate &compile(const QString &text) const
    {
        auto it = compiled.find(text);
        if (it == compiled.end())
            it = compiled.insert(text, TextTemplate(text));
        return *it;
    }

    // Loads the evaluation state from the placement before evaluating; `page` is zero-based, while
    // page() reports it 1-based. Objects other than text and barcodes evaluate to an empty string.
    QString evaluate(const Object &o, const Placed &pl, int page, bool *holdsFigure = nullptr)
    {
        rows = pl.rows;
        bandDs = pl.dataset;
        rangeDs = pl.pageOnly ? pl.dataset : QString();
        rangeRows = pl.pageRows;
        lineNo = pl.line;
        pageNo = page + 1;
        if (o.kind == ObjectKind::Text)
            return compile(o.text).evaluate(*this, o.format, holdsFigure);
        if (o.kind == ObjectKind::Barcode)
            return compile(o.data).evaluate(*this);
        return {};
    }

    QSizeF pageSize() const { return t.page.paper.sizeMm(); }

    void layout();
    void paintPage(QPainter &p, int page, bool design);
};

void Document::Impl::layout()
{
    // Builds the pages from nothing; the constructor is the only caller shown.
    pages.clear();
    // A dataset the window has deleted since binding it prints as none.
    datasets.removeIf([](const auto &entry) { return entry.value().isNull(); });

    // Page bands are collected by type in template order, and master and detail bands are grouped
    // into Groups.
    QList<int> titles, pageHeaders, pageFooters, summaries, subtotals;
    QList<Group> groups;
    for (int i = 0; i < t.bands.size(); ++i) {
        const Band &b = t.bands[i];
        switch (b.type) {
        case BandType::ReportTitle: titles << i; break;
        case BandType::PageHeader: pageHeaders << i; break;
        case BandType::PageFooter: pageFooters << i; break;
        case BandType::PageSubtotal: subtotals << i; break;
        case BandType::ReportSummary: summaries << i; break;
        // A master header always opens a new group.
        case BandType::MasterHeader: groups.append(Group{i, -1, -1, {}}); break;
        case BandType::MasterData:
            // A data band joins a group that has only a header; otherwise it opens its own group.
            if (!groups.isEmpty() && groups.last().header >= 0 && groups.last().data < 0
                && groups.last().footer < 0)
                groups.last().data = i;
            else
                groups.append(Group{-1, i, -1, {}});
            break;
        case BandType::DetailData:
            // A detail band with no open group that has a data band becomes the data band of a new
            // group, so it prints as a master list.
            if (!groups.isEmpty() && groups.last().data >= 0 && groups.last().footer < 0)
                groups.last().details << i;
            else
                groups.append(Group{-1, i, -1, {}});
            break;
        case BandType::MasterFooter:
            // A footer closes the last group if that group has no footer yet; otherwise it forms a
            // group of its own.
            if (!groups.isEmpty() && groups.last().footer < 0)
                groups.last().footer = i;
            else
                groups.append(Group{-1, -1, i, {}});
            break;
        }
    }

    const QSizeF size = pageSize();
    double footerHeight = 0;
    for (int i : pageFooters)
        footerHeight += t.bands[i].height;
    double subtotalHeight = 0;
    for (int i : subtotals)
        subtotalHeight += t.bands[i].height;
    // The body ends above the space kept for subtotals and footers: 297 mm paper, a 10 mm margin,
    // an 8 mm footer and a 6 mm subtotal leave 273 mm.
    const double bodyBottom = size.height() - t.page.bottom - footerHeight - subtotalHeight;
    // The first group's dataset serves subtotals that name no dataset, and the summaries.
    const QString firstDs = groups.isEmpty() || groups.first().data < 0
                                ? QString()
                                : t.bands[groups.first().data].dataset.toLower();

    QList<Placed> current;
    double y = 0;
    double bodyTop = 0;
    QHash<QString, int> cur;
    QString curDs;
    int curLine = 0;
    int repeatHeader = -1; // the master header of the list in progress
    QHash<QString, QList<int>> pageRows; // per dataset: the rows printed on the page
    auto rowPrinted = [&](const QString &ds, int row) { pageRows[ds].append(row); };

    // Places the band at `y` unconditionally and snapshots the current rows, dataset and line.
    auto placeRaw = [&](int band) {
        current.append(Placed{band, y, cur, curDs, curLine});
        y += t.bands[band].height;
    };
    auto finishPage = [&]() {
        // Page subtotals sit above the page footer of every page that printed rows of their dataset.
        double sy = bodyBottom;
        // A subtotal is placed only when its dataset printed rows on this page, but its slot is
        // always counted, so each subtotal keeps the same position.
        for (int i : subtotals) {
            const QString ds = t.bands[i].dataset.isEmpty() ? firstDs : t.bands[i].dataset.toLower();
            const auto printed = pageRows.constFind(ds);
            if (printed != pageRows.constEnd()) {
                Placed pl{i, sy, cur, ds, curLine};
                pl.pageOnly = true;
                pl.pageRows = *printed;
                current.append(pl);
            }
            sy += t.bands[i].height;
        }
        // Cleared so that the next page counts only its own rows.
        pageRows.clear();
        // Footers are pinned above the bottom margin, wherever the body ended.
        double fy = size.height() - t.page.bottom - footerHeight;
        for (int i : pageFooters) {
            current.append(Placed{i, fy, cur, curDs, curLine});
            fy += t.bands[i].height;
        }
        pages.append(current);
        current.clear();
    };
    // Titles go only on the first page; page headers go on every page, followed by the header of a
    // list still in progress.
    auto startPage = [&](bool first) {
        y = t.page.top;
        if (first)
            for (int i : titles)
                placeRaw(i);
        for (int i : pageHeaders)
            placeRaw(i);
        if (repeatHeader >= 0)
            placeRaw(repeatHeader);
        // place() breaks a page only below bodyTop, so a page holding nothing but headers still
        // takes the next band.
        bodyTop = y;
    };
    // Places a band, moving to a new page when it does not fit (a band taller than a page is placed anyway).
    auto place = [&](int band, double keepWith = 0) {
        // `keepWith` is extra height that must fit as well: a 10 mm header with a 6 mm first row
        // needs 16 mm, so both move to the next page together.
        const double h = t.bands[band].height + keepWith;
        if (y + h > bodyBottom + 1e-6 && y > bodyTop + 1e-6) {
            finishPage();
            startPage(false);
        }
        placeRaw(band);
    };

    startPage(true);
    for (const Group &g : groups) {
        const Band *data = g.data >= 0 ? &t.bands[g.data] : nullptr;
        const QString ds = data ? data->dataset.toLower() : QString();
        auto it = datasets.constFind(ds);
        // 0 when the group has no data band or its dataset is not bound.
        const int n = (data && it != datasets.constEnd()) ? (*it)->recordCount() : 0;
        curDs = ds;
        curLine = 0;
        if (!ds.isEmpty())
            cur[ds] = n > 0 ? 0 : -1;
        if (g.header >= 0) {
            place(g.header, n > 0 ? data->height : 0);
            repeatHeader = g.header;
        }
        // Each record asked for before its band is placed: one found gone on the way is left out, not printed blank.
        int walked = 0;
        // The walk ends at the first index hasRecord rejects, so `walked` counts the records
        // placed.
        for (; n > 0 && (*it)->hasRecord(walked); ++walked) {
            const int r = walked;
            cur[ds] = r;
            curLine = r + 1;
            curDs = ds;
            place(g.data);
            // Recorded after place(), so the row counts for the page the band landed on, after any
            // page break has cleared the list.
            rowPrinted(ds, r);
            for (int di : g.details) {
                const Band &db = t.bands[di];
                const QString dds = db.dataset.toLower();
                const auto dit = datasets.constFind(dds);
                if (dit == datasets.constEnd())
                    continue;
                const grid::Dataset &dd = **dit;
                QVariant key;
                int dcol = -1;
                // With both keys set, only detail rows whose key matches the master row's key,
                // compared as trimmed strings, are printed; otherwise every detail row prints
                // under each master row.
                if (!db.masterKey.isEmpty() && !db.detailKey.isEmpty()) {
                    key = (*it)->value(r, (*it)->fieldIndex(db.masterKey));
                    dcol = dd.fieldIndex(db.detailKey);
                }
                int dline = 0;
                for (int dr = 0; dd.hasRecord(dr); ++dr) {
                    if (dcol >= 0 && dd.value(dr, dcol).toString().trimmed() != key.toString().trimmed())
                        continue;
                    cur[dds] = dr;
                    curDs = dds;
                    // Detail lines are numbered from 1 again for each master row.
                    curLine = ++dline;
                    place(di);
                    rowPrinted(dds, dr);
                }
                // Restored so that the next detail band and the footer see the master row again.
                curDs = ds;
                curLine = r + 1;
            }
        }
        // Cleared so that pages after the list do not repeat its header.
        repeatHeader = -1;
        if (g.footer >= 0) {
            if (!ds.isEmpty())
                cur[ds] = walked - 1;
            place(g.footer);
        }
    }
    // Summaries follow all groups, with the rows left by the last group.
    for (int i : summaries) {
        curDs = firstDs;
        place(i);
    }
    // The last page is always finished, so a document has at least one page.
    finishPage();
}

void Document::Impl::paintPage(QPainter &p, int page, bool design)
{
    // A page out of range draws nothing.
    if (page < 0 || page >= pages.size())
        return;
    for (const Placed &pl : pages[page]) {
        const Band &b = t.bands[pl.band];
        for (const Object &o : b.objects) {
            // The object's box is offset by the left margin and by the band's place on the page,
            // all in hundredths of a mm.
            const QRectF box((t.page.left + o.x) * U, (pl.y + o.y) * U, o.width * U, o.height * U);
            bool figure = false;
            // Text is evaluated again on every paint.
            const QString text = evaluate(o, pl, page, &figure);
            paintObject(p, o, box, text, dir, design, figure);
        }
    }
}

Document::Document(const Template &t, const DatasetMap &datasets, const VariableMap &variables,
                   const QString &templateDir)
    : d(std::make_unique<Impl>())
{
    d->t = t;
    d->datasets = datasets;
    d->variables = variables;
    d->dir = templateDir;
    // The layout is built once, here.
    d->layout();
}

Document::~Document() = default;

int Document::pageCount() const
{
    return int(d->pages.size());
}

int Document::sheetCount() const
{
    const Sheet &s = d->t.page.sheet;
    if (!s.enabled)
        return pageCount();
    // Whole pages per sheet, rounded up: 7 pages on a 2×2 sheet give (7 + 3) / 4 = 2 sheets; qMax
    // keeps a zero grid at one page per sheet.
    const int per = qMax(1, s.columns * s.rows);
    return (pageCount() + per - 1) / per;
}

QSizeF Document::sheetSizeMm() const
{
    return d->t.page.sheet.enabled ? d->t.page.sheet.paper.sizeMm() : d->pageSize();
}

void Document::paintSheet(QPainter &p, int sheet, double dotsPerMm, PaintMode mode) const
{
    p.save();
    // Shapes are antialiased only on screen; text always is.
    p.setRenderHint(QPainter::Antialiasing, mode == PaintMode::Screen);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    // Maps hundredths of a mm to device dots: at 600 dpi, 23.62 dots per mm give a scale of
    // 0.2362.
    p.scale(dotsPerMm / U, dotsPerMm / U);
    const Sheet &s = d->t.page.sheet;
    if (!s.enabled) {
        d->paintPage(p, sheet, false);
    } else {
        const int per = qMax(1, s.columns * s.rows);
        const QSizeF ps = d->pageSize();
        for (int k = 0; k < per; ++k) {
            const int page = sheet * per + k;
            if (page >= pageCount())
                break;
            // Pages fill a sheet row by row: with 2 columns, k = 3 is column 1, row 1.
            const int col = k % s.columns, row = k / s.columns;
            p.save();
            p.translate((s.left + col * (ps.width() + s.columnGap)) * U, (s.top + row * (ps.height() + s.rowGap)) * U);
            d->paintPage(p, page, false);
            p.restore();
        }
    }
    p.restore();
}

QImage Document::renderSheet(int sheet, double dpi, PaintMode mode) const
{
    // An A4 width of 210 mm at 96 dpi (3.78 dots per mm) gives 794 px.
    const double dpm = dpi / 25.4;
    const QSizeF s = sheetSizeMm();
    QImage img(QSize(qMax(1, int(s.width() * dpm + 0.5)), qMax(1, int(s.height() * dpm + 0.5))),
               QImage::Format_RGB32);
    img.setDotsPerMeterX(int(dpm * 1000));
    img.setDotsPerMeterY(int(dpm * 1000));
    // Format_RGB32 starts uninitialized, so the image is filled white first.
    img.fill(Qt::white);
    QPainter p(&img);
    paintSheet(p, sheet, dpm, mode);
    return img;
}

QStringList Document::sheetTexts(int sheet) const
{
    QStringList out;
    const Sheet &s = d->t.page.sheet;
    // With sheets off, each sheet holds one page, so `sheet` is a page index.
    const int per = s.enabled ? qMax(1, s.columns * s.rows) : 1;
    for (int k = 0; k < per; ++k) {
        const int page = sheet * per + k;
        if (page >= pageCount())
            break;
        for (const Placed &pl : d->pages[page])
            for (const Object &o : d->t.bands[pl.band].objects)
                if (o.kind == ObjectKind::Text || o.kind == ObjectKind::Barcode) {
                    // Non-empty texts are collected in placement order.
                    const QString text = d->evaluate(o, pl, page);
                    if (!text.isEmpty())
                        out << text;
                }
    }
    return out;
}

bool Document::writePdf(const QString &path, QString *error) const
{
    // The pages are made in memory and written beside the target, which they replace only when complete: a failed
    // write leaves an earlier file as it was and tells its cause (a full disk is named as such).
    QBuffer pages;
    pages.open(QIODevice::WriteOnly);
    {
        // The inner scope ends the writer before the buffer's bytes are copied out.
        QPdfWriter w(&pages);
        const QSizeF s = sheetSizeMm();
        w.setPageSize(QPageSize(s, QPageSize::Millimeter, QString(), QPageSize::ExactMatch));
        w.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
        // The drawing resolution; dpm below is taken from it.
        w.setResolution(600);
        w.setCreator(QStringLiteral("vexilo report"));
        QPainter p;
        if (!p.begin(&w)) {
            if (error)
                *error = QStringLiteral("无法写入文件：%1").arg(path);
            return false;
        }
        const double dpm = w.resolution() / 25.4;
        // qMax keeps at least one sheet.
        const int n = qMax(1, sheetCount());
        for (int i = 0; i < n; ++i) {
            if (i > 0)
                w.newPage();
            paintSheet(p, i, dpm, PaintMode::Print);
        }
        p.end();
    }
    QSaveFile file(path);
    // Unbuffered: every write reaches the disk through the file, so a full disk is seen before the commit.
    if (file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        file.setPermissions(QFileDevice::Permissions(sys::ownerOnlyPermissions)); // the pages are account data
        if (sys::writeAll(file, pages.data()) && file.commit())
            return true;
    }
    if (error)
        *error = QStringLiteral("无法写入文件：%1（%2）").arg(path, sys::writeFailureText(file.error(), file.errorString()));
    // Discards the temporary file, so the target stays untouched.
    file.cancelWriting();
    return false;
}

bool Document::print(QPrinter *printer, int copies) const
{
    const QSizeF s = sheetSizeMm();
    printer->setPageSize(QPageSize(s, QPageSize::Millimeter, QString(), QPageSize::ExactMatch));
    printer->setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    printer->setFullPage(true);
    int ownCopies = 1;
    // If the printer cannot take the copy count, or does not keep it, every sheet is painted
    // copies times here instead: 3 copies of 2 sheets give 6 pages.
    if (copies > 1) {
        printer->setCopyCount(copies);
        if (!printer->supportsMultipleCopies() || printer->copyCount() != copies) {
            printer->setCopyCount(1);
            ownCopies = copies;
        }
    }
    QPainter p;
    if (!p.begin(printer))
        return false;
    const double dpm = printer->resolution() / 25.4;
    const int n = qMax(1, sheetCount());
    bool first = true;
    for (int c = 0; c < ownCopies; ++c)
        for (int i = 0; i < n; ++i) {
            // A new page comes before every sheet but the first; if it fails, painting ends and
            // false is returned.
            if (!first && !printer->newPage()) {
                p.end();
                return false;
            }
            first = false;
            paintSheet(p, i, dpm, PaintMode::Print);
        }
    // The result of end() reports whether the job finished.
    return p.end();
}

void paintDesignObject(QPainter &p, const Object &o, const QPointF &originMm, const QString &templateDir)
{
    p.save();
    // The caller's painter is in mm; scaling down by U lets paintObject work in hundredths of a
    // mm.
    p.scale(1.0 / U, 1.0 / U);
    const QRectF box((originMm.x() + o.x) * U, (originMm.y() + o.y) * U, o.width * U, o.height * U);
    // A bracket marks field data, so sample bars are drawn, twelve digits for EAN-13, with the
    // expression written over them in blue.
    if (o.kind == ObjectKind::Barcode && o.data.contains(QLatin1Char('['))) {
        // Data from a field: bars of a sample code, with the expression written over them.
        drawBarcode(p, box, o.barcode, o.barcode == BarcodeType::Ean13 ? QStringLiteral("690123456789")
                                                                      : QStringLiteral("ABC-12345"),
                    o.showText, U);
        QFont f;
        f.setFamilies({QStringLiteral("WenQuanYi Micro Hei")});
        f.setPixelSize(int(2.5 * U));
        p.setFont(f);
        p.setPen(Qt::blue);
        p.drawText(box, Qt::AlignTop | Qt::AlignHCenter, o.data);
    } else {
        // Other objects draw their unevaluated text in design mode.
        paintObject(p, o, box, o.kind == ObjectKind::Barcode ? o.data : o.text, templateDir, true);
    }
    p.restore();
}

} // namespace report
