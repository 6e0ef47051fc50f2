/*
 * Stores a grid's column layout in the user's INI settings and rebuilds the grid's columns from
 * it. SaveGridLayout writes one padded, "@"-joined line per column through columnLayoutText, under
 * a group named after GridLayoutKeyName. RestoreGridLayout reads those lines back in numbered
 * order, splits them with GetAtField and adds one column for each. Both sides rely on the same
 * order of the 13 fields: each index passed to GetAtField is the position columnLayoutText wrote.
 * Free texts that may hold "@" pass through escapeAt on the way out and unescapeAt on the way in.
 */
#include "platform/grid/layout.h"

#include "platform/grid/datagrid.h"
#include "platform/sys/sys.h"
#include "platform/ui/ui.h"

#include <QApplication>
#include <QDateTime>
#include <QLocale>
#include <QMdiSubWindow>
#include <QWidget>

namespace grid {

namespace {

// An "@" inside a stored text would split it when read back: such texts keep the character U+0001 in its place
// (one byte wide, like "@", so the padding stays the same); texts without "@" are stored unchanged.
constexpr QChar AtStandIn(0x0001);

// Only the free-text fields go through this (title, footer text, display format); field names are
// written as they are.
QString escapeAt(const QString &text)
{
    QString t = text;
    t.replace(QLatin1Char('@'), AtStandIn);
    return t;
}

QString unescapeAt(const QString &text)
{
    QString t = text;
    t.replace(AtStandIn, QLatin1Char('@'));
    return t;
}

// Save and restore both use this path, so a stored layout is found again only while the grid keeps
// the same key name.
QString groupOf(const DataGrid *grid)
{
    return QLatin1String(GridSaveBase) + QLatin1Char('/') + GridLayoutKeyName(grid);
}

// A widget counts as a window if it is top-level, is one of these classes, or sits inside an MDI
// sub-window frame. GridLayoutKeyName stops its walk up the parents at the first such widget.
bool isFormWindow(const QObject *o)
{
    auto *w = qobject_cast<const QWidget *>(o);
    if (!w)
        return false;
    return w->isWindow() || w->inherits("ui::MdiChild") || w->inherits("QDialog") || w->inherits("QMainWindow")
           || qobject_cast<QMdiSubWindow *>(w->parentWidget());
}

// Shows the busy cursor for as long as the object lives, so the cursor is restored on every return
// path, early returns included.
struct WaitCursor {
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

const QString LastUpdateName = QStringLiteral("最后更新时间");

// The name of a column's value is its position as four digits, e.g. 5 gives "0005".
// RestoreGridLayout asks for these names from 0 upward.
QString valueName(int position)
{
    return QStringLiteral("%1").arg(position, 4, 10, QLatin1Char('0')).right(4);
}

// e.g. " 60 " gives 60, while "" or "6x" gives def.
int toIntOr(const QString &text, int def)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? v : def;
}

} // namespace

std::unique_ptr<QSettings> layoutSettings()
{
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Tavorel"),
                                       QStringLiteral("Tavorel"));
}

QString GridLayoutKeyName(const QObject *component)
{
    if (!component)
        return QString();
    if (isFormWindow(component))
        return ui::windowClassName(component);
    // Grids belong to their window: the window's class name followed at once by the grid's name; the widgets that
    // merely hold the grid on the window (panels, tab pages) do not count.
    for (const QObject *p = component->parent(); p; p = p->parent())
        if (isFormWindow(p))
            return ui::windowClassName(p) + component->objectName();
    // With no window among the parents, only the object name is left, so two such grids with the
    // same name share one key.
    return component->objectName();
}

bool GridLayoutExists(const DataGrid *grid)
{
    auto s = layoutSettings();
    s->beginGroup(QLatin1String(GridSaveBase));
    // Only checks that the grid's group exists, not whether it holds any column values.
    return s->childGroups().contains(GridLayoutKeyName(grid));
}

