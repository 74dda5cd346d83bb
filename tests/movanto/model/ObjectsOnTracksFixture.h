// The hand-built search model with a balance of the memory an object's side blocks use: every
// test ends with the typed memory and the counted heap where it began.
#pragma once

#include "SearchTestModel.h"

#include "RuViCore/CoreMemory.h"
#include "model/ListEntries.h"
#include "model/ObjectsOnTracks.h"
#include "model/PlayListEntry.h"
#include "model/RubberCurves.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace objectstest {

class ObjectsTest : public ::testing::Test {
public:
    void SetUp() override {
        model = std::make_unique<searchtest::TestModel>();
        // The pools take their chunks from the heap on first use: let that happen first.
        FreePlayListEntry(CreatePlayListEntry("test", __LINE__, 1));
        FreeRubberListEntry(CreateRubberListEntry("test", __LINE__));
        for (TMemoryType type : kTypes)
            baseline.push_back(GetMemoryTypeBytes(type));
        counted = GetCountedMallocBytes();
    }
    void TearDown() override {
        model.reset();
        for (size_t i = 0; i < kTypes.size(); ++i)
            EXPECT_EQ(GetMemoryTypeBytes(kTypes[i]), baseline[i]) << "memory type " << kTypes[i];
        EXPECT_EQ(GetCountedMallocBytes(), counted);
    }

    // An arrangement of n tracks with a grid of 1000 samples.
    ProjektInfo* Arrangement(int n) { return model->AddArrangement(n); }
    SampleInfo* Track(ProjektInfo* a, int i) { return model->Track(a, i); }
    PlayListEntry* Add(SampleInfo* t, int32_t start, int32_t end, SampleInfo* media = nullptr) {
        PlayListEntry* o = model->AddObject(t, start, end, media);
        o->ple_StartSample = 0;
        o->ple_EndSample = end - start;
        o->ple_OrigStartSample = 0;
        o->ple_OrigEndSample = end - start;
        return o;
    }

    std::unique_ptr<searchtest::TestModel> model;
    const std::vector<TMemoryType> kTypes{1, MEMTYPE_RUBBERCURVE, 38};
    std::vector<int64_t> baseline;
    int64_t counted = 0;
};

} // namespace objectstest
