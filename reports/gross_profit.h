// The gross-profit summary "销售毛利汇总表(含税)": three result grids over one condition panel, one per mode (by
// customer, by goods, by salesperson); choosing a mode runs its query at once, and each grid drills to the sales
// detail window of its key.
#pragma once
#include "platform/grid/datagrid.h"
#include "platform/ui/window.h"
#include "platform/ui/write_view.h"

#include <QPointer>

class QComboBox;
class QGroupBox;
class QPushButton;

namespace report {
class Report;
}
namespace ui {
class PeriodSelector;
}

class TForm_cx_xsmlhz;
extern QPointer<TForm_cx_xsmlhz> Form_cx_xsmlhz;

class TForm_cx_xsmlhz : public ui::Window<TForm_cx_xsmlhz> {
    Q_OBJECT
public:
    explicit TForm_cx_xsmlhz(QWidget *parent = nullptr);
    void shown() override;

    enum Mode { ByCustomer = 0, ByGoods = 1, BySalesperson = 2 };

    QWidget *Panel1 = nullptr;
    QGroupBox *GroupBox1 = nullptr;
    ui::PeriodSelector *PeriodBox = nullptr;
    QComboBox *ComboBox_room = nullptr;
    QComboBox *ComboBox1 = nullptr; // the mode
    QPushButton *BitBtn3 = nullptr, *BitBtn4 = nullptr, *Button1 = nullptr, *Button2 = nullptr, *BitBtn2 = nullptr;
    grid::DataGrid *DBGridEh1 = nullptr, *DBGridEh2 = nullptr, *DBGridEh3 = nullptr;
    grid::Dataset *ADOQ1 = nullptr, *ADOQ2 = nullptr, *ADOQ3 = nullptr;

    // The chosen mode (no item = by customer).
    Mode mode() const;
    grid::DataGrid *gridOf(Mode m) const;
    grid::Dataset *queryOf(Mode m) const;

    void ComboBox1Change();  // 查询, and every change of the mode
    void BitBtn4Click();     // 打印
    void Button1Click();     // the hidden 表样
    void Button2Click();     // 导出excel
    void GridDblClick(Mode m);

    // The report of the chosen mode with its variables and data; false when its template could not be loaded.
    bool PrepareReport(report::Report &r, bool withVariables = true);

private:
    QString roomCode() const;
    QString periodText(const QDateTime &t) const;
    // Shows what a run of a mode's procedure did; one whose outcome is unknown leaves the mode's result empty.
    ui::WriteView runView_{this, [this] { queryOf(mode())->close(); }};
};

namespace reports {
void registerGrossProfit();
}
