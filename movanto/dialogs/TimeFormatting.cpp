/*
 * Turns sample positions into the texts of the program's time formats and reads such texts back.
 * FormatVipPosition and FormatPositionAs meet in FormatDispatch, ParsePositionAs chooses among the
 * parsers, and the parsers of texts with several fields share Fields, which collects numbers from
 * the right. Times pass through milliseconds or seconds as doubles and return to integers through
 * Truncate. Rate, frame rate, tempo and measure come from the project, with fallbacks that differ
 * between functions. RateLoan changes the project's rate during a call, so one project must not be
 * used from two threads at once.
 */
#include "dialogs/TimeFormatting.h"

#include "RuViCore/NumericHelpers.h"
#include "core/TextHelpers.h"
#include "model/ProjektConstruction.h"
#include "model/SearchServices.h"
#include "model/ViewServices.h"
#include "model/records/ProjektInfo.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// SetVipTimeFormat maps the values 2, 4, 5 and 6 to formats; the recording time codes look for 6
// alone. The initial 0 selects none of these.
std::atomic<int32_t> g_smpteStandard{0};

constexpr int32_t kDefaultTicksPerQuarter = 384;
constexpr int32_t kDefaultRate = 44100;
// Field values beyond this are no time a project can hold; capping keeps the sums finite.
constexpr int64_t kFieldLimit = 1000000000000LL;

// Converting NaN or a double beyond the 64-bit range to an integer is undefined in C++, so these
// cases are answered first. NaN is the one value that differs from itself, and 9.2e18 lies just
// below the largest int64_t. Everything else is cut toward zero: 1.9 gives 1, -1.9 gives -1.
int64_t Truncate(double v) {
    if (!(v == v))
        return 0;
    if (v >= 9.2e18)
        return INT64_MAX;
    if (v <= -9.2e18)
        return INT64_MIN;
    return static_cast<int64_t>(v);
}

// The fallback serves a missing project only; a project whose rate is 0 passes that 0 on to the
// caller.
int32_t RateOf(const ProjektInfo* project) {
    return project ? project->pi_Periods : GetCurrentSampleRate();
}

double FpsOf(const ProjektInfo* project) {
    return project ? GetSampleFrameRate(project) : GetCurrentFrameRate();
}

int32_t TicksPerQuarter(const ProjektInfo* project) {
    return project && project->pi_TicksPerQuarter > 0 ? project->pi_TicksPerQuarter : kDefaultTicksPerQuarter;
}

// Up to four fields from the right of ":" + text. With colonsOnly, ':' separates fields and a field's
// number is its leading digits; otherwise every non-digit separates. A trailing ':' is skipped.
// The whole text is read, however long.
int Fields(const char* text, bool colonsOnly, int64_t out[4]) {
    out[0] = out[1] = out[2] = out[3] = 0;
    if (!text)
        return 0;
    // The added ':' gives the leftmost field a separator too, so the scan needs no special case
    // for it. "1:02:03" becomes ":1:02:03" and yields out = {3, 2, 1, 0} with a count of 3: out[0]
    // is the rightmost field. An empty text counts as one field of 0.
    std::string copy = std::string(":") + text;
    if (copy.size() > 1 && copy.back() == ':')
        copy.pop_back();
    int count = 0;
    size_t end = copy.size();
    while (end > 0 && count < 4) {
        size_t start = end;
        if (colonsOnly) {
            while (start > 0 && copy[start - 1] != ':')
                --start;
        } else {
            // Two separators in a row enclose an empty field, which counts as 0.
            while (start > 0 && std::isdigit(static_cast<unsigned char>(copy[start - 1])))
                --start;
        }
        if (start == 0)
            break; // the leading ':' of the copy is reached only through a separator
        int64_t value = 0;
        // Capping after each digit keeps value * 10 far from overflow, whatever the number of
        // digits.
        for (size_t i = start; i < end && std::isdigit(static_cast<unsigned char>(copy[i])); ++i)
            value = std::min<int64_t>(value * 10 + (copy[i] - '0'), kFieldLimit);
        out[count++] = value;
        end = start - 1;
    }
    return count;
}

void Grouped(int64_t value, CString& out) {
    char buffer[40];
    FormatGroupedNumber64(value, buffer);
    out = buffer;
}

