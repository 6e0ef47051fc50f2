/*
 * Holds the global Till context and TillFrame pointers, both null until set. It copies a settings
 * row into the context, and context() throws std::logic_error instead of dereferencing a missing
 * Till.
 */
#include "till/context.h"

#include <stdexcept>

namespace till {

TTillContext *Till = nullptr;
TTillFrame *TillFrame = nullptr;

void TTillContext::takeSettings(const Settings &s)
{
    LocalSettings = s;
    ImeIndex = s.pysrf;
    AccountSetName = s.zhangtaoName;
    AccountSetDb = s.zhangtaoDb;
    PosId = s.posId;
    ServerIp = s.serverIp;
    RoomId = s.roomId;
    ShowToolbarFlag = s.showbutton;
    ShowMenuFlag = s.showmenu;
    SupportQQ = s.qq;
}

TTillContext &context()
{
    if (!Till)
        throw std::logic_error("the till's windows need the till's login context");
    return *Till;
}

} // namespace till
