// Writing a file whole.
#pragma once
#include <QByteArray>

class QFileDevice;

namespace sys {

// Writes all of bytes into an open file, going on after a short write, so that a disk that fills part way through
// leaves its reason (ResourceError for a full disk) in the file's error(). False when not all was written.
bool writeAll(QFileDevice &file, const QByteArray &bytes);

} // namespace sys
