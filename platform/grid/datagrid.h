// The data grid of every list window: a table over a grid::Dataset with columns bound to fields, titles (levels
// with "上|下", grouped over the columns that share the upper level; line breaks; wrapped with multi-line titles), sort markers, frozen columns, an indicator column, an optional footer row, a filter row, row
// colours, picture cells and the options menu (print, restore/save layout, column dialog, filter row, clear filter).
//
//   grid = new grid::DataGrid(this);
//   grid->setObjectName("DBGridEh1");          // the layout key is the window class name + this name
//   grid->setColumns({
//       {.fieldName = "material_id", .title = "商品编号", .width = 80,
//        .footer = {.kind = grid::FooterKind::StaticText, .valueText = "合计"}},
//       {.fieldName = "amount", .title = "数量", .footer = {.kind = grid::FooterKind::Sum}},
//   });
//   grid->setFooterRowCount(1);
//   grid->setRowSelect(true);
//   grid->setDataset(query);                    // a grid::Dataset
//   connect(grid, &grid::DataGrid::doubleClicked, this, &TForm_x::DBGridEh1DblClick);
#pragma once
#include "platform/grid/dataset.h"
#include "platform/ui/write_view.h"

#include <QAnyStringView>
#include <QColor>
#include <QFont>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

class QMenu;
class QAction;
class QPaintDevice;
class QPrinter;
class QScrollBar;
class QLineEdit;
class QTableView;

namespace grid {

enum class FooterKind { None = 0, Sum = 1, Avg = 2, Count = 3, FieldValue = 4, StaticText = 5 };
enum class FooterAlign { Left = 0, Right = 1, Center = 2 };
enum class SortMarker { None, Down, Up }; // Up is shown after an ascending sort, Down after a descending one
enum class ButtonStyle { Auto = 0, Ellipsis = 1, None = 2, UpDown = 3, DropDown = 4 };

// Colours as the layout stores them: 0x00BBGGRR, system colours negative. The window colour is the default colour
// of grids and columns.
constexpr int ColorWindow = -16777211;      // the system window colour
constexpr int ColorInactiveCaptionText = -16777197;
int colorToInt(const QColor &c);            // invalid colour -> ColorWindow
QColor intToColor(int value);               // system colours -> the palette's colour

struct Footer {
    FooterKind kind = FooterKind::None;
    QString fieldName{}; // field summed, averaged or shown; the column's own field when empty
    QString valueText{}; // static text
    FooterAlign alignment = FooterAlign::Left;
};

struct Column {
    QString fieldName{};
    QString title{};                // "成本|成本价" gives a two-level title; "\n" breaks a line
    int width = 64;
    Qt::Alignment alignment = {};   // cell alignment; empty: numbers right, other fields left
    Qt::Alignment titleAlignment = Qt::AlignLeft;
    bool visible = true;
    bool readOnly = false;
    QString displayFormat{};        // numbers: "0.00", "#,##0.00", "0.##" …
    Footer footer{};
    QColor color{};                 // cell background; invalid = the grid's colour
    bool alwaysShowEditButton = false;
    ButtonStyle buttonStyle = ButtonStyle::Auto;
    SortMarker sortMarker = SortMarker::None;

    // Settings for a column built in one expression (see column() below); each returns the changed copy.
    Column hidden(bool on = true) const;
    Column editable(bool on = true) const;
    Column money() const; // shown with two decimals ("0.00")
    Column footerSum(FooterAlign alignment = FooterAlign::Left) const;
    Column footerCount() const;
    Column footerText(const QString &text) const;
};

// A read-only column of a field with its title and width, the rest set by chaining:
//   grid::column("bill_id", "单号", 110).footerText("合计"), grid::column("amount", "数量", 60).editable().footerSum()
Column column(QAnyStringView field, QAnyStringView title, int width);

// Number text in a display format: "0" and "#" digits, "." decimals, "," thousands ("#,##0.00" -> "1,234.50").
QString formatNumber(double value, const QString &format);

// How text fits its box on paper, where there is no tool tip: a figure (an amount, quantity, price, count, date, time,
// bill number or code) is printed whole, its type shrunk where it must; only words are cut, with a visible "…".
// True when a printed text is such a figure.
bool isFigure(const QString &text);
// `font` when `text` fits `width` on one line on `device` (nullptr: the screen), else the font with its size shrunk
// just enough for it to fit.
QFont fittedFont(const QFont &font, const QString &text, double width, QPaintDevice *device = nullptr);
// Words as printed in `width`: each line that does not fit is cut and ends in "…".
QString cutText(const QFont &font, const QString &text, double width, QPaintDevice *device = nullptr);

class GridView;
class GridHeader;
class GridModel;
class FooterBar;

class DataGrid : public QWidget {
    Q_OBJECT
public:
    explicit DataGrid(QWidget *parent = nullptr);
    ~DataGrid() override;

