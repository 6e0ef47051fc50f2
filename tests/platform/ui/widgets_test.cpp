// The shared composite widgets: period presets and selector, picker panel, code|name drop-downs, decimal boxes.
#include "platform/ui/codename.h"
#include "platform/ui/money.h"
#include "platform/ui/period.h"
#include "platform/ui/picker.h"
#include "tests/support/support.h"

#include <QClipboard>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>
#include <stdexcept>

using db::Decimal;

namespace {
// Parses test timestamps in one fixed format; text in any other form gives an invalid date-time.
QDateTime at(const char *text) { return QDateTime::fromString(QString::fromLatin1(text), "yyyy-MM-dd HH:mm:ss"); }
// Dereferences the parse result, so it is only given literals that parse.
Decimal dec(const char *text) { return *Decimal::parse(QString::fromLatin1(text)); }

// A double-click as the window system delivers it: press, release, double-click, release.
void doubleClick(QWidget *w, QPoint pos)
{
    // The event carries both the local point and its global screen equivalent.
    const QPointF local(pos), global(w->mapToGlobal(pos));
    for (QEvent::Type t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                           QEvent::MouseButtonRelease}) {
        // The left button is held during press and double-click and released in between, matching
        // real delivery.
        const Qt::MouseButtons held = t == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent e(t, local, global, Qt::LeftButton, held, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    }
}
} // namespace

// ---- Periods -----------------------------------------------------------------------------------------------------

TEST(PeriodPresets, RangesFromAFixedMoment)
{
    // A fixed moment keeps the expected ranges independent of the day the test runs.
    const QDateTime now = at("2024-03-15 10:00:00");
    struct Case {
        const char *preset;
        ui::PeriodEnd end;
        const char *begin;
        const char *until;
    };
    // Each begin is 00:00:01 on now's date minus a day count: one week is 7 days (03-08), half a
    // month 15 (across the leap day to 02-29), 本月 30 (02-14), half a year 180 (2023-09-17), a year
    // 365 (2023-03-16, the leap day lying between).
    const Case cases[] = {
        {"今天", ui::PeriodEnd::Now, "2024-03-15 00:00:01", "2024-03-15 10:00:00"},
        {"昨天", ui::PeriodEnd::Now, "2024-03-14 00:00:01", "2024-03-15 10:00:00"},
        {"一周", ui::PeriodEnd::Now, "2024-03-08 00:00:01", "2024-03-15 10:00:00"},
        {"半月", ui::PeriodEnd::Now, "2024-02-29 00:00:01", "2024-03-15 10:00:00"},
        {"本月", ui::PeriodEnd::Now, "2024-02-14 00:00:01", "2024-03-15 10:00:00"}, // 30 days, not the 1st
        {"半年", ui::PeriodEnd::Now, "2023-09-17 00:00:01", "2024-03-15 10:00:00"},
        {"一年", ui::PeriodEnd::Now, "2023-03-16 00:00:01", "2024-03-15 10:00:00"},
        {"别的", ui::PeriodEnd::Now, "2024-03-15 00:00:01", "2024-03-15 10:00:00"}, // no preset: today
        {"", ui::PeriodEnd::Now, "2024-03-15 00:00:01", "2024-03-15 10:00:00"},
        {"一周", ui::PeriodEnd::EndOfToday, "2024-03-08 00:00:01", "2024-03-15 23:59:59"},
    };
    // With PeriodEnd::Now the range ends at the moment given; with EndOfToday it ends at 23:59:59
    // of that date.
    for (const Case &c : cases) {
        const ui::Period p = ui::presetPeriod(QString::fromUtf8(c.preset), now, c.end);
        EXPECT_EQ(p.begin, at(c.begin)) << c.preset;
        EXPECT_EQ(p.end, at(c.until)) << c.preset;
    }
}

