#include "core/ProgramListeners.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Recorder : IObjectListener, IProjectListener, IMarkerListener, IPlayStateListener {
    std::vector<std::pair<int, TProgramEvent>> calls;
    CGeneralProgramListenerAccu* removeOnCall = nullptr;
    IObjectListener* alsoRemove = nullptr;

    void OnObjectEvent(int op, TProgramEvent e, ProjektInfo*, PlayListEntry*, intptr_t) override {
        calls.emplace_back(op, e);
        if (removeOnCall) {
            removeOnCall->RemoveObjectListener(this);
            if (alsoRemove)
                removeOnCall->RemoveObjectListener(alsoRemove);
        }
    }
    void OnProjectEvent(int op, TProgramEvent e, ProjektInfo*, void*) override { calls.emplace_back(op, e); }
    void OnMarkerEvent(int op, TProgramEvent e, ProjektInfo*, MarkerListEntry*) override { calls.emplace_back(op, e); }
    void OnPlayStateEvent(int op, TProgramEvent e, ProjektInfo*, int64_t) override { calls.emplace_back(op, e); }
};

struct AccuGuard {
    CGeneralProgramListenerAccu accu;
    AccuGuard() { SetProgramListenerAccu(&accu); }
    ~AccuGuard() { SetProgramListenerAccu(nullptr); }
};

} // namespace

TEST(ProgramListeners, EventsReachTheirNumberedOperations) {
    struct Case {
        int (*map)(TProgramEvent);
        TProgramEvent event;
        int op;
    } cases[] = {
        {ObjectListenerOperation, 0, 0},   {ObjectListenerOperation, 19, 2},  {ObjectListenerOperation, 30, 6},
        {ObjectListenerOperation, 34, 9},  {ObjectListenerOperation, 33, 10}, {ObjectListenerOperation, 3, 12},
        {ObjectListenerOperation, 54, 18}, {ObjectListenerOperation, 16, -1}, {ProjectListenerOperation, 25, 0},
        {ProjectListenerOperation, 41, 5}, {ProjectListenerOperation, 22, -1}, {MarkerListenerOperation, 17, 0},
        {MarkerListenerOperation, 18, 4},  {MarkerListenerOperation, 4, 5},   {PlayStateListenerOperation, 43, 0},
        {PlayStateListenerOperation, 45, 2}, {PlayStateListenerOperation, 7, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.map(c.event), c.op) << "event " << c.event;
}

TEST(ProgramListeners, NotifyDispatchesOnlyWhenTheAccumulatorExists) {
    Recorder r;
    NotifyObjectListeners(nullptr, nullptr, 0); // no accumulator: nothing, no crash
    {
        AccuGuard g;
        g.accu.AddObjectListener(&r);
        g.accu.AddObjectListener(&r); // registering twice keeps one entry
        g.accu.AddMarkerListener(&r);
        g.accu.AddProjectListener(&r);
        NotifyObjectListeners(nullptr, nullptr, 19);
        NotifyObjectListenersEx(nullptr, nullptr, 31, 7);
        NotifyMarkerListeners(nullptr, nullptr, 18);
        NotifyProjectListeners(nullptr, nullptr, 41);
        NotifyProjectListeners(nullptr, nullptr, 999); // a code no operation takes
        g.accu.PlayStateEvent(43, nullptr, 100);         // not registered as play-state listener
    }
    std::vector<std::pair<int, TProgramEvent>> want = {{2, 19}, {7, 31}, {4, 18}, {5, 41}};
    EXPECT_EQ(r.calls, want);
}

TEST(ProgramListeners, ListenerMayRemoveItselfAndOthersDuringDispatch) {
    AccuGuard g;
    Recorder a, b;
    a.removeOnCall = &g.accu;
    a.alsoRemove = &b;
    g.accu.AddObjectListener(&a);
    g.accu.AddObjectListener(&b);
    NotifyObjectListeners(nullptr, nullptr, 0);
    NotifyObjectListeners(nullptr, nullptr, 0);
    EXPECT_EQ(a.calls.size(), 1u);
    EXPECT_TRUE(b.calls.empty()); // removed before its turn
    EXPECT_EQ(g.accu.ListenerCount(), 0u);
}
