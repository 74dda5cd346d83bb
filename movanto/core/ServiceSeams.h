// The service seams: the functions through which a lower layer takes the services a higher layer
// provides (every Set…Services, Set…Hooks and the like). Each seam notes here whether it was
// filled, so that the assembled program can tell which of its seams something connected during
// the run, and which still give their "not available" answers.
#pragma once

#include <string>
#include <vector>

// Called by a seam's setter with its own name; filled is false when the setter was given nothing.
void NoteServiceSeam(const char* seam, bool filled);

// The seams that were filled at some time of this run, sorted by name.
std::vector<std::string> ConnectedServiceSeams();
