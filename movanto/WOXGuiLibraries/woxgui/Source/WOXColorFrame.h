// The colour frame: a static-like control that shows a coloured area, a frame or an etched
// separator line, and with the extended design a skin bitmap and a caption, drawn by its painter.
#pragma once

#include "Forward.h"
#include "WOXColorFrameExtended.h"
#include "WOXColorFrameGUIBase.h"
#include "WOXMemoryRC.h"
#include "WOXSimpleControl.h"

#include <memory>

struct WOXColorFrameTemplate;

class CWOX_ColorFrame : public CWOX_SimpleControl {
    DECLARE_DYNAMIC(CWOX_ColorFrame)

public:
    CWOX_ColorFrame();
    ~CWOX_ColorFrame() override;

    // The style word; a change of WOXCOLF_FLG_EXTENDEDDESIGN makes the other painter.
    void SetFrameStyle(DWORD style);
    // Style, bitmap, colours, font, caption and text placement from a skin template.
    void ApplyTemplate(const WOXColorFrameTemplate& record);
    // Draws into the surface; false when it has no device context.
    bool RenderToSurface();
    CWOXControlRC& GetControlRC() { return m_surface; }
    CWOX_ColorFrameGUIBase* GetPainter() const { return m_pPainter.get(); }
    void InitControl() override;

    // The blit-option record of a template's paint record.
    static tagsWOXGUIGenericOptions OptionsFromPaintInfo(const WOXBitmapPaintInfo& info);

protected:
    afx_msg void OnPaint();
    afx_msg void OnSize(UINT type, int cx, int cy);
    DECLARE_MESSAGE_MAP()

private:
    void CreatePainter(DWORD style);
    void ReleasePainter();

    std::unique_ptr<CWOX_ColorFrameGUIBase> m_pPainter;
    CWOXControlRC m_surface;
};

void RegisterColorFrameControlFactory();
