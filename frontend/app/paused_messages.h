// The core's messages while it is paused: no frame ages them, so they age
// by the wall clock instead. Used by the core bridge (messages drawn into
// the picture) and by the on-screen display of the overlay canvases.
#pragma once
#include <cstdint>

// They age by the wall clock (milliseconds, any steady origin) at the
// game's frame rate.
void ageOnScreenMessages(int64_t nowMs);
// The same, at the message clock's time.
void ageOnScreenMessagesNow();
// The clock they age by (a steady clock); tests put their own here, null
// puts it back.
void setOnScreenMessageClock(int64_t (*clock)());
