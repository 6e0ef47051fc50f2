// The product daily, monthly and yearly reports (TForm_rbb, TForm_ybb, TForm_nbb: the period work tables that
// yj_reporttmp fills for one room and period, narrowed by category and goods) and the raw-material daily report
// (TForm_yxrbb: the rows of rbb for one date, printed on yj_rbb.frf). The three product windows are one design that
// differs in its period control, work table and texts.
#pragma once
#include "platform/grid/datagrid.h"
#include "platform/ui/window.h"
#include "platform/ui/write_view.h"

#include <QPointer>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace report {
class Report;
}
namespace ui {
class DatePicker;
class PickerPanel;
} // namespace ui

namespace reports {

enum class PeriodKind { Day, Month, Year };

class PeriodReportWindow : public ui::DialogWindow {
    Q_OBJECT
public:
    PeriodReportWindow(QWidget *parent, bool enterAsTab);

    QComboBox *ComboBox_kf = nullptr;   // 库房, typed or chosen
    QComboBox *ComboBox_ycl = nullptr;  // 产品类型
    ui::DatePicker *DateTimePicker1 = nullptr; // daily
    QLineEdit *Edit_year = nullptr;     // monthly (disabled)
    QComboBox *ComboBox_month = nullptr;
    QComboBox *ComboBox_nf = nullptr;   // yearly
    QLineEdit *Edit_yclmc = nullptr, *Edit_yclbh = nullptr;
    QPushButton *Button2 = nullptr, *Button_cx = nullptr, *BitBtn2 = nullptr;
    grid::DataGrid *DBGridEh1 = nullptr;
    grid::Dataset *ADOQ1 = nullptr, *ADOQ3 = nullptr;
    ui::PickerPanel *Panel3 = nullptr;

    void Button_cxClick(); // 查询日报 / 查询月报 / 查询年报
    void Button2Click();   // 选择
    void GoodsChosen(int row);

    // The period as the procedure and the work table hold it ("yyyy-MM-dd", "yyyy-MM", "yyyy"); "" when incomplete.
    QString periodText() const;

protected:
    void setupReport(PeriodKind kind);
    void shown() override;

private:
    PeriodKind kind_ = PeriodKind::Day;
    // Shows what a build of the report's rows did; one whose outcome is unknown leaves the result empty.
    ui::WriteView buildView_{this, [this] {
                                 if (ADOQ1)
                                     ADOQ1->close();
                             }};
};

} // namespace reports

VEX_WINDOW(Form_rbb, reports::PeriodReportWindow) // 产品日报表生成
VEX_WINDOW(Form_ybb, reports::PeriodReportWindow) // 产品月报表生成
VEX_WINDOW(Form_nbb, reports::PeriodReportWindow) // 产品年报生成


class TForm_yxrbb;
extern QPointer<TForm_yxrbb> Form_yxrbb;

// 原材料日报表生成
class TForm_yxrbb : public ui::Window<TForm_yxrbb> {
    Q_OBJECT
public:
    explicit TForm_yxrbb(QWidget *parent = nullptr);
    void shown() override;

    QComboBox *ComboBox_ycl = nullptr, *ComboBox_kf = nullptr;
    ui::DatePicker *DateTimePicker1 = nullptr;
    QPushButton *Button_cx = nullptr, *Button_print = nullptr, *BitBtn2 = nullptr;
    grid::DataGrid *DBGridEh1 = nullptr;
    grid::Dataset *ADOQ1 = nullptr;

    void Button_cxClick();
    void Button_printClick();
    // The report of 打印日报 over the rows shown; false when the template could not be loaded.
    bool PrepareReport(report::Report &r);
};

namespace reports {
void registerPeriodReports();
}
