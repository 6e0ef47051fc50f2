// vextill: the till at the shop counter.
#include "platform/ui/ui.h"
#include "platform/sys/logging.h"
#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    sys::installLogFile();
    ui::loadTranslations();
    ui::setProgramTitle(QStringLiteral("Vexilo系列管理软件POS收银客户端"));
    ui::MdiFrame main;
    main.setObjectName(QStringLiteral("Form_Main"));
    main.setWindowTitle(QStringLiteral("Vexilo系列管理软件POS收银客户端"));
    main.showMaximized();
    return app.exec();
}
