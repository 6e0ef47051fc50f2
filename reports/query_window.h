// The query window: conditions, a report procedure run, its result rows in a grid with a footer row, print preview,
// spreadsheet export, and the drills (summary → detail window, detail row → the stored bill). One window class
// serves every query window; what differs between them stands in its description (QueryDesc), and each query window
// class is this window with its description.
//
// Layout: the condition group GroupBox1 on Panel1 (preset ComboBox_sjd, start DateTimePicker_b/DateTimePicker1, end
// DateTimePicker_e/DateTimePicker2, room list ComboBox_room, and where the window has them the goods-name box
// Edit_cl_name with its picker button Button4, the goods code box Edit_cl_bh, a class list ComboBox_ycl or
// ComboBox_dl, the supplier list ComboBox_provide), the buttons (查询, 打印, the hidden 表样, 导出excel, 关闭 BitBtn2,
// named per window), the result grid (DBGridEh4 in "查询结果" or DBGridEh1 on a tab of PageControl1) over ADOQ1, and
// the goods picker Panel3 (DBGridEh3, BitBtn7 确定, BitBtn8 取消) over ADOQ3.
#pragma once
#include "platform/grid/datagrid.h"
#include "platform/ui/ui.h"

#include <QDateTime>
#include <QList>
#include <QString>

class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace report {
class Report;
}
namespace ui {
class PeriodSelector;
class PickerPanel;
} // namespace ui

namespace reports {

enum class Layout { Detail, Summary };
// The goods-name box: none, present but hidden, read by exact name, read by a name containing the text.
enum class GoodsBox { None, Hidden, Exact, Contains };
// The class list: none, hidden (filled, never read) as ComboBox_ycl or ComboBox_dl, or ComboBox_dl read as a filter.
enum class ClassList { None, HiddenYcl, HiddenDl, Filter };
// The supplier list: none, or ComboBox_provide read as a filter.
enum class SupplierList { None, TextFilter, ChosenFilter };

struct QueryDesc {
    QString className;     // "TForm_cx_spxsmx"
    QString caption;
    Layout layout = Layout::Detail;
    QString procedure;     // "jxc_rep_spxsmx"
    bool withRoom = true;  // the procedure takes @kfbm; without it the room list is hidden and not required
    QString table;         // "rep_spxsmx"
    QList<grid::Column> columns;
    QString gridName;      // "DBGridEh4" / "DBGridEh1"
    QString tabCaption;    // the summary layout's tab
    QString queryButton, printButton, designButton, exportButton;
    bool roomsByCode = true;
    QString allRoomsValue;  // non-empty: the list starts with "-1|所有库房", passed on as this value
    bool roomFilter = false; // the read keeps the rows of the chosen room (all rooms: no condition)
    bool presetHidden = false;
    GoodsBox goods = GoodsBox::None;
    bool goodsCode = false; // the picker also copies the goods code into Edit_cl_bh
    ClassList classes = ClassList::None;
    SupplierList suppliers = SupplierList::None;
    bool suppliersById = false;
    QString drillClass;    // summary: the detail window's class
    QString drillKey;      // summary: the key column
    bool drillModal = true;
    bool opensBills = false; // detail: a double-click opens the row's bill
    bool viewsBills = false; // detail: 查看明细 shows the row's bill in its read-only viewer
    QString templateFile;  // in printtable/
    QString title;         // var_bt
    bool exportAsk = false; // more rows than a sheet takes: ask, then write the first ones
    // Document kinds: non-empty gives the kind list ComboBox1 (items "领退料表", "盘点表"), whose change runs the
    // query at once; the chosen kind (none = the first) picks the procedure, and a summary's drill runs the detail
    // window's procedure of the same kind.
    QStringList kindProcedures;
    bool roomRequired = true; // withRoom: the query refuses to run without a chosen room
    bool withPeriod = true;   // false: no period at all, the procedure takes only @czybh and @current_num
    QString queryCaption;     // "" = "查询"
    QString exportCaption;    // "" = "导出excel"
    bool printable = true;    // false: no print or designer button
    bool fitToRows = false;   // the columns widen to the rows each query reads
    // A summary row without a key (or an empty result) still opens the detail window, without running its
    // procedure, on the operator's detail rows of a blank key (with a kind list: the first kind only).
    bool drillBlankKey = false;
};

// The description of a query window class; nullptr when there is none.
const QueryDesc *describe(const QString &className);

class QueryWindow : public ui::DialogWindow {
    Q_OBJECT
public:
    QueryWindow(QWidget *parent, bool enterAsTab);
    ~QueryWindow() override;

