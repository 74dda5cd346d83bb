// titledemo's editor mode: the title editor on a movie file, as the title command opens it (the
// title at the position, the title below the object there, or a new title from the standard
// template), the movie saved when the editor is closed with OK.
#include "EditorMode.h"

#include "titles/TitleObjects.h"
#include "titles/TitleProjects.h"
#include "titles/TitleRecord.h"
#include "titles/TtlTitleEditor.h"
#include "titles/TtlVideoTitle.h"

#include "WOXTreeListBase.h"
#include "audio/samples/SbGlobals.h"
#include "dialogs/RequesterHost.h"
#include "model/CursorStepping.h"
#include "model/FileLists.h"
#include "model/ModelWalk.h"
#include "model/PlayListEntry.h"
#include "model/ProjektConstruction.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "objects/ObjectCommands.h"
#include "project/EffectPresetCommands.h"
#include "project/ProjectFormWalk.h"
#include "project/ProjectLoader.h"
#include "project/ProjectReader.h"
#include "project/ProjectWriter.h"
#include "shell/ImportControllerSetup.h"
#include "shell/ImportServices.h"
#include "video/MediaProjectBuilders.h"

#include <afxcmn.h>
#include <win32/messagebox.h>
#include <win32/present.h>
#include <windows.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Turns the command line into options, brings up the model, loader and title services, loads the
// movie and opens the title editor on the object found at the wanted position. The editor call
// blocks, so the headless run is steered from an answer hook that is set beforehand and runs while
// the dialog is up; it writes the preset list and window places, sends the presses and returns the
// closing button. Afterwards the titles are printed, the movie is saved if the editor ended with
// OK, and the services are taken down. The hook refers to locals of the run, so it has to be
// cleared before they go.
struct EditorOptions {
    std::string movie, save, templates, controlDir, thumbnails, font;
    double at = -1.0; // seconds; below 0: the cursor
    std::vector<UINT> presses;
    bool cancel = false;
};

// The flag sits on the object's sample, not on the object itself. Null and an object without a
// sample both count as no title, so callers need no check of their own.
bool IsTitle(const PlayListEntry* o) {
    return o && o->ple_Sample && (o->ple_Sample->si_Flags & SI_TITLE);
}

// The title at the position on any track, else the first object there, else null.
PlayListEntry* ObjectAt(ProjektInfo* a, int32_t position) {
    // Kept only as the fallback: a title on a later track still wins over another object found
    // earlier in the walk.
    PlayListEntry* first = nullptr;
    // The end of an object is exclusive. With one object at 0 to 48000 and the next starting at
    // 48000, position 48000 hits the second one only.
    for (SampleInfo* t = modelwalk::FirstTrack(a); t; t = modelwalk::NextTrack(t))
        for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o))
            if (o->ple_StartZeit <= position && position < o->ple_EndZeit) {
                if (IsTitle(o))
                    return o;
                if (!first)
                    first = o;
            }
    return first;
}

// A movie file keeps no tag texts: the sound objects read them from their files, as a drop of
// the files does.
void ReadSoundTags(ProjektInfo* a) {
    for (SampleInfo* t = modelwalk::FirstTrack(a); t; t = modelwalk::NextTrack(t))
        for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o)) {
            // The text array itself can be null, as can its entries. One present text among the
            // first three is enough to leave the object as it is.
            char** texts = GetObjectTagTexts(o);
            if (IsTitle(o) || !o->ple_SourceFileName[0] || (texts && (texts[0] || texts[1] || texts[2])))
                continue;
            SetObjectTagTexts(o, o->ple_SourceFileName, "", "", nullptr);
        }
}

// A null window gives "0 0 0 0", so a line built from this has four numbers even when the control
// does not exist.
std::string ScreenRect(CWnd* w) {
    RECT r{};
    if (w)
        w->GetWindowRect(&r);
    return std::to_string(r.left) + " " + std::to_string(r.top) + " " + std::to_string(r.right) + " " +
           std::to_string(r.bottom);
}

// One image of the list as the control holds it: drawn over black, which its mask leaves alone.
bool WriteImage(CImageList* list, int index, const std::string& path) {
    // An index of -1 is what the caller starts with for a row without an image; no file is made
    // then.
    if (!list || index < 0)
        return false;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = ttl::kThumbWidth;
    // The negative height makes the bitmap top-down, so its memory begins with the top row, the
    // order in which PPM stores rows.
    info.bmiHeader.biHeight = -ttl::kThumbHeight;
    info.bmiHeader.biPlanes = 1;
    // At 32 bits a pixel the rows need no padding, which lets the loop below run through the whole
    // image with one index.
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap || !bits) {
        DeleteDC(dc);
        return false;
    }
    HGDIOBJ old = SelectObject(dc, bitmap);
    RECT all{0, 0, ttl::kThumbWidth, ttl::kThumbHeight};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    const bool drawn = list->Draw(CDC::FromHandle(dc), index, POINT{0, 0}, ILD_NORMAL);
    // GDI may still hold the drawing in its batch. It has to be flushed before the pixels are read
    // straight from memory.
    GdiFlush();
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << ttl::kThumbWidth << " " << ttl::kThumbHeight << "\n255\n";
    // The bytes lie as blue, green, red, unused, while PPM wants red, green, blue: pixel 1 is
    // written from bytes 6, 5 and 4.
    const auto* p = static_cast<const uint8_t*>(bits);
    for (int i = 0; i < ttl::kThumbWidth * ttl::kThumbHeight; ++i)
        out.put(char(p[4 * i + 2])).put(char(p[4 * i + 1])).put(char(p[4 * i]));
    // A bitmap cannot be deleted while it is selected into a device context, so the old one goes
    // back in first.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return drawn && out.good();
}

