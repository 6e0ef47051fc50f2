// The login, the register window and the master lists, driven as a user drives them.
#include "fixture.h"
#include "cheque/numerals.h"
#include "platform/sys/sys.h"
#include "tests/support/seeding.h"

#include <QTableView>

using namespace cheque;
using chequetest::ChequeTest;

namespace {

// Caption of every refusal message shown by the register's save checks.
const QString Hint = QStringLiteral("提示");

// When the combo is missing, the ASSERT ends only this helper; the calling test keeps running and
// fails on its later checks.
void typeCombo(QComboBox *combo, const QString &text)
{
    ASSERT_NE(combo, nullptr);
    chequetest::type(combo->lineEdit(), text);
}

// ---- login ---------------------------------------------------------------------------------------------------------

class Login : public ChequeTest {
protected:
    // The extra user is seeded with the digest of its password before the windows are created, so
    // the login list built at that point contains it after admin.
    void SetUp() override
    {
        ChequeTest::SetUp();
        vextest::seed(db(), QStringLiteral("INSERT INTO admin (user_name, password) VALUES (?, ?)"),
                      {QStringLiteral("张三"), TData::passwordDigest(QStringLiteral("Pw'1"))});
        createChequeWindows();
        admin->show();
    }
    // Types the name into the combo's edit box and the password into pass1, then presses BitBtn1
    // to log in.
    void attempt(const QString &name, const QString &password)
    {
        typeCombo(vextest::find<QComboBox>(admin, QStringLiteral("name1")), name);
        chequetest::type(admin, QStringLiteral("pass1"), password);
        vextest::click(admin, QStringLiteral("BitBtn1"));
    }
};

// A right password accepts and hides the dialog and keeps the chosen user name, with no message
// shown.
TEST_F(Login, ListsTheUsersAndAcceptsTheRightPassword)
{
    QComboBox *name1 = vextest::find<QComboBox>(admin, QStringLiteral("name1"));
    QStringList names;
    for (int i = 0; i < name1->count(); ++i)
        names << name1->itemText(i);
    EXPECT_EQ(names, QStringList({QStringLiteral("admin"), QStringLiteral("张三")}));
    attempt(QStringLiteral("张三"), QStringLiteral("Pw'1"));
    EXPECT_EQ(admin->result(), QDialog::Accepted);
    EXPECT_FALSE(admin->isVisible());
    EXPECT_EQ(admin->userName(), QStringLiteral("张三"));
    EXPECT_TRUE(script().texts().isEmpty());
}

TEST_F(Login, NameAndPasswordIgnoreCase)
{
    // The password match ignores case, so a mixed-case spelling of admin's password is accepted,
    // but it does not ignore spacing: a trailing space fails just as a missing letter does.
    const struct {
        QString name, password;
        bool accepted;
    } cases[] = {
        // The failures come first: a third failed attempt would end the program.
        {QStringLiteral("admin"), QStringLiteral("pmqk "), false},
        {QStringLiteral("admin"), QStringLiteral("pmq"), false},
        {QStringLiteral("ADMIN"), QStringLiteral("PMQK"), true},
        {QStringLiteral("Admin"), QStringLiteral("pMqK"), true},
        {QStringLiteral("张三"), QStringLiteral("pW'1"), true},
    };
    for (const auto &c : cases) {
        // The dialog is shown again with its result reset before each case, since an accepted
        // attempt hides it and leaves Accepted behind.
        admin->setResult(QDialog::Rejected);
        admin->show();
        attempt(c.name, c.password);
        EXPECT_EQ(admin->result() == QDialog::Accepted, c.accepted) << qPrintable(c.name + " / " + c.password);
    }
}

// The first failure shows one message, clears the password and keeps the name; the second failure
// repeats the same text.
TEST_F(Login, TwoFailuresWarnTheThirdEndsWithoutAMessage)
{
    attempt(QStringLiteral("张三"), QStringLiteral("wrong"));
    ASSERT_EQ(script().messages().size(), 1);
    EXPECT_EQ(script().messages().at(0).caption, QStringLiteral("登录提示"));
    EXPECT_EQ(script().messages().at(0).text, QStringLiteral("口令有误，请重新输入"));
    EXPECT_TRUE(admin->pass1->text().isEmpty());
    EXPECT_EQ(admin->name1->currentText(), QStringLiteral("张三"));
    EXPECT_TRUE(admin->isVisible());

    // A quote in the typed text is only text: no database error, just a failed attempt.
    attempt(QStringLiteral("x' OR '1'='1"), QStringLiteral("' OR '1'='1"));
    EXPECT_EQ(script().texts(), QStringList({QStringLiteral("口令有误，请重新输入"), QStringLiteral("口令有误，请重新输入")}));
    EXPECT_TRUE(admin->isVisible());

    // The third failure adds no third message, but closes the dialog as rejected with attempts()
    // at 3.
    attempt(QStringLiteral("张三"), QStringLiteral("wrong again"));
    EXPECT_EQ(script().texts().size(), 2);
    EXPECT_FALSE(admin->isVisible());
    EXPECT_EQ(admin->result(), QDialog::Rejected);
    EXPECT_EQ(admin->attempts(), 3);
}

// Two failures do not block a right third attempt.
TEST_F(Login, RightPasswordOnTheThirdTryLogsIn)
{
    attempt(QStringLiteral("admin"), QStringLiteral("x"));
    attempt(QStringLiteral("admin"), QStringLiteral("y"));
    attempt(QStringLiteral("admin"), QStringLiteral("pmqk"));
    EXPECT_EQ(admin->result(), QDialog::Accepted);
}

// BitBtn2 closes the login as rejected.
TEST_F(Login, QuitEndsTheLogin)
{
    vextest::click(admin, QStringLiteral("BitBtn2"));
    EXPECT_FALSE(admin->isVisible());
    EXPECT_EQ(admin->result(), QDialog::Rejected);
}

// ---- register window -----------------------------------------------------------------------------------------------

struct Cheque {
    // The defaults form a valid transfer cheque on the first seeded bank and purpose; each test
    // changes only the fields it is about.
    QString type = QStringLiteral("转帐");
    QString purpose = QStringLiteral("货款");
    QString bank = QStringLiteral("工行中山路支行");
    QString amount = QStringLiteral("1234.56");
    QString payee = QStringLiteral("明光眼镜厂");
    // The number contains letters and a space, and the save test compares it back as the same
    // text.
    QString number = QStringLiteral("XII 000123");
};

class Register : public ChequeTest {
protected:
    void SetUp() override
    {
        ChequeTest::SetUp();
        standardLists();
        w = showMain();
    }
    // Fills the current row only; newCheque clicks BitBtn1 first to start a new one. The bank is
    // typed after the other boxes, and choosing it also fills the account box.
    void enter(const Cheque &c)
    {
        typeCombo(w->czplx, c.type);
        chequetest::type(w->rxdbj, c.amount);
        chequetest::type(w->cdw, c.payee);
        chequetest::type(w->czphm, c.number);
        typeCombo(w->cyh, c.bank);
        typeCombo(w->cyt, c.purpose);
    }
    void newCheque(const Cheque &c)
    {
        vextest::click(w->BitBtn1);
        enter(c);
    }
    TForm_main *w = nullptr;
};

// The seeded lists give five banks, two purposes and a second account of 3003-4004, and the
// register opens on no cheque.
TEST_F(Register, StartsOnAnEmptyRegisterWithTheLists)
{
    EXPECT_EQ(w->windowTitle(), QStringLiteral("支票打印"));
    EXPECT_EQ(w->cyh->count(), 5);
    EXPECT_EQ(w->czh->itemText(1), QStringLiteral("3003-4004"));
    EXPECT_EQ(w->cyt->count(), 2);
    EXPECT_TRUE(w->czphm->text().isEmpty());
    EXPECT_EQ(w->StatusPanel[0]->text(), QStringLiteral("Vexilo支票打印程序V1.0"));
    // The date as every program shows it, whatever the machine's locale.
    EXPECT_EQ(w->StatusPanel[2]->text().trimmed(),
              QStringLiteral("业务时间: ") + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
    // The sj label shows the same date in Chinese capitals.
    EXPECT_EQ(w->sj->text(), DateToChineseUpper(QDate::currentDate()));
}

TEST_F(Register, SavesACheque)
{
    Cheque c;
    newCheque(c);
    // While a new cheque is being entered, BitBtn1 and the navigator are disabled; saving enables
    // them again.
    EXPECT_FALSE(w->BitBtn1->isEnabled());
    EXPECT_FALSE(w->DBN1->isEnabled());
    EXPECT_EQ(w->czh->currentText(), QStringLiteral("1001-2002")); // the bank fills its account
    // 1234.56 gives 壹仟贰佰叁拾肆元伍角陆分, and the cells show 123456 fen.
    EXPECT_EQ(w->cdx->text(), QStringLiteral("壹仟贰佰叁拾肆元伍角陆分"));
    EXPECT_EQ(w->snccy->cellTexts().join(QString()), QStringLiteral("￥123456"));
    vextest::click(w->BitBtn2);
    EXPECT_TRUE(script().texts().isEmpty()) << script().lastText().toStdString();
    EXPECT_TRUE(w->BitBtn1->isEnabled());
    EXPECT_TRUE(w->DBN1->isEnabled());
    // The stored row holds lb 2 for a transfer, code 1 for the purpose, bank and payee (the first
    // entry of each list), the amount, the date as "yyyy-MM-dd HH:mm:ss" text with today's date,
    // and the number as typed.
    db::Query q(db(), QStringLiteral("SELECT lb, yt_h, yh_h, dw_h, ZPJE, date, zphm FROM ZPJE"));
    q.exec();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 2);
    EXPECT_EQ(q.value(1).toInt(), 1);
    EXPECT_EQ(q.value(2).toInt(), 1);
    EXPECT_EQ(q.value(3).toInt(), 1);
    EXPECT_DOUBLE_EQ(q.value(4).toDouble(), 1234.56);
    EXPECT_EQ(QDateTime::fromString(q.value(5).toString(), QStringLiteral("yyyy-MM-dd HH:mm:ss")).date(), QDate::currentDate());
    EXPECT_EQ(q.value(6).toString(), c.number);
    EXPECT_FALSE(q.next());
}

// The cells and the amount box show one field: keys typed into the cells reach the box and the
// dataset, and the capitals follow. 1234.05 has no jiao, hence 零伍分.
TEST_F(Register, AmountTypedInTheCellsOrWorkedOutByTheCalculatorIsTheCheques)
{
    vextest::click(w->BitBtn1);
    w->snccy->setFocus();
    QTest::keyClicks(w->snccy, QStringLiteral("1234.05"));
    EXPECT_EQ(w->rxdbj->text(), QStringLiteral("1234.05"));
    EXPECT_EQ(Data->ZPJE->value(QStringLiteral("ZPJE")).toString(), QStringLiteral("1234.05"));
    EXPECT_EQ(w->cdx->text(), QStringLiteral("壹仟贰佰叁拾肆元零伍分"));

    // C clears, then 2 * 3.5 gives 7; the ok button writes 7 into the box, and the cells show 700
    // fen.
    w->rxdbj->showCalculator();
    auto *calc = qApp->activePopupWidget();
    ASSERT_NE(calc, nullptr);
    for (const char *key : {"calculator_C", "calculator_2", "calculator_*", "calculator_3", "calculator_.",
                            "calculator_5", "calculator_ok"})
        vextest::click(calc, QString::fromLatin1(key));
    EXPECT_EQ(w->rxdbj->text(), QStringLiteral("7"));
    EXPECT_EQ(w->snccy->cellTexts().join(QString()), QStringLiteral("￥700"));
    EXPECT_EQ(Data->ZPJE->value(QStringLiteral("ZPJE")).toString(), QStringLiteral("7"));
}

// Each case starts from an amount of 5, opens the calculator and presses Backspace before typing
// its keys; whatever the keys, the popup must close and the box must hold the listed amount.
TEST_F(Register, OverLongAndMalformedAmountsNeverLeaveTheRange)
{
    vextest::click(w->BitBtn1);
    const struct {
        const char *keys; // typed into the calculator, then Enter (or its 确定 button when ok)
        bool ok;
        const char *amount;
    } cases[] = {
        {"999999999999999+", false, "9999999999999"}, // 13 integer places at most, then the sum so far
        {"999999999999999+", true, "9999999999999"},
        {"999999999999999=", false, "9999999999999"},
        {"9999999999999+1=", false, "5"},            // a total beyond the box leaves it as it was
        {"99999999999*99999999999=", false, "99999999999"}, // a product beyond any amount is not taken
        {"1..5=", false, "1.5"},
        {"2.345", false, "2.34"},
        {"7/0=", false, "7"},
    };
    // Resetting the value before each case keeps each expected amount independent of the case
    // before it.
    for (const auto &c : cases) {
        w->rxdbj->setValue(db::Decimal::fromInt(5));
        w->rxdbj->showCalculator();
        QWidget *calc = qApp->activePopupWidget();
        ASSERT_NE(calc, nullptr) << c.keys;
        QTest::keyClick(calc, Qt::Key_Backspace);
        QTest::keyClicks(calc, QString::fromLatin1(c.keys));
        if (c.ok)
            vextest::click(calc, QStringLiteral("calculator_ok"));
        else
            QTest::keyClick(calc, Qt::Key_Return);
        EXPECT_EQ(qApp->activePopupWidget(), nullptr) << c.keys;
        EXPECT_EQ(w->rxdbj->text(), QString::fromLatin1(c.amount)) << c.keys;
    }
    // The boxes take what an amount can hold.
    w->rxdbj->clear();
    QTest::keyClicks(w->rxdbj, QStringLiteral("123456789012345"));
    // Typed digits beyond 13 integer places are dropped, so of the 15 digits only the first 13 are
    // kept.
    EXPECT_EQ(w->rxdbj->text(), QStringLiteral("1234567890123"));
    QTest::keyClicks(w->rxdbj, QStringLiteral(".1.23"));
    // A second point is ignored and the decimals stop at two, so ".1.23" adds only ".12".
    EXPECT_EQ(w->rxdbj->text(), QStringLiteral("1234567890123.12"));
    // The cells are cleared first so the typed keys start a new value; they apply the same limits,
    // so 123456789012345.678 keeps 1234567890123.67.
    w->snccy->setValue(QVariant());
    w->snccy->setFocus();
    QTest::keyClicks(w->snccy, QStringLiteral("123456789012345.678"));
    EXPECT_EQ(w->snccy->value(), db::Decimal::parse(QStringLiteral("1234567890123.67")));
    EXPECT_TRUE(script().texts().isEmpty()) << script().texts().join(' ').toStdString();
    EXPECT_TRUE(w->isVisible());
}

// Holds a label for failure messages, the change that breaks a default cheque, the expected text,
// and the object name of the box that should get the focus, or nullptr when the focus is not
// checked.
struct Refusal { const char *what; std::function<void(Cheque &)> change; const char *message; const char *focus; };

TEST_F(Register, EachRefusalStopsTheSaveAndKeepsTheRow)
{
    // Each case breaks one field of a default cheque. 0.99 gets the same message as an empty
    // amount, while AnAmountOfOneIsAccepted shows that 1 passes.
    const std::vector<Refusal> cases = {
        {"no type", [](Cheque &c) { c.type.clear(); }, "请选择支票类型!", nullptr},
        {"no purpose", [](Cheque &c) { c.purpose.clear(); }, "请选择支票用途!", "cyt"},
        {"no bank", [](Cheque &c) { c.bank.clear(); }, "请选择开户银行!", "cyh"},
        {"below one", [](Cheque &c) { c.amount = QStringLiteral("0.99"); }, "请输入数字金额!", "rxdbj"},
        {"no amount", [](Cheque &c) { c.amount.clear(); }, "请输入数字金额!", "rxdbj"},
        {"no payee", [](Cheque &c) { c.payee.clear(); }, "请输入收款单位!", "cdw"},
        {"no number", [](Cheque &c) { c.number.clear(); }, "请输入支票号码!", "czphm"},
    };
    // One new row is reused for every case. Each refusal must leave it in Insert state, with
    // nothing stored and BitBtn1 still disabled, so that the corrected entry at the end saves this
    // same row.
    vextest::click(w->BitBtn1);
    for (const Refusal &r : cases) {
        Cheque c;
        r.change(c);
        enter(c);
        // Cleared before each save so that only this save's message is counted.
        script().clear();
        vextest::click(w->BitBtn2);
        ASSERT_EQ(script().messages().size(), 1) << r.what;
        EXPECT_EQ(script().messages().at(0).caption, Hint) << r.what;
        EXPECT_EQ(script().messages().at(0).kind, QStringLiteral("info")) << r.what;
        EXPECT_EQ(script().messages().at(0).text, QString::fromUtf8(r.message)) << r.what;
        EXPECT_EQ(count(QStringLiteral("ZPJE")), 0) << r.what;
        EXPECT_EQ(Data->ZPJE->state(), Dataset::Insert) << r.what;
        EXPECT_FALSE(w->BitBtn1->isEnabled()) << r.what;
        // The focused widget may be a child of the named box, such as a combo's line edit, hence
        // the ancestor check.
        if (r.focus) {
            QWidget *f = w->findChild<QWidget *>(QString::fromLatin1(r.focus));
            QWidget *now = w->focusWidget();
            EXPECT_TRUE(f && now && (f == now || f->isAncestorOf(now))) << r.what;
        }
    }
    // Corrected, the same row saves.
    enter(Cheque());
    script().clear();
    vextest::click(w->BitBtn2);
    EXPECT_TRUE(script().texts().isEmpty());
    EXPECT_EQ(count(QStringLiteral("ZPJE")), 1);
}

// Marks the lower bound of the amount: 1 is stored, while 0.99 is refused in the test above.
TEST_F(Register, AnAmountOfOneIsAccepted)
{
    Cheque c;
    c.amount = QStringLiteral("1");
    newCheque(c);
    vextest::click(w->BitBtn2);
    EXPECT_TRUE(script().texts().isEmpty());
    EXPECT_EQ(count(QStringLiteral("ZPJE"), QStringLiteral("ZPJE = 1")), 1);
}

// The register's file is SQLite: an amount it cannot keep to its last decimal is refused naming the amount box by its
// label, whichever of the two boxes it was typed into, with nothing stored; one it keeps is stored as typed.
TEST_F(Register, AnAmountTheFileCannotKeepIsRefusedNamingItsBox)
{
    // The two refused amounts and the kept one all have 13 integer places and two decimals, so the
    // refusal depends on the value and not on the number of digits.
    const struct {
        const char *amount;
        const char *box;
        bool kept;
    } cases[] = {
        {"1234567890123.12", "rxdbj", false},
        {"9876543210987.65", "snccy", false},
        {"1234567890123.45", "rxdbj", true},
    };
    int stored = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.amount);
        const QString amount = QString::fromLatin1(c.amount);
        Cheque ch;
        // stored rises by one with each saved row, so the numbers run XII 200, XII 201 and XII 202
        // and never repeat.
        ch.number = QStringLiteral("XII %1").arg(stored + 200);
        newCheque(ch);
        // When typed into the cells, the amount reaches the amount box; the check below requires
        // the same text there on both paths.
        if (QLatin1String(c.box) == QLatin1String("snccy")) {
            w->snccy->setValue(QVariant());
            w->snccy->setFocus();
            QTest::keyClicks(w->snccy, amount);
        } else {
            chequetest::type(w->rxdbj, amount);
        }
        ASSERT_EQ(w->rxdbj->text(), amount);
        script().clear();
        vextest::click(w->BitBtn2);
        if (c.kept) {
            EXPECT_TRUE(script().texts().isEmpty()) << script().lastText().toStdString();
            ++stored;
            // Reads the stored value back through db::Decimal so it compares exactly with the
            // typed text.
            EXPECT_EQ(db::Decimal::fromVariant(db::scalar(db(), QStringLiteral("SELECT ZPJE FROM ZPJE WHERE zphm = ?"),
                                                          {ch.number}))
                          .toString(),
                      amount);
        } else {
            EXPECT_EQ(script().texts(),
                      QStringList{QStringLiteral("票据金额“%1”位数太多：SQLite 数据库不能精确保存它的最后一位小数，"
                                                 "请减少位数后重新输入！")
                                      .arg(amount)});
            EXPECT_EQ(count(QStringLiteral("ZPJE")), stored);
            // The row stays to be corrected, and saves once it is.
            EXPECT_FALSE(w->BitBtn1->isEnabled());
            // An amount the file can keep lets the same row save, and it counts as stored.
            chequetest::type(w->rxdbj, QStringLiteral("100"));
            script().clear();
            vextest::click(w->BitBtn2);
            EXPECT_TRUE(script().texts().isEmpty()) << script().lastText().toStdString();
            ++stored;
        }
        EXPECT_EQ(count(QStringLiteral("ZPJE")), stored);
    }
}

