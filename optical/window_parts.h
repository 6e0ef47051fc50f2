// Pieces the grid and list windows share: the window instance key of the work rows, the message panel, the combo
// fills and the supplier picker.
#pragma once
#include "optical/work_key.h"
#include "platform/ui/picker.h"
#include "platform/ui/ui.h"

#include <QFrame>
#include <QString>
#include <optional>

class QComboBox;
class QGridLayout;
class QLineEdit;
class QVBoxLayout;
class TLoginContext;
class QPlainTextEdit;
class QPushButton;
class QSqlDatabase;
class QWidget;

namespace grid {
class Dataset;
struct Column;
}

namespace optical {

using ui::kInfo;

// The data module's connection, and a field of the logged-in context (empty before a login).
QSqlDatabase conn();
QString ctx(QString TLoginContext::*f);

// A named child control, and a named button that is never the default one.
template <typename T>
T *box(QWidget *parent, const char *name)
{
    auto *w = new T(parent);
    w->setObjectName(QLatin1String(name));
    return w;
}
QPushButton *button(QWidget *parent, const char *name, const QString &text);

// The key of a window instance's work rows: the workstation, the window class and the smallest ordinal no other
// shown instance of the class on this workstation holds. Reopening the window finds its rows again; a second
// window of the same class at the same time gets rows of its own.
QString windowKey(const QWidget *window, const char *className);

// The hidden message panel: the list Memo1 and its "关闭" button.
class MessagePanel : public QFrame {
    Q_OBJECT
public:
    MessagePanel(QWidget *parent, const QString &closeName);
    void add(const QString &line);
    void add(const QStringList &lines);
    void clear();
    QStringList lines() const;
    QPlainTextEdit *Memo1;
    QPushButton *closeButton;
};

// Combo fills: "code|name" items.
void fillClasses(QComboBox *box, const QSqlDatabase &db, bool lenses, const QString &onlyClass = QString());
void fillVarieties(QComboBox *box, const QSqlDatabase &db, const QString &classCode, const QString &supplierId,
                   const QString &onlyVariety = QString());
// Every class, the lens classes too; nothing chosen.
void fillAllClasses(QComboBox *box, const QSqlDatabase &db);
void fillRooms(QComboBox *box, const QSqlDatabase &db);
// The room as "room_id|room_name", empty when the room is unknown.
QString roomItem(const QSqlDatabase &db, const QString &roomId);

// The internal-return room of a stored store bill as "room_id|room_name"; empty when the bill is none.
QString internalReturnRoom(const QSqlDatabase &db, const QString &billNo);

// The class, variety and (lens grids) myopia a stored batch bill of `headerTable` was written for: a lens class
// ("01", "03") for a lens grid, any other for a goods list.
struct StoredBatch {
    QString classCode, variety;
    int myopia = -1;
};
std::optional<StoredBatch> storedBatch(const QSqlDatabase &db, const QString &headerTable, const QString &billNo,
                                       bool lenses);
// Whether a stored batch list (buhuo_bill of flag `flag`) of the class exists to import: a lens class for a lens
// grid, any other for a goods list.
bool storedBatchListExists(const QSqlDatabase &db, const QString &listNo, const QString &flag,
                           const QString &classCode, bool lenses);

// The supplier a stored bill of `headerTable` names (its provide_id, when that is a supplier) into the name and code
// boxes; false, and the boxes as they were, when there is none.
bool showStoredSupplier(const QSqlDatabase &db, const QString &headerTable, const QString &billNo, QLineEdit *name,
                        QLineEdit *code);

// A hidden picker panel whose list is a read-only data grid on `data` with whole-row selection and the columns
// given; the caller lays it out.
ui::PickerPanel *gridPicker(QWidget *window, const ui::PickerPanel::Names &names, grid::Dataset *data,
                            const QList<grid::Column> &columns);

// How the supplier picker searches `provider` (flag '1'): the name by the name box and the code by the code box, or
// both by the one text typed into the name box. None: the window has no picker.
enum class SupplierSearch { None, NameOrCode, OneText };

// The supplier picker beside 供货单位: 选择 searches the suppliers whose name or code contains the text, the panel
// Panel6 lists them in DBGridEh5 ("单位编号", "单位名称"), 确定 or a double click takes the row into the name and
// code boxes and emits picked(); 取消 hides the panel. The name box becomes the search text and can be typed in.
class SupplierPicker : public QObject {
    Q_OBJECT
public:
    SupplierPicker(QWidget *window, QLineEdit *name, QLineEdit *code, SupplierSearch search, const char *buttonName,
                   const char *datasetName);
    // 选择 beside the name box in the header grid, the panel into the window's layout at `index`.
    void place(QGridLayout *header, QVBoxLayout *main, int index);
    // 选择: the suppliers matching the boxes' texts.
    void open();

    QPushButton *button;
    ui::PickerPanel *panel;
    grid::Dataset *dataset;

signals:
    void picked();

private:
    QLineEdit *name_, *code_;
    SupplierSearch search_;
};

} // namespace optical