// The preset list as its control holds it: "group TEXT" and "row TEXT|PATH|NORMAL|SELECTED" lines
// in tree order into DIR/presets.txt, each row's two thumbnails as DIR/N-normal.ppm and
// DIR/N-selected.ppm.
void WritePresetList(CVideoTitle& editor, const std::string& dir) {
    std::filesystem::create_directories(dir);
    std::ofstream out(dir + "/presets.txt");
    CWOXTreeListBase* list = editor.Presets().Control();
    if (!list) {
        out << "none\n";
        return;
    }
    // Counts only the rows, not the groups, so the thumbnail numbers run on without gaps from one
    // group to the next.
    int row = 0;
    editor.Presets().ForEachRow([&](TreeElement* e) {
        std::string text;
        list->GetItemText(&text, e);
        // The item data of a preset row points to its path string; a group has none, and that is
        // how the two are told apart here.
        const auto* path = reinterpret_cast<const std::string*>(list->GetItemData(e));
        if (!path) {
            out << "group " << text << "\n";
            return;
        }
        int normal = -1, selected = -1;
        // The two indices belong to different image lists: the normal one to list 0, the selected
        // one to list 2.
        list->GetItemImage(e, &normal, &selected);
        const std::string stem = dir + "/" + std::to_string(row++);
        WriteImage(list->GetImageList(0), normal, stem + "-normal.ppm");
        WriteImage(list->GetImageList(2), selected, stem + "-selected.ppm");
        out << "row " << text << "|" << *path << "|" << stem << "-normal.ppm|" << stem << "-selected.ppm\n";
    });
}

int EditorUsage() {
    std::fprintf(stderr, "usage: titledemo --edit MOVIE.ovq [--save OUT.ovq] [--at SECONDS] [--templates DIR]\n"
                         "       [--control-dir D] [--thumbnails DIR] [--answer-font SPEC] [--press ID]... [--cancel]\n");
    return 2;
}

// False stands for a wrong command line and leads to the usage text. Options may come in any
// order, and a repeated one overwrites the earlier value, except --press, which collects.
bool ParseOptions(int argc, char** argv, EditorOptions* o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // An option that lacks its value matches no branch with this test and ends in the last
        // else, so a trailing "--save" is refused.
        const bool more = i + 1 < argc;
        if (a == "--edit" && more)
            o->movie = argv[++i];
        else if (a == "--save" && more)
            o->save = argv[++i];
        else if (a == "--templates" && more)
            o->templates = argv[++i];
        else if (a == "--control-dir" && more)
            o->controlDir = argv[++i];
        else if (a == "--thumbnails" && more)
            o->thumbnails = argv[++i];
        else if (a == "--answer-font" && more)
            o->font = argv[++i];
        else if (a == "--at" && more) {
            char* end = nullptr;
            // Text after the number ("1.5s"), infinities, NaN and negative values are refused. A
            // negative value must not get through, because below 0 means that no position was
            // given.
            o->at = std::strtod(argv[++i], &end);
            if (!end || *end || !std::isfinite(o->at) || o->at < 0)
                return false;
        } else if (a == "--press" && more) {
            char* end = nullptr;
            // The ID travels in the low word of WM_COMMAND's wParam, hence the range 1 to 65535.
            const long id = std::strtol(argv[++i], &end, 10);
            if (!end || *end || id <= 0 || id > 0xFFFF)
                return false;
            o->presses.push_back(UINT(id));
        } else if (a == "--cancel")
            o->cancel = true;
        else
            return false;
    }
    return !o->movie.empty();
}

} // namespace

// Finds the switch at any place in the arguments. From then on the editor's own parser judges the
// whole line, so an option of the tracker window such as --rect is refused.
bool IsEditorMode(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--edit") == 0)
            return true;
    return false;
}

