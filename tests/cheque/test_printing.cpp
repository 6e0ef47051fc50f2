// Printing: the template choice, the report variables, the shipped templates, and a cheque printed to PDF.
#include "fixture.h"

#include "cheque/numerals.h"
#include "platform/report/report.h"
#include "platform/sys/sys.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace cheque;
using chequetest::ChequeTest;

namespace {

// The five template kinds, in the order of the rows of the file table below: the first kind's
// files have no digit in their names, and the kind at index k (1 to 4) has k appended, so index 2
// with cash gives "cash2.frf".
const QStringList Kinds = {QStringLiteral("工商银行"), QStringLiteral("建设银行"), QStringLiteral("农业银行"),
                           QStringLiteral("信用联社"), QStringLiteral("其他")};
// Type texts are compared as whole strings, so an empty or any other text matches neither of these
// two.
const QString Cash = QStringLiteral("现金");
const QString Transfer = QStringLiteral("转帐");

// Checks template choice as a plain lookup from bank kind, cheque type and print mode, for both
// the printing lookup and the designer lookup, with no window involved.
TEST(ChequeTemplateChoice, KindTypeAndModeGiveTheFile)
{
    // Each row is a kind and the columns are cash, transfer in mode 0 and transfer in mode 1, so
    // kind index 4 with Transfer and mode 1 must give "acarry4.frf".
    const char *files[5][3] = {{"cash.frf", "carry.frf", "acarry.frf"},   {"cash1.frf", "carry1.frf", "acarry1.frf"},
                               {"cash2.frf", "carry2.frf", "acarry2.frf"}, {"cash3.frf", "carry3.frf", "acarry3.frf"},
                               {"cash4.frf", "carry4.frf", "acarry4.frf"}};
    // Gathers every expected name so that the size check after the loop proves all fifteen names
    // are distinct and no two kind and column pairs share a template.
    QSet<QString> all;
    for (int k = 0; k < 5; ++k) {
        const QString kind = Kinds.at(k);
        EXPECT_EQ(ChequeTemplateFile(kind, Cash, 0), QString::fromLatin1(files[k][0]));
        EXPECT_EQ(ChequeTemplateFile(kind, Cash, 1), QString::fromLatin1(files[k][0])); // the mode is for transfers
        EXPECT_EQ(ChequeTemplateFile(kind, Transfer, 0), QString::fromLatin1(files[k][1]));
        EXPECT_EQ(ChequeTemplateFile(kind, Transfer, 1), QString::fromLatin1(files[k][2]));
        // Printing takes any other type text as a transfer cheque; the designer wants the exact type.
        EXPECT_EQ(ChequeTemplateFile(kind, QString(), 1), QString::fromLatin1(files[k][2]));
        EXPECT_EQ(ChequeDesignFile(kind, Transfer, 0), QString::fromLatin1(files[k][1]));
        EXPECT_EQ(ChequeDesignFile(kind, Cash, 0), QString::fromLatin1(files[k][0]));
        // Unlike the printing lookup, the designer lookup gives an empty name for an empty type or
        // for any text other than the two types, whatever the mode.
        EXPECT_EQ(ChequeDesignFile(kind, QString(), 0), QString());
        EXPECT_EQ(ChequeDesignFile(kind, QStringLiteral("支票"), 1), QString());
        for (int i = 0; i < 3; ++i)
            all << QString::fromLatin1(files[k][i]);
    }
    EXPECT_EQ(all.size(), 15);
    // A kind that is empty or is not one of the five gives no file, even with a valid type and
    // mode.
    EXPECT_EQ(ChequeTemplateFile(QString(), Cash, 0), QString());
    EXPECT_EQ(ChequeTemplateFile(QStringLiteral("中国银行"), Transfer, 1), QString());
}

// Loads and renders all twenty kind, type and mode choices from the templates in the source tree.
// Each cash template is loaded twice, since the mode does not change it.
TEST(ChequeTemplates, EachShippedTemplateLoadsAndRendersOnePage)
{
    // Collects any message shown while the templates load or render, and the check after the loops
    // requires that there was none.
    ui::Script script;
    const QDir dir(chequetest::sourceDir() + QStringLiteral("/printtable"));
    QTemporaryDir tmp;
    for (const QString &kind : Kinds)
        for (const QString &type : {Cash, Transfer})
            for (int mode : {0, 1}) {
                const QString file = ChequeTemplateFile(kind, type, mode);
                report::Report r;
                ASSERT_TRUE(r.load(dir.filePath(file))) << file.toStdString();
                // Builds a one-row dataset that holds the amount and the date as text and binds it
                // under the name frDBDataSet1 before the page count is taken.
                grid::Dataset row;
                row.setRows({{QStringLiteral("ZPJE"), grid::FieldKind::String}, {QStringLiteral("date"), grid::FieldKind::String}},
                            {{QStringLiteral("1234.56"), QStringLiteral("2024-03-09 10:00:00")}});
                r.bindDataset(QStringLiteral("frDBDataSet1"), &row);
                // The capitals are set by hand because no register window works them out here;
                // they spell 1234.56, the same amount as ZPJE in the row.
                r.setVariable(QStringLiteral("var_je"), QStringLiteral("壹仟贰佰叁拾肆元伍角陆分"));
                // A template that runs onto a second page, or renders no page, fails here, and the
                // message names its file.
                EXPECT_EQ(r.pageCount(), 1) << file.toStdString();
                // Each PDF gets its own name inside tmp, which QTemporaryDir removes when it goes
                // out of scope.
                EXPECT_TRUE(r.exportPdf(tmp.filePath(file + QStringLiteral(".pdf")))) << file.toStdString();
            }
    EXPECT_TRUE(script.texts().isEmpty()) << script.lastText().toStdString();
}

// Holds one print request as the preview handler saw it. The values are copied out of the report
// so the tests can check them after the click returns.
struct Printed {
    QString file;
    QVariantMap variables;
    QString text; // what the page prints
};

class Printing : public ChequeTest {
protected:
    // standardLists runs before showMain so the shown window starts with the seeded banks,
    // accounts and purposes; watch runs after it because it installs its handlers on w.
    void SetUp() override
    {
        ChequeTest::SetUp();
        standardLists();
        w = showMain();
        watch();
    }
    // Keeps what each print and design request of the register window would have shown.
    void watch()
    {
        // Replaces the window's preview. Each print request appends one Printed that holds the
        // template's bare file name, the ten variables listed below and the texts of page 0 joined
        // with '|'.
        w->previewHandler = [this](report::Report &r) {
            Printed p;
            p.file = QFileInfo(r.fileName()).fileName();
            for (const char *v : {"dskyt", "dkhh", "dyhzh", "dskdw", "var_year", "var_month", "var_day", "var_je",
                                  "var_xiaoxieje", "var_cell15"})
                p.variables.insert(QString::fromLatin1(v), r.variable(QString::fromLatin1(v)));
            p.text = r.pageTexts(0).join(QLatin1Char('|'));
            printed << p;
            // pdfPath is empty except in the PDF test, so the other tests export nothing.
            if (!pdfPath.isEmpty()) {
                EXPECT_TRUE(r.exportPdf(pdfPath));
            }
        };
        // The designer is never opened; only the name of the template it would have opened is
        // recorded, in call order.
        w->designHandler = [this](report::Report &r) { designed << QFileInfo(r.fileName()).fileName(); };
    }
    // Starts a new cheque with BitBtn1 and fills it. The date is set last because a new cheque
    // resets the date box to today, and the numeral checks expect 2024-03-09.
    void enter(const QString &type, const QString &bank, const QString &amount, const QString &number)
    {
        vextest::click(w->BitBtn1);
        fill(type, bank, amount, number);
        w->csj->setDate(QDate(2024, 3, 9));
    }
    // Fills the boxes of the current row without starting a new one; the purpose and the payee are
    // the same on every call.
    void fill(const QString &type, const QString &bank, const QString &amount, const QString &number)
    {
        chequetest::type(w->czplx->lineEdit(), type);
        chequetest::type(w->rxdbj, amount);
        chequetest::type(w->cdw, QStringLiteral("明光眼镜厂"));
        chequetest::type(w->czphm, number);
        chequetest::type(w->cyh->lineEdit(), bank);
        chequetest::type(w->cyt->lineEdit(), QStringLiteral("货款"));
    }
    TForm_main *w = nullptr;
    QList<Printed> printed;
    QStringList designed;
    QString pdfPath;
};

// Pressing BitBtn3 on an unsaved cheque first saves it, as one row with lb 1 (the code a cash
// cheque is stored with), then prints it, and afterwards BitBtn1 is enabled again for the next
// cheque.
TEST_F(Printing, UnsavedChequeIsSavedThenPrintedOnItsBanksTemplate)
{
    enter(Cash, QStringLiteral("工行中山路支行"), QStringLiteral("1234.56"), QStringLiteral("C1"));
    vextest::click(w->BitBtn3);
    EXPECT_TRUE(script().texts().isEmpty()) << script().lastText().toStdString();
    EXPECT_EQ(count(QStringLiteral("ZPJE"), QStringLiteral("zphm = 'C1' AND lb = 1")), 1);
    EXPECT_TRUE(w->BitBtn1->isEnabled());
    ASSERT_EQ(printed.size(), 1);
    const Printed &p = printed.at(0);
    EXPECT_EQ(p.file, QStringLiteral("cash.frf"));
    // The first seeded bank has kind index 0, hence "cash.frf"; its account 1001-2002 comes from
    // the seeded bank list.
    EXPECT_EQ(w->TemplateKind, QStringLiteral("工商银行"));
    EXPECT_EQ(p.variables.value("dskyt").toString(), QStringLiteral("货款"));
    EXPECT_EQ(p.variables.value("dkhh").toString(), QStringLiteral("工行中山路支行"));
    EXPECT_EQ(p.variables.value("dyhzh").toString(), QStringLiteral("1001-2002"));
    EXPECT_EQ(p.variables.value("dskdw").toString(), QStringLiteral("明光眼镜厂"));
    // Each digit of the year is spelled separately, so 2024 gives 贰零贰肆, while month 3 and day 9
    // get a leading 零.
    EXPECT_EQ(p.variables.value("var_year").toString(), QStringLiteral("贰零贰肆"));
    EXPECT_EQ(p.variables.value("var_month").toString(), QStringLiteral("零叁"));
    EXPECT_EQ(p.variables.value("var_day").toString(), QStringLiteral("零玖"));
    EXPECT_EQ(p.variables.value("var_je").toString(), QStringLiteral("壹仟贰佰叁拾肆元伍角陆分"));
    // The small amount is given in fen after the yuan sign: 1234.56 yuan is 123456 fen.
    EXPECT_EQ(p.variables.value("var_xiaoxieje").toString(), QStringLiteral("￥123456"));
    EXPECT_EQ(p.variables.value("var_cell15").toString(), QStringLiteral("6"));
}

// A whole amount still prints its two fen figures, so 1000 becomes 100000, and its capitals end in
// 整 instead of 角 and 分.
TEST_F(Printing, AmountInFenForTheDigitCells)
{
    enter(Cash, QStringLiteral("工行中山路支行"), QStringLiteral("1000"), QStringLiteral("C2"));
    vextest::click(w->BitBtn3);
    ASSERT_EQ(printed.size(), 1);
    EXPECT_EQ(printed.at(0).variables.value("var_xiaoxieje").toString(), QStringLiteral("￥100000"));
    EXPECT_EQ(printed.at(0).variables.value("var_je").toString(), QStringLiteral("壹仟元整"));
}

// The second bank has kind index 1, so its cash cheque prints on "cash1.frf".
TEST_F(Printing, EveryTemplateGetsThisChequesDateAndAmount)
{
    enter(Cash, QStringLiteral("工行中山路支行"), QStringLiteral("1234.56"), QStringLiteral("C3"));
    vextest::click(w->BitBtn3);
    // A later cheque of another bank: its own date and amount, never those left from the cash cheque above.
    enter(Cash, QStringLiteral("建行解放路支行"), QStringLiteral("20"), QStringLiteral("C4"));
    w->csj->setDate(QDate(2025, 10, 20));
    vextest::click(w->BitBtn3);
    ASSERT_EQ(printed.size(), 2);
    const Printed &p = printed.at(1);
    EXPECT_EQ(p.file, QStringLiteral("cash1.frf"));
    EXPECT_EQ(p.variables.value("var_year").toString(), QStringLiteral("贰零贰伍"));
    // Month 10 and day 20 also get a leading 零, giving 零壹拾 and 零贰拾 instead of 壹拾 and 贰拾.
    EXPECT_EQ(p.variables.value("var_month").toString(), QStringLiteral("零壹拾"));
    EXPECT_EQ(p.variables.value("var_day").toString(), QStringLiteral("零贰拾"));
    EXPECT_EQ(p.variables.value("var_je").toString(), QStringLiteral("贰拾元整"));
    EXPECT_EQ(p.variables.value("dkhh").toString(), QStringLiteral("建行解放路支行"));
}

// The date a print carries: in capitals on the cheque, in figures on its stub.
struct PrintedDate { QString year, month, day, stub; };
// Builds the expected print from the numeral functions. An invalid date, as read from a row stored
// without one, gives all four strings empty; the stub is not zero-padded, so 2024-03-09 gives
// 2024年3月9日.
PrintedDate printedDate(const QDate &d)
{
    if (!d.isValid())
        return {};
    return {YearToChineseUpper(d), MonthToChineseUpper(d), DayToChineseUpper(d),
            d.toString(QStringLiteral("yyyy年M月d日"))};
}
// Besides the variables, the rendered page must show the capital year and the figure stub for a
// dated cheque, and no 年 at all for an undated one, so a 年 left on the page of an undated cheque
// fails.
void expectPrintedDate(const Printed &p, const QDate &d, const char *at)
{
    const PrintedDate e = printedDate(d);
    EXPECT_EQ(p.variables.value("var_year").toString(), e.year) << at;
    EXPECT_EQ(p.variables.value("var_month").toString(), e.month) << at;
    EXPECT_EQ(p.variables.value("var_day").toString(), e.day) << at;
    if (d.isValid()) {
        EXPECT_TRUE(p.text.contains(e.year) && p.text.contains(e.stub)) << at << ": " << p.text.toStdString();
    } else {
        EXPECT_FALSE(p.text.contains(QStringLiteral("年"))) << at << ": " << p.text.toStdString();
    }
}

// The first cheque keeps the date the box showed, and the second is started with enter and dated
// 2024-03-09. Each print after a move must use that row's stored date, and printing stored rows
// adds no rows.
TEST_F(Printing, EachChequePrintsItsStoredDate)
{
    // One typed straight into the empty register, without "增加", one dated by hand.
    const QDate shown = w->csj->date();
    fill(Cash, QStringLiteral("工行中山路支行"), QStringLiteral("10"), QStringLiteral("C1"));
    vextest::click(w->BitBtn2);
    enter(Cash, QStringLiteral("建行解放路支行"), QStringLiteral("20"), QStringLiteral("C2"));
    vextest::click(w->BitBtn2);
    ASSERT_TRUE(script().texts().isEmpty()) << script().lastText().toStdString();

    // The moves visit the first cheque, then the second, then the first again, so a date carried
    // over from the previous print would show up on the third.
    const struct { const char *button; QDate date; } moves[] = {
        {"DBN1_first", shown}, {"DBN1_next", QDate(2024, 3, 9)}, {"DBN1_prior", shown}};
    for (const auto &m : moves) {
        vextest::click(w, QString::fromLatin1(m.button));
        vextest::click(w->BitBtn3);
        ASSERT_FALSE(printed.isEmpty()) << m.button;
        expectPrintedDate(printed.last(), m.date, m.button);
    }
    EXPECT_EQ(printed.size(), 3);
    EXPECT_EQ(count(QStringLiteral("ZPJE")), 2);
}

// Seeds the rows directly, the second with a NULL date, then rebuilds the windows so the new main
// window reads them. watch is called again because its handlers were set on the window shown in
// SetUp.
TEST_F(Printing, ChequeStoredWithoutADatePrintsNone)
{
    const QString insert =
        QStringLiteral("INSERT INTO ZPJE (lb, yt_h, yh_h, dw_h, ZPJE, date, zphm) VALUES (1, 1, 1, 1, 10, ?, ?)");
    vextest::seed(db(), insert, {QStringLiteral("2024-03-09 10:00:00"), QStringLiteral("D1")});
    vextest::seed(db(), insert, {QVariant(), QStringLiteral("D2")});
    createChequeWindows();
    w = showMain();
    watch();
    const struct { const char *button; QDate date; } moves[] = {
        {nullptr, {}}, {"DBN1_prior", QDate(2024, 3, 9)}, {"DBN1_next", {}}};
    for (const auto &m : moves) {
        if (m.button)
            vextest::click(w, QString::fromLatin1(m.button));
        vextest::click(w->BitBtn3);
        ASSERT_FALSE(printed.isEmpty());
        expectPrintedDate(printed.last(), m.date, m.button ? m.button : "start");
    }
    EXPECT_EQ(printed.size(), 3);
    // Printing the undated cheque does not store a date for it.
    EXPECT_EQ(count(QStringLiteral("ZPJE"), QStringLiteral("date IS NULL")), 1);
}

// This bank maps to kind index 4, so for the same cheque cms1 picks "acarry4.frf" and cms0 picks
// "carry4.frf".
TEST_F(Printing, TransferChequeFollowsThePrintMode)
{
    enter(Transfer, QStringLiteral("招行"), QStringLiteral("99"), QStringLiteral("T1"));
    vextest::click(w->cms1);
    vextest::click(w->BitBtn3);
    vextest::click(w->cms0);
    vextest::click(w->BitBtn3);
    ASSERT_EQ(printed.size(), 2);
    EXPECT_EQ(printed.at(0).file, QStringLiteral("acarry4.frf"));
    EXPECT_EQ(printed.at(1).file, QStringLiteral("carry4.frf"));
}

// Once the cheque is saved, printing it again neither stores a second row nor shows a message.
// This bank has kind index 2 and mode 0 is in effect, hence "carry2.frf".
TEST_F(Printing, StoredChequePrintsAgainWithoutStoring)
{
    enter(Transfer, QStringLiteral("农行城东支行"), QStringLiteral("10"), QStringLiteral("T2"));
    vextest::click(w->BitBtn2);
    vextest::click(w->BitBtn3);
    vextest::click(w->BitBtn3);
    EXPECT_EQ(printed.size(), 2);
    EXPECT_EQ(count(QStringLiteral("ZPJE")), 1);
    EXPECT_TRUE(script().texts().isEmpty());

    // An empty type box: printing takes the transfer template, the designer opens nothing.
    w->czplx->setEditText(QString());
    vextest::click(w->BitBtn3);
    ASSERT_EQ(printed.size(), 3);
    EXPECT_EQ(printed.at(2).file, QStringLiteral("carry2.frf"));
    vextest::click(w->BitBtn4);
    EXPECT_TRUE(designed.isEmpty());
}

// An empty type fails the save that printing starts, with the type message, so nothing is printed
// or stored.
TEST_F(Printing, RefusedSavePrintsNothing)
{
    enter(QString(), QStringLiteral("工行中山路支行"), QStringLiteral("10"), QStringLiteral("T3"));
    vextest::click(w->BitBtn3);
    EXPECT_EQ(script().texts(), QStringList({QStringLiteral("请选择支票类型!")}));
    EXPECT_TRUE(printed.isEmpty());
    EXPECT_EQ(count(QStringLiteral("ZPJE")), 0);
}

// While no known kind has been set, the first print produces nothing. The next bank sets kind
// index 3, and the following unknown bank prints on that kind's "carry3.frf".
TEST_F(Printing, UnknownBankKeepsTheLastTemplateKind)
{
    enter(Transfer, QStringLiteral("不存在的银行"), QStringLiteral("10"), QStringLiteral("T4"));
    vextest::click(w->BitBtn3);
    EXPECT_TRUE(printed.isEmpty()); // the first such print after start prints nothing
    enter(Transfer, QStringLiteral("信用社"), QStringLiteral("10"), QStringLiteral("T5"));
    vextest::click(w->BitBtn3);
    enter(Transfer, QStringLiteral("另一家"), QStringLiteral("10"), QStringLiteral("T6"));
    vextest::click(w->BitBtn3);
    ASSERT_EQ(printed.size(), 2);
    EXPECT_EQ(printed.at(1).file, QStringLiteral("carry3.frf"));
}

// The designer follows the current boxes: a cash cheque of kind index 1 opens "cash1.frf", and
// after switching to transfer in mode 1 it opens "acarry1.frf".
TEST_F(Printing, DesignerOpensTheChosenTemplate)
{
    enter(Cash, QStringLiteral("建行解放路支行"), QStringLiteral("10"), QStringLiteral("D1"));
    vextest::click(w->BitBtn4);
    chequetest::type(w->czplx->lineEdit(), Transfer);
    vextest::click(w->cms1);
    vextest::click(w->BitBtn4);
    EXPECT_EQ(designed, QStringList({QStringLiteral("cash1.frf"), QStringLiteral("acarry1.frf")}));
    EXPECT_EQ(count(QStringLiteral("ZPJE")), 0); // the designer saves nothing of the cheque
}

// Needs pdftotext on the PATH to read the PDF back, and is skipped without it. pdfPath is set
// before the click so that the preview handler exports the PDF.
TEST_F(Printing, PdfOfACashChequeCarriesTheCapitals)
{
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (pdftotext.isEmpty())
        GTEST_SKIP() << "pdftotext is not installed";
    QTemporaryDir tmp;
    pdfPath = tmp.filePath(QStringLiteral("cheque.pdf"));
    enter(Cash, QStringLiteral("工行中山路支行"), QStringLiteral("1234.56"), QStringLiteral("P1"));
    vextest::click(w->BitBtn3);
    ASSERT_TRUE(QFileInfo::exists(pdfPath));
    QProcess p;
    p.start(pdftotext, {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdfPath, QStringLiteral("-")});
    // Waits up to 30 seconds for pdftotext to finish.
    ASSERT_TRUE(p.waitForFinished(30000));
    // Spaces are stripped so that a match does not depend on how the extracted text is spaced.
    const QString text = QString::fromUtf8(p.readAllStandardOutput()).remove(QLatin1Char(' '));
    EXPECT_TRUE(text.contains(QStringLiteral("壹仟贰佰叁拾肆元伍角陆分"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("贰零贰肆"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("零叁"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("零玖"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("明光眼镜厂"))) << text.toStdString();
}

} // namespace
