// vexoffice: the back office.
#include "platform/ui/ui.h"
#include "shell/startup.h"

#include <QApplication>

int main(int argc, char **argv)
{
    // Made before any window, as Qt widgets require.
    QApplication app(argc, argv);
    ui::loadTranslations();
    // The back office's return value becomes the process's exit status.
    return shell::runBackOffice(app);
}
