// Pictures prepared by the preloader are adopted by the objects of the requesting engine's track
// that show the same file; the callback's answers for what is missing.
#include "video/PhotoPreload.h"

#include "audio/samples/SbGlobals.h"
#include "frames/bm_lpbi.h"
#include "model/PlayListEntry.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "video/Video1.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>

namespace {

// The preloader's result: the prepared object and its file name.
class PreparedResult : public IPreparedBMPObject {
public:
    // Object and name are kept as plain pointers and stay the property of the test, which must
    // keep both alive while the result is in use. With answers false, the object behaves like a
    // result that lacks the interface.
    PreparedResult(BMPObject* object, const char* name, bool answers)
        : m_object(object), m_name(name), m_answers(answers) {}
    STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
        *object = nullptr;
        if (m_answers && riid == IID_IPreparedBMPObject) {
            *object = static_cast<IPreparedBMPObject*>(this);
            AddRef();
            return S_OK;
        }
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++m_refs; }
    // Counts down without deleting, because the tests create this object on the stack.
    STDMETHODIMP_(ULONG) Release() override { return --m_refs; }
    STDMETHODIMP GetPreparedObject(BMPObject** object, const char** fileName) override {
        *object = m_object;
        *fileName = m_name;
        return S_OK;
    }
    // The 1 stands for the test's own reference. If the callback returns each reference it takes,
    // the count is 1 again afterwards.
    ULONG m_refs = 1;

private:
    BMPObject* m_object;
    const char* m_name;
    bool m_answers;
};

IWOXVideoFrame* Picture(LONG w, LONG h) {
    VideoFrameRequest r;
    InitVideoFrameRequest(&r, MEDIASUBTYPE_RGB24, SIZE{w, h}, -1.0, 0);
    return CreateVideoFrameForFormat(&r, VFR_BLACK, 17, __FILE__, __LINE__);
}

class PhotoPreloadTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(InitSampleBase(), 1);
        RegisterVideoFrameRequestServices();
        m_arrangement.pi_Type = PI_TYPE_ARRANGEMENT;
        m_arrangement.pi_Periods = 48000;
        CountedListInit(&m_arrangement.pi_SampleInfoList);
        // Being linked into this list is what makes the arrangement count as open. The callback
        // refuses one that is not in it, so this must happen before an engine's result is
        // delivered.
        ListAddTail(&SampleBase->sb_PLProjektList.list, &m_arrangement.pi_Node,
                    &SampleBase->sb_PLProjektList.count, 0);
        m_picture.si_Flags = SI_PICTURE;
        m_video.si_Flags = SI_VIDEO;
    }
    void TearDown() override {
        // Attaching null hands back the cache that was attached before, which is then freed.
        // Projects without a cache give null and are skipped.
        for (ProjektInfo& p : m_projects)
            if (BMPObject* o = AttachBMPObject(&p, nullptr))
                FreeBMPObject(o);
        // The arrangement is a member of the fixture, so it is unlinked before the list that
        // refers to it is freed.
        ListRemove(&m_arrangement.pi_Node, &SampleBase->sb_PLProjektList.count, 0);
        FreeSampleBase();
    }
    SampleInfo* Track() {
        SampleInfo& t = m_tracks.emplace_back();
        CountedListInit(&t.si_PlayListEntryList);
        ListAddTail(&m_arrangement.pi_SampleInfoList.list, &t.si_Node, &m_arrangement.pi_SampleInfoList.count,
                    0);
        return &t;
    }
    // An object on the track showing the file, with its own (empty) photo cache.
    BMPObject* Object(SampleInfo* track, const char* name, SampleInfo* kind) {
        // Directory and file name together form the path that is compared with the prepared file,
        // here "/photos/a.jpg". The kind decides whether the object counts as a picture or as a
        // video.
        ProjektInfo& p = m_projects.emplace_back();
        p.pi_Type = PI_TYPE_WAVE;
        std::strcpy(p.pi_DirName, "/photos/");
        std::strcpy(p.pi_FileName, name);
        PlayListEntry& o = m_objects.emplace_back();
        o.ple_Sample = kind;
        o.ple_PI = &p;
        o.ple_StartZeit = 0;
        o.ple_EndZeit = o.ple_TempEndZeit = 48000;
        ListAddTail(&track->si_PlayListEntryList.list, &o.ple_Node, &track->si_PlayListEntryList.count, 0);
        // Created with new because TearDown frees it through FreeBMPObject. The returned pointer
        // is for looking at, not for deleting.
        auto* cache = new BMPObject(name, 0);
        AttachBMPObject(&p, cache);
        return cache;
    }
    // The engine whose first entry is the track's first object.
    CVideoEngine* Engine(ProjektInfo* arrangement, SampleInfo* track) {
        VideoFrameRequest r;
        InitVideoFrameRequest(&r, MEDIASUBTYPE_RGB24, SIZE{32, 24}, -1.0, 0);
        CVideoEngine* engine = CreateVideoEngine(arrangement, 0, &r, 0, nullptr, nullptr);
        // The render entry ties the engine to the track, so the track needs at least one object
        // before this is called. The caller releases the engine.
        engine->AddRenderEntry(CountedListFirst<PlayListEntry>(track->si_PlayListEntryList), track, 0);
        return engine;
    }

    ProjektInfo m_arrangement{};
    SampleInfo m_picture{}, m_video{};
    // Deques, because adding at the end does not move the elements already there. The lists and
    // the returned pointers refer to these elements directly, and a growing vector would leave
    // them dangling.
    std::deque<SampleInfo> m_tracks;
    std::deque<ProjektInfo> m_projects;
    std::deque<PlayListEntry> m_objects;
};

} // namespace

