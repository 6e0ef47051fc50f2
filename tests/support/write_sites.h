// The product's write sites: each place that makes a db::Write, named by its file (relative to the source folder) and
// the function that makes it, "masterdata/partner_store.cpp<TAB>removeSuppliedGoods". A function that makes several
// writes is one site. A helper that takes its caller's std::source_location and hands it to db::Write (writeAnswering)
// is no site: each call of it is.
//
// The record of door_windows.h keeps, for every write a test ran, where it was made ("file:line", from db::Write's
// site); the coverage test (tests/shell) reads the sources (SourceSites) to name the function holding each, and
// requires every site of the product to run as a door row's own write (under the row's refused COMMIT) at least once,
// or to be named with its reason in sitesWithoutDoorRows().
#pragma once
#include "platform/db/db.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <source_location>
#include <vector>

namespace vextest {

// A source file's path relative to the source folder, whether the compiler named it by its absolute path or relative
// to the build folder.
QString sourceFile(const char *fileName);
// Where a write was made, as the record keeps it: "file:line".
QString writePlace(const std::source_location &where);

// The write sites of the sources under `root` (every folder but tests/, bench/ and build folders).
class SourceSites {
public:
    explicit SourceSites(const QString &root);
    // Every site, "file<TAB>function", with the lines that make its writes.
    const QMap<QString, QList<int>> &sites() const { return sites_; }
    // The site holding a write made at "file:line"; empty when the sources show no write made there.
    QString siteAt(const QString &place) const;

private:
    QMap<QString, QList<int>> sites_;
    // For each file, the functions' first lines and names.
    QMap<QString, QMap<int, QString>> functions_;
};

// Sites whose write is made on one engine only, each with how the function writes on the other (there it makes no
// db::Write, so no test on that engine's account sets can run the site). The coverage test requires such a site to run
// under a door row when the programs ran on its engine, and a run on the other engine to make no write there.
struct SiteOfOneEngine {
    const char *file;
    const char *function;
    db::Engine engine;
    const char *otherwise;
};
const std::vector<SiteOfOneEngine> &sitesOfOneEngine();

// Sites no door row runs as its own write, each with why.
struct SiteWithoutRows {
    const char *file;
    const char *function;
    const char *why;
};
const std::vector<SiteWithoutRows> &sitesWithoutDoorRows();

} // namespace vextest
