// The sample page cache: the pages of SbGlobals' page list that hold the blocks of hard-disk
// samples while pointers use them, their replacement, and the write-back of changed pages (runs
// of neighbouring dirty pages in ascending file order). Pages live until shut-down.
#pragma once

#include "audio/samples/Forward.h"

#include <cstdint>

#define PAGE_SIZE_BYTES 32768
// Memory type of page records ("PE").
#define MEMTYPE_PAGEENTRY 5

// Page flag beside the PE_ bits of SbGlobals: the page was filled ahead of a sequential reader
// and no pointer has used it yet; read-ahead never takes such a page for itself.
#define PE_READ_AHEAD 0x10u

// Makes the pointer's current block present in a page and takes one use of it. 1 or 0.
int AllocPage(VPointer* pointer);
// The same for a pointer moving forward: when the block has to be read, the blocks after it that
// follow on in the file and are in no page are read with it, in one transfer, into pages that
// hold nothing or only clean idle data (never a dirty page; the cache does not grow for them).
int AllocPageReadingAhead(VPointer* pointer);
// The same for a pointer moving backward: the blocks before it that lead up to it in the file come
// in with it, on the same terms.
int AllocPageReadingBehind(VPointer* pointer);
// Gives back the use AllocPage took.
void FreePage(VPointer* pointer);
// The page that already holds the pointer's current block, or null.
PageEntry* FindthisPage(VPointer* pointer);
// The page holding the values first..end of the sample, or null.
PageEntry* FindPageOfRange(const SampleInfo* sample, int32_t first, int32_t end);
// A page to load a block into: a free one, a new one below the maximum, the least recently used
// idle one (written back first when dirty), or a forced new one.
PageEntry* GetPage();
PageEntry* AllocPageEntry(int force);
void FreePageEntry(PageEntry* page);

// Writes the page and the run of idle dirty pages of its sample around it, in file order. 1 or 0
// (the failing page stays dirty). A page whose block could not be read is never written.
int WritePage(PageEntry* page);
int WriteAllPagesForSI(ProjektInfo* project, SampleInfo* sample);
void WriteAllPagesForProjekt(ProjektInfo* project);
// Detaches every idle clean page of the sample. 0 ("Page not written in FreeAllPagesForSI") at the
// first dirty page; nothing after it is detached.
int FreeAllPagesForSI(SampleInfo* sample);

// Moves count values of a hard-disk sample inside its own file from value `from` to value `to` in
// large positioned transfers past the pages, when the file holds the values as the pages do and
// the blocks lie in it value for value; the sample's dirty pages are written first and its pages
// dropped. Forward moves the values in ascending order, backward in descending order. The values
// moved (from the start of the range forward, from its end backward), 0 when the move is not one
// for the file: the caller moves the rest through the pages, which report any failure.
int64_t MoveValuesInFile(SampleInfo* sample, int64_t from, int64_t to, int64_t count, bool backward);
// Sets the empty flag of every block inside [from, to): their old data are not read again.
void MarkBlocksEmpty(SampleInfo* sample, int64_t from, int64_t to);
void MarkProjektBlocksEmpty(ProjektInfo* project, int64_t fromFrame, int64_t toFrame);
// The wave project of sb_ProjektList whose sample list holds the sample, or null.
ProjektInfo* FindProjektOfSample(const SampleInfo* sample);

// The model's update of a sample's wave-file header after its pages were written; registered by
// the model (the engine sits below it).
typedef int (*TSampleHeaderUpdate)(ProjektInfo* project, SampleInfo* sample);
void SetSampleHeaderUpdate(TSampleHeaderUpdate update);

// File transfer between a buffer and the sample's data (byte positions of the RAM form).
// direction 1 reads, 2 writes. 1 or 0; a sample reports only its first short transfer.
int MovePosition(SampleInfo* sample, void* buffer, int32_t count, int64_t position, int direction);
int ReadPosition(SampleInfo* sample, void* buffer, int32_t count, int64_t position, int passThrough);
int WritePosition(SampleInfo* sample, const void* buffer, int32_t count, int64_t position, int convert);