// After the first save, the current row is the stored cheque.
TEST_F(Register, RepeatedChequeNumbersAreRefused)
{
    Cheque c;
    newCheque(c);
    vextest::click(w->BitBtn2);
    ASSERT_EQ(count(QStringLiteral("ZPJE")), 1);

    // The stored cheque itself: saving it again without a change meets its own number.
    vextest::click(w->BitBtn2);
    EXPECT_EQ(script().lastText(), QStringLiteral("支票号码重复,请重新输入!"));

    script().clear();
    // A second cheque with the default number is refused the same way, and is stored only once its
    // number differs.
    Cheque d;
    d.amount = QStringLiteral("50");
    newCheque(d);
    vextest::click(w->BitBtn2);
    EXPECT_EQ(script().texts(), QStringList({QStringLiteral("支票号码重复,请重新输入!")}));
    EXPECT_EQ(count(QStringLiteral("ZPJE")), 1);
    chequetest::type(w->czphm, QStringLiteral("XII 000124"));
    script().clear();
    vextest::click(w->BitBtn2);
    EXPECT_TRUE(script().texts().isEmpty());
    EXPECT_EQ(count(QStringLiteral("ZPJE")), 2);
}

// After a cash cheque is saved, a new one keeps the type but clears bank, account, purpose, payee,
// capitals and number, takes today's date, and leaves BitBtn1 disabled until it is saved.
TEST_F(Register, NewChequeClearsTheBoxesButKeepsTheType)
{
    Cheque c;
    c.type = QStringLiteral("现金");
    newCheque(c);
    vextest::click(w->BitBtn2);
    vextest::click(w->BitBtn1);
    EXPECT_EQ(w->czplx->currentText(), QStringLiteral("现金"));
    for (QComboBox *b : {w->cyh, w->czh, w->cyt})
        EXPECT_TRUE(b->currentText().isEmpty()) << b->objectName().toStdString();
    EXPECT_TRUE(w->cdw->text().isEmpty());
    EXPECT_TRUE(w->cdx->text().isEmpty());
    EXPECT_TRUE(w->czphm->text().isEmpty());
    EXPECT_EQ(w->csj->date(), QDate::currentDate());
    EXPECT_FALSE(w->BitBtn1->isEnabled());
    EXPECT_TRUE(w->BitBtn2->isEnabled());
}

