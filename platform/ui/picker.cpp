/*
 * Implements the picker panel, a hidden table of candidate rows with 确定, 取消 and an optional add
 * button. open stores the search text, lets the owner refill the model through searchRequested,
 * then shows the panel with the first row current. 确定, a double-click or Enter call choose, which
 * hides the panel and then emits chosen with the row number. Every signal is emitted inside
 * guarded, so a throwing slot shows the error box instead of escaping. setList swaps in another
 * table and attaches the same key and double-click handling to it.
 */
#include "platform/ui/picker.h"
#include "platform/ui/ui.h"
#include "platform/ui/window.h"

#include <QAbstractItemModel>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace ui {

PickerPanel::PickerPanel(const Names &names, QWidget *parent)
    : QWidget(parent)
    , view_(make<QTableView>(this, names.list))
    , listWidget_(view_)
    , ok_(make<QPushButton>(this, names.ok, QStringLiteral("确定")))
    , cancel_(make<QPushButton>(this, names.cancel, QStringLiteral("取消")))
{
    setObjectName(names.panel);
    // Painting its own background keeps the window beneath from showing through the panel.
    setAutoFillBackground(true);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    // Rows are chosen whole, one at a time, and never edited in place.
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    if (!names.add.isEmpty()) {
        add_ = make<QPushButton>(this, names.add, names.addCaption);
        buttons->addWidget(add_);
        // The add button exists only when a name is given; otherwise add_ stays null and
        // addButton() returns null.
        connect(add_, &QPushButton::clicked, this, [this] { guarded([this] { emit addRequested(); }); });
    }
    buttons->addWidget(ok_);
    buttons->addWidget(cancel_);
    auto *l = new QVBoxLayout(this);
    l->addWidget(view_, 1);
    l->addLayout(buttons);

    connect(ok_, &QPushButton::clicked, this, &PickerPanel::choose);
    connect(cancel_, &QPushButton::clicked, this, &PickerPanel::cancel);
    watchView();
    // The panel starts hidden and appears only through open.
    hide();
}

void PickerPanel::watchView()
{
    // Enter in the list chooses, whatever the window does with Enter elsewhere.
    view_->setProperty("enterAsTab", false);
    view_->installEventFilter(this);
    connect(view_, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        if (index.isValid())
            choose();
    });
}

void PickerPanel::setModel(QAbstractItemModel *model) { view_->setModel(model); }

QAbstractItemModel *PickerPanel::model() const { return view_->model(); }

void PickerPanel::setList(QWidget *widget, QTableView *view)
{
    // The old model is kept before the old view is deleted, so the new view can take it over.
    QAbstractItemModel *m = view_->model();
    auto *l = static_cast<QVBoxLayout *>(layout());
    l->replaceWidget(listWidget_, widget);
    // Deleting the old list widget also deletes the old view inside it, with its event filter and
    // double-click connection.
    delete listWidget_;
    listWidget_ = widget;
    view_ = view;
    // A view that already has a model keeps it; only a model-less view gets the panel's previous
    // one.
    if (!view_->model() && m)
        view_->setModel(m);
    // The new view needs its own filter and connection, since those were bound to the view just
    // deleted.
    watchView();
}

void PickerPanel::open(const QString &text)
{
    // Stored before the refill, so slots on searchRequested can already read searchText().
    search_ = text;
    // A refill that throws stops here, and the panel is neither shown nor focused.
    if (!guarded([&] { emit searchRequested(text); }))
        return;
    show();
    raise();
    view_->setFocus();
    // With rows present, Enter chooses the first row at once; an empty list leaves no current row,
    // so choose does nothing.
    if (QAbstractItemModel *m = view_->model(); m && m->rowCount() > 0)
        view_->setCurrentIndex(m->index(0, 0));
}

void PickerPanel::choose()
{
    const QModelIndex current = view_->currentIndex();
    if (!current.isValid())
        return;
    const int row = current.row();
    // The row is read before hiding, and the panel is already hidden when the chosen slots run, so
    // a slot may call open again.
    hide();
    guarded([&] { emit chosen(row); });
}

void PickerPanel::cancel()
{
    hide();
    guarded([&] { emit cancelled(); });
}

bool PickerPanel::eventFilter(QObject *watched, QEvent *event)
{
    // Only key presses on the current view are handled; a filter left on a replaced view no longer
    // matches.
    if (watched == view_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            choose();
            // Enter is consumed even when there is no current row, so it never reaches the
            // window's Enter-as-Tab handling.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace ui
