// TForm_clbmgl "下属部门列表" (the subordinate units, edited in the grid) and TForm_clbmll "内部部门领料登记" (the
// register of materials drawn by departments, month by month, with its printed monthly list).
#pragma once
#include "platform/ui/window.h"
#include "platform/ui/write_view.h"
#include "ui_department_draws.h"
#include "ui_department_units.h"

#include <QPointer>

namespace grid {
class Dataset;
}

class TForm_clbmgl : public ui::Window<TForm_clbmgl>, public Ui::TForm_clbmgl {
    Q_OBJECT
public:
    explicit TForm_clbmgl(QWidget *parent = nullptr);

    grid::Dataset *ADOQ1;

    void shown() override;
    void BitBtn_addClick();
    void BitBtn_saveClick();
    void BitBtn_delClick();

private:
    void readUnits();
    // Writes every changed row, each a write of its own; false (what happened shown) when one was not saved.
    bool writeChanges();

    ui::WriteView view_{this, [this] { readUnits(); }};
};

class TForm_clbmll : public ui::Window<TForm_clbmll>, public Ui::TForm_clbmll {
    Q_OBJECT
public:
    explicit TForm_clbmll(QWidget *parent = nullptr);

    grid::Dataset *ADOQ1;

    void shown() override;
    void ReadMonth();
    void DBGridEh1DblClick();
    void BitBtn_AddClick();
    void BitBtn1Click();
    void BitBtn_DelClick();
    // The centre texts of the printed list's page header and footer.
    QString printHeader() const;
    QString printFooter() const;
    void BitBtn_prnClick();

private:
    void emptyPanel();
    void setEntering();

    ui::WriteView view_{this,
                        [this] {
                            ReadMonth();
                            setEntering();
                        },
                        [this] { emptyPanel(); }};
};

extern QPointer<TForm_clbmgl> Form_clbmgl;
extern QPointer<TForm_clbmll> Form_clbmll;
