// TForm_storetype "仓库类型设置": the room types (storetype), edited in place in the grid.
#pragma once
#include "platform/ui/window.h"
#include "platform/ui/write_view.h"
#include "ui_storetype.h"

#include <QPointer>

namespace grid {
class Dataset;
}

class TForm_storetype;
extern QPointer<TForm_storetype> Form_storetype;
class TForm_storetype : public ui::Window<TForm_storetype>, public Ui::TForm_storetype {
    Q_OBJECT
public:
    explicit TForm_storetype(QWidget *parent = nullptr);

    grid::Dataset *ADOQ1;

    void shown() override;
    void BitBtn_addClick();
    void BitBtn_saveClick();
    void BitBtn_delClick();

    // The code of the next room type after the newest one ("L1" for the first); "" when there are already 30.
    static QString NextTypeCode(const QString &newestCode);

private:
    // Writes a changed row. A new row whose code another workstation has stored meanwhile is dropped with a message
    // naming the code (false); one of unknown outcome is told through the view (false); other failures are thrown.
    bool postRow(int row);
    void readTypes();

    // Shows the rows' writes of unknown outcome: the types are read again as stored.
    ui::WriteView view_{this, [this] { readTypes(); }};
};