// The bank box and the account box each set the other from the seeded bank list.
TEST_F(Register, BankAndAccountFollowEachOther)
{
    vextest::choose(w, QStringLiteral("cyh"), QStringLiteral("农行城东支行"));
    EXPECT_EQ(w->czh->currentText(), QStringLiteral("5005"));
    vextest::choose(w, QStringLiteral("czh"), QStringLiteral("3003-4004"));
    EXPECT_EQ(w->cyh->currentText(), QStringLiteral("建行解放路支行"));
}

// After two cheques are saved, first and next show each one with every box refilled from its
// stored row: the account comes from its bank and the capitals are worked out again, so 88 gives
// 捌拾捌元整.
TEST_F(Register, NavigatorShowsEachStoredCheque)
{
    Cheque a;
    newCheque(a);
    vextest::click(w->BitBtn2);
    Cheque b;
    b.type = QStringLiteral("现金");
    b.bank = QStringLiteral("招行");
    b.purpose = QStringLiteral("差旅费");
    b.payee = QStringLiteral("北京ABC有限公司");
    b.amount = QStringLiteral("88");
    b.number = QStringLiteral("B-2");
    newCheque(b);
    vextest::click(w->BitBtn2);
    ASSERT_TRUE(script().texts().isEmpty());

    vextest::click(w, QStringLiteral("DBN1_first"));
    EXPECT_EQ(w->czphm->text(), a.number);
    EXPECT_EQ(w->czplx->currentText(), QStringLiteral("转帐"));
    EXPECT_EQ(w->cyh->currentText(), a.bank);
    EXPECT_EQ(w->czh->currentText(), QStringLiteral("1001-2002"));
    EXPECT_EQ(w->cyt->currentText(), a.purpose);
    EXPECT_EQ(w->cdw->text(), a.payee);
    EXPECT_EQ(w->cdx->text(), QStringLiteral("壹仟贰佰叁拾肆元伍角陆分"));

    vextest::click(w, QStringLiteral("DBN1_next"));
    EXPECT_EQ(w->czphm->text(), b.number);
    EXPECT_EQ(w->czplx->currentText(), QStringLiteral("现金"));
    EXPECT_EQ(w->cyh->currentText(), b.bank);
    EXPECT_EQ(w->czh->currentText(), QStringLiteral("7007"));
    EXPECT_EQ(w->cdw->text(), b.payee);
    EXPECT_EQ(w->cdx->text(), QStringLiteral("捌拾捌元整"));

    // A window started afterwards opens on the last cheque.
    createChequeWindows();
    TForm_main *again = showMain();
    EXPECT_EQ(again->czphm->text(), b.number);
    EXPECT_EQ(again->cyt->currentText(), b.purpose);
}

