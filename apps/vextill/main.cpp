// vextill: the till at the shop counter.
#include "platform/sys/logging.h"
#include "platform/ui/application.h"
#include "platform/ui/ui.h"
#include "till/till.h"

#include <QApplication>

int main(int argc, char **argv)
{
    sys::holdLogUntilInstalled(); // the application object's own messages go to the log too
    ui::Application app(argc, argv);
    sys::installLogFile();
    ui::loadTranslations();
    return till::runTill(app, app.arguments());
}