// The drop-frame fields (30 frames numbering, two frame numbers dropped each minute but every
// tenth) of a time in milliseconds, and back.
void DropFrameFields(double ms, int64_t* h, int64_t* m, int64_t* s, int64_t* f) {
    // n counts real frames, 30000 in 1001 seconds. Ten minutes hold 17982 of them: 18000 numbers
    // less 2 in nine of the ten minutes.
    int64_t n = Truncate(ms * 30.0 / 1001.0);
    if (n < 0)
        n = 0;
    const int64_t d = n / 17982;
    const int64_t r = n % 17982;
    // Adds the skipped numbers back: 18 for each full ten minutes and 2 for each later minute
    // begun, which has 1798 frames. The first minute of the ten skips nothing. Frame 1799 stays
    // and reads 00:00:59:29; frame 1800 becomes 1802 and reads 00:01:00:02.
    n += 18 * d + (r < 2 ? 0 : 2 * ((r - 2) / 1798));
    *f = n % 30;
    *s = (n / 30) % 60;
    *m = (n / 1800) % 60;
    *h = n / 108000;
}

// Takes out two numbers for each minute except every tenth: 00:01:00:02 gives n = 1802 - 2 = 1800,
// or 60060 ms. A skipped number is accepted as well: 00:01:00:00 gives 1798, the frame that is
// shown as 00:00:59:28.
double DropFrameMs(int64_t h, int64_t m, int64_t s, int64_t f) {
    const int64_t minutes = 60 * h + m;
    const int64_t n = 108000 * h + 1800 * m + 30 * s + f - 2 * (minutes - minutes / 10);
    return double(n) * 1001.0 / 30.0;
}

// Restores a project's sample rate after a call that lent it another.
struct RateLoan {
    ProjektInfo* project;
    int32_t saved;
    // Writes through the const pointer, so the project object itself must not be const. A rate of
    // 0 lends nothing. The destructor puts the old rate back on every way out of the calling
    // function.
    RateLoan(const ProjektInfo* p, int32_t rate)
        : project(const_cast<ProjektInfo*>(p)), saved(p ? p->pi_Periods : 0) {
        if (project && rate)
            project->pi_Periods = rate;
    }
    ~RateLoan() {
        if (project)
            project->pi_Periods = saved;
    }
};

} // namespace

int32_t GetSmpteStandard() {
    // Relaxed order is enough, as no other data is published together with this number.
    return g_smpteStandard.load(std::memory_order_relaxed);
}

void SetSmpteStandard(int32_t standard) {
    g_smpteStandard.store(standard, std::memory_order_relaxed);
}

// ---- Conversions ------------------------------------------------------------------------------

double VipSamplesToMsUnchecked(const ProjektInfo* project, double samples) {
    return samples * 1000.0 / project->pi_Periods;
}

double VipMsToSamplesOrZero(const ProjektInfo* project, double ms) {
    return project ? project->pi_Periods * ms * 0.001 : 0.0;
}

// One frame at 44100 Hz and 25 frames per second gives 1764 samples. An unknown frame rate of 0
// gives 0 instead of a division by zero.
double FramesToSamples(double rate, double fps, double frames) {
    return fps != 0.0 ? rate * frames / fps : 0.0;
}

double SamplesToFrames(double rate, double fps, double samples) {
    return rate != 0.0 ? samples / rate * fps : 0.0;
}

int32_t VipFramesToSamplesRounded(const ProjektInfo* project, double frames) {
    return RoundToInt(FramesToSamples(RateOf(project), FpsOf(project), frames), 1.0);
}

double MsToFrames(double fps, double ms) {
    return fps * ms * 0.001;
}

double VipMsToFrames(const ProjektInfo* project, double ms) {
    return MsToFrames(FpsOf(project), ms);
}

int32_t VipMsToFramesFloor(const ProjektInfo* project, double ms) {
    return RoundToInt(VipMsToFrames(project, ms), 0.0);
}

// Without a frame rate the answer is 40 ms, one frame at 25 per second.
double FrameDurationMs(double fps) {
    return fps > 0.0 ? 1000.0 / fps : 40.0;
}

// ---- Tempo ------------------------------------------------------------------------------------

double SamplesPerBeat(double bpm, double rate) {
    if (bpm == 0.0)
        bpm = 120.0;
    return rate / (bpm / 60.0);
}

double SamplesToBeats(double samples, double bpm, double rate) {
    const double perBeat = SamplesPerBeat(bpm, rate);
    return perBeat != 0.0 ? samples / perBeat : 0.0;
}

double BeatsToSamples(double beats, double bpm, double rate) {
    return beats * SamplesPerBeat(bpm, rate);
}

// Two bars of four beats at 120 bpm and 44100 Hz give 88200 * 2 = 176400 samples. The limits
// differ from BarsToSamplesEx: a tempo of 1.5 counts as 120 here but is used as it is there, and
// the rate has no fallback here.
double BarsToSamples(int32_t bars, double bpm, double rate, int32_t beatsPerBar) {
    if (beatsPerBar == 0)
        beatsPerBar = 4;
    if (bpm < 2.0)
        bpm = 120.0;
    return rate / (bpm / (beatsPerBar * 60.0)) * bars;
}