// Each start empties the table and rebuilds the windows so the register opens empty with today in
// the date box. The cheque is then typed without clicking for a new cheque, and saving stores the
// date the box showed.
TEST_F(Register, ChequeTypedWithoutNewIsStoredWithTheDateTheBoxShows)
{
    // Straight into the empty register: the first box typed (the date box among them) begins the cheque.
    const struct { const char *what; QDate picked; } starts[] = {
        {"date left as shown", {}}, {"date picked first", QDate(2024, 3, 9)}};
    Cheque a;
    QDate shown;
    // Both starts use the same default cheque; the DELETE removes the first one so its number is
    // free again.
    for (const auto &s : starts) {
        vextest::seed(db(), QStringLiteral("DELETE FROM ZPJE"));
        createChequeWindows();
        w = showMain();
        EXPECT_EQ(w->csj->date(), QDate::currentDate()) << s.what;
        if (s.picked.isValid())
            w->csj->setDate(s.picked);
        shown = w->csj->date();
        enter(a);
        vextest::click(w->BitBtn2);
        ASSERT_TRUE(script().texts().isEmpty()) << s.what << ": " << script().lastText().toStdString();
        // The stored date is text that begins with the shown day, so the LIKE pattern matches it
        // at any time of day.
        EXPECT_EQ(count(QStringLiteral("ZPJE"), QStringLiteral("zphm = ? AND date LIKE ?"),
                        {a.number, shown.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" %")}), 1)
            << s.what;
        EXPECT_EQ(w->csj->date(), shown) << s.what;
    }

    Cheque b;
    b.number = QStringLiteral("B-2");
    // A further cheque started through newCheque and dated 2025-10-20 after the click gives the
    // moves below two different dates.
    newCheque(b);
    w->csj->setDate(QDate(2025, 10, 20));
    vextest::click(w->BitBtn2);
    ASSERT_TRUE(script().texts().isEmpty()) << script().lastText().toStdString();

    // Moving between them, the box shows each cheque's stored date.
    const struct { const char *button; QDate date; } moves[] = {
        {"DBN1_first", shown}, {"DBN1_next", QDate(2025, 10, 20)}, {"DBN1_prior", shown}};
    for (const auto &m : moves) {
        vextest::click(w, QString::fromLatin1(m.button));
        EXPECT_EQ(w->csj->date(), m.date) << m.button;
        EXPECT_EQ(w->sj->text(), DateToChineseUpper(m.date)) << m.button;
    }
    // None of these saves stores a NULL date.
    EXPECT_EQ(count(QStringLiteral("ZPJE"), QStringLiteral("date IS NULL")), 0);
}

