// The DV record dialog's companions: the typed start and end of a timed take (clamps as the user
// types, the end or the length, the mode list read by its items, a start not before the end
// refused), where a thumbnail lies in its cell, where the list stands beside the dialog, and the
// record list's lines (added, asked before a take and its files go, told to the dialog).
#include "TestSupport.h"
#include "capture/CaptureSystemUtilities.h"
#include "capture/DVBatchRecorder.h"
#include "capture/DVRecord.h"
#include "capture/DVRecordList.h"
#include "capture/DVRecordTime.h"
#include "capture/RecordItem.h"
#include "core/TextHelpers.h"
#include "core/UserInterfaceCallback.h"

#include <WOXTreeListBase.h>

#include <win32/messagebox.h>

#include <afxwin.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

std::string Text(HWND dlg, int id) {
    char text[256] = {};
    GetWindowTextA(GetDlgItem(dlg, id), text, sizeof text);
    return text;
}

void Type(HWND dlg, int id, const char* text) {
    SetWindowTextA(GetDlgItem(dlg, id), text);
    SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(id, EN_CHANGE), LPARAM(GetDlgItem(dlg, id)));
}

void Click(HWND dlg, int id) {
    SendMessageA(GetDlgItem(dlg, id), BM_CLICK, 0, 0);
}

// Picks the mode list's line of that text, as a person does.
void ChooseMode(HWND dlg, const char* text) {
    HWND combo = GetDlgItem(dlg, IDC_DVTIME_MODE);
    const LRESULT at = SendMessageA(combo, CB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(text));
    ASSERT_GE(at, 0) << text;
    SendMessageA(combo, CB_SETCURSEL, WPARAM(at), 0);
    SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDC_DVTIME_MODE, CBN_SELCHANGE), LPARAM(combo));
}

std::string Chosen(HWND dlg) {
    HWND combo = GetDlgItem(dlg, IDC_DVTIME_MODE);
    const LRESULT at = SendMessageA(combo, CB_GETCURSEL, 0, 0);
    char text[128] = {};
    if (at >= 0)
        SendMessageA(combo, CB_GETLBTEXT, WPARAM(at), LPARAM(text));
    return text;
}

// Answers the modal dialogs with the script, the requesters and messages with the given answer,
// noting their texts.
struct Answers {
    explicit Answers(std::function<int(HWND)> dialogScript) : script(std::move(dialogScript)) {
        previous = win32::SetAnswerHook([this](const win32::Question& q) {
            if (q.kind.rfind("Dialog:", 0) == 0) {
                HWND dlg = FindWindowA(nullptr, q.caption.c_str());
                if (!dlg)
                    return int(IDCANCEL);
                ShowWindow(dlg, SW_SHOW);
                const int answer = script(dlg);
                return answer == 0 && IsWindowVisible(dlg) ? int(IDABORT) : answer;
            }
            told.push_back(q.text);
            return q.buttons.empty() ? q.defaultAnswer : requesterAnswer;
        });
    }
    ~Answers() { win32::SetAnswerHook(previous); }
    std::function<int(HWND)> script;
    win32::AnswerHook previous;
    std::vector<std::string> told;
    int requesterAnswer = 2; // "Non"
};

TEST(DvRecordTimeRules, TypedTimeCodeFieldsAreKeptInRange) {
    const struct {
        int field, value;
        double rate;
        int kept;
    } cases[] = {
        {0, 5, 25.0, 4},    {0, 4, 25.0, 4},    {0, -1, 25.0, 0},   {1, 60, 25.0, 59}, {1, 59, 25.0, 59},
        {2, 75, 25.0, 59},  {2, -7, 25.0, 0},   {3, 25, 25.0, 24},  {3, 24, 25.0, 24}, {3, 30, 29.97, 28},
        {3, 29, 29.97, 28}, {3, 28, 29.97, 28}, {3, 12, 29.97, 12},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.kept, dvtime::ClampTimecodeField(c.field, c.value, c.rate))
            << "field " << c.field << " value " << c.value << " at " << c.rate;
}

