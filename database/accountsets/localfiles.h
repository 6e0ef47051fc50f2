// The workstation's local settings file DATABASE/DB1.sqlite (jxc_jbxx, material_select, zhb, left_sessions).
#pragma once
#include <QSqlDatabase>
#include <QString>

namespace localfiles {

// Path of the workstation settings file under the program folder.
QString workstationPath();
// Creates the file (mode 0600), its tables and the one jxc_jbxx row when missing; returns its path.
QString ensureWorkstationFile(const QString &path = workstationPath());
// Opens (creating when missing) the workstation settings file under the given connection name.
QSqlDatabase openWorkstation(const QString &connectionName = QStringLiteral("local"),
                             const QString &path = workstationPath());

} // namespace localfiles