TEST_F(Register, ChequeStoredWithoutADateShowsABlankDate)
{
    // As an earlier program left them: a cheque between two others has no date.
    const QString insert =
        QStringLiteral("INSERT INTO ZPJE (lb, yt_h, yh_h, dw_h, ZPJE, date, zphm) VALUES (2, 1, 1, 1, 10, ?, ?)");
    vextest::seed(db(), insert, {QStringLiteral("2024-03-09 10:00:00"), QStringLiteral("D1")});
    vextest::seed(db(), insert, {QVariant(), QStringLiteral("D2")});
    vextest::seed(db(), insert, {QStringLiteral("2025-10-20 09:30:00"), QStringLiteral("D3")});
    // The windows are rebuilt after seeding so the register reads the three rows and opens on the
    // last one, D3.
    createChequeWindows();
    w = showMain();
    const struct { const char *button; const char *number; QDate date; } moves[] = {
        {nullptr, "D3", QDate(2025, 10, 20)}, {"DBN1_prior", "D2", {}}, {"DBN1_prior", "D1", QDate(2024, 3, 9)},
        {"DBN1_next", "D2", {}}, {"DBN1_last", "D3", QDate(2025, 10, 20)}};
    for (const auto &m : moves) {
        if (m.button)
            vextest::click(w, QString::fromLatin1(m.button));
        const char *at = m.button ? m.button : "start";
        ASSERT_EQ(w->czphm->text(), QString::fromLatin1(m.number)) << at;
        if (m.date.isValid()) {
            EXPECT_EQ(w->csj->date(), m.date) << at;
            EXPECT_EQ(w->sj->text(), DateToChineseUpper(m.date)) << at;
        } else {
            // The date box shows blank text instead of a default date, and the capitals label is
            // empty.
            EXPECT_TRUE(w->csj->text().trimmed().isEmpty()) << at << ": " << w->csj->text().toStdString();
            EXPECT_TRUE(w->sj->text().isEmpty()) << at << ": " << w->sj->text().toStdString();
        }
    }
    // Only showing them stores nothing.
    EXPECT_EQ(count(QStringLiteral("ZPJE"), QStringLiteral("date IS NULL AND zphm = 'D2'")), 1);
    EXPECT_EQ(count(QStringLiteral("ZPJE"), QStringLiteral("date = '2024-03-09 10:00:00'")), 1);
    EXPECT_TRUE(script().texts().isEmpty());
}

