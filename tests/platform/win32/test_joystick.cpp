// Joysticks through the multimedia functions and the built-in DirectInput, on SDL2 virtual
// joysticks: axes moved and buttons pressed by the test are read back through both, and a
// captured joystick posts its messages to the window. Without a joystick the calls answer their
// documented errors.
#include <dinput.h>
#include <mmsystem.h>
#include <windows.h>

#include <SDL.h>

#include "TestSupport.h"
#include "VirtualJoystick.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Attaches one virtual joystick (three axes, six buttons, one hat) and detaches it again.
class Joystick : public ::testing::Test {
protected:
    // A skip here keeps the test body from running, but googletest still calls TearDown, so End()
    // also follows a Begin() that returned false.
    void SetUp() override {
        if (!testsupport::VirtualJoystick::Begin())
            GTEST_SKIP() << "a joystick is attached to this machine";
    }
    void TearDown() override { joy_.End(); }

    void Attach() {
        // Three axes, six buttons and one hat; the tests expect these counts, the name and the two
        // ids back from the capability calls.
        joy_.Attach("Movanto Test Stick", 3, 6, 1, 0x1234, 0x5678);
        ASSERT_NE(joy_.stick, nullptr);
    }
    // Sets everything at once, so that no reading sees half of it.
    void Set(Sint16 x, Sint16 y, Sint16 z, uint32_t buttons, Uint8 hat) {
        SDL_LockJoysticks();
        SDL_JoystickSetVirtualAxis(joy_.stick, 0, x);
        SDL_JoystickSetVirtualAxis(joy_.stick, 1, y);
        SDL_JoystickSetVirtualAxis(joy_.stick, 2, z);
        // Bit b of `buttons` is button b, counted from 0: 0x21 presses buttons 0 and 5 and
        // releases the other four.
        for (int b = 0; b < 6; ++b)
            SDL_JoystickSetVirtualButton(joy_.stick, b, (buttons >> b) & 1u);
        SDL_JoystickSetVirtualHat(joy_.stick, 0, hat);
        SDL_UnlockJoysticks();
    }
    void Detach() { joy_.Detach(); }

    testsupport::VirtualJoystick joy_;
};

// Gets DirectInput by loading the library and looking up the export by name. Returns null if the
// library, the export or the creation fails; otherwise the caller owns one reference and has to
// Release it.
LPDIRECTINPUTA MakeDirectInput() {
    HMODULE dll = LoadLibraryA("DINPUT.DLL");
    if (!dll)
        return nullptr;
    // The step through a plain void function pointer keeps compilers from warning about a cast
    // between unlike function types.
    auto create = reinterpret_cast<HRESULT (*)(HINSTANCE, DWORD, LPDIRECTINPUTA*, LPUNKNOWN)>(
        reinterpret_cast<void (*)()>(GetProcAddress(dll, "DirectInputCreateA")));
    LPDIRECTINPUTA di = nullptr;
    if (!create || create(nullptr, 0x0500, &di, nullptr) != DI_OK)
        return nullptr;
    return di;
}

// `ref` is the vector that Joysticks passes to EnumDevices. The record is copied, so it can be
// used after the enumeration, and DIENUM_CONTINUE asks for the next device.
BOOL STDMETHODCALLTYPE Collect(LPCDIDEVICEINSTANCEA info, LPVOID ref) {
    static_cast<std::vector<DIDEVICEINSTANCEA>*>(ref)->push_back(*info);
    return DIENUM_CONTINUE;
}

std::vector<DIDEVICEINSTANCEA> Joysticks(LPDIRECTINPUTA di) {
    std::vector<DIDEVICEINSTANCEA> found;
    // EXPECT and not ASSERT, because googletest's ASSERT macros return without a value and so do
    // not compile in a function that returns one.
    EXPECT_EQ(di->EnumDevices(DIDEVTYPE_JOYSTICK, &Collect, &found, DIEDFL_ATTACHEDONLY), DI_OK);
    return found;
}

// A small window that is not shown. "STATIC" is a system class, so nothing has to be registered,
// and the tests take the messages straight from the queue without a window procedure of their own.
HWND MakeWindow() {
    return CreateWindowExA(0, "STATIC", "joystick", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                           nullptr);
}