// Takes parts of bars, and replaces a rate below 1 by 44100 and a beat count of 0 or less by 4.
double BarsToSamplesEx(double bars, double bpm, double rate, int32_t beatsPerBar) {
    if (beatsPerBar <= 0)
        beatsPerBar = 4;
    if (bpm < 1.0)
        bpm = 120.0;
    if (rate < 1.0)
        rate = 44100.0;
    return rate / (bpm / (beatsPerBar * 60.0)) * bars;
}

// Finds the bar from the time, then counts the rest in whole ticks and splits them into beats.
// Position 110250 at 44100 Hz, 120 bpm, 4/4 and 384 ticks is 2500 ms: one bar of 2000 ms and 384
// ticks, so bar 1, beat 1, tick 0, or 2, 2, 0 when not zero based. Ticks count from 0 either way.
// Positions should not be negative; FormatBarsBeatsTicks passes the magnitude and writes the sign
// itself.
void SamplesToBarsBeatsTicks(int64_t position, double rate, double bpm, int32_t* bar, int32_t* beat,
                             int32_t* tick, bool zeroBased, int32_t ticksPerQuarter, int32_t beatsPerBar,
                             int32_t noteValue) {
    if (rate <= 0.0)
        rate = kDefaultRate;
    if (bpm <= 1.0)
        bpm = 120.0;
    if (ticksPerQuarter <= 0)
        ticksPerQuarter = kDefaultTicksPerQuarter;
    if (beatsPerBar <= 0)
        beatsPerBar = 4;
    if (noteValue <= 0)
        noteValue = 4;
    const double ms = double(position) * 1000.0 / rate;
    const double quarterMs = 60000.0 / bpm;
    const double beatMs = quarterMs * 4.0 / noteValue;
    const double barMs = beatMs * beatsPerBar;
    int64_t b = Truncate(ms / barMs);
    const int64_t ticks = Truncate((ms - double(b) * barMs) * ticksPerQuarter / quarterMs + 0.5);
    // The lower limit of 1 prevents a division by zero when the note value exceeds four times the
    // ticks per quarter.
    const int64_t ticksPerBeat = std::max<int64_t>(1, int64_t(ticksPerQuarter) * 4 / noteValue);
    int64_t bt = ticks / ticksPerBeat;
    int64_t t = ticks - bt * ticksPerBeat;
    if (t >= ticksPerBeat) {
        t -= ticksPerBeat;
        ++bt;
    }
    // Rounding to whole ticks can fill the bar. Position 88199 in the setting above is 1999.98 ms
    // and rounds to 1536 ticks, which is beat 4 of bar 0; the carry makes it the start of bar 1.
    if (bt >= beatsPerBar) {
        bt -= beatsPerBar;
        ++b;
    }
    if (!zeroBased) {
        ++b;
        ++bt;
    }
    if (bar)
        *bar = int32_t(std::clamp<int64_t>(b, INT32_MIN, INT32_MAX));
    if (beat)
        *beat = int32_t(bt);
    if (tick)
        *tick = int32_t(t);
}

// Counts four beats to the bar and does not look at pi_BarMeasures, which FormatBarsBeatsTicks
// does. Without a project the outputs keep their values, so callers have to preset them.
void VipSamplesToBarsBeatsTicks(const ProjektInfo* project, int64_t position, int32_t* bar, int32_t* beat,
                                int32_t* tick, bool zeroBased) {
    if (!project)
        return;
    SamplesToBarsBeatsTicks(position, project->pi_Periods, project->pi_BPM, bar, beat, tick, zeroBased,
                            TicksPerQuarter(project), 4);
}

// Bar in bits 0 to 15, beat in 16 to 31, tick in 32 to 47. Each part keeps its low 16 bits, so bar
// 65536 would read as 0. Without a project the result is 0.
uint64_t VipPackBarsBeatsTicks(const ProjektInfo* project, int32_t position, bool zeroBased) {
    int32_t bar = 0, beat = 0, tick = 0;
    VipSamplesToBarsBeatsTicks(project, position, &bar, &beat, &tick, zeroBased);
    return uint64_t(uint16_t(bar)) | (uint64_t(uint16_t(beat)) << 16) | (uint64_t(uint16_t(tick)) << 32);
}

