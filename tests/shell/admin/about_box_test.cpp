// TAboutBox, the window of the menu 关于.
#include "tests/shell/admin/admintest.h"
#include "shell/about_box.h"

#include <QLabel>

using vextest::click;
using vextest::find;

TEST_F(AdminTest, AboutBoxShowsTheVersion)
{
    // The box takes its Version label text from the main form's VersionText, so this must be set
    // before the box is built.
    Form_Main->VersionText = "V3.1";
    TAboutBox w;
    w.show();
    EXPECT_EQ(find<QLabel>(&w, "ProductName")->text(), "Vexilo系列管理系统(server)");
    EXPECT_EQ(find<QLabel>(&w, "Version")->text(), "V3.1");
    EXPECT_EQ(find<QLabel>(&w, "Label_banben")->text(), "单机版");
    // Pressing OK leaves the box hidden, as the next check confirms.
    click(&w, "OKButton");
    EXPECT_FALSE(w.isVisible());
}