void PadToWidth(QString &text, int width)
{
    text = text.trimmed();
    const int w = sys::gbkWidth(text);
    if (w < width)
        text += QString(width - w, QLatin1Char(' '));
}

// Walks the text once, counting separators. A character is kept only while exactly n separators
// have been passed, and the walk stops at the next one. E.g. "Name @60 @T" with n 1 gives "60".
QString GetAtField(const QString &text, int n)
{
    if (n < 0)
        return QString();
    int count = 0;
    QString out;
    for (const QChar ch : text) {
        if (ch == QLatin1Char('@')) {
            ++count;
            if (count > n)
                break;
            continue;
        }
        if (count == n)
            out += ch;
    }
    return out.trimmed();
}

QString columnLayoutText(const DataGrid *grid, int i)
{
    const Column &c = grid->column(i);
    QStringList fields = {
        c.fieldName,
        QString::number(c.width),
        c.visible ? QStringLiteral("T") : QStringLiteral("F"),
        escapeAt(c.title),
        c.footer.fieldName,
        escapeAt(c.footer.valueText),
        QString::number(int(c.footer.kind)),
        QString::number(int(c.footer.alignment)),
        c.readOnly ? QStringLiteral("TRUE") : QStringLiteral("FALSE"),
        QString::number(colorToInt(c.color)),
        c.alwaysShowEditButton ? QStringLiteral("True") : QStringLiteral("False"),
        QString::number(int(c.buttonStyle)),
        escapeAt(c.displayFormat),
    };
    // One width per field, in the order above. E.g. a width of 80 is written as "80" plus two
    // blanks to fill four; a longer value, such as a long title, is written whole.
    static const int widths[13] = {12, 4, 2, 80, 12, 20, 2, 2, 5, 12, 5, 2, 15};
    for (int k = 0; k < 13; ++k)
        PadToWidth(fields[k], widths[k]);
    return fields.join(QLatin1Char('@'));
}

void SaveGridLayout(DataGrid *grid)
{
    // Read-only grids are never stored.
    if (!grid || grid->isReadOnly())
        return;
    WaitCursor wait;
    auto s = layoutSettings();
    const QString group = groupOf(grid);
    // The old group is removed first. Restore reads values up to the first missing number, so a
    // layout with fewer columns must not leave behind the higher numbers of an earlier, wider one.
    s->remove(group);
    s->beginGroup(group);
    const QDateTime now = QDateTime::currentDateTime();
    const QLocale loc = QLocale::system();
    // The time of saving is written but never read back by RestoreGridLayout.
    s->setValue(LastUpdateName, loc.toString(now.date(), QLocale::ShortFormat) + QLatin1Char(' ')
                                    + loc.toString(now.time(), QLocale::LongFormat));
    for (int i = 0; i < grid->columnCount(); ++i)
        s->setValue(valueName(i), columnLayoutText(grid, i));
    s->endGroup();
    // The write is flushed at once so that the status check below reflects it; a failure is
    // reported with the file's path.
    s->sync();
    if (s->status() != QSettings::NoError)
        ui::error(QStringLiteral("表格格式无法保存到 %1").arg(s->fileName()));
}

