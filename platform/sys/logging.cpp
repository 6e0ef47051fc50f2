#include "platform/sys/logging.h"
#include "platform/sys/sys.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRegularExpression>
#include <QStringList>

Q_LOGGING_CATEGORY(lcSys, "vex.sys", QtInfoMsg)
Q_LOGGING_CATEGORY(lcDb, "vex.db", QtInfoMsg)
Q_LOGGING_CATEGORY(lcUi, "vex.ui", QtInfoMsg)
Q_LOGGING_CATEGORY(lcGrid, "vex.grid", QtInfoMsg)

namespace sys {

namespace {

// A message given before the log file was installed.
struct Held {
    QDateTime at;
    QtMsgType type;
    QByteArray category;
    QString text;
};

struct LogState {
    QMutex mutex;
    QFile file;
    QString base; // folder + program name, without ".log"
    qint64 maxBytes = 0;
    int keepFiles = 0;
    bool installed = false; // the file takes the messages
    bool holding = false;   // the messages are held until the file is installed
    QList<Held> held;
    QtMessageHandler previous = nullptr; // the console: the handler before ours
    QStringList secrets;
};

LogState &state()
{
    static LogState s;
    return s;
}

QString rotatedName(const QString &base, int n)
{
    return n == 0 ? base + QStringLiteral(".log") : QStringLiteral("%1.%2.log").arg(base).arg(n);
}

// Caller holds the mutex.
void rotate(LogState &s)
{
    s.file.close();
    QFile::remove(rotatedName(s.base, s.keepFiles - 1));
    for (int n = s.keepFiles - 2; n >= 0; --n)
        QFile::rename(rotatedName(s.base, n), rotatedName(s.base, n + 1));
    s.file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text);
    s.file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

const char *levelName(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg: return "debug";
    case QtInfoMsg: return "info";
    case QtWarningMsg: return "warning";
    case QtCriticalMsg: return "critical";
    case QtFatalMsg: return "fatal";
    }
    return "?";
}

// Writes one line into the file; whether it is written. Caller holds the mutex.
bool writeLine(LogState &s, const QDateTime &at, QtMsgType type, const char *category, const QString &text)
{
    const QByteArray line = QStringLiteral("%1 %2 %3: %4\n")
                                .arg(at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")),
                                     QLatin1String(levelName(type)), QLatin1String(category ? category : "default"), text)
                                .toUtf8();
    if (s.keepFiles > 1 && s.file.size() > 0 && s.file.size() + line.size() > s.maxBytes)
        rotate(s);
    return s.file.write(line) == line.size() && s.file.flush();
}

// The held messages, given to the console.
void toConsole(const QList<Held> &held, QtMessageHandler console)
{
    if (!console)
        return;
    for (const Held &h : held)
        console(h.type, QMessageLogContext(nullptr, 0, nullptr, h.category.constData()), h.text);
}

// The file is the only place of a message it took; a fatal one, the program's last word, also goes to the console.
void handler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    LogState &s = state();
    const QString text = redactSecrets(message);
    QtMessageHandler previous = nullptr;
    {
        QMutexLocker l(&s.mutex);
        previous = s.previous;
        if (s.installed && s.file.isOpen() && writeLine(s, QDateTime::currentDateTime(), type, context.category, text)
            && type != QtFatalMsg)
            previous = nullptr;
    }
    if (previous)
        previous(type, context, text);
}

// Keeps each message for the file to come; a fatal one goes to the console with those kept before it.
void holder(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    LogState &s = state();
    const QString text = redactSecrets(message);
    QList<Held> held;
    QtMessageHandler console = nullptr;
    {
        QMutexLocker l(&s.mutex);
        if (type != QtFatalMsg) {
            s.held.append({QDateTime::currentDateTime(), type, QByteArray(context.category ? context.category : "default"),
                           text});
            return;
        }
        held.swap(s.held);
        console = s.previous;
    }
    toConsole(held, console);
    if (console)
        console(type, context, text);
}

