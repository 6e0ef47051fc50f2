// TForm_yxprovider "销售顾客信息表": customers (and the departments recorded as customers), with a search list.
#pragma once
#include "masterdata/master_editor.h"
#include "platform/ui/window.h"
#include "ui_customers.h"

#include <QPair>
#include <QPointer>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTreeWidget;
namespace grid {
class DataGrid;
class Dataset;
}

class TForm_yxprovider : public ui::Window<TForm_yxprovider>, public Ui::TForm_yxprovider {
    Q_OBJECT
public:
    explicit TForm_yxprovider(QWidget *parent = nullptr);

    grid::Dataset *ADOQuery1;

    void shown() override;
    void LoadTree();
    void BitBtn_addClick();
    void BitBtn_saveClick();
    void BitBtn_delClick();
    void CustomerChosen(const QString &code);
    void Button1Click();
    void DBGridEh1DblClick();

signals:
    // A customer was saved or deleted: the window that opened this one may refresh its customer picker.
    void recordsChanged();


private:
    void setIdle();
    masterdata::MasterEditor *editor_;
    QList<QPair<QWidget *, QString>> columns_;
};

extern QPointer<TForm_yxprovider> Form_yxprovider;
