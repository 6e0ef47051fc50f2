// TForm_clzhgl "操作员设置": operators (sys_user) and their menu rights (sys_roleconfig) in a check-box tree built
// from the main menu; TForm_xgmm "修改密码": the logged-in user changes his own password.
#pragma once
#include "platform/ui/window.h"
#include "platform/ui/write_view.h"

#include <QPointer>
#include <QTreeWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
namespace grid {
class DataGrid;
class Dataset;
}

// The rights tree: every node has a check box; ticking a node ticks every node below it, and a menu whose items
// are only partly ticked shows a partial tick. Each node carries the name and the caption of its menu item.
class CheckTreeView : public QTreeWidget {
    Q_OBJECT
public:
    explicit CheckTreeView(QWidget *parent = nullptr);
    static constexpr int NameRole = Qt::UserRole + 1;
    static constexpr int CaptionRole = Qt::UserRole + 2;

    QTreeWidgetItem *addNode(QTreeWidgetItem *parent, const QString &name, const QString &caption);
    // The first node, in tree order, that carries the name; nullptr when none.
    QTreeWidgetItem *findNode(const QString &name) const;
    // Nodes in tree order (depth first).
    QList<QTreeWidgetItem *> nodes() const;
    // Ticked or partly ticked: the node's own right is granted (a partly ticked menu must be granted for its ticked
    // items to be reachable).
    static bool isGranted(const QTreeWidgetItem *node);
};

class TForm_clzhgl;
extern QPointer<TForm_clzhgl> Form_clzhgl;
class TForm_clzhgl : public ui::Window<TForm_clzhgl> {
    Q_OBJECT
public:
    explicit TForm_clzhgl(QWidget *parent = nullptr);

    QTabWidget *PageControl1;
    QWidget *TabSheet1; // 增加操作员
    QWidget *TabSheet2; // 设置操作员权限
    QLabel *Label5;
    QLineEdit *Edit_id;
    QLabel *Label1;
    QLineEdit *Edit_name;
    QLabel *Label2;
    QLineEdit *Edit_psd;
    QLabel *Label3;
    QLineEdit *Edit_psd1;
    QLabel *Label11;
    QComboBox *ComboBox_kf;
    QPushButton *BitBtn5; // 增加
    QPushButton *BitBtn4; // 保存
    QPushButton *BitBtn2; // 删除
    QPushButton *BitBtn6; // 初始化密码
    QPushButton *BitBtn3; // 关闭
    grid::DataGrid *DBGridEh1;
    grid::Dataset *ADOQ1;
    QLabel *Label6;
    QComboBox *ComboBox1;
    CheckTreeView *CheckTreeView1;
    QPushButton *Button_savetree;
    QPushButton *BitBtn1; // 关闭

    void shown() override;
    void BitBtn5Click();
    void BitBtn4Click();
    void BitBtn2Click();
    void BitBtn6Click();
    void DBGridEh1DblClick();
    void PageControl1Change();
    void ComboBox1Change();
    void Button_savetreeClick();
    void FormKeyDown(QKeyEvent *event);

    void ClearOperatorEdits();
    void LoadRightsTree();
    void AddMenuItemsToTree(QTreeWidgetItem *node, const QString &menuName);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void fillUserCombo();
    void reopenOperators();
    QString selectedRoom() const;
    void setEditing(bool editing);
    QString editedRoom_; // the room of the operator row being edited
    // Shows what each write did; after an unknown outcome the entry is cleared and the operators and the chosen
    // operator's rights are read again.
    ui::WriteView view_{this, [this] {
                            reopenOperators();
                            LoadRightsTree();
                        },
                        [this] {
                            ClearOperatorEdits();
                            setEditing(false);
                        }};
};

class TForm_xgmm;
extern QPointer<TForm_xgmm> Form_xgmm;
class TForm_xgmm : public ui::Window<TForm_xgmm> {
    Q_OBJECT
public:
    explicit TForm_xgmm(QWidget *parent = nullptr);

    QLabel *Label5;
    QLineEdit *Edit_id;
    QLabel *Label1;
    QLineEdit *Edit_name;
    QLabel *Label6;
    QLineEdit *Edit_ysmm;
    QLabel *Label2;
    QLineEdit *Edit_psd;
    QLabel *Label3;
    QLineEdit *Edit_psd1;
    QPushButton *Button1;
    QPushButton *BitBtn3;

    void shown() override;
    void Button1Click();

private:
    void clearPasswords();
    // The typed passwords are cleared when a change's outcome is unknown: the old one may be stale already.
    ui::WriteView view_{this, [this] { shown(); }, [this] { clearPasswords(); }};
};

