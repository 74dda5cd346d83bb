// The file-information dialog: the title takes the texts of a piece of music under it (title,
// artist, album, as the user ticks them) and moves to its start and length. GUI thread.
#pragma once

#include "model/Forward.h"

#include "WOXRuviBeautyDialog.h"

#include <cstdint>
#include <string>
#include <vector>

#define IDD_TTL_ADD_FILE_INFO 6107
#define IDC_TTL_INFO_SOURCES 6108
#define IDC_TTL_INFO_ADVANCED 6109
#define IDC_TTL_INFO_TITLE 6231
#define IDC_TTL_INFO_ARTIST 6232
#define IDC_TTL_INFO_ALBUM 6233

// The information field bits of a piece of music.
#define TTL_INFO_TITLE 1u
#define TTL_INFO_ARTIST 2u
#define TTL_INFO_ALBUM 4u

namespace ttl {
// The lines of the ticked texts, "\n" between them: the title alone, then "Artiste: " and
// "Album: " with their values; a text whose first part is left out begins with "\n".
std::string BuildAudioInfoText(const char* album, const char* artist, const char* title, uint32_t mask);
// A piece of music on another track than the title with a title, artist or album, not the sound
// of a video, not linked with the title and, with overlap, under it in time.
bool IsAudioInfoCandidate(ProjektInfo* arrangement, PlayListEntry* title, PlayListEntry* object, bool overlap);
// The candidates of the arrangement in track and time order.
std::vector<PlayListEntry*> FindAudioInfoCandidates(ProjektInfo* arrangement, PlayListEntry* title);
} // namespace ttl

class CTtlAddFileInfoDlg : public CWOXRuvi_BeautyDialog {
public:
    // The texts go into the title editor's edit.
    CTtlAddFileInfoDlg(ProjektInfo* arrangement, PlayListEntry* title, HWND edit);
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    PlayListEntry* Source() const { return m_source; }

protected:
    void OnOK() override;

private:
    void UpdateControls();

    ProjektInfo* m_arrangement;
    PlayListEntry* m_title;
    HWND m_edit;
    PlayListEntry* m_source = nullptr;
    std::vector<PlayListEntry*> m_candidates;
};
