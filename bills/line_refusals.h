// What a line procedure refuses of a line, decided once: its codes become the refusals a window shows.
#pragma once
#include "platform/db/db.h"

namespace bills {

// A line of a bill that is audited (the procedures' E10): caption "信息提示", the window's text for it.
class AuditedBill : public db::Refusal {
public:
    explicit AuditedBill(const QString &text);
};

// Throws the refusal a line procedure's error stands for, naming the box to correct: E07 (a quantity not above zero:
// the quantity box), E08 (a negative price: the price box), E09 (more than the room holds: a bills::Shortage in the
// procedure's words, or in shortText where the kind gives one, the quantity box), E10 (an AuditedBill in
// auditedText, or in the procedure's words when it is empty). Returns for any other error, which stays a failure.
void refuseLine(const db::Error &e, const QString &shortText = QString(), const QString &auditedText = QString());

} // namespace bills
