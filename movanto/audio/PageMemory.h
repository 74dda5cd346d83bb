// The sample pages the model touches: finding the page of a block, writing changed pages back
// to the sample's file and letting a sample's pages go. The page cache itself (loading blocks
// into pages through sample pointers) comes with the audio engine.
#pragma once

#include <cstdint>

struct SampleInfo;
struct BlockEntry;
struct PageEntry;
struct ProjektInfo;

// The page holding the block's data: the page whose sample and range equal the query's.
// query is a page record with pe_Sample, pe_FirstSample and pe_EndSample set, or null.
PageEntry* FindthisPage(const PageEntry* query);

// Writes the page and its successors while they are changed. 0 on a write failure.
int WritePageChain(PageEntry* page);
// Writes every changed page of the sample. 0 on a write failure.
int WriteAllPagesForSI(ProjektInfo* project, SampleInfo* sample);
// Detaches every page of the sample (the pages stay in the cache, empty), written or not: the
// caller writes first what it wants kept (WriteAllPagesForSI). 1.
int FreeAllPagesForSI(SampleInfo* sample);