// When the answer is no, BitBtn5 shows the confirmation and the window stays open; when it is yes,
// ToolButton6 closes it.
TEST_F(Register, ClosingAsksFirst)
{
    script().answer(false);
    vextest::click(w->BitBtn5);
    ASSERT_EQ(script().messages().size(), 1);
    EXPECT_EQ(script().messages().at(0).kind, QStringLiteral("ask"));
    EXPECT_EQ(script().messages().at(0).caption, QStringLiteral("确认"));
    EXPECT_EQ(script().messages().at(0).text, QStringLiteral("您确定要退出管理系统吗？     "));
    EXPECT_TRUE(w->isVisible());
    script().answer(true);
    w->ToolButton6->trigger();
    EXPECT_FALSE(w->isVisible());
}

// ---- master lists ----------------------------------------------------------------------------------------------------

TEST_F(Register, PurposesAreCheckedNumberedAndListedWhenTheWindowCloses)
{
    // The purpose window's dataset, used directly below once the dialog has closed.
    Dataset *yt = Form5->ad_yt;
    // The handler runs when the purpose dialog opens modally, so its clicks happen inside
    // ToolButton2's trigger.
    script().modal([&](QDialog *dlg) {
        EXPECT_EQ(dlg->windowTitle(), QStringLiteral("用途"));
        vextest::click(dlg, QStringLiteral("DBNavigator1_insert"));
        vextest::click(dlg, QStringLiteral("DBNavigator1_post"));          // empty name
        yt->setValue(QStringLiteral("ytmc"), QStringLiteral("货款"));
        vextest::click(dlg, QStringLiteral("DBNavigator1_post"));          // repeated name
        yt->setValue(QStringLiteral("ytmc"), QStringLiteral("办公用品"));
        vextest::click(dlg, QStringLiteral("DBNavigator1_post"));
        dlg->accept();
    });
    w->ToolButton2->trigger();
    EXPECT_EQ(script().texts(), QStringList({QStringLiteral("请输入用途名称!"), QStringLiteral("用途名称重复!")}));
    // The new purpose gets code 3 after the two seeded ones, and closing the window refills the
    // register's list, where it lands at index 2.
    EXPECT_EQ(count(QStringLiteral("yt"), QStringLiteral("ytmc = ? AND ytdh = 3"), {QStringLiteral("办公用品")}), 1);
    EXPECT_EQ(w->cyt->findText(QStringLiteral("办公用品")), 2);

    // Editing a stored purpose without changing its name meets its own name.
    script().clear();
    // Changing the code of the current row while keeping its name is refused as a repeat; cancel
    // drops the edit.
    yt->setValue(QStringLiteral("ytdh"), 30);
    EXPECT_FALSE(yt->post());
    EXPECT_EQ(script().texts(), QStringList({QStringLiteral("用途名称重复!")}));
    yt->cancel();

    // A purpose chosen from the refilled list is found by the save.
    Cheque c;
    c.purpose = QStringLiteral("办公用品");
    script().clear();
    newCheque(c);
    vextest::click(w->BitBtn2);
    // The saved cheque stores the new purpose's code, 3.
    EXPECT_EQ(count(QStringLiteral("ZPJE"), QStringLiteral("yt_h = 3")), 1);
}

// After 3 is deleted, the codes left are 1, 2 and 4. The next append gets 5, above all of them,
// where the row count plus one would give 4 again.
TEST_F(Register, PurposeNumbersNeverRepeatAfterADeletion)
{
    addPurpose(QStringLiteral("三"), 3);
    addPurpose(QStringLiteral("四"), 4);
    // requery lets the dataset see the purposes added through the helper before locate runs.
    Form5->ad_yt->requery();
    Form5->ad_yt->locate(QStringLiteral("ytdh"), 3);
    // Answers yes to the delete confirmation.
    script().answer(true);
    Form5->DBNavigator1->button(TDBNavigator::DeleteRow)->click();
    ASSERT_EQ(count(QStringLiteral("yt")), 3);
    ASSERT_TRUE(Form5->ad_yt->append());
    EXPECT_EQ(Form5->ad_yt->value(QStringLiteral("ytdh")).toInt(), 5);
}

