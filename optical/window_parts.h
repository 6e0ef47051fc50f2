// Pieces the grid and list windows share: the header taken from the opener, the window instance key of the work
// rows, the message panel and the combo fills.
#pragma once
#include "optical/work_key.h"

#include <QFrame>
#include <QString>

class QComboBox;
class TLoginContext;
class QPlainTextEdit;
class QPushButton;
class QSqlDatabase;
class QWidget;

namespace optical {

inline const QString kInfo = QStringLiteral("信息提示：");
inline const QString kInfo2 = QStringLiteral("信息提示");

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

// The header boxes of a bill window (Edit_billno, DateTimePicker_billdate, Edit_kfname, Edit_kfbh, Edit_dwname,
// Edit_dwbh, Edit_jsr, Edit_bz, and where a replenishment head has them Edit_ckkf, Edit_ckkfbh, Edit_ck_billno);
// false when the window has no Edit_billno.
bool headerOf(const QWidget *window, BillHeader *out);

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
void fillRooms(QComboBox *box, const QSqlDatabase &db);
// The room as "room_id|room_name", empty when the room is unknown.
QString roomItem(const QSqlDatabase &db, const QString &roomId);

} // namespace optical
