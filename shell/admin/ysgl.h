// TForm_ysgl "单据管理中心": the bill kinds (flag_value rows of the group 'dd'), edited in place in the grid.
#pragma once
#include "platform/ui/window.h"
#include "platform/ui/write_view.h"

#include <QPointer>

class QPushButton;
namespace grid {
class DataGrid;
class Dataset;
}

class TForm_ysgl;
extern QPointer<TForm_ysgl> Form_ysgl;
class TForm_ysgl : public ui::Window<TForm_ysgl> {
    Q_OBJECT
public:
    explicit TForm_ysgl(QWidget *parent = nullptr);

    grid::DataGrid *DBGridEh1;
    grid::Dataset *ADOQ1;
    QPushButton *BitBtn_close;

    void shown() override;
    // The grid's own keys: Insert appends a row, Ctrl+Delete deletes the current one.
    void AppendKind();
    void DeleteKind();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void readKinds();
    // Shows the rows' writes of unknown outcome: the kinds are read again as stored.
    ui::WriteView view_{this, [this] { readKinds(); }};
};

