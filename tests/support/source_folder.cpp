/*
 * Uses VEX_SOURCE_DIR when set and non-empty, else the configured folder.
 */
#include "tests/support/source_folder.h"

namespace vextest {

QString sourceFolder()
{
    const QString env = qEnvironmentVariable("VEX_SOURCE_DIR");
    return env.isEmpty() ? QStringLiteral(VEX_TEST_SOURCE_FOLDER) : env;
}

} // namespace vextest
