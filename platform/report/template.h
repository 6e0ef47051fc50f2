// The template model: page, bands and objects, read from and written to our XML format (printtable/README.md).
#pragma once
#include <QColor>
#include <QList>
#include <QSizeF>
#include <QString>

namespace report {

enum class ObjectKind { Text, Line, Rect, Image, Barcode };
enum class HAlign { Left, Center, Right };
enum class VAlign { Top, Middle, Bottom };
enum class BarcodeType { Ean13, Code128, Code39 };

// Frame sides of a text object.
enum FrameSide { FrameLeft = 1, FrameTop = 2, FrameRight = 4, FrameBottom = 8, FrameAll = 15 };

struct Object {
    ObjectKind kind = ObjectKind::Text;
    QString name;
    double x = 0, y = 0, width = 20, height = 6; // mm, inside the band
    // text
    QString text;
    QString font = QStringLiteral("宋体");
    double size = 10; // points
    bool bold = false, italic = false, underline = false;
    HAlign align = HAlign::Left;
    VAlign valign = VAlign::Middle;
    int frame = 0;
    double frameWidth = 0.2;
    QColor color = Qt::black;
    bool wrap = false, shrink = false;
    QString format;
    // line, rect
    double lineWidth = 0.2;
    QColor fill; // invalid: none
    // image
    QString file;
    bool keepAspect = true;
    bool print = true;
    // barcode
    BarcodeType barcode = BarcodeType::Code128;
    QString data;
    bool showText = true;

    bool operator==(const Object &) const = default;
};

enum class BandType { ReportTitle, PageHeader, MasterHeader, MasterData, DetailData, MasterFooter, ReportSummary,
                      PageFooter, PageSubtotal };

struct Band {
    BandType type = BandType::MasterData;
    double height = 10;
    QString dataset;
    QString masterKey, detailKey;
    QList<Object> objects;
    bool operator==(const Band &) const = default;
};

struct Paper {
    QString size = QStringLiteral("A4"); // A3, A4, A5, B5, Letter, custom
    double width = 0, height = 0;        // explicit size in mm (0: from size)
    bool landscape = false;
    QSizeF sizeMm() const;               // effective size after orientation
    bool operator==(const Paper &) const = default;
};

struct Sheet {
    bool enabled = false;
    Paper paper;
    int columns = 1, rows = 1;
    double left = 0, top = 0, columnGap = 0, rowGap = 0;
    bool operator==(const Sheet &) const = default;
};

struct Page {
    Paper paper;
    double left = 10, top = 10, right = 10, bottom = 10;
    Sheet sheet;
    bool operator==(const Page &) const = default;
};

struct Template {
    Page page;
    QList<Band> bands;
    bool operator==(const Template &) const = default;

    // Parses the XML text; on failure returns false and sets error (with the line number).
    bool parse(const QByteArray &xml, QString *error);
    QByteArray serialize() const;

    // A blank A4 template with a title, a page header, a data band and a summary.
    static Template blank();
};

QString bandTypeName(BandType t);
// Caption shown in the designer.
QString bandTypeCaption(BandType t);
QString barcodeTypeName(BarcodeType t);

} // namespace report
