// The workstation: program folder, INI settings, text encodings, digests, network identity, outside programs.
#pragma once
#include <QString>
#include <QByteArray>
#include <QVariant>

namespace sys {

// Folder of the executable; the environment variable VEX_HOME overrides it.
QString programFolder();
// A path under the program folder ("DATAEXP.ini", "DATABASE/DB1.sqlite", "printtable/x.frf").
QString programPath(const QString &relative);

// INI file in the system's own format (GBK-free plain UTF-8 keys and values, [SECTION] headers).
class IniFile {
public:
    explicit IniFile(QString path);
    QString read(const QString &section, const QString &key, const QString &def = QString()) const;
    void write(const QString &section, const QString &key, const QString &value);
    bool exists() const;
    QString path() const { return path_; }
private:
    QString path_;
};

// DATAEXP.ini in the program folder.
QString dataexpPath();
// LINK1/LINKSOU and LINK1/Version, "--" when missing.
QString linkSource();
QString versionText();
// A value of section SETTINGS. Returns def when the key is missing.
QString setting(const QString &key, const QString &def);
// The passwords of section SETTINGS, each with its default kept here and nowhere else:
QString initPassword();        // InitPassword: asked before the system initialisation erases the business data
QString resetPassword();       // ResetPassword: an operator's password after the administrator resets it
QString chequeAdminPassword(); // ChequeAdminPassword: the first user's password in a new cheque file

// GBK conversion (the system's code page for byte widths and digests).
QByteArray toGbk(const QString &text);
QString fromGbk(const QByteArray &bytes);
// Width of a text in GBK bytes (a Chinese character counts two).
int gbkWidth(const QString &text);

// Lower-case hexadecimal MD5 digest of the GBK bytes of a text.
QString MD5Hex(const QString &text);
// Whether GBK holds every character of a text. A password is digested from its GBK bytes, where a character GBK
// cannot hold becomes "?": such a password would share its digest with others, so it is refused where it is set.
bool gbkEncodable(const QString &text);
// The message that refuses such a password.
QString passwordCharsMessage();

// The one rule of a password of the users of an account set, applied by the logins, the password windows and vexdb
// alike: a password is the typed text without its leading and trailing blanks, of any length, digested whole.
enum class PasswordFault {
    None,
    Empty,      // nothing but blanks was typed
    Characters, // GBK cannot hold one of its characters (passwordCharsMessage)
};
// What keeps a typed password from being set (or, at a login, from being checked at all).
PasswordFault passwordFault(const QString &typed);
// The digest stored for a typed password and compared with it: MD5Hex of the trimmed text.
QString passwordDigest(const QString &typed);

// Files holding account data (backups, exports, settings with passwords, logs) are readable by their owner only.
// Creates the file empty when it is missing, and takes every right from group and others; false on failure.
bool makeOwnerOnly(const QString &path);
// The permissions such a file gets.
constexpr int ownerOnlyPermissions = 0x0600; // QFileDevice::ReadOwner | QFileDevice::WriteOwner
// The reason a file could not be written, in the user's words: a full disk is named as such.
QString writeFailureText(int error, const QString &systemText);

// Workstation identity: six two-digit hex groups joined by "-" (upper case), "" when none;
// the first non-loopback IPv4 address, "127.0.0.1" when none.
QString macAddress();
QString localIpAddress();

// Opening a URL or document; starting a program without waiting. Both return false on failure.
bool openUrl(const QString &url);
bool startDetached(const QString &program, const QStringList &args = {});

// The calculator: SETTINGS/Calculator, else the first of gnome-calculator, galculator, kcalc, xcalc found on PATH.
QString calculatorProgram();
bool startCalculator();

} // namespace sys
