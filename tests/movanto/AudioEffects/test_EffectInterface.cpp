/*
 * Pins down what one plain effect answers to calls that belong to chains, backups, cloning,
 * profile storage and drawing. The tests build small effects with new, call the interface and
 * compare the returned codes and pointers with fixed values. Effects are reference counted: they
 * start at one and are given back with Release, so some tests read the count to show that a
 * refused call kept no reference. Two tests first take a class out of the shared factory, which
 * has to be undone before other tests run.
 */
#include "../model/TraceLogCapture.h"
#include "AudioEffects/AudioEffectFactory.h"
#include "AudioEffects/EffectTypeGroups.h"
#include "TestEffects.h"

#include <afxwin.h>
#include <gtest/gtest.h>

using namespace aetest;

namespace {

// A group number is not necessarily a member of its own group: 40 in 40 matches, while 20 in 20
// does not, although 22 and 58 do. Code 0 accepts type 5.
TEST(EffectInterface, EffectTypeGroupsMatchTheirRanges) {
    struct Case {
        int32_t type, code;
        bool matches;
    } cases[] = {
        {5, 0, true},      {4, 4, false},     {22, 20, true},   {20, 20, false},   {58, 20, true},
        {39, 21, false},   {40, 40, true},    {60, 60, true},   {80, 80, false},   {98, 80, true},
        {100, 100, false}, {120, 120, true},  {140, 140, true}, {169, 140, true},  {170, 170, false},
        {235, 170, true},  {211, 211, false}, {219, 211, true}, {221, 221, false}, {229, 221, true},
        {203, 203, true},  {203, 204, false}, {-1, -1, true},   {5, -1, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MatchesEffectType(c.type, c.code), c.matches) << c.type << " in " << c.code;
}

TEST(EffectInterface, APlainEffectStandsWhereAChainIsSearched) {
    auto* e = new CAudioEffect(0, 0, nullptr);
    e->SetTypeId(235);
    EXPECT_EQ(e->FindFirstEff(170, 0), e);
    EXPECT_EQ(e->FindFirstEff(0, 0x40), e);
    EXPECT_EQ(e->FindFirstEff(235, 0), e);
    EXPECT_EQ(e->FindFirstEff(4, 0), nullptr);
    EXPECT_EQ(e->FindFirstEff(-1, 0), nullptr);
    // The effect itself was the one possible hit, so a continued search ends at once.
    EXPECT_EQ(e->FindNextEff(235, 0), nullptr);
    e->SetCapabilities(0x80);
    // With the capabilities at 0x80 the mask 0x8 shares no bit and the search fails; a mask of 0
    // asks for nothing and finds the effect again.
    EXPECT_EQ(e->FindFirstEff(235, 0x8), nullptr);
    EXPECT_EQ(e->FindFirstEff(235, 0), e);
    e->Release();
}

// The type the test effect borrows has a built-in class: taken out while a test needs the
// factory to have none, and back afterwards.
struct WithoutBuiltInClass {
    WithoutBuiltInClass() { RegisterAudioEffectClass(101, nullptr); }
    // Registers the built-in classes as a whole, so the constructor has nothing to remember. As a
    // destructor it also runs when an ASSERT leaves the test early.
    ~WithoutBuiltInClass() { RegisterBuiltInEffectClasses(); }
};

TEST(EffectInterface, ChainEditingAndBackupsAnswerThatThereIsNone) {
    WithoutBuiltInClass noClass;
    auto* e = new CGainEffect();
    auto* other = new CGainEffect();
    // Backup and restore get the address of this pointer, so it shows below whether a refused call
    // changed it.
    IAudioEffect* slot = e;
    int32_t types[] = {22};
    // The list is evaluated from left to right before the loop body runs, so the edits have all
    // been tried when the first code is compared.
    for (int32_t r : {e->AddEffect(other), e->AddEffectOfType(22, nullptr, true),
                      e->AddEffectAtPosition(other, nullptr, true), e->RemoveEffect(other, true),
                      e->RemoveEffectsOfTypes(types, 1, true), e->RemoveAllEffects(),
                      e->RemoveEffectsNotOfTypes(types, 1), e->RemoveInactiveEffects(),
                      e->InterchangeTwoEffects(e, other), e->SortToDefaultConfiguration(false, nullptr),
                      e->SetDefaultConfiguration(types, 1)})
        EXPECT_EQ(r, AE_ERR_NOT_A_CHAIN);
    EXPECT_EQ(e->GetEffectCount(), 0);
    EXPECT_EQ(e->GetEffectAt(0), nullptr);
    EXPECT_EQ(e->GetDefaultConfiguration(nullptr, 0), 0);
    EXPECT_EQ(e->ReplaceEffect(e, other, false, 0), nullptr);
    EXPECT_EQ(e->ReplaceEffectAt(0, 22, false, 0), nullptr);
    EXPECT_EQ(other->GetReferenceCount(), 1); // no edit took a reference

    EXPECT_FALSE(e->HasBackup());
    EXPECT_EQ(e->RemoveBackup(), AE_ERR_FAILED);
    EXPECT_EQ(e->CloneBackup(0), nullptr);
    EXPECT_EQ(e->BackupEffect(&slot, false), nullptr);
    EXPECT_EQ(e->BackupInChain(other, false), nullptr);
    EXPECT_EQ(e->RestoreBackupOfClone(), nullptr);
    {
        modeltest::TraceLogCapture log;
        EXPECT_EQ(e->RestoreAudioEffectBackup(&slot), nullptr);
        EXPECT_TRUE(log.Has("CAudioEffect::RestoreAudioEffectBackup: failed, effect will not be closed\n"));
    }
    EXPECT_EQ(slot, e);
    EXPECT_EQ(e->GetReferenceCount(), 1); // the failed restore did not release it

    // A null argument is reported in two ways: settings and spec loading answer AE_ERR_NULL, the
    // two data parameter copies AE_ERR_FAILED.
    EXPECT_EQ(e->CopyEffectSettings(nullptr, 0), AE_ERR_NULL);
    EXPECT_EQ(e->CopyDataParametersFrom(nullptr, -1), AE_ERR_FAILED);
    EXPECT_EQ(e->CopyDataParametersTo(nullptr), AE_ERR_FAILED);
    EXPECT_EQ(e->LoadEffectSpecFromDWORDBuf(nullptr), AE_ERR_NULL);
    // Starts at a value other than the expected 9, so the later check proves that GetStateBlob
    // wrote it.
    int32_t count = 7;
    EXPECT_EQ(e->GetStateBlob(nullptr), nullptr);
    ASSERT_NE(e->GetStateBlob(&count), nullptr); // a plain effect describes its two parameters
    EXPECT_EQ(count, 9);
    EXPECT_EQ(e->ExchangeSettings(0), 1);
    EXPECT_FALSE(e->PrepareLoad());
    other->Release();
    e->Release();
}

TEST(EffectInterface, CloneWithoutTheDuplicateFlagAddsAReference) {
    WithoutBuiltInClass noClass;
    auto* e = new CGainEffect();
    // None of these masks contains 0x4. Each round takes the count from 1 to 2, and the Release
    // brings it back to 1 for the next.
    for (uint32_t flags : {0x0u, 0x2u, 0x20u, 0x22u}) {
        EXPECT_EQ(e->Clone(flags), e) << flags;
        EXPECT_EQ(e->GetReferenceCount(), 2) << flags;
        e->Release();
    }
    // A duplicate needs the effect factory; no reference is handed out without one.
    EXPECT_EQ(e->Clone(0x4), nullptr);
    // 0x24 is 0x20, which shared the object above, plus 0x4: the added bit alone turns the call
    // into a duplication.
    EXPECT_EQ(e->Clone(0x24), nullptr);
    EXPECT_EQ(e->GetReferenceCount(), 1);
    e->Release();
}

class CNamelessGain : public CGainEffect {
public:
    const char* GetName() override { return ""; }
};

TEST(EffectInterface, ProfileFormsNeedAStorageNameAndLeaveTheLoadingFlag) {
    auto* nameless = new CNamelessGain();
    EXPECT_EQ(nameless->LoadFromProfile("movanto.ini", -1, 0), 0);
    EXPECT_EQ(nameless->SaveToProfile("movanto.ini", -1, 0), 0);
    nameless->Release();
    testsupport::ScopedTempDir dir;
    const std::string ini = dir.file("fx.ini");
    auto* e = new CGainEffect();
    EXPECT_EQ(e->SaveToProfile(ini.c_str(), 1, 0), 1);
    EXPECT_EQ(e->LoadFromProfile(ini.c_str(), 1, 0), 1);
    // The flag marks a load in progress, so it has to be cleared again by the time the call
    // returns.
    EXPECT_EQ(e->GetStateFlags() & EFFECT_LOADING_PROFILE, 0u);
    e->Release();
}

LRESULT CALLBACK PlainWindow(HWND h, UINT m, WPARAM w, LPARAM l) {
    return DefWindowProcA(h, m, w, l);
}

// Records what the drawing callback receives, so the test can compare it after the call.
class CDisplayEffect : public CGainEffect {
public:
    int32_t OnDrawGraphicContext(int32_t key, void* target, const RECT* rectangle, void*,
                                 int32_t size) override {
        drawnOn = static_cast<CWnd*>(target);
        drawnKey = key;
        // Copied by value, because the test reads the rectangle when the callback has long
        // returned.
        drawnRect = *rectangle;
        drawnSize = size;
        // An arbitrary result that DrawGraphicContext has to hand through to its caller.
        return 5;
    }
    CWnd* drawnOn = nullptr;
    int32_t drawnKey = 0, drawnSize = 0;
    RECT drawnRect{};
};

TEST(EffectInterface, DrawingMapsTheWindowHandleToItsObject) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = PlainWindow;
    wc.lpszClassName = "EffectDisplayTestWindow";
    // The result is not checked: in a repeated run the class already exists, the call fails, and
    // the window is still created from the earlier registration.
    RegisterClassA(&wc);
    HWND window =
        CreateWindowExA(0, wc.lpszClassName, "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    auto* e = new CDisplayEffect();
    ASSERT_EQ(e->RegisterGraphicContext(7, 0, 32), 0);
    void* part;
    e->QueryGraphicInterface(0x4, &part);
    int32_t size = 0;
    ASSERT_NE(e->GetGraphicContextBuffer(7, 0, &size), nullptr);

    // Neither null nor a number that is no window handle gets as far as the callback, which is why
    // drawnOn is still null afterwards.
    EXPECT_EQ(e->DrawGraphicContext(7, nullptr, 0, 0, 1, 1, 0), AE_ERR_NOT_A_CHAIN);
    EXPECT_EQ(e->DrawGraphicContext(7, reinterpret_cast<void*>(0x4321), 0, 0, 1, 1, 0), AE_ERR_NOT_A_CHAIN);
    EXPECT_EQ(e->drawnOn, nullptr);
    EXPECT_EQ(e->DrawGraphicContext(9, window, 0, 0, 1, 1, 0), AE_ERR_FAILED); // no such key
    EXPECT_EQ(e->DrawGraphicContext(7, window, 1, 2, 3, 4, 0), 5);
    ASSERT_NE(e->drawnOn, nullptr);
    EXPECT_EQ(e->drawnOn->GetSafeHwnd(), window);
    EXPECT_EQ(e->drawnKey, 7);
    EXPECT_EQ(e->drawnSize, 32);
    EXPECT_EQ(e->drawnRect.left, 1);
    // The four numbers are edges: the last one arrives as bottom = 4, where a height would have
    // given 2 + 4 = 6.
    EXPECT_EQ(e->drawnRect.bottom, 4);
    e->ReleaseGraphicInterface();
    e->Release();
    DestroyWindow(window);
}

} // namespace
