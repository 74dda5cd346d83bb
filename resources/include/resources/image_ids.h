// Ids of the program's pictures (resources/images/images.tsv).
#pragma once

// The tree-list control's default button images: five 16 x 16 images on the magenta key
// (0 unused, 1 collapsed, 2 expanded, 3 checked box, 4 unchecked box).
#define IDB_WOXTLC_BUTTONS 7001
// The column header's skin: three frames of 48 x 20 (normal, hot, pressed), 4-pixel edges.
#define IDB_WOXTLC_HEADER 7002
// The two drag cursors of the tree-list control: a drop is possible, or not.
#define IDC_WOXTLC_DROP 7101
#define IDC_WOXTLC_NODROP 7102
// The time-code field's units button: fifteen icons of 19 x 16 side by side, one per time
// format (0 for formats without their own), on the button's background 0xF0F0F0.
#define IDB_SMPTE_UNITS 7003
// The TV recorder explorer's pictures of files, folders and drives: fifty 152 x 114 (large) and
// fifty 70 x 70 (small) pictures on the magenta key, in the order of the explorer's strips.
#define IDB_RECORDER_ICONS_LARGE 7102
#define IDB_RECORDER_ICONS_SMALL 7103
// 288: the time-code field's drag cursor, a double arrow up and down (IDC_SMPTE_DRAG of the field).
// The browse buttons' folder: a 16 x 16 icon.
#define IDI_BROWSE_FOLDER 7201
// The quick export configuration's buttons: the target's browse (the same folder), the preset's
// save (a diskette) and delete (a cross), 16 x 16 icons.
#define IDI_EXPORT_TARGET_FOLDER 874
#define IDI_EXPORT_PRESET_SAVE 5749
#define IDI_EXPORT_PRESET_DELETE 5751
// The video monitor's tool cursors: 906 the pipette of the point and colour picking, 1028 the
// rubber band, 1030 the zoom (the arranger shows its own cross for 1030 where it registers one).
#define IDC_MONITOR_PIPETTE 906
#define IDC_MONITOR_RUBBER_BAND 1028
#define IDC_MONITOR_ZOOM 1030
// The quadrangle trackers' cursors: the two diagonals, up and down, left and right, the
// four-way arrows of a drag and of a move (hot spots at the centre).
#define IDC_TRACKER_NWSE 7301
#define IDC_TRACKER_NESW 7302
#define IDC_TRACKER_NS 7303
#define IDC_TRACKER_WE 7304
#define IDC_TRACKER_TRACK 7305
#define IDC_TRACKER_MOVE 7306
