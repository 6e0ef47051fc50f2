// vexcheque: the cheque register and printer.
#include "cheque/startup.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    return cheque::runChequeProgram(app);
}
