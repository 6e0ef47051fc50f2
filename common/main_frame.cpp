/*
 * Helpers shared by the main windows turn a workstation setting, a support account or the help
 * file into an address or program path, hand it to the sys layer, and report every failure in an
 * information box; only openWebAddress also returns whether it worked. openPage goes through
 * openWebAddress, so a configured page meets the same scheme check as a typed address.
 * buildStatusBar fills the frame's status bar with five StatusPanel labels.
 */
#include "common/main_frame.h"
#include "platform/sys/sys.h"
#include "platform/ui/ui.h"

#include <QFileInfo>
#include <QLabel>
#include <QMainWindow>
#include <QStatusBar>
#include <QUrl>
#include <QUrlQuery>

namespace mainframe {

namespace {

using ui::kInfo;

// Reads the key with an empty default and trims it, so a value of blanks alone counts as not set.
QString settingOf(const Outside &o)
{
    return sys::setting(QString::fromLatin1(o.key), QString()).trimmed();
}

void notSet(const Outside &o)
{
    ui::info(kInfo, QStringLiteral("没有设置%1：请在程序目录的 DATAEXP.ini 的 [SETTINGS] 中填写 %2。")
                        .arg(QString::fromUtf8(o.what), QString::fromLatin1(o.key)));
}

// Asks for its configured width or its text's width, whichever is larger, but accepts shrinking to
// the text's width: width 120 with text 80 wide gives a hint of 120 and a minimum of 80.
class StatusPanel : public QLabel {
public:
    StatusPanel(int width, QWidget *parent) : QLabel(parent), width_(width) {}
    QSize sizeHint() const override
    {
        const QSize text = QLabel::sizeHint();
        return {std::max(width_, text.width()), text.height()};
    }
    QSize minimumSizeHint() const override { return QLabel::sizeHint(); }

private:
    int width_;
};

} // namespace

bool openWebAddress(const QString &address)
{
    // fromUserInput gives an address without a scheme the http scheme, so such input passes the
    // check below.
    QUrl url = QUrl::fromUserInput(address.trimmed());
    if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))) {
        ui::info(kInfo, QStringLiteral("网址无效：%1").arg(address));
        return false;
    }
    if (!sys::openUrl(url.toString())) {
        ui::info(kInfo, QStringLiteral("无法打开网页：%1").arg(url.toString()));
        return false;
    }
    return true;
}

void openPage(const Outside &page)
{
    const QString address = settingOf(page);
    if (address.isEmpty())
        return notSet(page);
    openWebAddress(address);
}

void startProgram(const Outside &program)
{
    const QString setting = settingOf(program);
    if (setting.isEmpty())
        return notSet(program);
    // A relative setting is taken under the program folder; an absolute one is used as it stands.
    const QString path = QFileInfo(setting).isAbsolute() ? setting : sys::programPath(setting);
    if (!sys::startDetached(path))
        ui::info(kInfo, QStringLiteral("无法启动%1：%2").arg(QString::fromUtf8(program.what), path));
}

void openSupportChat(const QString &qq)
{
    QUrl url;
    url.setScheme(QStringLiteral("tencent"));
    url.setHost(QStringLiteral("message"));
    url.setPath(QStringLiteral("/"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("uin"), qq.trimmed());
    query.addQueryItem(QStringLiteral("Site"), QStringLiteral("Vexilo"));
    query.addQueryItem(QStringLiteral("Menu"), QStringLiteral("yes"));
    url.setQuery(query);
    if (!sys::openUrl(url.toString()))
        ui::info(kInfo, QStringLiteral("本机没有可以打开 QQ 的程序。"));
}

void openHelp()
{
    const QString help = sys::programPath(QStringLiteral("help/index.html"));
    if (!QFileInfo::exists(help))
        return ui::info(kInfo, QStringLiteral("没有找到帮助文件：%1").arg(help));
    if (!sys::openUrl(QUrl::fromLocalFile(help).toString()))
        ui::info(kInfo, QStringLiteral("无法打开帮助文件：%1").arg(help));
}

QStatusBar *buildStatusBar(QMainWindow *frame, const int (&widths)[5], QLabel *(&panels)[5])
{
    QStatusBar *bar = frame->statusBar();
    bar->setObjectName(QStringLiteral("StatusBar1"));
    bar->setSizeGripEnabled(false);
    for (int i = 0; i < 5; ++i) {
        panels[i] = new StatusPanel(widths[i], bar);
        panels[i]->setObjectName(QStringLiteral("StatusBar1_Panel%1").arg(i));
        bar->addWidget(panels[i]);
    }
    return bar;
}

} // namespace mainframe
