// The settings file's values as last read, so that the many look-ups of one start (and of any
// later moment) read the file once and again only after it changed: the file's identity (device,
// inode, size, change and modification times to the nanosecond) is compared on every look-up, and
// our own writes drop the copy. The system gives a change after a look-up at the file's times a
// time of its own, so two writes within one clock tick still differ. (A watch on the folder was
// tried: ending the process then waits for the kernel's watch teardown, longer than the reads
// it saves.) Values come from the profile functions themselves, section by section, so they read
// exactly as GetPrivateProfileString gives them.
#pragma once

#include <cstdint>
#include <string>

namespace settingsfile {

// The value of the key (trimmed, one pair of quotes removed), or false when the file or section
// or key is missing.
bool Lookup(const std::string& file, const char* section, const char* key, std::string& value);
// Forgets the copy of the file (after writing it).
void Forget(const std::string& file);
// How many times a settings file was read into the copy (for tests).
uint64_t ReadCount();

} // namespace settingsfile
