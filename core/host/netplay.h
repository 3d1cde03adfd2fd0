// Netplay: one game run on several machines in lock step over TCP. A
// server thread sends every player's joypad to every client once per frame
// time; each client (the server machine's own player included) sends its
// joypad per emulated frame and runs at the pace of the server's frames.
//
// The server accepts any peer that connects, without authentication, as the
// protocol has none: it listens only on the address it is given.
#pragma once
#include <cstdint>

// The hooks netplay calls in its host (all may be null).
struct CrvNetplayHookTable {
    // The server names a ROM: load it (true) or refuse (false).
    bool (*loadROM)(const char *name);
    // Called while a frame waits for the server, so local input keeps moving.
    void (*pollInput)();
    // Clears bits of the core bridge's forced-pause reasons.
    void (*clearPauseReason)(int reason);
    // Runs `work` on the thread that runs the core, between its frames, and
    // waits for it; null runs it at once on the calling thread.
    void (*runOnCoreThread)(void (*work)(void *data), void *data);
    // The server's ROM image runs now, in place of the player's game.
    void (*imageLoaded)();
};
extern CrvNetplayHookTable CrvNetplayHooks;

// ---- Shared texts (at most 199 characters; longer texts are cut). ----
void CrvNetplaySetErrorMessage(const char *text);
// Copies of the texts; empty when none is set.
void CrvNetplayGetErrorMessage(char out[200]);
void CrvNetplayGetWarningMessage(char out[200]);
void CrvNetplayClearMessages();

// ---- Server ----
// Listens on `port` at `bindAddress` (null or empty: every local IPv4
// address) and starts the server thread.
bool CrvNetplayStartServer(int port, const char *bindAddress = nullptr);
void CrvNetplayStopServer();
void CrvNetplayServerQueueSync();
void CrvNetplayServerQueueSendFreeze();
// Settings the core bridge copies in.
void CrvNetplayServerSetOptions(bool sendROMOnConnect, bool syncUsingReset);
// What the core bridge shows of the slots: whether slot `slot` (0-7) holds
// a connection, whether that connection has greeted (a player; any other is
// nobody yet), its peer's name (empty when closed or unnamed), and how many
// slots hold connections and how many hold players.
bool CrvNetplayServerSlotOpen(int slot);
bool CrvNetplayServerSlotGreeted(int slot);
void CrvNetplayServerSlotName(int slot, char out[64]);
int CrvNetplayServerClientCount();
int CrvNetplayServerPlayerCount();

// ---- Client (the process's own) ----
bool CrvNetplayConnect(const char *host, int port, const char *romName);
void CrvNetplayDisconnect();
bool CrvNetplayClientConnected();
bool CrvNetplayExchangeJoypads(uint32_t localJoypad, uint32_t out[8]);
bool CrvNetplaySendJoypad(uint32_t joypad);
bool CrvNetplayWaitForHeartbeat(int milliseconds);
void CrvNetplayAdvanceFrame();
// Sends the resume owed once a client that asked the server to pause has
// caught up; the frame step calls it while it waits for a heartbeat.
void CrvNetplayResumeIfCaughtUp();
void CrvNetplaySetMaxFrameLoss(int frames);

// What the bridge's netplay frame step reads and sets of the client: a
// frame that waited on the server (stalled), the server seen paused, this
// client's own pause request.
bool CrvNetplayClientStalled();
// The stalled frame is over: the next one is counted.
void CrvNetplayEndStall();
void CrvNetplaySetServerPaused(bool paused);
void CrvNetplayClearPauseRequest();
// Whether the loaded game is a ROM image a server sent (its companion files
// resolve in our own folders), and whether the game's files (battery RAM,
// cheats, automatic states) are held back: during a client's session, and
// for as long as a server's image is loaded.
bool CrvNetplayServerImageLoaded();
bool CrvNetplayHoldsGameFiles();
// The server's options one at a time.
void CrvNetplayServerSetSendROM(bool sendROMOnConnect);
void CrvNetplayServerSetSyncUsingReset(bool syncUsingReset);

// The client's figures that the on-screen display shows.
struct NetplayOSDStatistics {
    uint32_t RoundTrip;          // ms, changed joypad sent until it came back
    uint32_t HeartbeatInterval;  // us, smoothed
    uint32_t HeartbeatJitter;    // us, smoothed
    uint32_t LargestBacklog;     // frames
    uint32_t RingWriteIndex;
    uint32_t RingReadIndex;
};
NetplayOSDStatistics CrvGetNetplayOSDStatistics();
