// Objects with curves for the rubber-curve tests: plain object records on an audio or picture
// sample, the curve events they send, and the balance of curve memory when the test ends.
#pragma once

#include "RuViCore/CoreMemory.h"
#include "audio/samples/SbGlobals.h"
#include "core/ProgramListeners.h"
#include "model/ListEntries.h"
#include "model/PlayListEntry.h"
#include "model/RubberCurves.h"
#include "model/RubberCurvesPoints.h"
#include "model/records/SampleInfo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace rubbertest {

// Keeps the event and its parameter in order of arrival and drops the listener number, project and
// object.
class EventLog : public IObjectListener {
public:
    void OnObjectEvent(int, TProgramEvent event, ProjektInfo*, PlayListEntry*, intptr_t parameter) override {
        // The parameter is narrowed to 32 bits, so values outside that range do not survive.
        events.emplace_back(event, static_cast<int32_t>(parameter));
    }
    int Count(TProgramEvent event) const {
        int n = 0;
        for (const auto& e : events)
            n += e.first == event;
        return n;
    }
    std::vector<std::pair<TProgramEvent, int32_t>> events;
};

// Routes program events to a log of its own while a test runs. Objects belong to the fixture, and
// their curves are freed in TearDown before curve memory is compared with its starting value.
class RubberCurveTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(InitSampleBase(), 1);
        // The point pool keeps its chunk: fill it once so the balance sees only curves.
        FreeRubberListEntry(CreateRubberListEntry("test", __LINE__));
        curveBytes = GetMemoryTypeBytes(MEMTYPE_RUBBERCURVE);
        audio->si_Flags = SI_MEMORY;
        picture->si_Flags = SI_PICTURE;
        // The program's own accu is kept and replaced by the fixture's, so only listeners added
        // here receive events sent through the current one.
        previousAccu = GetProgramListenerAccu();
        SetProgramListenerAccu(&accu);
        accu.AddObjectListener(&log);
    }
    void TearDown() override {
        // Curves go before the balance is checked; the object records themselves are released
        // later, with the fixture.
        for (auto& o : objects)
            FreeAllObjectCurves(o.get());
        accu.RemoveObjectListener(&log);
        // The accu is a member of the fixture, so the program must point back to the earlier one
        // before the fixture is destroyed.
        SetProgramListenerAccu(previousAccu);
        EXPECT_EQ(GetMemoryTypeBytes(MEMTYPE_RUBBERCURVE), curveBytes);
        FreeSampleBase();
    }

    // An object playing source [startSample, endSample) from timeline position startZeit.
    PlayListEntry* MakeObject(int32_t startSample, int32_t endSample, int32_t startZeit,
                              SampleInfo* sample = nullptr, float factor = 1.0f) {
        auto o = std::make_unique<PlayListEntry>();
        CountedListInit(&o->ple_CurveList, -2);
        o->ple_Sample = sample ? sample : audio.get();
        o->ple_StartSample = startSample;
        o->ple_EndSample = endSample;
        o->ple_StartZeit = startZeit;
        // Summed in 64 bits and then capped: a start of 2147483000 with 1000 samples would end at
        // 2147484000 and is stored as 2147483647. The time factor does not change this end.
        const int64_t end = static_cast<int64_t>(startZeit) + endSample - startSample;
        o->ple_EndZeit = static_cast<int32_t>(std::min<int64_t>(end, INT32_MAX));
        o->ple_TimeFactor = factor;
        objects.push_back(std::move(o));
        // The vector holds owning pointers, so the returned address stays valid when later objects
        // make it grow.
        return objects.back().get();
    }

    // Gives position and value pairs in list order, so the comparison also checks the order of
    // points. The curve must not be null.
    static std::vector<std::pair<int32_t, int32_t>> Points(const RubberCurve* c) {
        std::vector<std::pair<int32_t, int32_t>> v;
        for (auto* p = CountedListFirst<RubberPoint>(c->rc_Points); p; p = CountedListNext(p))
            v.emplace_back(p->rp_Position, p->rp_Value);
        return v;
    }

    // Declared before the objects, so the samples are destroyed after the objects that point to
    // them.
    std::unique_ptr<SampleInfo> audio = std::make_unique<SampleInfo>();
    std::unique_ptr<SampleInfo> picture = std::make_unique<SampleInfo>();
    std::vector<std::unique_ptr<PlayListEntry>> objects;
    CGeneralProgramListenerAccu accu;
    CGeneralProgramListenerAccu* previousAccu = nullptr;
    EventLog log;
    int64_t curveBytes = 0;
};

} // namespace rubbertest
