// The report catalogue: every query window's report — the procedure that fills its result table, the table, the
// grid columns with their footers, the drills and the print — apart from the layout of the window that shows it.
//
// A new query window is one entry in report_catalogue.cpp (its class, caption and show mode, its report over a
// detail or summary layout): the reports library registers a query window for every entry under the entry's class,
// the name its menu item, its rights, its saved grid layouts and the drills open it by.
#pragma once
#include "platform/grid/datagrid.h"
#include "common/forms.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace reports {

// What a query runs, reads and prints.
struct ReportDef {
    QString procedure;     // "jxc_rep_spxsmx"
    bool withRoom = true;  // the procedure takes @kfbm; without it the room list is hidden and not required
    bool withPeriod = true; // false: no period at all, the procedure takes only @czybh and @current_num
    // Document kinds: non-empty gives the kind list ComboBox1 (items "领退料表", "盘点表"), whose change runs the
    // query at once; the chosen kind (none = the first) picks the procedure, and a summary's drill runs the detail
    // window's procedure of the same kind.
    QStringList kindProcedures;
    QString table;         // "rep_spxsmx"
    QList<grid::Column> columns; // with their footers
    QString drillClass;    // summary: the detail window's class
    QString drillKey;      // summary: the key column
    bool drillModal = true;
    // A summary row without a key (or an empty result) still opens the detail window, without running its
    // procedure, on the operator's detail rows of a blank key (with a kind list: the first kind only).
    bool drillBlankKey = false;
    bool opensBills = false; // detail: a double-click opens the row's bill
    bool viewsBills = false; // detail: 查看明细 shows the row's bill in its read-only viewer
    QString templateFile;  // in printtable/
    QString title;         // var_bt
};

enum class Layout { Detail, Summary };
// The goods-name box: none, present but hidden, read by exact name, read by a name containing the text.
enum class GoodsBox { None, Hidden, Exact, Contains };
// The class list: none, hidden (filled, never read) as ComboBox_ycl or ComboBox_dl, or ComboBox_dl read as a filter.
enum class ClassList { None, HiddenYcl, HiddenDl, Filter };
// The supplier list: none, or ComboBox_provide read as a filter.
enum class SupplierList { None, TextFilter, ChosenFilter };

// How the window that shows a report is laid out and which conditions it offers.
struct QueryLayout {
    Layout layout = Layout::Detail;
    QString gridName;      // "DBGridEh4" / "DBGridEh1"
    QString tabCaption;    // the summary layout's tab
    QString queryButton, printButton, designButton, exportButton;
    bool roomsByCode = true;
    QString allRoomsValue;  // non-empty: the list starts with "-1|所有库房", passed on as this value
    bool roomFilter = false; // the read keeps the rows of the chosen room (all rooms: no condition)
    bool roomRequired = true; // withRoom: the query refuses to run without a chosen room
    bool presetHidden = false;
    GoodsBox goods = GoodsBox::None;
    bool goodsCode = false; // the picker also copies the goods code into Edit_cl_bh
    ClassList classes = ClassList::None;
    SupplierList suppliers = SupplierList::None;
    bool suppliersById = false;
    bool exportAsk = false; // more rows than a sheet takes: ask, then write the first ones
    QString queryCaption;     // "" = "查询"
    QString exportCaption;    // "" = "导出excel"
    bool printable = true;    // false: no print or designer button
    bool fitToRows = false;   // the columns widen to the rows each query reads
};

// A query window's entry in the catalogue: its class and caption, how the registry makes and shows it, its report
// and its layout.
struct QueryDesc : ReportDef, QueryLayout {
    QString className;     // "TForm_cx_spxsmx"
    QString caption;
    forms::ShowMode showMode = forms::ShowMode::Modal; // when opened without a mode of its own
    bool atStartup = false; // the program makes a hidden instance at start-up
};

// Every entry, in catalogue order.
const QList<QueryDesc> &catalogue();
// The entry of a query window class; nullptr when there is none.
const QueryDesc *describe(const QString &className);

} // namespace reports
