// The one main() of every test program: the programs' application object on the offscreen platform, the write wall
// throwing, then GoogleTest, with the record of the writes windows make.
#include "platform/db/write_wall.h"
#include "platform/ui/application.h"
#include "tests/support/door_windows.h"

#include <QApplication>
#include <gtest/gtest.h>

namespace {

// Fails a case in which a write went around db::Write, even where the code under test caught the wall's error.
class WallListener : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo &) override { db::takeWallBreaches(); }
    void OnTestEnd(const ::testing::TestInfo &) override
    {
        for (const QString &write : db::takeWallBreaches())
            ADD_FAILURE() << "a write outside a db::Write: " << write.toStdString();
    }
};

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ui::Application app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("vextest"));
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new WallListener);
    vextest::recordWrites();
    return RUN_ALL_TESTS();
}