// The next joystick message of `window`, waiting for the polling thread to post it.
MSG NextJoystickMessage(HWND window) {
    MSG m{};
    for (int waits = 0; waits < 100; ++waits) {
        // The range runs from the first joystick message to the last, so moves, z moves and button
        // messages all pass and come out in posting order. The window filter matters because the
        // capture test has two windows on one thread.
        if (PeekMessageA(&m, window, MM_JOY1MOVE, MM_JOY2BUTTONUP, PM_REMOVE))
            return m;
        // Wakes as soon as a message is posted, or after 100 ms. With 100 rounds, a message that
        // does not come fails the test after about ten seconds at most instead of hanging it.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_POSTMESSAGE);
    }
    ADD_FAILURE() << "no joystick message arrived";
    return MSG{};
}

TEST_F(Joystick, WithoutAJoystickTheCallsAnswerTheirErrors) {
    // The count is of the joysticks the system can address, not of those attached, so it is 16
    // even with none. Ids 0 and 15 are thus in range and 16 is the first one outside.
    EXPECT_EQ(joyGetNumDevs(), 16u);
    JOYINFOEX info{};
    info.dwSize = sizeof info;
    info.dwFlags = JOY_RETURNALL;
    JOYCAPSA caps{};
    // The two functions answer differently for an id in range with no stick: the position call
    // says unplugged, the capability call says bad parameter.
    struct {
        UINT id;
        UINT pos, devCaps;
    } const ids[] = {{0, JOYERR_UNPLUGGED, JOYERR_PARMS},
                     {15, JOYERR_UNPLUGGED, JOYERR_PARMS},
                     {16, JOYERR_PARMS, JOYERR_PARMS}};
    for (const auto& c : ids) {
        EXPECT_EQ(joyGetPosEx(c.id, &info), c.pos) << c.id;
        EXPECT_EQ(joyGetDevCapsA(c.id, &caps, sizeof caps), c.devCaps) << c.id;
    }
    EXPECT_EQ(joyGetPosEx(0, nullptr), MMSYSERR_INVALPARAM);
    // Sizes that do not match the record are refused: 48 for the 52-byte JOYINFOEX, then 403 for
    // the 404-byte JOYCAPSA.
    info.dwSize = sizeof info - 4;
    EXPECT_EQ(joyGetPosEx(0, &info), MMSYSERR_INVALPARAM);
    EXPECT_EQ(joyGetDevCapsA(0, &caps, sizeof caps - 1), MMSYSERR_INVALPARAM);
    HWND window = MakeWindow();
    EXPECT_EQ(joySetCapture(window, JOYSTICKID1, 10, TRUE), JOYERR_UNPLUGGED);
    EXPECT_EQ(joySetCapture(nullptr, JOYSTICKID1, 10, TRUE), JOYERR_PARMS);
    EXPECT_EQ(joySetCapture(window, 2, 10, TRUE), JOYERR_PARMS);
    DestroyWindow(window);

    LPDIRECTINPUTA di = MakeDirectInput();
    ASSERT_NE(di, nullptr);
    EXPECT_TRUE(Joysticks(di).empty());
    // Starts as a non-null dummy, so finding null afterwards shows that the failed CreateDevice
    // cleared the pointer. GUID_XAxis is a well-formed GUID that names an axis and not a device.
    LPDIRECTINPUTDEVICEA device = reinterpret_cast<LPDIRECTINPUTDEVICEA>(1);
    EXPECT_EQ(di->CreateDevice(GUID_XAxis, &device, nullptr), DIERR_DEVICENOTREG);
    EXPECT_EQ(device, nullptr);
    EXPECT_EQ(di->CreateDevice(GUID_XAxis, nullptr, nullptr), DIERR_INVALIDPARAM);
    // Zero means this was the last reference, so the enumeration and the refused CreateDevice
    // calls kept none.
    EXPECT_EQ(di->Release(), 0u);
    LPDIRECTINPUTA newer = nullptr;
    EXPECT_EQ(DirectInputCreateA(nullptr, 0x0800, &newer, nullptr), DIERR_OLDDIRECTINPUTVERSION);
    EXPECT_EQ(newer, nullptr);
}

