// The stock views: stock on hand with its warning levels (TForm_material_yjkc), the current stock per room or over
// all rooms (TForm_dqkc) and the shop stock with the year's movements (TForm_mdkc). They only read.
#pragma once
#include "platform/ui/window.h"
#include "stock/stock_store.h"
#include "ui_stock_current.h"
#include "ui_stock_shop.h"
#include "ui_stock_warning.h"
#include <QPointer>

class QBoxLayout;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTabWidget;
namespace grid {
class DataGrid;
class Dataset;
} // namespace grid
namespace report {
class Report;
}
namespace ui {
class PickerPanel;
}

// 商品库存信息维护及库存预警
class TForm_material_yjkc;
extern QPointer<TForm_material_yjkc> Form_material_yjkc;
// Laid out in stock_warning.ui; the goods picker (Panel3 with its list DBGridEh4) is placed under the filters here.
class TForm_material_yjkc : public ui::Window<TForm_material_yjkc>, public Ui::TForm_material_yjkc {
    Q_OBJECT
public:
    explicit TForm_material_yjkc(QWidget *parent = nullptr);
    void shown() override;

    grid::DataGrid *DBGridEh4;
    grid::Dataset *ADOQ1, *ADOQ2, *ADOQ3, *ADOQuery2, *ADOQ_prn;
    ui::PickerPanel *Panel3;

    void Button_cxClick();
    void Button_printClick();
    void Button2Click();
    // The report of 打印 with its datasets and variable; false when no room is chosen (the window said so).
    bool PrepareReport(report::Report &r);

private:
    bool filter(stock::StockFilter &f);
};

// 当前库存 and 门店库存查询: each lays out its filter bar in its own .ui; the goods picker under the bar, the filter
// and the boxes' entries are shared.
class TStockQuery : public ui::DialogWindow {
    Q_OBJECT
public:
    grid::DataGrid *DBGridEh3;
    grid::Dataset *ADOQ1, *ADOQ3;
    ui::PickerPanel *Panel3;

    TStockQuery(QWidget *parent, bool enterAsTab);

protected:
    // The window's own controls that the shared part reads and wires.
    struct Bar {
        QComboBox *classes, *rooms;
        QLineEdit *name, *code;
        QPushButton *pick, *close;
        grid::DataGrid *list;
        QBoxLayout *main; // the picker goes under the bar, at index 1
        QLineEdit *pz = nullptr, *ys = nullptr;
    };
    // Called once the window's .ui is set up: the picker, the list's dataset and the handlers.
    void setUpQuery(const Bar &bar, const QList<grid::Column> &columns);
    void fillBoxes();
    stock::StockFilter filter() const;

private:
    Bar bar_{};
};

class TForm_dqkc;
extern QPointer<TForm_dqkc> Form_dqkc;
class TForm_dqkc : public ui::Window<TForm_dqkc, TStockQuery>, public Ui::TForm_dqkc {
    Q_OBJECT
public:
    explicit TForm_dqkc(QWidget *parent = nullptr);
    void shown() override { fillBoxes(); }
    void Button_cxClick();
};

class TForm_mdkc;
extern QPointer<TForm_mdkc> Form_mdkc;
class TForm_mdkc : public ui::Window<TForm_mdkc, TStockQuery>, public Ui::TForm_mdkc {
    Q_OBJECT
public:
    explicit TForm_mdkc(QWidget *parent = nullptr);
    void shown() override { fillBoxes(); }

    grid::Dataset *ADOQ_prn[9]; // the rows of categories "01" … "09" (ADOQ_prn1 … ADOQ_prn9)
    grid::Dataset *ADOQ_all;    // every row of the filter, for the printed lists

    void Button_cxClick();
    // The report of a printed list with its datasets and totals.
    void PrepareReport(report::Report &r);
    void print(const QString &templateName);
    void design(const QString &templateName);
};

namespace stock {
void registerViewForms();
} // namespace stock
