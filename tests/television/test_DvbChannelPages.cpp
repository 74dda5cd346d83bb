// The channel list window and the terrestrial channel page over the receiver of the tuner of
// MOVANTO_DVB_MUXES, driven as a person does: "Avancé" opens the page, "Recherche" searches the
// fixture's network (the search clock ticked by hand), the station search finds and tunes a
// channel, "Favoris" takes it out of the favourites, "Bas" moves a row and "Exporter" writes the
// order shown; the archive and the store are read by the python readers beside ffprobe.
#include "television/BdaCaptureCtrl.h"
#include "television/ChannelListDlg.h"
#include "television/ChannelStore.h"
#include "television/DvbScanDlg.h"
#include "television/LnbDlg.h"

#include "capture/CaptureControllerInterface.h"
#include "capture/ControllerFactory.h"
#include "core/AppServices.h"

#include "TestSupport.h"
#include "dshow/graph.h"
#include "win32/messagebox.h"
#include "win32/shellfolders.h"

#include <devenum.h>

#include <gtest/gtest.h>

#include <afxwin.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

IMoniker* FirstBdaTuner() {
    ICreateDevEnum* devices = nullptr;
    if (FAILED(CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER, IID_ICreateDevEnum,
                                reinterpret_cast<void**>(&devices))))
        return nullptr;
    IEnumMoniker* monikers = nullptr;
    IMoniker* moniker = nullptr;
    ULONG got = 0;
    if (devices->CreateClassEnumerator(KSCATEGORY_BDA_NETWORK_TUNER, &monikers, 0) == S_OK) {
        monikers->Next(1, &moniker, &got);
        monikers->Release();
    }
    devices->Release();
    return moniker;
}

std::string RowsText(CVCRChannelList* list) {
    std::string out;
    for (const auto& [entry, text] : list->Rows())
        out += (out.empty() ? "" : "|") + text;
    return out;
}

bool Enabled(CWnd* page, int id) {
    CWnd* w = page->GetDlgItem(id);
    return w && w->IsWindowEnabled();
}

bool Visible(CWnd* page, int id) {
    CWnd* w = page->GetDlgItem(id);
    return w && (w->GetStyle() & WS_VISIBLE);
}

void Click(CWnd* page, int id) {
    page->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                      reinterpret_cast<LPARAM>(page->GetDlgItem(id)->m_hWnd));
}

// The search clock, ticked by hand until the page is idle again (each tick scans one
// transponder for a second of the real clock).
int RunSearch(CChannelPropertyPage_DVB* page) {
    int ticks = 0;
    while (page->SearchState() != CChannelPropertyPage_DVB::kIdle && ticks < 20) {
        page->OnSearchTick();
        ++ticks;
    }
    return ticks;
}