TEST_F(Joystick, PositionsButtonsAndHatReadBackThroughTheMultimediaFunctions) {
    Attach();
    JOYCAPSA caps{};
    ASSERT_EQ(joyGetDevCapsA(0, &caps, sizeof caps), JOYERR_NOERROR);
    EXPECT_STREQ(caps.szPname, "Movanto Test Stick");
    EXPECT_EQ(caps.wMid, 0x1234);
    EXPECT_EQ(caps.wPid, 0x5678);
    EXPECT_EQ(caps.wXmin, 0u);
    EXPECT_EQ(caps.wXmax, 65535u);
    EXPECT_EQ(caps.wYmax, 65535u);
    EXPECT_EQ(caps.wZmax, 65535u);
    // The stick has three axes, so the range of the fourth stays 0 while x, y and z span 0 to
    // 65535.
    EXPECT_EQ(caps.wRmax, 0u);
    EXPECT_EQ(caps.wNumAxes, 3u);
    EXPECT_EQ(caps.wNumButtons, 6u);
    EXPECT_EQ(caps.wCaps, JOYCAPS_HASZ | JOYCAPS_HASPOV | JOYCAPS_POV4DIR);
    // Only one stick is attached, as id 0, so the next id answers as if no stick had ever been
    // there.
    EXPECT_EQ(joyGetDevCapsA(1, &caps, sizeof caps), JOYERR_PARMS);

    // An axis reads as the SDL value plus 32768: -32768 gives 0, 0 gives 32768 and -200 gives
    // 32568. The hat reads in hundredths of a degree clockwise from forward, so left-down, at 225
    // degrees, is 22500. The count is the number of bits set in `buttons`, 2 for 0x21.
    struct {
        Sint16 x, y, z;
        uint32_t buttons;
        Uint8 hat;
        DWORD wantX, wantY, wantZ, wantPov, wantCount;
    } const cases[] = {
        {0, 0, 0, 0, SDL_HAT_CENTERED, 32768, 32768, 32768, JOY_POVCENTERED, 0},
        {-32768, 32767, 100, 0x01, SDL_HAT_UP, 0, 65535, 32868, JOY_POVFORWARD, 1},
        {1, -1, -32768, 0x21, SDL_HAT_RIGHT, 32769, 32767, 0, JOY_POVRIGHT, 2},
        {-200, 200, 32767, 0x3F, SDL_HAT_LEFTDOWN, 32568, 32968, 65535, 22500, 6},
        {5, 5, 5, 0x10, SDL_HAT_LEFT, 32773, 32773, 32773, JOY_POVLEFT, 1},
    };
    for (const auto& c : cases) {
        Set(c.x, c.y, c.z, c.buttons, c.hat);
        JOYINFOEX info{};
        info.dwSize = sizeof info;
        info.dwFlags = JOY_RETURNALL;
        // A value the call has to overwrite: the 0 expected below then comes from joyGetPosEx and
        // not from the initialiser.
        info.dwRpos = 77;
        ASSERT_EQ(joyGetPosEx(0, &info), JOYERR_NOERROR);
        EXPECT_EQ(info.dwXpos, c.wantX) << c.x;
        EXPECT_EQ(info.dwYpos, c.wantY) << c.y;
        EXPECT_EQ(info.dwZpos, c.wantZ) << c.z;
        EXPECT_EQ(info.dwRpos, 0u); // the device has no fourth axis
        EXPECT_EQ(info.dwButtons, c.buttons);
        EXPECT_EQ(info.dwButtonNumber, c.wantCount);
        EXPECT_EQ(info.dwPOV, c.wantPov);
    }
    // Only the fields asked for are written.
    JOYINFOEX some{};
    some.dwSize = sizeof some;
    some.dwFlags = JOY_RETURNY;
    // JOY_RETURNY asks for y alone, so this 9 must survive. The y read back is the last case's 5 +
    // 32768 = 32773.
    some.dwXpos = 9;
    ASSERT_EQ(joyGetPosEx(0, &some), JOYERR_NOERROR);
    EXPECT_EQ(some.dwXpos, 9u);
    EXPECT_EQ(some.dwYpos, 32773u);

    Detach();
    JOYINFOEX info{};
    info.dwSize = sizeof info;
    info.dwFlags = JOY_RETURNALL;
    EXPECT_EQ(joyGetPosEx(0, &info), JOYERR_UNPLUGGED);
}