void RestoreGridLayout(DataGrid *grid)
{
    if (!grid)
        return;
    WaitCursor wait;
    auto s = layoutSettings();
    s->beginGroup(QLatin1String(GridSaveBase));
    // No stored group: the grid's columns stay as they are.
    if (!s->childGroups().contains(GridLayoutKeyName(grid)))
        return;
    s->endGroup();
    s->beginGroup(groupOf(grid));
    QStringList values;
    // Reads "0000", "0001", … and stops at the first missing number.
    for (int i = 0; i < 10000; ++i) {
        const QString name = valueName(i);
        if (!s->contains(name))
            break;
        values << s->value(name).toString();
    }
    s->endGroup();
    // An empty group also leaves the columns untouched rather than clearing the grid.
    if (values.isEmpty())
        return;

    Dataset *ds = grid->dataset();
    const bool open = ds && ds->isOpen();
    // Frozen columns are set to zero while every column is removed and rebuilt, then set back to
    // the earlier count.
    const int frozen = grid->frozenCols();
    grid->beginLayoutChange();
    grid->setFrozenCols(0);
    grid->removeAllColumns();
    for (const QString &value : values) {
        const QString fieldName = GetAtField(value, 0);
        // With an open dataset, stored columns whose field it lacks are dropped; with none open,
        // every stored field is kept.
        if (fieldName.isEmpty() || (open && !ds->hasField(fieldName)))
            continue;
        Column c;
        c.fieldName = fieldName;
        c.width = toIntOr(GetAtField(value, 1), 60);
        // A column is kept narrower than the grid: e.g. a stored 900 in a grid 600 wide becomes
        // 594.
        if (c.width > grid->width() - 6)
            c.width = grid->width() - 6;
        c.visible = GetAtField(value, 2).toUpper() == QLatin1String("T");
        const QString title = unescapeAt(GetAtField(value, 3));
        c.title = title.isEmpty() ? fieldName : title;
        c.titleAlignment = Qt::AlignHCenter;
        // Fields 8 to 12 come back empty when a stored line is shorter; each such field then keeps
        // the Column default.
        if (const QString f = GetAtField(value, 8); !f.isEmpty())
            c.readOnly = f.toUpper().contains(QLatin1String("TRUE"));
        if (const QString f = GetAtField(value, 9); !f.isEmpty()) {
            const int color = toIntOr(f, 0);
            // A stored color equal to the grid's own color or to ColorWindow leaves the column's
            // default color.
            if (color != grid->color() && color != ColorWindow)
                c.color = intToColor(color);
        }
        if (const QString f = GetAtField(value, 10); !f.isEmpty())
            c.alwaysShowEditButton = f.toUpper().contains(QLatin1String("TRUE"));
        if (const QString f = GetAtField(value, 11); !f.isEmpty())
            c.buttonStyle = ButtonStyle(std::clamp(toIntOr(f, 0), 0, 4));
        if (const QString f = GetAtField(value, 12); !f.isEmpty())
            c.displayFormat = unescapeAt(f);
        // Footers are set only when the grid shows a footer row; otherwise stored fields 4 to 7
        // are ignored.
        if (grid->footerRowCount() > 0) {
            bool numeric = false;
            if (open) {
                const FieldKind k = ds->field(ds->fieldIndex(fieldName)).kind;
                // Field kinds are known only with an open dataset, so a closed one leaves numeric
                // false. Names in sumFieldNotInclude, compared without case, are never treated as
                // numeric.
                numeric = k == FieldKind::SmallInt || k == FieldKind::Integer || k == FieldKind::Word
                          || k == FieldKind::Float || k == FieldKind::Currency || k == FieldKind::BCD
                          || k == FieldKind::Bytes || k == FieldKind::VarBytes;
                for (const QString &excluded : grid->sumFieldNotInclude())
                    if (excluded.compare(fieldName, Qt::CaseInsensitive) == 0)
                        numeric = false;
            }
            // With auto footers on, a numeric field gets a right-aligned sum of itself regardless
            // of what was stored; other fields get their stored footer.
            if (grid->autoSetFooterWhenRestore() && numeric) {
                c.footer = Footer{FooterKind::Sum, fieldName, QString(), FooterAlign::Right};
            } else {
                c.footer.fieldName = GetAtField(value, 4);
                c.footer.valueText = unescapeAt(GetAtField(value, 5));
                c.footer.kind = FooterKind(std::clamp(toIntOr(GetAtField(value, 6), 0), 0, 5));
                c.footer.alignment = FooterAlign(std::clamp(toIntOr(GetAtField(value, 7), 0), 0, 2));
            }
        }
        grid->addColumn(c);
    }
    grid->setFrozenCols(frozen);
    grid->endLayoutChange();
}

} // namespace grid
