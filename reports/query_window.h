// The query window: conditions, a report procedure run, its result rows in a grid with a footer row, print preview,
// spreadsheet export, and the drills (summary → detail window, detail row → the stored bill). One window class
// serves every query window; what differs between them stands in its entry of the report catalogue (QueryDesc:
// report and layout, report_catalogue.h): every entry is a window class of its own, made by the registry as this
// window with that entry.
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
#include "platform/ui/write_view.h"
#include "reports/report_catalogue.h"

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

class QueryWindow : public ui::DialogWindow {
    Q_OBJECT
public:
    // The window of a catalogue entry, named as the entry's class ("TForm_cx_spxsmx": object name "Form_cx_spxsmx").
    explicit QueryWindow(const QueryDesc &desc, QWidget *parent = nullptr);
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
    // Opens a detail window on a drill (a summary's, or the gross-profit summary's) through the registry's checked
    // open; answers the shown window when it is modeless.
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
    void shown() override;

private:
    void setupQuery(const QueryDesc &desc);
    bool checkPeriod();
    void fillLists();
    QString periodText(const QDateTime &t) const;
    QString operatorId() const;

    const QueryDesc *desc_ = nullptr;
    // Shows what a run of the report's procedure did. A run rebuilds the operator's rows, so one whose outcome is
    // unknown leaves the result empty and the next query simply runs again.
    ui::WriteView runView_{this, [this] {
                               if (ADOQ1)
                                   ADOQ1->close();
                           }};
    // The drill's period and room, applied when the window is shown.
    bool drilled_ = false;
    QDateTime drillBegin_, drillEnd_;
    QString drillRoom_;
    // What the rows shown were queried for (printed on the report).
    QString shownPeriod_, shownRoom_;
};

// Registers a query window for every entry of the report catalogue, the gross-profit summary, the period reports
// and the bill viewers with the form registry.
void registerForms();

} // namespace reports