TEST(DvRecordListRules, ThumbnailsFillTheirCellAndCutWhatLiesOutside) {
    const struct {
        double aspect;
        dvlist::ThumbnailPlacement at;
    } cases[] = {
        {-1.0, {0, 0, 48, 36}},       {4.0 / 3.0, {0, 0, 48, 36}}, {1.0, {0, -6, 48, 48}},
        {16.0 / 9.0, {0, 0, 48, 36}}, {1.2, {0, -2, 48, 40}},      {0.5, {-12, 0, 72, 36}},
    };
    for (const auto& c : cases) {
        const dvlist::ThumbnailPlacement at = dvlist::PlaceThumbnail(c.aspect);
        EXPECT_EQ(c.at.x, at.x) << c.aspect;
        EXPECT_EQ(c.at.y, at.y) << c.aspect;
        EXPECT_EQ(c.at.width, at.width) << c.aspect;
        EXPECT_EQ(c.at.height, at.height) << c.aspect;
    }
    // The position lines at PAL: 300 units a second.
    EXPECT_EQ("Start Time: 0 : 1 : 2 : 12", dvlist::StartTimeText(300 * 62 + 12 * 12, 25.0));
    EXPECT_EQ("Stop Time: 0 : 0 : 0 : 0", dvlist::StopTimeText(0, 25.0));
}

TEST(DvRecordListRules, TheListStandsAgainstTheDialogsRightEdgeOnTheScreen) {
    const struct {
        RECT dialog;
        int width, screen, dialogLeft;
        RECT list;
    } cases[] = {
        // Room enough: the dialog stays, the list at its right edge and top.
        {{100, 50, 700, 450}, 200, 1024, 100, {700, 50, 900, 350}},
        // The list would pass the screen's edge: the dialog moves left by as much.
        {{300, 50, 900, 450}, 200, 1024, 224, {824, 50, 1024, 350}},
        // Both wider than the screen: nothing moves.
        {{300, 50, 1200, 450}, 200, 1024, 300, {1200, 50, 1400, 350}},
    };
    for (const auto& c : cases) {
        const DvRecordListPlace place = PlaceDvRecordList(c.dialog, c.width, 300, c.screen);
        EXPECT_EQ(c.dialogLeft, place.dialogLeft) << c.dialog.left;
        EXPECT_EQ(c.list.left, place.list.left) << c.dialog.left;
        EXPECT_EQ(c.list.top, place.list.top) << c.dialog.left;
        EXPECT_EQ(c.list.right, place.list.right) << c.dialog.left;
        EXPECT_EQ(c.list.bottom, place.list.bottom) << c.dialog.left;
    }
}

// The start and end as typed: the end mode first (the list is sorted, "Durée" stands first),
// the time codes clamped while typed, the length giving the end, an end not after the start
// refused with 147 and the dialog left open.
TEST(DvRecordTimeDialog, TheStartAndTheEndOrTheLengthAreTypedAsAPersonTypesThem) {
    const int32_t start = 300 * 2, end = 300 * 4;
    int32_t typedStart = 0;
    bool endModeFirst = false, stayedOpen = false;
    std::string startCode, endCode, clampedHours, clampedFrames, lengthShown, endAfterLength, backToEnd;
    Answers answers([&](HWND dlg) {
        endModeFirst = Chosen(dlg) == "Fin de l'enregistrement";
        startCode = Text(dlg, IDC_DVTIME_START_HOURS) + ":" + Text(dlg, IDC_DVTIME_START_MINUTES) + ":" +
                    Text(dlg, IDC_DVTIME_START_SECONDS) + ":" + Text(dlg, IDC_DVTIME_START_FRAMES);
        endCode = Text(dlg, IDC_DVTIME_END_SECONDS);
        // The start as a time code: 5 hours are 4, 25 frames at 25 a second are 24.
        Click(dlg, IDC_DVTIME_START_TC_RADIO);
        Type(dlg, IDC_DVTIME_START_HOURS, "5");
        clampedHours = Text(dlg, IDC_DVTIME_START_HOURS);
        Type(dlg, IDC_DVTIME_START_HOURS, "0");
        Type(dlg, IDC_DVTIME_START_FRAMES, "25");
        clampedFrames = Text(dlg, IDC_DVTIME_START_FRAMES);
        Type(dlg, IDC_DVTIME_START_FRAMES, "0");
        Type(dlg, IDC_DVTIME_START_SECONDS, "3");
        typedStart = std::atoi(Text(dlg, IDC_DVTIME_START_ATN).c_str());
        // The length: the edits show end - start (1 s), then a length of 6 s gives the end at 9 s.
        ChooseMode(dlg, "Durée de l'enregistrement");
        lengthShown = Text(dlg, IDC_DVTIME_END_SECONDS);
        Type(dlg, IDC_DVTIME_END_SECONDS, "6");
        endAfterLength = Text(dlg, IDC_DVTIME_END_ATN);
        // Back to the end: the edits show the end again.
        ChooseMode(dlg, "Fin de l'enregistrement");
        backToEnd = Text(dlg, IDC_DVTIME_END_SECONDS);
        // An end at the start: refused, the dialog stays.
        Type(dlg, IDC_DVTIME_END_ATN, std::to_string(300 * 3).c_str());
        Click(dlg, IDOK);
        stayedOpen = IsWindowVisible(dlg) != FALSE;
        Type(dlg, IDC_DVTIME_END_ATN, std::to_string(300 * 9 + 12).c_str());
        Click(dlg, IDOK);
        return 0;
    });
    CDVRecordTime dialog(nullptr);
    dialog.SetStart(start);
    dialog.SetEnd(end);
    dialog.SetFrameRate(25.0);
    ASSERT_EQ(IDOK, dialog.DoModal());
    EXPECT_TRUE(endModeFirst);
    EXPECT_EQ("0:0:2:0", startCode);
    EXPECT_EQ("4", endCode);
    EXPECT_EQ("4", clampedHours);
    EXPECT_EQ("24", clampedFrames);
    EXPECT_EQ(300 * 3, typedStart);
    EXPECT_EQ("1", lengthShown);
    EXPECT_EQ(std::to_string(300 * 9), endAfterLength);
    EXPECT_EQ("9", backToEnd);
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(std::vector<std::string>{LoadResText(147)}, answers.told);
    EXPECT_EQ(300 * 3, dialog.GetStart());
    EXPECT_EQ(300 * 9 + 12, dialog.GetEnd());
}

