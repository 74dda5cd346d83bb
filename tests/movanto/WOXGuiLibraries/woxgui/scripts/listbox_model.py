# A model of skindemo's list box page under the mouse, written from the rules of the tree-list
# control's input and the list box's interaction (click mode 0, multiple selection, hierarchical
# check boxes, every row movable, display mode 0, nothing scrolled):
#   - a press on a row that is not selected selects it (Ctrl adds it, Shift selects the visible
#     run from the current item to it) and tells the owner (WM_COMMAND code 1); a press on a
#     selected row changes nothing, so a plain press keeps a multiple selection until the
#     release, which leaves the row alone selected (without telling the owner) and starts the
#     slow-click timer; a Ctrl release on a selected row deselects it and tells the owner;
#   - the slow click reaches the current item once the double-click time plus 200 ms have passed
#     without another press or a double click (the steps are that far apart);
#   - a double click toggles the row (code 2); its release is not a click;
#   - a drag inside drops the rows of the selection in front of the row under the pointer (the
#     row index found from the pointer less half a row), under that row's parent; a drag out to
#     another window hands the selection over and keeps it;
#   - a check-box click toggles the box and runs the check up and down the tree.
# The current item moves as the view says: a row selected alone or added becomes current; a
# deselected current item passes it to the first selected row; a Shift run keeps it.
# Steps: click R, ctrl R, shift R (R a visible row from the item area's top), press R, release,
# double R, drag R S (a selected row to the middle of row S), out R (a selected row dragged to
# another window), check R (the row's check box).
# Usage: listbox_model.py STEP... ; prints one line per step, tab-separated: the page's state
# line ("depth flags text" per item in tree order, flags s selected, c checked, p partly checked,
# x collapsed), the owner's counts of codes 1 and 2, the slow clicks and the drops outside so far
# (each joined by ';') and the visible rows in the selection band.
import sys


class Node:
    def __init__(self, text, parent=None):
        self.text, self.parent, self.children = text, parent, []
        self.expanded = True
        self.selected = self.checked = self.partial = False

    def depth(self):
        d, p = 0, self.parent
        while p is not None and p.parent is not None:
            d, p = d + 1, p.parent
        return d


root = Node('')
for a in range(4):
    f = Node('Folder %d with a rather long label that does not fit its column' % a, root)
    root.children.append(f)
    for b in range(3):
        c = Node('Clip %d.%d' % (a, b), f)
        f.children.append(c)
        for s in range(2):
            c.children.append(Node('Scene %d' % s, c))


def tree_order(n=root):
    for c in n.children:
        yield c
        yield from tree_order(c)


def visible(n=root):
    for c in n.children:
        yield c
        if c.expanded:
            yield from visible(c)


