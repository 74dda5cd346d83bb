// The information page's texts.
#include "objects/ObjectEdTexts.h"

#include "model/ModelWalk.h"
#include "model/VipTime.h"
#include "model/records/SampleInfo.h"

#include <windows.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace objecttexts {

std::string TemplateVariant(const std::string& templateText, char key) {
    std::string found;
    for (size_t i = templateText.find('<'); i != std::string::npos; i = templateText.find('<', i + 1)) {
        if (i + 1 < templateText.size() && templateText[i + 1] == key) {
            const size_t end = templateText.find('>', i + 2);
            found = templateText.substr(i + 2, end == std::string::npos ? std::string::npos : end - i - 2);
            break;
        }
    }
    if (found.empty() && key != 'a' && key != '-') {
        found = TemplateVariant(templateText, 'a');
        if (found.empty())
            found = TemplateVariant(templateText, '-');
    }
    return found;
}

char ObjectKindLetter(const PlayListEntry* object) {
    if (!object || !object->ple_Sample)
        return '-';
    if (modelwalk::IsKind(object, SI_PICTURE))
        return 'b';
    if (modelwalk::IsKind(object, 0x2Bu))
        return 's';
    if (modelwalk::IsKind(object, 0x16010u))
        return 'v';
    return '-';
}

std::string FormatValues(const std::string& pattern, std::initializer_list<double> values) {
    // Only integer and fixed-point conversions are taken, each with the next value, so that a
    // template text cannot ask for anything else.
    std::string out;
    auto next = values.begin();
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '%') {
            out += pattern[i];
            continue;
        }
        if (i + 1 < pattern.size() && pattern[i + 1] == '%') {
            out += '%';
            ++i;
            continue;
        }
        size_t j = i + 1;
        std::string directive = "%";
        while (j < pattern.size() && std::strchr("-+ 0#.123456789", pattern[j]))
            directive += pattern[j++];
        while (j < pattern.size() && (pattern[j] == 'l' || pattern[j] == 'h' || pattern[j] == 'I'))
            ++j;
        if (j >= pattern.size()) {
            out += pattern.substr(i);
            break;
        }
        const char conversion = pattern[j];
        const bool integer = conversion == 'd' || conversion == 'i' || conversion == 'u';
        const double value = (integer || conversion == 'f') && next != values.end() ? *next++ : 0.0;
        char buffer[128];
        if (integer) {
            std::snprintf(buffer, sizeof buffer, (directive + "lld").c_str(), static_cast<long long>(value));
            out += buffer;
        } else if (conversion == 'f') {
            std::snprintf(buffer, sizeof buffer, (directive + "f").c_str(), value);
            out += buffer;
        } else {
            out += pattern.substr(i, j - i + 1);
        }
        i = j;
    }
    return out;
}

std::string FormatFileSize(const std::string& sizeTemplate, uint64_t bytes) {
    if (bytes < 1024)
        return FormatValues(TemplateVariant(sizeTemplate, '1'), {static_cast<double>(bytes)});
    const double kb = static_cast<double>(bytes) / 1024.0;
    if ((bytes >> 32) != 0 || (bytes & 0xFFFFFFFFu) > 0xFFFFFu)
        return FormatValues(TemplateVariant(sizeTemplate, '3'), {kb / 1024.0});
    return FormatValues(TemplateVariant(sizeTemplate, '2'), {kb});
}

std::string FormatTimeSpan(const std::string& pattern, int64_t seconds, int64_t rest) {
    std::string out;
    bool percentLeft = false;
    for (size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        if (c != '%' || i + 1 >= pattern.size()) {
            out += c;
            percentLeft |= c == '%';
            continue;
        }
        char two[32];
        switch (pattern[++i]) {
        case 'H':
            std::snprintf(two, sizeof two, "%02lld", static_cast<long long>(seconds / 3600 % 24));
            out += two;
            break;
        case 'M':
            std::snprintf(two, sizeof two, "%02lld", static_cast<long long>(seconds / 60 % 60));
            out += two;
            break;
        case 'S':
            std::snprintf(two, sizeof two, "%02lld", static_cast<long long>(seconds % 60));
            out += two;
            break;
        case 'D':
            out += std::to_string(seconds / 86400);
            break;
        case '%':
            out += '%';
            percentLeft = true;
            break;
        default:
            out += '%';
            out += pattern[i];
            percentLeft = true;
            break;
        }
    }
    return percentLeft ? FormatValues(out, {static_cast<double>(rest)}) : out;
}

DurationParts SplitDuration(int64_t length, int32_t sampleRate, double frameRate) {
    DurationParts d;
    if (frameRate > 0.0 && sampleRate > 0) {
        const double frames = std::ceil(frameRate * static_cast<double>(length) / sampleRate);
        d.seconds = static_cast<int64_t>(frames / frameRate);
        d.rest = static_cast<int64_t>(frames - frameRate * static_cast<double>(d.seconds));
        d.frames = true;
        return d;
    }
    const int64_t ms = static_cast<int64_t>(SamplesToMs(sampleRate, static_cast<double>(length)));
    d.seconds = ms / 1000;
    d.rest = ms % 1000;
    return d;
}

bool FileSizeAndDate(const char* path, uint64_t* size, std::string* date, const std::string& datePattern) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!path || !*path || !::GetFileAttributesExA(path, GetFileExInfoStandard, &data) ||
        (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return false;
    if (size)
        *size = (uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
    if (date) {
        date->clear();
        FILETIME local{};
        SYSTEMTIME st{};
        if (::FileTimeToLocalFileTime(&data.ftLastWriteTime, &local) && ::FileTimeToSystemTime(&local, &st)) {
            std::tm tm{};
            tm.tm_year = st.wYear - 1900;
            tm.tm_mon = st.wMonth - 1;
            tm.tm_mday = st.wDay;
            tm.tm_hour = st.wHour;
            tm.tm_min = st.wMinute;
            tm.tm_sec = st.wSecond;
            tm.tm_wday = st.wDayOfWeek;
            tm.tm_isdst = -1;
            char buffer[256];
            if (!datePattern.empty() && std::strftime(buffer, sizeof buffer, datePattern.c_str(), &tm) > 0)
                *date = buffer;
        }
    }
    return true;
}

} // namespace objecttexts