// The dialog's side of the record list: what it is told to let go.
struct ListOwner final : IWOXUserInterfaceCallback {
    STDMETHODIMP QueryInterface(REFIID, void** object) override { return (*object = this), S_OK; }
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP SetStatusText(const char*, int32_t) override { return E_NOTIMPL; }
    STDMETHODIMP OpenProgress(const char*, void*, uint32_t) override { return S_OK; }
    STDMETHODIMP SetProgress(int32_t) override { return S_OK; }
    STDMETHODIMP CloseProgress() override { return S_OK; }
    STDMETHODIMP CloseUI() override { return E_NOTIMPL; }
    STDMETHODIMP CheckContinue() override { return E_NOTIMPL; }
    STDMETHODIMP ShowUserMessage(const char*, int32_t) override { return E_NOTIMPL; }
    STDMETHODIMP SetMode(uint32_t code, void* data, int32_t size) override {
        if (code != 4 || !data || size < int32_t(sizeof(int32_t) + sizeof(void*)))
            return E_INVALIDARG;
        struct Removal {
            int32_t one;
            RecordItem* take;
        };
        const auto* removal = static_cast<const Removal*>(data);
        removed.push_back(removal->one == 1 ? removal->take : nullptr);
        return refuse ? E_FAIL : S_OK;
    }
    std::vector<RecordItem*> removed;
    bool refuse = false;
};

