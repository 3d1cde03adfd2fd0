// The machine as a host drives it: start-up and shut-down, the resets, one
// frame at a time, the frame-skip decision and the counters a host shows.
// The settings record and the host's hooks are in bridge/.
#pragma once
#include <cstdint>

// Start-up and shut-down of the memories and the picture buffers;
// CrvInitGraphics returns false when a buffer cannot be obtained.
bool CrvInitMemory();
bool CrvInitGraphics();
void CrvFreeGraphics();

// Runs the main CPU until the frame's visible lines are done.
void CrvRunFrame();
// Power cycle and soft reset of the whole machine.
void CrvHardReset();
void CrvSoftReset();

// The main CPU's run flags, which a host keeps across a reset it makes
// itself (a netplay connection's).
uint32_t CrvGetCPUFlags();
void CrvSetCPUFlags(uint32_t flags);
// Starts the battery RAM autosave countdown afresh (its interval changed).
void CrvRestartSRAMSaveCountdown();

// The frame-skip decision for the frame that starts: drawn after `limit`
// skipped ones, and never when `mayDraw` is false.
void CrvCountFrameSkip(uint32_t limit, bool mayDraw);
// The frame that starts is drawn, the skip count left as it is.
void CrvDrawThisFrame();
// Whether the frame that starts is to be drawn, as decided so far; the host
// may still leave it undrawn (its own pacing found it late).
bool CrvWillDrawThisFrame();
void CrvSkipThisFrame();

// Frames the CPU ran, frames the picture unit finished, and the frames
// drawn in the last whole second.
uint32_t CrvCPUFrameCount();
uint32_t CrvTotalFrames();
uint32_t CrvDrawnFramesLastSecond();
