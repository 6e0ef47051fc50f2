#include "platform/ui/write_view.h"
#include "platform/sys/logging.h"

#include <utility>

namespace ui {

WriteView::WriteView(QWidget *window, std::function<void()> reload, std::function<void()> clearEntry,
                     QString readAgain)
    : window_(window), reload_(std::move(reload)), clearEntry_(std::move(clearEntry)), readAgain_(std::move(readAgain))
{
}

bool WriteView::write(const std::function<void()> &write, const WriteTexts &texts,
                      const std::function<void()> &shown)
{
    return show(db::Write::outcome(write), texts, shown);
}

bool WriteView::show(const db::WriteOutcome &written, const WriteTexts &texts, const std::function<void()> &shown)
{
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
    if (!texts.saved.isEmpty())
        say(texts.caption, texts.saved);
    if (shown)
        showSaved(shown, texts.caption);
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
    const std::optional<db::Error> failed = db::Write::afterSaved(shown);
    if (!failed)
        return true;
    // The entry is stored: taken again it would be written twice.
    clearEntry();
    due_ = true;
    say(caption, QString::fromUtf8(db::kSavedNotShown));
    return false;
}

bool WriteView::readIfDue()
{
    if (!due_)
        return true;
    try {
        if (reload_)
            reload_();
    } catch (const db::Error &e) {
        info(kInfo, e.text());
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
