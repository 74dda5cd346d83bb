/*
 * Pins down what the video mode interfaces exchange with other code: identifiers, record defaults,
 * conversions and the mode lock. Identifiers are compared as text, so a wrong digit shows up in
 * readable form. The parameter record is filled with defaults first, and a mask in it then says
 * which fields count when it is converted to a device record or back. The lock is tested for its
 * reference count and, with a second thread, for exclusion and nesting.
 */
#include "video/VideoModeInterfaces.h"

#include <gtest/gtest.h>

#include <objbase.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>

namespace {

// StringFromCLSID allocates the wide text, and the caller must free it with CoTaskMemFree.
// Narrowing loses nothing, as the text holds only hex digits, dashes and braces. If the call
// fails, the null pointer ends the loop at once and the result is empty.
std::string Text(REFGUID g) {
    LPOLESTR wide = nullptr;
    EXPECT_EQ(StringFromCLSID(g, &wide), S_OK);
    std::string out;
    for (LPOLESTR p = wide; p && *p; ++p)
        out += static_cast<char>(*p);
    CoTaskMemFree(wide);
    return out;
}

TEST(VideoModeInterfaces, IdentifiersReadAsTheirTextForms) {
    // Some texts appear twice on purpose: IID_IWOXVideoModePaint, for example, equals
    // IID_IWoxPlaybackVideoMode. Changing one of such a pair alone would split two names for one
    // interface.
    const struct {
        const GUID* id;
        const char* text;
    } ids[] = {
        {&IID_IWoxVideoMode, "{B2E7C064-DC67-4CD8-BB59-49CDF8B715D3}"},
        {&IID_IWoxPlaybackVideoMode, "{A75E072E-4AB0-4837-A4C6-259A301404D9}"},
        {&IID_IWoxVideoModeOutputDevice, "{CE89FC25-E0C7-43E0-9ADD-60EF72412804}"},
        {&IID_IWoxDShowVideoMode, "{2277246E-FB3D-452F-8A7D-5A1315258411}"},
        {&IID_IWoxPlaybackVideoModeNotify, "{E9F42C46-DEED-4C59-A5F3-B1B612549F34}"},
        {&IID_IWoxVideoModeLock, "{9FE69927-1EF7-4700-BFF2-16EB23886AF4}"},
        {&IID_IWoxHardwareVideoMixer, "{F88D55CF-9BEE-4D70-90FD-36DDEABC6B8B}"},
        // The engine's views of the same objects.
        {&IID_IWOXVideoModeGpu, "{AF2FAF37-21DF-455D-BE5F-BDA8EDE83D83}"},
        {&IID_IWOXVideoModeFormatNotify, "{2277246E-FB3D-452F-8A7D-5A1315258411}"},
        {&IID_IWOXVideoModePaint, "{A75E072E-4AB0-4837-A4C6-259A301404D9}"},
        {&IID_IWOXVideoModeDeviceActions, "{CE89FC25-E0C7-43E0-9ADD-60EF72412804}"},
        {&MEDIASUBTYPE_VideoModeYUY2, "{32595559-0000-0010-8000-00AA00389B71}"},
    };
    for (const auto& e : ids)
        EXPECT_EQ(Text(*e.id), e.text);
}

TEST(VideoModeInterfaces, RecordsKeepTheirSizesAndDefaults) {
    VideoModeParams p;
    InitVideoModeParams(&p, false);
    EXPECT_EQ(p.cbSize, sizeof(VideoModeParams));
    EXPECT_NE(p.cbSize, 144u); // the 32-bit record is another one
    EXPECT_EQ(p.validMask, 0x3BEFFu);
    EXPECT_EQ(p.frameRect.bottom, 576);
    EXPECT_EQ(p.frameRate, 25.0);
    EXPECT_DOUBLE_EQ(p.aspectRatio, 4.0 / 3.0);
    EXPECT_EQ(p.interlaceFlags, 0x81u);
    EXPECT_EQ(p.ModeType, -1);
    EXPECT_EQ(p.OutputKind, 0);
    // The same record is filled again, so the second set of defaults must replace the first: 480
    // lines at about 29.97 frames a second instead of 576 at 25.
    InitVideoModeParams(&p, true);
    EXPECT_EQ(p.visibleRect.bottom, 480);
    EXPECT_DOUBLE_EQ(p.frameRate, 30000.0 / 1001.0);
}

TEST(VideoModeInterfaces, ParamsAndDeviceRecordsConvertBothWays) {
    VideoModeParams p;
    InitVideoModeParams(&p, false);
    p.frameRect = RECT{0, 0, 1920, 1080};
    p.windowRect = RECT{5, 6, 405, 231};
    p.aspectRatio = 16.0 / 9.0;
    // An invented handle that is only carried through both conversions and compared.
    p.ownerWindow = reinterpret_cast<HWND>(0x1234);
    VideoOutputDeviceInfo d{};
    d.cbSize = sizeof d;
    d.viewWindow[2] = d.viewWindow[3] = 0.5;

    // None of these masks has a bit that the device record can take, and such a conversion is
    // refused, even with several bits set.
    const uint32_t noDeviceField[] = {0, 0x200, 0x600, 0x20200, 0x1 | 0x2 | 0x20 | 0x800};
    for (uint32_t mask : noDeviceField) {
        p.validMask = mask;
        EXPECT_EQ(VideoModeParamsToDevice(&p, &d), E_INVALIDARG) << mask;
    }
    // One usable bit is enough: 0x84 combines two of them, and in 0x2040 the bit 0x40 counts while
    // 0x2000 does no harm.
    for (uint32_t mask : {0x4u, 0x8u, 0x10u, 0x40u, 0x80u, 0x84u, 0x2040u}) {
        p.validMask = mask;
        EXPECT_EQ(VideoModeParamsToDevice(&p, &d), S_OK) << mask;
    }
    EXPECT_EQ(d.sourceRect.right, 1920);
    EXPECT_EQ(d.windowRect.left, 5);
    EXPECT_EQ(d.window, p.ownerWindow);
    EXPECT_EQ(d.viewWindow[2], 0.5); // left as the caller set it

    VideoModeParams back{};
    // A bit set beforehand shows that the conversion adds to the mask instead of replacing it:
    // 0x200 with the five device bits gives 0x2DC.
    back.validMask = 0x200;
    d.sourceRect = RECT{0, 0, 720, 576};
    EXPECT_EQ(VideoModeDeviceToParams(&d, &back), S_OK);
    EXPECT_EQ(back.validMask, 0x200u | 0x4u | 0x8u | 0x10u | 0x40u | 0x80u);
    // The device's single source rectangle fills both the visible and the frame rectangle.
    EXPECT_EQ(back.visibleRect.right, 720);
    EXPECT_EQ(back.frameRect.bottom, 576);
    EXPECT_EQ(back.ownerWindow, p.ownerWindow);
    EXPECT_EQ(VideoModeParamsToDevice(nullptr, &d), E_POINTER);
    EXPECT_EQ(VideoModeDeviceToParams(&d, nullptr), E_POINTER);
}

TEST(VideoModeInterfaces, TheModeLockExcludesAndCountsItsReferences) {
    // A new lock starts with no references. The two successful queries bring it to 2 and the
    // refused one adds none, so the Release below returns 1.
    auto* lock = new CWoxVideoModeLock;
    IWoxVideoModeLock* asLock = nullptr;
    EXPECT_EQ(lock->QueryInterface(IID_IWoxVideoModeLock, reinterpret_cast<void**>(&asLock)), S_OK);
    EXPECT_EQ(asLock, lock);
    IUnknown* unknown = nullptr;
    EXPECT_EQ(lock->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
    void* other = reinterpret_cast<void*>(1);
    EXPECT_EQ(lock->QueryInterface(IID_IWoxVideoMode, &other), E_NOINTERFACE);
    EXPECT_EQ(other, nullptr);
    EXPECT_EQ(unknown->Release(), 1u);

    // The same thread may lock again (a mutex); another waits until both are undone.
    EXPECT_EQ(asLock->Lock(), S_OK);
    EXPECT_EQ(asLock->Lock(), S_OK);
    std::atomic<int> stage{0};
    std::thread other_thread([&] {
        asLock->Lock();
        stage = 2;
        asLock->Unlock();
    });
    Sleep(30);
    // Written while this thread holds the lock twice. Had the other thread been let in early, its
    // 2 would be overwritten here and the final check for 2 would fail.
    stage = 1;
    EXPECT_EQ(asLock->Unlock(), S_OK);
    Sleep(20);
    // One of two locks is undone, so the other thread must still be waiting; a lock that did not
    // count its nesting would let it set 2 here.
    EXPECT_EQ(stage.load(), 1);
    EXPECT_EQ(asLock->Unlock(), S_OK);
    other_thread.join();
    EXPECT_EQ(stage.load(), 2);
    // This was the last reference, so the object is gone and `lock` must not be used any more.
    EXPECT_EQ(asLock->Release(), 0u);

    EnterMsgCriticalSection(nullptr, __FILE__, __LINE__); // nothing for a null lock
    LeaveMsgCriticalSection(nullptr, __FILE__, __LINE__);
}

} // namespace