// Replaces measure entries of 0 or less by 4 in the project itself. The returned 4 does not depend
// on what the entries hold; 0 means that nothing was touched.
int32_t EnsureBarMeasures(ProjektInfo* project) {
    if (!project || !IsOpenArrangement(project))
        return 0;
    for (int32_t& part : project->pi_BarMeasures)
        if (part <= 0)
            part = 4;
    return 4;
}

// ---- Samples, milliseconds, frames ------------------------------------------------------------

int64_t ParseSampleText(const char* text) {
    int64_t value = 0;
    for (const char* p = text ? text : ""; *p; ++p)
        if (std::isdigit(static_cast<unsigned char>(*p)))
            value = std::min<int64_t>(value * 10 + (*p - '0'), INT64_MAX / 10 - 10);
    return value;
}

void FormatMilliseconds(const ProjektInfo* project, int64_t position, CString& out, BOOL suffix) {
    out.Empty();
    if (!project || project->pi_Periods == 0)
        return;
    Grouped(Truncate(double(position) * 1000.0 / project->pi_Periods + 0.5), out);
    if (suffix)
        out += " ms";
}

// The result is cut, not rounded: 1 ms at 44100 Hz gives 44 samples. FormatMilliseconds rounds, so
// position 44 still shows as 1.
int64_t ParseMillisecondsText(int32_t rate, const char* text) {
    return Truncate(double(ParseSampleText(text)) * rate * 0.001);
}

int64_t VipParseMillisecondsText(const ProjektInfo* project, const char* text) {
    return project ? ParseMillisecondsText(project->pi_Periods, text) : 0;
}

void FormatFrameCount(const ProjektInfo* project, int64_t position, CString& out) {
    Grouped(Truncate(SamplesToFrames(RateOf(project), FpsOf(project), double(position))), out);
}

// ---- Time codes -------------------------------------------------------------------------------

int32_t GetTimecodeFrameBase(const ProjektInfo* project, int32_t format) {
    if (format == TF_SMPTE_MS)
        return 1000;
    if (format == TF_SMPTE_HUNDREDTHS)
        return 100;
    const double fps = FpsOf(project);
    return fps > 0.0 ? RoundToInt(fps, 1.0) : 0;
}

// The buffer has to hold 32 characters. A format of 0 stands for the project's own. Without a
// project the text is empty, and a rate of 0 gives a fixed zero code.
int FormatTimecodeText(const ProjektInfo* project, int64_t position, char* out, int32_t flags,
                       int32_t format) {
    if (!out)
        return 0;
    out[0] = '\0';
    if (!project)
        return 0;
    if (format == 0)
        format = project->pi_TimeFormat;
    if (flags & TF_FLAG_HMS)
        format = TF_HMS;
    // Tested after TF_FLAG_HMS, so hundredths win when both flags are set.
    if (flags & TF_FLAG_HUNDREDTHS)
        format = TF_SMPTE_HUNDREDTHS;
    const int32_t rate = project->pi_Periods;
    if (rate == 0)
        return std::snprintf(out, 32, "00:00:00:00");
    const int32_t base = GetTimecodeFrameBase(project, format);
    if (position < 0)
        position = -position; // the fields carry no sign
    // Snapped down to a whole frame.
    double snapped = double(position);
    // The small addend keeps a position that lies exactly on a frame from falling to the one
    // before through floating-point error. At 44100 Hz and base 30 a frame has 1470 samples, so
    // position 2000 is 1.36 frames and snaps to 1470.
    if (base > 0)
        snapped = std::floor(double(position) * base / rate + 1e-6) * rate / base;
    double ms = snapped * 1000.0 / rate;
    // ParseTimecode multiplies by the reciprocal, so the two factors have to change together.
    if (format == TF_SMPTE_2997)
        ms *= 0.999;
    const double s = ms * 0.001;
    int64_t total = Truncate(s);
    int64_t frames = base > 0 ? RoundToInt((s - double(total)) * base, 0.0) : 0;
    int64_t seconds = total % 60, minutes = (total / 60) % 60, hours = total / 3600;
    // Drop-frame numbers count frames of 29.97 per second; half a sample of slack lets a code that
    // was read back land on its own frame again.
    if (format == TF_SMPTE_30_DROP)
        DropFrameFields((double(position) + 0.5) * 1000.0 / rate, &hours, &minutes, &seconds, &frames);
    if (format == TF_HMS)
        return std::snprintf(out, 32, "%02lld:%02lld:%02lld", (long long)hours, (long long)minutes,
                             (long long)seconds);
    const bool threeDigits = base >= 1000;
    const char* last = threeDigits ? "%03lld" : "%02lld";
    char pattern[32];
    // From here the length of the text is chosen. At base 25, 65 seconds read "01:05:00", or
    // "00:01:05:00" with TF_FLAG_LONG; 5 seconds with TF_FLAG_SHORTEST read "05:00". SHORTEST
    // cancels LONG, but hours and minutes other than 0 are shown in any case. The doubled percent
    // signs survive the first snprintf, which only inserts the form of the last field.
    if (hours > 9 || ((flags & TF_FLAG_LONG) && !(flags & TF_FLAG_SHORTEST))) {
        std::snprintf(pattern, sizeof pattern, "%%02lld:%%02lld:%%02lld:%s", last);
        return std::snprintf(out, 32, pattern, (long long)hours, (long long)minutes, (long long)seconds,
                             (long long)frames);
    }
    if (hours > 0) {
        std::snprintf(pattern, sizeof pattern, "%%01lld:%%02lld:%%02lld:%s", last);
        return std::snprintf(out, 32, pattern, (long long)hours, (long long)minutes, (long long)seconds,
                             (long long)frames);
    }
    if ((flags & TF_FLAG_SHORTEST) && minutes == 0) {
        std::snprintf(pattern, sizeof pattern, "%%02lld:%s", last);
        return std::snprintf(out, 32, pattern, (long long)seconds, (long long)frames);
    }
    std::snprintf(pattern, sizeof pattern, "%%02lld:%%02lld:%s", last);
    return std::snprintf(out, 32, pattern, (long long)minutes, (long long)seconds, (long long)frames);
}

