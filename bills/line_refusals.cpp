/*
 * Turns a line procedure's coded error into the refusal a bill window shows, naming the box to
 * focus, and builds the fixed refusals and the stock-shortage text that the bill store throws.
 * refuseLine throws only for E07 to E10 and returns for any other code, so a caller must rethrow
 * the original error after calling it.
 */
#include "bills/line_refusals.h"
#include "bills/bill_store.h"
#include "platform/ui/ui.h"

namespace bills {

AuditedBill::AuditedBill(const QString &text) : db::Refusal(ui::kInfo, text) {}

Shortage Shortage::inWords(const QString &text)
{
    return Shortage(ui::kInfo, text, QStringLiteral("Edit_cl_amount"));
}

void refuseLine(const db::Error &e, const QString &shortText, const QString &auditedText)
{
    const QString code = e.code();
    if (code == QLatin1String("E07"))
        throw db::Refusal(ui::kInfo, e.text(), QStringLiteral("Edit_cl_amount"));
    if (code == QLatin1String("E08"))
        throw db::Refusal(ui::kInfo, e.text(), QStringLiteral("Edit_cl_dj"));
    if (code == QLatin1String("E09"))
        throw Shortage::inWords(shortText.isEmpty() ? e.text() : shortText);
    if (code == QLatin1String("E10"))
        throw AuditedBill(auditedText.isEmpty() ? e.text() : auditedText);
}

db::Refusal goodsOnBillRefusal()
{
    return db::Refusal(ui::kInfo, kGoodsOnBill, QStringLiteral("Edit_cl_name"));
}

db::Refusal batchLineRefusal() { return db::Refusal(QString(), kBatchBillLine); }

db::Refusal batchLineDeleteRefusal() { return db::Refusal(QString(), kBatchBillLineDelete); }

db::Refusal notStoredRefusal()
{
    return db::Refusal(ui::kInfo, kNoBillOfNumber, QStringLiteral("Edit_billno"));
}

QString shortageText(const QString &roomName, const db::Decimal &stock)
{
    // The room name is trimmed before it goes between the asterisks: room "A1  " with a stock
    // whose text is 3 gives *A1* followed by the message, with 3 inside it.
    return QStringLiteral("*") + roomName.trimmed() + QStringLiteral("*库房现有产品库存只剩") + stock.toString() +
           QStringLiteral(",出库数量过大，操作中止！");
}

Shortage::Shortage(const QString &roomName, const db::Decimal &stock)
    : db::Refusal(QString(), shortageText(roomName, stock), QStringLiteral("Edit_cl_amount"))
{
}

} // namespace bills
