#include "platform/ui/write_view.h"
#include "platform/db/write_wall.h"
#include "platform/sys/logging.h"

#include <QScopeGuard>
#include <utility>

namespace ui {

WriteView::WriteView(QWidget *window, std::function<void()> reload, std::function<void()> clearEntry,
                     QString readAgain, QString notRead)
    : window_(window), reload_(std::move(reload)), clearEntry_(std::move(clearEntry)), readAgain_(std::move(readAgain)),
      notRead_(std::move(notRead))
{
}

// A view answers for the outermost write alone: used inside a db::Write already open on the thread, whose COMMIT
// still decides (and may yet roll the work back), it is refused as the write wall refuses a write around the door,
// before its write runs and before it says anything.
namespace {

// The views on this thread showing the outcome of a write they ran themselves (judged when it began).
thread_local int showingOwn = 0;

void outermost(const QPointer<QWidget> &window) { db::guardToldOutcome(window ? window->objectName() : QString()); }

} // namespace

bool WriteView::write(const std::function<void()> &write, const WriteTexts &texts,
                      const std::function<void()> &shown)
{
    outermost(window_);
    const db::WriteOutcome written = db::Write::outcome(write);
    ++showingOwn;
    const auto shownOwn = qScopeGuard([] { --showingOwn; });
    return show(written, texts, shown);
}

bool WriteView::writeTellingUnknown(const std::function<void()> &write)
{
    outermost(window_);
    try {
        write();
        return true;
    } catch (const db::Error &e) {
        if (e.kind() != db::ErrorKind::CommitUnknown)
            throw;
        unknown(e);
        return false;
    }
}

bool WriteView::show(const db::WriteOutcome &written, const WriteTexts &texts, const std::function<void()> &shown)
{
    if (showingOwn == 0)
        outermost(window_);
    if (const db::Refusal *r = written.refusal()) {
        refuse(window_, *r, texts.refusalBox);
        return false;
    }
    if (written.saved() == db::Saved::Unknown) {
        unknown(*written.error(), texts.caption);
        return false;
    }
    if (!written.ok()) {
        const db::Error &e = *written.error();
        qCWarning(lcUi).noquote() << "not saved:" << (window_ ? window_->objectName() : QString()) << e.cause();
        say(texts.caption, texts.failed.isEmpty() ? e.text() : texts.failed + QLatin1Char('\n') + e.text());
        return false;
    }
    // What shows the write comes first, so the saved text stands over the data as stored; when that fails, the
    // saved text is still said, then that the data could not be shown.
    const std::optional<db::Error> notShown = shown ? db::Write::afterSaved(shown) : std::nullopt;
    if (!texts.saved.isEmpty())
        say(texts.caption, texts.saved);
    if (notShown)
        notShownSaved(texts.caption);
    return true;
}

void WriteView::unknown(const db::Error &e, const QString &caption)
{
    qCWarning(lcUi).noquote() << "outcome unknown:" << (window_ ? window_->objectName() : QString()) << e.cause();
    // The entry may be stored already: taken again it would be written twice.
    clearEntry();
    due_ = true;
    say(caption, e.text());
    if (!reload_)
        return;
    try {
        reload_();
        due_ = false;
    } catch (const db::Error &) {
        // The server is still away: the next action reads the data first.
    }
}

bool WriteView::showSaved(const std::function<void()> &shown, const QString &caption)
{
    outermost(window_);
    if (!db::Write::afterSaved(shown))
        return true;
    notShownSaved(caption);
    return false;
}

void WriteView::notShownSaved(const QString &caption)
{
    // The entry is stored: taken again it would be written twice.
    clearEntry();
    due_ = true;
    say(caption, QString::fromUtf8(db::kSavedNotShown));
}

bool WriteView::readIfDue()
{
    if (!due_)
        return true;
    try {
        if (reload_)
            reload_();
    } catch (const db::Error &e) {
        info(kInfo, notRead_.isEmpty() ? e.text() : notRead_ + QLatin1Char('\n') + e.text());
        return false;
    }
    due_ = false;
    info(kInfo, readAgain_);
    return false;
}

void WriteView::say(const QString &caption, const QString &text) const
{
    if (caption.isEmpty())
        plain(text);
    else
        info(caption, text);
}

void WriteView::clearEntry() const
{
    if (clearEntry_)
        clearEntry_();
}

} // namespace ui
