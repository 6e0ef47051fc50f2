// A write and its commit: the one place that decides what a write did.
//
// A store runs each change as one Write: its work in a transaction, then the COMMIT, whose own answer decides.
//
//   db::Write(db).run([&] { … checks and writes … });                       // throws as below
//   db::Write(db).run([&] { … checks … }, [&] { db::callProc(db, …); });   // the call is the last step
//
// run returns only when the COMMIT's answer said the work is stored. It throws what refused the work (a Refusal, or
// an Error: nothing is stored) or, when the COMMIT's answer was lost on its way, an Error of kind CommitUnknown.
// A window asks for the outcome instead of working it out (outcome), and runs what shows a saved write (the bill
// read again, a list refreshed) through afterSaved, whose failure never reports the write as unsaved.
#pragma once
#include "platform/db/db.h"

#include <functional>
#include <optional>
#include <source_location>

namespace db {

// What a write did.
enum class Saved {
    Yes,     // the COMMIT's answer said so: everything is stored
    No,      // refused or failed, at the COMMIT at the latest: nothing is stored
    Unknown, // the COMMIT's answer was lost: read the data again before acting on it
};

// What a write did, with why where it was not saved.
class WriteOutcome {
public:
    WriteOutcome() = default;
    explicit WriteOutcome(const Error &failure);
    explicit WriteOutcome(const Refusal &refusal);
    Saved saved() const { return saved_; }
    bool ok() const { return saved_ == Saved::Yes; }
    // Why it was not saved or is unknown; nullptr when saved.
    const Error *error() const { return refusal_ ? &*refusal_ : error_ ? &*error_ : nullptr; }
    // A store's refusal (nothing saved), with the box to correct; nullptr otherwise.
    const Refusal *refusal() const { return refusal_ ? &*refusal_ : nullptr; }
private:
    Saved saved_ = Saved::Yes;
    std::optional<Error> error_;
    std::optional<Refusal> refusal_;
};

// What a window says of a write that was saved when what shows it failed afterwards (a lost connection): the write
// stays saved, and the window reads its data again before the next action.
extern const char kSavedNotShown[];

class Write {
public:
    // `site` is where the write is made: the call that constructs it, or the caller of a helper that takes its
    // caller's site and passes it on (a test records which sites ran, write_observer.h).
    explicit Write(const QSqlDatabase &db, std::source_location site = std::source_location::current())
        : db_(db), site_(site)
    {
    }
    // Runs `work` in a transaction and commits it (inside a transaction the caller holds, under a savepoint: the
    // caller's commit decides then). Throws as the header says.
    void run(const std::function<void()> &work) const;
    // As run, with `last` as the work's final step: only the COMMIT follows it, so a procedure it calls may hold its
    // last writes for the COMMIT, or send its last statements with it in one round trip (commitFollows, runGuarded).
    void run(const std::function<void()> &work, const std::function<void()> &last) const;

    // For a window: runs a store's write (which throws as run does) and says what it did. Anything but a database
    // failure is thrown on.
    static WriteOutcome outcome(const std::function<void()> &write);
    // After a saved write: runs what shows it. A database failure there is logged and returned (nullopt when none):
    // the window says kSavedNotShown and reads its data again before the next action.
    static std::optional<Error> afterSaved(const std::function<void()> &show);

private:
    QSqlDatabase db_;
    std::source_location site_;
};

} // namespace db
