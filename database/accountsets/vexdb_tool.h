#pragma once
#include <QList>
#include <QStringList>
#include <utility>

namespace vexdb {
// The menu rights (menuid, menuname) that create grants the first administrator: every item of the back office's
// menu. The program fills them from the menu model before run.
void setAdminRights(QList<std::pair<QString, QString>> rights);

// Runs one command line (without the program name); returns the exit status.
int run(const QStringList &args);
}
