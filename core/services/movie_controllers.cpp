// The controller set-up saved with a movie: the ports a recording starts
// with, the player's own set-up kept aside while a movie runs, and each
// pointer device's part of a sample.
#include "bridge/core_settings.h"
#include "input/controls.h"
#include "services/movie_internal.h"

namespace {

// Same order as kDevices in CrvMovieApplyControllers: mouse, Super Scope, Justifier, then the flag
// that goes with the multitap.
uint8_t *Masters[4] = {&CoreSettings.MouseMaster, &CoreSettings.SuperScopeMaster, &CoreSettings.JustifierMaster,
                       &CoreSettings.MultiPlayer5Master};

}  // namespace

// True when either port holds a device other than none, a joypad or a multitap;
// CrvMovieAdvanceFrame uses this to decide whether mid-frame calls record or play.
bool CrvMovieHasPointerPort()
{
    for (uint8_t type : Movie.header.port_type)
        if (type != CtlNone && type != CtlJoypad && type != CtlMultitap)
            return true;
    return false;
}

void CrvMovieQueryPorts(uint8_t types[2], uint8_t ids[2][4])
{
    for (int port = 0; port < 2; port++) {
        int32_t type;
        CrvQueryController(port, type, ids[port][0], ids[port][1], ids[port][2], ids[port][3]);
        // The controller type is narrowed to one byte to fit the header.
        types[port] = static_cast<uint8_t>(type);
    }
}

void CrvMovieSaveControllers()
{
    // Keeps the player's port set-up and the four master flags, so that CrvMovieRestoreControllers
    // can put them back when the movie ends or fails to start.
    CrvMovieQueryPorts(Movie.saved_port_type, Movie.saved_port_ids);
    for (int k = 0; k < 4; k++)
        Movie.saved_masters[k] = *Masters[k];
}

void CrvMovieRestoreControllers()
{
    // The master flags are restored before the ports are reassigned.
    for (int k = 0; k < 4; k++)
        *Masters[k] = Movie.saved_masters[k];
    for (int port = 0; port < 2; port++) {
        const uint8_t *ids = Movie.saved_port_ids[port];
        CrvAssignController(port, Movie.saved_port_type[port], ids[0], ids[1], ids[2], ids[3]);
    }
}

void CrvMovieApplyControllers(const MovieFileHeader &h)
{
    static constexpr uint8_t kDevices[4] = {CtlMouse, CtlSuperScope, CtlJustifier, CtlMultitap};
    for (int k = 0; k < 4; k++)
        *Masters[k] = (h.port_type[0] == kDevices[k] || h.port_type[1] == kDevices[k]) ? 1 : 0;
    for (int port = 0; port < 2; port++) {
        const uint8_t *ids = h.port_ids[port];
        CrvAssignController(port, h.port_type[port], ids[0], ids[1], ids[2], ids[3]);
    }
}

void CrvMoviePutPointerSample(std::vector<uint8_t> &out, int port, uint8_t type)
{
    // A mouse record takes 5 bytes, a Super Scope record 6 and a Justifier record 11; other port
    // types add nothing. The layout must match CrvMovieTakePointerSample byte for byte.
    switch (type) {
    case CtlMouse: {
        CrvMouseSample m = {};
        CrvGetMouseState(port, m);
        CrvPutLE16(out, m.PosX);
        CrvPutLE16(out, m.PosY);
        out.push_back(m.Status);
        break;
    }
    case CtlSuperScope: {
        CrvSuperscopeSample s = {};
        CrvGetSuperscopeState(port, s);
        CrvPutLE16(out, static_cast<uint16_t>(s.X));
        CrvPutLE16(out, static_cast<uint16_t>(s.Y));
        out.push_back(s.Held);
        out.push_back(s.Pending);
        break;
    }
    case CtlJustifier: {
        CrvJustifierSample j = {};
        CrvGetJustifierState(port, j);
        // The Justifier's two X values come before its two Y values.
        for (int16_t v : {j.X[0], j.X[1], j.Y[0], j.Y[1]})
            CrvPutLE16(out, static_cast<uint16_t>(v));
        out.push_back(j.Buttons);
        out.push_back(j.Offscreen[0]);
        out.push_back(j.Offscreen[1]);
        break;
    }
    default: break;
    }
}

void CrvMovieTakePointerSample(const uint8_t *&p, int port, uint8_t type, bool frame_end)
{
    switch (type) {
    case CtlMouse: {
        CrvMouseSample m;
        m.PosX = CrvTakeLE16(p);
        m.PosY = CrvTakeLE16(p);
        m.Status = CrvTakeByte(p);
        // The last argument is true for a sample taken within a frame and false for one at a frame
        // end.
        CrvSetMouseState(port, m, !frame_end);
        break;
    }
    case CtlSuperScope: {
        CrvSuperscopeSample s;
        s.X = static_cast<int16_t>(CrvTakeLE16(p));
        s.Y = static_cast<int16_t>(CrvTakeLE16(p));
        s.Held = CrvTakeByte(p);
        s.Pending = CrvTakeByte(p);
        CrvSetSuperscopeState(port, s);
        break;
    }
    case CtlJustifier: {
        CrvJustifierSample j;
        j.X[0] = static_cast<int16_t>(CrvTakeLE16(p));
        j.X[1] = static_cast<int16_t>(CrvTakeLE16(p));
        j.Y[0] = static_cast<int16_t>(CrvTakeLE16(p));
        j.Y[1] = static_cast<int16_t>(CrvTakeLE16(p));
        j.Buttons = CrvTakeByte(p);
        j.Offscreen[0] = CrvTakeByte(p);
        j.Offscreen[1] = CrvTakeByte(p);
        CrvSetJustifierState(port, j);
        break;
    }
    default: break;
    }
}

void CrvClearDeviceStates()
{
    for (int pad = 0; pad < 8; pad++)
        CrvSetJoypadButtons(pad, 0);
    for (int port = 0; port < 2; port++) {
        // Every pad and pointer device is cleared, the mouse with a status of 1 and the others to
        // their zero state; both start functions call this after a hard reset.
        CrvSetMouseState(port, CrvMouseSample{0, 0, 1}, true);
        CrvSetSuperscopeState(port, CrvSuperscopeSample{});
        CrvSetJustifierState(port, CrvJustifierSample{});
    }
}
