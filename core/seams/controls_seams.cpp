// Stand-in for the controller ports: nothing plugged in.
#include "bridge/core_settings.h"
#include "cpu/cpu_state.h"
#include "services/services_hooks.h"

void CrvAutoReadJoypads() {}
bool CrvCheckControllerConflicts() { return false; }
void CrvHardResetInput() {}
void CrvSoftResetInput() {}
void CrvWriteJoypadLatch(uint8_t) {}
// The serial lines read as 0 under the open bus.
uint8_t CrvReadJoypadPort(uint16_t) { return OpenBus & 0xFC; }
void CrvFinishInputFrame() {}
void CrvQueryController(int, int32_t &type, uint8_t &id0, uint8_t &id1, uint8_t &id2, uint8_t &id3)
{
    type = CtlNone;
    id0 = id1 = id2 = id3 = 255;
}
uint16_t CrvGetJoypadButtons(int) { return 0; }
bool CrvGetMouseState(int, CrvMouseState &) { return false; }
bool CrvGetSuperscopeState(int, CrvSuperscopeState &) { return false; }
bool CrvGetJustifierState(int, CrvJustifierState &) { return false; }
