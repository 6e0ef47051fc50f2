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

// Sends every message of the program (qDebug … qCritical, all categories) to log/<program>.log in the program folder
// as well as to the console. The file is rotated: when it would exceed maxBytes it becomes <program>.1.log (the
// older ones shift up) and at most keepFiles files are kept. A second call replaces the first. Programs call it first
// thing in main().
inline constexpr qint64 kLogFileBytes = 1024 * 1024;
inline constexpr int kLogFiles = 5;
void installLogFile(const QString &programName = QString(), qint64 maxBytes = kLogFileBytes, int keepFiles = kLogFiles);
// As installLogFile, for a program whose terminal is its user's (vexdb): the messages go to the log file only, and to
// the console only when the log file cannot be written.
void installLogFileOnly(const QString &programName = QString());
// Stops writing the log file (tests).
void uninstallLogFile();
// The file being written, empty when none.
QString logFilePath();

// A value that must never reach the log (a server password read from a local file). The value of PGPASSWORD and any
// "password=…" / "pwd=…" pair are always left out.
void addLogSecret(const QString &secret);
// The text as the log writes it: every secret replaced by "***".
QString redactSecrets(const QString &text);

} // namespace sys
