// The file-information dialog: the title takes the texts of a piece of music under it (title,
// artist, album) or of a recording's programme guide (station, subtitle, description, ...), as
// the user ticks them, and is fitted to that source. GUI thread.
#pragma once

#include "model/Forward.h"

#include "WOXRuviBeautyDialog.h"

#include <afxcmn.h>

#include <cstdint>
#include <string>
#include <vector>

#define IDD_TTL_ADD_FILE_INFO 6107
#define IDC_TTL_INFO_SOURCES 6108
#define IDC_TTL_INFO_ADVANCED 6109
#define IDC_TTL_INFO_FIELDS 6110
#define IDS_TTL_INFO_SIMILAR_OBJECTS 6112
#define IDS_TTL_INFO_FOR_ALL 6113
#define IDS_TTL_INFO_SELECTED_ONLY 6114
#define IDS_TTL_INFO_EPISODE 5836

// The information field bits: a piece of music's three, then a recording's programme guide.
#define TTL_INFO_TITLE 1u
#define TTL_INFO_ARTIST 2u
#define TTL_INFO_ALBUM 4u
#define TTL_INFO_STATION 8u
#define TTL_INFO_SUBTITLE 16u
#define TTL_INFO_DESCRIPTION 32u
#define TTL_INFO_THEME 64u
#define TTL_INFO_COUNTRY_YEAR 128u
#define TTL_INFO_GENRE 256u
#define TTL_INFO_PRESENTER 512u
#define TTL_INFO_GUESTS 1024u
#define TTL_INFO_DIRECTOR 2048u
#define TTL_INFO_ACTOR 4096u
#define TTL_INFO_EPISODE 8192u

namespace ttl {

enum class FileInfoKind { None, Audio, Programme };

// One information field: its bit and the string of its list item.
struct FileInfoField {
    uint32_t bit;
    UINT textId;
    const char* text;
};
// The fields in list order (audio ones first), kFileInfoFieldCount of them.
const FileInfoField* FileInfoFields();
inline constexpr int kFileInfoFieldCount = 14;

// The lines of the ticked texts, "\n" between them: the title alone, then "Artiste: " and
// "Album: " with their values; a text whose first part is left out begins with "\n".
std::string BuildAudioInfoText(const char* album, const char* artist, const char* title, uint32_t mask);
// Where an information source may stand for the title: another object on another track than the
// title's, not linked with it and, with overlap, under it in time.
bool IsInfoSourcePlace(ProjektInfo* arrangement, PlayListEntry* title, PlayListEntry* object, bool overlap);
// A piece of music on another track than the title with a title, artist or album, not the sound
// of a video, not linked with the title and, with overlap, under it in time.
bool IsAudioInfoCandidate(ProjektInfo* arrangement, PlayListEntry* title, PlayListEntry* object, bool overlap);
// Which information the object carries: a piece of music with a title, artist or album, a video
// whose source keeps a programme-guide event, or none.
FileInfoKind GetFileInfoKind(PlayListEntry* object);
// The candidates under the title in track order, each object once: music first, else a recording.
std::vector<PlayListEntry*> FindFileInfoCandidates(ProjektInfo* arrangement, PlayListEntry* title);
// The name a candidate shows: the file name (without folder) of its sample or of its source
// project, else the object's name.
std::string FileInfoSourceName(const PlayListEntry* object);
// The bits of the fields that hold a value, in list order.
std::vector<uint32_t> FileInfoFieldsOf(PlayListEntry* source);
// The text of the source's fields in the mask, the parts joined by "\n".
std::string BuildInfoText(PlayListEntry* source, uint32_t mask);
// How long a title over a video runs: 7 seconds for each picture extent the text spans, at least
// 5; 0 when either extent is zero or less (the title then keeps its length).
int32_t FileInfoTitleSeconds(int32_t textExtent, int32_t pictureExtent);
// Places the title on its source: on music at its start and over its length; over a video (with
// an edit, for a moving title only) long enough for its text to run through the picture.
void FitTitleToSource(ProjektInfo* arrangement, PlayListEntry* source, PlayListEntry* title, HWND edit);
// Titles like the given one, with the texts of the mask, over every other object of the source's
// kind on the source's track that has nothing under it on the title's track: the titles made.
int32_t CreateLikeTitles(ProjektInfo* arrangement, PlayListEntry* source, PlayListEntry* title,
                         uint32_t mask);

} // namespace ttl

class CTtlAddFileInfoDlg : public CWOXRuvi_BeautyDialog {
public:
    // The texts go into the title editor's edit.
    CTtlAddFileInfoDlg(ProjektInfo* arrangement, PlayListEntry* title, HWND edit);
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    PlayListEntry* Source() const { return m_source; }
    CListCtrl& FieldList() { return m_fields; }

protected:
    void OnOK() override;

private:
    void UpdateControls();

    ProjektInfo* m_arrangement;
    PlayListEntry* m_title;
    HWND m_edit;
    PlayListEntry* m_source = nullptr;
    std::vector<PlayListEntry*> m_candidates;
    CListCtrl m_fields;
};
