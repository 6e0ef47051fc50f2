// The bill value's date: a stored input_date read back and written again keeps its form.
#include "database/procedures/bill_moments.h"
#include "database/records/bill.h"

#include <gtest/gtest.h>

namespace {

TEST(BillRecord, StoredDatesReadBackInTheirForm)
{
    struct Case {
        const char *stored, *written;
    };
    const Case cases[] = {
        {"2026-03-01", "2026-03-01"},
        {"2026-03-01 14:05:09", "2026-03-01 14:05:09"},
        {"2026/3/1", "2026-03-01"},
        {"2026-3-1 8:5", "2026-03-01 08:05:00"},
    };
    for (const auto &c : cases) {
        bills::BillHeader h;
        h.setDateText(QString::fromLatin1(c.stored));
        EXPECT_EQ(h.dateText(), QString::fromLatin1(c.written)) << c.stored;
    }
    bills::BillHeader bad;
    bad.setDateText(QStringLiteral("no date"));
    EXPECT_FALSE(bad.date.isValid());
}

// A moment written as it is kept ("yyyy-MM-dd HH:mm:ss") is read without a pattern; it must read as every other form
// does: refused where its date or time does not exist, and the same text written back.
TEST(BillRecord, KeptMomentsReadAsEveryOtherForm)
{
    struct Case {
        const char *text;
        const char *normal; // nullptr: refused
    };
    const Case cases[] = {
        {"2026-03-01 14:05:09", "2026-03-01 14:05:09"},
        {"2024-02-29 23:59:59", "2024-02-29 23:59:59"},
        {"0999-12-31 00:00:00", "0999-12-31 00:00:00"},
        {"2026-02-29 10:00:00", nullptr}, // no such day
        {"2026-13-01 10:00:00", nullptr},
        {"2026-03-01 24:00:00", nullptr}, // no such time
        {"2026-03-01 10:60:00", nullptr},
        {"0000-01-01 00:00:00", nullptr}, // there is no year 0
        {"2026-03-01T14:05:09", nullptr},
        {" 2026-03-01 14:05:09", "2026-03-01 14:05:09"}, // the other forms go through the pattern
        {"2026/3/1 8:05", "2026-03-01 08:05:00"},
        {"2026-03-01", "2026-03-01 00:00:00"},
    };
    for (const Case &c : cases) {
        const QString text = QString::fromLatin1(c.text);
        const std::optional<QString> normal = ledger::normTsOpt(text);
        ASSERT_EQ(normal.has_value(), c.normal != nullptr) << c.text;
        if (!normal)
            continue;
        EXPECT_EQ(*normal, QString::fromLatin1(c.normal)) << c.text;
        bills::BillHeader h;
        h.setDateText(text.trimmed());
        EXPECT_EQ(h.momentText(), *normal) << c.text;
        EXPECT_EQ(h.momentText(), h.moment().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))) << c.text;
    }
    bills::BillHeader none;
    none.setDateText(QStringLiteral("2026-02-29 10:00:00"));
    EXPECT_FALSE(none.date.isValid());
    EXPECT_EQ(none.momentText(), QString());
}

TEST(BillRecord, LineMoneyIsQuantityTimesPriceToTheCent)
{
    bills::BillLine l;
    l.amount = *db::Decimal::parse(QStringLiteral("3"));
    l.unitPrice = *db::Decimal::parse(QStringLiteral("1.235"));
    EXPECT_EQ(l.money().toString(), QStringLiteral("3.71"));
}

} // namespace
