/*
 * Tests for the sys layer: GBK-based MD5 and text width, program folder and DATAEXP.ini lookup,
 * ini writing, owner-only file permissions, network identity forms, log-file rotation and
 * hand-off, and the Pace timer. Tests that touch files first create a vextest::ProgramFolder, and
 * ProgramFolderFollowsVexHome checks that sys::programFolder() then points into it. The Qt message
 * handler and the installed log file are process-wide state, so each log test pairs installLogFile
 * with uninstallLogFile, and the console test puts back the handler it replaced.
 */
#include "platform/sys/logging.h"
#include "platform/sys/pace.h"
#include "platform/sys/sys.h"
#include "tests/support/support.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>

namespace {
// Group and other bits together: a file counts as owner-only when its permissions masked with this
// come out empty, which is how each permission check below compares.
QFileDevice::Permissions othersRights()
{
    return QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
           | QFileDevice::WriteOther | QFileDevice::ExeOther;
}
} // namespace

// MD5Hex hashes the GBK bytes of the text and gives lowercase hex; streaming c.text into the
// failure names the case that failed.
TEST(Sys, Md5HexOfGbkBytes)
{
    struct Case {
        const char *text;
        const char *digest;
    } cases[] = {
        {"密码", "d2293e30f0c964c5f6242486aa8a483c"},
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"admin", "21232f297a57a5a743894a0e4a801fc3"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(sys::MD5Hex(QString::fromUtf8(c.text)), QString::fromLatin1(c.digest)) << c.text;
}

TEST(Sys, GbkWidthCountsChineseTwice)
{
    // Each ASCII letter counts 1 and each Chinese character 2, so "ab" gives 2 and "合计" gives 4.
    EXPECT_EQ(sys::gbkWidth(QStringLiteral("ab")), 2);
    EXPECT_EQ(sys::gbkWidth(QStringLiteral("合计")), 4);
    // Mixed Chinese, space and ASCII text must survive toGbk then fromGbk unchanged.
    EXPECT_EQ(sys::fromGbk(sys::toGbk(QStringLiteral("眼镜 Optical"))), QStringLiteral("眼镜 Optical"));
}

TEST(Sys, ProgramFolderFollowsVexHome)
{
    vextest::ProgramFolder folder;
    // DATAEXP.ini is looked up directly in the program folder, not in a subfolder.
    EXPECT_EQ(sys::programFolder(), folder.path());
    EXPECT_EQ(sys::dataexpPath(), folder.file("DATAEXP.ini"));
}

TEST(Sys, DataexpDefaultsAndSettings)
{
    vextest::ProgramFolder folder;
    // With no DATAEXP.ini yet, both readers fall back to "--" and setting returns the default it
    // was given.
    EXPECT_EQ(sys::linkSource(), "--");
    EXPECT_EQ(sys::versionText(), "--");
    EXPECT_EQ(sys::setting("ResetPassword", "90682514"), "90682514");

    QFile f(folder.file("DATAEXP.ini"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // CRLF line ends and spaces around '=' as another writer might leave them; the LINKSOU value
    // holds '=' and ';' itself, so the key ends at the first '=' and the rest is kept whole.
    f.write("[LINK1]\r\nLINKSOU=Driver=QSQLITE;Database=data/gzjxc.sqlite\r\n\r\n[SETTINGS]\r\nResetPassword = 1234\r\n");
    f.close();
    EXPECT_EQ(sys::linkSource(), "Driver=QSQLITE;Database=data/gzjxc.sqlite");
    // Only LINKSOU was written, so the version still gives its fallback.
    EXPECT_EQ(sys::versionText(), "--");
    // The key is found regardless of case ("resetpassword" finds "ResetPassword"), and the spaces
    // around the value are dropped.
    EXPECT_EQ(sys::setting("resetpassword", "x"), "1234");
}

TEST(Sys, IniWriteKeepsOtherSectionsAndReplacesValues)
{
    vextest::ProgramFolder folder;
    sys::IniFile ini(folder.file("a.ini"));
    ini.write("LINK1", "LINKSOU", "one");
    ini.write("SETTINGS", "X", "1");
    ini.write("LINK1", "Version", "V2");
    // Rewriting an existing key replaces its value; the count of "LINKSOU" in the raw file below
    // proves no second line was appended.
    ini.write("LINK1", "LINKSOU", "two");
    EXPECT_EQ(ini.read("LINK1", "LINKSOU"), "two");
    EXPECT_EQ(ini.read("LINK1", "Version"), "V2");
    EXPECT_EQ(ini.read("SETTINGS", "X"), "1");
    EXPECT_EQ(ini.read("SETTINGS", "Missing", "d"), "d");
    QFile f(ini.path());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(f.readAll()).count("LINKSOU"), 1);
}

TEST(Sys, SettingsFileAndExportsAreReadableByTheirOwnerOnly)
{
    vextest::ProgramFolder folder;
    // DATAEXP.ini may hold the reset and initialisation passwords: created owner-only, and made so when rewritten.
    sys::IniFile(sys::dataexpPath()).write("SETTINGS", "ResetPassword", "1234");
    // The write that creates the file leaves no group or other bits.
    EXPECT_EQ(QFile(sys::dataexpPath()).permissions() & othersRights(), QFileDevice::Permissions());
    // Permissions are widened by hand so the next check proves that a rewrite tightens them again,
    // not only the first creation.
    QFile::setPermissions(sys::dataexpPath(), QFile::permissions(sys::dataexpPath()) | QFileDevice::ReadOther);
    sys::IniFile(sys::dataexpPath()).write("SETTINGS", "InitPassword", "5678");
    EXPECT_EQ(QFile(sys::dataexpPath()).permissions() & othersRights(), QFileDevice::Permissions());

    const QString exported = folder.file("rows.pdf");
    // The export path does not exist yet: makeOwnerOnly creates it and reports success.
    ASSERT_TRUE(sys::makeOwnerOnly(exported));
    EXPECT_TRUE(QFile::exists(exported));
    EXPECT_EQ(QFile(exported).permissions() & othersRights(), QFileDevice::Permissions());
}

TEST(Sys, PasswordCharactersBeyondGbkAreTold)
{
    const struct {
        const char *text;
        bool encodable;
    } cases[] = {
        {"admin", true}, {"密码123", true}, {"????", true}, {"\xF0\x9F\x98\x80\xF0\x9F\x98\x80", false}, {"Pw'1", true},
    };
    // ASCII, Chinese, literal question marks and a quote all encode; only the escaped four-byte
    // sequences do not.
    for (const auto &c : cases)
        EXPECT_EQ(sys::gbkEncodable(QString::fromUtf8(c.text)), c.encodable) << c.text;
    // Why: a character GBK cannot hold digests as "?", so two passwords would share one digest.
    EXPECT_EQ(sys::MD5Hex(QString::fromUtf8("\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80")), sys::MD5Hex("????"));
}

TEST(Sys, NetworkIdentityForms)
{
    const QString mac = sys::macAddress();
    // A machine may report no MAC, so the form is checked only when there is one: six uppercase
    // hex pairs joined by '-'.
    if (!mac.isEmpty()) {
        EXPECT_TRUE(QRegularExpression("^[0-9A-F]{2}(-[0-9A-F]{2}){5}$").match(mac).hasMatch()) << mac.toStdString();
    }
    EXPECT_FALSE(QHostAddress(sys::localIpAddress()).isNull());
}

TEST(Sys, LogFileIsRotated)
{
    vextest::ProgramFolder folder;
    // Cap of 400 bytes and 3 files; 40 warnings overflow 400 bytes more than once, so rotation has
    // to happen.
    sys::installLogFile(QStringLiteral("rot"), 400, 3);
    for (int i = 0; i < 40; ++i)
        qCWarning(lcSys) << "line" << i;
    sys::uninstallLogFile();
    // Every kept file stays within the cap and owner-only, no fourth file exists, and the last
    // message is in rot.log, so the newest file is the unsuffixed one.
    for (const char *name : {"log/rot.log", "log/rot.1.log", "log/rot.2.log"}) {
        QFile f(folder.file(name));
        ASSERT_TRUE(f.exists()) << name;
        EXPECT_LE(f.size(), 400) << name;
        EXPECT_EQ(f.permissions() & othersRights(), QFileDevice::Permissions()) << name;
    }
    EXPECT_FALSE(QFile::exists(folder.file("log/rot.3.log")));
    QFile newest(folder.file("log/rot.log"));
    ASSERT_TRUE(newest.open(QIODevice::ReadOnly));
    EXPECT_TRUE(newest.readAll().contains("line 39"));
}

// The log a program installs as it starts takes its messages, those given before it was installed (the application
// object's) first, and its console (the terminal it was started from) gets none of them; with no file to write the
// console gets every message, in order.
namespace {
// Stands in for the terminal: every message that reaches the handler the log replaced is collected
// here.
QStringList consoleLines;
void console(QtMsgType, const QMessageLogContext &, const QString &text) { consoleLines << text; }
} // namespace

TEST(Sys, LogFileOnlyLeavesTheConsoleAlone)
{
    // The log file is named after the executable's base name.
    const QString program = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    for (const bool writable : {true, false}) {
        SCOPED_TRACE(writable ? "a log file" : "no log file");
        vextest::ProgramFolder folder;
        if (!writable) { // a file where the log folder would be
            QFile blocker(folder.file("log"));
            ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        }
        consoleLines.clear();
        // Order matters: the console handler is installed first, then messages are held, so
        // "platform said" is given before any log file exists.
        const QtMessageHandler before = qInstallMessageHandler(console);
        sys::holdLogUntilInstalled();
        qWarning("platform said");
        sys::installLogFile();
        qCWarning(lcSys) << "driver said";
        const QString path = sys::logFilePath();
        sys::uninstallLogFile();
        qInstallMessageHandler(before);
        QFile f(folder.file("log/" + program + ".log"));
        if (writable) {
            EXPECT_EQ(path, f.fileName());
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            // The held message must come first and the driver's last, each with its type and
            // category; ".*" takes whatever the format writes before the second message.
            static const QRegularExpression lines("warning default: platform said\\n.* warning vex.sys: driver said\\n$");
            const QString written = QString::fromUtf8(f.readAll());
            EXPECT_TRUE(lines.match(written).hasMatch()) << written.toStdString();
            EXPECT_EQ(consoleLines, QStringList());
        } else {
            // When the log folder cannot be made, logFilePath is empty and the console gets both
            // messages in the order given.
            EXPECT_EQ(path, "");
            EXPECT_EQ(consoleLines, (QStringList{"platform said", "driver said"}));
        }
    }
}

// A long step tells how far it is once its first interval is over, then at most once an interval however often it
// asks: a step over within two seconds tells nothing, one that asks after a pause tells at once.
TEST(Sys, PaceTellsAtMostOnceAnInterval)
{
    // Pace reads time through the lambda, so the test sets the clock by hand; the interval is
    // 2000.
    qint64 now = 0;
    sys::Pace pace(2000, [&] { return now; });
    const struct {
        qint64 at;
        bool due;
    } asks[] = {
        {0, false},    {1999, false}, {2000, true},  {2001, false}, {3999, false},
        {4000, true},  {9000, true},  {9001, false}, {10999, false}, {11000, true},
    };
    for (const auto &a : asks) {
        now = a.at;
        EXPECT_EQ(pace.due(), a.due) << a.at;
    }
}
