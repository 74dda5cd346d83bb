#include "TreeAlignmentBuilder.h"

#include "WOXBeautyDialogDesigner.h"
#include "WOXGuiConstants.h"
#include "WOXLayoutManager.h"

#include "core/IniFileReader.h"
#include "core/IniFileReaderNames.h"

#include <cstdio>
#include <cstdlib>

namespace {

// The decimal number at text (leading blanks and a sign allowed), 0 when there is none.
int NumberAt(const std::string& key, std::size_t at) {
    if (at >= key.size())
        return 0;
    long value = std::strtol(key.c_str() + at, nullptr, 10);
    if (value > 1000 || value < -1000)
        return 0;
    return static_cast<int>(value);
}

// key with the two characters after position at replaced by text (as far as the key goes, the
// rest appended).
std::string ReplaceAfter(const std::string& key, std::size_t at, const char* text) {
    std::string result = key.substr(0, at + 1);
    result += text;
    if (key.size() > at + 3)
        result += key.substr(at + 3);
    return result;
}

} // namespace

TreeAlignmentBuilder::TreeAlignmentBuilder(CWOXIniFileReader* reader, CWOX_BeautyDialogDesigner* designer)
    : m_pDesigner(designer) {
    if (!reader)
        return;
    char key[WOXTREE_VALUE_BUFFER] = {};
    char value[WOXTREE_VALUE_BUFFER] = {};
    if (!reader->GetFirstKey(WOXTREE_SECTION, key, value, sizeof key))
        return;
    std::string first(key);
    std::size_t dot = first.find('.');
    if (dot == std::string::npos)
        return;
    BuildSubtree(m_root, first, dot, reader);
    if (m_pDesigner)
        AddRules(m_root, 0, m_pDesigner->GetLayoutManager());
}

TreeAlignmentBuilder::~TreeAlignmentBuilder() = default;

void TreeAlignmentBuilder::BuildSubtree(const NodePtr& parent, const std::string& key, std::size_t dot,
                                        CWOXIniFileReader* reader) {
    if (!parent || !reader || dot >= key.size())
        return;
    int start = NumberAt(key, dot + 1);
    if (start == 0)
        start = NumberAt(key, dot + 2);
    if (start <= 0)
        return; // an empty level (a negative place names no sibling either)
    for (int n = start; n <= WOXTREE_MAX_SIBLINGS; ++n) {
        char digits[8];
        std::snprintf(digits, sizeof digits, "%02d", n);
        std::string elementKey = ReplaceAfter(key, dot, digits);
        char value[WOXTREE_VALUE_BUFFER] = {};
        reader->GetString(WOXTREE_SECTION, elementKey.c_str(), "", value, sizeof value);
        if (!value[0])
            break;
        TreeAlignmentBuilderNode node;
        node.name = value;
        NodePtr element = AddChild(parent, node);
        std::size_t further = elementKey.find('.', dot + 1);
        if (further != std::string::npos)
            BuildSubtree(element, ReplaceAfter(elementKey, further, "01"), further, reader);
    }
}

size_t TreeAlignmentBuilder::NoCaseHash::operator()(std::string_view text) const {
    size_t hash = 1469598103934665603ull;
    for (char c : text) {
        hash ^= static_cast<unsigned char>(iniReader::LowerAscii(c));
        hash *= 1099511628211ull;
    }
    return hash;
}

bool TreeAlignmentBuilder::NoCaseEqual::operator()(std::string_view a, std::string_view b) const {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (iniReader::LowerAscii(a[i]) != iniReader::LowerAscii(b[i]))
            return false;
    return true;
}

TreeAlignmentBuilder::IndexScope::IndexScope(const TreeAlignmentBuilder* builder) : m_pBuilder(builder) {
    if (m_pBuilder->m_nIndexUsers++ > 0 || !m_pBuilder->m_pDesigner)
        return;
    CWOX_BeautyDialogDesigner* designer = m_pBuilder->m_pDesigner;
    m_pBuilder->m_index.clear();
    for (int i = 0; i < designer->GetControlCount(); ++i) {
        const WOXControlDescription* d = designer->GetControlDescription(i);
        if (!d)
            continue;
        Described entry;
        entry.control = d->pControl;
        entry.placement = d->rcPlacement;
        m_pBuilder->m_index.emplace(std::string_view(d->strName), entry); // the first of a name stays
    }
}

