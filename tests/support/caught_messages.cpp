/*
 * Catches Qt messages through one file-level pointer: construction points it at the catcher and
 * installs the static handler; destruction puts the earlier handler back and clears the pointer.
 */
#include "tests/support/caught_messages.h"

namespace vextest {

namespace {
CaughtMessages *current = nullptr;
}

CaughtMessages::CaughtMessages(Filter filter) : filter_(filter)
{
    current = this;
    previous_ = qInstallMessageHandler(&CaughtMessages::handle);
}

CaughtMessages::~CaughtMessages()
{
    qInstallMessageHandler(previous_);
    current = nullptr;
}

QStringList CaughtMessages::lines() const
{
    QMutexLocker l(&mutex_);
    return lines_;
}

void CaughtMessages::handle(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    CaughtMessages *self = current;
    // With no catcher or a rejecting filter the message is dropped; it is never passed on to the
    // earlier handler.
    if (!self || !self->filter_(type, context.category ? QByteArray(context.category) : QByteArray()))
        return;
    QMutexLocker l(&self->mutex_);
    self->lines_ << text;
}

} // namespace vextest
