// The picker panel: a hidden panel over a window listing the rows that match a search text, with 确定 and 取消
// and, where the window offers one, an add button ("增加单位", "增加商品" …).
//
//   Panel6 = new ui::PickerPanel({.panel = "Panel6", .list = "DBGridEh2", .ok = "BitBtn5", .cancel = "BitBtn6",
//                                 .add = "BitBtn1", .addCaption = "增加单位"}, this);
//   Panel6->setModel(ADOQ5);                                   // any QAbstractItemModel
//   connect(Panel6, &ui::PickerPanel::searchRequested, …);     // refill the list for the text
//   connect(Panel6, &ui::PickerPanel::chosen, …);              // copy row `row` into the window's boxes
//   ui::on(Button7, &QPushButton::clicked, …);                 // "...": Panel6->open(Edit_dwname->text().trimmed())
//
// 确定, a double-click on a row or Enter in the list choose the current row: the panel hides, then emits chosen().
// 取消 hides it and emits cancelled(). A failing refill or choice shows the standard error box; the panel stays.
#pragma once
#include <QModelIndex>
#include <QString>
#include <QWidget>

class QAbstractItemModel;
class QPushButton;
class QTableView;

namespace ui {

class PickerPanel : public QWidget {
    Q_OBJECT
public:
    struct Names {
        QString panel;      // the panel's own name (Panel6)
        QString list;       // the list (DBGridEh2)
        QString ok;         // 确定
        QString cancel;     // 取消
        QString add{};      // the add button; none when empty
        QString addCaption{};
    };
    explicit PickerPanel(const Names &names, QWidget *parent = nullptr);

    // The list's rows. The panel does not own the model.
    void setModel(QAbstractItemModel *model);
    QAbstractItemModel *model() const;
    // Puts another list in place of the panel's own (a data grid: `widget` is laid out, `view` is its table). The
    // panel owns `widget` from then on and frees the list it replaces.
    void setList(QWidget *widget, QTableView *view);

    QTableView *view() const { return view_; }
    QPushButton *okButton() const { return ok_; }
    QPushButton *cancelButton() const { return cancel_; }
    QPushButton *addButton() const { return add_; }

    // Asks for the rows matching `text` (searchRequested), shows the panel and puts the focus on the list's first
    // row. A failing refill leaves the panel hidden.
    void open(const QString &text);
    QString searchText() const { return search_; }

    // Chooses the current row, as 确定 does. Nothing happens when the list has no current row.
    void choose();
    void cancel();

signals:
    void searchRequested(const QString &text);
    void chosen(int row);
    void cancelled();
    void addRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void watchView();

    QTableView *view_;
    QWidget *listWidget_;
    QPushButton *ok_;
    QPushButton *cancel_;
    QPushButton *add_ = nullptr;
    QString search_;
};

} // namespace ui
