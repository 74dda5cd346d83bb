// The multimedia joystick functions over SDL2's joysticks, and the SDL side the built-in
// DirectInput shares. SDL's joystick events stay off: nothing here drains SDL's queue, so every
// reading asks SDL to update its devices itself.
#include "user_joystick_sdl.h"

#include "win32/joystick.h"
#include "win32/user.h"

#include <SDL.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace win32::user::joystick {
namespace {

// Serves the multimedia joystick calls through one lock: Ready starts SDL on first use and
// refreshes it, Opened finds the device, and Read or Describe copies its state out, so no SDL
// pointer leaves the lock. A caller's joystick number is an SDL index, which joyGetPosEx and
// joySetCapture turn into an instance id before reading. A capture polls the same Read from its
// own thread and posts window messages. The lock and the device map are allocated once and not
// freed, so a capture thread can still use them while statics are destroyed.
std::mutex& Lock() {
    static std::mutex* m = new std::mutex;
    return *m;
}

// Open devices by instance id; a device is closed once SDL reports it gone.
std::map<SDL_JoystickID, SDL_Joystick*>& Open() {
    static auto* open = new std::map<SDL_JoystickID, SDL_Joystick*>;
    return *open;
}

// Under Lock(): starts SDL's joysticks once and updates their state.
bool Ready() {
    // The static initializer runs once, so a failed start is remembered: later calls return false
    // without trying again.
    static const bool started = [] {
        // Both hints must be set before the subsystem starts. The first keeps SDL from installing
        // its own SIGINT and SIGTERM handlers; the second lets readings arrive although no SDL
        // window has the focus.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0)
            return false;
        SDL_JoystickEventState(SDL_IGNORE);
        return true;
    }();
    if (started)
        SDL_JoystickUpdate();
    return started;
}

// Call under Lock() and after Ready(). Handles are opened on first use and kept in the map, so
// later readings reuse them.
SDL_Joystick* Opened(SDL_JoystickID instance) {
    auto& open = Open();
    auto it = open.find(instance);
    if (it != open.end()) {
        // SDL gives a replugged device a new instance id, so a handle that lost its device is
        // closed and forgotten rather than searched for again.
        if (SDL_JoystickGetAttached(it->second))
            return it->second;
        SDL_JoystickClose(it->second);
        open.erase(it);
        return nullptr;
    }
    // SDL opens devices by index, while callers hold an instance id, so the index is looked up
    // afresh: it may have shifted since the id was taken.
    for (int i = 0, n = SDL_NumJoysticks(); i < n; ++i)
        if (SDL_JoystickGetDeviceInstanceID(i) == instance) {
            SDL_Joystick* j = SDL_JoystickOpen(i);
            if (!j)
                return nullptr;
            SDL_JoystickUpdate(); // a fresh handle holds no reading yet
            open[instance] = j;
            return j;
        }
    return nullptr;
}

} // namespace

int Count() {
    std::lock_guard<std::mutex> g(Lock());
    // SDL_NumJoysticks is negative on error, which is reported here as no joysticks.
    return Ready() ? std::max(SDL_NumJoysticks(), 0) : 0;
}

int32_t InstanceAt(int index) {
    std::lock_guard<std::mutex> g(Lock());
    if (!Ready() || index < 0 || index >= SDL_NumJoysticks())
        return -1;
    return SDL_JoystickGetDeviceInstanceID(index);
}

// Opens the device as a side effect, since its counts need a handle, and leaves it open for later
// readings. On false, out is untouched.
bool Describe(int index, Description* out) {
    std::lock_guard<std::mutex> g(Lock());
    if (!Ready() || index < 0 || index >= SDL_NumJoysticks())
        return false;
    const SDL_JoystickID instance = SDL_JoystickGetDeviceInstanceID(index);
    SDL_Joystick* j = Opened(instance);
    if (!j)
        return false;
    out->instance = instance;
    const char* name = SDL_JoystickName(j);
    out->name = name ? name : "Joystick";
    out->vendor = SDL_JoystickGetVendor(j);
    out->product = SDL_JoystickGetProduct(j);
    const SDL_JoystickGUID guid = SDL_JoystickGetGUID(j);
    std::memcpy(out->guid, guid.data, sizeof out->guid);
    // The clamps turn SDL's negative error results into 0 and cap large devices: one with 10 axes
    // is described as having 8, in line with what Read can hold.
    out->axisCount = std::clamp(SDL_JoystickNumAxes(j), 0, kMaxAxes);
    out->hatCount = std::clamp(SDL_JoystickNumHats(j), 0, kMaxHats);
    out->buttonCount = std::clamp(SDL_JoystickNumButtons(j), 0, kMaxButtons);
    return true;
}

