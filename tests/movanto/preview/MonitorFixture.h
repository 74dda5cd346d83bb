// A stand-in monitor for the size and tool tests: its video area, work area, layout rectangle and
// the layout's trial answers are plain fields the hooks read and write; a real arrangement record
// with one picture or video object on one track.
#pragma once

#include "audio/samples/SbGlobals.h"
#include "model/EffectPoints.h"
#include "model/ListEntries.h"
#include "model/PlayListEntry.h"
#include "model/ProjektConstruction.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "preview/MonitorSize.h"
#include "preview/MonitorSizing.h"

#include <win32/messagebox.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace monitortest {

struct FakeMonitor {
    SIZE video{384, 288};
    RECT work{0, 0, 1280, 1024};
    bool knowsWorkArea = true;
    bool layoutManager = false;
    bool layoutWindow = true;
    RECT layout{10, 20, 394, 308};
    // Trial outcomes for the candidate sizes the layout does not take (outcome 2).
    std::function<bool(SIZE)> fits = [](SIZE) { return true; };
    std::vector<SIZE> tried;
    SIZE extent{8, 40};
    double trackerAspect = 0.0;
    int repaints = 0;

    MonitorWindowHooks Hooks() {
        MonitorWindowHooks h;
        h.window = [] { return HWND(reinterpret_cast<void*>(0x1234)); };
        h.getVideoSize = [this](SIZE* out) {
            *out = video;
            return true;
        };
        h.getWorkArea = [this](RECT* out) {
            *out = work;
            return knowsWorkArea;
        };
        h.frameExtent = [this] { return extent; };
        h.hasLayoutManager = [this] { return layoutManager; };
        h.isLayoutWindow = [this] { return layoutWindow; };
        h.getLayoutRect = [this](RECT* out) {
            *out = layout;
            return true;
        };
        h.setLayoutRect = [this](const RECT& r, DWORD) { layout = r; };
        h.checkLayout = [this] {
            const SIZE s{layout.right - layout.left, layout.bottom - layout.top};
            tried.push_back(s);
            return fits(s) ? 0 : 2;
        };
        // The layout gives the monitor what it holds for it.
        h.applyLayout = [this](DWORD) {
            video = SIZE{layout.right - layout.left, layout.bottom - layout.top};
        };
        h.setTrackerAspect = [this](double a) { trackerAspect = a; };
        h.repaintFrame = [this] { ++repaints; };
        h.getVideoRect = [this](RECT* out) {
            *out = RECT{0, 0, video.cx, video.cy};
            return true;
        };
        return h;
    }
};

// Answers the requesters with scripted buttons (1-based) and keeps their texts.
class ScriptedAnswers {
public:
    explicit ScriptedAnswers(std::vector<int> answers) : m_answers(std::move(answers)) {
        m_previous = win32::SetAnswerHook([this](const win32::Question& q) {
            texts.push_back(q.text);
            buttons.push_back(q.buttons);
            if (m_next < m_answers.size())
                return m_answers[m_next++];
            return q.defaultAnswer;
        });
    }
    ~ScriptedAnswers() { win32::SetAnswerHook(m_previous); }
    std::vector<std::string> texts;
    std::vector<std::vector<std::string>> buttons;

private:
    std::vector<int> m_answers;
    size_t m_next = 0;
    win32::AnswerHook m_previous;
};

class MonitorTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(InitSampleBase(), 1);
        SetCurrentMonitorPreset(-1);
        hooks = monitor.Hooks();
        SetMonitorWindowHooks(&hooks);
        arrangement.pi_Type = PI_TYPE_ARRANGEMENT;
        arrangement.pi_Periods = 48000;
        CountedListInit(&arrangement.pi_SampleInfoList);
        CountedListInit(&arrangement.pi_UndoPIList); // the zoom tools push undo steps
        SetFormat(720, 576, 4.0 / 3.0);
        arrangement.pi_FrameRate = 25.0;
        // Listed as open (the current arrangement must be one), taken out before the base goes.
        ListAddTail(&SampleBase->sb_PLProjektList.list, &arrangement.pi_Node,
                    &SampleBase->sb_PLProjektList.count, 0);
    }
    void TearDown() override {
        ListRemove(&arrangement.pi_Node, &SampleBase->sb_PLProjektList.count, 0);
        SetCurrentArrangement(nullptr);
        SetMonitorWindowHooks(nullptr);
        SetCurrentMonitorPreset(-1);
        FreeSampleBase();
    }
    void SetFormat(int32_t w, int32_t h, double aspect) {
        arrangement.pi_Res[0] = w;
        arrangement.pi_Res[1] = h;
        arrangement.pi_AspectRatio = aspect;
    }
    // One object of the kind (SI_PICTURE or SI_VIDEO) of the frame's size, selected.
    PlayListEntry* AddObject(uint32_t kind) {
        track.si_Flags = 0;
        CountedListInit(&track.si_PlayListEntryList);
        ListAddTail(&arrangement.pi_SampleInfoList.list, &track.si_Node, &arrangement.pi_SampleInfoList.count,
                    0);
        media.si_Flags = kind;
        SetPlayListEntryConstants(&object);
        object.ple_Sample = &media;
        object.ple_StartZeit = 0;
        object.ple_EndZeit = object.ple_TempEndZeit = 480000;
        object.ple_EndSample = object.ple_OrigEndSample = 480000;
        object.ple_OrigSize[0] = arrangement.pi_Res[0];
        object.ple_OrigSize[1] = arrangement.pi_Res[1];
        SetNewObjectEffectDefaults(&object);
        object.ple_PictureFlags = 0x400u; // a solid picture, the mix of a new object
        object.ple_TimeFactor = 1.0f;
        object.ple_Flags |= PLE_SELECTED;
        ListAddTail(&track.si_PlayListEntryList.list, &object.ple_Node, &track.si_PlayListEntryList.count, 0);
        return &object;
    }

    FakeMonitor monitor;
    MonitorWindowHooks hooks;
    ProjektInfo arrangement{};
    SampleInfo track{};
    SampleInfo media{};
    PlayListEntry object{};
};

} // namespace monitortest
