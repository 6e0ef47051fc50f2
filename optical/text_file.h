// Reading the text files that fill a lens grid or a goods list: GBK as the suppliers' files come, or UTF-8 when the
// file starts with a byte-order mark; lines end with CR LF or LF. And the item list of one line.
#pragma once
#include <QString>
#include <QStringList>
#include <functional>

namespace optical {

// The lines of a file, decoded. Throws db::Error naming the file when it cannot be read, when it is larger than
// maxLines lines can be (checked before it is read) or has more lines, or when a line holds a NUL byte or is not
// valid in its encoding (the line number is given). progress(done, total) is called while reading, bytes as units.
QStringList readTextLines(const QString &path, int maxLines, const std::function<void(qint64, qint64)> &progress = {});
// The longest line a grid or list file may have, in bytes: a lens-grid row of 17 "qty/price" cells or a goods row
// of six items fits many times over.
inline constexpr qint64 maxLineBytes = 1024;
// GBK bytes to text (throws db::Error on bytes that are not GBK).
QString decodeGbk(const QByteArray &bytes);

// The items of a line: separated by the delimiter and by blanks (a blank separates as the delimiter does, blanks
// around a delimiter change nothing); an item between double quotes keeps its blanks and delimiters ("" stands for
// one quote); two delimiters in a row give an empty item, and a delimiter at the end an empty last item.
QStringList splitItems(const QString &line, QChar delimiter = QLatin1Char(','));

// An item as a message quotes it: at most quotedItemLength characters, a longer one cut and ended with "…".
inline constexpr int quotedItemLength = 40;
QString quotedItem(const QString &item);

} // namespace optical