Sample Read(int32_t instance) {
    // Starts out detached with all values zero, and is returned like that if SDL did not start or
    // the device is gone.
    Sample s;
    std::lock_guard<std::mutex> g(Lock());
    if (!Ready())
        return s;
    SDL_Joystick* j = Opened(instance);
    if (!j)
        return s;
    s.attached = true;
    s.axisCount = std::clamp(SDL_JoystickNumAxes(j), 0, kMaxAxes);
    s.hatCount = std::clamp(SDL_JoystickNumHats(j), 0, kMaxHats);
    s.buttonCount = std::clamp(SDL_JoystickNumButtons(j), 0, kMaxButtons);
    for (int a = 0; a < s.axisCount; ++a)
        s.axes[a] = SDL_JoystickGetAxis(j, a);
    for (int h = 0; h < s.hatCount; ++h)
        s.hats[h] = SDL_JoystickGetHat(j, h);
    // The count is at most 32, so the shift stays inside the 32-bit mask. Buttons 0 and 3 held
    // give 0x9.
    for (int b = 0; b < s.buttonCount; ++b)
        if (SDL_JoystickGetButton(j, b))
            s.buttons |= 1u << b;
    return s;
}

// SDL's diagonals are two direction bits together, so they need cases of their own: up with right
// is 4500, or 45 degrees clockwise from up. Combinations with no case, the resting hat among them,
// give centered.
uint32_t HatDirection(uint8_t hat, uint32_t centered) {
    switch (hat) {
    case SDL_HAT_UP:
        return 0;
    case SDL_HAT_RIGHTUP:
        return 4500;
    case SDL_HAT_RIGHT:
        return 9000;
    case SDL_HAT_RIGHTDOWN:
        return 13500;
    case SDL_HAT_DOWN:
        return 18000;
    case SDL_HAT_LEFTDOWN:
        return 22500;
    case SDL_HAT_LEFT:
        return 27000;
    case SDL_HAT_LEFTUP:
        return 31500;
    default:
        return centered;
    }
}

} // namespace win32::user::joystick

namespace {

namespace js = win32::user::joystick;

// Joystick numbers the interface accepts, whether or not a device is attached.
constexpr UINT kJoysticks = 16;
constexpr UINT kPeriodMin = 10, kPeriodMax = 1000;

// One captured joystick: a thread that samples it every period and posts what changed.
struct Capture {
    HWND window = nullptr;
    UINT id = 0;
    int32_t instance = -1;
    UINT period = kPeriodMin;
    // True posts moves only when an axis differs from the last sample; false posts them at every
    // period.
    bool changed = false;
    // The sample that the next one is compared with; Post replaces it at its end.
    js::Sample last;
    // Guards stop. Run holds it except while waiting, so Stop may have to wait for a sample in
    // progress to be posted.
    std::mutex m;
    std::condition_variable wake;
    bool stop = false;
    std::thread thread;