// Lines for marked takes, none for a file that cannot be read; Delete asks first ("Non" keeps
// the take and tells nobody), "Oui" tells the dialog and the line goes, the next one taking its
// place; a take the dialog keeps keeps its line too.
TEST(DvRecordList, RemovingATakeAsksFirstAndTellsTheDialog) {
    testsupport::ScopedTempDir dir;
    Answers answers([](HWND) { return int(IDCANCEL); });
    ListOwner owner;
    CWnd* parent = nullptr;
    CDVRecordList list(&owner, parent, 25.0);
    ASSERT_TRUE(list.Create(IDD_DV_RECORD_LIST, parent));
    std::vector<RecordItem*> takes;
    for (const char* name : {"Vacances.AVI", "Noël.AVI", "Plage.AVI"}) {
        RecordItem* take = CreateRecordItem();
        std::strcpy(take->Info().basePath, dir.file(name).c_str());
        take->Info().start = 300 * 2;
        take->Info().plannedOrEnd = 300 * 4;
        takes.push_back(take);
    }
    EXPECT_EQ(-1, list.AddTakeEntry(dir.file("missing.AVI").c_str(), takes[0], 4));
    std::FILE* empty = std::fopen(dir.file("empty.AVI").c_str(), "wb");
    std::fclose(empty);
    EXPECT_EQ(-1, list.AddTakeEntry(dir.file("empty.AVI").c_str(), takes[0], 4));
    EXPECT_EQ(0, list.Lines().GetCount());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(i, list.AddTakeEntry(takes[size_t(i)]->Info().basePath, takes[size_t(i)], 1));
    ASSERT_NE(nullptr, list.Tree());
    EXPECT_EQ(3, list.Tree()->GetCount());
    CString title;
    list.Lines().GetText(1, title);
    EXPECT_STREQ("Noël", title.GetString());
    // "Non": nothing goes.
    list.Lines().SetCaretIndex(1);
    list.Lines().HandleKey(VK_DELETE);
    ASSERT_EQ(1u, answers.told.size());
    EXPECT_NE(std::string::npos, answers.told[0].find("« Noël »")) << answers.told[0];
    EXPECT_TRUE(owner.removed.empty());
    EXPECT_EQ(3, list.Lines().GetCount());
    // "Oui": the dialog is told, the line goes, the next one follows.
    answers.requesterAnswer = 1;
    list.Lines().HandleKey(VK_DELETE);
    EXPECT_EQ(std::vector<RecordItem*>{takes[1]}, owner.removed);
    ASSERT_EQ(2, list.Lines().GetCount());
    EXPECT_EQ(takes[2], list.Lines().TakeOfLine(1));
    EXPECT_EQ(1, list.Lines().EntryOfLine(1)->line);
    // Through the visible list: the tree-list's selected line and "annuler les sélections".
    EXPECT_EQ(2, list.Tree()->GetCount());
    TreeElement* last = list.Tree()->GetFirstVisibleItem();
    ASSERT_NE(nullptr, last);
    last = list.Tree()->GetNextVisibleItem(last);
    ASSERT_NE(nullptr, last);
    list.Tree()->SelectItem(last);
    list.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_DVLIST_REMOVE, BN_CLICKED), 0);
    EXPECT_EQ((std::vector<RecordItem*>{takes[1], takes[2]}), owner.removed);
    EXPECT_EQ(1, list.Lines().GetCount());
    EXPECT_EQ(1, list.Tree()->GetCount());
    RecordItem* third = CreateRecordItem();
    std::strcpy(third->Info().basePath, dir.file("Neige.AVI").c_str());
    EXPECT_EQ(1, list.AddTakeEntry(third->Info().basePath, third, 1));
    takes.push_back(third);
    // The dialog keeps a take (a batch runs): its line stays.
    owner.refuse = true;
    list.Lines().HandleKey(VK_DELETE);
    EXPECT_EQ(2, list.Lines().GetCount());
    // The caret moves with the keys, within the lines.
    list.Lines().HandleKey(VK_UP);
    list.Lines().HandleKey(VK_UP);
    EXPECT_EQ(0, list.Lines().GetCaretIndex());
    list.Lines().HandleKey(VK_DOWN);
    list.Lines().HandleKey(VK_DOWN);
    EXPECT_EQ(1, list.Lines().GetCaretIndex());
    list.DestroyWindow();
    for (RecordItem* take : takes)
        take->Release();
}

// A recorded take's line gets the picture of its file: ffmpeg's DV file of red frames gives a red
// cell.
TEST(DvRecordList, ARecordedTakesLineShowsItsFilesPicture) {
    if (!testsupport::HaveTool("ffmpeg"))
        GTEST_SKIP() << "ffmpeg is needed";
    testsupport::ScopedTempDir dir;
    const std::string file = dir.file("Rouge.avi");
    ASSERT_EQ(0, testsupport::RunCommand(
                     "ffmpeg -nostdin -loglevel error -y -f lavfi -i color=c=red:s=720x576:r=25 "
                     "-t 6 -c:v dvvideo -pix_fmt yuv420p " +
                     file));
    Answers answers([](HWND) { return int(IDCANCEL); });
    ListOwner owner;
    CDVRecordList list(&owner, nullptr, 25.0);
    ASSERT_TRUE(list.Create(IDD_DV_RECORD_LIST, nullptr));
    RecordItem* take = CreateRecordItem();
    std::strcpy(take->Info().basePath, file.c_str());
    ASSERT_EQ(0, list.AddTakeEntry(file.c_str(), take, 4));
    // The line drawn into a bitmap as the visible list asks for it.
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 240, dvlist::kLineHeight);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(dc, bitmap);
    DRAWITEMSTRUCT item{};
    item.CtlType = ODT_LISTBOX;
    item.itemID = 0;
    item.itemAction = ODA_DRAWENTIRE;
    item.hDC = dc;
    item.rcItem = RECT{0, 0, 240, dvlist::kLineHeight};
    list.Lines().DrawLine(&item);
    const COLORREF inCell = GetPixel(dc, 3 + 24, 18 + 18), background = GetPixel(dc, 230, 5);
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    EXPECT_GT(GetRValue(inCell), 200) << std::hex << inCell;
    EXPECT_LT(GetGValue(inCell), 60) << std::hex << inCell;
    EXPECT_LT(GetBValue(inCell), 60) << std::hex << inCell;
    EXPECT_EQ(RGB(255, 255, 255), background);
    list.DestroyWindow();
    take->Release();
}

} // namespace
