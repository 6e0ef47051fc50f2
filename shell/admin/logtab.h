// TForm_logtab "登录日志管理": the login log (logtab) over a period, with delete and spreadsheet export.
#pragma once
#include "platform/ui/period.h"
#include "platform/ui/window.h"
#include "platform/ui/write_view.h"

#include <QPointer>

class QComboBox;
class QPushButton;
namespace grid {
class DataGrid;
class Dataset;
}

class TForm_logtab;
extern QPointer<TForm_logtab> Form_logtab;

class TForm_logtab : public ui::Window<TForm_logtab> {
    Q_OBJECT
public:
    explicit TForm_logtab(QWidget *parent = nullptr);

    ui::PeriodSelector *Period; // holds the preset and the pickers below
    QComboBox *ComboBox_sjd;
    ui::DatePicker *DateTimePicker_b;
    ui::TimePicker *DateTimePicker1;
    ui::DatePicker *DateTimePicker_e;
    ui::TimePicker *DateTimePicker2;
    QPushButton *BitBtn_query;
    QPushButton *Button1; // 删除
    QPushButton *Button2; // 导出Excel
    QPushButton *BitBtn2; // 关闭
    grid::DataGrid *DBGridEh1;
    grid::Dataset *ADOQ1;

    void shown() override;
    void BitBtn_queryClick();
    void Button1Click();
    void Button2Click();

private:
    // The list read again as stored: what is left of the last query.
    void requery();
    ui::WriteView view_{this, [this] { requery(); }};
};
