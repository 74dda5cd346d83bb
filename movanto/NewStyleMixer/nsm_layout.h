// The mixer's geometry at run time without rebuilding controls: moving whole control trees
// (optionally one strip section only), placing the track strips for the scroll position and the
// visible count, hiding collapsed sections, opening and closing a section, and moving or
// stretching the panel's named groups. GUI thread only.
#pragma once

#include <cstdint>

struct SCtrl;
struct SCtrlSurface;
struct ProjektInfo;

// show: -1 keep, 0 hide, 1 show; show + 16 is pair mode. section 0 moves everything, else only the
// controls whose visual group's absolute value is the section.
void SCtrlMove(SCtrl* tree, int dx, int dy, int show, int section);
// Moves a control and everything it holds, visibility kept.
void SCtrlMoveTree(SCtrl* control, int dx, int dy);
void NSMLayoutStrips(ProjektInfo* owner, int dx, int dy);
void NSMApplySectionVisibility(ProjektInfo* owner, int which);
void NSMRelayout(ProjektInfo* owner, int dx, int dy);
// Opens (flags bit 0 clear) or closes a section; flags bit 1 changes its collapsed bit. Returns
// the height change.
int NSMToggleSection(SCtrlSurface* surface, int section, int flags);
int NSMToggleSectionInWindow(ProjektInfo* owner, int section, int flags, int which);
void NSMGrowHeight(ProjektInfo* owner, int dh);
void NSMResizeStripArea(ProjektInfo* owner, int dw, int dh);
void NSMMoveScrollBar(ProjektInfo* owner, int dw, int dy, int show);
void NSMMoveById(ProjektInfo* owner, int32_t id, int dx, int dh, int show);
