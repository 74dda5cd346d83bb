// Resource numbers of the requester windows: templates, controls and texts.
#pragma once

#include <windows.h>

// Templates.
constexpr UINT IDD_REQ_WOXGUI = 168;        // message box and requester dialog
constexpr UINT IDD_RENAME = 203;            // name requester
constexpr UINT IDD_NUMBER = 280;            // number requester
constexpr UINT IDD_COUNTDOWN_TIMER = 7492;  // count-down requester

// Controls of template 168.
constexpr int IDC_REQ_FRAME = 4285;       // the whole window (skin background)
constexpr int IDC_REQ_UPPER = 1227;       // the area above the button band
constexpr int IDC_REQ_BAND = 4223;        // the button band
constexpr int IDC_REQ_CAPTION = 5831;     // caption text (hidden; the skin draws the caption)
constexpr int IDC_REQ_CLOSE = 4283;       // close box
constexpr int IDC_REQ_SEPARATOR = 4282;   // line under the caption
constexpr int IDC_REQ_ICON = 5090;        // place holder of the icon
constexpr int IDC_REQ_MESSAGE = 371;      // message
constexpr int IDC_REQ_CHECK = 1026;       // check box
constexpr int IDC_REQ_CHECK_LABEL = 1027; // label of the check box (templates that have one)
constexpr int IDC_REQ_BUTTON1 = 197;
constexpr int IDC_REQ_BUTTON2 = 399;
constexpr int IDC_REQ_BUTTON3 = 834;
constexpr int IDC_REQ_BUTTON4 = 401;
constexpr int IDC_REQ_HELP = 208;
constexpr int kReqButtonIds[4] = {IDC_REQ_BUTTON1, IDC_REQ_BUTTON2, IDC_REQ_BUTTON3, IDC_REQ_BUTTON4};

// Controls of templates 203, 280 and 7492.
constexpr int IDC_RENAME_EDIT = 185;
constexpr int IDC_NUMBER_EDIT = 384;
constexpr int IDC_NUMBER_TEXT = 371;
constexpr int IDC_NUMBER_COMMENT = 338;
constexpr int IDC_COUNTDOWN_TEXT = 7493;
constexpr int IDC_COUNTDOWN_REMAINING = 7494;

// Texts.
constexpr UINT IDS_REQ_DONT_SHOW_AGAIN = 183; // "Ne plus afficher ce message."
constexpr UINT IDS_REQ_OK = 2719;
constexpr UINT IDS_REQ_CANCEL = 1583;
constexpr UINT IDS_REQ_ABORT = 1506;
constexpr UINT IDS_REQ_RETRY = 1581;
constexpr UINT IDS_REQ_IGNORE = 1089;
constexpr UINT IDS_REQ_YES = 1638;
constexpr UINT IDS_REQ_NO = 1940;
constexpr UINT IDS_REQ_HELP = 2728;             // "Aide"
constexpr UINT IDS_REQ_NO_OBJECT_SELECTED = 5643;
constexpr UINT IDS_COUNTDOWN_TEXT = 7495;
constexpr UINT IDS_NUMBER_RANGE = 399;

// The skin folder and descriptions of the requesters.
constexpr char kReqSkinFolder[] = "Bitmaps/woxgui.4.0/";
constexpr char kReqDescription[] = "CReqWOXGUI.ini";
constexpr char kReqDescriptionVcr[] = "vcr/CReqWOXGUI_vcr.ini";
constexpr char kReqMetricsSection[] = "WOXGUIRequester";
constexpr char kReqCaptionControl[] = "IDC_TITLE_CAPTION";
constexpr char kReqCaptionFont[] = "woxgui4_0_caption";

// Messages the requester host (and the main frame) reserves for requesters of other threads.
constexpr UINT WM_REQ_RUN_FLEXREQ = WM_USER + 23;  // wParam: the CFlexReq
constexpr UINT WM_REQ_RUN_REQWOXGUI = WM_USER + 26; // lParam: the CReqWOXGUI