void FormatTimecode(const ProjektInfo* project, int64_t position, CString& out, int32_t flags,
                    int32_t format) {
    char text[32];
    FormatTimecodeText(project, position, text, flags, format);
    out = text;
}

// Reads fields from the right, so the shortened forms of FormatTimecodeText need no flag. Fields
// have no upper limit: "90:00" is simply 90 seconds. A text in hundredths has to be read with
// TF_SMPTE_HUNDREDTHS as the format.
int64_t ParseTimecode(const ProjektInfo* project, const char* text, int32_t flags, int32_t format) {
    if (!project)
        return 0;
    if (format == 0)
        format = project->pi_TimeFormat;
    if (flags & TF_FLAG_HMS)
        format = TF_HMS;
    const int32_t base = GetTimecodeFrameBase(project, format);
    int64_t f[4];
    Fields(text, true, f);
    int64_t frames = f[0], seconds = f[1], minutes = f[2], hours = f[3];
    // Without a frame field each number moves one place: the rightmost is now the seconds.
    if (format == TF_HMS) {
        hours = f[2];
        minutes = f[1];
        seconds = f[0];
        frames = 0;
    }
    double ms;
    if (format == TF_SMPTE_30_DROP) {
        // The inverse of the drop-frame numbering, so that a shown code reads back.
        ms = DropFrameMs(hours, minutes, seconds, frames);
    } else {
        ms = (base > 0 ? double(frames) * 1000.0 / base : 0.0) + double(seconds) * 1000.0 +
             double(minutes) * 60000.0 + double(hours) * 3600000.0;
        if (format == TF_SMPTE_2997)
            ms *= 1.001001001001001;
    }
    // Rounding keeps a code on its own frame. At 22050 Hz and 24 frames per second, frame 1 starts
    // at 918.75; cut to 918 it would show as frame 0, rounded to 919 it shows as frame 1.
    return Truncate(project->pi_Periods * ms * 0.001 + 0.5);
}

// Takes the fields from the formatted text, so they agree with what is displayed. All four are -1
// when no code can be made, and nothing is written if one of the pointers is null.
void SplitVipTimecode(const ProjektInfo* project, int64_t position, int32_t* hours, int32_t* minutes,
                      int32_t* seconds, int32_t* frames) {
    if (!hours || !minutes || !seconds || !frames)
        return;
    *hours = *minutes = *seconds = *frames = -1;
    if (!project || project->pi_Periods <= 0)
        return;
    // A project without a frame rate is replaced as a whole: the current arrangement then supplies
    // sample rate and format too.
    const ProjektInfo* source = project->pi_FrameRate > 0.0 ? project : GetCurrentArrangement();
    if (!source)
        return;
    char text[32];
    FormatTimecodeText(source, position, text, TF_FLAG_LONG, 0);
    int h = 0, m = 0, s = 0, f = 0;
    // TF_FLAG_LONG guarantees the hours field. A project in TF_HMS format prints three fields
    // only, so the outputs stay at -1.
    if (std::sscanf(text, "%d:%d:%d:%d", &h, &m, &s, &f) == 4) {
        *hours = h;
        *minutes = m;
        *seconds = s;
        *frames = f;
    }
}

