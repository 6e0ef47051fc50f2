// The bill value's date: a stored input_date read back and written again keeps its form.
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

TEST(BillRecord, LineMoneyIsQuantityTimesPriceToTheCent)
{
    bills::BillLine l;
    l.amount = *db::Decimal::parse(QStringLiteral("3"));
    l.unitPrice = *db::Decimal::parse(QStringLiteral("1.235"));
    EXPECT_EQ(l.money().toString(), QStringLiteral("3.71"));
}

} // namespace
