// The timer dialog and its manual entry, driven as a person does: the dialog's buttons, the entry
// dialog's fields and OK, the questions answered; the list file read back by crudini.
#include "television/EPGDlg.h"

#include "shell/ProgramSettings.h"
#include "television/ChannelStore.h"
#include "television/GuideData.h"

#include "TestSupport.h"

#include "win32/messagebox.h"
#include "win32/wallclock.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <clocale>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

// The fields are read in the time zone in force at the call, so a ParisClock has to be alive for a
// Paris time to come out.
int64_t Local(int y, int mo, int d, int h, int mi = 0) {
    tm t{};
    // The tm fields count years from 1900 and months from 0: May 2009 is stored as 109 and 4.
    t.tm_year = y - 1900;
    t.tm_mon = mo - 1;
    t.tm_mday = d;
    t.tm_hour = h;
    t.tm_min = mi;
    // With -1 mktime takes summer time from the zone's own rules: in Paris noon on 3 May 2009 is
    // 10:00 UTC, noon on 21 December 2026 is 11:00 UTC. With 0 the May time would come out one
    // hour late.
    t.tm_isdst = -1;
    return static_cast<int64_t>(mktime(&t));
}

// Paris time and the test wall clock at a Paris date and time.
class ParisClock {
public:
    // The zone has to be set before the wall clock, because Local works through mktime and would
    // otherwise turn the date into an instant of the machine's own zone.
    ParisClock(int y, int mo, int d, int h, int mi = 0) {
        // The value is copied before setenv, which may invalidate the pointer getenv gave. hadOld_
        // tells a TZ that was not set from one that was set to an empty string.
        if (const char* old = std::getenv("TZ"))
            old_ = old, hadOld_ = true;
        setenv("TZ", "Europe/Paris", 1);
        // Makes the C library read the changed TZ; a conversion such as localtime_r need not do
        // that by itself.
        tzset();
        win32::SetManualTickCount(true, 0);
        win32::SetManualWallClockUnix(Local(y, mo, d, h, mi));
    }
    // Gives back the real tick count and the zone found at the start; TZ is removed if there was
    // none. The closing tzset serves both branches, so a later test doesn't go on in Paris time.
    ~ParisClock() {
        win32::SetManualTickCount(false);
        if (hadOld_)
            setenv("TZ", old_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    std::string old_;
    bool hadOld_ = false;
};

// The user's locale for one test.
class ScopedLocale {
public:
    // The locale is switched for this process, and through LC_ALL for the commands it starts. If
    // the name is unknown, setlocale returns null and changes nothing; ok() is then false and the
    // test can skip.
    explicit ScopedLocale(const char* name) {
        // With a null name setlocale only asks. The string it returns may be overwritten by the
        // next call, hence the copy in old_.
        const char* old = std::setlocale(LC_ALL, nullptr);
        old_ = old ? old : "C";
        ok_ = std::setlocale(LC_ALL, name) != nullptr;
        if (ok_)
            setenv("LC_ALL", name, 1);
    }
    ~ScopedLocale() {
        std::setlocale(LC_ALL, old_.c_str());
        unsetenv("LC_ALL");
    }
    bool ok() const { return ok_; }

private:
    std::string old_;
    bool ok_ = false;
};

// Answers the program's questions in place of a person and keeps a list of them. The hook that was
// there before comes back at the end of the scope, so scopes can follow one another or nest.
class ScopedAnswers {
public:
    explicit ScopedAnswers(std::function<int(const win32::Question&)> answer) {
        // The lambda holds this, so the object must stay at its place while the hook is installed.
        // A question is noted before it is answered; one that comes up while the answer is being
        // worked out is therefore listed after it.
        previous_ = win32::SetAnswerHook([this, answer](const win32::Question& q) {
            asked.push_back(q);
            return answer(q);
        });
    }
    ~ScopedAnswers() { win32::SetAnswerHook(previous_); }
    std::vector<win32::Question> asked;

private:
    win32::AnswerHook previous_;
};

// The counts are constant and Release deletes nothing, because the object is a plain member of
// TwoChannels and not on the heap.
struct FakeController : IUnknown {
    STDMETHODIMP QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    STDMETHODIMP_(ULONG) AddRef() override { return 1; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
};

// A store with one device and its two channels, "France 2" the current one.
struct TwoChannels {
    // The device is registered first, as its entry is the parent both channels are hung under.
    explicit TwoChannels(const std::string& file) : store(file.c_str()) {
        TSettings s{};
        std::snprintf(s.videoDriver, sizeof s.videoDriver, "v4l2");
        std::snprintf(s.deviceDescription, sizeof s.deviceDescription, "Tuner");
        store.RegisterDevice(&controller, s, "Tuner");
        CHANNEL_LIST_ENTRY* device = store.GetCurrentDeviceEntry();
        Add("TF1", 1, 0, device);
        // The flag makes this the current channel, the one UpdateCurrentEntry returns and the
        // timer entries below are expected to carry.
        Add("France 2", 2, kEntryCurrent, device);
    }
    // Hands a new entry to the store and, if the store kept that very object, appends it to the
    // parent's children. If AddEntry returns another pointer, the new object still belongs here
    // and is deleted, and the tree stays as it is.
    void Add(const char* name, uint32_t number, uint32_t flags, CHANNEL_LIST_ENTRY* parent) {
        auto* e = new CHANNEL_LIST_ENTRY;
        e->kind = kEntryChannel;
        e->number = number;
        e->flags = flags;
        std::snprintf(e->name, sizeof e->name, "%s", name);
        CHANNEL_LIST_ENTRY* kept = store.AddEntry(e, parent, 0);
        if (kept != e) {
            delete e;
            return;
        }
        e->parent = parent;
        // The walk goes over the address of the link and not over the entries, so an empty list
        // needs no branch of its own. For "TF1" link stays at firstChild and last is null; for
        // "France 2" it moves on once to the next field of "TF1", which becomes prev.
        CHANNEL_LIST_ENTRY** link = &parent->firstChild;
        CHANNEL_LIST_ENTRY* last = nullptr;
        while (*link) {
            last = *link;
            link = &(*link)->next;
        }
        *link = e;
        e->prev = last;
    }
    // Declared before the store, which was given its address: members are destroyed in reverse
    // order, so the controller outlives the store.
    FakeController controller;
    ChannelStore store;
};

// The assertion leaves only this function. If the control is missing, the failure is recorded with
// the id and the caller goes on with its next field.
void SetText(CWnd& dialog, int id, const std::string& text) {
    ASSERT_NE(dialog.GetDlgItem(id), nullptr) << id;
    dialog.GetDlgItem(id)->SetWindowText(text.c_str());
}

// A missing control gives an empty string, so the comparison at the caller fails without a null
// pointer being used.
std::string ItemText(CWnd& dialog, int id) {
    CString text;
    if (CWnd* w = dialog.GetDlgItem(id))
        w->GetWindowText(text);
    return text.GetString();
}

// A failing crudini, as for an absent section or key, gives "<missing>", which differs from a key
// with an empty value. Line ends are cut with their carriage return, so a value from a CR LF file
// compares equal.
std::string Crudini(const std::string& file, const char* section, const char* key) {
    std::string out;
    if (testsupport::RunCommand("crudini --get '" + file + "' " + section + " " + key + " 2>/dev/null",
                                &out) != 0)
        return "<missing>";
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}

// The exit status isn't looked at; a command that fails shows itself by text that doesn't match
// the expected one.
std::string Shell(const std::string& command) {
    std::string out;
    testsupport::RunCommand(command, &out);
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

// What the person types into the manual entry dialog.
struct Typed {
    // The times are text, as typed, so a case could also hold something that is no number.
    const char* title;
    std::string path;
    const char *startHour, *startMinute, *endHour, *endMinute;
    // The title typed after the path: it takes the place of the path's file name.
    bool titleLast = false;
};

// Fills the manual entry dialog that just opened and presses OK.
int TypeManualEntry(const Typed& typed) {
    // Runs inside the answer hook, while the dialog is the active window. If another window is
    // active the cast gives null and the entry is cancelled; the case then fails, because neither
    // its message nor its new entry turns up.
    auto* dialog = dynamic_cast<CEPGManualEditDlg*>(CWnd::FromHandlePermanent(::GetActiveWindow()));
    if (!dialog)
        return IDCANCEL;
    // The order decides the outcome. With the title last, "a:b.MPG" turns into "Le Journal.MPG"
    // and is accepted; with the path last, "a:b.MPG" stays and is refused.
    if (typed.titleLast) {
        SetText(*dialog, 192, typed.path);
        SetText(*dialog, 542, typed.title);
    } else {
        SetText(*dialog, 542, typed.title);
        SetText(*dialog, 192, typed.path);
    }
    // The ids don't run in the order of the fields: 4145 and 4146 are the start, 195 and 4147 the
    // end.
    SetText(*dialog, 4145, typed.startHour);
    SetText(*dialog, 4146, typed.startMinute);
    SetText(*dialog, 195, typed.endHour);
    SetText(*dialog, 4147, typed.endMinute);
    // The value is the hook's answer for the dialog, so the fields have to be filled before it is
    // returned.
    return IDOK;
}

} // namespace

// The date label and the day buttons read as the C library's French locale writes day names.
TEST(TimerDialog, DateLabelsFollowTheFrenchLocale) {
    ScopedLocale french("fr_FR.UTF-8");
    if (!french.ok())
        GTEST_SKIP() << "fr_FR.UTF-8 is not generated";
    // A Monday, so the six buttons after today's run from Tuesday to Sunday.
    ParisClock clock(2026, 12, 21, 12);
    // Today, the Sunday after it and a day of the next year; the last one shows that day and month
    // have no leading zero.
    struct Case {
        int y, mo, d;
        const char* label;
    } cases[] = {{2026, 12, 21, "lun., 21.12."}, {2026, 12, 27, "dim., 27.12."}, {2027, 1, 1, "ven., 1.1."}};
    // Noon keeps the instant far from midnight, so a shift of an hour could not change the day.
    for (const Case& c : cases)
        EXPECT_EQ(std::string(FormatDateLabel(CTime(Local(c.y, c.mo, c.d, 12))).GetString()), c.label);
    CString time;
    EXPECT_EQ(std::string(FormatTimeLocale(time, CTime(Local(2026, 12, 21, 20, 15)), 6).GetString()),
              "20:15");
    EXPECT_EQ(std::string(FormatTimeLocale(time, CTime(Local(2026, 12, 21, 20, 15)), 0).GetString()),
              "20:15:00 Horloge");
    // The expected text comes from the date command in the same locale, because the layout of %x
    // depends on the locale data installed on the machine.
    CString date;
    EXPECT_EQ(std::string(FormatShortDateLocale(date, CTime(Local(2026, 12, 21, 12))).GetString()),
              Shell("LC_ALL=fr_FR.UTF-8 date -d 2026-12-21 +%x"));

    testsupport::ScopedTempDir dir;
    // Declared before the dialog, which keeps a pointer to it, and so destroyed after it.
    CTimerRecordList list(dir.file("WOX_RecEventList.log").c_str());
    CEPGDlg timer(nullptr, &list);
    ASSERT_TRUE(timer.Show());
    EXPECT_EQ(ItemText(timer, 5429), "Auj.'hui");
    // Button 5429 + n stands for the day n days after today: 5430 has to show the short name of
    // Tuesday 22 December. Today's button is left out, since it shows a word in place of a day
    // name.
    for (int n = 1; n < 7; ++n)
        EXPECT_EQ(ItemText(timer, 5429 + n),
                  Shell("LC_ALL=fr_FR.UTF-8 date -d '2026-12-21 +" + std::to_string(n) + " days' +%a"))
            << n;
    timer.CloseDialog();
}

// "Programmation manuelle": what the person types becomes an entry of the list file, or the one
// message of its fault with nothing added.
TEST(TimerDialog, ManualEntryLandsInTheListFile) {
    if (!testsupport::HaveTool("crudini"))
        GTEST_SKIP() << "crudini is not installed";
    testsupport::ScopedTempDir dir;
    ParisClock clock(2009, 5, 3, 12);
    // The folder has to exist for the accepted case; "nowhere" is not created, and a path into it
    // is refused.
    std::filesystem::create_directories(dir.str() + "/tv");
    const std::string tv = dir.str() + "/tv/";
    const std::string file = dir.file("WOX_RecEventList.log");
    CTimerRecordList list(file.c_str());
    TwoChannels channels(dir.file("devicemanager.dat"));
    CEPGDlg timer(nullptr, &list);
    // The manual entry dialog isn't told a channel by the test; the entry gets "France 2" because
    // that is the current one of this store.
    timer.SetChannelStore(&channels.store);
    ASSERT_TRUE(timer.Show());

    // The cases share one list, so their order counts. 11:00 is refused because the clock stands
    // at 12:00. The last case needs the accepted one before it: 22:15 to 23:45 doesn't meet 20:15
    // to 21:45, but both would write "Le Journal.MPG".
    struct Case {
        Typed typed;
        const char* message; // empty: accepted
    } cases[] = {
        {{"Le Journal", tv + "x.MPG", "20", "15", "20", "15"}, "La fin de l'enregistrement spécifiée"},
        {{"Le Journal", tv + "x.MPG", "11", "00", "12", "30"}, "L'heure de début de l'enregistrement"},
        {{"Le Journal", tv + "a:b.MPG", "20", "15", "21", "45"},
         "Le nom de fichier ou de répertoire est invalide"},
        {{"Le Journal", dir.str() + "/nowhere/x.MPG", "20", "15", "21", "45"},
         "Le nom de fichier ou de répertoire"},
        {{"", tv + "x.MPG", "20", "15", "21", "45"}, "Entrez un titre"},
        {{"Le Journal", tv + "a:b.MPG", "20", "15", "21", "45", true}, ""},
        {{"Le Journal", tv + "Le Journal.MPG", "22", "15", "23", "45"}, "Vous avez déjà programmé"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.title + std::string(" ") + c.typed.path + " " + c.typed.startHour + ":" +
                     c.typed.startMinute);
        // Taken anew for each case, as the accepted one raises the count for those after it.
        const int before = list.Count();
        // The manual entry dialog is filled in; a message box gets its default answer, which
        // closes it and leaves its text in asked.
        ScopedAnswers answers([&](const win32::Question& q) {
            if (q.kind == "Dialog:Programmation manuelle")
                return TypeManualEntry(c.typed);
            return q.defaultAnswer;
        });
        // SendMessage comes back only when the click has been handled, dialog and messages
        // included, so asked is complete on the next line.
        timer.SendMessage(WM_COMMAND, MAKEWPARAM(415, BN_CLICKED), 0);
        std::string shown;
        // rfind with position 0 tests for a prefix: what doesn't begin with "Dialog:" is a
        // message, and only its text is collected.
        for (const win32::Question& q : answers.asked)
            if (q.kind.rfind("Dialog:", 0) != 0)
                shown += q.text;
        // An accepted case needs its own branch, because searching for an empty text would succeed
        // whatever was shown.
        if (*c.message) {
            EXPECT_NE(shown.find(c.message), std::string::npos) << shown;
            EXPECT_EQ(list.Count(), before);
        } else {
            EXPECT_EQ(shown, "");
            EXPECT_EQ(list.Count(), before + 1);
        }
    }
    // One of the seven cases is accepted. The assertion also guards At(0) below.
    ASSERT_EQ(list.Count(), 1);
    // Title typed after the path: the path keeps its folder and extension and takes the title.
    EXPECT_EQ(std::string(list.At(0)->recordFile.GetString()), tv + "Le Journal.MPG");
    // Values are compared as text and without leading zeros: May is "5", the third is "3".
    struct {
        const char* key;
        const char* value;
    } keys[] = {{"SY", "2009"}, {"SM", "5"},  {"SD", "3"},    {"Sh", "20"},
                {"Smin", "15"}, {"Eh", "21"}, {"Emin", "45"}, {"CON", "0"}};
    for (const auto& k : keys)
        EXPECT_EQ(Crudini(file, "REC_EVENTS0", k.key), k.value) << k.key;
    // REC_EVENTS holds the number of entries, REC_EVENTS0 the first of them.
    EXPECT_EQ(Crudini(file, "REC_EVENTS", "EntrySize"), "1");
    EXPECT_NE(Crudini(file, "REC_EVENTS0", "Title").find("Le Journal"), std::string::npos);
    // "Éditer" on the entry: its own file is no clash; the new end lands in the file, the channel
    // stays.
    {
        ScopedAnswers answers([&](const win32::Question& q) {
            if (q.kind == "Dialog:Programmation manuelle") {
                auto* dialog =
                    dynamic_cast<CEPGManualEditDlg*>(CWnd::FromHandlePermanent(::GetActiveWindow()));
                if (!dialog)
                    return IDCANCEL;
                // The fields already hold the entry's values, which shows that the dialog was
                // opened on it and not for a new one.
                EXPECT_EQ(ItemText(*dialog, 192), tv + "Le Journal.MPG");
                EXPECT_EQ(ItemText(*dialog, 4145), "20");
                // Only the end minute is changed, 21:45 to 21:55; the other fields go back as they
                // were shown.
                SetText(*dialog, 4147, "55");
                return IDOK;
            }
            return q.defaultAnswer;
        });
        // The test selects no entry itself and relies on the dialog having the only one chosen.
        timer.SendMessage(WM_COMMAND, MAKEWPARAM(414, BN_CLICKED), 0);
        for (const win32::Question& q : answers.asked)
            EXPECT_EQ(q.kind.rfind("Dialog:", 0), 0u) << q.text;
    }
    // Editing replaces the entry and must not add a second one.
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(Crudini(file, "REC_EVENTS0", "Emin"), "55");
    EXPECT_STREQ(list.At(0)->channelName, "France 2");
    // The record list shows channel, title and times.
    auto* records = static_cast<CListBox*>(timer.GetDlgItem(5271));
    ASSERT_NE(records, nullptr);
    ASSERT_EQ(records->GetCount(), 1);
    CString line;
    records->GetText(0, line);
    const std::string shown = line.GetString();
    // 21:55 is the edited end, so the list box has to be filled again after the edit.
    for (const char* part : {"France 2", "Le Journal", "20:15", "21:55"})
        EXPECT_NE(shown.find(part), std::string::npos) << shown;
    timer.CloseDialog();
}

// "Supprimer" then "Annuler": "Oui" to the question brings the entry back, "Non" keeps the
// deletion; a Cancel without a change asks nothing and changes nothing.
TEST(TimerDialog, CancelPutsBackOnlyWhatTheUserChanged) {
    testsupport::ScopedTempDir dir;
    ParisClock clock(2009, 5, 3, 12);
    CTimerRecordList list(dir.file("WOX_RecEventList.log").c_str());
    // The entry lasts one hour. The test doesn't delete it after AddEntry. The flags are set so
    // that the loop at the end can tell whether they survive a deletion that is taken back.
    auto add = [&](const char* title, int hour) {
        auto* e = new struct_ExtendedRecordList;
        e->startTime = std::make_unique<CTime>(Local(2009, 5, 3, hour));
        e->endTime = std::make_unique<CTime>(Local(2009, 5, 3, hour + 1));
        e->title = title;
        e->recordFlags = kRecordTimeShift;
        list.AddEntry(e);
    };
    add("Un", 20);
    add("Deux", 22);
    // Each case starts from what the one before left. Two entries: one is deleted and "Oui" brings
    // it back, 2 left. One is deleted and "Non" leaves it out, 1 left. Then Cancel alone asks
    // nothing, 1 left.
    struct Case {
        bool remove;
        int answer; // to the question: 1 "Oui", 2 "Non"
        int left;
        int questions;
    } cases[] = {{true, 1, 2, 1}, {true, 2, 1, 1}, {false, 1, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.remove) + " " + std::to_string(c.answer));
        // A new dialog for each case, so that a deletion made in the case before doesn't count as
        // a change in this one.
        CEPGDlg timer(nullptr, &list);
        ASSERT_TRUE(timer.Show());
        // Installed after Show, so only questions from the two button presses are counted.
        ScopedAnswers answers(
            [&](const win32::Question& q) { return q.kind == "Requester" ? c.answer : q.defaultAnswer; });
        // The address is compared only if nothing was deleted; after a deletion the entry may be
        // another object or gone.
        const struct_ExtendedRecordList* first = list.At(0);
        if (c.remove)
            timer.SendMessage(WM_COMMAND, MAKEWPARAM(413, BN_CLICKED), 0);
        timer.SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        // Closed means either that the handle was cleared or that it no longer names a window.
        EXPECT_FALSE(timer.m_hWnd && ::IsWindow(timer.m_hWnd));
        EXPECT_EQ(list.Count(), c.left);
        EXPECT_EQ(static_cast<int>(answers.asked.size()), c.questions);
        if (!c.remove)
            EXPECT_EQ(list.At(0), first) << "the entries themselves stay when nothing changed";
        for (int i = 0; i < list.Count(); ++i)
            EXPECT_EQ(list.At(i)->recordFlags, kRecordTimeShift);
    }
}

// The guide list shows the current channel's programmes of the chosen day, the small hours of
// its date from the day before; "Enregistrer" puts the chosen one into the list file widened by
// the corrections; a similar recording goes only on "Oui".
TEST(TimerDialog, RecordPutsTheChosenProgrammeIntoTheListFile) {
    if (!testsupport::HaveTool("crudini"))
        GTEST_SKIP() << "crudini is not installed";
    testsupport::ScopedTempDir dir;
    ParisClock clock(2009, 5, 3, 12);
    std::filesystem::create_directories(dir.str() + "/tv");
    const std::string file = dir.file("WOX_RecEventList.log");
    CTimerRecordList list(file.c_str());
    list.SetRecordingFolder((dir.str() + "/tv/").c_str());
    // The service reads similarAnswer when it is called, so a case can set the answer just before
    // its click. similarAsked is not reset and counts through the whole test.
    int similarAnswer = 0, similarAsked = 0;
    TimerListServices services;
    services.askReplaceSimilar = [&] {
        ++similarAsked;
        return similarAnswer == 1;
    };
    list.SetServices(services);
    TwoChannels channels(dir.file("devicemanager.dat"));
    CHANNEL_LIST_ENTRY* france2 = channels.store.UpdateCurrentEntry();
    ASSERT_NE(france2, nullptr);
    ASSERT_STREQ(france2->name, "France 2");
    CWOXEPG guide(&channels.store, dir.str().c_str(), "/nonexistent");
    // The same key files the events in the guide and is expected in the list entry further down.
    const int france2Id = static_cast<int>(channels.store.GetServiceKey(france2));
    // Start and end share the day d, so an event here can't run past midnight. If AddEvent refuses
    // the entry, it still belongs to the caller and is deleted.
    auto file_ = [&](const char* channel, int id, int d, int h, int mi, int h2, int mi2, const char* title) {
        auto* entry = new EventListEntry;
        entry->event = std::make_unique<TWOXEvent>();
        entry->event->start = CTime(Local(2009, 5, d, h, mi));
        entry->event->end = CTime(Local(2009, 5, d, h2, mi2));
        entry->event->title = title;
        if (!guide.AddEvent(channel, id, entry, -1))
            delete entry;
    };
    file_("France 2", france2Id, 3, 11, 0, 12, 30, "Midi");
    file_("France 2", france2Id, 3, 20, 15, 21, 45, "Le Film");
    file_("France 2", france2Id, 4, 1, 0, 2, 0, "Nuit");
    file_("France 2", france2Id, 4, 20, 0, 21, 0, "Demain");
    // On at the same time but on another channel; it must not appear in either day's list.
    file_("Autre", 0x1000777, 3, 20, 0, 22, 0, "Ailleurs");
    // ProgramValues is global, so its two corrections are kept here and put back at the end of the
    // test.
    const int saveStart = ProgramValues.pv_RecordStartTimeCorrection;
    const int saveEnd = ProgramValues.pv_RecordEndTimeCorrection;
    ProgramValues.pv_RecordStartTimeCorrection = 5;
    ProgramValues.pv_RecordEndTimeCorrection = 10;

    CEPGDlg timer(nullptr, &list);
    // Store and guide are set before Show, because the list is read straight after it without
    // another action.
    timer.SetChannelStore(&channels.store);
    timer.SetGuide(&guide);
    ASSERT_TRUE(timer.Show());
    auto* programmes = static_cast<CListBox*>(timer.GetDlgItem(5270));
    ASSERT_NE(programmes, nullptr);
    auto shown = [&] {
        std::vector<std::string> out;
        for (int i = 0; i < programmes->GetCount(); ++i) {
            CString line;
            programmes->GetText(i, line);
            out.emplace_back(line.GetString());
        }
        return out;
    };
    // GetCurSel is negative if nothing is chosen; the result is then an empty string.
    auto selected = [&] {
        CString line;
        if (programmes->GetCurSel() >= 0)
            programmes->GetText(programmes->GetCurSel(), line);
        return std::string(line.GetString());
    };
    // Today: the programme running at noon is chosen; the night belongs to today's broadcast day.
    EXPECT_EQ(shown(), (std::vector<std::string>{"11:00 - 12:30  Midi", "20:15 - 21:45  Le Film",
                                                 "01:00 - 02:00  Nuit"}));
    EXPECT_EQ(selected(), "11:00 - 12:30  Midi");
    // Tomorrow's button: the small hours of 4 May first, then its own day.
    timer.SendMessage(WM_COMMAND, MAKEWPARAM(5430, BN_CLICKED), 0);
    // "Nuit" stands in both lists: as the end of the broadcast day of 3 May and by its date on 4
    // May.
    EXPECT_EQ(shown(), (std::vector<std::string>{"01:00 - 02:00  Nuit", "20:00 - 21:00  Demain"}));
    // Back to today, so that index 1 means "Le Film" again; in tomorrow's list it would be
    // "Demain".
    timer.SendMessage(WM_COMMAND, MAKEWPARAM(5429, BN_CLICKED), 0);

    // SetCurSel sends no notification to the parent, so the next line sends the LBN_SELCHANGE a
    // mouse click would have caused.
    programmes->SetCurSel(1);
    timer.SendMessage(WM_COMMAND, MAKEWPARAM(5270, LBN_SELCHANGE), 0);
    ASSERT_TRUE(timer.GetDlgItem(5292)->IsWindowEnabled());
    timer.SendMessage(WM_COMMAND, MAKEWPARAM(5292, BN_CLICKED), 0);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(similarAsked, 0);
    // 20:15 less 5 minutes is 20:10, and 21:45 plus 10 minutes is 21:55.
    struct {
        const char* key;
        const char* value;
    } keys[] = {{"SY", "2009"}, {"SM", "5"},  {"SD", "3"}, {"Sh", "20"}, {"Smin", "10"},
                {"Eh", "21"},   {"Emin", "55"}, {"CON", "0"}};
    for (const auto& k : keys)
        EXPECT_EQ(Crudini(file, "REC_EVENTS0", k.key), k.value) << k.key;
    EXPECT_EQ(Crudini(file, "REC_EVENTS", "EntrySize"), "1");
    EXPECT_NE(Crudini(file, "REC_EVENTS0", "Title").find("Le Film"), std::string::npos);
    EXPECT_STREQ(list.At(0)->channelName, "France 2");
    EXPECT_EQ(list.At(0)->channelKey, france2Id);
    // The name is made of the recording folder, the programme's title and the extension.
    EXPECT_EQ(std::string(list.At(0)->recordFile.GetString()), dir.str() + "/tv/Le Film.MPG");

    // The same programme again without the start correction: "Non" keeps the list as it was,
    // "Oui" replaces the similar recording.
    ProgramValues.pv_RecordStartTimeCorrection = 0;
    // The new recording would run from 20:15 to 21:55, the stored one runs from 20:10. After "Non"
    // the start minute is still 10, after "Oui" it is 15; asked is the running total, 1 and then
    // 2.
    struct Case {
        int answer;
        int asked;
        const char* startMinute;
    } cases[] = {{2, 1, "10"}, {1, 2, "15"}};
    for (const Case& c : cases) {
        similarAnswer = c.answer;
        programmes->SetCurSel(1);
        timer.SendMessage(WM_COMMAND, MAKEWPARAM(5292, BN_CLICKED), 0);
        EXPECT_EQ(similarAsked, c.asked);
        // One entry after both answers: "Oui" takes the old one out as well as putting the new one
        // in.
        ASSERT_EQ(list.Count(), 1);
        EXPECT_EQ(Crudini(file, "REC_EVENTS", "EntrySize"), "1");
        EXPECT_EQ(Crudini(file, "REC_EVENTS0", "Smin"), c.startMinute);
    }
    ProgramValues.pv_RecordStartTimeCorrection = saveStart;
    ProgramValues.pv_RecordEndTimeCorrection = saveEnd;
    timer.CloseDialog();
}