std::string CombosText(CWnd* page, int id) {
    std::string out;
    const int n = static_cast<int>(page->SendDlgItemMessage(id, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
        char text[128] = {};
        page->SendDlgItemMessage(id, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
        out += (out.empty() ? "" : ",") + std::string(text) + "=" +
               std::to_string(page->SendDlgItemMessage(id, CB_GETITEMDATA, static_cast<WPARAM>(i), 0));
    }
    return out;
}

} // namespace

// The move buttons' repeat: 500 ms to the first move, then 220, 200, ... 20, and 10 from then on.
TEST(DvbChannelPages, TheMoveButtonsRepeatFasterDownToTenMilliseconds) {
    const std::vector<std::pair<int, UINT>> cases = {{1, 220}, {2, 210}, {3, 200}, {5, 180},
                                                     {21, 20}, {22, 10}, {23, 10}, {41, 10}};
    for (const auto& [counter, ms] : cases)
        EXPECT_EQ(CChannelPropertyPage_DVB::RepeatIntervalMs(counter), ms) << counter;
    // The LNB dialog stores the inversion list position less one ("Aucun" -1, "Normale" 1).
    EXPECT_EQ(CBDAAdvanced::InversionForPosition(0), -1);
    EXPECT_EQ(CBDAAdvanced::InversionForPosition(2), 1);
}

// The channel list's order of two rows: inputs and favourites folders first, whichever is
// compared first; otherwise the names without case.
TEST(DvbChannelPages, InputsAndFavouritesFoldersLeadTheRows) {
    CHANNEL_LIST_ENTRY folder, input, plain, other;
    folder.kind = kEntryFavourites;
    input.kind = kEntryChannel;
    input.flags = kEntrySVideo;
    plain.kind = other.kind = kEntryChannel;
    CChannelListWOXTLC list;
    struct Case {
        CHANNEL_LIST_ENTRY* a;
        const char* ta;
        CHANNEL_LIST_ENTRY* b;
        const char* tb;
        int sign;
    };
    const std::vector<Case> cases = {
        {&folder, "Zeta", &plain, "Alpha", -1}, {&plain, "Alpha", &folder, "Zeta", 1},
        {&input, "Zeta", &plain, "alpha", -1},  {&plain, "Favoris", &folder, "Favoris", 1},
        {&plain, "beta", &other, "Alpha", 1},   {&plain, "alpha", &other, "ALPHA", 0}};
    for (const Case& k : cases) {
        CChannelListItem* a = new CChannelListItem(k.a, k.ta);
        CChannelListItem* b = new CChannelListItem(k.b, k.tb);
        const int got = list.CompareItems(a, b, 0, FALSE);
        EXPECT_EQ((got > 0) - (got < 0), k.sign) << k.ta << " / " << k.tb;
        delete a;
        delete b;
    }
}

TEST(DvbChannelPages, TheTerrestrialPageSearchesEditsAndExportsTheChannelList) {
    testsupport::ScopedTempDir dir;
    const std::string python = testsupport::SystemPython();
    const std::string tool = python + " " + TELEVISION_TESTS + "/dvb_folder.py ";
    const std::string folder = dir.file("muxes");
    ASSERT_EQ(testsupport::RunCommand(tool + "make '" + folder + "'"), 0);
    // The program folder of the test: the network list and its transponder file where the
    // program looks for them, the skin of the build.
    const std::string skin = win32::ProgramDataFolder() + "/Bitmaps/woxgui.4.0";
    ASSERT_TRUE(std::filesystem::exists(skin + "/vcr/CChannelPropertyPage_DVBT.ini")) << skin;
    std::filesystem::create_directories(dir.file("Bitmaps/Default/TerFiles"));
    std::filesystem::create_directories(dir.file("Bitmaps/Default/SatFiles"));
    std::filesystem::create_directory_symlink(skin, dir.file("Bitmaps/woxgui.4.0"));
    std::filesystem::copy_file(folder + "/DVB_T.ini", dir.file("Bitmaps/Default/DVB_T.ini"));
    std::filesystem::copy_file(folder + "/Movanto.ini", dir.file("Bitmaps/Default/TerFiles/Movanto.ini"));
    CAppServices::SetSettingsFile(dir.file("settings.ini").c_str());
    CAppServices::WriteSettingInt("Video Settings", "VidRecFlags", 0x4A0);
    setenv("MOVANTO_DVB_MUXES", folder.c_str(), 1);
    setenv("MOVANTO_PROGRAM_DIR", dir.str().c_str(), 1);
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    ASSERT_TRUE(SUCCEEDED(dshow::RegisterGraphClasses()));

    IMoniker* moniker = FirstBdaTuner();
    ASSERT_NE(moniker, nullptr);
    const CaptureControllerHooks before = CaptureHooks();
    RegisterBdaCaptureController();
    IWOXCaptureController* made = CreateCaptureController(moniker, 0);
    SetCaptureControllerHooks(&before);
    auto* c = dynamic_cast<CBDACaptureCtrl*>(made);
    ASSERT_NE(c, nullptr);
    WOXDeviceOpenRecord open{};
    open.size = sizeof open;
    open.moniker = moniker;
    ASSERT_EQ(c->OpenVideoDevice(&open), S_OK);
    ASSERT_EQ(c->SetupPreview(0x2000), S_OK);
    ASSERT_EQ(c->NetworkType(), kDvbNetTerrestrial);
    c->TearDownPreview();

    // The recorder's store: the device entry holds the controller; choosing a channel tunes it.
    ChannelStore store(dir.file("devicemanager.dat").c_str());
    TSettings settings{};
    const CString deviceName = c->VideoDeviceName();
    EXPECT_EQ(std::string(deviceName), "Tuner DVB-T (fichiers TS)");
    std::snprintf(settings.videoDriver, sizeof settings.videoDriver, "%s",
                  static_cast<const char*>(deviceName));
    ASSERT_EQ(store.RegisterDevice(c->TunerIdentity(), settings, deviceName), S_OK);
    ChannelStoreHooks hooks;
    hooks.selectScanChannel = [](IUnknown* controller, CHANNEL_LIST_ENTRY* entry) {
        ChannelSelection selection{{0, 0}, reinterpret_cast<AnalogChannelEntry*>(entry)};
        return reinterpret_cast<IWOXTuner*>(controller)->SelectChannelEntry(&selection);
    };
    store.SetHooks(hooks);
    c->SetChannelList(&store);

    CWnd recorder;
    ASSERT_TRUE(recorder.CreateEx(0, "Static", "Magnétoscope", WS_OVERLAPPEDWINDOW, CRect(0, 0, 900, 760),
                                  nullptr, 0));
    ShowChannelListDialog(&store, 1, &recorder);
    CVCRChannelList* list = ChannelListDialogOf(&store);
    ASSERT_NE(list, nullptr);
    ASSERT_NE(list->List(), nullptr) << "the window's skin";
    EXPECT_EQ(RowsText(list), "Aucune chaîne définie");

    // "Avancé": 300 pixels wider, the terrestrial page in the pane.
    CRect narrow;
    list->GetWindowRect(&narrow);
    Click(list, CVCRChannelList::kAdvanced);
    CRect wide;
    list->GetWindowRect(&wide);
    EXPECT_EQ(wide.Width(), narrow.Width() + 300);
    auto* page = dynamic_cast<CChannelPropertyPage_DVBT*>(c->ScanPage());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->GetParent()->m_hWnd, list->m_hWnd);
    EXPECT_EQ(CombosText(page, CChannelPropertyPage_DVB::kNetwork), "Movanto Test=0");
    EXPECT_EQ(CombosText(page, CChannelPropertyPage_DVB::kModulation), "QPSK=20,16QAM=1,64QAM=3");
    EXPECT_EQ(c->GetTransponderCount(), 4);

    // Which controls a state leaves enabled and shown: idle automatic, idle manual, searching.
    using P = CChannelPropertyPage_DVB;
    struct Case {
        const char* name;
        bool frequency, bandwidth, network, stationSearch, importShown, progressShown;
    };
    auto state = [&](const char* name) {
        return Case{name,
                    Enabled(page, P::kFrequency),
                    Enabled(page, P::kBandwidth),
                    Enabled(page, P::kNetwork),
                    Enabled(page, P::kStationText),
                    Visible(page, P::kImport),
                    Visible(page, P::kProgress)};
    };
    std::vector<Case> seen = {state("idle")};
    page->CheckDlgButton(P::kManual, BST_CHECKED);
    Click(page, P::kManual);
    seen.push_back(state("manual"));
    page->CheckDlgButton(P::kManual, BST_UNCHECKED);
    Click(page, P::kManual);

    // The search over the network: every transponder that plays, then the tree rebuilt, sorted
    // and every channel a favourite.
    Click(page, P::kSearch);
    EXPECT_EQ(page->SearchState(), P::kStarted);
    seen.push_back(state("searching"));
    // The window refuses to close while the search runs.
    list->SendMessage(WM_CLOSE);
    EXPECT_NE(ChannelListDialogOf(&store), nullptr);
    const std::vector<Case> want = {{"idle", false, false, true, true, true, false},
                                    {"manual", true, true, true, true, true, false},
                                    {"searching", false, false, false, false, false, true}};
    ASSERT_EQ(seen.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        const Case& g = seen[i];
        const Case& w = want[i];
        EXPECT_EQ(std::make_tuple(g.frequency, g.bandwidth, g.network, g.stationSearch, g.importShown,
                                  g.progressShown),
                  std::make_tuple(w.frequency, w.bandwidth, w.network, w.stationSearch, w.importShown,
                                  w.progressShown))
            << w.name;
    }
    EXPECT_LT(RunSearch(page), 20);
    EXPECT_EQ(c->DvbScanState(), 0);
    const std::string rows = RowsText(list);
    EXPECT_EQ(rows.rfind("Favoris|", 0), 0u) << rows;
    EXPECT_NE(rows.find("Regional|Canal Onze|Radio Douze"), std::string::npos) << rows;

    // What the search left, beside ffprobe: the archive and the store (the search's end saved it).
    const std::string archive = dir.file("Bitmaps/Default/SatFiles/DVBT_ChannelList.dat");
    ASSERT_TRUE(c->SaveChannelArchive(archive.c_str()));
    std::string problems;
    ASSERT_EQ(testsupport::RunCommand(tool + "check-scan '" + folder + "' '" + archive + "' '" +
                                          dir.file("devicemanager.dat") + "'",
                                      &problems),
              0);
    EXPECT_EQ(problems, "");

    // The station search: the typed start in any case; Escape hides the list, Enter tunes.
    page->SetDlgItemText(P::kStationText, "cAN");
    CDVBsearch_WOX_ListBox* found = page->StationList();
    ASSERT_NE(found, nullptr);
    ASSERT_EQ(found->GetCount(), 1);
    CString name;
    found->GetText(0, name);
    EXPECT_EQ(std::string(name), "Canal Onze");
    EXPECT_TRUE(found->IsWindowVisible());
    MSG key{found->m_hWnd, WM_KEYDOWN, VK_ESCAPE, 0, 0, {}};
    EXPECT_TRUE(found->PreTranslateMessage(&key));
    EXPECT_FALSE(found->IsWindowVisible());
    page->SetDlgItemText(P::kStationText, "Canal");
    key.wParam = VK_RETURN;
    EXPECT_TRUE(found->PreTranslateMessage(&key));
    ASSERT_NE(store.Current(), nullptr);
    EXPECT_EQ(std::string(store.Current()->name), "Canal Onze");
    DVB_PROGRAM* tuned = nullptr;
    ASSERT_TRUE(c->GetProgramByIndex(&tuned, c->Channels().currentTransponder, c->Channels().currentProgram));
    EXPECT_EQ(tuned->serviceId, 11);

    // The remote's down key moves the selection without tuning; its Enter tunes.
    CHANNEL_LIST_ENTRY* tunedEntry = store.Current();
    list->SelectEntry(tunedEntry, true);
    list->OnRemoteControlCommand(kRemoteCursorDown, 0);
    CHANNEL_LIST_ENTRY* below = nullptr;
    ASSERT_TRUE(list->GetSelectedEntry(&below));
    EXPECT_NE(below, tunedEntry);
    EXPECT_EQ(store.Current(), tunedEntry);
    list->OnRemoteControlCommand(kRemoteEnter, 0);
    EXPECT_EQ(store.Current(), below);
    // A click on a row tunes it.
    {
        CWOX_WOXTLCView* view = list->List()->GetView();
        ASSERT_NE(view, nullptr);
        CWOX_WOXTLCViewItem* row = nullptr;
        for (CWOX_WOXTLCViewItem* i = list->List()->GetFirstChildItem(nullptr); i;
             i = list->List()->GetNextItem(i))
            if (auto* r = dynamic_cast<CChannelListItem*>(i); r && r->Entry() == tunedEntry)
                row = i;
        ASSERT_NE(row, nullptr);
        RECT r{};
        ASSERT_TRUE(view->GetItemRect(row, &r));
        const LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        HWND control = view->GetControl()->m_hWnd;
        ::SendMessageA(control, WM_LBUTTONDOWN, MK_LBUTTON, at);
        ::SendMessageA(control, WM_LBUTTONUP, 0, at);
    }
    ASSERT_EQ(store.Current(), tunedEntry);
    ASSERT_TRUE(c->GetProgramByIndex(&tuned, c->Channels().currentTransponder, c->Channels().currentProgram));
    ASSERT_EQ(tuned->serviceId, 11);

    // "Favoris" on the tuned channel: out of the favourites, in the archive's list too.
    Click(page, P::kFavourite);
    EXPECT_EQ(tuned->flags & kDvbProgramFavourite, 0u);
    const std::string after = RowsText(list);
    const std::string favourites = after.substr(0, after.find("|Regional"));
    EXPECT_EQ(favourites.find("Canal Onze"), std::string::npos) << after;

    // "Bas" once on "Canal Onze": it follows "Radio Douze" in its bouquet, and the export keeps
    // that order (the archive read by its python reader).
    list->SelectEntry(store.Current(), true);
    page->OnMovePressed(false);
    Click(page, P::kDown);
    EXPECT_EQ(page->RepeatCounter(), 0);
    EXPECT_NE(RowsText(list).find("Regional|Radio Douze|Canal Onze"), std::string::npos) << RowsText(list);
    const std::string exported = dir.file("Liste exportée.conf");
    ASSERT_TRUE(page->ExportTo(exported.c_str()));
    const size_t exportedOrder = c->Channels().order.size();
    const std::string dat = dir.file("Liste exportée.dat");
    ASSERT_TRUE(std::filesystem::exists(dat));
    std::string order;
    ASSERT_EQ(
        testsupport::RunCommand(python + " -c \"import sys, json; sys.path.insert(0, '" + TELEVISION_TESTS +
                                    "'); import channel_archive as a; d = a.read(sys.argv[1]); "
                                    "print(json.dumps([d['transponders'][t]['programs'][p]['service_id'] "
                                    "for p, t in d['order']]))\" '" +
                                    dat + "'",
                                &order),
        0);
    EXPECT_NE(order.find("12, 11"), std::string::npos) << order;

    // A file that is neither archive nor channel list: message 8071, nothing changed.
    const std::string junk = dir.file("Bouquet.dat");
    {
        FILE* f = std::fopen(junk.c_str(), "wb");
        std::fputs("pas une liste\n", f);
        std::fclose(f);
    }
    std::vector<std::string> told;
    win32::AnswerHook previous = win32::SetAnswerHook([&](const win32::Question& q) {
        told.push_back(q.text);
        return q.defaultAnswer;
    });
    const int programs = c->GetProgramCount();
    EXPECT_FALSE(page->ImportFrom(junk.c_str()));
    win32::SetAnswerHook(previous);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("Le fichier Bouquet est peut être endommagé"), std::string::npos) << told[0];
    EXPECT_EQ(c->GetProgramCount(), programs);

    // The context menu: a device row offers its settings; a channel row of the current device
    // "Favoris" and the guide entry when the device allows them, ticked as the channel stands.
    CHANNEL_LIST_ENTRY* device = store.GetCurrentDeviceEntry();
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(list->MenuItemsFor(device), std::vector<UINT>{CVCRChannelList::kDeviceSettings});
    HMENU bar = ::LoadMenuA(nullptr, MAKEINTRESOURCE(IDR_MENU_CHANNEL_LIST));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(::GetMenuItemCount(::GetSubMenu(bar, 0)), 10);
    ::DestroyMenu(bar);
    EXPECT_TRUE(list->MenuItemsFor(store.Current()).empty());
    device->flags |= 0x600000;
    CHANNEL_LIST_ENTRY* radio = nullptr;
    for (const auto& [entry, text] : list->Rows())
        if (entry && text == "Radio Douze" && entry->parent && entry->parent->kind == kEntryGroup)
            radio = entry;
    ASSERT_NE(radio, nullptr);
    EXPECT_EQ(list->MenuItemsFor(store.Current()), (std::vector<UINT>{5394, 5677}));
    EXPECT_EQ(list->MenuItemsFor(radio), (std::vector<UINT>{5394 | 0x10000u, 5677 | 0x10000u}));
    device->flags &= ~0x600000u;

    // A manual search on a known transponder finds nothing new and says so; an automatic one
    // over known channels asks first, and "Annuler" searches nothing.
    std::vector<win32::Question> asked;
    previous = win32::SetAnswerHook([&](const win32::Question& q) {
        asked.push_back(q);
        return q.kind == "Requester" ? 2 : q.defaultAnswer;
    });
    page->CheckDlgButton(P::kManual, BST_CHECKED);
    Click(page, P::kManual);
    page->SetDlgItemText(P::kFrequency, "522000");
    Click(page, P::kSearch);
    EXPECT_EQ(page->SearchState(), P::kStarted);
    EXPECT_LT(RunSearch(page), 20);
    EXPECT_EQ(c->GetProgramCount(), programs);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NE(asked[0].text.find("Aucune nouvelle station trouvée."), std::string::npos) << asked[0].text;
    page->CheckDlgButton(P::kManual, BST_UNCHECKED);
    Click(page, P::kManual);
    Click(page, P::kSearch);
    EXPECT_EQ(page->SearchState(), P::kIdle);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_NE(asked[1].text.find("supprimer ou appliquer"), std::string::npos) << asked[1].text;
    EXPECT_EQ(c->GetProgramCount(), programs);

    // The LNB dialog: a second LNB on the first network and "Normale" (stored as 1) in every
    // transponder's tuning.
    win32::SetAnswerHook([&](const win32::Question& q) {
        if (q.kind != "Dialog:Configuration LNB")
            return q.defaultAnswer;
        HWND d = ::FindWindowA(nullptr, "Configuration LNB");
        if (!d)
            return static_cast<int>(IDCANCEL);
        ::CheckDlgButton(d, CBDAAdvanced::kSecond, BST_CHECKED);
        ::SendDlgItemMessageA(d, CBDAAdvanced::kSecondNetwork, CB_SETCURSEL, 0, 0);
        ::SendMessageA(d, WM_COMMAND, MAKEWPARAM(CBDAAdvanced::kSecond, BN_CLICKED), 0);
        ::SendDlgItemMessageA(d, CBDAAdvanced::kInversion, CB_SETCURSEL, 2, 0);
        return static_cast<int>(IDOK);
    });
    EXPECT_EQ(c->ShowDriverDialog(page->GetSafeHwnd(), 0), S_OK);
    win32::SetAnswerHook(previous);
    EXPECT_EQ(c->Channels().lnb2, 0);
    EXPECT_EQ(c->Channels().lnb3, -1);
    for (const auto& t : c->Channels().transponders)
        EXPECT_EQ(t->tuning.value[18], 1);

    // A default satellite list that is no archive leaves the device's archive; an archive
    // becomes the device's and is loaded.
    const std::string satFiles = dir.file("Bitmaps/Default/SatFiles/");
    std::filesystem::copy_file(junk, satFiles + "DVBS_Def_Astra.dat");
    std::filesystem::copy_file(dat, satFiles + "DVBS_Def_Hotbird.dat");
    const auto archiveSize = std::filesystem::file_size(c->ArchivePath().GetString());
    EXPECT_EQ(c->LoadDefaultSatelliteList(0), 0);
    EXPECT_EQ(std::filesystem::file_size(c->ArchivePath().GetString()), archiveSize);
    EXPECT_EQ(c->LoadDefaultSatelliteList(4), 0);
    EXPECT_EQ(c->LoadDefaultSatelliteList(1), 1);
    EXPECT_EQ(c->GetProgramCount(), programs);
    EXPECT_EQ(c->Channels().order.size(), exportedOrder);

    // "Avancé" again: the first width, the page gone.
    Click(list, CVCRChannelList::kAdvanced);
    list->GetWindowRect(&wide);
    EXPECT_EQ(wide.Width(), narrow.Width());
    EXPECT_EQ(c->ScanPage(), nullptr);

    CloseChannelListDialog(&store);
    EXPECT_EQ(ChannelListDialogOf(&store), nullptr);
    c->SetChannelList(nullptr);
    EXPECT_EQ(c->CloseDevice(), S_OK);
    made->Release();
    moniker->Release();
    recorder.DestroyWindow();
    unsetenv("MOVANTO_DVB_MUXES");
    unsetenv("MOVANTO_PROGRAM_DIR");
}
