#include "platform/ui/window.h"

namespace ui {

QString windowObjectName(const char *className)
{
    const QString name = QString::fromLatin1(className);
    return name.startsWith(QLatin1Char('T')) ? name.mid(1) : name;
}

} // namespace ui