// ---- Bars, CD time, feet ----------------------------------------------------------------------

void FormatBarsBeatsTicks(const ProjektInfo* project, int64_t position, CString& out, bool zeroBased,
                          int32_t rate) {
    if (rate <= 0)
        rate = project && project->pi_Periods > 0 ? project->pi_Periods : kDefaultRate;
    const double bpm = project && project->pi_BPM > 1.0 ? project->pi_BPM : 120.0;
    const int32_t beatsPerBar = project && project->pi_BarMeasures[0] > 0 ? project->pi_BarMeasures[0] : 4;
    const int32_t noteValue = project && project->pi_BarMeasures[1] > 0 ? project->pi_BarMeasures[1] : 4;
    int32_t bar = 0, beat = 0, tick = 0;
    const bool negative = position < 0;
    // The magnitude is split and the sign written in front, as cutting toward zero would give
    // negative beats and ticks otherwise. Position 110250 at 44100 Hz, 120 bpm and 4/4 reads
    // "002:02:000".
    SamplesToBarsBeatsTicks(negative ? -position : position, rate, bpm, &bar, &beat, &tick, zeroBased,
                            TicksPerQuarter(project), beatsPerBar, noteValue);
    out.Format("%s%03ld:%02ld:%03ld", negative ? "-" : "", long(bar), long(beat), long(tick));
}

// "002:02:000" gives one bar and one beat, 2500 ms, and so position 110250 at 44100 Hz, 120 bpm
// and 4/4. A rate of 0 means the project's own.
int64_t ParseBarsBeatsTicks(const ProjektInfo* project, const char* text, bool zeroBased, int32_t rate) {
    if (rate == 0)
        rate = project && project->pi_Periods ? project->pi_Periods : kDefaultRate;
    const int32_t tpq = TicksPerQuarter(project);
    const double bpm = project && float(project->pi_BPM) > 1.0f ? double(float(project->pi_BPM)) : 120.0;
    const int32_t beatsPerBar = project && project->pi_BarMeasures[0] > 0 ? project->pi_BarMeasures[0] : 4;
    const int32_t noteValue = project && project->pi_BarMeasures[1] > 0 ? project->pi_BarMeasures[1] : 4;
    int64_t f[4];
    Fields(text, true, f);
    int64_t ticks = f[0], beats = f[1], bars = f[2];
    // A missing field is 0 and becomes -1 here, so a lone "5" (5 ticks) lies before the start and
    // ends as 0 below. With zeroBased it is 5 ticks.
    if (!zeroBased) {
        --beats;
        --bars;
    }
    const double quarterMs = 60000.0 / bpm;
    const double ms = double(ticks) * 60000.0 / tpq / bpm + double(beats) * quarterMs * 4.0 / noteValue +
                      double(bars) * beatsPerBar * quarterMs * 4.0 / noteValue;
    const int64_t result = Truncate(rate * ms * 0.001 + 0.5);
    return result < 0 ? 0 : result;
}

// The last field counts 75 frames per second, 588 samples each at 44100 Hz: position 44688 is
// frame 76 and reads "00:01:01". Minutes do not turn into hours, so one hour reads "60:00:00".
void FormatMsf(int32_t rate, int64_t position, CString& out) {
    if (rate <= 0) {
        out = "00:00:00";
        return;
    }
    const int64_t ms = Truncate(double(position) * 1000.0 / rate + 0.5);
    const int64_t total = ms / 1000;
    const int64_t cdFrames = Truncate(double(position) * 75.0 / rate) % 75;
    out.Format("%02lld:%02lld:%02lld", (long long)(total / 60), (long long)(total % 60), (long long)cdFrames);
}

void VipFormatMsf(const ProjektInfo* project, int64_t position, CString& out) {
    FormatMsf(project ? project->pi_Periods : 0, position, out);
}

// A fourth field from the right is taken as hours, though FormatMsf does not write one.
int64_t ParseMsf(const ProjektInfo* project, const char* text) {
    if (!project)
        return 0;
    int64_t f[4];
    Fields(text, true, f);
    const double ms = double(f[0]) * 1000.0 / 75.0 + double(f[1]) * 1000.0 + double(f[2]) * 60000.0 +
                      double(f[3]) * 3600000.0;
    return Truncate(project->pi_Periods * ms * 0.001 + 0.5);
}