TEST(PeriodSelector, ChoosingAPresetSetsThePickersAndNothingElse)
{
    ui::PeriodSelector sel;
    QSignalSpy chosen(&sel, &ui::PeriodSelector::presetChosen);
    // The preset box starts with nothing chosen and 7 presets; setMoment puts the same date-time
    // into both ends.
    EXPECT_EQ(sel.presetBox()->currentIndex(), -1);
    EXPECT_EQ(sel.presetBox()->count(), 7);
    sel.setMoment(at("2020-01-02 03:04:05"));
    EXPECT_EQ(sel.begin(), at("2020-01-02 03:04:05"));
    EXPECT_EQ(sel.end(), at("2020-01-02 03:04:05"));

    // Choosing a preset works from the real current date, so the expectations use today, and
    // presetChosen fires once.
    vextest::choose(&sel, "ComboBox_sjd", "半月");
    const QDate today = QDate::currentDate();
    EXPECT_EQ(sel.findChild<QDateEdit *>("DateTimePicker_b")->date(), today.addDays(-15));
    EXPECT_EQ(sel.findChild<QTimeEdit *>("DateTimePicker1")->time(), QTime(0, 0, 1));
    EXPECT_EQ(sel.findChild<QDateEdit *>("DateTimePicker_e")->date(), today);
    // The end time editor shows seconds, so 23:59:59 is visible.
    EXPECT_EQ(sel.findChild<QTimeEdit *>("DateTimePicker2")->displayFormat(), "HH:mm:ss");
    EXPECT_EQ(chosen.count(), 1);

    // The end mode set here applies to the next choice: a year back, with the end moved to
    // 23:59:59.
    sel.setPeriodEnd(ui::PeriodEnd::EndOfToday);
    vextest::choose(&sel, "ComboBox_sjd", "一年");
    EXPECT_EQ(sel.begin(), QDateTime(today.addDays(-365), QTime(0, 0, 1)));
    EXPECT_EQ(sel.end(), QDateTime(today, QTime(23, 59, 59)));
}

// ---- Picker panel ------------------------------------------------------------------------------------------------

namespace {
// A window with a picker of rooms: "..." fills the list with the rooms containing the text.
struct RoomPicker {
    QWidget window;
    QStandardItemModel rooms;
    ui::PickerPanel *panel;
    QStringList searches;
    QList<int> chosen;
    int cancelled = 0;
    int added = 0;
    bool failSearch = false;

    // The panel names its child widgets from the given names, which the tests then find and click
    // by those names.
    RoomPicker()
    {
        panel = new ui::PickerPanel({.panel = "Panel7", .list = "DBGridEh3", .ok = "BitBtn3", .cancel = "BitBtn4",
                                     .add = "BitBtn1", .addCaption = "增加单位"},
                                    &window);
        panel->setModel(&rooms);
        // Each search clears the model and refills it with the rooms containing the text; setting
        // failSearch makes the handler throw instead.
        QObject::connect(panel, &ui::PickerPanel::searchRequested, [this](const QString &text) {
            if (failSearch)
                throw std::runtime_error("查询失败");
            searches << text;
            rooms.clear();
            for (const char *name : {"K01", "K02", "K03"})
                if (QString::fromLatin1(name).contains(text))
                    rooms.appendRow(new QStandardItem(QString::fromLatin1(name)));
        });
        QObject::connect(panel, &ui::PickerPanel::chosen, [this](int row) { chosen << row; });
        QObject::connect(panel, &ui::PickerPanel::cancelled, [this] { ++cancelled; });
        QObject::connect(panel, &ui::PickerPanel::addRequested, [this] { ++added; });
        window.resize(400, 300);
        // A fixed size and shown, active window give the list real cells for visualRect and
        // clicks.
        panel->setGeometry(0, 0, 400, 300);
        window.show();
        QApplication::setActiveWindow(&window);
    }
    QTableView *list() { return panel->view(); }
};
} // namespace

