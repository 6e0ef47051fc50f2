// TForm_gzbmgl "部门管理" (departments, gz_bumen) and TForm_gzzgxxb "员工管理" (staff, gz_zgjbxxb, whose employee
// number is the handler code of the sale bills).
#pragma once
#include "platform/ui/window.h"
#include "shell/admin/staff_store.h"

#include <QPointer>

class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
namespace grid {
class DataGrid;
class Dataset;
}

class TForm_gzbmgl;
extern QPointer<TForm_gzbmgl> Form_gzbmgl;
class TForm_gzbmgl : public ui::Window<TForm_gzbmgl> {
    Q_OBJECT
public:
    explicit TForm_gzbmgl(QWidget *parent = nullptr);

    grid::DataGrid *DBGridEh1;
    grid::Dataset *ADOQ1;
    QLineEdit *Edit_bmbh;
    QLineEdit *Edit_bmmc;
    QLineEdit *Edit_bmsm;
    QPushButton *BitBtn5; // 增加
    QPushButton *BitBtn1; // 保存
    QPushButton *BitBtn2; // 删除
    QPushButton *BitBtn3; // 关闭

    void shown() override;
    void DBGridEh1CellClick();
    void BitBtn5Click();
    void BitBtn1Click();
    void BitBtn2Click();

private:
    bool checkBoxes(bool checkName);
    void clearBoxes();
    void reopen();
    void setEditing(bool editing);
};

class TForm_gzzgxxb;
extern QPointer<TForm_gzzgxxb> Form_gzzgxxb;
class TForm_gzzgxxb : public ui::Window<TForm_gzzgxxb> {
    Q_OBJECT
public:
    explicit TForm_gzzgxxb(QWidget *parent = nullptr);

    QTreeWidget *TreeView1;
    QLineEdit *Edit_zgh;
    QLineEdit *Edit_xm;
    QComboBox *ComboBox_xb;
    QLineEdit *Edit_sfz;
    QDateEdit *DateTimePicker1;
    QComboBox *ComboBox_dw;
    QLineEdit *Edit_gwmc;
    QLineEdit *Edit_glnx;
    QLineEdit *Edit_tel;
    QPushButton *BitBtn1; // 增加部门
    QPushButton *BitBtn_add;
    QPushButton *BitBtn_save;
    QPushButton *BitBtn_del;
    QPushButton *BitBtn3; // 关闭

    void shown() override;
    void TreeView1Change();
    void BitBtn_addClick();
    void BitBtn_saveClick();
    void BitBtn_delClick();
    void BitBtn1Click();

    // Node data: the department code of a department node, the employee number of an employee node.
    static constexpr int CodeRole = 0x0101;

private:
    void clearBoxes();
    // The department tree read again after a write; one that cannot be read says the write is saved all the same,
    // and is read before the next action (listShown: false, said why, when the action is to stop).
    void showList();
    bool listShown();
    void setEditing(bool editing);
    // The gongling box as a number: blank is 0; false when the text is not a number.
    bool workYears(double *value) const;
    // The employee the boxes describe, under the given number.
    admin::Employee boxedEmployee(const QString &number, double workYears) const;
    bool listDue_ = false; // a write was saved and the list not read again since
};


