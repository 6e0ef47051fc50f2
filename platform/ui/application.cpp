/*
 * Runs each event delivery inside guarded, so an exception escaping a handler shows the error box
 * and the event returns false.
 */
#include "platform/ui/application.h"
#include "platform/ui/ui.h"

namespace ui {

bool Application::notify(QObject *receiver, QEvent *event)
{
    bool handled = false;
    guarded([&] { handled = QApplication::notify(receiver, event); });
    return handled;
}

} // namespace ui