TEST_F(Joystick, ACapturedJoystickPostsItsChangesToTheWindow) {
    Attach();
    // Gives the capture a known resting state, so that the first step's changes are measured from
    // the centre with no button held.
    Set(0, 0, 0, 0, SDL_HAT_CENTERED);
    HWND window = MakeWindow();
    HWND other = MakeWindow();
    ASSERT_EQ(joySetCapture(window, JOYSTICKID1, 0, TRUE), JOYERR_NOERROR);
    // A joystick has one capturing window at a time: a second window is turned away until the
    // first releases it. An id with no stick fails for its own reason instead.
    EXPECT_EQ(joySetCapture(other, JOYSTICKID1, 10, TRUE), JOYERR_NOCANDO);
    EXPECT_EQ(joySetCapture(window, JOYSTICKID2, 10, TRUE), JOYERR_UNPLUGGED);

    // Packs a position as the messages carry it, x in the low word and y in the high word. The
    // shift is done on unsigned DWORDs, so y = 65535 gives 0xFFFF0000 without overflow.
    auto xy = [](DWORD x, DWORD y) { return static_cast<LPARAM>(x | (y << 16)); };
    struct Want {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };
    // One setting of the stick and the messages it has to cause, in the order they must arrive.
    // The buttons and z are compared with the step before, so steps cannot be reordered without
    // changing their `want` lists.
    struct Step {
        Sint16 x, y, z;
        uint32_t buttons;
        std::vector<Want> want;
    };
    // Positions are again offset by 32768: 16384 becomes 49152 and -16384 becomes 16384. The CHG
    // bit marks the button that changed and appears only in button messages, while the plain bits
    // show what is held, so a released button leaves its CHG bit alone.
    const std::vector<Step> steps = {
        // Button 1 pressed while the stick moves: the button message, then the move.
        {16384,
         -16384,
         0,
         0x1,
         {{MM_JOY1BUTTONDOWN, JOY_BUTTON1 | JOY_BUTTON1CHG, xy(49152, 16384)},
          {MM_JOY1MOVE, JOY_BUTTON1, xy(49152, 16384)}}},
        // Button 3 added: one button message, no move.
        {16384,
         -16384,
         0,
         0x5,
         {{MM_JOY1BUTTONDOWN, JOY_BUTTON1 | JOY_BUTTON3 | JOY_BUTTON3CHG, xy(49152, 16384)}}},
        // Both released and z moved.
        {16384,
         -16384,
         -32768,
         0x0,
         {{MM_JOY1BUTTONUP, JOY_BUTTON1CHG, xy(49152, 16384)},
          {MM_JOY1BUTTONUP, JOY_BUTTON3CHG, xy(49152, 16384)},
          {MM_JOY1ZMOVE, 0, 0}}},
        // A button past the fourth posts nothing; the move still arrives.
        {-32768, 32767, -32768, 0x20, {{MM_JOY1MOVE, 0, xy(0, 65535)}}},
    };
    for (size_t s = 0; s < steps.size(); ++s) {
        Set(steps[s].x, steps[s].y, steps[s].z, steps[s].buttons, SDL_HAT_CENTERED);
        // Collecting the whole list before the next Set makes sure the polling thread has seen
        // this step. Otherwise two steps could merge into one change.
        for (const Want& want : steps[s].want) {
            const MSG got = NextJoystickMessage(window);
            EXPECT_EQ(got.message, want.message) << "step " << s;
            EXPECT_EQ(got.wParam, want.wParam) << "step " << s;
            EXPECT_EQ(got.lParam, want.lParam) << "step " << s;
        }
    }
    EXPECT_EQ(joyReleaseCapture(JOYSTICKID1), JOYERR_NOERROR);
    // Once released, another window may capture it; without `changed` it hears of the resting
    // stick every period.
    ASSERT_EQ(joySetCapture(other, JOYSTICKID1, 10, FALSE), JOYERR_NOERROR);
    // The stick still rests where the last step left it: x -32768 reads 0, y 32767 reads 65535 and
    // z -32768 reads 0. Two rounds show that the pair of messages repeats without any movement.
    for (int i = 0; i < 2; ++i) {
        const MSG move = NextJoystickMessage(other);
        EXPECT_EQ(move.message, static_cast<UINT>(MM_JOY1MOVE));
        EXPECT_EQ(move.lParam, xy(0, 65535));
        const MSG z = NextJoystickMessage(other);
        EXPECT_EQ(z.message, static_cast<UINT>(MM_JOY1ZMOVE));
        EXPECT_EQ(z.lParam, 0);
    }
    EXPECT_EQ(joyReleaseCapture(JOYSTICKID1), JOYERR_NOERROR);
    EXPECT_EQ(joyReleaseCapture(5), JOYERR_PARMS);
    // A capture window that is destroyed gives the joystick up.
    HWND gone = MakeWindow();
    ASSERT_EQ(joySetCapture(gone, JOYSTICKID1, 10, TRUE), JOYERR_NOERROR);
    EXPECT_EQ(joySetCapture(other, JOYSTICKID1, 10, TRUE), JOYERR_NOCANDO);
    DestroyWindow(gone);
    // Succeeds only because DestroyWindow ended the capture; the same call was refused just
    // before.
    EXPECT_EQ(joySetCapture(other, JOYSTICKID1, 10, TRUE), JOYERR_NOERROR);
    EXPECT_EQ(joyReleaseCapture(JOYSTICKID1), JOYERR_NOERROR);
    MSG left;
    // NextJoystickMessage took the expected messages out of the queue, so anything still here for
    // `window` would be a message the steps did not call for, or one posted after its release.
    EXPECT_FALSE(PeekMessageA(&left, window, MM_JOY1MOVE, MM_JOY2BUTTONUP, PM_REMOVE));
    // Empties what the captures posted to `other`, whose number depends on timing and is not
    // checked.
    while (PeekMessageA(&left, other, 0, 0, PM_REMOVE)) {
    }
    DestroyWindow(window);
    DestroyWindow(other);
}