    void Post(const js::Sample& now) {
        // X goes in the low word and Y in the high word. Two centred axes give 0x80008000; the
        // cast through DWORD keeps the top bit from being sign-extended into a 64-bit LPARAM.
        const LPARAM xy = static_cast<LPARAM>(static_cast<DWORD>(
            MAKELONG(LOWORD(js::Position(now.axes[0])), LOWORD(js::Position(now.axes[1])))));
        const WPARAM held = now.buttons & 0xFu;
        const bool moved = now.axes[0] != last.axes[0] || now.axes[1] != last.axes[1];
        const bool zMoved = now.axisCount > 2 && now.axes[2] != last.axes[2];
        for (UINT b = 0; b < 4; ++b) {
            const uint32_t bit = 1u << b;
            // XOR picks out the buttons that changed. If button 2 goes down while button 1 is
            // held, held is 3 and the change flag is 0x200, so wParam is 0x203. Adding id selects
            // the message for joystick 1 or 2, as their codes are adjacent.
            if ((now.buttons ^ last.buttons) & bit)
                PostMessageA(window, (now.buttons & bit ? MM_JOY1BUTTONDOWN : MM_JOY1BUTTONUP) + id,
                             held | (JOY_BUTTON1CHG << b), xy);
        }
        if (moved || !changed)
            PostMessageA(window, MM_JOY1MOVE + id, held, xy);
        if (now.axisCount > 2 && (zMoved || !changed))
            PostMessageA(window, MM_JOY1ZMOVE + id, held,
                         static_cast<LPARAM>(LOWORD(js::Position(now.axes[2]))));
        last = now;
    }

    void Run() {
        std::unique_lock<std::mutex> l(m);
        for (;;) {
            // Waits one period, or less if Stop sets the flag. The predicate is checked under m,
            // so a stop set before the wait begins is not missed, and a spurious wake-up does not
            // cause an early sample.
            wake.wait_for(l, std::chrono::milliseconds(period), [&] { return stop; });
            if (stop)
                return;
            if (!IsWindow(window))
                return; // the window went: nothing to post to until the joystick is captured again
            const js::Sample now = js::Read(instance);
            // With the device unplugged the thread keeps running but posts nothing.
            if (now.attached)
                Post(now);
        }
    }
};

void Stop(std::unique_ptr<Capture>& c);

// The captures of joysticks 1 and 2; their threads end before the process's statics go.
struct Captures {
    std::mutex lock;
    std::unique_ptr<Capture> slots[2];
    // Joins the threads, because destroying a std::thread that is still joinable terminates the
    // process.
    ~Captures() {
        for (auto& c : slots)
            Stop(c);
    }
} g_captures;

// Ends a capture and empties its slot; an empty slot is accepted.
void Stop(std::unique_ptr<Capture>& c) {
    if (!c)
        return;
    {
        // The lock is released before the join, since Run must take m again to leave its wait.
        // Holding it across join would deadlock.
        std::lock_guard<std::mutex> l(c->m);
        c->stop = true;
    }
    c->wake.notify_all();
    c->thread.join();
    c.reset();
}

} // namespace

UINT joyGetNumDevs() {
    return kJoysticks;
}

UINT joyGetDevCapsA(UINT_PTR joyId, LPJOYCAPSA caps, UINT size) {
    // The size must match exactly.
    if (!caps || size != sizeof(JOYCAPSA))
        return MMSYSERR_INVALPARAM;
    js::Description d;
    // The range test comes before the cast to int, so a large UINT_PTR cannot be cut down to a
    // valid index.
    if (joyId >= kJoysticks || !js::Describe(static_cast<int>(joyId), &d))
        return JOYERR_PARMS;
    // The zero fill supplies the minimum of each range and the terminator that strncpy omits when
    // a name fills MAXPNAMELEN - 1 characters.
    std::memset(caps, 0, sizeof *caps);
    caps->wMid = d.vendor;
    caps->wPid = d.product;
    std::strncpy(caps->szPname, d.name.c_str(), MAXPNAMELEN - 1);
    UINT* ranges[6][2] = {{&caps->wXmin, &caps->wXmax}, {&caps->wYmin, &caps->wYmax},
                          {&caps->wZmin, &caps->wZmax}, {&caps->wRmin, &caps->wRmax},
                          {&caps->wUmin, &caps->wUmax}, {&caps->wVmin, &caps->wVmax}};
    const int axes = std::min(d.axisCount, 6);
    for (int a = 0; a < axes; ++a)
        *ranges[a][1] = 65535;
    static const UINT has[6] = {0, 0, JOYCAPS_HASZ, JOYCAPS_HASR, JOYCAPS_HASU, JOYCAPS_HASV};
    // X and Y have no capability flag, so this starts at Z. Three axes give JOYCAPS_HASZ alone and
    // a wNumAxes of 3.
    for (int a = 2; a < axes; ++a)
        caps->wCaps |= has[a];
    if (d.hatCount > 0)
        caps->wCaps |= JOYCAPS_HASPOV | JOYCAPS_POV4DIR;
    caps->wNumButtons = static_cast<UINT>(d.buttonCount);
    caps->wPeriodMin = kPeriodMin;
    caps->wPeriodMax = kPeriodMax;
    caps->wMaxAxes = 6;
    caps->wNumAxes = static_cast<UINT>(axes);
    caps->wMaxButtons = js::kMaxButtons;
    std::strncpy(caps->szRegKey, "DINPUT.DLL", MAXPNAMELEN - 1);
    return JOYERR_NOERROR;
}

