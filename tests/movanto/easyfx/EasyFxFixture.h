// A real arrangement for the effect page tests: video, picture and audio objects on its tracks,
// the program-wide listener accumulator the pages register with, and the current arrangement set.
#pragma once

#include "audio/samples/SbGlobals.h"
#include "core/ProgramListeners.h"
#include "easyfx/EffectItems.h"
#include "easyfx/NonModalObjectDialog.h"
#include "model/EffectPoints.h"
#include "model/PlayListEntry.h"
#include "model/PlayListEntryPool.h"
#include "model/ProjektConstruction.h"
#include "model/UndoHistory.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <deque>
#include <vector>

namespace easyfxtest {

class EasyFxTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(InitSampleBase(), 1);
        SetProgramListenerAccu(&accu);
        ProjektDescription d;
        InitNewProjektDescription(&d);
        d.pd_TrackCount = 2;
        d.pd_Sample.sd_Length = 48000 * 60;
        d.pd_FileName = "Film.OVQ";
        d.pd_Folder = folder.path().c_str();
        arrangement = NewProjekt(&d, NP_NO_MASTER);
        ASSERT_NE(arrangement, nullptr);
        arrangement->pi_Size = 48000 * 60;
        SetCurrentArrangement(arrangement);
        SetReplaceCurveQuestion(nullptr);
    }
    void TearDown() override {
        SetReplaceCurveQuestion(nullptr);
        SetCurrentArrangement(nullptr);
        // The kinds are the test's own records: the arrangement's deletion does not release them.
        for (ProjektInfo* p = CountedListFirst<ProjektInfo>(SampleBase->sb_PLProjektList); p;
             p = CountedListNext(p))
            for (auto* t = CountedListFirst<SampleInfo>(p->pi_SampleInfoList); t; t = CountedListNext(t))
                for (auto* o = CountedListFirst<PlayListEntry>(t->si_PlayListEntryList); o;
                     o = CountedListNext(o))
                    o->ple_Sample = nullptr;
        // The arrangements and the media projects loaded for their objects (a title file's, say).
        DeleteAllProjekts();
        SetProgramListenerAccu(nullptr);
        FreeSampleBase();
    }

    SampleInfo* Track(int i) {
        auto* t = CountedListFirst<SampleInfo>(arrangement->pi_SampleInfoList);
        while (t && i-- > 0)
            t = CountedListNext(t);
        return t;
    }
    // An object of the kind (SI_VIDEO, SI_PICTURE, ...) on the track, seconds at 48 kHz.
    PlayListEntry* Add(int track, double from, double to, uint32_t kind) {
        PlayListEntry* o = CreatePlayListEntry("test", __LINE__, 0);
        SampleInfo& media = kinds.emplace_back();
        media.si_Flags = kind;
        o->ple_Sample = &media;
        o->ple_StartZeit = static_cast<int32_t>(from * 48000);
        o->ple_EndZeit = o->ple_TempEndZeit = static_cast<int32_t>(to * 48000);
        o->ple_StartSample = 0;
        o->ple_EndSample = o->ple_EndZeit - o->ple_StartZeit;
        o->ple_OrigStartSample = o->ple_StartSample;
        o->ple_OrigEndSample = o->ple_EndSample;
        o->ple_ID = ++lastId;
        SetObjectEffectDefaults(o);
        SampleInfo* t = Track(track);
        ListAddTail(&t->si_PlayListEntryList.list, &o->ple_Node, &t->si_PlayListEntryList.count, 0);
        return o;
    }

    testsupport::ScopedTempDir folder;
    CGeneralProgramListenerAccu accu;
    ProjektInfo* arrangement = nullptr;
    std::deque<SampleInfo> kinds;
    int64_t lastId = 1000;
};

// The pages as windows over that arrangement: made like the host makes them in a parent window of
// the test's own, destroyed with the test.
class EasyFxPagesTest : public EasyFxTest {
protected:
    void SetUp() override {
        EasyFxTest::SetUp();
        ASSERT_TRUE(
            parent.CreateEx(0, nullptr, "effects", WS_POPUP | WS_VISIBLE, 0, 0, 700, 300, nullptr, nullptr));
    }
    void TearDown() override {
        ClosePages();
        parent.DestroyWindow();
        EasyFxTest::TearDown();
    }
    void ClosePages() {
        for (CNonModalObjectDialog* page : pages)
            if (page->GetSafeHwnd())
                page->DestroyWindow();
        for (CNonModalObjectDialog* page : pages)
            delete page;
        pages.clear();
    }
    // A page made like the host makes it, then shown so that it binds.
    template <class Page> Page* Open(UINT templateId) {
        auto* page = new Page;
        pages.push_back(page);
        EXPECT_TRUE(page->CreateModeless(templateId, &parent));
        page->ShowWindow(SW_SHOW);
        page->RequestRebind(true);
        return page;
    }

    CWnd parent;
    std::vector<CNonModalObjectDialog*> pages;
};

} // namespace easyfxtest
