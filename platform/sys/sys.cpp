/*
 * Gives the program folder and paths under it, an INI reader and writer used for DATAEXP.ini
 * settings, GBK conversion and password checks, owner-only files, whole writes, network identity
 * and the starting of outside programs. IniFile keeps no state but its path: each read and each
 * write parses the file again through parseIni. A write keeps every other line's raw text, so
 * comments and layout survive a save. The GBK codec is looked up once; when it is missing, the
 * local 8-bit encoding takes its place.
 */
#include "platform/sys/sys.h"
#include "platform/sys/file_write.h"
#include "platform/sys/logging.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkInterface>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringConverter>
#include <QTextCodec>
#include <QUrl>
#include <cerrno>

namespace sys {

QString programFolder()
{
    // VEX_HOME, when set, wins over the executable's folder; with no application object yet, the
    // current directory is used.
    const QByteArray home = qgetenv("VEX_HOME");
    if (!home.isEmpty())
        return QDir(QString::fromLocal8Bit(home)).absolutePath();
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QDir::currentPath();
}

QString programPath(const QString &relative)
{
    return QDir(programFolder()).filePath(relative);
}

// ---- INI ----------------------------------------------------------------------------------------------------------

namespace {

// One line as read: raw is what a save writes back, so a line that write does not touch keeps its
// exact text.
struct IniLine {
    QString section; // for a header line
    QString key;
    QString value;
    QString raw;
    bool isHeader = false;
    bool isPair = false;
};

QList<IniLine> parseIni(const QString &path)
{
    QList<IniLine> lines;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return lines;
    QByteArray data = f.readAll();
    QString text;
    // Files written by older workstations are GBK; ours are UTF-8.
    auto toUtf16 = QStringDecoder(QStringDecoder::Utf8);
    // The whole file is decoded as UTF-8 first; a single invalid sequence makes it be decoded
    // again, all of it, as GBK.
    text = toUtf16(data);
    if (toUtf16.hasError())
        text = fromGbk(data);
    // A leading byte-order mark would otherwise stop a first "[section]" line from being seen as a
    // header.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    // Splitting on '\n' and chopping a trailing '\r' reads both Unix and Windows line endings.
    for (const QString &rawLine : text.split('\n')) {
        IniLine l;
        l.raw = rawLine;
        if (l.raw.endsWith('\r'))
            l.raw.chop(1);
        const QString t = l.raw.trimmed();
        if (t.startsWith('[') && t.endsWith(']')) {
            l.isHeader = true;
            // "[ LINK1 ]" gives section "LINK1".
            l.section = t.mid(1, t.size() - 2).trimmed();
        } else if (!t.startsWith(';') && !t.startsWith('#') && t.contains('=')) {
            // The first '=' splits, so "a=b=c" gives key "a" and value "b=c"; a line that is
            // neither header nor pair is kept only as raw.
            const int eq = t.indexOf('=');
            l.isPair = true;
            l.key = t.left(eq).trimmed();
            l.value = t.mid(eq + 1).trimmed();
        }
        lines << l;
    }
    // Trailing blank lines are dropped, so repeated saves do not pile them up and an appended
    // section follows the last content.
    while (!lines.isEmpty() && lines.last().raw.isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace

IniFile::IniFile(QString path) : path_(std::move(path)) {}

bool IniFile::exists() const { return QFileInfo::exists(path_); }

QString IniFile::read(const QString &section, const QString &key, const QString &def) const
{
    QString current;
    // Lines before any header belong to section ""; section and key match without case, and the
    // first match wins; a missing file gives def.
    for (const IniLine &l : parseIni(path_)) {
        if (l.isHeader)
            current = l.section;
        else if (l.isPair && current.compare(section, Qt::CaseInsensitive) == 0
                 && l.key.compare(key, Qt::CaseInsensitive) == 0)
            return l.value;
    }
    return def;
}

void IniFile::write(const QString &section, const QString &key, const QString &value)
{
    QList<IniLine> lines = parseIni(path_);
    QString current;
    // One past the header or the section's last non-blank line. For "[A]", "x=1", "", "[B]" it is
    // 2, so a new key lands after x=1 and ahead of the blank line.
    int sectionEnd = -1;
    bool inSection = false;
    for (int i = 0; i < lines.size(); ++i) {
        IniLine &l = lines[i];
        if (l.isHeader) {
            current = l.section;
            inSection = current.compare(section, Qt::CaseInsensitive) == 0;
            if (inSection)
                sectionEnd = i + 1;
            continue;
        }
        if (inSection) {
            if (l.isPair && l.key.compare(key, Qt::CaseInsensitive) == 0) {
                // The rewritten line loses its original spacing; a matching key in a later header
                // of the same name is also found, since inSection is set again at every header.
                l.raw = l.key + '=' + value;
                goto save;
            }
            if (!l.raw.trimmed().isEmpty())
                sectionEnd = i + 1;
        }
    }
    {
        IniLine nl;
        nl.raw = key + '=' + value;
        // No such section: a blank separator (unless the file is empty), then the header and the
        // pair, at the end.
        if (sectionEnd < 0) {
            if (!lines.isEmpty())
                lines << IniLine{};
            IniLine h;
            h.raw = '[' + section + ']';
            lines << h << nl;
        } else {
            lines.insert(sectionEnd, nl);
        }
    }
save:
    QDir().mkpath(QFileInfo(path_).absolutePath());
    // QSaveFile writes to a temporary file and replaces the old one only on commit, so a failed
    // save leaves the old file whole; both failures throw.
    QSaveFile f(path_);
    if (!f.open(QIODevice::WriteOnly))
        throw std::runtime_error(("cannot write " + path_).toStdString());
    // DATAEXP.ini may hold the reset and initialisation passwords.
    f.setPermissions(QFileDevice::Permissions(ownerOnlyPermissions));
    QString out;
    for (const IniLine &l : lines)
        out += l.raw + '\n';
    f.write(out.toUtf8());
    if (!f.commit())
        throw std::runtime_error(("cannot write " + path_).toStdString());
}

QString dataexpPath() { return programPath(QStringLiteral("DATAEXP.ini")); }

// "--" is shown when the file or the key is absent.
QString linkSource() { return IniFile(dataexpPath()).read("LINK1", "LINKSOU", "--"); }

QString versionText() { return IniFile(dataexpPath()).read("LINK1", "Version", "--"); }

QString setting(const QString &key, const QString &def)
{
    return IniFile(dataexpPath()).read("SETTINGS", key, def);
}

// These defaults apply only while the SETTINGS section has no such key.
QString initPassword() { return setting(QStringLiteral("InitPassword"), QStringLiteral("qelto")); }
QString resetPassword() { return setting(QStringLiteral("ResetPassword"), QStringLiteral("90682514")); }
QString chequeAdminPassword() { return setting(QStringLiteral("ChequeAdminPassword"), QStringLiteral("pmqk")); }

// ---- GBK ----------------------------------------------------------------------------------------------------------

namespace {
QTextCodec *gbk()
{
    // Null when the Qt build has no GBK codec; the callers below then fall back to the local 8-bit
    // encoding.
    static QTextCodec *codec = QTextCodec::codecForName("GBK");
    return codec;
}
} // namespace

QByteArray toGbk(const QString &text)
{
    if (QTextCodec *c = gbk())
        return c->fromUnicode(text);
    return text.toLocal8Bit();
}

QString fromGbk(const QByteArray &bytes)
{
    if (QTextCodec *c = gbk())
        return c->toUnicode(bytes);
    return QString::fromLocal8Bit(bytes);
}

// Width in GBK bytes: a Chinese character counts 2 and an ASCII one 1, so "ab中" gives 4.
int gbkWidth(const QString &text) { return int(toGbk(text).size()); }

QString MD5Hex(const QString &text)
{
    // The digest is taken over the GBK bytes, not UTF-8, and given as lowercase hex.
    return QString::fromLatin1(QCryptographicHash::hash(toGbk(text), QCryptographicHash::Md5).toHex());
}

bool gbkEncodable(const QString &text)
{
    QTextCodec *c = gbk();
    // Without a codec, every text passes.
    return c ? c->canEncode(text) : true;
}

QString passwordCharsMessage()
{
    return QStringLiteral("密码中有不能使用的字符（如表情符号或生僻字），请换一个密码！");
}

PasswordFault passwordFault(const QString &typed)
{
    // Spaces around the password are ignored here and in passwordDigest, so " abc " and "abc" give
    // the same digest.
    const QString text = typed.trimmed();
    if (text.isEmpty())
        return PasswordFault::Empty;
    return gbkEncodable(text) ? PasswordFault::None : PasswordFault::Characters;
}

QString passwordDigest(const QString &typed) { return MD5Hex(typed.trimmed()); }

bool makeOwnerOnly(const QString &path)
{
    QFile f(path);
    // A missing file is first created empty so that it can get owner-only permissions; an existing
    // file's content is left alone.
    if (!f.exists()) {
        if (!f.open(QIODevice::WriteOnly))
            return false;
        f.close();
    }
    return f.setPermissions(QFileDevice::Permissions(ownerOnlyPermissions));
}

bool writeAll(QFileDevice &file, const QByteArray &bytes)
{
    qint64 done = 0;
    while (done < bytes.size()) {
        // A write that stops short says nothing; the next one reports why the disk took no more.
        const qint64 n = file.write(bytes.constData() + done, bytes.size() - done);
        // A write of 0 or -1 ends the loop, leaving the reason in file.error().
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

QString writeFailureText(int error, const QString &systemText)
{
    // Both Qt's ResourceError and errno's ENOSPC give the disk-full message; any other error keeps
    // the system text.
    if (error == QFileDevice::ResourceError || error == ENOSPC)
        return QStringLiteral("磁盘空间已满");
    return systemText;
}

// ---- Network ------------------------------------------------------------------------------------------------------

QString macAddress()
{
    // The first non-loopback interface with a non-zero hardware address, in the order Qt lists
    // them, given uppercase with dashes, e.g. "AA-BB-CC-00-11-22".
    for (const QNetworkInterface &ni : QNetworkInterface::allInterfaces()) {
        if (ni.flags() & QNetworkInterface::IsLoopBack)
            continue;
        const QString hw = ni.hardwareAddress();
        if (hw.isEmpty() || hw == QLatin1String("00:00:00:00:00:00"))
            continue;
        QString mac = hw.toUpper();
        mac.replace(':', '-');
        return mac;
    }
    return QString();
}

QString localIpAddress()
{
    for (const QNetworkInterface &ni : QNetworkInterface::allInterfaces()) {
        if (!(ni.flags() & QNetworkInterface::IsUp) || (ni.flags() & QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry &e : ni.addressEntries())
            if (e.ip().protocol() == QAbstractSocket::IPv4Protocol)
                return e.ip().toString();
    }
    return QStringLiteral("127.0.0.1");
}

// ---- Outside programs ---------------------------------------------------------------------------------------------

bool openUrl(const QString &url)
{
    // A relative name resolves against the program folder, and a path becomes a file URL.
    QUrl u = QUrl::fromUserInput(url, programFolder(), QUrl::AssumeLocalFile);
    if (!u.isValid() || !QDesktopServices::openUrl(u)) {
        qCWarning(lcSys) << "could not open" << url;
        return false;
    }
    return true;
}

bool startDetached(const QString &program, const QStringList &args)
{
    if (program.trimmed().isEmpty() || !QProcess::startDetached(program, args)) {
        qCWarning(lcSys) << "could not start" << program;
        return false;
    }
    return true;
}

QString calculatorProgram()
{
    // A configured Calculator wins; otherwise the first of these found on PATH. When none is found
    // the result is empty, and startDetached refuses it with a warning.
    const QString configured = setting("Calculator", QString());
    if (!configured.isEmpty())
        return configured;
    for (const char *name : {"gnome-calculator", "galculator", "kcalc", "xcalc"}) {
        const QString path = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!path.isEmpty())
            return path;
    }
    return QString();
}

bool startCalculator() { return startDetached(calculatorProgram()); }

} // namespace sys
