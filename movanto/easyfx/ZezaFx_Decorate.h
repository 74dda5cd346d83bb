// Decorations over an object: the ".TFX" kind, a title with the objects linked to it laid over
// the object (the group is found again by position and link id), and the entries of a decoration
// package, whose paths must stay inside the package folder.
#pragma once

#include "easyfx/TimeLineCtrl.h"

#include "easyfx/ZezaFx_Base.h"
#include "easyfx/ZezaFx_SizePos.h"
#include "model/Forward.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The title group over the target: the objects with a link id that start at or after the target's
// start and end at most half a second after its end, of the lowest link id whose objects include a
// title. The list is shared and rebuilt by each call.
const std::vector<PlayListEntry*>& CollectTfxDecorationGroup(PlayListEntry* target, ProjektInfo* arrangement);
bool HasTfxDecoration(PlayListEntry* target, ProjektInfo* arrangement);
// The title file the group's last title was made from; empty without one.
std::string GetTfxDecorationName(PlayListEntry* target, ProjektInfo* arrangement);
// The last member named with "POS", else the first that is no title; null without a group.
PlayListEntry* FindTfxDecorationObject(PlayListEntry* target, ProjektInfo* arrangement);
// The middle of that object; -1 without one.
int32_t TfxDecorationMidpoint(PlayListEntry* target, ProjektInfo* arrangement);
// The group's earliest start and latest end as fractions of the target's length (0 for a target
// without length or an empty group).
double TfxDecorationRelStart(PlayListEntry* target, ProjektInfo* arrangement);
double TfxDecorationRelEnd(PlayListEntry* target, ProjektInfo* arrangement);
// The ".CFX" kind: the target is the master of the decoration's parts (its link id with the
// leader mark), the decoration's path its clip-effect preset.
bool HasCfxDecoration(PlayListEntry* target, ProjektInfo* arrangement);
std::string GetCfxDecorationName(PlayListEntry* target, ProjektInfo* arrangement);
// Among the parts, the first named with "POS", else the first without the leader mark.
PlayListEntry* FindCfxDecorationObject(PlayListEntry* target, ProjektInfo* arrangement);
int32_t CfxDecorationMidpoint(PlayListEntry* target, ProjektInfo* arrangement);
// The parts' earliest start and latest end as fractions of the target; -1 without parts or length.
double CfxDecorationRelStart(PlayListEntry* target, ProjektInfo* arrangement);
double CfxDecorationRelEnd(PlayListEntry* target, ProjektInfo* arrangement);
// The parts deleted and the preset slot freed; with undo one undo step.
bool RemoveCfxDecoration(PlayListEntry* target, ProjektInfo* arrangement, bool undo);

// The decoration file (".CFX" or ".TFX") laid over the part of the target from relStart to relEnd
// (fractions; a negative one takes the target's start or end); the cursor moves to the
// decoration. False when the file was refused.
bool InsertDecoration(PlayListEntry* target, ProjektInfo* arrangement, const char* path, double relStart,
                      double relEnd, bool redraw);
// Every member of a group of two or more deleted, one undo step; false (nothing changed) otherwise.
bool RemoveTfxDecoration(PlayListEntry* target, ProjektInfo* arrangement);
// The decoration laid again over relStart..relEnd of the target (fractions; a negative one keeps
// that edge where the insertion would put it). The ".CFX" kind is read anew from its file and each
// new part takes the video effects of the old part of its name (false when a part has no old
// namesake); a file that can no longer be read, or a range that does not fit, leaves the
// decoration as it was (false). The title kind moves the edges of its members; one undo step.
bool RetimeCfxDecoration(PlayListEntry* target, ProjektInfo* arrangement, double relStart, double relEnd);
bool RetimeTfxDecoration(PlayListEntry* target, ProjektInfo* arrangement, double relStart, double relEnd);
// The decoration's range over the target as the timeline reads and drags it: either kind, a new
// range retimes the decoration; changed runs after a range was taken.
std::unique_ptr<IDecorationRangeStore> MakeDecorationRangeStore(PlayListEntry* target, ProjektInfo* arrangement,
                                                                std::function<void()> changed = {});

