// Fixture of the distribution tests: the optical fixture's rooms, supplier, varieties and lenses, stock received
// into the head company's room K1, and windows opened through the form registry with a distribution header.
#pragma once
#include "distribution/distribution.h"
#include "distribution/goods_lists.h"
#include "distribution/lens_grids.h"
#include "optical/window_parts.h"
#include "platform/grid/dataset.h"
#include "platform/report/report.h"
#include "platform/ui/picker.h"
#include "common/forms.h"
#include "tests/support/source_folder.h"
#include "tests/optical/optical_fixture.h"
#include "tests/support/seeding.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QTemporaryDir>
#include <memory>

namespace disttest {

using optest::A;
using optest::B;
using optest::F;

class DistributionTest : public optest::FeatureTest<distribution::registerForms> {
protected:
    // Lenses received into a room by the optical receipt grid: cells (sphere, column, "qty/price").
    void receiveLenses(const QString &room, const QList<QStringList> &cells)
    {
        optical::LensGrid g(db(), optical::LensGridConfig::receipt(), key(QStringLiteral("SEED") + room));
        g.generate();
        for (const QStringList &c : cells)
            cell(g, c[0], c[1], c[2]);
        bills::BillHeader h = header();
        h.roomId = room;
        g.submit(h, lens(), QStringLiteral("SEED_%1_%2").arg(room).arg(++seeds_), false);
    }
    // Frames received into a room by the optical receipt list.
    void receiveFrames(const QString &room, const QString &qty, const QString &price)
    {
        optical::GoodsList l(db(), optical::GoodsListConfig::receipt(), key(QStringLiteral("SEEDJ") + room));
        l.clear();
        vextest::seed(db(),
                      "INSERT INTO jjtypetmp (room_id, userid, winid, jjxh, kuangjia, sehao, shuliang, danjia) VALUES "
                      "(?, ?, ?, 'ab', '全框', 'C1', ?, ?)",
                      {l.key().factory, l.key().user, l.key().window, qty, price});
        bills::BillHeader h = header();
        h.roomId = room;
        l.submit(h, frame(), QStringLiteral("SEEDJ_%1_%2").arg(room).arg(++seeds_), false);
    }
    static bills::BillHeader distHeader(const QString &room, const QString &roomName, const QString &other,
                                        const QString &otherName, const QString &sourceBill = QString())
    {
        bills::BillHeader h = header();
        h.roomId = room;
        h.roomName = roomName;
        h.date = QDate(2026, 3, 14);
        h.otherRoomName = otherName;
        h.otherRoomId = other;
        h.sourceBill = sourceBill;
        return h;
    }
    // Class, variety and myopia of the lens grid, then a fresh grid.
    void newLensGrid(distribution::DistLensGridWindow *w)
    {
        vextest::choose(w, "ComboBox_dl", QString::fromUtf8("01|镜片"));
        w->ComboBox_dlChange();
        vextest::choose(w, "ComboBox_js", QString::fromUtf8("近视"));
        vextest::choose(w, "ComboBox_xh", QString::fromUtf8("a1|超薄"));
        script().answer(true);
        vextest::click(w, "Button_create");
    }
    void setCell(distribution::DistLensGridWindow *w, const char *sphere, const char *column, const QString &text)
    {
        const int r = w->ADOQ1->find("jsds", QString::fromLatin1(sphere));
        ASSERT_GE(r, 0) << sphere;
        w->ADOQ1->setValue(r, QLatin1String(column), text);
    }
    void lensRange(distribution::DistLensGridWindow *w, const char *jj, const char *xjjg, const char *phjg)
    {
        const optical::WorkKey k = w->grid().key();
        vextest::seed(
                 db(),
                 "INSERT INTO jpjgtmp (bill_id, room_id, userid, winid, q_begin, q_end, z_begin, z_end, jj, xjjg, phjg) "
                 "VALUES ('99', ?, ?, ?, 0, 3, 0, 2, ?, ?, ?)",
                 {k.factory, k.user, k.window, jj, xjjg, phjg});
    }
    // Class and variety of the goods list and one typed row of the frame F.
    void frameRow(distribution::DistGoodsListWindow *w, const QString &qty, const QString &price)
    {
        vextest::choose(w, "ComboBox_dl", QString::fromUtf8("06|镜架"));
        w->ComboBox_dlChange();
        vextest::choose(w, "ComboBox_cp", QString::fromUtf8("3|金属架"));
        if (w->ADOQ1->recordCount() == 0)
            vextest::click(w, "Button_add");
        const int r = 0;
        w->ADOQ1->setCurrentRow(r);
        for (const auto &[f, v] : {std::pair<const char *, QString>{"jjxh", "ab"},
                                   {"kuangjia", QString::fromUtf8("全框")},
                                   {"sehao", "C1"},
                                   {"shuliang", qty},
                                   {"danjia", price}})
            w->ADOQ1->setValue(r, QLatin1String(f), v);
    }
    // Prints a report to PDF and returns its size (0 when nothing was written).
    qint64 printPdf(const QString &templ, const std::function<void(report::Report &)> &prepare)
    {
        report::Report r;
        EXPECT_TRUE(r.load(vextest::sourceFolder() + QStringLiteral("/printtable/") + templ)) << templ.toStdString();
        prepare(r);
        const QString path = pdfDir_.filePath(templ + QStringLiteral(".pdf"));
        EXPECT_TRUE(r.exportPdf(path));
        if (qEnvironmentVariableIsSet("VEX_KEEP_PDF"))
            QFile::copy(path, qEnvironmentVariable("VEX_KEEP_PDF") + QLatin1Char('/') + templ + QStringLiteral(".pdf"));
        return QFileInfo(path).size();
    }
    // The first row of a query, its columns joined by "|" (numbers in their shortest form on both engines).
    QString fields(const QString &sql, const QVariantList &p = {})
    {
        db::Result r = db::exec(db(), sql, p);
        if (!r.next())
            return QString();
        QStringList out;
        for (int i = 0; i < r.record().count(); ++i) {
            const QVariant v = r.value(i);
            const auto d = db::Decimal::tryFromVariant(v);
            out << ((d && !v.toString().isEmpty()) ? d->toString() : v.toString());
        }
        return out.join(QLatin1Char('|'));
    }
    int seeds_ = 0;
    QTemporaryDir pdfDir_;
};

} // namespace disttest