class Page:
    def __init__(self):
        self.current = None
        self.commands = {1: 0, 2: 0}
        self.slow, self.dropped = [], []
        self.slow_pending = False

    # -- the view's selection
    def first_selected(self):
        return next((n for n in tree_order() if n.selected), None)

    def select_alone(self, n):
        for m in tree_order():
            m.selected = False
        n.selected = True
        self.current = n

    def select_extend(self, n, on):
        n.selected = on
        if on:
            self.current = n
        elif self.current is n:
            self.current = self.first_selected()

    def select_run(self, n):
        if self.current is None:
            self.select_alone(n)
            return
        rows = list(visible())
        i, j = sorted((rows.index(self.current), rows.index(n)))
        for m in tree_order():
            m.selected = False
        for m in rows[i:j + 1]:
            m.selected = True

    # -- check boxes, hierarchical
    def set_subtree(self, n, on):
        for c in n.children:
            c.checked = on
            self.set_subtree(c, on)

    def set_checked(self, n, on):
        self.set_subtree(n, on)
        n.checked = on
        n.partial = on and 0 < sum(c.checked for c in n.children) < len(n.children)
        p = n.parent
        if on:
            while p is not root:
                self.check_with_partial(p)
                p = p.parent
        else:
            while p is not root and not any(c.checked for c in p.children):
                p.checked = p.partial = False
                p = p.parent
            while p is not root:
                self.check_with_partial(p)
                p = p.parent

    @staticmethod
    def check_with_partial(n):
        n.checked = True
        n.partial = 0 < sum(c.checked for c in n.children) < len(n.children)

    # -- input
    def press(self, n, ctrl=False, shift=False):
        self.slow_pending = False  # a press ends the slow-click timer
        if not n.selected:
            if shift:
                self.select_run(n)
            elif ctrl:
                self.select_extend(n, True)
            else:
                self.select_alone(n)
            self.commands[1] += 1
            return True  # handled: the release does nothing more
        return False

    def release(self, n, handled, ctrl=False, shift=False, dragged=False):
        if handled:
            return
        if n.selected:
            if shift:
                self.select_run(n)
            elif ctrl:
                self.select_extend(n, False)
                self.commands[1] += 1
            else:
                self.select_alone(n)
            if not shift and not ctrl and not dragged:
                self.slow_pending = True

    def drop_in_front(self, moved, target):
        parent = target.parent
        for n in moved:
            if n is target or n is parent:
                continue
            n.parent.children.remove(n)
            parent.children.insert(parent.children.index(target), n)
            n.parent = parent

    def state(self):
        items = []
        for n in tree_order():
            flags = ('s' if n.selected else '') + ('c' if n.checked else '') + ('p' if n.partial else '')
            if n.children and not n.expanded:
                flags += 'x'
            items.append('%d %s %s' % (n.depth(), flags, n.text))
        return '|'.join(items)


ROW, AREA_TOP = 17, 2  # row height; the item area's top in the control window (header off)


def drop_row(row):
    """The display index a pointer in the middle of screen row `row` drops in front of."""
    y = AREA_TOP + row * ROW + ROW // 2  # client y of the pointer
    cy = y - ROW // 2                     # content y less half a row
    return (cy - 1) // ROW if y > AREA_TOP else 0


page = Page()
for step in sys.argv[1:]:
    op, *args = step.split()
    rows = list(visible())
    if op in ('click', 'ctrl', 'shift'):
        n = rows[int(args[0])]
        mods = dict(ctrl=op == 'ctrl', shift=op == 'shift')
        page.release(n, page.press(n, **mods), **mods)
    elif op == 'press':
        page.held = rows[int(args[0])]
        page.held_handled = page.press(page.held)
    elif op == 'release':
        page.release(page.held, page.held_handled)
    elif op == 'double':
        n = rows[int(args[0])]
        page.release(n, page.press(n))
        page.slow_pending = False  # the double click ends the timer; its release is no click
        n.expanded = not n.expanded
        if not n.expanded and any(m.selected for m in tree_order(n)):
            for m in tree_order(n):  # the selection moves up out of a collapsed subtree
                m.selected = False
            n.selected = True
        page.commands[2] += 1
    elif op == 'drag':
        n = rows[int(args[0])]
        assert n.selected, 'the press rebuilds the dragged list before the list box selects'
        page.press(n)
        moved = [m for m in visible() if m.selected]  # the selection list, in visible order
        f = drop_row(int(args[1]))
        if f >= 1:
            page.drop_in_front(moved, list(visible())[f])
    elif op == 'out':
        n = rows[int(args[0])]
        assert n.selected, 'the press rebuilds the dragged list before the list box selects'
        page.press(n)
        page.dropped.append('|'.join(m.text for m in tree_order() if m.selected))
    elif op == 'check':
        n = rows[int(args[0])]
        page.slow_pending = False
        page.set_checked(n, not n.checked)
        if n.selected:
            for m in tree_order():
                if m.selected and m is not n:
                    page.set_checked(m, n.checked)
    else:
        sys.exit('unknown step ' + step)
    if page.slow_pending:
        page.slow.append(page.current.text)
        page.slow_pending = False
    band = ','.join(str(i) for i, m in enumerate(visible()) if m.selected) or '-1'
    print('\t'.join([page.state(), str(page.commands[1]), str(page.commands[2]), ';'.join(page.slow),
                     ';'.join(page.dropped), band]))
