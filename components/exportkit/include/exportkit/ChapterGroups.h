// Where an MPEG encoder opens its groups of pictures when the stream carries chapters: a disc
// chapter can only begin where a video object unit begins, and the DVD muxer opens a unit at an
// I picture only when the unit before it has lasted long enough (0.4 s). So each chapter frame
// opens a group, and the group before it is placed so that it leaves the chapter that distance.
// Without chapters the plan opens no group: the encoder keeps its own rhythm.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

class ChapterGroupPlan {
public:
    ChapterGroupPlan() = default;
    // chapters: the frames that start a chapter (any order; frame 0 and below are the stream's
    // start); longest: the longest group in frames; shortest: the frames a unit lasts at least.
    ChapterGroupPlan(std::vector<int64_t> chapters, int64_t longest, int64_t shortest)
        : m_longest(std::max<int64_t>(longest, 1)), m_shortest(std::clamp<int64_t>(shortest, 1, m_longest)) {
        for (int64_t c : chapters)
            if (c > 0)
                m_chapters.push_back(c);
        std::sort(m_chapters.begin(), m_chapters.end());
        m_chapters.erase(std::unique(m_chapters.begin(), m_chapters.end()), m_chapters.end());
    }

    bool Empty() const { return m_chapters.empty(); }

    // Whether the frame is coded as an I picture opening a group. Asked for the frames in their
    // order, each once; frame 0 opens the stream's first group.
    bool StartsGroup(int64_t frame) {
        if (m_chapters.empty())
            return false;
        if (frame <= 0) {
            m_lastGroup = 0;
            return true;
        }
        while (m_next < m_chapters.size() && m_chapters[m_next] < frame)
            ++m_next;
        const int64_t chapter = m_next < m_chapters.size() ? m_chapters[m_next] : INT64_MAX;
        bool starts = frame == chapter;
        if (!starts) {
            const int64_t due = m_lastGroup + m_longest;
            // A group due just before a chapter comes earlier, the chapter's distance before it.
            const bool tooClose = chapter != INT64_MAX && due > chapter - m_shortest && due < chapter;
            starts = tooClose ? frame == std::max(chapter - m_shortest, m_lastGroup + 1) : frame >= due;
        }
        if (starts)
            m_lastGroup = frame;
        return starts;
    }

private:
    std::vector<int64_t> m_chapters;
    size_t m_next = 0;
    int64_t m_longest = 15, m_shortest = 10;
    int64_t m_lastGroup = 0;
};
