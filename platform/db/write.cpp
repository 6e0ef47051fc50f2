/*
 * Runs each write as one transaction and tells what it did. run marks the write open on the thread
 * (OpenWrite) before the Transaction begins, so begin sees writes pass and opens a writing
 * transaction; it then runs the work, wraps the last step in a FinalStep so a procedure there
 * knows the COMMIT follows, and commits. The observers hear the start, and the end with any
 * exception. outcome turns a thrown Refusal or Error into a WriteOutcome, and afterSaved logs and
 * returns a failure of what shows a saved write.
 */
#include "platform/db/write.h"
#include "platform/db/connection_state.h"
#include "platform/db/write_observer.h"
#include "platform/sys/logging.h"

namespace db {

const char kSavedNotShown[] = "本次操作已经保存，但保存后的数据没有能重新读出；再次操作时将先重新读出。";

// Only a COMMIT whose answer was lost (CommitUnknown) gives Unknown; any other Error gives No.
WriteOutcome::WriteOutcome(const Error &failure)
    : saved_(failure.kind() == ErrorKind::CommitUnknown ? Saved::Unknown : Saved::No), error_(failure)
{
}

WriteOutcome::WriteOutcome(const Refusal &refusal) : saved_(Saved::No), refusal_(refusal) {}

namespace {

std::function<void(const QSqlDatabase &, const std::source_location &)> &writeObserver()
{
    static std::function<void(const QSqlDatabase &, const std::source_location &)> observer;
    return observer;
}

std::function<void(const QSqlDatabase &, std::exception_ptr)> &endObserver()
{
    static std::function<void(const QSqlDatabase &, std::exception_ptr)> observer;
    return observer;
}

} // namespace

void setWriteObserver(std::function<void(const QSqlDatabase &, const std::source_location &)> starting,
                      std::function<void(const QSqlDatabase &, std::exception_ptr)> ended)
{
    writeObserver() = std::move(starting);
    endObserver() = std::move(ended);
}

void Write::run(const std::function<void()> &work) const { run(work, {}); }

void Write::run(const std::function<void()> &work, const std::function<void()> &last) const
{
    if (writeObserver())
        writeObserver()(db_, site_);
    try {
        // Built before t, so it is destroyed after t, and a rollback in t's destructor still runs
        // with the write open.
        const detail::OpenWrite open(db_);
        Transaction t(db_);
        if (work)
            work();
        if (last) {
            // The step's mark ends with this scope, before t.commit, even when last throws.
            const detail::FinalStep step(db_);
            last();
        }
        t.commit();
    } catch (...) {
        if (endObserver())
            endObserver()(db_, std::current_exception());
        throw;
    }
    if (endObserver())
        endObserver()(db_, nullptr);
}

WriteOutcome Write::outcome(const std::function<void()> &write)
{
    try {
        write();
    } catch (const Refusal &r) {
        // Refusal is caught first: it converts to Error, so the other order would report it as a
        // plain failure.
        return WriteOutcome(r);
    } catch (const Error &e) {
        return WriteOutcome(e);
    }
    return WriteOutcome();
}

std::optional<Error> Write::afterSaved(const std::function<void()> &show)
{
    try {
        show();
    } catch (const Error &e) {
        qCWarning(lcDb).noquote() << "a saved write not shown:" << e.cause();
        return e;
    }
    return std::nullopt;
}

} // namespace db