void FormatFeetFrames(const ProjektInfo* project, int64_t position, CString& out, bool sixteenPerFoot) {
    out.Empty();
    if (!project || project->pi_Periods == 0)
        return;
    // Counts 15 frames per second of time. Ten seconds are 150 frames: "9+06" with 16 to the foot,
    // "3+30" with 40. From 1000 feet on a point groups the thousands.
    const int64_t n = Truncate(double(position) * 1000.0 / project->pi_Periods * 0.015 + 0.5);
    const int64_t perFoot = sixteenPerFoot ? 16 : 40;
    const int64_t feet = n / perFoot;
    const int64_t frames = n % perFoot;
    if (feet < 1000)
        out.Format("%lld+%02lld", (long long)feet, (long long)frames);
    else
        out.Format("%lld.%03lld+%02lld", (long long)(feet / 1000), (long long)(feet % 1000),
                   (long long)frames);
}

int64_t ParseFeetFrames(const ProjektInfo* project, const char* text, bool sixteenPerFoot) {
    if (!project)
        return 0;
    int64_t f[4];
    Fields(text, false, f);
    const int64_t perFoot = sixteenPerFoot ? 16 : 40;
    // "1.234+05" arrives as 5, 234 and 1: with 16 to the foot that is 5 + 16 * 1234 = 19749
    // frames. Without the point, "1234+05" gives the same. The 66.67 ms below are the inverse of
    // the 0.015 in FormatFeetFrames.
    const double total = double(f[0]) + double(perFoot) * (double(f[1]) + 1000.0 * double(f[2]));
    return Truncate(project->pi_Periods > 0 ? project->pi_Periods * total * 66.66666666666667 * 0.001 : 1.0);
}

// ---- Dispatch ---------------------------------------------------------------------------------

namespace {

// The range test treats each code from TF_SMPTE_24 to TF_SMPTE_30 as a time code, so a constant
// added between them lands here too.
bool IsTimecodeFormat(int32_t format) {
    return format == TF_SMPTE_CURRENT || format == TF_SMPTE_MS ||
           (format >= TF_SMPTE_24 && format <= TF_SMPTE_30) || format == TF_HMS ||
           format == TF_SMPTE_HUNDREDTHS;
}

void FormatDispatch(int32_t format, const ProjektInfo* project, int64_t position, CString& out, int32_t flags,
                    BOOL suffix, bool zeroBased) {
    out.Empty();
    if (IsTimecodeFormat(format)) {
        FormatTimecode(project, position, out, flags, format);
        return;
    }
    switch (format) {
    case TF_SAMPLES:
        Grouped(position, out);
        break;
    case TF_MILLISECONDS:
        FormatMilliseconds(project, position, out, suffix);
        break;
    // The rate of 0 makes the function take the project's rate, and so a rate lent by RateLoan as
    // well.
    case TF_BARS:
        FormatBarsBeatsTicks(project, position, out, zeroBased, 0);
        break;
    case TF_CD_MSF:
        VipFormatMsf(project, position, out);
        break;
    case TF_FEET_40:
    case TF_FEET_16:
        FormatFeetFrames(project, position, out, format == TF_FEET_16);
        break;
    case TF_FRAMES:
        FormatFrameCount(project, position, out);
        break;
    // An unknown format leaves the text empty, as it was cleared at the start.
    default:
        break;
    }
}

} // namespace

// Shows nothing for a project in hundredths format. Any flag at all makes bars count from 0 here,
// whereas FormatPositionAs looks at TF_FLAG_ZERO_BASED alone.
void FormatVipPosition(const ProjektInfo* project, int64_t position, CString& out, int32_t flags,
                       BOOL suffix) {
    out.Empty();
    if (!project || project->pi_TimeFormat == TF_SMPTE_HUNDREDTHS)
        return;
    FormatDispatch(project->pi_TimeFormat, project, position, out, flags, suffix, flags != 0);
}

void FormatPositionAs(int32_t format, const ProjektInfo* project, int64_t position, CString& out,
                      int32_t flags, BOOL suffix, int32_t rate) {
    // The rate reaches the formatters through the project only, so without a project it has no
    // effect. The loan lasts until the text is finished.
    RateLoan loan(project, rate);
    FormatDispatch(format, project, position, out, flags, suffix, (flags & TF_FLAG_ZERO_BASED) != 0);
}

int64_t ParsePositionAs(int32_t format, const ProjektInfo* project, const char* text, int32_t flags,
                        int32_t rate) {
    if (!project || !text)
        return 0;
    RateLoan loan(project, rate);
    if (IsTimecodeFormat(format))
        return ParseTimecode(project, text, flags, format);
    switch (format) {
    case TF_SAMPLES:
        return ParseSampleText(text);
    case TF_MILLISECONDS:
        return VipParseMillisecondsText(project, text);
    case TF_BARS:
        return ParseBarsBeatsTicks(project, text, (flags & TF_FLAG_ZERO_BASED) != 0, 0);
    case TF_CD_MSF:
        return ParseMsf(project, text);
    case TF_FEET_40:
    case TF_FEET_16:
        return ParseFeetFrames(project, text, format == TF_FEET_16);
    // Formats without a case, TF_FRAMES among them, read as 0.
    default:
        return 0;
    }
}

