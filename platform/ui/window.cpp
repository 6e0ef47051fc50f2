/*
 * Names windows: nameWindow stores a class name in a dynamic property, which windowClassName
 * prefers over the C++ class name, and both derive object names by dropping a leading "T".
 */
#include "platform/ui/window.h"

#include <QVariant>

namespace ui {

namespace {

// The property that holds a named window's class.
constexpr char kWindowClass[] = "vexWindowClass";

QString objectNameOf(const QString &className)
{
    // "TForm_x" gives "Form_x"; a name without a leading "T" stays unchanged.
    return className.startsWith(QLatin1Char('T')) ? className.mid(1) : className;
}

} // namespace

QString windowObjectName(const char *className) { return objectNameOf(QString::fromLatin1(className)); }

QString windowClassName(const QObject *window)
{
    const QVariant named = window->property(kWindowClass);
    // Only windows passed through nameWindow carry this property.
    if (named.isValid())
        return named.toString();
    const QString name = QString::fromLatin1(window->metaObject()->className());
    const int sep = name.lastIndexOf(QLatin1String("::"));
    // "ns::TForm_x" gives "TForm_x"; an unqualified name is returned whole.
    return sep >= 0 ? name.mid(sep + 2) : name;
}

void nameWindow(QWidget *window, const QString &className)
{
    window->setProperty(kWindowClass, className);
    window->setObjectName(objectNameOf(className));
}

} // namespace ui
