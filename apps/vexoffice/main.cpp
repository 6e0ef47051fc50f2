// vexoffice: the back office.
#include "platform/ui/ui.h"
#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Vexilo系列管理软件系统"));
    ui::MdiFrame main;
    main.setObjectName(QStringLiteral("Form_Main"));
    main.setWindowTitle(QStringLiteral("Vexilo系列管理软件系统"));
    main.showMaximized();
    return app.exec();
}