TEST(PeriodSelector, ThePickersShowTheWholeDateAndTimeInANarrowWindow)
{
    QWidget window;
    auto *lay = new QVBoxLayout(&window);
    auto *sel = new ui::PeriodSelector(&window);
    lay->addWidget(sel);
    window.resize(200, 60);
    window.show();
    QApplication::processEvents();
    // At only 200 pixels wide, each date or time editor must still fit its whole text and its size
    // hint.
    for (auto *p : sel->findChildren<QDateTimeEdit *>()) {
        const QString shown = p->text();
        EXPECT_GE(p->width(), p->fontMetrics().horizontalAdvance(shown)) << p->objectName().toStdString();
        EXPECT_GE(p->width(), p->sizeHint().width()) << p->objectName().toStdString();
    }
}

TEST(PickerPanel, ChoosesTheCurrentRowByOkDoubleClickOrEnter)
{
    // Three ways to choose, each tried on a fresh picker; SCOPED_TRACE reports which way failed by
    // its index.
    const std::function<void(RoomPicker &)> ways[] = {
        [](RoomPicker &p) { vextest::click(&p.window, "BitBtn3"); },
        [](RoomPicker &p) {
            const QRect r = p.list()->visualRect(p.rooms.index(1, 0));
            doubleClick(p.list()->viewport(), r.center());
        },
        [](RoomPicker &p) { QTest::keyClick(p.list(), Qt::Key_Return); },
    };
    for (const auto &way : ways) {
        SCOPED_TRACE(&way - ways);
        RoomPicker p;
        // open asks for a search with the text, shows the panel, focuses the list and makes row 0
        // current.
        p.panel->open("K0");
        EXPECT_EQ(p.searches, QStringList{"K0"});
        ASSERT_TRUE(p.panel->isVisible());
        EXPECT_TRUE(p.list()->hasFocus());
        EXPECT_EQ(p.list()->currentIndex().row(), 0);
        // Row 1 is made current so the result proves the current row is chosen, not the first.
        p.list()->setCurrentIndex(p.rooms.index(1, 0));
        way(p);
        EXPECT_EQ(p.chosen, QList<int>{1});
        EXPECT_FALSE(p.panel->isVisible());
        EXPECT_EQ(p.cancelled, 0);
    }
}

TEST(PickerPanel, CancelAddAndFailures)
{
    ui::Script s;
    RoomPicker p;
    p.panel->open("K03");
    EXPECT_EQ(p.rooms.rowCount(), 1);
    // Asking to add leaves the panel open.
    vextest::click(&p.window, "BitBtn1");
    EXPECT_EQ(p.added, 1);
    EXPECT_TRUE(p.panel->isVisible());
    vextest::click(&p.window, "BitBtn4");
    EXPECT_EQ(p.cancelled, 1);
    EXPECT_TRUE(p.chosen.isEmpty());
    EXPECT_FALSE(p.panel->isVisible());

    // Nothing matches: 确定 chooses nothing and the panel stays.
    p.panel->open("X");
    // "X" matches no room, so there is no row to choose and the panel stays open.
    vextest::click(&p.window, "BitBtn3");
    EXPECT_TRUE(p.chosen.isEmpty());
    EXPECT_TRUE(p.panel->isVisible());
    p.panel->cancel();

    // A list of the window's own (a data grid) takes the place of the panel's and chooses the same way.
    auto *grid = new QWidget;
    auto *table = new QTableView(grid);
    table->setObjectName("DBGridEh9");
    (new QVBoxLayout(grid))->addWidget(table);
    // setList swaps in the window's own grid: only that table remains inside the panel, and it
    // takes the panel's model.
    p.panel->setList(grid, table);
    EXPECT_EQ(p.panel->findChildren<QTableView *>().size(), 1);
    EXPECT_EQ(table->model(), &p.rooms);
    p.panel->open("K02");
    // The keypad Enter chooses too; "K02" leaves one row, so row 0 is reported.
    QTest::keyClick(table, Qt::Key_Enter);
    EXPECT_EQ(p.chosen, QList<int>{0});
    EXPECT_FALSE(p.panel->isVisible());

    // A failing refill shows the error and leaves the panel hidden.
    p.failSearch = true;
    // The exception from the search handler is shown as a message instead of escaping, and the
    // panel is not shown.
    p.panel->open("K");
    EXPECT_EQ(s.lastText(), "查询失败");
    EXPECT_FALSE(p.panel->isVisible());
}

