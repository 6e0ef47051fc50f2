// The one main() of every test program: the programs' application object on the offscreen platform, then
// GoogleTest, with the record of the writes windows make.
#include "platform/ui/application.h"
#include "tests/support/door_windows.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ui::Application app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("vextest"));
    ::testing::InitGoogleTest(&argc, argv);
    vextest::recordWrites();
    return RUN_ALL_TESTS();
}