// The file an entry of a package's "decoration.ini" names ("path"), inside the package folder:
// normalised, relative, without "..": false for an absolute path or one that leaves the folder
// (packages may be downloaded).
bool ResolveDecorationPath(const std::string& packageFolder, const std::string& entry, std::string* out);

// ---- The decoration pages' content ----

// One offered decoration.
struct DecorationContentEntry {
    std::string name;
    std::string path; // the ".CFX" or ".TFX" file, or "TIRLink" for the catalogue entry
    int32_t minLengthDec = 500;
    int32_t minLength = -1; // seconds; a positive value is the least object length it fits
    int32_t fromPackage = 0;
};
constexpr int kDecorationGroups = 8;
struct DecorationContent {
    std::array<std::vector<DecorationContentEntry>, kDecorationGroups> groups;
    std::array<std::string, kDecorationGroups> tabNames; // the translated name of each group's first folder
    std::array<std::string, kDecorationGroups> groupFolders;
    // "fun_content.standardfile" and "fun_content.tyr_icon" below the program's "Bitmaps" folder
    // (empty when not named); "fun_content.icon_offset" and "fun_content.icon_size".
    std::string standardIcon, catalogueIcon;
    RECT iconOffset{}, iconSize{};
};
// The picture shown on an entry's button: the catalogue's icon; for a package entry
// "icons/BASE.jpg" in its group's folder, for the others in the entry's own folder; the standard
// icon when that file does not exist. Empty for an entry without path.
std::string DecorationIconPath(const DecorationContent& content, const DecorationContentEntry& entry, int group);
// The group of a package entry's "decorate_section": 1..8 give 0..7, anything else group 1.
int DecorationGroupOfSection(int value);
// The display name of a file or folder from its folder's "translation.ini" (its base name when the
// file has none); minLength and minLengthDec (may be null) take the section's non-zero values.
std::string TranslatedName(const std::string& path, int32_t* minLength, int32_t* minLengthDec);
// The content of the description (section "easyfx": "fun_content_dir_1".."8" folders separated
// by '|', "fun_content_add" package folders separated by ','), each group ending in the catalogue
// entry. With a fixed group (0..7) the other groups stay empty. False when the description cannot
// be read.
bool LoadDecorationContent(const std::string& description, int fixedGroup, DecorationContent* content);
// The entries of a package folder's "decoration.ini"; false when it cannot be read.
bool LoadDecorationPackage(const std::string& package, DecorationContent* content);

// ---- The decoration page ----

#define IDD_EASYFX_DECORATE 8991

// The general page (eight group tabs) or, with a fixed group, one of its eight variants: twelve
// content buttons show one page of the group's decorations; a click lays the decoration over the
// current object, the reset removes it.
// While the page is active and the object carries a decoration, the video monitor's tracker shows
// the decoration object's quadrangle: a drag places it, a click on another object in the picture
// makes that one the object the tracker edits.
class CZezaFx_DecorateSubPage : public CZezaFx_Base_VideoFx, public CTrackerOwnerListener {
public:
    enum : UINT { IDC_RESET = 4588, IDC_BACK = 4589, IDC_NEXT = 4590, IDC_FIRST_CONTENT = 4600, IDC_POSITION = 4612 };
    static constexpr UINT kTabs[kDecorationGroups] = {4584, 4585, 4586, 4587, 4596, 4597, 4598, 4599};
    static constexpr int kButtons = 12;