// Opens the test stick through DirectInput's second device interface.
LPDIRECTINPUTDEVICE2A OpenDevice(LPDIRECTINPUTA di) {
    // Exactly one device must be found, since everything below uses found[0]. A null result tells
    // the caller that the stick could not be opened.
    const std::vector<DIDEVICEINSTANCEA> found = Joysticks(di);
    if (found.size() != 1)
        return nullptr;
    EXPECT_STREQ(found[0].tszProductName, "Movanto Test Stick");
    EXPECT_EQ(GET_DIDEVICE_TYPE(found[0].dwDevType), DIDEVTYPE_JOYSTICK);
    EXPECT_EQ(di->GetDeviceStatus(found[0].guidInstance), DI_OK);
    LPDIRECTINPUTDEVICEA first = nullptr;
    if (di->CreateDevice(found[0].guidInstance, &first, nullptr) != DI_OK)
        return nullptr;
    LPDIRECTINPUTDEVICE2A second = nullptr;
    EXPECT_EQ(first->QueryInterface(IID_IDirectInputDevice2A, reinterpret_cast<void**>(&second)), S_OK);
    // The second interface holds its own reference, so dropping the first leaves the caller with a
    // single one. The tests rely on that when they expect Release to return 0.
    first->Release();
    return second;
}

