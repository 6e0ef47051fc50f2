// The column dialog of the data grid (caption "设置表格列属性"): which columns show, their titles, adding fields of
// the dataset as new columns, and storing the layout ("自动存盘").
#pragma once
#include <QDialog>
#include <QPointer>
#include <QStringList>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QToolButton;

namespace grid {

class DataGrid;

class TFrmSetColumn : public QDialog {
    Q_OBJECT
public:
    explicit TFrmSetColumn(DataGrid *grid, QWidget *parent = nullptr);
    DataGrid *grid() const { return grid_; }

    QLabel *Label1;
    QToolButton *AllBtn;
    QListWidget *CheckListBox1;
    QLabel *Label2;
    QLineEdit *Edit1;
    QCheckBox *CheckBox1;
    QPushButton *OkBtn;
    QPushButton *CancelBtn;
    QPushButton *ApplyBtn;

    // The two parallel lists: field names and title captions.
    QStringList fieldList() const { return fields_; }
    QStringList titleList() const { return titles_; }

    // The field an item of CheckListBox1 stands for (the item shows the column's caption).
    static QString fieldOf(const QListWidgetItem *item);

    void shown();
    void CheckListBox1Click();
    void Edit1Change();
    void Edit1Exit();
    void CheckListBox1ClickCheck();
    void AllBtnClick();
    void ApplyBtnClick();
    void OkBtnClick();
    void CancelBtnClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fillFromColumns();
    int indexOfField(const QString &name) const;

    QPointer<DataGrid> grid_;
    QStringList fields_;
    QStringList titles_;
    bool filling_ = false;
};

// Shows the column dialog for a grid, modally.
void ShowColumnDialog(DataGrid *grid);

} // namespace grid