TreeAlignmentBuilder::IndexScope::~IndexScope() {
    if (--m_pBuilder->m_nIndexUsers == 0)
        m_pBuilder->m_index.clear();
}

CWnd* TreeAlignmentBuilder::ControlOf(const std::string& name, RECT* placement) const {
    if (!m_pDesigner || name.empty())
        return nullptr;
    auto it = m_index.find(std::string_view(name));
    if (it == m_index.end() || !it->second.control)
        return nullptr;
    if (placement)
        *placement = it->second.placement;
    return it->second.control;
}

int TreeAlignmentBuilder::SubtreeHeight(const NodePtr& element) const {
    IndexScope scope(this);
    return SubtreeHeightIndexed(element);
}

int TreeAlignmentBuilder::SubtreeHeightIndexed(const NodePtr& element) const {
    if (!element)
        return 0;
    int height = 0;
    for (const NodePtr& child : element->children) {
        RECT placement{};
        if (!ControlOf(child->value.name, &placement))
            continue;
        height += placement.bottom - placement.top;
        if (child->value.expanded && !child->children.empty())
            height += SubtreeHeightIndexed(child);
    }
    return height;
}

void TreeAlignmentBuilder::AddRules(const NodePtr& element, int depth, CWOXLayoutManager* manager) {
    if (!element || !manager || element->children.empty())
        return;
    IndexScope scope(this);
    CWnd* parentControl = element == m_root ? nullptr : ControlOf(element->value.name);
    NodePtr previous;
    for (const NodePtr& child : element->children) {
        CWnd* control = ControlOf(child->value.name);
        if (control) {
            if (previous) {
                if (CWnd* above = ControlOf(previous->value.name)) {
                    int gap = previous->value.expanded ? SubtreeHeightIndexed(previous) : 0;
                    manager->AddRule(0, above, control, 0, WOXGUI_BOTTOM, 0, 0, 0, 0, -gap, 0, 0);
                }
            } else if (parentControl) {
                manager->AddRule(0, parentControl, control, 0, WOXGUI_BOTTOM, 0, 0, 0, 0, 0, 0, 0);
            } else {
                manager->AddRule(0, nullptr, control, 0, WOXGUI_TOP, 0, 0, 0, 0, 0, 0, 0);
            }
            manager->AddRule(0, parentControl, control, WOXGUI_LEFT, 0, 0, 0, 0, -WOXTREE_INDENT * depth, 0, 0,
                             0);
            if (!child->children.empty()) {
                if (child->value.expanded)
                    AddRules(child, depth + 1, manager);
                else
                    HideSubtree(child, manager);
            }
        }
        previous = child;
    }
}

void TreeAlignmentBuilder::HideSubtree(const NodePtr& element, CWOXLayoutManager* manager) {
    if (!element || !manager)
        return;
    IndexScope scope(this);
    for (const NodePtr& child : element->children) {
        CWnd* control = ControlOf(child->value.name);
        if (!control)
            continue;
        manager->AddRule(0, nullptr, control, 0, 0, 0, WOXGUI_TOP, 0, 0, 0, 0, 0);
        if (!child->children.empty())
            HideSubtree(child, manager);
    }
}

void TreeAlignmentBuilder::SetExpanded(const NodePtr& start, const TreeAlignmentBuilderNode& value, bool expanded) {
    if (!start)
        return;
    for (const NodePtr& child : start->children) {
        if (child->value.name == value.name) {
            child->value.expanded = expanded;
            return; // neither its subtree nor its following siblings
        }
        if (!child->children.empty())
            SetExpanded(child, value, expanded);
    }
}

TreeAlignmentBuilder::NodePtr TreeAlignmentBuilder::FindByName(const std::string& name) const {
    return Find(m_root, TreeElementNameComparer(name));
}
