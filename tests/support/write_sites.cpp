/*
 * Finds the product's write sites by reading its sources, and maps a write recorded at run time
 * back to one of them. The constructor reads each product file once, with string-literal text and
 * `//` comments blanked out. A first pass records where each function definition begins at the
 * left margin. It also notes each function that takes a `std::source_location` by value. A second
 * pass takes every indented line that makes its own `db::Write` or calls one of those functions,
 * and files it under "file<TAB>function". `sourceFile` and `writePlace` turn a
 * `std::source_location` into the same relative "file:line" form that `siteAt` looks up through
 * the function-start table.
 */
#include "tests/support/write_sites.h"
#include "tests/support/source_folder.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

namespace vextest {

namespace {

// A line without its string literals' text and its comment.
QString codeOf(const QString &line)
{
    // Matches one double-quoted literal, escapes included, so that "//", "(", "=" or "db::Write"
    // inside a string never counts. For example, `f("a//b") // x` becomes `f("") `.
    static const QRegularExpression literal(QStringLiteral(R"("(?:[^"\\]|\\.)*")"));
    QString code = line;
    code.replace(literal, QStringLiteral("\"\""));
    // The comment is cut only after the literals are blanked, so "//" inside a string does not end
    // the line early. Block comments are kept.
    const int comment = code.indexOf(QLatin1String("//"));
    return comment < 0 ? code : code.left(comment);
}

// The function a line at the left margin begins, as it names it ("Store::save"); empty when the line begins none.
QString functionBegun(const QString &code)
{
    static const QRegularExpression notFunction(
        QStringLiteral(R"(^(namespace|using|class|struct|union|enum|template|typedef|extern|static_assert|return)\b)"));
    // Only a line starting in column 0 with a letter, `_` or `~` can begin a function, so anything
    // indented (bodies, class members) never does.
    if (code.isEmpty() || !(code.at(0).isLetter() || code.at(0) == QLatin1Char('_') || code.at(0) == QLatin1Char('~')))
        return QString();
    // Lines led by these keywords are never function starts, even with a parenthesis, such as
    // `return f(x);` or `template <...>`.
    if (notFunction.match(code).hasMatch())
        return QString();
    const int paren = code.indexOf(QLatin1Char('('));
    // An "=" before the first parenthesis marks an initialised variable, such as `const auto x =
    // make(1);`, not a function.
    if (paren < 0 || code.left(paren).contains(QLatin1Char('=')))
        return QString();
    // The name is the last space-separated word before the parenthesis, with leading `*` or `&`
    // stripped. For example, `QString *Store::name(int)` gives "*Store::name", which becomes
    // "Store::name".
    QString name = code.left(paren).trimmed().section(QLatin1Char(' '), -1);
    while (name.startsWith(QLatin1Char('*')) || name.startsWith(QLatin1Char('&')))
        name.remove(0, 1);
    return name;
}

// The declaration a line at the left margin begins, up to its body or its end.
QString declarationFrom(const QStringList &code, int first)
{
    QString text;
    // Joins at most ten lines, stopping at the first one that opens a body or ends with ";". A
    // signature longer than that is judged on its first ten lines.
    for (int i = first; i < code.size() && i < first + 10; ++i) {
        text += code.at(i) + QLatin1Char(' ');
        if (code.at(i).contains(QLatin1Char('{')) || code.at(i).trimmed().endsWith(QLatin1Char(';')))
            break;
    }
    return text;
}

// A definition when a "{" comes before any ";". `void f(int a = 0);` is not one; `void f() {
// return; }` is, since its brace comes first.
bool isDefinition(const QString &declaration)
{
    const int body = declaration.indexOf(QLatin1Char('{'));
    const int end = declaration.indexOf(QLatin1Char(';'));
    return body >= 0 && (end < 0 || body < end);
}

// The product's sources: every .cpp and .h below root but in tests/, bench/, hidden and build folders.
QStringList productSources(const QString &root)
{
    QStringList out;
    // Only files named `*.cpp` or `*.h`, at any depth.
    QDirIterator it(root, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = QDir(root).relativeFilePath(path);
        const QString top = relative.section(QLatin1Char('/'), 0, 0);
        // Only the top folder of each path is tested. A build folder is one holding
        // `CMakeCache.txt` directly, and any folder whose name starts with "." is skipped.
        if (top == QLatin1String("tests") || top == QLatin1String("bench") || top.startsWith(QLatin1Char('.')) ||
            QFileInfo::exists(QDir(root).filePath(top + QStringLiteral("/CMakeCache.txt"))))
            continue;
        out << relative;
    }
    // Sorted so the files are read in the same order on every run.
    out.sort();
    return out;
}

} // namespace

QString sourceFile(const char *fileName)
{
    // `cleanPath` removes "./" and doubled slashes, so the prefix tests below compare like with
    // like.
    QString file = QDir::cleanPath(QString::fromUtf8(fileName));
    const QString root = QDir::cleanPath(sourceFolder());
    // An absolute path below the root loses it. For example, root "/src/vex" and
    // "/src/vex/till/a.cpp" give "till/a.cpp".
    if (file.startsWith(root + QLatin1Char('/')))
        return file.mid(root.size() + 1);
    // Named relative to the build folder (the compiler cache rewrites paths below the source folder so).
    while (file.startsWith(QLatin1String("../")))
        file.remove(0, 3);
    // Takes the root without its first character, as the leading "../" steps were removed above.
    // For example, "../../src/vex/till/a.cpp" becomes "src/vex/till/a.cpp", then "till/a.cpp". A
    // path matching neither form is returned unchanged.
    const QString rootWithoutSlash = root.mid(1) + QLatin1Char('/');
    return file.startsWith(rootWithoutSlash) ? file.mid(rootWithoutSlash.size()) : file;
}

QString writePlace(const std::source_location &where)
{
    // For example, "till/sale_store.cpp:120", the form `siteAt` splits at its last colon.
    return sourceFile(where.file_name()) + QLatin1Char(':') + QString::number(where.line());
}

// Two passes are needed because a helper may be defined after, or in another file than, the lines
// that call it.
SourceSites::SourceSites(const QString &root)
{
    // Keyed by relative path; index i of each list holds line i + 1 of the file.
    QMap<QString, QStringList> code;
    for (const QString &relative : productSources(root)) {
        QFile f(QDir(root).filePath(relative));
        // A file that cannot be opened is skipped, and none of its writes become sites.
        if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
            continue;
        QStringList lines;
        for (const QString &l : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n')))
            lines << codeOf(l);
        code.insert(relative, lines);
    }
    // The functions, and the helpers that take their caller's site (a parameter std::source_location, by value).
    static const QRegularExpression passesSite(QStringLiteral(R"(std::source_location\s+\w+\s*[=,)])"));
    // Only a plain identifier may become a helper, since the names are joined into the call
    // pattern below without escaping.
    static const QRegularExpression identifier(QStringLiteral(R"(^[A-Za-z_~]\w*$)"));
    QSet<QString> passing;
    for (auto c = code.cbegin(); c != code.cend(); ++c) {
        for (int i = 0; i < c.value().size(); ++i) {
            const QString name = functionBegun(c.value().at(i));
            if (name.isEmpty())
                continue;
            const QString declaration = declarationFrom(c.value(), i);
            const QString unqualified = name.section(QStringLiteral("::"), -1);
            // Declarations count as well as definitions, so a helper declared in a header is
            // recognised where it is called.
            if (passesSite.match(declaration).hasMatch() && identifier.match(unqualified).hasMatch())
                passing.insert(unqualified);
            // Keyed by the 1-based line the function begins on, the same numbering as
            // `std::source_location::line()`.
            if (isDefinition(declaration))
                functions_[c.key()].insert(i + 1, name);
        }
    }
    // A write made: a db::Write of its own site (one argument), or a call of a helper that passes its caller's on.
    static const QRegularExpression ownWrite(QStringLiteral(R"(\bdb::Write(\s*\(([^()]*)\)?|\s+\w+\s*[({]))"));
    // Sorted so the alternation is the same on every run.
    QStringList helpers(passing.cbegin(), passing.cend());
    helpers.sort();
    // "(?!)" matches nothing, so with no helpers only direct writes count. Otherwise the
    // lookbehind rejects member calls and longer names: with helper `writeAnswering`,
    // `ui::writeAnswering(` matches but `x.writeAnswering(` and `mywriteAnswering(` do not.
    const QRegularExpression helperCall(helpers.isEmpty()
                                            ? QStringLiteral("(?!)")
                                            : QStringLiteral(R"((?<![\w.>])(?:\w+::)*(%1)\s*\()")
                                                  .arg(helpers.join(QLatin1Char('|'))));
    for (auto c = code.cbegin(); c != code.cend(); ++c) {
        const QMap<int, QString> &functions = functions_.value(c.key());
        for (int i = 0; i < c.value().size(); ++i) {
            const QString &line = c.value().at(i);
            // Only indented lines count, so a helper's own signature at the margin is not taken as
            // a call of it.
            if (line.isEmpty() || !line.at(0).isSpace())
                continue;
            const QRegularExpressionMatch own = ownWrite.match(line);
            // A temporary `db::Write` with a comma among its arguments is passed a site, so it is
            // not the line's own write; it can still count through a helper call on the same line.
            const bool made = (own.hasMatch() && !own.captured(2).contains(QLatin1Char(','))) ||
                              helperCall.match(line).hasMatch();
            if (!made)
                continue;
            // `upperBound` gives the first function starting after the line; the one before it is
            // the enclosing function. A write above every function start files under an empty
            // function name.
            auto f = functions.upperBound(i + 1);
            const QString function = f == functions.cbegin() ? QString() : std::prev(f).value();
            // Several writes in one function add their line numbers to the same site.
            sites_[c.key() + QLatin1Char('\t') + function] << i + 1;
        }
    }
}

QString SourceSites::siteAt(const QString &place) const
{
    // Splits at the last colon, so a path that itself holds colons stays whole.
    const QString file = place.section(QLatin1Char(':'), 0, -2);
    const int line = place.section(QLatin1Char(':'), -1).toInt();
    const QMap<int, QString> functions = functions_.value(file);
    // Same lookup as the constructor's, so a recorded place and its source line agree on the
    // function.
    auto f = functions.upperBound(line);
    const QString site = file + QLatin1Char('\t') + (f == functions.cbegin() ? QString() : std::prev(f).value());
    // Returns the enclosing function's site whenever that function has any recorded write; the
    // line itself is not checked against the site's lines.
    return sites_.contains(site) ? site : QString();
}

// Built once, on first call; the returned reference stays valid for the rest of the program.
const std::vector<SiteOfOneEngine> &sitesOfOneEngine()
{
    static const std::vector<SiteOfOneEngine> list = {
        {"common/routines.cpp", "DrawBillNumber", db::Engine::SQLite,
         "on PostgreSQL a number is drawn by one statement that commits by itself (an exempt write, "
         "db::Exemption::NumberDraw)"},
    };
    return list;
}

// Built once, on first call; each entry pairs a file and function with its reason.
const std::vector<SiteWithoutRows> &sitesWithoutDoorRows()
{
    static const std::vector<SiteWithoutRows> list = {
        {"cheque/data.cpp", "TData::createTables",
         "the cheque program's own file is given its tables as the program opens it, before any window shows; a "
         "failure ends the start with its message"},
        {"database/accountsets/client_sessions.cpp", "endLeftClientSessions",
         "the workstation's own note of a backup's or restore's server session still to end: a note not removed is "
         "looked for again at the next connection; nothing the user was told depends on it"},
        {"database/accountsets/client_sessions.cpp", "keepLeft",
         "the workstation's own note of a backup's or restore's server session still to end (see "
         "endLeftClientSessions); a note the file cannot keep is logged, as the settings file's other failures are"},
        {"database/accountsets/invariants.cpp", "repairStock",
         "vexdb check --repair, a command: what it stored before a refused COMMIT or a lost line is told by the "
         "command and tested so (Catalogues.VexdbRepairStoppedBy…)"},
        {"database/accountsets/lens_import.cpp", "loadLenses",
         "vexdb lenses, a command: the whole file in one write, printed as loaded or refused by the command"},
        {"database/accountsets/vexdb_tool.cpp", "passwd",
         "vexdb passwd, a command an administrator runs at the terminal, which prints its outcome"},
        {"masterdata/label_store.cpp", "add", "the user's own list of labels to print, a work list no stored record "
                                              "depends on; the window shows the list as read again"},
        {"masterdata/label_store.cpp", "clear", "the user's own list of labels to print (see add)"},
        {"masterdata/label_store.cpp", "remove", "the user's own list of labels to print (see add)"},
        {"masterdata/label_store.cpp", "setAmount", "the user's own list of labels to print (see add)"},
        {"masterdata/label_store.cpp", "setPrice", "the user's own list of labels to print (see add)"},
        {"masterdata/lens_store.cpp", "updateRange",
         "a range edited in place in 镜片范围分类's grid: the grid's post tells its outcome and reads the row again "
         "where it is unknown (DataGrid::writeTellingUnknown); no door row drives it under COMMIT faults yet"},
        {"masterdata/price_store.cpp", "clearWork",
         "the price window's work rows of this user, filled again by every 查询; no stored record depends on them"},
        {"masterdata/price_store.cpp", "markAll", "the price window's marks in its work rows (see clearWork)"},
        {"masterdata/price_store.cpp", "toggleMark", "the price window's marks in its work rows (see clearWork)"},
        {"optical/goods_list.cpp", "GoodsList::importFile",
         "a goods list's import from a file into the list being edited, one write for the file, refused whole; the "
         "list is saved by its own door rows"},
        {"replenishment/picker_store.cpp", "PickerStore::mark",
         "the picker's marks on its own work rows, set again by every pick"},
        {"till/settings.cpp", "saveFlag",
         "a menu or tool-bar flag of the till in the workstation's own settings file, shown at once"},
    };
    return list;
}

} // namespace vextest