TEST_F(Joystick, DirectInputReadsTheJoystickStateAndReportsItsLoss) {
    Attach();
    LPDIRECTINPUTA di = MakeDirectInput();
    ASSERT_NE(di, nullptr);
    LPDIRECTINPUTDEVICE2A device = OpenDevice(di);
    ASSERT_NE(device, nullptr);
    DIDEVCAPS caps{};
    caps.dwSize = sizeof caps;
    ASSERT_EQ(device->GetCapabilities(&caps), DI_OK);
    EXPECT_EQ(caps.dwAxes, 3u);
    EXPECT_EQ(caps.dwButtons, 6u);
    EXPECT_EQ(caps.dwPOVs, 1u);
    EXPECT_NE(caps.dwFlags & DIDC_ATTACHED, 0u);

    DIJOYSTATE state{};
    EXPECT_EQ(device->Acquire(), DIERR_INVALIDPARAM); // no data format yet
    EXPECT_EQ(device->GetDeviceState(sizeof state, &state), DIERR_INVALIDPARAM);
    ASSERT_EQ(device->SetDataFormat(&c_dfDIJoystick), DI_OK);
    EXPECT_EQ(device->Poll(), DIERR_NOTACQUIRED);
    EXPECT_EQ(device->GetDeviceState(sizeof state, &state), DIERR_NOTACQUIRED);
    HWND window = MakeWindow();
    EXPECT_EQ(device->SetCooperativeLevel(window, DISCL_NONEXCLUSIVE | DISCL_BACKGROUND), DI_OK);
    // Exclusive and non-exclusive contradict each other, so asking for both is refused; the level
    // set just before is a valid pair.
    EXPECT_EQ(device->SetCooperativeLevel(window, DISCL_NONEXCLUSIVE | DISCL_EXCLUSIVE | DISCL_BACKGROUND),
              DIERR_INVALIDPARAM);
    ASSERT_EQ(device->Acquire(), DI_OK);
    // Acquiring twice is harmless but is reported with its own code. While the device is acquired
    // its data format is locked, as the next check shows.
    EXPECT_EQ(device->Acquire(), DI_NOEFFECT);
    EXPECT_EQ(device->SetDataFormat(&c_dfDIJoystick), DIERR_ACQUIRED);
    // The size has to equal the data size of the format that was set, here the 80 bytes of
    // DIJOYSTATE; 76 is refused.
    EXPECT_EQ(device->GetDeviceState(sizeof state - 4, &state), DIERR_INVALIDPARAM);

    // Axes carry the same offset as in the multimedia functions, so 300 reads 33068 and -300 reads
    // 32468. The hat is in hundredths of a degree, with right-up at 4500 and left-up at 31500, and
    // all bits set when centred.
    struct {
        Sint16 x, y, z;
        uint32_t buttons;
        Uint8 hat;
        LONG wantX, wantY, wantZ;
        DWORD wantPov;
    } const cases[] = {
        {0, 0, 0, 0, SDL_HAT_CENTERED, 32768, 32768, 32768, 0xFFFFFFFFu},
        {-32768, 32767, 1, 0x03, SDL_HAT_DOWN, 0, 65535, 32769, 18000},
        {300, -300, -32768, 0x24, SDL_HAT_RIGHTUP, 33068, 32468, 0, 4500},
        {32767, -32768, 32767, 0x3F, SDL_HAT_LEFTUP, 65535, 0, 65535, 31500},
    };
    for (const auto& c : cases) {
        Set(c.x, c.y, c.z, c.buttons, c.hat);
        // Fills the record with a non-zero pattern, so that the zeros expected for missing axes
        // and unpressed buttons must have been written by this call.
        std::memset(&state, 0x5A, sizeof state);
        ASSERT_EQ(device->Poll(), DI_OK);
        ASSERT_EQ(device->GetDeviceState(sizeof state, &state), DI_OK);
        EXPECT_EQ(state.lX, c.wantX) << c.x;
        EXPECT_EQ(state.lY, c.wantY) << c.y;
        EXPECT_EQ(state.lZ, c.wantZ) << c.z;
        EXPECT_EQ(state.lRx, 0); // axes the stick lacks read 0
        EXPECT_EQ(state.lRz, 0);
        EXPECT_EQ(state.rglSlider[1], 0);
        EXPECT_EQ(state.rgdwPOV[0], c.wantPov);
        EXPECT_EQ(state.rgdwPOV[3], 0xFFFFFFFFu); // and hats it lacks rest
        // Covers all 32 button bytes of the record: a held button reads 0x80, and bytes 6 to 31,
        // which have no button on this stick, must read 0.
        for (int b = 0; b < 32; ++b)
            EXPECT_EQ(state.rgbButtons[b], b < 6 && (c.buttons >> b & 1u) ? 0x80 : 0) << b;
    }
    EXPECT_EQ(device->Unacquire(), DI_OK);
    EXPECT_EQ(device->Unacquire(), DI_NOEFFECT);
    // Acquired again on purpose: a loss can be reported only to a device that is acquired when the
    // stick goes.
    ASSERT_EQ(device->Acquire(), DI_OK);

    // The stick goes: the loss is reported once, then the device is no longer acquired and
    // cannot be acquired again.
    const std::vector<DIDEVICEINSTANCEA> before = Joysticks(di);
    Detach();
    EXPECT_EQ(device->Poll(), DIERR_INPUTLOST);
    EXPECT_EQ(device->GetDeviceState(sizeof state, &state), DIERR_NOTACQUIRED);
    EXPECT_EQ(device->Acquire(), DIERR_UNPLUGGED);
    // The capabilities can still be read without the stick; only the attached flag is gone.
    ASSERT_EQ(device->GetCapabilities(&caps), DI_OK);
    EXPECT_EQ(caps.dwFlags & DIDC_ATTACHED, 0u);
    ASSERT_EQ(before.size(), 1u);
    EXPECT_EQ(di->GetDeviceStatus(before[0].guidInstance), DI_NOTATTACHED);
    EXPECT_TRUE(Joysticks(di).empty());
    EXPECT_EQ(device->Release(), 0u);
    EXPECT_EQ(di->Release(), 0u);
    DestroyWindow(window);
}

