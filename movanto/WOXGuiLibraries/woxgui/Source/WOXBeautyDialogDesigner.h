// The dialog designer: reads a dialog description (one section per control, named by its IDC_
// name), keeps the controls in description order, creates or subclasses them through the control
// factory or its listeners, places them by the description's alignment rules and writes the
// description back.
//
// Description file:
//   [dialog]  controlTemplateFile, dialogControlTemplateFile (template files in the same folder),
//             template (the dialog's own template name), ALIGNMENT1, ALIGNMENT2, ... (rules:
//             control, reference (empty = the dialog), left, top, right, bottom edge codes,
//             rule flags, four edge values, into rule set 0; see WOXLayoutManagerText.h)
//   [IDC_...] type, template, text, rect (left, top, right, bottom), create (1 create a window,
//             0 subclass the dialog's item), id, style, styleEx
// A control's id: the registered name's, else the key "id", else for IDOK, IDCANCEL, IDABORT,
// IDRETRY, IDIGNORE, IDYES and IDNO their standard ids, else a free id when it is created.
#pragma once

#include "WOXBeautyDialogDesignerListener.h"
#include "WOXListener.h"
#include "Forward.h"

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

class CWnd;

// A symbolic control name registered before the description is applied.
struct WOXControlName {
    std::string strName;
    int nControlId = -1;
    CWnd* pControl = nullptr; // the object the description then creates, subclasses and places
    DWORD dwFlags = 0;
};

// The order of the designer's virtual operations is fixed: slots 0-4 are the accumulator's
// (destructor, remove all, add, remove, copy), then 5 LoadDescription ... 25 RegisterControlName
// ... 34 CreateControl as declared below.
class CWOX_BeautyDialogDesigner : public CWOX_ListenerAccu {
public:
    CWOX_BeautyDialogDesigner();
    ~CWOX_BeautyDialogDesigner() override;

    // 5. Keeps folder (ending with a separator) and file name, reads folder + file, asks the
    // listeners which controls to take, creates the layout manager, creates the controls and reads
    // the alignment rules. False when the description or a named template file cannot be read.
    // dialog may be null: the controls are then described but not created.
    virtual bool LoadDescription(const char* folder, const char* file, CWnd* dialog);
    // 6. Deletes the layout manager and releases the template files; the descriptions stay.
    virtual void ReleaseDescription();
    // 7. Writes every description (and the dialog section) into the description reader and saves
    // the loaded file (a new file replacing the old one once complete). Sections of erased
    // descriptions are removed. False without a loaded description or when a value cannot be
    // written.
    virtual bool SaveDescription();
    // 8. Reads "ALIGNMENT1", "ALIGNMENT2", ... into the layout manager when both exist; answers
    // the manager (null when the dialog has none).
    virtual CWOXLayoutManager* ReadAlignmentRules(CWOXIniFileReader* reader);
    // 9. Clears the current rule set and reads the rules again.
    virtual CWOXLayoutManager* ReloadAlignmentRules(CWOXIniFileReader* reader);
    // 10. Null until a description with a dialog was loaded.
    virtual CWOXLayoutManager* GetLayoutManager() const;
    // 11. Appends a copy; answers its index, -1 for null.
    virtual int AddControlDescription(const WOXControlDescription* description);
    // 12. Describes a control made elsewhere and appends it; index or -1 (null type or name).
    virtual int RegisterOutsideControl(CWnd* control, const char* type, const char* name, const char* text,
                                       const RECT& rect, HWND window);
    // 13. Removes an entry (its control is destroyed when the designer owns it); the later ones
    // move down. False for an index out of range.
    virtual bool EraseControlDescription(int index);
    // 14.
    virtual int GetControlCount() const;
    // 15. Null for an index out of range.
    virtual WOXControlDescription* GetControlDescription(int index);
    // 16. Copies the named description into *info (may be null); the index, or -1.
    virtual int GetControlInfo(const char* name, WOXControlDescription* info) const;
    // 17. The id for the name (name table first, then the descriptions); -1 when absent.
    virtual int GetControlId(const char* name) const;
    // 18. The name registered or described for the id; null when there is none.
    virtual const char* GetControlNameByID(int id) const;
    // 19. The name under which the designer holds the object; empty when it holds none.
    virtual std::string GetNameOfControl(const CWnd* control) const;
    // 20. The type the description gives the control of that id; "unknown" when there is none.
    virtual const char* GetControlKind(int id) const;
    // 21. The id for a control created at run time: one no child of the dialog uses.
    virtual int GetNewControlID();
    // 22. Removes a registered name; false when it was not there.
    virtual bool UnregisterControlName(const char* name);
    // 23. After creating or subclassing a control: passes the announcement to every listener.
    virtual void AnnounceControl(const char* section, const char* name, const RECT& placement, DWORD flags,
                                 HWND* window, UINT* id, const void* templateRecord);
    // 24. The template record named name of class className: first in the entry of
    // "controlTemplateFile", then of "dialogControlTemplateFile"; null when neither has it.
    virtual const void* FindControlTemplate(const char* name, const char* className,
                                            CWOXControlTemplateCacheEntry** entry) const;
    // 25. Enters a name with its id (and object) into the name table; false, nothing entered, for
    // id -1, an empty name or a name that is already present.
    virtual bool RegisterControlName(const char* name, int id, CWnd* control = nullptr, DWORD flags = 0);
    // 26. Creates the control's window (or subclasses it) and applies template, text, placement.
    virtual bool SetupControl(int index);
    // 27. Destroys the control of the entry (the object too when the designer owns it); the
    // description stays.
    virtual void DestroyControl(int index, DWORD flags = 0);
    // 28.
    virtual void DestroyAllControls();
    // 29. Writes one description into its section of reader.
    virtual bool WriteControlDescription(CWOXIniFileReader* reader, int index);
    // 30. Reads a control section; false when it has no type.
    virtual bool ReadControlDescription(CWOXIniFileReader* reader, const char* section,
                                        WOXControlDescription* description);
    // 31, 32. The WOXBDD_FLAG_ word.
    virtual void SetDesignerFlags(DWORD flags);
    virtual DWORD GetDesignerFlags() const;
    // 33. 0: the entry of "controlTemplateFile", 1: of "dialogControlTemplateFile"; null otherwise.
    virtual CWOXControlTemplateCacheEntry* GetTemplateEntry(int which) const;
    // 34. Creates the entry's control object by its type unless it exists, then sets it up.
    // False for an index out of range or when nobody makes the control.
    virtual bool CreateControl(int index);

