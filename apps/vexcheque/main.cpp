// vexcheque: the cheque register and printer.
#include "platform/ui/ui.h"
#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("支票打印"));
    ui::MdiFrame main;
    main.setWindowTitle(QStringLiteral("支票打印"));
    main.show();
    return app.exec();
}
