// vexcheque: the cheque register and printer.
#include "cheque/startup.h"
#include "platform/ui/application.h"
#include "platform/ui/ui.h"

#include "platform/sys/logging.h"
#include <QApplication>

int main(int argc, char **argv)
{
    sys::holdLogUntilInstalled(); // the application object's own messages go to the log too
    ui::Application app(argc, argv);
    sys::installLogFile();
    ui::loadTranslations();
    return cheque::runChequeProgram(app);
}
