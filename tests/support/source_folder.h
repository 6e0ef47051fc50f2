// The checkout's source folder, for tests that read its files (print templates, scripts): VEX_SOURCE_DIR when the
// environment names it (ctest does), else the folder this test build was configured from.
#pragma once
#include <QString>

namespace vextest {

QString sourceFolder();

} // namespace vextest
