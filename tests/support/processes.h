// The processes a test looks at from outside, as the system shows them (/proc): the client programs a program started,
// what they were given, and whether they have ended.
#pragma once
#include <QString>
#include <sys/types.h>
#include <vector>

namespace vextest {

// The children of `parent` (this process when 0) that run the named program.
std::vector<pid_t> childrenRunning(const QString &program, pid_t parent = 0);
// The value of a variable in the environment the process was started with; empty when it has none.
QString environmentOf(pid_t pid, const QString &variable);
// Whether the process has ended (gone, or dead and not yet reaped).
bool processEnded(pid_t pid);

} // namespace vextest