    // Other names of RegisterControlName.
    bool AddControlName(const char* name, int id, CWnd* control = nullptr, DWORD flags = 0) {
        return RegisterControlName(name, id, control, flags);
    }
    bool RegisterControl(const char* name, int id, CWnd* control = nullptr, DWORD flags = 0) {
        return RegisterControlName(name, id, control, flags);
    }
    bool BindControl(const char* name, int id, CWnd* control = nullptr, DWORD flags = 0) {
        return RegisterControlName(name, id, control, flags);
    }
    bool BindControlToSkinName(const char* name, int id, CWnd* control = nullptr, DWORD flags = 0) {
        return RegisterControlName(name, id, control, flags);
    }
    bool RegisterSkinControl(const char* name, int id, CWnd* control = nullptr, DWORD flags = 0) {
        return RegisterControlName(name, id, control, flags);
    }
    const char* GetControlName(int id) const { return GetControlNameByID(id); }
    const WOXControlName* FindControlName(const char* name) const;

    const std::string& GetFolder() const { return m_strFolder; }
    const std::string& GetFileName() const { return m_strFile; }
    const std::string& GetDialogTemplateName() const { return m_strDialogTemplate; }
    CWOXIniFileReader* GetDescriptionReader() const { return m_pReader.get(); }
    CWnd* GetDialog() const { return m_pDialog; }

    // Listener events, fired on this accumulator.
    bool FireAcceptControlType(const char* type);
    void FireDescriptionLoaded();
    void FireControlText(const char* name, WOXControlDescription* description);
    bool FireQueryControlParent(HWND* parent, UINT* id);
    void FireConstrainPosition(HWND window, WOXWindowPosition* position);
    bool FireCreateCustomControl(const WOXCustomControlInfo& info, CWnd** control);
    bool FireCreateCustomControlWindow(const WOXCustomControlInfo& info, HWND* window, UINT* id);
    void FireDestroyCustomControl(const char* name);
    bool FireDialogMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    bool FireControlToolTipText(const char* name, WOXToolTipRequest* request);

private:
    CWOX_Sender MakeSender() const;
    bool ReadDescriptions();
    bool LoadTemplateFiles();
    void ReleaseTemplateFiles();
    bool ReadRule(const char* text, int* set);
    // Moves the control's window to its placement (a window a listener supplied: always).
    void PlaceControl(WOXControlDescription* description, bool supplied = false);
    CWnd* SuppliedWindow(const WOXControlDescription& description) const;

    std::string m_strFolder;
    std::string m_strFile;
    std::string m_strDialogTemplate;
    std::string m_strTemplateFiles[2];
    CWOXControlTemplateCacheEntry* m_pTemplates[2] = {nullptr, nullptr};
    std::unique_ptr<CWOXIniFileReader> m_pReader;
    std::unique_ptr<CWOXLayoutManager> m_pLayout;
    std::vector<WOXControlDescription> m_Descriptions;
    std::vector<WOXControlName> m_Names;
    std::vector<std::string> m_ErasedSections; // removed from the file at the next save
    CWnd* m_pDialog = nullptr;
    DWORD m_dwFlags = 0;
};