    // ---- Data ---------------------------------------------------------------------------------------------------
    void setDataset(Dataset *dataset);
    Dataset *dataset() const { return dataset_; }
    bool isDatasetOpen() const { return dataset_ && dataset_->isOpen(); }
    // Current record (the dataset's): row in the order shown, -1 when none.
    int currentRow() const;
    void setCurrentRow(int row);
    QVariant currentValue(const QString &field) const;
    QString currentText(const QString &field) const;

    // ---- Columns ------------------------------------------------------------------------------------------------
    // Without columns, every open of the dataset shows all its fields (titles = field names).
    void setColumns(const QList<Column> &columns);
    const QList<Column> &columns() const { return columns_; }
    int columnCount() const { return int(columns_.size()); }
    const Column &column(int i) const { return columns_[i]; }
    void setColumn(int i, const Column &c);
    int addColumn(const Column &c);
    // Moves a column to another position (what dragging its title does).
    void moveColumn(int from, int to);
    void removeAllColumns();
    int columnIndex(const QString &fieldName) const; // first column bound to the field (ignoring case), -1 when none
    void setColumnVisible(int i, bool visible);
    void setColumnTitle(int i, const QString &title);
    void setColumnWidth(int i, int width);
    QString cellText(int row, int column) const;      // as shown (display format applied)
    // Footer text of a column ("" when the column has no footer); a sum over records not read yet is summed by the
    // database first (a print's footer row waits for it).
    QString footerText(int column) const;
    // The footer as the footer row paints it, never waiting for the database: blank while the records are being
    // counted, and a sum or average blank until the database has summed it in the background (or when that failed).
    QString shownFooterText(int column) const;
    // Counts the records of a dataset whose rows are read as they are needed, so that the scrollbar and the keys
    // reach every record and the footers show them all (the grid does so once it has painted its first rows). The
    // count is read in the background where the dataset can (Dataset::countAside): the window takes keys, scrolls
    // and paints meanwhile, the footer shows the count and its sums once they have come, the scrollbar then stands
    // for every record, and a Ctrl+End pressed meanwhile goes to the last record then.
    void countRecords();

    // ---- Look and behaviour -------------------------------------------------------------------------------------
    void setReadOnly(bool on);
    bool isReadOnly() const { return readOnly_; }
    void setRowSelect(bool on);                       // whole-row selection
    bool rowSelect() const { return rowSelect_; }
    void setFrozenCols(int n);                        // leading columns that do not scroll
    int frozenCols() const { return frozenCols_; }
    void setFooterRowCount(int n);                    // 0 or 1
    int footerRowCount() const { return footerRows_; }
    void setShowIndicator(bool on);                   // the indicator column (and the corner cell)
    // Titles wrap within their columns over as many lines as they need, and fitting the columns lets a title take
    // two lines before it widens its column.
    void setMultiLineTitles(bool on);
    bool multiLineTitles() const { return multiLineTitles_; }
    bool showIndicator() const { return showIndicator_; }
    void setColor(int color);                         // the grid's colour (layout colour form)
    int color() const { return color_; }
    void setAutoPost(bool on) { autoPost_ = on; }     // editable lists: leaving a changed row writes it
    // What shows the writes of leaving a changed row: the window's write view (a write of unknown outcome reads the
    // window's data again); by default the grid's own, which reads the dataset again.
    void setWriteView(ui::WriteView *view) { writeView_ = view; }

    // ---- Settings of the options menu and layout storage ------------------------------------------------------------
    bool useMenu() const { return useMenu_; }
    void setUseMenu(bool on) { useMenu_ = on; }
    bool sortOnColumnClick() const { return sortOnColumnClick_; }
    void setSortOnColumnClick(bool on) { sortOnColumnClick_ = on; }
    bool autoSort() const { return autoSort_; }
    void setAutoSort(bool on) { autoSort_ = on; sortOnColumnClick_ = on; }
    bool autoSetFooterWhenRestore() const { return autoSetFooterWhenRestore_; }
    void setAutoSetFooterWhenRestore(bool on) { autoSetFooterWhenRestore_ = on; }
    QStringList sumFieldNotInclude() const { return sumFieldNotInclude_; }
    void setSumFieldNotInclude(const QStringList &fields) { sumFieldNotInclude_ = fields; }
    bool rowColorFlag() const { return rowColorFlag_; }
    void setRowColorFlag(bool on);
    QColor rowOneColor() const;
    void setRowOneColor(const QColor &c);
    QColor rowTwoColor() const { return rowTwoColor_; }
    void setRowTwoColor(const QColor &c);
    bool showImage() const { return showImage_; }
    void setShowImage(bool on);

