// The tracker owner's and the pipette's listener lists: masks, the adjust answer, the owner's end.
#include "WOXTrackerListeners.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Writes each event as a short text into one log, so a single string comparison checks which
// events arrived, with what values and in what order.
struct Recorder : CTrackerOwnerListener, CPipetteListener {
    explicit Recorder(bool adjusts = false) : adjusts(adjusts) {}
    void OnTrackerQuadrangleChanged(const CWOX_Sender&, const Quadrangle&, const Quadrangle& after,
                                    UINT) override {
        log += "changed " + std::to_string(after.pt[2].x) + ";";
    }
    bool OnTrackerAdjustQuadrangle(const CWOX_Sender&, int handle, const Quadrangle&, Quadrangle* dragged,
                                   bool first) override {
        log += "adjust " + std::to_string(handle) + (first ? " first;" : ";");
        // Changes the dragged shape only when it also answers true, so the test can tell an
        // adjusting listener from one that merely looks on.
        if (adjusts)
            dragged->pt[2].x = 99;
        return adjusts;
    }
    void OnTrackerOwnerSized(const CWOX_Sender&, int w, int h) override {
        log += "sized " + std::to_string(w) + "x" + std::to_string(h) + ";";
    }
    void OnTrackerOwnerDestroyed() override { log += "destroyed;"; }
    void OnTrackerClick(const CWOX_Sender&, POINT p, const RECT&) override {
        log += "click " + std::to_string(p.x) + ";";
    }
    void OnTrackerKeyDown(const CWOX_Sender&, UINT key, bool* handled) override {
        log += "key " + std::to_string(key) + ";";
        *handled = true;
    }
    void OnPipetteClicked(const CWOX_Sender&, int x, int y) override {
        log += "pipette " + std::to_string(x) + "," + std::to_string(y) + ";";
    }
    bool adjusts;
    std::string log;
};

// Recorder has two listener bases; going through the tracker one says which is meant. Adding and
// removing must use the same pointer, hence one helper for both.
CWOX_Listener* AsTracker(Recorder* r) {
    return static_cast<CTrackerOwnerListener*>(r);
}

TEST(TrackerListeners, MasksSelectTheEventsAndAnyAdjustmentCounts) {
    // Declared outside the block because the accumulator reports its end to the listeners still in
    // its list, and their logs are read after that.
    Recorder all, onlyAdjust(true), later;
    {
        CTrackerOwnerListenerAccu accu;
        // A mask of 0 selects every event sent here, as the full log at the end shows.
        accu.AddListenerWithMask(AsTracker(&all), 0);
        accu.AddListenerWithMask(AsTracker(&onlyAdjust), TRACKER_EVENT_ADJUST);
        accu.AddListenerWithMask(AsTracker(&later), TRACKER_EVENT_ADJUST | TRACKER_EVENT_KEY_DOWN |
                                                        TRACKER_EVENT_OWNER_DESTROYED);
        const CWOX_Sender sender(nullptr, 0);
        // The corner pt[2] has x = 10, which is the number in "changed 10".
        const Quadrangle before = QuadrangleFromRect(RECT{0, 0, 10, 10});
        Quadrangle dragged = before;
        accu.SendQuadrangleChanged(sender, before, before, 0);
        // The middle listener adjusts; the last one's false does not reset the answer.
        EXPECT_TRUE(accu.SendAdjustQuadrangle(sender, 2, before, &dragged, true));
        EXPECT_EQ(dragged.pt[2].x, 99);
        accu.SendOwnerSized(sender, 320, 240);
        accu.SendClick(sender, POINT{5, 6}, RECT{});
        bool handled = false;
        accu.SendKeyDown(sender, 27, &handled);
        EXPECT_TRUE(handled);
        // With the only adjusting listener gone, the same call must answer false, though the two
        // others are still asked.
        accu.RemoveListener(AsTracker(&onlyAdjust));
        EXPECT_FALSE(accu.SendAdjustQuadrangle(sender, 8, before, &dragged, false));
    }
    // "destroyed" comes last, from the end of the block.
    EXPECT_EQ(all.log, "changed 10;adjust 2 first;sized 320x240;click 5;key 27;adjust 8;destroyed;");
    EXPECT_EQ(onlyAdjust.log, "adjust 2 first;");
    // No "changed", "sized" or "click", since its mask leaves them out.
    EXPECT_EQ(later.log, "adjust 2 first;key 27;adjust 8;destroyed;");
}

TEST(TrackerListeners, PipetteClicksReachPipetteListeners) {
    Recorder r;
    CPipetteOwnerListenerAccu accu;
    // The pipette base is chosen here, as this accumulator serves those listeners.
    accu.AddListenerWithMask(static_cast<CPipetteListener*>(&r), 0x1);
    accu.SendPipetteClicked(CWOX_Sender(nullptr, 0), 12, 34);
    EXPECT_EQ(r.log, "pipette 12,34;");
}

} // namespace