    // fixedGroup -1: the general page.
    explicit CZezaFx_DecorateSubPage(int fixedGroup = -1);
    ~CZezaFx_DecorateSubPage() override;
    void Activate(bool active) override;
    void OnObjectBound(ProjektInfo* arrangement, PlayListEntry* object) override;
    bool LoadSkin() override;
    BOOL OnInitDialog() override;
    bool GetToolTipText(std::string& text, UINT controlId) override;
    void BuildOfferedItems() override {}
    void RefreshControls() override;
    // After the online catalogue: its downloads may have brought decorations.
    void AfterExternalChange() override {
        LoadContent();
        RefreshControls();
    }

    // Loads the content description (the effect pages' "easyfx.ini" unless given).
    void LoadContent(const std::string& description = "");
    // The entry of content button k on the shown page; false when the click is not taken.
    bool ApplyEntry(int k);
    bool RemoveDecoration();
    // The positioning dialog over the object's decoration; true when it placed the decoration.
    bool PositionDecoration();
    void ShowGroup(int group);
    void Page(int delta);

    const DecorationContent& Content() const { return m_content; }
    int CurrentGroup() const { return m_group; }
    int FirstShown() const { return m_first; }
    const std::string& CurrentName() const { return m_currentName; }
    // The timeline under the content: the decoration's range over the object (null before the
    // window exists).
    CTimeLineCtrl* Timeline() const { return m_timeline.get(); }
    // Binds the page without window or listeners (as the explorer's host would hand it an object).
    void BindWithoutWindow(ProjektInfo* arrangement, PlayListEntry* object) {
        m_arrangement = arrangement;
        m_object = object;
    }

    // Tracker notifications: a finished drag counts as one change, a drag step places the
    // decoration object (handles 0..8, -1 for none; other codes are refused).
    void OnTrackerQuadrangleChanged(const CWOX_Sender& sender, const Quadrangle& before,
                                    const Quadrangle& after, UINT flags) override;
    bool OnTrackerAdjustQuadrangle(const CWOX_Sender& sender, int handle, const Quadrangle& before,
                                   Quadrangle* dragged, bool firstStep) override;
    void OnTrackerOwnerSized(const CWOX_Sender& sender, int width, int height) override;
    void OnTrackerOwnerDestroyed() override;
    void OnTrackerClick(const CWOX_Sender& sender, POINT point, const RECT& ownerClient) override;

    CEasyFxTrackerOwner* TrackerOwner() const { return m_trackerOwner; }
    // The object the tracker edits: the decoration object, or the one clicked in the picture.
    PlayListEntry* DecorationObject() const { return m_decorationObject; }

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    bool Decoratable() const;
    bool Decorated() const;
    void AttachTracker();
    void DetachTracker();
    // Handles mode on the monitor; the mode before is kept until it is put back.
    void TakeTrackerMode();
    void RestoreTrackerMode();
    // The tracker edits the object (null: nothing), at its start, in the monitor's preview rectangle.
    void EditObject(PlayListEntry* object);
    // The decoration object of the bound object, found again (a retimed decoration has new parts).
    void FollowDecoration();
    // The group and page of the entry of the current decoration's file, when one is offered.
    void SelectCurrentEntry();
    // The edited object's quadrangle on the monitor.
    void ShowDecorationQuad();
    CEasyFxTrackerOwner* m_trackerOwner = nullptr;
    PlayListEntry* m_decorationObject = nullptr;
    int m_savedTrackerMode = -1;
    CSizePos m_decorationPlacement;
    // The pictures on the content buttons (owned; null: none) and the files they came from.
    std::array<HBITMAP, kButtons> m_icons{};
    std::array<std::string, kButtons> m_iconFiles;
    void ShowIcon(int button, const std::string& file);
    // The timeline's row and range follow the object and its decoration.
    void UpdateTimeline();
    DecorationContent m_content;
    std::unique_ptr<CTimeLineCtrl> m_timeline;
    CountedRef<ITimeLineMarkerData> m_rangeRow;
    PlayListEntry* m_timelineObject = nullptr;
    int m_fixed = -1;
    int m_group = 0;
    int m_first = 0;
    std::string m_currentName, m_currentPath;
};
