// TForm_logtab "登录日志管理": the login log (logtab) over a period, with delete and spreadsheet export.
#pragma once
#include "platform/ui/ui.h"

#include <QDate>
#include <QPointer>

class QComboBox;
class QDateEdit;
class QPushButton;
class QTimeEdit;
namespace grid {
class DataGrid;
class Dataset;
}

class TForm_logtab : public ui::DialogWindow {
    Q_OBJECT
public:
    explicit TForm_logtab(QWidget *parent = nullptr);

    QComboBox *ComboBox_sjd;
    QDateEdit *DateTimePicker_b;
    QTimeEdit *DateTimePicker1;
    QDateEdit *DateTimePicker_e;
    QTimeEdit *DateTimePicker2;
    QPushButton *BitBtn_query;
    QPushButton *Button1; // 删除
    QPushButton *Button2; // 导出Excel
    QPushButton *BitBtn2; // 关闭
    grid::DataGrid *DBGridEh1;
    grid::Dataset *ADOQ1;

    void FormShow();
    void ComboBox_sjdChange();
    void BitBtn_queryClick();
    void Button1Click();
    void Button2Click();

    // Days before today at which a period preset starts ("今天" 0 … "一年" 365); a text that is no preset counts as
    // "今天".
    static int PresetDays(const QString &preset);

protected:
    void showEvent(QShowEvent *event) override;
};

extern QPointer<TForm_logtab> Form_logtab;