// ---- The project's format and the clock texts -------------------------------------------------

void SetVipTimeFormat(ProjektInfo* project, int32_t format) {
    if (!project)
        return;
    if (format == TF_SMPTE_CURRENT) {
        switch (GetSmpteStandard()) {
        case 2:
            format = TF_SMPTE_30;
            break;
        case 4:
            format = TF_SMPTE_25;
            break;
        case 5:
            format = TF_SMPTE_24;
            break;
        case 6:
            format = TF_SMPTE_2997;
            break;
        default:
            return; // no standard to map to: the format stays
        }
    }
    project->pi_TimeFormat = format;
    if (project->pi_GridStep > 0.0 &&
        (project->pi_Type == PI_TYPE_WAVE || project->pi_Type == PI_TYPE_ARRANGEMENT))
        RedrawArrangement(project, 0);
}

// Stores the format as given, TF_SMPTE_CURRENT included, and redraws nothing.
void StoreVipTimeFormat(ProjektInfo* project, int32_t format) {
    if (project)
        project->pi_TimeFormat = format;
}

CString FormatClockTime(int32_t seconds, bool alwaysHours) {
    auto two = [](int v) {
        CString t;
        t.Format(v < 10 ? "0%i" : "%i", v);
        return t;
    };
    const int64_t total = seconds < 0 ? 0 : seconds;
    const int s = int(total % 60), m = int((total / 60) % 60), h = int((total / 3600) % 24);
    CString out;
    // 75 seconds read "01:15", or "00:01:15" with alwaysHours. Hours start again after a day, but
    // the test uses the full total, so 90000 seconds read "01:00:00". The casts are needed because
    // Format takes variable arguments and %s expects a plain pointer. Negative times count as 0.
    if (alwaysHours || total >= 3600)
        out.Format("%s:%s:%s", static_cast<const char*>(two(h)), static_cast<const char*>(two(m)),
                   static_cast<const char*>(two(s)));
    else
        out.Format("%s:%s", static_cast<const char*>(two(m)), static_cast<const char*>(two(s)));
    return out;
}

void FormatRecordingTimecode(int32_t rate, int64_t position, CString& out) {
    if (rate == 0) {
        out = "00:00:00:00";
        return;
    }
    // The half sample keeps rounding errors from showing the frame before: at 44100 Hz and 25
    // frames per second, position 1764 gives 1.0003 frames rather than a value that might fall
    // just under 1.
    double ms = (double(position) + 0.5) * 1000.0 / rate;
    if (GetSmpteStandard() == 6)
        ms *= 0.999;
    const double s = ms * 0.001;
    const int64_t total = Truncate(s);
    const double fps = GetCurrentFrameRate();
    const int64_t frames = Truncate((s - double(total)) * fps);
    // At 1000 frames per second the last field needs three digits.
    out.Format(fps == 1000.0 ? "%02lld:%02lld:%02lld:%03lld" : "%02lld:%02lld:%02lld:%02lld",
               (long long)(total / 3600), (long long)((total / 60) % 60), (long long)(total % 60),
               (long long)frames);
}

// Uses the current frame rate as it is, without the whole-number base of ParseTimecode, and needs
// no project. At 44100 Hz and 25 frames per second "00:00:01:05" is 1200 ms, or 52920 samples. The
// result is cut, not rounded.
int64_t ParseRecordingTimecode(int32_t rate, const char* text, int32_t flags) {
    int64_t f[4];
    Fields(text, true, f);
    int64_t frames = f[0], seconds = f[1], minutes = f[2], hours = f[3];
    if (flags & TF_FLAG_HMS) {
        hours = f[2];
        minutes = f[1];
        seconds = f[0];
        frames = 0;
    }
    const double fps = GetCurrentFrameRate();
    double ms = (fps > 0.0 ? double(frames) * 1000.0 / fps : 0.0) + double(seconds) * 1000.0 +
                double(minutes) * 60000.0 + double(hours) * 3600000.0;
    // Undoes the 0.999 of FormatRecordingTimecode, so the standard must not change between showing
    // a code and reading it.
    if (GetSmpteStandard() == 6)
        ms *= 1.001001001001001;
    return Truncate(rate * ms * 0.001);
}
