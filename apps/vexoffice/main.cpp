// vexoffice: the back office.
#include "shell/startup.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    return shell::runBackOffice(app);
}