TEST_F(Joystick, DirectInputDataFormatsPlaceTheObjectsTheyName) {
    Attach();
    LPDIRECTINPUTA di = MakeDirectInput();
    ASSERT_NE(di, nullptr);
    LPDIRECTINPUTDEVICE2A device = OpenDevice(di);
    ASSERT_NE(device, nullptr);

    // Y before X, button 3 by its instance, any next button, and a POV.
    DIOBJECTDATAFORMAT objects[] = {
        {&GUID_YAxis, 0, DIDFT_AXIS | DIDFT_ANYINSTANCE, 0},
        {&GUID_XAxis, 4, DIDFT_AXIS | DIDFT_ANYINSTANCE, 0},
        {nullptr, 8, DIDFT_BUTTON | DIDFT_MAKEINSTANCE(3), 0},
        {nullptr, 9, DIDFT_BUTTON | DIDFT_ANYINSTANCE, 0},
        {&GUID_POV, 12, DIDFT_POV | DIDFT_ANYINSTANCE, 0},
    };
    DIDATAFORMAT format = {sizeof(DIDATAFORMAT), sizeof(DIOBJECTDATAFORMAT), DIDF_ABSAXIS, 16, 5, objects};
    ASSERT_EQ(device->SetDataFormat(&format), DI_OK);
    ASSERT_EQ(device->Acquire(), DI_OK);
    // 0x09 holds buttons 0 and 3, the two that the format places. There is no Poll before the
    // read, so GetDeviceState has to pick up the new state by itself.
    Set(-32768, 32767, 0, 0x09, SDL_HAT_RIGHT);
    BYTE data[16];
    ASSERT_EQ(device->GetDeviceState(sizeof data, data), DI_OK);
    LONG y, x;
    DWORD pov;
    // Copied out because the buffer is a plain byte array with no promised alignment for a LONG.
    std::memcpy(&y, data, 4);
    std::memcpy(&x, data + 4, 4);
    std::memcpy(&pov, data + 12, 4);
    EXPECT_EQ(y, 65535);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(data[8], 0x80); // button 3
    EXPECT_EQ(data[9], 0x80); // button 0, the first one not yet named
    EXPECT_EQ(pov, 9000u);
    ASSERT_EQ(device->Unacquire(), DI_OK);

    // Formats that cannot be served are refused and the one set stays.
    struct {
        DIOBJECTDATAFORMAT object;
        DWORD dataSize;
        HRESULT want;
    } const refused[] = {
        {{&GUID_RzAxis, 0, DIDFT_AXIS | DIDFT_ANYINSTANCE, 0}, 4, DIERR_OBJECTNOTFOUND},  // no such axis
        {{nullptr, 0, DIDFT_BUTTON | DIDFT_MAKEINSTANCE(6), 0}, 4, DIERR_OBJECTNOTFOUND}, // no button 7
        {{&GUID_XAxis, 2, DIDFT_AXIS | DIDFT_ANYINSTANCE, 0}, 8, DIERR_INVALIDPARAM},     // misaligned
        {{&GUID_XAxis, 4, DIDFT_AXIS | DIDFT_ANYINSTANCE, 0}, 4, DIERR_INVALIDPARAM},     // past the end
        {{nullptr, 4, DIDFT_BUTTON | DIDFT_ANYINSTANCE, 0}, 4, DIERR_INVALIDPARAM},       // past the end
        {{&GUID_XAxis, 0, DIDFT_AXIS | DIDFT_ANYINSTANCE, 0}, 6, DIERR_INVALIDPARAM},     // odd size
        {{&IID_IUnknown, 0, DIDFT_AXIS | DIDFT_ANYINSTANCE, 0}, 4, DIERR_INVALIDPARAM},   // unknown GUID
    };
    for (const auto& c : refused) {
        // A local copy, because the format takes a pointer to an object that is not const.
        DIOBJECTDATAFORMAT one = c.object;
        DIDATAFORMAT bad = {
            sizeof(DIDATAFORMAT), sizeof(DIOBJECTDATAFORMAT), DIDF_ABSAXIS, c.dataSize, 1, &one};
        EXPECT_EQ(device->SetDataFormat(&bad), c.want) << one.dwOfs << " " << c.dataSize;
    }
    DIDATAFORMAT wrongSize = format;
    // With 8-byte pointers a DIOBJECTDATAFORMAT takes 24 bytes, so 16 does not match. The check
    // depends on a 64-bit build, since 16 is the true size with 4-byte pointers.
    wrongSize.dwObjSize = 16;
    EXPECT_EQ(device->SetDataFormat(&wrongSize), DIERR_INVALIDPARAM);
    EXPECT_EQ(device->SetDataFormat(nullptr), DIERR_INVALIDPARAM);
    // The device was released from acquisition before the refused formats. Acquiring without a new
    // SetDataFormat, and reading 16 bytes again, works only if the first format is still in place.
    ASSERT_EQ(device->Acquire(), DI_OK);
    EXPECT_EQ(device->GetDeviceState(sizeof data, data), DI_OK);
    EXPECT_EQ(device->Release(), 0u);
    EXPECT_EQ(di->Release(), 0u);
}

