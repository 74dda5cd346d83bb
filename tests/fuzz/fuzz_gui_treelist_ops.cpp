// Random operation sequences on a tree-list control: valid elements, removed ones, markers and
// null in any argument. After every step the pools hold exactly the elements the control and
// the removed subtrees own, and the control answers consistently.
#include "WOXTreeListCtrl.h"

#include <afxwin.h>

#include <cstddef>
#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

// Input source for all choices below. Once the bytes run out, Next() returns 0, so a step begun
// near the end still finishes without reading past the buffer.
struct Reader {
    const uint8_t* data;
    size_t size;
    uint8_t Next() { return size ? (--size, *data++) : 0; }
};

// Counts the elements under e without e itself, so the caller adds 1 for a subtree whose top is an
// element too. A root with two children, one of which has a child, gives 3.
int CountBelow(const TreeElement* e) {
    int n = 0;
    for (TreeElement* c = e->FirstChild(); c; c = c->NextSibling())
        n += 1 + CountBelow(c);
    return n;
}

void Check(bool ok) {
    if (!ok)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static CWnd* parent = [] {
        auto* w = new CWnd;
        w->CreateEx(0, nullptr, "fuzz", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr);
        return w;
    }();
    auto& pools = CWOXTreeListManager::Instance();
    // The pools are shared by the whole process, so the checks compare against this starting
    // count, taken before the control exists.
    const int usedBefore = pools.GetUsedCount();
    CWOXTreeListBase* base =
        CreateWOXTreeListCtrl(parent, RECT{0, 0, 200, 120}, nullptr, nullptr, 700, 0, 0, 0);
    auto* ctrl = dynamic_cast<CWOXTreeListCtrl*>(base);
    Check(ctrl != nullptr);
    // Tops of the subtrees taken out of the control but not freed. Until one is reinserted or
    // deleted, this list is the only record of it.
    std::vector<TreeElement*> removed;
    Reader in{data, size};
    // One byte chooses both the kind and the index. With k = 13, 13 % 8 = 5 asks for a linked
    // element, and with four of them in the tree 13 % 4 takes all[1].
    auto pick = [&]() -> TreeElement* {
        const uint8_t k = in.Next();
        switch (k % 8) {
        case 0:
            return nullptr;
        case 1:
            return TLI_ROOT;
        case 2:
            return TLI_FIRST;
        case 3:
            return TLI_LAST;
        case 4:
            return removed.empty() ? nullptr : removed[k % removed.size()];
        default: {
            // A still linked element, found by walking the tree.
            std::vector<TreeElement*> all;
            for (TreeElement* e = ctrl->GetRoot()->FirstChild(); e;) {
                all.push_back(e);
                if (e->FirstChild()) {
                    e = e->FirstChild();
                    continue;
                }
                // Climbs until an element has a next sibling or sits directly below the root. At
                // the last top-level element NextSibling() is null, which ends the walk.
                while (e && !e->NextSibling() && e->parent != ctrl->GetRoot())
                    e = e->parent;
                e = e ? e->NextSibling() : nullptr;
            }
            return all.empty() ? nullptr : all[k % all.size()];
        }
        }
    };
    for (int step = 0; step < 200 && in.size; ++step) {
        const uint8_t op = in.Next() % 16;
        // Both arguments are picked before the switch, even for operations that use neither, so
        // each step starts with the same reads.
        TreeElement* a = pick();
        TreeElement* b = pick();
        switch (op) {
        case 0:
        case 1:
            ctrl->InsertTextItem("fuzz", a, b);
            break;
        case 2:
            ctrl->InsertItemWithState("s", in.Next(), in.Next() * 0x101u, a, b);
            break;
        case 3:
            if (ctrl->RemoveItemQuiet(a))
                removed.push_back(a);
            break;
        case 4: {
            // On success the control owns the element again, so it must leave the list or it would
            // be counted twice. On refusal it stays there.
            TreeElement* back = ctrl->InsertExistingItem(a, b, pick());
            if (back)
                std::erase(removed, back);
            break;
        }
        case 5:
            // A removed element has no parent, so it lies inside no other subtree.
            if (ctrl->DeleteItem(a))
                std::erase(removed, a);
            break;
        case 6:
            // The flags are 1 to 3, or 0x8000 to 0x8002 when the second byte is a multiple of 7,
            // since 0x7FFF is then added.
            ctrl->ExpandEx(a, 1u + in.Next() % 3 + (in.Next() % 7 == 0 ? 0x8000u - 1 : 0), in.Next() & 1);
            break;
        case 7:
            ctrl->SelectItem(a);
            break;
        case 8:
            ctrl->SortChildren(a, in.Next() & 1, in.Next() & 1);
            break;
        case 9:
            ctrl->SetViewMode(in.Next() % 4);
            ctrl->SetFlow(in.Next() % 3);
            break;
        case 10:
            // x runs from -300 to 1485 and y from -300 to 1995, well past both ends of a 200 by
            // 120 control.
            ctrl->SetScrollPosition(POINT{int(in.Next()) * 7 - 300, int(in.Next()) * 9 - 300}, FALSE);
            break;
        case 11:
            ctrl->HitTest(in.Next() - 20, in.Next() - 20, nullptr);
            ctrl->GetFirstVisibleItem();
            break;
        case 12:
            ctrl->SetItemState(a, in.Next() * 0x10101u);
            break;
        case 13:
            ctrl->EnsureVisibleEx(a, in.Next() & 1);
            break;
        case 14:
            ctrl->SetCellSize(nullptr, int(in.Next()) - 10, int(in.Next()) - 10);
            ctrl->SetItemHeight(static_cast<SHORT>(int(in.Next()) - 10));
            break;
        default:
            ctrl->GetNextVisibleItem(a);
            ctrl->GetPrevVisibleItem(a);
            ctrl->GetRelatedItem(a, 1u << (in.Next() % 5));
            break;
        }
        // The root is left out of the sum, so the next check holds only while the root takes no
        // element from the pools.
        int owned = CountBelow(ctrl->GetRoot());
        for (TreeElement* r : removed)
            owned += 1 + CountBelow(r);
        Check(pools.GetUsedCount() - usedBefore == owned);
        Check(pools.GetUsedCount() ==
              CWOXTreeListManager::kElementsPerPool * pools.GetPoolCount() - pools.GetFreeCount());
    }
    // Removed subtrees are no longer reached from the root, so they are deleted one by one while
    // the control still exists. Only then can the count return to its starting value.
    for (TreeElement* r : removed)
        ctrl->DeleteItem(r);
    DestroyWOXTreeListCtrl(base);
    Check(pools.GetUsedCount() == usedBefore);
    return 0;
}
