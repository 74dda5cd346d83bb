// The DV writer's delivery queue against sources that note what reaches them: pictures and sound
// arrive in the order they were handed over, as copies (the caller's buffers are reused at once),
// on the queue's thread; a failed delivery is returned by the next hand-over and by the drain, and
// nothing handed over after it reaches the graph.
#include "Formate/DvDeliveryQueue.h"

#include <qzexport/QzExport.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// What reached the sources, in order: "v<first pixel byte>" or "a<first sample>:<frames>".
struct Journal {
    std::mutex lock;
    std::vector<std::string> calls;
    std::thread::id thread;
    int failAt = -1; // the call that fails (0-based), -1 none
    HRESULT Note(std::string call) {
        std::lock_guard<std::mutex> hold(lock);
        thread = std::this_thread::get_id();
        calls.push_back(std::move(call));
        // A slow graph: the caller gets ahead and the queue fills.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return int(calls.size()) - 1 == failAt ? E_FAIL : S_OK;
    }
};

struct FakeVideo final : IQZVideoSource {
    Journal* journal;
    explicit FakeVideo(Journal* j) : journal(j) {}
    STDMETHODIMP QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    STDMETHODIMP_(ULONG) AddRef() override { return 1; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP GetMediaType(AM_MEDIA_TYPE*) override { return E_NOTIMPL; }
    STDMETHODIMP GetDeliveredCount(uint64_t*) override { return E_NOTIMPL; }
    STDMETHODIMP SetMediaType(const AM_MEDIA_TYPE*) override { return E_NOTIMPL; }
    STDMETHODIMP DeliverFrame(const BITMAPINFOHEADER* frame) override {
        const auto* pixels = reinterpret_cast<const uint8_t*>(frame) + frame->biSize;
        // The whole picture came: its last byte is its first.
        if (pixels[frame->biSizeImage - 1] != pixels[0])
            return E_UNEXPECTED;
        return journal->Note("v" + std::to_string(pixels[0]));
    }
};

struct FakeSound final : IQZWavSource {
    Journal* journal;
    explicit FakeSound(Journal* j) : journal(j) {}
    STDMETHODIMP QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    STDMETHODIMP_(ULONG) AddRef() override { return 1; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP GetMediaType(AM_MEDIA_TYPE*) override { return E_NOTIMPL; }
    STDMETHODIMP GetDeliveredCount(uint64_t*) override { return E_NOTIMPL; }
    STDMETHODIMP SetMediaType(const AM_MEDIA_TYPE*) override { return E_NOTIMPL; }
    STDMETHODIMP DeliverSamples(const short* samples, uint32_t frames) override {
        return journal->Note("a" + std::to_string(samples[0]) + ":" + std::to_string(frames));
    }
};

// One reused buffer for every picture, as the export engine hands them over.
struct Picture {
    std::vector<uint8_t> bytes = std::vector<uint8_t>(sizeof(BITMAPINFOHEADER) + 64 * 3 * 8);
    const BITMAPINFOHEADER* Fill(uint8_t value) {
        BITMAPINFOHEADER h{};
        h.biSize = sizeof h;
        h.biWidth = 64;
        h.biHeight = 8;
        h.biBitCount = 24;
        h.biSizeImage = 64 * 3 * 8;
        std::memcpy(bytes.data(), &h, sizeof h);
        std::memset(bytes.data() + sizeof h, value, h.biSizeImage);
        return reinterpret_cast<const BITMAPINFOHEADER*>(bytes.data());
    }
};

} // namespace

TEST(DvDeliveryQueue, PicturesAndSoundArriveInTheirOrderOnTheQueuesThread) {
    Journal journal;
    FakeVideo video(&journal);
    FakeSound sound(&journal);
    CDvDeliveryQueue queue;
    ASSERT_TRUE(queue.Start(&video, &sound));
    Picture picture;
    std::vector<short> samples(1920 * 2);
    std::vector<std::string> expected;
    for (int i = 0; i < 12; ++i) {
        ASSERT_EQ(queue.PushFrame(picture.Fill(uint8_t(i + 1))), S_OK);
        expected.push_back("v" + std::to_string(i + 1));
        samples[0] = short(100 + i);
        const uint32_t frames = 1900 + i;
        ASSERT_EQ(queue.PushSamples(samples.data(), frames, 4), S_OK);
        expected.push_back("a" + std::to_string(100 + i) + ":" + std::to_string(frames));
    }
    EXPECT_EQ(queue.Drain(), S_OK);
    EXPECT_EQ(journal.calls, expected);
    EXPECT_NE(journal.thread, std::this_thread::get_id());
    EXPECT_EQ(queue.Stop(), S_OK);
    EXPECT_FALSE(queue.Running());
}

TEST(DvDeliveryQueue, AFailedDeliveryIsReturnedAndNothingAfterItReachesTheGraph) {
    Journal journal;
    journal.failAt = 2;
    FakeVideo video(&journal);
    CDvDeliveryQueue queue;
    ASSERT_TRUE(queue.Start(&video, nullptr));
    Picture picture;
    HRESULT first = S_OK;
    int handed = 0;
    for (int i = 0; i < 40 && SUCCEEDED(first); ++i, ++handed)
        first = queue.PushFrame(picture.Fill(uint8_t(i + 1)));
    // The failure comes back at a later hand-over (the queue holds a few pictures), then every time.
    EXPECT_EQ(first, E_FAIL);
    EXPECT_LE(handed, 2 + 3 + 2);
    EXPECT_EQ(queue.PushFrame(picture.Fill(99)), E_FAIL);
    EXPECT_EQ(queue.Drain(), E_FAIL);
    EXPECT_EQ(queue.Stop(), E_FAIL);
    EXPECT_EQ(journal.calls, (std::vector<std::string>{"v1", "v2", "v3"}));
    // Started again, it begins afresh.
    journal.failAt = -1;
    ASSERT_TRUE(queue.Start(&video, nullptr));
    EXPECT_EQ(queue.PushFrame(picture.Fill(7)), S_OK);
    EXPECT_EQ(queue.Stop(), S_OK);
    EXPECT_EQ(journal.calls.back(), "v7");
}
