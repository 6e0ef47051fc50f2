// Text to GBK bytes, as the suppliers' import files come: the tests write their sample files with it.
#pragma once
#include <QByteArray>
#include <QString>

namespace vextest {

QByteArray encodeGbk(const QString &text);

} // namespace vextest
