// TForm_gzbmgl "部门管理" (departments, gz_bumen) and TForm_gzzgxxb "员工管理" (staff, gz_zgjbxxb, whose employee
// number is the handler code of the sale bills).
#pragma once
#include "platform/db/decimal.h"
#include "platform/ui/window.h"
#include "platform/ui/write_view.h"
#include "shell/admin/staff_store.h"

#include <QPointer>
#include <optional>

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
    // Shows what each write did; an entry whose outcome is unknown is cleared and the list read again.
    ui::WriteView view_{this, [this] { reopen(); }, [this] {
                            clearBoxes();
                            setEditing(false);
                        }};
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
    // The department tree with its employees read again, every node shown.
    void showTree();
    void setEditing(bool editing);
    // The gongling box as an exact number (ui::boxNumber): blank is 0; nullopt when the text is no number, beyond
    // the range of the column (numeric(18,4)) or an amount the set cannot keep to its last decimal.
    std::optional<db::Decimal> workYears() const;
    // The words refusing the gongling box's text: the unkept-amount words naming the box by its label, else
    // `failed`, the window's words for a text that is no number; the focus goes to the box.
    QString workYearsRefused(const QString &failed) const;
    // The employee the boxes describe, under the given number.
    admin::Employee boxedEmployee(const QString &number, db::Decimal workYears) const;
    // Shows what each write did; the tree is read again after an unknown outcome or before the next action when it
    // could not be read after a saved write.
    ui::WriteView view_{this, [this] { showTree(); }, [this] {
                            clearBoxes();
                            setEditing(false);
                        },
                        QStringLiteral("员工列表已重新读出，请核对后再操作")};
};