    // ---- Options menu and its routines --------------------------------------------------------------------------
    QMenu *optionsMenu() const { return menu_; }
    // Pop-up rule: the menu may open (UseMenu and an open dataset).
    bool menuAllowed() const;
    void popupMenu(const QPoint &globalPos);
    void SortOnTitleClick(int column);
    void PrintGridClick();
    void RestoreLayoutClick();
    void SaveLayoutClick();
    void ColumnDialogClick();
    void ToggleFilterRowClick();
    void ClearFilterClick();

    // Filter row
    bool filterRowVisible() const { return filterRowVisible_; }
    void setFilterRowVisible(bool on);
    QString filterText(int column) const;
    // Types a filter text into a column's filter cell as a user would and applies the filter row.
    void setFilterText(int column, const QString &text);
    void applyFilterRow();
    bool hasFilterEditor() const { return filterEditorCreated_; }
    QLineEdit *filterEditor(int column) const;

    // Prints title row, visible columns and rows as shown.
    void print(QPrinter *printer) const;

    // Parts (tests and windows that need the view itself).
    QTableView *view() const;
    QTableView *frozenView() const;
    QWidget *footerBar() const;
    // Picture cells: the rectangle a picture of the given size takes in a cell.
    static QRect pictureRect(const QRect &cell, const QSize &picture);

    // Layout storage: columns rebuilt without markers, frozen columns kept.
    void beginLayoutChange();
    void endLayoutChange();

    // Widens the visible columns to their titles and texts (at most 400 px); never narrows one.
    void fitColumnsToContents();

signals:
    void doubleClicked();
    void currentRowChanged(int row);
    void columnsChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    bool fitted_ = false;
    bool countDue_ = false;
    bool endWanted_ = false; // Ctrl+End pressed while the records are being counted
    // The records counted in the background (or that count failed: then counted here).
    void onRecordsCounted();
    // Tells the dataset the fields its footer sums.
    void giveSummedFields();
    friend class GridModel;
    friend class GridView;
    friend class GridHeader;
    friend class FooterBar;
    void rebuild();
    void syncFrozen();
    void updateFrozenGeometry();
    void onDatasetReset();
    void autoBuildColumns();
    void onDatasetCurrentChanged(int row);
    void syncView(int row);
    void onViewCurrentChanged(int row);
    void layoutFilterEditors();
    void captionFields();
    void filterEdited(int column);
    bool titleArea(QObject *watched) const;
    // footerText, or (shown) shownFooterText.
    QString footerTextOf(int column, bool shown) const;

    QPointer<Dataset> dataset_;
    QList<Column> columns_;
    bool autoColumns_ = true;
    GridModel *model_ = nullptr;
    GridView *view_ = nullptr;
    GridView *frozen_ = nullptr;
    FooterBar *footer_ = nullptr;
    QScrollBar *hbar_ = nullptr;
    QMenu *menu_ = nullptr;
    QList<QLineEdit *> filterEdits_;
    int activeFilter_ = -1;
    bool filterEditorCreated_ = false;
    bool filterRowVisible_ = false;

    bool readOnly_ = false;
    bool rowSelect_ = false;
    int frozenCols_ = 0;
    int footerRows_ = 0;
    bool showIndicator_ = true;
    bool multiLineTitles_ = false;
    int color_ = ColorWindow;
    bool autoPost_ = true;
    ui::WriteView *writeView_ = nullptr;
    std::unique_ptr<ui::WriteView> ownWriteView_;
    bool syncing_ = false;
    int lastRow_ = -1;

    bool useMenu_ = true;
    bool sortOnColumnClick_ = true;
    bool autoSort_ = true;
    bool autoSetFooterWhenRestore_ = true;
    QStringList sumFieldNotInclude_;
    bool rowColorFlag_ = false;
    QColor rowOneColor_;
    QColor rowTwoColor_ = QColor(255, 251, 240);
    bool showImage_ = false;
    int layoutChange_ = 0;
};

} // namespace grid
