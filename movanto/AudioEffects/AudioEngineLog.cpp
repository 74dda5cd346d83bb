/*
 * Passes engine text to the global log at the level of one shared logger item, converting bare
 * line feeds first.
 */
#include "AudioEffects/AudioEngineLog.h"

#include "core/Logger.h"
#include "core/LoggerRegistry.h"

#include <cstring>
#include <string>

CLoggerRegistryItem& AudioEngineLogItem() {
    static CLoggerRegistryItem item("AudioEngine", 1);
    return item;
}

void LogAudioEngine(const char* text) {
    if (!text)
        return;
    // Declared outside the block because text may point into it until the print below.
    std::string line;
    if (std::strchr(text, '\n') && !std::strchr(text, '\r')) {
        for (const char* c = text; *c; ++c) {
            if (*c == '\n')
                line += '\r';
            line += *c;
        }
        text = line.c_str();
    }
    GlobalLogPrintf(AudioEngineLogItem().GetLevel(), "%s", text);
}