int RunEditorMode(int argc, char** argv) {
    EditorOptions options;
    if (!ParseOptions(argc, argv, &options))
        return EditorUsage();
    if (!InitSampleBase()) {
        std::fprintf(stderr, "titledemo: the sample memory could not be set up\n");
        return 1;
    }
    SampleBase->sb_GuiThreadId = GetCurrentThreadId();
    RegisterProjectLoaderServices();
    RegisterObjectServices();
    // The movie's pictures, videos and songs are read through the import modules' readers.
    StartFileImportController();
    RegisterImportServices();
    RegisterMediaProjectBuilders();
    RegisterTitleServices();
    RegisterTitleProjectBuilder();
    if (!options.templates.empty()) {
        std::string folder = options.templates;
        // The folder is handed over with a closing slash: "presets" becomes "presets/".
        if (folder.back() != '/')
            folder += '/';
        SetEffectPresetFolder(PresetFolder::Title, folder.c_str());
    }
    RegisterTitleEditor();
    ProjektInfo* a = LoadProjektFileByType(options.movie.c_str(), 0, 0, PRF_DIRECT_CREATE | PRF_NO_NAME_QUESTION);
    // Loading goes by file type and may yield a project that is no arrangement. That is refused
    // too, and deleted along with the rest.
    if (!a || !modelwalk::IsArrangement(a)) {
        std::fprintf(stderr, "titledemo: %s: not a movie file that can be read\n", options.movie.c_str());
        DeleteAllProjekts();
        return 1;
    }
    SetCurrentArrangement(a);
    ReadSoundTags(a);
    const bool display = win32::StartPresenter() == win32::PresenterMode::Display;
    CreateRequesterHost();

    // Headless, the editor is answered: the presses, then OK (or Cancel). On the display it runs
    // for a person, the places of its edit and buttons written first.
    win32::SetAnswerHook([&](const win32::Question& q) {
        if (q.kind == "ChooseFont" && !options.font.empty() && q.pathAnswer) {
            *q.pathAnswer = options.font;
            return IDOK;
        }
        // Tests for the prefix at position 0. Questions that are not dialogs get their default
        // answer.
        if (q.kind.rfind("Dialog:", 0) != 0)
            return q.defaultAnswer;
        // The window is looked up by its caption. Only a permanent CWnd can be cast to the editor
        // class; another dialog gives null and is answered at once.
        auto* editor = dynamic_cast<CVideoTitle*>(CWnd::FromHandlePermanent(::FindWindowA(nullptr, q.caption.c_str())));
        if (!editor)
            return display ? q.defaultAnswer : IDOK;
        if (!options.thumbnails.empty())
            WritePresetList(*editor, options.thumbnails);
        if (!options.controlDir.empty()) {
            std::filesystem::create_directories(options.controlDir);
            // Written under a temporary name and then renamed, so a program waiting for "ready"
            // does not see it half written. The stream is a temporary and is closed at the end of
            // its statement, before the rename.
            const std::string ready = options.controlDir + "/ready";
            std::ofstream(ready + ".tmp") << "edit " << ScreenRect(editor->GetEdit()) << "\nok "
                                          << ScreenRect(editor->GetDlgItem(IDOK)) << "\ncancel "
                                          << ScreenRect(editor->GetDlgItem(IDCANCEL)) << "\n";
            std::filesystem::rename(ready + ".tmp", ready);
        }
        if (display)
            return 0;
        // SendMessage returns only after the command was handled, so the presses take effect in
        // their order and before the dialog is answered.
        for (UINT id : options.presses)
            editor->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
        return options.cancel ? IDCANCEL : IDOK;
    });

    // Positions are counted in the movie's periods per second, with 48000 if it has none: --at 1.5
    // then gives 72000.
    const int32_t rate = a->pi_Periods > 0 ? a->pi_Periods : 48000;
    const int32_t position =
        options.at >= 0 ? static_cast<int32_t>(std::lround(options.at * rate)) : GetCursorPosition(a);
    const bool ok = EditTitleAt(ObjectAt(a, position), a);
    std::printf("result %s\n", ok ? "ok" : "cancel");
    // Counted after the editor has closed, so a title it has just added is in the list.
    int titles = 0;
    for (SampleInfo* t = modelwalk::FirstTrack(a); t; t = modelwalk::NextTrack(t))
        for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o))
            if (IsTitle(o)) {
                ++titles;
                std::printf("title %d %d %s\n", o->ple_StartZeit, o->ple_EndZeit, o->ple_Name);
            }
    std::printf("titles %d\n", titles);
    std::fflush(stdout);
    int status = 0;
    // Cancel, or a run without --save, writes nothing and still exits with 0. Only a return value
    // of 1 counts as saved.
    if (ok && !options.save.empty() && SaveProjektFile(a, options.save.c_str(), 1, 0) != 1) {
        std::fprintf(stderr, "titledemo: %s: could not be written\n", options.save.c_str());
        status = 1;
    }
    // The hook holds references to options and display, which end with this function.
    win32::SetAnswerHook({});
    DestroyRequesterHost();
    // The current arrangement is cleared before the projects are deleted, so it does not point to
    // a deleted one. The title services are unregistered only after that.
    SetCurrentArrangement(nullptr);
    DeleteAllProjekts();
    UnregisterTitleEditor();
    UnregisterTitleProjectBuilder();
    UnregisterTitleServices();
    StopFileImportController();
    win32::StopPresenter();
    return status;
}
