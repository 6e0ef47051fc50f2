/*
 * Reads /proc to see processes from outside. statOf parses one process's stat line.
 * childrenRunning scans every numeric /proc entry for children with a given name and parent.
 * environmentOf reads the environment a process started with. processEnded counts a missing stat,
 * or state Z or X, as ended.
 */
#include "tests/support/processes.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <unistd.h>

namespace vextest {

namespace {

// "pid (name) state parent …" of /proc/<pid>/stat: the name, and the fields after it; false when the process is gone.
bool statOf(pid_t pid, QString *name, QStringList *rest)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QString line = QString::fromLocal8Bit(stat.readAll());
    // The name is cut between the first '(' and the last ')', since the name may itself hold
    // spaces or parentheses. rest starts two characters past ')': the state first, then the parent
    // pid.
    const qsizetype open = line.indexOf(QLatin1Char('(')), close = line.lastIndexOf(QLatin1Char(')'));
    if (open < 0 || close < open)
        return false;
    *name = line.mid(open + 1, close - open - 1);
    *rest = line.mid(close + 2).split(QLatin1Char(' '));
    return true;
}

} // namespace

std::vector<pid_t> childrenRunning(const QString &program, pid_t parent)
{
    if (parent == 0)
        parent = ::getpid();
    std::vector<pid_t> out;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const pid_t pid = entry.toInt(&number);
        QString name;
        QStringList rest;
        // rest.at(1) is the parent pid; a process that ends between the listing and the read fails
        // statOf and is skipped.
        if (number && statOf(pid, &name, &rest) && name == program && rest.size() > 1 && rest.at(1).toInt() == parent)
            out.push_back(pid);
    }
    return out;
}

QString environmentOf(pid_t pid, const QString &variable)
{
    QFile environ(QStringLiteral("/proc/%1/environ").arg(pid));
    if (!environ.open(QIODevice::ReadOnly))
        return QString();
    const QByteArray prefix = variable.toLocal8Bit() + '=';
    // Entries are separated by NUL bytes; the first one starting with NAME= wins.
    for (const QByteArray &entry : environ.readAll().split('\0'))
        if (entry.startsWith(prefix))
            return QString::fromLocal8Bit(entry.mid(prefix.size()));
    return QString();
}

bool processEnded(pid_t pid)
{
    QString name;
    QStringList rest;
    return !statOf(pid, &name, &rest) || rest.value(0) == QLatin1String("Z") || rest.value(0) == QLatin1String("X");
}

} // namespace vextest
