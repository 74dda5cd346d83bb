// The texts of the object properties dialog's information page: the alternatives a static
// control's template text carries as "<" key text ">" groups, the object's kind letter, file
// sizes, file dates and durations.
#pragma once

#include "model/Forward.h"

#include <cstdint>
#include <initializer_list>
#include <string>

namespace objecttexts {

// The variant of the key in a template text: the text after "<" + key up to the next ">". A key
// other than 'a' and '-' whose variant is empty falls back to 'a', then to '-'.
std::string TemplateVariant(const std::string& templateText, char key);

// The pattern's printf conversions filled with the values in order: integer conversions take
// them whole, "%f" forms as they are; "%%" is a '%'. Other conversions stay as text.
std::string FormatValues(const std::string& pattern, std::initializer_list<double> values);

// 'b' picture, 's' audio (0x2B), 'v' video, title or effect (0x16010), else '-'.
char ObjectKindLetter(const PlayListEntry* object);

// The size in the variants of the size template: '1' bytes below 1024, '2' KB, '3' MB from 1 MiB.
std::string FormatFileSize(const std::string& sizeTemplate, uint64_t bytes);

// "%H" hours within the day, "%M" minutes, "%S" seconds (two digits), "%D" days, "%%" a '%';
// a '%' left after that is formatted once more with rest as its argument.
std::string FormatTimeSpan(const std::string& pattern, int64_t seconds, int64_t rest);

// Seconds and the rest: whole frames when the frame rate is above 0, else milliseconds.
struct DurationParts {
    int64_t seconds = 0;
    int64_t rest = 0;
    bool frames = false;
};
// length samples at sampleRate, counted in frames of frameRate (frames rounded up) when it is
// above 0.
DurationParts SplitDuration(int64_t length, int32_t sampleRate, double frameRate);

// The file's size and its last write as local time in the strftime pattern; false when the file
// cannot be found (nothing is written then).
bool FileSizeAndDate(const char* path, uint64_t* size, std::string* date, const std::string& datePattern);

} // namespace objecttexts
