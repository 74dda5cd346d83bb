// The tool bar's outline: one selected button, groups opened and closed by their buttons, and the
// run-time operations on buttons (add from the standard template, remove at once or after a short
// delay, move among siblings, rename in place), each followed by the outline's re-layout.
#include "WOXToolBar.h"

#include "WOXLayoutManager.h"

#include <algorithm>

using NodePtr = TreeAlignmentBuilder::NodePtr;

void CWOX_ToolBar::Relayout(bool apply) {
    CWOXLayoutManager* layout = GetDesigner().GetLayoutManager();
    if (!layout)
        return;
    // The description's own rules again (the designer's reader of the file the outline came from),
    // then the outline's.
    GetDesigner().ReloadAlignmentRules(GetDesigner().GetDescriptionReader());
    if (m_tree.builder)
        m_tree.builder->AddRules(m_tree.builder->GetRoot(), 0, layout);
    if (!apply)
        return;
    layout->Apply();
    LayoutButtons();
    SizeButtonWindow();
}

void CWOX_ToolBar::SetContentScrolling(bool on) {
    m_dwStyle = on ? (m_dwStyle | WOXTB_STYLE_SCROLLING) : (m_dwStyle & ~WOXTB_STYLE_SCROLLING);
}

bool CWOX_ToolBar::SetStyle(DWORD style) {
    m_dwStyle = style;
    if (CWOXLayoutManager* layout = GetDesigner().GetLayoutManager())
        layout->SetFlags(WOXGUI_LAYOUT_PARENT_RELATIVE, 0);
    return true;
}

void CWOX_ToolBar::OnLButtonDown(const CWOX_Sender& sender, UINT flags, CPoint point) {
    std::string name = WOXTB_NO_BUTTON_NAME;
    int pressedIndex = -1;
    CWOX_UniButton* pressed = IsOutline() ? DescribedButton(sender, &pressedIndex) : nullptr;
    if (pressed) {
        CWOX_BeautyDialogDesigner& designer = GetDesigner();
        if (!IsScrollAreaControl(pressed)) {
            for (int i = 0; i < designer.GetControlCount(); ++i) {
                const WOXControlDescription* d = designer.GetControlDescription(i);
                auto* button = d ? dynamic_cast<CWOX_UniButton*>(d->pControl) : nullptr;
                if (!button || IsScrollAreaControl(button))
                    continue;
                if (button != pressed) {
                    if (button->GetCheck()) // an unchecked button has nothing to redraw
                        button->SetCheck(FALSE, TRUE);
                    continue;
                }
                name = d->strName;
                if (i == m_nSelectedIndex)
                    button->SetCheck(TRUE, TRUE);
                else
                    m_nSelectedIndex = i;
            }
        } else {
            name = designer.GetControlDescription(pressedIndex)->strName;
        }
        if (m_tree.builder) {
            NodePtr element = m_tree.builder->FindByName(name);
            if (element) {
                TreeAlignmentBuilderNode value = element->value;
                m_tree.builder->SetExpanded(m_tree.builder->GetRoot(), value, !value.expanded);
                Relayout(true);
            }
        }
    }
    FireButtonPressed(sender, name, flags, &point);
}

void CWOX_ToolBar::OnLButtonUp(const CWOX_Sender& sender, UINT flags, CPoint point) {
    if (!IsOutline()) {
        // A bar that only scrolls tells its owner of its arrow buttons, not of its other buttons.
        if (ScrollsContent())
            FireArrowButton(sender);
        return;
    }
    std::string name;
    int index = -1;
    if (CWOX_UniButton* button = DescribedButton(sender, &index)) {
        name = GetDesigner().GetControlDescription(index)->strName;
        if (index == m_nSelectedIndex)
            button->SetCheck(TRUE, TRUE);
    }
    FireArrowButton(sender);
    FireButtonReleased(sender, name, flags, &point);
}