TEST_F(PhotoPreloadTest, ObjectsOfTheTrackShowingTheFileAdoptThePreparedPicture) {
    SampleInfo* track = Track();
    SampleInfo* other = Track();
    // Each of the other objects differs from this one in a single respect: another file, another
    // spelling, video instead of picture, or another track.
    BMPObject* first = Object(track, "a.jpg", &m_picture);
    BMPObject* differentFile = Object(track, "b.jpg", &m_picture);
    BMPObject* sameFileUpperCase = Object(track, "A.JPG", &m_picture);
    BMPObject* video = Object(track, "a.jpg", &m_video);
    BMPObject* otherTrack = Object(other, "a.jpg", &m_picture);

    BMPObject prepared("/photos/a.jpg", 0);
    IWOXVideoFrame* frame = Picture(32, 24);
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(
        prepared.AddEntry(frame, BMPCACHE_SOURCE | BMPCACHE_RENDER, BMPEntryParams{32, 24, -1.0, 0, 0}));
    frame->Release();
    PreparedResult result(&prepared, "/photos/a.jpg", true);

    CVideoEngine* engine = Engine(&m_arrangement, track);
    auto* cb = new CPreloadBMPCB(engine, true);
    // The test lets go of the engine before the result arrives, so the callback must hold its own
    // reference.
    engine->Release();
    EXPECT_EQ(cb->OnFrameReady(nullptr, &result, 0, 0), S_OK);
    struct Expect {
        BMPObject* object;
        int32_t entries;
        bool preloaded;
    };
    // "A.JPG" adopts the picture too, so file names are compared without regard to case. The right
    // file name alone is not enough: the video and the object on the other track stay empty.
    for (const Expect& e :
         {Expect{first, 1, true}, Expect{sameFileUpperCase, 1, true}, Expect{differentFile, 0, false},
          Expect{video, 0, false}, Expect{otherTrack, 0, false}}) {
        EXPECT_EQ(e.object->EntryCount(), e.entries);
        EXPECT_EQ((e.object->Flags() & BMPOBJ_PRELOADED) != 0, e.preloaded);
    }
    EXPECT_EQ(result.m_refs, 1u) << "the interface is given back";
    // Starts as a non-null value, so the later check proves that the refused query has set it to
    // null.
    void* none = reinterpret_cast<void*>(1);
    EXPECT_EQ(cb->QueryInterface(IID_IUnknown, &none), E_NOTIMPL);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(cb->Release(), 0u);
}

TEST_F(PhotoPreloadTest, MissingContextResultOrArrangementAreRefused) {
    SampleInfo* track = Track();
    BMPObject* own = Object(track, "a.jpg", &m_picture);
    BMPObject prepared("/photos/a.jpg", 0);
    IWOXVideoFrame* frame = Picture(8, 8);
    ASSERT_NE(frame, nullptr);
    prepared.AddEntry(frame, BMPCACHE_SOURCE, BMPEntryParams{8, 8, -1.0, 0, 0});
    frame->Release();
    PreparedResult answers(&prepared, "/photos/a.jpg", true);
    PreparedResult silent(&prepared, "/photos/a.jpg", false);
    // Filled in like an arrangement but never linked into the list of SampleBase, so to the
    // callback it looks like one that was closed while the picture was being prepared.
    ProjektInfo closed{};
    closed.pi_Type = PI_TYPE_ARRANGEMENT;
    struct Case {
        const char* name;
        ProjektInfo* arrangement; // null: no context
        IUnknown* result;
        HRESULT expected;
    };
    // Each case lacks one thing and has the rest in order, so the expected code can be traced to
    // that one refusal.
    const Case cases[] = {
        {"no context", nullptr, &answers, E_UNEXPECTED},
        {"no result", &m_arrangement, nullptr, E_POINTER},
        {"arrangement gone", &closed, &answers, E_INVALIDARG},
        {"result without the interface", &m_arrangement, &silent, E_NOINTERFACE},
    };
    for (const Case& c : cases) {
        CVideoEngine* engine = c.arrangement ? Engine(c.arrangement, track) : nullptr;
        auto* cb = new CPreloadBMPCB(engine, false);
        // Created with true, as in the test before, the callback is let go by a single Release.
        // Created with false, it needs this AddRef first for the last Release to reach 0.
        cb->AddRef();
        if (engine)
            engine->Release();
        EXPECT_EQ(cb->OnFrameReady(nullptr, c.result, 0, 0), c.expected) << c.name;
        // A refusal must leave the object's cache as it was, even though its file name matches.
        EXPECT_EQ(own->EntryCount(), 0) << c.name;
        EXPECT_EQ(cb->Release(), 0u);
    }
}
