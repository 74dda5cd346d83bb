// The export's next picture, rendered on a helper thread while the writer takes the current one
// and the next frame's sound is mixed: one picture ahead, asked for by its position. A picture
// asked for at another position than the one made ahead is not handed out: the caller renders
// it itself, so the pictures and their order are those of rendering each when it is written.
// The video engine renders one picture at a time for any thread; the helper's picture work has
// bands of its own (its scaling shares its rows out as the caller's does).
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

struct IWOXVideoFrame;

class CPictureAhead {
public:
    // The picture at a position (one reference); null, or a thrown failure, when it cannot be
    // had (the caller meets the failure when it renders the picture itself).
    using Render = std::function<IWOXVideoFrame*(int32_t)>;

    explicit CPictureAhead(Render render);
    ~CPictureAhead();
    CPictureAhead(const CPictureAhead&) = delete;
    CPictureAhead& operator=(const CPictureAhead&) = delete;

    // The picture at the position is made next on the helper; one made before and not taken is
    // released. Without a helper thread nothing is made ahead.
    void Start(int32_t at);
    // The picture made ahead for the position (one reference), waited for; null when none was
    // started for it or it could not be had. Whatever was made ahead is given up.
    IWOXVideoFrame* Take(int32_t at);

private:
    void Run();
    // Waits until the helper has nothing asked or in hand (m_lock held by hold).
    void WaitIdle(std::unique_lock<std::mutex>& hold);
    void ReleaseKept();

    Render m_render;
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_asked = false, m_busy = false, m_stop = false;
    int32_t m_at = 0;    // the position asked for, or of the kept picture
    bool m_kept = false; // m_frame is the picture made for m_at (null: it could not be had)
    IWOXVideoFrame* m_frame = nullptr;
    std::thread m_thread;
};
