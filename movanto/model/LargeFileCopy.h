// The block-wise copy of media files with a status-bar progress, the disc-space and file-size
// checks before it, and the Escape test that long file operations of the model share.
#pragma once

#include <windows.h>

#include <cstdint>

// Flags of CopyLargeFile.
#define CLF_SEQUENTIAL_SCAN 0x1u // read the source with sequential-scan access
#define CLF_ESCAPE_CANCELS 0x2u  // Escape in the program's own window cancels the copy
#define CLF_APPEND 0x8u          // append to the destination (created when missing)

// The progress counts in units of this many bytes.
#define CLF_PROGRESS_UNIT 1024

#define IDS_COPY_PROGRESS 1555  // "Enregistrement en cours..."
#define IDS_FILE_TOO_LARGE 8210 // source, its size, the target drive, the volume's limit
#define IDS_FILE_COPY_TEMP_NAME "~copie"

// Copies count bytes (0: the whole file; a count larger than the file also copies it whole) of
// the source into the destination: 1 copied, 0 failed or cancelled. Without CLF_APPEND the data
// go into a new file beside the destination, which replaces the destination only once every byte
// was written; with CLF_APPEND a failed or cancelled copy cuts the destination back to its old
// length. Either way a failure leaves the destination as it was. Paths of MAX_PATH characters or
// more are refused, never cut.
int CopyLargeFile(const char* destination, const char* source, DWORD flags, int64_t count);

// Clears the Escape key's pressed-since state before a long operation polls it.
void ResetEscapePoll();
// True when Escape is down and the program's own window is in the foreground; the pending
// messages are handled first, so that the user's window sees them.
bool IsEscapeCancelRequested();

// The bytes moved by one read and write of CopyLargeFile (the progress still counts 1024-byte
// units). Tests set a small block to see several rounds; 0 restores the default of 1 MiB.
void SetLargeFileCopyBlockForTesting(int32_t bytes);