// With two seeded payees, the appended row gets code 3. A post with no name and a post with the
// default payee's name are each refused with their own message, and a new name is stored with a
// short code built from the name, replacing the typed "typed".
TEST_F(Register, PayeesGetShortCodesAndRepeatsAreRefused)
{
    Dataset *p = Form_dwadd->adskdw;
    ASSERT_TRUE(p->append());
    EXPECT_EQ(p->value(QStringLiteral("dw_dh")).toInt(), 3);
    EXPECT_FALSE(p->post());
    p->setValue(QStringLiteral("skdw"), QStringLiteral("明光眼镜厂"));
    EXPECT_FALSE(p->post());
    p->setValue(QStringLiteral("skdw"), QStringLiteral("学生用品商店"));
    p->setValue(QStringLiteral("dwjm"), QStringLiteral("typed"));
    EXPECT_TRUE(p->post());
    EXPECT_EQ(script().texts(), QStringList({QStringLiteral("请输入单位名称!"), QStringLiteral("单位名称重复,请重新输入!")}));
    EXPECT_EQ(count(QStringLiteral("skdw"), QStringLiteral("skdw = ? AND dwjm = ? AND dw_dh = 3"),
                    {QStringLiteral("学生用品商店"), QStringLiteral("XSYPSD")}), 1);

    // The first payee of an empty list gets number 1.
    vextest::seed(db(), QStringLiteral("DELETE FROM skdw"));
    // requery lets append see the emptied table.
    p->requery();
    ASSERT_TRUE(p->append());
    EXPECT_EQ(p->value(QStringLiteral("dw_dh")).toInt(), 1);
}

// A payee posted in the window that ToolButton1 opens is found by the next save, which stores its
// code 3.
TEST_F(Register, PayeeAddedInItsWindowIsFoundByTheSave)
{
    script().modal([&](QDialog *dlg) {
        vextest::click(dlg, QStringLiteral("DBNavigator1_insert"));
        Form_dwadd->adskdw->setValue(QStringLiteral("skdw"), QStringLiteral("新华书店"));
        vextest::click(dlg, QStringLiteral("DBNavigator1_post"));
        dlg->accept();
    });
    w->ToolButton1->trigger();
    Cheque c;
    c.payee = QStringLiteral("新华书店");
    newCheque(c);
    vextest::click(w->BitBtn2);
    EXPECT_EQ(count(QStringLiteral("ZPJE")), 1);
    EXPECT_EQ(count(QStringLiteral("ZPJE"), QStringLiteral("dw_h = 3")), 1);
}

// The picker that cdwButton opens copies the name of the chosen grid row into the payee box; row 1
// is the second seeded payee.
TEST_F(Register, PickerWritesThePayeeIntoTheRegister)
{
    script().modal([&](QDialog *dlg) {
        EXPECT_EQ(dlg->windowTitle(), QStringLiteral("选择单位"));
        auto *grid = vextest::find<QTableView>(dlg, QStringLiteral("dwxz"));
        grid->setCurrentIndex(grid->model()->index(1, Form_dwadd->adskdw->fieldIndex(QStringLiteral("skdw"))));
        vextest::click(dlg, QStringLiteral("BitBtn1"));
    });
    vextest::click(w->cdwButton);
    EXPECT_EQ(w->cdw->text(), QStringLiteral("北京ABC有限公司"));

    // By short code: an unknown code keeps the picker open, a known one picks.
    vextest::seed(db(), QStringLiteral("UPDATE skdw SET dwjm = 'MGYJC' WHERE dw_dh = 1"));
    Form_dwadd->adskdw->requery();
    script().modal([&](QDialog *dlg) {
        auto *cjm = vextest::find<QLineEdit>(dlg, QStringLiteral("cjm"));
        chequetest::type(cjm, QStringLiteral("NOPE"));
        emit cjm->editingFinished();
        EXPECT_TRUE(dlg->isVisible());
        chequetest::type(cjm, QStringLiteral("MGYJC"));
        emit cjm->editingFinished();
    });
    vextest::click(w->cdwButton);
    // An unknown code shows 请增加新单位! and leaves the picker open; a known one shows 是该单位吗! and puts
    // that payee in the box.
    EXPECT_EQ(script().texts(), QStringList({QStringLiteral("请增加新单位!"), QStringLiteral("是该单位吗!")}));
    EXPECT_EQ(w->cdw->text(), QStringLiteral("明光眼镜厂"));
}

TEST_F(Register, BankWindowRefusesANamelessBankAndNumbersNewOnes)
{
    // The bank window's dataset starts on its last row. A post with only an account is refused;
    // with a name and kind index 4, the bank is stored with code 6 after the five seeded ones, and
    // its kind is stored as text.
    Dataset *b = Form3->AD_bank;
    EXPECT_EQ(b->currentRow(), b->recordCount() - 1); // opens on the last bank
    script().modal([&](QDialog *dlg) {
        vextest::click(dlg, QStringLiteral("DBNavigator1_insert"));
        chequetest::type(dlg, QStringLiteral("DBEdit2"), QStringLiteral("8888"));
        vextest::click(dlg, QStringLiteral("DBNavigator1_post"));
        chequetest::type(dlg, QStringLiteral("DBEdit1"), QStringLiteral("中行"));
        vextest::find<QComboBox>(dlg, QStringLiteral("DBComboBox1"))->setCurrentIndex(4);
        vextest::click(dlg, QStringLiteral("DBNavigator1_post"));
        dlg->accept();
    });
    w->ToolButton4->trigger();
    EXPECT_EQ(script().texts(), QStringList({QStringLiteral("请输入银行名称和帐号!")}));
    EXPECT_EQ(count(QStringLiteral("bank"), QStringLiteral("bank_name = ? AND bank_zh = ? AND bank_dh = 6 AND bank_mb = ?"),
                    {QStringLiteral("中行"), QStringLiteral("8888"), QStringLiteral("其他")}), 1);
    // Not in the register's lists until the next start.
    EXPECT_EQ(w->cyh->findText(QStringLiteral("中行")), -1);
}

