// What the main windows of the back office and the till share: the web pages and programs whose place is a
// workstation setting, the support chat, the user guide and the status bar of five panels.
#pragma once
#include <QString>

class QLabel;
class QMainWindow;
class QStatusBar;

namespace mainframe {

// A web page or program whose place is a workstation setting (DATAEXP.ini, section SETTINGS).
struct Outside {
    const char *key;
    const char *what;
};
inline constexpr Outside kCompanyPage{"CompanyPage", "公司网站"};
inline constexpr Outside kCalendarPage{"CalendarPage", "万年历网页"};
inline constexpr Outside kWeatherPage{"WeatherPage", "天气预报网页"};
inline constexpr Outside kUpdater{"Updater", "软件升级程序"};
inline constexpr Outside kAccountSetTool{"AccountSetTool", "帐套管理程序"};

// Opens a web address: only http and https (an address without a scheme is taken as http). False, and said, for
// any other address or when no browser opens it.
bool openWebAddress(const QString &address);
// Opens the page of a setting; an empty setting says where to fill it in.
void openPage(const Outside &page);
// Starts the program of a setting: an absolute path, or a path under the program folder.
void startProgram(const Outside &program);
// Opens a chat with the support account qq.
void openSupportChat(const QString &qq);
// Opens the user guide (help/index.html in the program folder) in the desktop's browser.
void openHelp();

// The frame's status bar with five panels named StatusBar1_Panel0…4: each its width, wider when its text needs it;
// a narrow window takes the spare width first and never cuts the text.
QStatusBar *buildStatusBar(QMainWindow *frame, const int (&widths)[5], QLabel *(&panels)[5]);

} // namespace mainframe
