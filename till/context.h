// The till's login context: the shared fields of every program plus the till's own (server, room, the workstation
// settings they came from), and what lower windows may ask of the till's main window.
#pragma once
#include "common/context.h"
#include "till/settings.h"

namespace till {

class TTillContext : public TLoginContext {
public:
    QString ServerIp;
    QString ServerPassword; // never filled: the server's password lives in the PostgreSQL password file
    QString RoomId;
    Settings LocalSettings; // the workstation row as last read or saved

    // Copies the row's values into the context fields.
    void takeSettings(const Settings &s);
};

// The till's context while a till main window (or a test) provides one; nullptr otherwise.
extern TTillContext *Till;
// The context; throws std::logic_error when there is none.
TTillContext &context();

// What the till's windows ask of its main window.
class TTillFrame {
public:
    virtual ~TTillFrame() = default;
    virtual void SetMainMenuShown(bool shown) = 0;
    virtual void SetToolBarShown(bool shown) = 0;
    virtual bool MainMenuShown() const = 0;
    virtual bool ToolBarShown() const = 0;
    // Reports the presence at once, then every interval (> 0 minutes; otherwise the repetition stops).
    virtual void StartPresence(int minutes) = 0;
};
extern TTillFrame *TillFrame;

} // namespace till