// Column 1 of the user grid is drawn by PasswordDelegate, which shows six asterisks for the stored
// value.
TEST_F(Register, UserWindowMasksPasswordsAndKeepsTheLastUser)
{
    auto *grid = vextest::find<QTableView>(Form6, QStringLiteral("DBGrid1"));
    const QModelIndex pw = grid->model()->index(0, 1);
    EXPECT_EQ(grid->itemDelegateForColumn(1)->metaObject()->className(), std::string("cheque::PasswordDelegate"));
    EXPECT_EQ(static_cast<PasswordDelegate *>(grid->itemDelegateForColumn(1))->displayText(pw.data(), QLocale()),
              QStringLiteral("******"));
    // Button1 adds an empty row at index 1, and done(Accepted) stores it.
    vextest::click(Form6, QStringLiteral("Button1"));
    grid->model()->setData(grid->model()->index(1, 0), QStringLiteral("李四"));
    grid->model()->setData(grid->model()->index(1, 1), QStringLiteral("pw"));
    Form6->done(QDialog::Accepted); // leaving the window stores the row
    EXPECT_EQ(count(QStringLiteral("admin")), 2);
    // The file keeps the password's digest, never the password.
    EXPECT_EQ(count(QStringLiteral("admin"), QStringLiteral("user_name = ? AND password = ?"),
                    {QStringLiteral("李四"), TData::passwordDigest(QStringLiteral("pw"))}), 1);
    EXPECT_EQ(count(QStringLiteral("admin"), QStringLiteral("password = 'pw'")), 0);

    // Button2 deletes the current row; with one user left, a second press deletes nothing and
    // shows no message.
    Data->users->first();
    vextest::click(Form6, QStringLiteral("Button2"));
    EXPECT_EQ(count(QStringLiteral("admin")), 1);
    vextest::click(Form6, QStringLiteral("Button2"));
    EXPECT_EQ(count(QStringLiteral("admin")), 1);
    EXPECT_TRUE(script().texts().isEmpty());
}

// A password with characters outside GBK is refused at done(Accepted) with the shared message, and
// the row is not stored.
TEST_F(Register, UserPasswordsAreDigestedAndCharactersBeyondGbkAreRefused)
{
    auto *grid = vextest::find<QTableView>(Form6, QStringLiteral("DBGrid1"));
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80");
    vextest::click(Form6, QStringLiteral("Button1"));
    grid->model()->setData(grid->model()->index(1, 0), QStringLiteral("王五"));
    grid->model()->setData(grid->model()->index(1, 1), emoji);
    Form6->done(QDialog::Accepted);
    EXPECT_EQ(script().texts(), QStringList{sys::passwordCharsMessage()});
    EXPECT_EQ(count(QStringLiteral("admin"), QStringLiteral("user_name = ?"), {QStringLiteral("王五")}), 0);
    // Corrected, the row is stored with the digest; a failed attempt before it does not digest it twice.
    grid->model()->setData(grid->model()->index(1, 1), QStringLiteral("Ab1"));
    Form6->done(QDialog::Accepted);
    // The stored digest is that of the lowercased password, which matches the login ignoring case.
    EXPECT_EQ(count(QStringLiteral("admin"), QStringLiteral("user_name = ? AND password = ?"),
                    {QStringLiteral("王五"), TData::passwordDigest(QStringLiteral("ab1"))}), 1);
    // Changing another column keeps the stored digest as it is.
    Data->users->first();
    grid->model()->setData(grid->model()->index(0, 0), QStringLiteral("root"));
    Form6->done(QDialog::Accepted);
    // The renamed first user still has the digest of admin's password.
    EXPECT_EQ(count(QStringLiteral("admin"), QStringLiteral("user_name = ? AND password = ?"),
                    {QStringLiteral("root"), TData::passwordDigest(QStringLiteral("pmqk"))}), 1);
}

// Typing into DBEdit7 also changes DBEdit4. The first BitBtn1 creates the row with id 1, and a
// later save updates that row, so only one row remains.
TEST_F(Register, OwnCompanyFirstSaveCreatesTheRow)
{
    chequetest::type(Form_dwxx, QStringLiteral("DBEdit1"), QStringLiteral("明光眼镜连锁"));
    chequetest::type(Form_dwxx, QStringLiteral("DBEdit7"), QStringLiteral("中山路1号"));
    EXPECT_EQ(Form_dwxx->DBEdit4->text(), QStringLiteral("中山路1号"));
    vextest::click(Form_dwxx, QStringLiteral("BitBtn1"));
    EXPECT_EQ(count(QStringLiteral("USE_DW"), QStringLiteral("id = 1 AND uses_dwmc = ? AND uses_addrs = ?"),
                    {QStringLiteral("明光眼镜连锁"), QStringLiteral("中山路1号")}), 1);
    chequetest::type(Form_dwxx, QStringLiteral("DBEdit3"), QStringLiteral("0571-1234"));
    vextest::click(Form_dwxx, QStringLiteral("BitBtn1"));
    EXPECT_EQ(count(QStringLiteral("USE_DW")), 1);
    EXPECT_EQ(count(QStringLiteral("USE_DW"), QStringLiteral("uses_dwdh = ?"), {QStringLiteral("0571-1234")}), 1);
}

} // namespace
