/*
 * Builds the table that tells the main screen what each named button opens: a caption and a
 * location string whose prefix, such as "fs::", "cl::", "db::" or "oa::", sets the kind of page.
 * Button names and caption ids stand in fixed tables here, while folders, path lookup and text
 * lookup come in through a MainPageSources record. CurrentMainPageSources fills that record from
 * the content folders, the drives and HOME. BuildMainScreenPages then writes the entries in a
 * fixed order, so where two share a name the later one stands, and the user's own buttons come
 * last.
 */
#include "ExplorerV3/ExplorerMainPages.h"

#include "ExplorerV3/ExplorerAccess.h"
#include "ExplorerV3/ExplorerContentFolders.h"
#include "core/ProgramPaths.h"
#include "project/EffectPresetCommands.h"
#include "explorer/engine/ExplorerDrives.h"

#include <windows.h>

#include <algorithm>
#include <cstdlib>

namespace explorerv3 {

namespace {

// One row of the two page tables: the control name that becomes the key in the page map, the
// string id of its caption and the dialog to open. A row without dialog still gets an entry, but
// with an empty location, which PressPageButton refuses.
struct SubPage {
    const char* button;
    int caption;
    const char* dialog; // null: no page of its own
};

// The one-click effect sub-pages.
const SubPage kSubPages[] = {
    {"IDC_BUTTON_SM_MOVE_SUB_PAGE", 7824, "IDC_DIALOG_SM_MOVE_SUB_PAGE"},
    {"IDC_BUTTON_SM_OPTIMIZE_SUB_PAGE", 7830, "IDC_DIALOG_SM_OPTIMIZE_SUB_PAGE"},
    {"IDC_BUTTON_SM_ROT_SUB_PAGE", 8781, "IDC_DIALOG_SM_ROT_SUB_PAGE"},
    {"IDC_BUTTON_SM_DISTORTION_SUB_PAGE", 8628, "IDC_DIALOG_SM_DISTORTION_SUB_PAGE"},
    {"IDC_BUTTON_SM_CREATIVE", 8663, nullptr},
    {"IDC_BUTTON_SM_ARTFILTERS_SUB_PAGE", 8665, "IDC_DIALOG_SM_ARTFILTERS_SUB_PAGE"},
    {"IDC_BUTTON_SM_PLAYSPEED_SUB_PAGE", 8690, "IDC_DIALOG_SM_PLAYSPEED_SUB_PAGE"},
    {"IDC_BUTTON_SM_CHROMAKEY_SUB_PAGE", 8689, "IDC_DIALOG_SM_CHROMAKEY_SUB_PAGE"},
    {"IDC_BUTTON_SM_SIZEPOS_SUB_PAGE", 8779, "IDC_DIALOG_SM_SIZEPOS_SUB_PAGE"},
    {"IDC_BUTTON_SM_MOVEHL_SUB_PAGE", 8782, nullptr},
    {"IDC_BUTTON_SM_3DDIST_SUB_PAGE", 8784, "IDC_DIALOG_SM_3DDIST_SUB_PAGE"},
    {"IDC_BUTTON_SM_COLOR_CORRECTION", 8977, "IDC_DIALOG_SM_COLOR_CORRECTION"},
    {"IDC_BUTTON_SM_BRIGHTNESS_SUB_PAGE", 8932, "IDC_DIALOG_SM_BRIGHTNESS_SUB_PAGE"},
    {"IDC_BUTTON_SM_SHARPEN_SUB_PAGE", 8933, "IDC_DIALOG_SM_SHARPEN_SUB_PAGE"},
    {"IDC_BUTTON_SM_COLOR_SUB_PAGE", 8949, "IDC_DIALOG_SM_COLOR_SUB_PAGE"},
    {"IDC_BUTTON_SM_VPM", 8999, "IDC_DIALOG_SM_VPM"},
};

// The decoration pages: "cl::" and the page alone.
const SubPage kDecorationPages[] = {
    {"IDC_BUTTON_SM_DECORATE_SUB_PAGE", 7826, "IDC_DIALOG_SM_DECORATE_SUB_PAGE"},
    {"IDC_BUTTON_ALIGNMENT2", 7825, nullptr},
    {"IDC_BUTTON_FUN", 7930, "IDC_DIALOG_SM_DECORATE_FUN_SUB_PAGE"},
    {"IDC_BUTTON_DEKO", 7931, "IDC_DIALOG_SM_DECORATE_DEK_SUB_PAGE"},
    {"IDC_BUTTON_COMIC", 7932, "IDC_DIALOG_SM_DECORATE_COM_SUB_PAGE"},
    {"IDC_BUTTON_POINTER", 7933, "IDC_DIALOG_SM_DECORATE_POI_SUB_PAGE"},
    {"IDC_BUTTON_TEXT", 7934, "IDC_DIALOG_SM_DECORATE_TEX_SUB_PAGE"},
    {"IDC_BUTTON_BORDER", 7935, "IDC_DIALOG_SM_DECORATE_BOR_SUB_PAGE"},
    {"IDC_BUTTON_FULL", 7936, "IDC_DIALOG_SM_DECORATE_FUL_SUB_PAGE"},
    {"IDC_BUTTON_MIX", 7937, "IDC_DIALOG_SM_DECORATE_MIX_SUB_PAGE"},
    {"IDC_BUTTON_DECORATE_PRO", 7876, "IDC_DIALOG_SM_DECORATE_FUN_SUB_PAGE"},
};

// A row of this kind makes an entry only if its folder resolves to a path, unlike a SubPage row,
// which makes one in any case.
struct ContentButton {
    const char* button;
    int caption;
    const char* folder; // below the shared content folder
    const char* dialog; // the host that shows the folder's templates; null: the file list
};

// The dialog column decides the form of the location. With a resolved path of "/c/Wipes/" the
// wipes row becomes "cl::IDC_DIALOG_FADES(fs::/c/Wipes/)", while a row with null passes its path
// to ExplorerWithLocationPrefix alone.
const ContentButton kContentButtons[] = {
    {"IDC_BUTTON_PLUGINS_STANDARD", 7877, "Plugins\\standard\\", "IDC_DIALOG_FADES"},
    {"IDC_BUTTON_3D_SERIES", 7878, "Plugins\\3dSeries\\", "IDC_DIALOG_FADES"},
    {"IDC_BUTTON_3D_MORPH", 7879, "Plugins\\3dMorph\\", "IDC_DIALOG_FADES"},
    {"IDC_BUTTON_3D_TILES", 7880, "Plugins\\3dTiles\\", "IDC_DIALOG_FADES"},
    {"IDC_BUTTON_3D_STANDARD", 8776, "Plugins\\3dStandard\\", "IDC_DIALOG_FADES"},
    {"IDC_BUTTON_SYMMETRY", 7881, "Plugins\\Symmetry\\", "IDC_DIALOG_FADES"},
    {"IDC_BUTTON_WIPES", 7882, "Plugins\\Wipes\\", "IDC_DIALOG_FADES"},
    {"IDC_BUTTON_SLIDES", 7883, "Plugins\\Slides\\", "IDC_DIALOG_FADES"},
    {"IDC_BUTTON_OBJECTS", 7884, "Plugins\\Objects\\", "IDC_DIALOG_FADES"},
    {"IDC_BUTTON_OBJECTS1", 8193, "Plugins\\Objects_1\\", "IDC_DIALOG_FADES"},
    {"IDC_BUTTON_OBJECTS2", 8194, "Plugins\\Objects_2\\", "IDC_DIALOG_FADES"},
    {"IDC_BUTTON_RANDOM", 8195, "Plugins\\Random\\", "IDC_DIALOG_FADES"},
    {"IDC_BUTTON_IRIS", 7885, "Plugins\\Iris\\", "IDC_DIALOG_FADES"},
    {"IDC_BUTTON_PIP", 7886, "Plugins\\Picture in picture\\", "IDC_DIALOG_FADES"},
    {"IDC_BUTTON_WIDESCREEN", 8196, "Plugins\\Widescreen\\", "IDC_DIALOG_FADES"},
    {"IDC_BUTTON_TITLES_STANDARD", 7887, "Titles\\standard\\", "IDC_DIALOG_TITLES"},
    {"IDC_BUTTON_MOVING", 7888, "Titles\\Moving\\", "IDC_DIALOG_TITLES"},
    {"IDC_BUTTON_ROTATION", 7889, "Titles\\Rotation\\", "IDC_DIALOG_TITLES"},
    {"IDC_BUTTON_FONTS", 7890, "Titles\\Fonts\\", "IDC_DIALOG_TITLES"},
    {"IDC_BUTTON_COMBINATIONS", 7891, "Titles\\Combination\\", "IDC_DIALOG_TITLES"},
    {"IDC_BUTTON_SUBTITLES", 9125, "Titles\\Subtitle\\", "IDC_DIALOG_TITLES"},
    {"IDC_BUTTON_EFFECTS_1CLICK_ANIMATION", 7892, "VideoEffects\\One click animation\\", nullptr},
    {"IDC_BUTTON_EFFECTS_1CLICK_OPTIMIZATION", 7893, "VideoEffects\\One click optimization\\", nullptr},
    {"IDC_BUTTON_EFFECTS_STANDARD", 7894, "VideoEffects\\standard\\", nullptr},
    {"IDC_BUTTON_MULTIPIP", 7895, "VideoEffects\\Multi_PiP\\", nullptr},
    {"IDC_BUTTON_EFFECTS_MOVE", 8986, "VideoEffects\\Move\\", nullptr},
    {"IDC_BUTTON_USER_PRESETS", 9031, "UserVideoEffects\\", nullptr},
    {"IDC_BUTTON_HISTORIC_MUSIC_TITLES", 8172, "HistoricContent\\MusicTitles", nullptr},
    {"IDC_BUTTON_HISTORIC_AUDIO_COMMENT", 8173, "HistoricContent\\AudioComment", nullptr},
};

// These names carry a caption and an empty location, so a press on one of them opens nothing.
const std::pair<const char*, int> kHeadings[] = {
    {"IDC_BUTTON1_ALIGNMENT2", 7871},      {"IDC_BUTTON1_ALIGNMENT3", 7872}, {"IDC_BUTTON1_ALIGNMENT4", 7870},
    {"IDC_BUTTON2_ALIGNMENT2", 7873},      {"IDC_BUTTON2_ALIGNMENT3", 7884}, {"IDC_BUTTON_TITLE3D", 8464},
    {"IDC_BUTTON4_ALIGNMENT2", 7874},      {"IDC_BUTTON4_ALIGNMENT3", 7875}, {"IDC_BUTTON4_ALIGNMENT4", 7876},
    {"IDC_BUTTON_GRAPHIC_ELEMENTS", 8985}, {"IDC_BUTTON_DISTORTION", 9087},
};

// Without a text function the captions are empty, and the pages can still be built.
std::string Caption(const MainPageSources& s, int id) {
    return s.text ? s.text(id) : std::string();
}

// The last path component, trimmed of blanks.
std::string LastComponent(std::string path) {
    // Closing separators go first, or the part behind the last one would be empty: "/home/user/"
    // gives "user", and "/" ends as an empty name.
    while (!path.empty() && (path.back() == '/' || path.back() == '\\'))
        path.pop_back();
    const size_t cut = path.find_last_of("/\\");
    std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
    // A name that is empty or made of blanks has no first character; it has to leave before the
    // subtraction below.
    const size_t first = name.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    // For "  a b " the first character is at 2 and the last at 4, which gives 4 - 2 + 1 = 3
    // characters, "a b".
    return name.substr(first, name.find_last_not_of(' ') - first + 1);
}

} // namespace

std::string SubPageLocation(const std::string& dialog) {
    // No dialog must not yield a bare prefix: an empty location is what marks a button as having
    // no page.
    return dialog.empty() ? std::string() : "cl::" + dialog + ",IDC_DIALOG_PREV_NEXT,LAYOUTSET=1";
}

// The map is added to and not cleared, so entries under names that are not written here survive
// another run.
void BuildMainScreenPages(std::map<std::string, ExplorerPageInfo>* pages, const MainPageSources& s,
                          const std::map<std::string, ExplorerPageInfo>& userButtons) {
    // Replaces the whole entry, so the two last fields of an older one are reset to empty and -1
    // as well.
    auto put = [&](const char* name, const std::string& caption, const std::string& location) {
        (*pages)[name] = ExplorerPageInfo{caption, location, std::string(), -1};
    };
    // The sources hold plain paths; the prefix goes on here.
    auto folder = [&](const char* name, int caption, const std::string& path) {
        put(name, Caption(s, caption), ExplorerWithLocationPrefix(path));
    };
    // Without a drive the button still gets a location that is not empty, so it is not taken for
    // one that has no page.
    put("IDC_BUTTON_CDROM", Caption(s, 330),
        s.cdRoot.empty() ? kNoCdromLocation : ExplorerWithLocationPrefix(s.cdRoot));
    put("IDC_BUTTON_DRIVES", Caption(s, 2132), "fs::");
    folder("IDC_BUTTON_MYOWN", 2600, s.projects);
    folder("IDC_RECORDS", 2602, s.capture);
    folder("IDC_BUTTON_TAKES", 1792, s.takes);
    folder("IDC_BUTTON_TRANSITION", 1760, s.transitions);
    folder("IDC_VIDEOFX", 1793, s.videoEffects);
    folder("IDC_STYLEFX", 3669, s.styles);
    put("IDC_AUDIOFX_MAIN", Caption(s, 9128), std::string());
    folder("IDC_AUDIOFX", 1794, s.audioEffects);
    folder("IDC_BUTTON_SYNTHESIZER", 2754, s.synthesizer);
    folder("IDC_VISUALS", 2543, s.visuals);
    folder("IDC_BUTTON_FRAMES", 1795, s.borders);
    folder("IDC_BUTTON_OWN_MUSIC", 2609, s.myAudio);
    folder("IDC_BUTTON_OWN_VIDEOS", 2610, s.myVideos);
    folder("IDC_BUTTON_OWN_PICTURES", 2608, s.myPictures);
    put("IDC_BUTTON_DATABASE", Caption(s, 6269), "db::");
    folder("IDC_BUTTON_DOWNLOADS", 6443, s.downloads);
    put("IDC_BUTTON_ONLINE_ALBUM", Caption(s, 6779), "oa::");

    // Null becomes an empty string first, because a std::string must not be built from a null
    // pointer.
    for (const SubPage& p : kSubPages)
        put(p.button, Caption(s, p.caption), SubPageLocation(p.dialog ? p.dialog : ""));
    for (const SubPage& p : kDecorationPages)
        put(p.button, Caption(s, p.caption), p.dialog ? std::string("cl::") + p.dialog : std::string());

    folder("IDC_BUTTON_EPISODES", 7767, s.episodes);
    folder("IDC_BUTTON_OWN_FILES", 3986, s.documents);
    // The name is appended without a separator, so the effects folder has to end in one: "/fx/"
    // gives "/fx/VideoMixFX". With no effects folder the path stays empty instead of becoming a
    // bare relative name.
    folder("IDC_VIDEOMIXFX", 2522, s.videoEffects.empty() ? std::string() : s.videoEffects + "VideoMixFX");
    put("IDC_EXPLORER_BUTTON_TOOLS", Caption(s, 8859), std::string());
    folder("IDC_EXPLORER_BUTTON_COMPUTER", 8860, s.computer);
    const std::string own = LastComponent(s.profile);
    // Stored with caption id 0 first, then the caption is overwritten: a profile of "/home/user"
    // shows "user", and a profile without a usable last part shows text 8861.
    folder("IDC_EXPLORER_BUTTON_MYFOLDER", 0, s.profile);
    (*pages)["IDC_EXPLORER_BUTTON_MYFOLDER"].tooltip = own.empty() ? Caption(s, 8861) : own;

    for (const ContentButton& b : kContentButtons) {
        // Without a path function each row counts as having no folder and is skipped. An entry
        // already in the map under that name then stays as it was.
        const std::string path = s.contentPath ? s.contentPath(b.folder) : std::string();
        if (path.empty())
            continue; // no folder: nothing stored
        put(b.button, Caption(s, b.caption),
            b.dialog ? std::string("cl::") + b.dialog + "(fs::" + path + ")"
                     : ExplorerWithLocationPrefix(path));
    }
    for (const auto& [name, caption] : kHeadings)
        put(name, Caption(s, caption), std::string());

    // The prefix goes on a copy, so the caller's record keeps the location as it was saved.
    for (const auto& [name, info] : userButtons) {
        ExplorerPageInfo copy = info;
        copy.location = ExplorerWithLocationPrefix(copy.location);
        (*pages)[name] = copy;
    }
}

namespace {

// The first CD/DVD drive with a disc that shows an entry, else the first CD/DVD drive.
std::string ChooseCdRoot() {
    // The first CD/DVD drive in list order, returned when none shows an entry. It stays empty when
    // there is no such drive.
    std::string fallback;
    for (const explorer::ExplorerDrive& d : explorer::ListDrives()) {
        if (d.kind != 7)
            continue;
        if (fallback.empty())
            fallback = d.root;
        WIN32_FIND_DATAA data;
        // The search itself is the test for a disc: a root that lists nothing gives
        // INVALID_HANDLE_VALUE, and the loop goes on to the next drive.
        HANDLE find = FindFirstFileA((d.root + "/*.*").c_str(), &data);
        if (find != INVALID_HANDLE_VALUE) {
            FindClose(find);
            return d.root;
        }
    }
    return fallback;
}

// LoadString returns the number of characters it copied, so 0 means there is no such text. A text
// longer than 255 characters is cut to fit the buffer, and ids of 0 or below are not looked up.
std::string ResourceText(int id) {
    char buffer[256] = {};
    return id > 0 && LoadStringA(nullptr, static_cast<UINT>(id), buffer, sizeof buffer) > 0
               ? std::string(buffer)
               : std::string();
}

// Tries the special homes first, the title preset folder for the standard titles and the
// transitions folder for the plugin categories. When such a folder is not set, the name falls
// through to ResolveContentPath like the others.
std::string SharedContentPath(const std::string& name) {
    std::string relative = name;
    // The comparisons below are written with forward slashes, so the table's backslashes have to
    // be turned before any of them can match.
    std::replace(relative.begin(), relative.end(), '\\', '/');
    // The standard titles are the title editor's own template folder: the content folder's when
    // there is one, else the templates the program ships.
    if (relative == "Titles/standard/") {
        // The buffer starts zeroed, so a call that writes nothing leaves an empty string and the
        // general lookup is used.
        char folder[MAX_PATH] = {};
        GetEffectPresetFolder(PresetFolder::Title, folder, MAX_PATH);
        if (*folder)
            return folder;
    }
    // The transition categories lie in the transitions folder, where the transitions themselves
    // look for the files they apply.
    static const std::string plugins = "Plugins/";
    if (relative.compare(0, plugins.size(), plugins) == 0) {
        // The category is joined on directly, so the folder needs its closing separator: "/t/" and
        // "Plugins/Wipes/" give "/t/Wipes/".
        const std::string transitions = CurrentContentFolders()[kFolderTransitions];
        if (!transitions.empty())
            return transitions + relative.substr(plugins.size());
    }
    CString out;
    ResolveContentPath(out, relative.c_str(), 0);
    // The result is copied into the returned string before out, which owns the characters, is
    // destroyed.
    return static_cast<const char*>(out);
}

} // namespace

MainPageSources CurrentMainPageSources() {
    return CurrentMainPageSources(CurrentContentFolders());
}

// The folders are taken as given, but the CD/DVD drive is searched for on each call, which touches
// the drives.
MainPageSources CurrentMainPageSources(const ContentFolderPaths& f) {
    MainPageSources s;
    s.cdRoot = ChooseCdRoot();
    s.projects = f[kFolderProjects];
    s.capture = f[kFolderCapture];
    s.takes = f[kFolderTakes];
    s.transitions = f[kFolderTransitions];
    s.videoEffects = f[kFolderVideoEffects];
    s.styles = f[kFolderStyles];
    s.audioEffects = f[kFolderAudioEffects];
    s.visuals = f[kFolderVisuals];
    s.borders = f[kFolderBorders];
    s.myAudio = f[kFolderMyAudio];
    s.myVideos = f[kFolderMyVideos];
    s.myPictures = f[kFolderMyPictures];
    s.downloads = f[kFolderDownloads];
    s.episodes = f[kFolderEpisodes];
    s.documents = f[kFolderUserDocuments];
    s.computer = "/";
    // getenv returns null when HOME is not set, and a std::string must not be assigned null. The
    // profile then stays empty.
    if (const char* home = std::getenv("HOME"))
        s.profile = home;
    s.contentPath = &SharedContentPath;
    s.text = &ResourceText;
    return s;
}

} // namespace explorerv3
