// Qt's messages a test reads: those that pass a filter, caught while the catcher lives (the handler before it is
// put back afterwards). Messages of any thread are caught.
#pragma once
#include <QByteArray>
#include <QMutex>
#include <QStringList>
#include <QtMessageHandler>

namespace vextest {

class CaughtMessages {
public:
    // Whether a message of this type and category (empty: Qt's own default category) is caught.
    using Filter = bool (*)(QtMsgType type, const QByteArray &category);
    explicit CaughtMessages(Filter filter);
    ~CaughtMessages();
    CaughtMessages(const CaughtMessages &) = delete;
    CaughtMessages &operator=(const CaughtMessages &) = delete;
    // What was caught so far, in order.
    QStringList lines() const;

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &text);
    Filter filter_;
    QtMessageHandler previous_ = nullptr;
    mutable QMutex mutex_;
    QStringList lines_;
};

} // namespace vextest
