#include "bills/line_refusals.h"
#include "bills/bill_store.h"
#include "platform/ui/ui.h"

namespace bills {

AuditedBill::AuditedBill(const QString &text) : db::Refusal(ui::kInfo, text) {}

Shortage Shortage::inWords(const QString &text)
{
    return Shortage(ui::kInfo, text, QStringLiteral("Edit_cl_amount"));
}

void refuseLine(const db::Error &e)
{
    const QString code = e.code();
    if (code == QLatin1String("E07"))
        throw db::Refusal(ui::kInfo, e.text(), QStringLiteral("Edit_cl_amount"));
    if (code == QLatin1String("E08"))
        throw db::Refusal(ui::kInfo, e.text(), QStringLiteral("Edit_cl_dj"));
    if (code == QLatin1String("E09"))
        throw Shortage::inWords(e.text());
    if (code == QLatin1String("E10"))
        throw AuditedBill(e.text());
}

} // namespace bills
