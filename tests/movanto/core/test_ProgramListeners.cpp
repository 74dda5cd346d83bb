#include "core/ProgramListeners.h"

#include <gtest/gtest.h>

#include <string>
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
    void OnMarkerEvent(int op, TProgramEvent e, ProjektInfo*, MarkerListEntry*) override {
        calls.emplace_back(op, e);
    }
    void OnPlayStateEvent(int op, TProgramEvent e, ProjektInfo*, int64_t) override {
        calls.emplace_back(op, e);
    }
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
        {ObjectListenerOperation, 0, -1},    {ObjectListenerOperation, 1, 1},
        {ObjectListenerOperation, 19, 2},    {ObjectListenerOperation, 30, 6},
        {ObjectListenerOperation, 34, 9},    {ObjectListenerOperation, 33, 10},
        {ObjectListenerOperation, 3, 12},    {ObjectListenerOperation, 54, 18},
        {ObjectListenerOperation, 16, -1},   {ProjectListenerOperation, 25, 0},
        {ProjectListenerOperation, 41, 5},   {ProjectListenerOperation, 22, -1},
        {MarkerListenerOperation, 17, 0},    {MarkerListenerOperation, 18, 4},
        {MarkerListenerOperation, 4, 5},     {PlayStateListenerOperation, 5, 0},
        {PlayStateListenerOperation, 6, 1},  {PlayStateListenerOperation, 28, 2},
        {PlayStateListenerOperation, 43, 3}, {PlayStateListenerOperation, 44, 4},
        {PlayStateListenerOperation, 45, 5}, {PlayStateListenerOperation, 7, -1},
        {PlayStateListenerOperation, 8, -1}, {MarkerListenerOperation, 2, 6},
        {MarkerListenerOperation, 5, -1},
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
        g.accu.PlayStateEvent(43, nullptr, 100);       // not registered as play-state listener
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
    NotifyObjectListeners(nullptr, nullptr, 1);
    NotifyObjectListeners(nullptr, nullptr, 1);
    EXPECT_EQ(a.calls.size(), 1u);
    EXPECT_TRUE(b.calls.empty()); // removed before its turn
    EXPECT_EQ(g.accu.ListenerCount(), 0u);
}

namespace {

std::vector<std::string> g_reactionLog;
ProjektInfo* const kOpen = reinterpret_cast<ProjektInfo*>(0x1000);
ProjektInfo* const kClosed = reinterpret_cast<ProjektInfo*>(0x2000);
ProjektInfo* const kOwner = reinterpret_cast<ProjektInfo*>(0x3000);
PlayListEntry* const kObject = reinterpret_cast<PlayListEntry*>(0x4000);

void FirstReaction(TProgramEvent e, ProjektInfo*, void*, intptr_t v) {
    g_reactionLog.push_back("first " + std::to_string(e) + " " + std::to_string(v));
}
void SecondReaction(TProgramEvent e, ProjektInfo* p, void*, intptr_t) {
    g_reactionLog.push_back("second " + std::to_string(e) + (p == kOwner ? " owner" : ""));
}

struct OrderRecorder : IPlayStateListener, IProjectListener, IObjectListener, IVideoModeListener {
    void OnPlayStateEvent(int op, TProgramEvent e, ProjektInfo*, int64_t v) override {
        g_reactionLog.push_back("listener " + std::to_string(op) + " " + std::to_string(e) + " " +
                                std::to_string(v));
    }
    void OnProjectEvent(int op, TProgramEvent, ProjektInfo*, void*) override {
        g_reactionLog.push_back("project listener " + std::to_string(op));
    }
    void OnObjectEvent(int op, TProgramEvent, ProjektInfo* a, PlayListEntry*, intptr_t) override {
        g_reactionLog.push_back("object listener " + std::to_string(op) + (a == kOwner ? " owner" : ""));
    }
    void OnVideoModeEvent(TProgramEvent e, IWoxVideoMode*) override {
        g_reactionLog.push_back("video mode " + std::to_string(e));
    }
};

} // namespace

TEST(ProgramListeners, ReactionsRunAfterListenersInOrder) {
    g_reactionLog.clear();
    OrderRecorder r;
    const int first = AddProgramEventReaction(PEK_PLAY_STATE, FirstReaction);
    const int second = AddProgramEventReaction(PEK_PLAY_STATE, SecondReaction);
    ASSERT_NE(first, 0);
    EXPECT_EQ(AddProgramEventReaction(PEK_COUNT, FirstReaction), 0);
    EXPECT_EQ(AddProgramEventReaction(PEK_OBJECT, nullptr), 0);
    NotifyPlayStateListeners(nullptr, PE_PLAY_STOPPED); // no accumulator: nothing at all
    {
        AccuGuard g;
        g.accu.AddPlayStateListener(&r);
        g.accu.AddVideoModeListener(&r);
        NotifyPlayStateListeners(nullptr, PE_PLAY_STOPPED);
        NotifyPlayStateListeners(nullptr, PE_PLAY_POSITION, 4800);
        NotifyPlayStateListeners(nullptr, PE_PLAY_LOOPED); // no operation, the reactions still see it
        RemoveProgramEventReaction(first);
        NotifyPlayStateListeners(nullptr, PE_CURSOR_MOVED, 7);
        NotifyVideoModeListeners(PE_VIDEO_MODE_ACTIVATED, nullptr);
    }
    RemoveProgramEventReaction(second);
    std::vector<std::string> want = {"listener 1 6 0",  "first 6 0", "second 6",    "listener 3 43 4800",
                                     "first 43 4800",   "second 43", "first 8 0",   "second 8",
                                     "listener 5 45 7", "second 45", "video mode 0"};
    EXPECT_EQ(g_reactionLog, want);
}

TEST(ProgramListeners, ProjectEventsOnlyForOpenProjectsAndObjectOwnerFound) {
    g_reactionLog.clear();
    OrderRecorder r;
    AccuGuard g;
    g.accu.AddProjectListener(&r);
    g.accu.AddObjectListener(&r);
    SetOpenProjectTest([](ProjektInfo* p) { return p == kOpen; });
    NotifyProjectListeners(kClosed, nullptr, PE_PROJECT_NEW_FINISHED);
    NotifyProjectListeners(kOpen, nullptr, PE_PROJECT_NEW_FINISHED);
    NotifyProjectListeners(nullptr, nullptr, PE_PROJECT_RESTORED_FROM_UNDO);
    SetOpenProjectTest(nullptr);

    // Ex without an arrangement: the owner scope names it, else the model's resolver.
    SetArrangementOfObjectResolver([](PlayListEntry*) { return kOwner; });
    NotifyObjectListenersEx(nullptr, kObject, PE_EFFECT_VALUE, 3);
    SetArrangementOfObjectResolver(nullptr);
    NotifyObjectListenersEx(nullptr, kObject, PE_EFFECT_VALUE, 3);
    {
        CObjectOwnerScope scope(kOwner);
        const int id = AddProgramEventReaction(PEK_OBJECT, SecondReaction);
        NotifyObjectListenersEx(nullptr, kObject, PE_OBJECT_NEW, 0); // reactions only
        RemoveProgramEventReaction(id);
    }
    std::vector<std::string> want = {"project listener 0", "project listener 5", "object listener 7 owner",
                                     "object listener 7", "second 0 owner"};
    EXPECT_EQ(g_reactionLog, want);
}
