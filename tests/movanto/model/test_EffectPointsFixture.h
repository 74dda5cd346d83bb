// Objects for the effect point and render tests: a real arrangement with one track (the search
// test model), media of each kind, a recorder of the effect events and of the bitmap-cache
// releases, and the log for the trace lines.
#pragma once

#include "SearchTestModel.h"
#include "TestSupport.h"
#include "TraceLogCapture.h"
#include "core/ProgramListeners.h"
#include "model/EffectPoints.h"
#include "model/EffectPointsServices.h"
#include "model/PlayListEntry.h"
#include "model/RubberCurves.h"
#include "model/records/SampleInfo.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace effecttest {

struct Event {
    TProgramEvent code;
    intptr_t id;
    bool operator==(const Event&) const = default;
};

class EventRecorder : public IObjectListener {
public:
    void OnObjectEvent(int, TProgramEvent event, ProjektInfo*, PlayListEntry*, intptr_t parameter) override {
        if (event >= PE_EFFECT_ON && event <= PE_CURVE_OFF)
            events.push_back({event, parameter});
    }
    std::vector<Event> events;
};

class EffectTest : public ::testing::Test {
protected:
    void SetUp() override {
        GetProgramListenerAccu()->AddObjectListener(&recorder);
        invalidations().clear();
        SetPLEBitmapCacheInvalidator([](PlayListEntry* o, int32_t kind) {
            invalidations().push_back({o, kind});
        });
    }
    void TearDown() override {
        SetPLEBitmapCacheInvalidator(nullptr);
        if (CGeneralProgramListenerAccu* accu = GetProgramListenerAccu())
            accu->RemoveObjectListener(&recorder);
        traceLog.reset();
    }

    // An object on the track with every effect at its default and nothing switched on.
    PlayListEntry* Object(SampleInfo* media, int32_t start = 10000, int32_t end = 58000) {
        PlayListEntry* o = model.AddObject(model.Track(arrangement, 0), start, end, media);
        SetObjectEffectDefaults(o);
        o->ple_FXActive = CEffFlags();
        o->ple_CurveActive = CEffFlags();
        o->ple_Volume = 65535;
        o->ple_Flags = 0;
        return o;
    }

    // The object gets a curve of the id, switched on (no points unless the test adds them).
    static RubberCurve* CurveOn(PlayListEntry* o, EffectParamId id) {
        RubberCurve* curve = FindRubberCurve(o, id, 1);
        SetRubberCurveActive(o, id);
        return curve;
    }

    // Sends the trace lines into a fresh log file from here on.
    void CaptureLog() { traceLog = std::make_unique<modeltest::TraceLogCapture>(); }
    bool LogHas(const std::string& text) const { return traceLog && traceLog->Has(text); }

    static std::vector<std::pair<PlayListEntry*, int32_t>>& invalidations() {
        static std::vector<std::pair<PlayListEntry*, int32_t>> list;
        return list;
    }

    searchtest::TestModel model;
    ProjektInfo* arrangement = model.AddArrangement(1, 1000000);
    SampleInfo* audio = model.Media(SI_HARDDISK);
    SampleInfo* video = model.Media(SI_VIDEO);
    SampleInfo* picture = model.Media(SI_PICTURE);
    SampleInfo* title = model.Media(SI_TITLE);
    SampleInfo* effectLib = model.Media(SI_EFFECTLIB | SI_VIDEO);
    EventRecorder recorder;

private:
    std::unique_ptr<modeltest::TraceLogCapture> traceLog;
};

} // namespace effecttest
