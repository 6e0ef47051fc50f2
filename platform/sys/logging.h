// Logging: one category per library and the program's log file.
//
// Every library declares its category in a logging.h of its own and defines it in one .cpp, in one line each:
//   Q_DECLARE_LOGGING_CATEGORY(lcShell)              // shell/logging.h
//   Q_LOGGING_CATEGORY(lcShell, "vex.shell", QtInfoMsg) // one .cpp of the library (debug: QT_LOGGING_RULES)
// and logs with qCWarning(lcShell) << …; the categories of the platform libraries are declared here.
// A window shows the system's message; the cause (statement, driver text) goes to the log.
#pragma once
#include <QLoggingCategory>
#include <QString>

Q_DECLARE_LOGGING_CATEGORY(lcSys)
Q_DECLARE_LOGGING_CATEGORY(lcDb)
Q_DECLARE_LOGGING_CATEGORY(lcUi)
Q_DECLARE_LOGGING_CATEGORY(lcGrid)

namespace sys {

// Sends every message of the program (qDebug … qFatal, all categories) to log/<program>.log in the program folder,
// and there only: the terminal a program is started from is its user's, who is told what happened in the program's
// own words. The console gets the messages only when the log file cannot be written (a read-only program folder), and
// a fatal one, the program's last word, as well. The file is rotated: when it would exceed maxBytes it becomes
// <program>.1.log (the older ones shift up) and at most keepFiles files are kept. A second call replaces the first.
// Programs call it once they have made their application object.
inline constexpr qint64 kLogFileBytes = 1024 * 1024;
inline constexpr int kLogFiles = 5;
void installLogFile(const QString &programName = QString(), qint64 maxBytes = kLogFileBytes, int keepFiles = kLogFiles);
// Keeps the messages the program gives before installLogFile (those of its application object, which is made first)
// for the file, where installLogFile writes them ahead of the rest, or for the console when the file cannot be
// written. A fatal one goes to the console at once. Programs call it before they make their application object.
void holdLogUntilInstalled();
// Stops writing the log file, or holding the messages (tests).
void uninstallLogFile();
// The file being written, empty when none.
QString logFilePath();

// A value that must never reach the log (a server password read from a local file). The value of PGPASSWORD and any
// "password=…" / "pwd=…" pair are always left out.
void addLogSecret(const QString &secret);
// The text as the log writes it: every secret replaced by "***".
QString redactSecrets(const QString &text);

} // namespace sys