// Ends the holding: the held messages go to the console and its handler is put back.
void stopHolding()
{
    LogState &s = state();
    QList<Held> held;
    QtMessageHandler console = nullptr;
    {
        QMutexLocker l(&s.mutex);
        if (!s.holding)
            return;
        s.holding = false;
        held.swap(s.held);
        console = s.previous;
        s.previous = nullptr;
    }
    qInstallMessageHandler(console);
    toConsole(held, console);
}

// Stops writing the file and puts the console's handler back.
void closeFile()
{
    LogState &s = state();
    QtMessageHandler previous = nullptr;
    {
        QMutexLocker l(&s.mutex);
        if (!s.installed)
            return;
        s.installed = false;
        s.file.close();
        previous = s.previous;
        s.previous = nullptr;
    }
    qInstallMessageHandler(previous);
}

} // namespace

void holdLogUntilInstalled()
{
    LogState &s = state();
    {
        QMutexLocker l(&s.mutex);
        if (s.holding || s.installed)
            return;
        s.holding = true;
    }
    const QtMessageHandler previous = qInstallMessageHandler(holder);
    QMutexLocker l(&s.mutex);
    s.previous = previous;
}

void installLogFile(const QString &programName, qint64 maxBytes, int keepFiles)
{
    closeFile();
    QString name = programName;
    if (name.isEmpty())
        name = QCoreApplication::instance() ? QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName()
                                            : QStringLiteral("vex");
    const QString folder = programPath(QStringLiteral("log"));
    QDir().mkpath(folder);
    LogState &s = state();
    bool opened = false;
    {
        QMutexLocker l(&s.mutex);
        s.base = QDir(folder).filePath(name);
        s.maxBytes = qMax<qint64>(maxBytes, 1);
        s.keepFiles = qMax(keepFiles, 1);
        s.file.setFileName(rotatedName(s.base, 0));
        if (s.file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) {
            s.file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            s.installed = opened = true;
        }
    }
    if (!opened) {
        stopHolding(); // a read-only program folder: the console gets every message
        return;
    }
    const QtMessageHandler previous = qInstallMessageHandler(handler);
    QList<Held> unwritten;
    QtMessageHandler console = nullptr;
    {
        QMutexLocker l(&s.mutex);
        if (!s.holding)
            s.previous = previous; // else the holder's console is the file's
        s.holding = false;
        // What the program said before goes first, in its order.
        for (const Held &h : std::as_const(s.held))
            if (!writeLine(s, h.at, h.type, h.category.constData(), h.text))
                unwritten << h;
        s.held.clear();
        console = s.previous;
    }
    toConsole(unwritten, console);
}

void uninstallLogFile()
{
    stopHolding();
    closeFile();
}

QString logFilePath()
{
    LogState &s = state();
    QMutexLocker l(&s.mutex);
    return s.installed ? s.file.fileName() : QString();
}

void addLogSecret(const QString &secret)
{
    if (secret.isEmpty())
        return;
    LogState &s = state();
    QMutexLocker l(&s.mutex);
    if (!s.secrets.contains(secret))
        s.secrets << secret;
}

QString redactSecrets(const QString &text)
{
    static const QRegularExpression pairs(QStringLiteral("\\b(password|passwd|pwd|pgpassword)(\\s*[=:]\\s*)[^\\s;,'\"]+"),
                                          QRegularExpression::CaseInsensitiveOption);
    QString out = text;
    out.replace(pairs, QStringLiteral("\\1\\2***"));
    QStringList secrets;
    {
        LogState &s = state();
        QMutexLocker l(&s.mutex);
        secrets = s.secrets;
    }
    const QString pg = QString::fromLocal8Bit(qgetenv("PGPASSWORD"));
    if (!pg.isEmpty())
        secrets << pg;
    for (const QString &secret : secrets)
        out.replace(secret, QStringLiteral("***"));
    return out;
}

} // namespace sys
