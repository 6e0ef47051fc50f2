// The application object of every program.
#pragma once
#include <QApplication>

namespace ui {

// An exception that escapes an event handler or a slot is shown in the standard error box (ui::guarded) and the
// event counts as not handled, so the window and the work typed into it stay.
class Application : public QApplication {
    Q_OBJECT
public:
    using QApplication::QApplication;
    bool notify(QObject *receiver, QEvent *event) override;
};

} // namespace ui