bool CWOX_ToolBar::FireArrowButton(const CWOX_Sender& sender) {
    // An arrow button of one of the scroll bars: the owner hears which one.
    CWOX_BeautyDialogDesigner& designer = GetDesigner();
    for (int i = 0; i < designer.GetControlCount(); ++i) {
        const WOXControlDescription* d = designer.GetControlDescription(i);
        auto* bar = d ? dynamic_cast<CWOX_ScrollBar*>(d->pControl) : nullptr;
        if (!bar)
            continue;
        int value = -1;
        for (int part : {1, 2}) {
            auto* arrow = dynamic_cast<CWOX_UniButton*>(bar->GetPart(part, false));
            if (arrow && static_cast<void*>(static_cast<CWOX_ControlBase*>(arrow)) == sender.GetOwner())
                value = part == 1 ? 1 : 0;
            if (value >= 0) {
                const DWORD id = arrow->GetSafeHwnd() ? static_cast<DWORD>(::GetDlgCtrlID(arrow->GetSafeHwnd())) : 0;
                FireScrollBarButtonPressed(CWOX_Sender(static_cast<CWOX_ControlBase*>(arrow), id), value);
                break;
            }
        }
        if (value >= 0)
            return true;
    }
    return false;
}

void CWOX_ToolBar::OnRButtonDown(const CWOX_Sender& sender, UINT flags, CPoint point) {
    std::string name;
    int index = -1;
    if (DescribedButton(sender, &index))
        name = GetDesigner().GetControlDescription(index)->strName;
    FireRightButtonDown(sender, name, flags, &point);
}

CWOX_UniButton* CWOX_ToolBar::AddButton(const char* caption, const char* name, const RECT* rect) {
    if (!IsOutline() || !name || !*name || !GetSafeHwnd())
        return nullptr;
    CWOX_BeautyDialogDesigner& designer = GetDesigner();
    if (m_strStandardTemplate.empty() ||
        !designer.FindControlTemplate(m_strStandardTemplate.c_str(), "CWOX_UniButton", nullptr))
        return nullptr;

    WOXControlDescription description;
    description.strType = "CWOX_UniButton";
    description.strName = name;
    description.strTemplate = m_strStandardTemplate;
    description.rcPlacement = rect ? *rect : RECT{0, 0, 1, 1};
    description.nCreateMode = WOXBDD_CREATE_WINDOW;
    description.bOwnsControl = true;
    description.dwStyle = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS; // 0x54000000
    description.dwExStyle = 0;
    description.strText = caption ? caption : "";
    description.nControlId = GetNewControlID();
    CWOX_UniButton* button = AddUniButtonControl(designer, description);
    if (!button)
        return nullptr;
    button->GetButtonListeners().AddListenerWithMask(static_cast<CWOX_UniButtonListener*>(this), 0);
    if (m_sheet.GetSafeHwnd())
        button->SetParentWindow(&m_sheet);

    CWOXLayoutManager* layout = designer.GetLayoutManager();
    if (layout)
        layout->Apply();
    if (m_tree.builder && m_tree.builder->GetRoot()) {
        TreeAlignmentBuilderNode value;
        value.name = name;
        NodePtr element = m_tree.builder->AddChild(m_tree.builder->GetRoot(), value);
        NodePtr before = m_tree.builder->GetSibling(element, false);
        if (before) {
            CWnd* previous = GetControlByName(before->value.name.c_str());
            if (previous && previous->GetSafeHwnd()) {
                RECT size{};
                previous->GetClientRect(&size);
                button->SetWindowPos(nullptr, 0, 0, size.right, size.bottom,
                                     SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOZORDER);
            }
        }
        // The caller applies the rules once it has added its own.
        Relayout(false);
        LayoutButtons();
        SizeButtonWindow();
    }
    LayoutButtons();
    return button;
}

bool CWOX_ToolBar::RemoveButton(const char* name, bool deferred) {
    if (!name)
        return false;
    CWOX_BeautyDialogDesigner& designer = GetDesigner();
    WOXControlDescription info;
    const int index = designer.GetControlInfo(name, &info);
    if (index < 0)
        return false;
    CWnd* control = designer.GetControlDescription(index)->pControl;
    if (deferred && control && GetSafeHwnd()) {
        if (std::find(m_pendingRemovals.begin(), m_pendingRemovals.end(), control) == m_pendingRemovals.end())
            m_pendingRemovals.push_back(control);
        SetTimer(WOXTB_REMOVAL_TIMER, WOXTB_REMOVAL_DELAY, nullptr);
    } else {
        m_pendingRemovals.erase(std::remove(m_pendingRemovals.begin(), m_pendingRemovals.end(), control),
                                m_pendingRemovals.end());
        m_scrollAreaControls.erase(control);
        designer.DestroyControl(index, 0);
        designer.EraseControlDescription(index);
        if (m_nSelectedIndex > index)
            --m_nSelectedIndex; // the selection follows its button down the list
    }
    if (m_tree.builder && m_tree.builder->GetRoot()) {
        NodePtr element = m_tree.builder->FindByName(name);
        if (element) {
            m_tree.builder->Remove(m_tree.builder->GetRoot(), element);
            Relayout(false);
            LayoutButtons();
            SizeButtonWindow();
        }
    }
    return true;
}

