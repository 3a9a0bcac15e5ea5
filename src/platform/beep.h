// The system's beep.
#pragma once

#include <functional>

#include "platform/wintypes.h"

// Stands in for MessageBeep: the display's bell, rung through the window that has the keyboard
// (on X the bell the desktop turns into its alert sound, as an edit field of the desktop rings
// it when it refuses a key). FALSE when no window of the display has the keyboard.
BOOL MessageBeep(UINT uType);

// Tests: when set, every beep goes to this function instead.
using MessageBeepHook = std::function<void(UINT type)>;
void SetMessageBeepHook(MessageBeepHook hook);
