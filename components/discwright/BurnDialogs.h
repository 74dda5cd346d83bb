// What the person sees of a burn: the dialog that asks where the disc goes (a disc writer, or a
// folder on the hard disk with or without the disc's image), the progress window while the movies
// are encoded and the disc is authored, and the end message naming what was written.
#pragma once

#include "DiscAuthoring.h"

#include <windows.h>

#include <string>
#include <vector>

namespace discwright {

struct BurnChoice {
    std::string device; // the writer, empty for the hard disk
    std::string folder; // the disc's folder (also the work folder before a writer burns)
    bool image = true;  // an image of the disc beside the folder
};

// The dialog "Graver le disque": the writers, then "the folder and its image" and "the folder
// alone", the folder in an edit field. False when the person cancelled.
bool AskBurnTarget(HWND owner, const std::vector<DiscWriter>& writers, const std::string& folder,
                   BurnChoice* choice);

// The window "Gravure du disque" for the time of a burn: a line saying the step and a bar over
// the whole burn; each step takes a part of the bar, its own percent filling that part.
class CBurnProgress {
public:
    explicit CBurnProgress(HWND owner);
    ~CBurnProgress();
    CBurnProgress(const CBurnProgress&) = delete;
    CBurnProgress& operator=(const CBurnProgress&) = delete;
    // The step's text and its part of the bar (percent of the whole, low to high).
    void Step(const std::string& text, int low, int high);
    // The step's own percent (0 to 100).
    void Percent(int percent);

private:
    void Show();
    HWND m_window = nullptr, m_text = nullptr, m_bar = nullptr;
    int m_low = 0, m_high = 100, m_shown = -1;
};

// The end message over the owner: "Gravure terminée" with what was written, or "Gravure
// impossible" with the reason.
void ShowBurnEnd(HWND owner, const std::string& text, bool failed);

} // namespace discwright