// ---- code|name ---------------------------------------------------------------------------------------------------

TEST(CodeNames, FillAndReadBack)
{
    QComboBox combo;
    combo.setEditable(true);
    // Items read "code|name" in the order given, D10 before D2, and nothing is selected.
    ui::fillCodeNames(&combo, {{"D1", "财务"}, {"D10", "销售"}, {"D2", "仓|库"}});
    EXPECT_EQ(combo.currentIndex(), -1);
    EXPECT_EQ(combo.itemText(2), "D2|仓|库");
    EXPECT_EQ(ui::codeOf(combo.itemText(2)), "D2");
    // codeOf splits at the first '|', so a name containing '|' comes back whole, and text with no
    // '|' has an empty name.
    EXPECT_EQ(ui::nameOf(combo.itemText(2)), "仓|库");
    EXPECT_EQ(ui::nameOf("D7"), "");
}

// ---- Money and quantities ----------------------------------------------------------------------------------------

TEST(DecimalBoxes, RefuseTextAndKeepExactValues)
{
    ui::MoneyEdit price;
    ui::QuantityEdit amount;
    // The letter is dropped from the price and the minus sign from the quantity.
    vextest::type(&price, "0.1x");
    vextest::type(&amount, "-0.2");
    EXPECT_EQ(price.text(), "0.1");
    EXPECT_EQ(amount.text(), "0.2"); // no sign can be typed
    ASSERT_TRUE(price.value() && amount.value());
    // Values are exact decimals, so 0.1 plus 0.2 is 0.3 exactly, as binary floating point would
    // not give.
    const Decimal sum = *price.value() + *amount.value();
    EXPECT_EQ(sum, dec("0.3"));
    price.setValue(sum);
    EXPECT_EQ(price.text(), "0.3");

    // Pasted text keeps its digits and points only.
    QApplication::clipboard()->setText("1,234.5元");
    price.clear();
    price.setFocus();
    // The pasted comma and the currency character are stripped, leaving "1234.5".
    QTest::keyClick(&price, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(price.text(), "1234.5");

    // The largest amount passes through the box unchanged.
    price.setValue(dec("99999999999999.9999"));
    EXPECT_EQ(price.value(), dec("99999999999999.9999"));

    // Each of these texts leaves the box with no value instead of throwing.
    for (const char *notANumber : {"", "1.2.3", ".", "123456789012345", "\xEF\xBC\x91\xEF\xBC\x92"}) {
        price.setText(QString::fromUtf8(notANumber));
        EXPECT_FALSE(price.value().has_value()) << notANumber; // over-long and full-width digits included, no throw
    }
}

TEST(DecimalBoxes, AmountsShowFixedDecimals)
{
    // Rounding is half away from zero: -0.005 becomes -0.01, -3.25 becomes -3.3 and 12345.6789
    // becomes 12346; -0.4 at no decimals gives "0" with no sign.
    const std::tuple<const char *, int, const char *> cases[] = {
        {"2.5", 2, "2.50"}, {"0", 2, "0.00"}, {"-0.005", 2, "-0.01"}, {"12345.6789", 0, "12346"},
        {"-0.4", 0, "0"},   {"0.0001", 4, "0.0001"}, {"-3.25", 1, "-3.3"},
    };
    for (auto [value, decimals, text] : cases)
        EXPECT_EQ(ui::decimalText(dec(value), decimals), text) << value << " " << decimals;

}
