// TForm_clztb "产品类别设置": the goods categories, edited in the grid. The code of a stored category is fixed; a
// rename is carried into the goods' copies of the name.
#pragma once
#include "platform/ui/window.h"
#include "platform/ui/write_view.h"
#include "ui_categories.h"

#include <QPointer>

namespace grid {
class Dataset;
}

class TForm_clztb : public ui::Window<TForm_clztb>, public Ui::TForm_clztb {
    Q_OBJECT
public:
    explicit TForm_clztb(QWidget *parent = nullptr);

    grid::Dataset *ADOQ1;

    void shown() override;
    void BitBtn_addClick();
    void BitBtn_saveClick();
    void BitBtn_delClick();

signals:
    // Categories were added, changed or deleted: the catalogue that opened this window reloads its lists.
    void recordsChanged();

protected:
    // Tab in the grid, and Enter (which acts as Tab), go to 保存, from a cell being edited too.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void reload();
    // Writes every changed row through the category rules; false (the reason shown) when one was refused.
    bool saveChanges();

    ui::WriteView view_{this, [this] { reload(); }};
};

extern QPointer<TForm_clztb> Form_clztb;