    const QueryDesc &desc() const { return *desc_; }

    // Controls (object names as the window's components).
    QWidget *Panel1 = nullptr;
    QGroupBox *GroupBox1 = nullptr;
    ui::PeriodSelector *PeriodBox = nullptr;
    QComboBox *ComboBox_room = nullptr;
    QLineEdit *Edit_cl_name = nullptr, *Edit_cl_bh = nullptr;
    QPushButton *Button4 = nullptr;
    QComboBox *ComboBox_class = nullptr;    // ComboBox_ycl or ComboBox_dl
    QComboBox *ComboBox_provide = nullptr;
    QComboBox *ComboBox1 = nullptr;         // the document kind list
    QPushButton *QueryButton = nullptr, *PrintButton = nullptr, *DesignButton = nullptr, *ExportButton = nullptr;
    QPushButton *BitBtn2 = nullptr;
    QPushButton *BitBtn_view = nullptr; // 查看明细
    QTabWidget *PageControl1 = nullptr;
    grid::DataGrid *Grid = nullptr;
    grid::Dataset *ADOQ1 = nullptr, *ADOQ3 = nullptr;
    ui::PickerPanel *Panel3 = nullptr;

    // Handlers (each window names them after its own components).
    void QueryClick();
    void PrintClick();
    void DesignClick();
    void ExportClick();
    void GridDblClick();
    void Button4Click();
    void GoodsChosen(int row);
    // Opens the stored bill of the current result row in its bill window.
    void OpenSourceBill();
    // 查看明细: the current result row's bill in the viewer of its kind, read-only, with its printed form.
    void BitBtn_viewClick();

    // The report of 打印 with its variables and data, ready to preview (tests write it to a file). False when the
    // template could not be loaded.
    bool PrepareReport(report::Report &report);

    // A detail window reached by a drill: the summary's period and room, and its rows of one key.
    void ShowDrilled(const QDateTime &begin, const QDateTime &end, const QString &room, const QString &keyColumn,
                     const QString &key);
    // The same, for a drill that comes from a window of another design (the gross-profit summary).
    static QueryWindow *OpenDrilled(QWidget *owner, const QString &className, const QDateTime &begin,
                                    const QDateTime &end, const QString &room, const QString &keyColumn,
                                    const QString &key, bool modal);

    // The room code of the chosen entry ("" when none is chosen), and the value passed to the procedure for it.
    QString roomCode() const;
    QString roomValue() const;
    // The procedure of the chosen document kind (the description's procedure when the window has no kind list).
    QString kindProcedure() const;
    int kindIndex() const;

protected:
    void setupQuery(const QueryDesc &desc);
    void shown() override;

private:
    bool checkPeriod();
    void fillLists();
    QString periodText(const QDateTime &t) const;
    QString operatorId() const;

    const QueryDesc *desc_ = nullptr;
    // The drill's period and room, applied when the window is shown.
    bool drilled_ = false;
    QDateTime drillBegin_, drillEnd_;
    QString drillRoom_;
    // What the rows shown were queried for (printed on the report).
    QString shownPeriod_, shownRoom_;
};

// Registers the query windows with the form registry.
void registerForms();

} // namespace reports