void CWOX_ToolBar::OnRemovalTimer(UINT_PTR id) {
    if (id != WOXTB_REMOVAL_TIMER)
        return;
    CWOX_BeautyDialogDesigner& designer = GetDesigner();
    std::vector<CWnd*> pending;
    pending.swap(m_pendingRemovals);
    for (CWnd* control : pending) {
        const int index = IndexOfControl(control);
        if (index < 0)
            continue; // already gone
        m_scrollAreaControls.erase(control);
        designer.DestroyControl(index, 0);
        designer.EraseControlDescription(index);
        if (m_nSelectedIndex > index)
            --m_nSelectedIndex;
    }
    if (GetSafeHwnd())
        KillTimer(WOXTB_REMOVAL_TIMER);
    LayoutButtons();
    FireButtonRemoved(ToolBarSender());
}

void CWOX_ToolBar::MoveButton(const char* name, bool next) {
    if (!name || !m_tree.builder || !m_tree.builder->GetRoot())
        return;
    NodePtr element = m_tree.builder->FindByName(name);
    NodePtr sibling = element ? m_tree.builder->GetSibling(element, next) : NodePtr();
    if (!element || !sibling)
        return;
    m_tree.builder->Swap(element, sibling);
    Relayout(true);
}

std::string CWOX_ToolBar::GetSiblingName(const char* name, bool next) {
    if (!name || !m_tree.builder || !m_tree.builder->GetRoot())
        return std::string();
    NodePtr element = m_tree.builder->FindByName(name);
    NodePtr sibling = element ? m_tree.builder->GetSibling(element, next) : NodePtr();
    return sibling ? sibling->value.name : std::string();
}

bool CWOX_ToolBar::SetCheckedButton(const CWOX_UniButton* button) {
    if (!IsOutline())
        return false;
    CWOX_BeautyDialogDesigner& designer = GetDesigner();
    for (int i = 0; i < designer.GetControlCount(); ++i) {
        const WOXControlDescription* d = designer.GetControlDescription(i);
        if (auto* candidate = d ? dynamic_cast<CWOX_UniButton*>(d->pControl) : nullptr)
            candidate->SetCheck(candidate == button ? TRUE : FALSE, TRUE);
    }
    return true;
}

CWOX_LabelDlg* CWOX_ToolBar::EditButtonLabel(const char* name) {
    auto* button = dynamic_cast<CWOX_UniButton*>(GetControlByName(name));
    if (!button || !button->GetSafeHwnd())
        return nullptr;
    auto* editor = new CWOX_LabelDlg;
    editor->AddListenerWithMask(static_cast<CWOX_LabelDlgListener*>(this), 0);
    RECT client{};
    button->GetClientRect(&client);
    const std::string caption = GetCaption(button);
    m_openEditors.insert(editor);
    if (!editor->Create(static_cast<void*>(button), caption.c_str(), RECT{0, 0, client.right, client.bottom}, button,
                        WS_CHILD | WS_VISIBLE, WS_EX_CONTROLPARENT)) {
        // An editor without a window never deletes itself: it goes here and the caller gets none.
        m_openEditors.erase(editor);
        delete editor;
        return nullptr;
    }
    return editor;
}

void CWOX_ToolBar::OnLabelDlgClosed(const CWOX_Sender& sender) {
    CWOX_LabelDlg* editor = nullptr;
    for (CWOX_LabelDlg* candidate : m_openEditors)
        if (static_cast<void*>(candidate) == sender.GetOwner())
            editor = candidate;
    if (!editor)
        return;
    m_openEditors.erase(editor);
    CWOX_UniButton* button = nullptr;
    CWOX_BeautyDialogDesigner& designer = GetDesigner();
    for (int i = 0; i < designer.GetControlCount(); ++i) {
        const WOXControlDescription* d = designer.GetControlDescription(i);
        auto* candidate = d ? dynamic_cast<CWOX_UniButton*>(d->pControl) : nullptr;
        if (candidate && static_cast<void*>(candidate) == editor->GetEditedItem())
            button = candidate;
    }
    FireLabelEditDone(ToolBarSender(), editor, button);
}
