// A shown arranger window over a test arrangement of four tracks, the views registered, for the
// window tests of this folder.
#pragma once

#include "views/ArrangerView.h"

#include "../model/SearchTestModel.h"
#include "model/ArrangerRows.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"

#include <windows.h>

#include <gtest/gtest.h>

class ArrangerWindowFixture : public ::testing::Test {
protected:
    void SetUp() override {
        views::RegisterArrangerViews();
        window = views::CreateArrangerWindow(a, nullptr, RECT{0, 0, 800, 400});
        ASSERT_NE(window, nullptr);
    }
    void TearDown() override {
        if (window)
            DestroyWindow(window);
        views::UnregisterArrangerViews();
        ForgetArrangerViewLayout(a);
        views::ForgetArrangerRecords(a);
    }
    TrackViewState& Row(int track) { return model.Track(a, track)->si_TrackViews[0]; }
    searchtest::TestModel model;
    ProjektInfo* a = model.AddArrangement(4, 1000000);
    HWND window = nullptr;
};
