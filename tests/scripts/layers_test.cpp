// scripts/check-layers on a copy of the sources: the tree as it stands passes; an include that crosses the layers or
// reaches another library's internal header, planted in the copy, fails the check and is named.
#include "tests/support/source_folder.h"
#include "tests/support/support.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>

namespace {

QString sourceRoot()
{
    return vextest::sourceFolder();
}

// Copies the program folders (not tests, builds or the repository) into dest.
void copySources(const QString &dest)
{
    const QDir root(sourceRoot());
    for (const QString &top : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (top.startsWith(QLatin1String("build")) || top == QLatin1String("tests"))
            continue;
        QDirIterator it(root.filePath(top), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString from = it.next();
            const QString to = dest + '/' + root.relativeFilePath(from);
            QDir().mkpath(QFileInfo(to).absolutePath());
            ASSERT_TRUE(QFile::copy(from, to)) << from.toStdString();
        }
    }
}

struct Outcome {
    int status;
    QString output;
};

Outcome check(const QString &root)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(sourceRoot() + QStringLiteral("/scripts/check-layers"), {root});
    p.waitForFinished(60000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAll())};
}

void write(const QString &path, const QByteArray &text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
}

class Layers : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        dir_ = new QTemporaryDir;
        copySources(dir_->path());
    }
    static void TearDownTestSuite()
    {
        delete dir_;
        dir_ = nullptr;
    }
    static QTemporaryDir *dir_;
};
QTemporaryDir *Layers::dir_ = nullptr;

TEST_F(Layers, TheTreeAsItStandsPasses)
{
    const Outcome o = check(dir_->path());
    EXPECT_EQ(o.status, 0) << o.output.toStdString();
}

TEST_F(Layers, PlantedIncludesAreJudged)
{
    struct Case {
        const char *file;
        const char *include;
        bool passes;
    };
    const Case cases[] = {
        {"database/schema/planted.cpp", "common/context.h", false},     // up a layer
        {"platform/sys/planted.cpp", "platform/db/db.h", false},              // inside the platform, upwards
        {"platform/grid/planted.cpp", "platform/report/report.h", false},     // the grid sits below the report
        {"shell/navigation_planted.cpp", "shell/main_window.h", false},      // a shell window reaching the frame
        {"shell/admin/planted.cpp", "../main_window.h", false},               // the same, by a relative path
        {"cheque/planted.cpp", "database/schema/schema.h", false},            // the cheque program: platform only
        {"newarea/planted.cpp", "platform/db/db.h", false},                   // a folder without a layer
        {"shell/admin/planted.cpp", "common/forms.h", true},
        {"bills/planted.cpp", "stock/stock_bills.h", false},                  // the bill framework below the stock windows
        {"stock/planted.cpp", "bills/bill_window.h", true},
        {"shell/main_window_planted.cpp", "shell/navigation.h", false},       // a new file is a layer of its own
        {"apps/vextill/planted.cpp", "apps/vexoffice/startup.h", true},
        {"till/planted.cpp", "masterdata/customers.h", true},                 // the till: master data, below the bills
        {"till/planted.cpp", "bills/bill_store.h", true},                     // the one bill store
        {"till/planted.cpp", "optical/bill_head_window.h", false},            // but no back-office window family
        {"stock/planted.cpp", "reports/query_window.h", false},               // siblings on the bills
        {"replenishment/planted.cpp", "distribution/heads.h", false},         // siblings on the optical layer
        {"masterdata/planted.cpp", "bills/bill_kind.h", false},               // the bills stand on master data
        {"bills/planted.cpp", "masterdata/lens_layout.h", true},
        {"optical/planted.cpp", "reports/bill_viewers.h", false},             // siblings on the bills
        {"optical/planted.cpp", "bills/shown_bill.h", true},                  // how optical opens a viewer
        {"shell/login_planted.cpp", "shell/admin/admin.h", false},            // shell windows beside each other
        {"optical/planted.cpp", "bills/bill_writes.h", false},                // the bill store's internal header
        {"optical/planted.cpp", "../bills/bill_writes.h", false},             // the same, by a relative path
        {"bills/planted.cpp", "bills/bill_writes.h", true},                   // inside its own library
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.file) + " includes " + c.include);
        const QString path = dir_->path() + '/' + QString::fromLatin1(c.file);
        write(path, QByteArray("#include \"") + c.include + "\"\n");
        const Outcome o = check(dir_->path());
        QFile::remove(path);
        if (c.passes) {
            EXPECT_EQ(o.status, 0) << o.output.toStdString();
        } else {
            EXPECT_EQ(o.status, 1) << o.output.toStdString();
            EXPECT_TRUE(o.output.contains(QString::fromLatin1(c.file))) << o.output.toStdString();
        }
    }
}

} // namespace