UINT joyGetPosEx(UINT joyId, LPJOYINFOEX info) {
    if (!info || info->dwSize != sizeof(JOYINFOEX))
        return MMSYSERR_INVALPARAM;
    if (joyId >= kJoysticks)
        return JOYERR_PARMS;
    const int32_t instance = js::InstanceAt(static_cast<int>(joyId));
    // A device that vanishes after its id was looked up comes back detached, so both cases end in
    // JOYERR_UNPLUGGED.
    const js::Sample s = instance < 0 ? js::Sample{} : js::Read(instance);
    if (!s.attached)
        return JOYERR_UNPLUGGED;
    const DWORD flags = info->dwFlags;
    DWORD* axes[6] = {&info->dwXpos, &info->dwYpos, &info->dwZpos,
                      &info->dwRpos, &info->dwUpos, &info->dwVpos};
    // The JOY_RETURN flags from X to V are consecutive bits, so shifting by the axis index tests
    // the right one. A requested axis that the device lacks reads 0; fields not asked for keep
    // their contents.
    for (int a = 0; a < 6; ++a)
        if (flags & (JOY_RETURNX << a))
            *axes[a] = a < s.axisCount ? js::Position(s.axes[a]) : 0;
    if (flags & JOY_RETURNBUTTONS) {
        info->dwButtons = s.buttons;
        info->dwButtonNumber = static_cast<DWORD>(__builtin_popcount(s.buttons));
    }
    if (flags & (JOY_RETURNPOV | JOY_RETURNPOVCTS))
        info->dwPOV = s.hatCount > 0 ? js::HatDirection(s.hats[0], JOY_POVCENTERED) : JOY_POVCENTERED;
    return JOYERR_NOERROR;
}

UINT joySetCapture(HWND window, UINT joyId, UINT period, BOOL changed) {
    if (joyId > JOYSTICKID2 || !window || !IsWindow(window))
        return JOYERR_PARMS;
    const int32_t instance = js::InstanceAt(static_cast<int>(joyId));
    const js::Sample first = instance < 0 ? js::Sample{} : js::Read(instance);
    if (!first.attached)
        return JOYERR_UNPLUGGED;
    std::lock_guard<std::mutex> g(g_captures.lock);
    std::unique_ptr<Capture>& slot = g_captures.slots[joyId];
    // Another live window's capture is refused. The same window may capture again, for instance
    // with a new period, and a slot whose window is gone can be taken over.
    if (slot && slot->window != window && IsWindow(slot->window))
        return JOYERR_NOCANDO;
    Stop(slot);
    auto c = std::make_unique<Capture>();
    c->window = window;
    c->id = joyId;
    c->instance = instance;
    // A period of 5 becomes 10 and one of 5000 becomes 1000.
    c->period = std::clamp(period, kPeriodMin, kPeriodMax);
    c->changed = changed != FALSE;
    c->last = first; // changes are counted from the moment of capture
    // The thread uses the heap address, which stays the same when c moves into the slot. The
    // fields are filled before the thread starts, so setting them needs no lock.
    Capture* raw = c.get();
    c->thread = std::thread([raw] { raw->Run(); });
    slot = std::move(c);
    return JOYERR_NOERROR;
}

UINT joyReleaseCapture(UINT joyId) {
    if (joyId > JOYSTICKID2)
        return JOYERR_PARMS;
    std::lock_guard<std::mutex> g(g_captures.lock);
    // Releasing a joystick that was not captured also succeeds.
    Stop(g_captures.slots[joyId]);
    return JOYERR_NOERROR;
}
