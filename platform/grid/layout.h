// Stored column layouts of the data grids, per user: QSettings (organisation "Tavorel"), group
// "Software/Microsoft/Tavorel/GridSave/<window class name><grid name>", values "最后更新时间" and "0000", "0001", …
// one per column: 13 fields joined by "@", each trimmed and padded with blanks to its width in GBK bytes.
// Layouts are stored and restored only on the user's request (options menu, column dialog).
#pragma once
#include <QSettings>
#include <QString>
#include <memory>

class QObject;

namespace grid {

class DataGrid;

// The group that holds every grid's key.
inline constexpr const char *GridSaveBase = "Software/Microsoft/Tavorel/GridSave";
// The settings store of the layouts (user scope, INI format, organisation "Tavorel").
std::unique_ptr<QSettings> layoutSettings();

// A window: its class name. Otherwise the window class name followed at once by the component's name.
QString GridLayoutKeyName(const QObject *component);
bool GridLayoutExists(const DataGrid *grid);
void SaveGridLayout(DataGrid *grid);
void RestoreGridLayout(DataGrid *grid);
// Trims the text and fills it with blanks on the right up to width GBK bytes (a longer text stays whole).
void PadToWidth(QString &text, int width);
// The n-th field (from 0) of a text split at "@", trimmed; "" when the text has fewer fields.
QString GetAtField(const QString &text, int n);

// One column's stored text (the 13 padded fields joined by "@").
QString columnLayoutText(const DataGrid *grid, int column);

} // namespace grid
