#!/usr/bin/env python3
"""Checks the direction of the includes under src/.

Every `#include "..."` is resolved to the file it names (beside the including file first, then from
src/) and so to the folder holding that file. The folders and these edges make a graph that must have
no circle; an include that closes one is named with its file and line. The tiers are checked as well:
core includes nothing of ui, demo or programs (and no QtWidgets header), demo nothing of ui or
programs, ui nothing of demo or programs.

    layercheck.py [--src DIR] [--qt-include DIR ...]

--qt-include names Qt's include folders (the one holding QtWidgets/, or QtWidgets/ itself; a
CMake list with ";" is split), so that <QWidget> and its kind are known by name.

Exit status 0 when all holds, 1 with one line per fault otherwise.
"""
import argparse
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
SOURCE_SUFFIXES = ('.h', '.hpp', '.cpp', '.cc')
# What each tier may not include (by the first part of a folder's path under src/).
FORBIDDEN = {
    'core': ('ui', 'demo', 'programs'),
    'demo': ('ui', 'programs'),
    'ui': ('demo', 'programs'),
}


# The layer picture, bottom first: within a circle of these folders, an include from a lower one
# into a higher one is what closes it. A circle through a folder not named here lists all its includes.
LAYERS = ['core/base', 'core/data', 'core/app', 'core/calendar', 'core/booking_items', 'core/booking', 'core/queries',
          'core/documents', 'core/catalogue', 'core/feeds', 'demo', 'ui/widgets', 'ui/dialogs', 'ui/app',
          'ui/booking_items', 'ui/documents', 'ui/catalogue', 'ui/queries', 'ui/booking', 'programs']


def tier(folder):
    return folder.split('/')[0]


def widget_headers(qt_includes):
    """The names of the QtWidgets headers (<QWidget>, <QDialog>, ...) found in the given include folders."""
    names = set()
    for entry in qt_includes:
        for d in entry.split(';'):
            for cand in (d, os.path.join(d, 'QtWidgets')):
                if d and os.path.basename(os.path.normpath(cand)) == 'QtWidgets' and os.path.isdir(cand):
                    names.update(os.listdir(cand))
    return names


def scan(src):
    """[(file, line number, included text, bracket, resolved target or None)] of every source file under src.

    A quoted include resolves beside the including file, then from src/, and failing both to the one
    file under src/ of that name (so that an include written without its folder is still seen)."""
    by_name = {}
    for dirpath, _, filenames in os.walk(src):
        for name in filenames:
            by_name.setdefault(name, []).append(os.path.join(dirpath, name))
    found = []
    for dirpath, dirnames, filenames in os.walk(src):
        dirnames.sort()
        for name in sorted(filenames):
            if not name.endswith(SOURCE_SUFFIXES):
                continue
            path = os.path.join(dirpath, name)
            with open(path, encoding='utf-8', errors='replace') as f:
                for number, line in enumerate(f, 1):
                    m = INCLUDE.match(line)
                    if not m:
                        continue
                    target = None
                    if m.group(1) == '"':
                        for base in (dirpath, src):
                            cand = os.path.normpath(os.path.join(base, m.group(2)))
                            if os.path.isfile(cand) and cand.startswith(os.path.normpath(src) + os.sep):
                                target = cand
                                break
                        same = by_name.get(os.path.basename(m.group(2)), [])
                        if target is None and len(same) == 1:
                            target = same[0]
                    found.append((path, number, m.group(2), m.group(1), target))
    return found


def folder_of(src, path):
    return os.path.relpath(os.path.dirname(path), src).replace(os.sep, '/')


def circles(edges):
    """The strongly connected groups of more than one folder (Tarjan, iterative)."""
    graph = {}
    for a, b in edges:
        graph.setdefault(a, set()).add(b)
        graph.setdefault(b, set())
    index, low, on_stack, stack, groups = {}, {}, set(), [], []
    counter = 0
    for root in sorted(graph):
        if root in index:
            continue
        work = [(root, iter(sorted(graph[root])))]
        index[root] = low[root] = counter
        counter += 1
        stack.append(root)
        on_stack.add(root)
        while work:
            node, children = work[-1]
            advanced = False
            for child in children:
                if child not in index:
                    index[child] = low[child] = counter
                    counter += 1
                    stack.append(child)
                    on_stack.add(child)
                    work.append((child, iter(sorted(graph[child]))))
                    advanced = True
                    break
                if child in on_stack:
                    low[node] = min(low[node], index[child])
            if advanced:
                continue
            work.pop()
            if work:
                low[work[-1][0]] = min(low[work[-1][0]], low[node])
            if low[node] == index[node]:
                group = []
                while True:
                    top = stack.pop()
                    on_stack.discard(top)
                    group.append(top)
                    if top == node:
                        break
                if len(group) > 1:
                    groups.append(sorted(group))
    return groups


def check(src, qt_includes=()):
    src = os.path.normpath(src)
    faults = []
    widgets = widget_headers(qt_includes)
    edges = {}
    for path, number, text, bracket, target in scan(src):
        here = folder_of(src, path)
        where = '%s:%d' % (os.path.relpath(path, os.path.dirname(src)), number)
        if tier(here) == 'core' and bracket == '<':
            head = text.split('/')[0]
            if head == 'QtWidgets' or text in widgets:
                faults.append('%s: core includes the widget header <%s>' % (where, text))
        if target is None:
            continue
        there = folder_of(src, target)
        if there == here:
            continue
        if tier(there) in FORBIDDEN.get(tier(here), ()):
            faults.append('%s: %s includes "%s" of %s' % (where, here, text, there))
        edges.setdefault((here, there), []).append((where, text))
    for group in circles(edges):
        members = set(group)
        faults.append('circle of folders: %s' % ' '.join(group))
        ranked = all(m in LAYERS for m in members)
        for (a, b), uses in sorted(edges.items()):
            if a in members and b in members and (not ranked or LAYERS.index(a) < LAYERS.index(b)):
                for where, text in uses:
                    faults.append('%s: %s -> %s ("%s") closes the circle' % (where, a, b, text))
    return faults


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('--src', default=os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'src'))
    parser.add_argument('--qt-include', action='append', default=[])
    args = parser.parse_args(argv)
    faults = check(args.src, args.qt_include)
    for fault in faults:
        print(fault)
    if faults:
        return 1
    print('layercheck: no circle, every include points down')
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
