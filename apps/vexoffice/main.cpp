// vexoffice: the back office.
#include "shell/startup.h"

#include "platform/sys/logging.h"
#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    sys::installLogFile();
    return shell::runBackOffice(app);
}
