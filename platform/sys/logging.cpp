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

struct LogState {
    QMutex mutex;
    QFile file;
    QString base; // folder + program name, without ".log"
    qint64 maxBytes = 0;
    int keepFiles = 0;
    bool installed = false;
    bool echo = true; // the console gets every message written to the file too
    QtMessageHandler previous = nullptr;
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

void handler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    LogState &s = state();
    const QString text = redactSecrets(message);
    QtMessageHandler previous = nullptr;
    {
        QMutexLocker l(&s.mutex);
        previous = s.previous;
        if (s.installed && s.file.isOpen()) {
            const QByteArray line = QStringLiteral("%1 %2 %3: %4\n")
                                        .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")),
                                             QLatin1String(levelName(type)),
                                             QLatin1String(context.category ? context.category : "default"), text)
                                        .toUtf8();
            if (s.keepFiles > 1 && s.file.size() > 0 && s.file.size() + line.size() > s.maxBytes)
                rotate(s);
            if (s.file.write(line) == line.size() && s.file.flush() && !s.echo)
                previous = nullptr; // written: the file is its only place
        }
    }
    if (previous)
        previous(type, context, text);
}

void install(const QString &programName, qint64 maxBytes, int keepFiles, bool echo)
{
    uninstallLogFile();
    QString name = programName;
    if (name.isEmpty())
        name = QCoreApplication::instance() ? QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName()
                                            : QStringLiteral("vex");
    const QString folder = programPath(QStringLiteral("log"));
    QDir().mkpath(folder);
    LogState &s = state();
    {
        QMutexLocker l(&s.mutex);
        s.base = QDir(folder).filePath(name);
        s.maxBytes = qMax<qint64>(maxBytes, 1);
        s.keepFiles = qMax(keepFiles, 1);
        s.echo = echo;
        s.file.setFileName(rotatedName(s.base, 0));
        if (!s.file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
            return; // a read-only program folder: the console still gets every message
        s.file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        s.installed = true;
    }
    QtMessageHandler previous = qInstallMessageHandler(handler);
    QMutexLocker l(&s.mutex);
    s.previous = previous;
}

} // namespace

void installLogFile(const QString &programName, qint64 maxBytes, int keepFiles)
{
    install(programName, maxBytes, keepFiles, true);
}

void installLogFileOnly(const QString &programName)
{
    install(programName, kLogFileBytes, kLogFiles, false);
}

void uninstallLogFile()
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