// The records as another reader lays them out: python's struct, from the Windows field tables.
TEST_F(Joystick, RecordsReadByAnotherReader) {
    const std::string python = testsupport::SystemPython();
    if (python.empty())
        GTEST_SKIP() << "no python3 to read the records";
    Attach();
    // These values return in the expected text: y 1000 as 33768, z 32767 as 65535, and 0x22 as 34
    // with two buttons held, 1 and 5. Left is 270 degrees, so 27000.
    Set(-32768, 1000, 32767, 0x22, SDL_HAT_LEFT);
    JOYCAPSA caps{};
    ASSERT_EQ(joyGetDevCapsA(0, &caps, sizeof caps), JOYERR_NOERROR);
    JOYINFOEX info{};
    info.dwSize = sizeof info;
    info.dwFlags = JOY_RETURNALL;
    ASSERT_EQ(joyGetPosEx(0, &info), JOYERR_NOERROR);
    LPDIRECTINPUTA di = MakeDirectInput();
    ASSERT_NE(di, nullptr);
    LPDIRECTINPUTDEVICE2A device = OpenDevice(di);
    ASSERT_NE(device, nullptr);
    ASSERT_EQ(device->SetDataFormat(&c_dfDIJoystick), DI_OK);
    ASSERT_EQ(device->Acquire(), DI_OK);
    DIJOYSTATE state;
    ASSERT_EQ(device->GetDeviceState(sizeof state, &state), DI_OK);
    device->Release();
    di->Release();

    testsupport::ScopedTempDir dir;
    auto save = [&](const char* name, const void* data, size_t size) {
        // The explicit length matters: the records are full of zero bytes, and a string built from
        // the pointer alone would stop at the first.
        testsupport::WriteFileText(dir.file(name), std::string(static_cast<const char*>(data), size));
    };
    save("caps", &caps, sizeof caps);
    save("info", &info, sizeof info);
    save("state", &state, sizeof state);
    const std::string script = dir.file("read.py");
    // In struct formats '<' means little-endian without padding, so the offsets follow from the
    // field sizes: two 16-bit ids and a 32-byte name put the first number of JOYCAPSA at 36. In
    // DIJOYSTATE eight axis values end at 32 and four hats at 48, where the button bytes begin. A
    // wrong record length trips an assert, and python then exits with an error.
    testsupport::WriteFileText(script, R"(import struct, sys
d = sys.argv[1]
caps = open(d + '/caps', 'rb').read()
assert len(caps) == 404
mid, pid, name = struct.unpack_from('<HH32s', caps)
v = struct.unpack_from('<19I', caps, 36)
print(hex(mid), hex(pid), name.split(b'\0')[0].decode(), 'x', v[0], v[1], 'z', v[4], v[5],
      'buttons', v[6], 'period', v[7], v[8], 'r', v[10], 'caps', v[15], 'axes', v[16], v[17], v[18])
info = open(d + '/info', 'rb').read()
assert len(info) == 52
f = struct.unpack('<13I', info)
print('size', f[0], 'pos', f[2], f[3], f[4], f[5], 'buttons', f[8], f[9], 'pov', f[10])
state = open(d + '/state', 'rb').read()
assert len(state) == 80
axes = struct.unpack_from('<6i2i', state)
pov = struct.unpack_from('<4I', state, 32)
buttons = struct.unpack_from('<32B', state, 48)
print('axes', *axes, 'pov', *pov, 'held', [i for i, b in enumerate(buttons) if b == 0x80])
)");
    std::string out;
    ASSERT_EQ(testsupport::RunCommand(python + " " + script + " " + dir.path().string(), &out), 0) << out;
    // The 49 is 1 + 16 + 32: z axis, hat, and four-direction hat. The three 4294967295 values are
    // the hats the stick lacks, with all bits set.
    EXPECT_EQ(out,
              "0x1234 0x5678 Movanto Test Stick x 0 65535 z 0 65535 buttons 6 period 10 1000 r 0 caps 49 "
              "axes 6 3 32\n"
              "size 52 pos 0 33768 65535 0 buttons 34 2 pov 27000\n"
              "axes 0 33768 65535 0 0 0 0 0 pov 27000 4294967295 4294967295 4294967295 held [1, 5]\n");
}

} // namespace
