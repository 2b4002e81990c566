#!/usr/bin/env python3
"""The folder check on planted trees: a clean tree passes; a circle, a core file that includes a
widget header and includes across the tiers' fences fail, each named with its file and line."""
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'tools'))
import layercheck  # noqa: E402


class PlantedTree(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.src = os.path.join(self.tmp.name, 'src')
        self.qt = os.path.join(self.tmp.name, 'qt6')
        os.makedirs(os.path.join(self.qt, 'QtWidgets'))
        for name in ('QWidget', 'QDialog', 'qwidget.h'):
            open(os.path.join(self.qt, 'QtWidgets', name), 'w').close()
        # A tree whose arrows all point down: data -> base, ui -> core, demo -> core, programs -> all.
        self.plant('core/base/Globals.h', '#pragma once\n#include <QString>\n')
        self.plant('core/data/DbConn.h', '#pragma once\n#include "core/base/Globals.h"\n')
        self.plant('core/data/DbConn.cpp', '#include "DbConn.h"\n#include <QSqlQuery>\n#include "missing/Generated.h"\n')
        self.plant('core/booking/Save.cpp', '#include "../data/DbConn.h"\n#include "core/base/Globals.h"\n')
        self.plant('ui/widgets/Grid.h', '#pragma once\n#include <QWidget>\n#include "core/data/DbConn.h"\n')
        self.plant('demo/Demo.cpp', '#include "core/data/DbConn.h"\n')
        self.plant('programs/main.cpp', '#include "ui/widgets/Grid.h"\n#include "demo/Demo.cpp"\n')

    def tearDown(self):
        self.tmp.cleanup()

    def plant(self, path, text):
        full = os.path.join(self.src, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, 'w', encoding='utf-8') as f:
            f.write(text)

    def faults(self):
        return layercheck.check(self.src, [self.qt])

    def test_clean_tree_passes(self):
        self.assertEqual(self.faults(), [])
        self.assertEqual(layercheck.main(['--src', self.src, '--qt-include', self.qt]), 0)

    def test_circle_names_every_include_on_it(self):
        # base -> data closes base <- data; a longer circle through a third folder is found whole.
        self.plant('core/base/Logs.cpp', '#include "core/base/Globals.h"\n\n#include "core/data/DbConn.h"\n')
        found = self.faults()
        self.assertIn('circle of folders: core/base core/data', found)
        # Both folders are in the layer picture: only the upward include is named.
        self.assertEqual([f for f in found if 'closes the circle' in f],
                         ['src/core/base/Logs.cpp:3: core/base -> core/data ("core/data/DbConn.h") closes the circle'])
        self.assertEqual(layercheck.main(['--src', self.src, '--qt-include', self.qt]), 1)

    def test_circle_outside_the_picture_names_every_include_on_it(self):
        self.plant('core/rooms/Room.h', '#pragma once\n#include "core/halls/Hall.h"\n')
        self.plant('core/halls/Hall.h', '#pragma once\n#include "core/rooms/Room.h"\n')
        found = self.faults()
        self.assertIn('circle of folders: core/halls core/rooms', found)
        self.assertIn('src/core/rooms/Room.h:2: core/rooms -> core/halls ("core/halls/Hall.h") closes the circle', found)
        self.assertIn('src/core/halls/Hall.h:2: core/halls -> core/rooms ("core/rooms/Room.h") closes the circle', found)

    def test_three_folder_circle(self):
        self.plant('core/calendar/Day.h', '#pragma once\n#include "core/booking/Save.h"\n')
        self.plant('core/booking/Save.h', '#pragma once\n#include "core/queries/Find.h"\n')
        self.plant('core/queries/Find.h', '#pragma once\n#include "core/calendar/Day.h"\n')
        found = self.faults()
        self.assertIn('circle of folders: core/booking core/calendar core/queries', found)
        self.assertCountEqual([f for f in found if 'closes the circle' in f],
                              ['src/core/calendar/Day.h:2: core/calendar -> core/booking ("core/booking/Save.h") closes the circle',
                               'src/core/booking/Save.h:2: core/booking -> core/queries ("core/queries/Find.h") closes the circle'])

    def test_core_may_not_include_widgets_or_ui(self):
        self.plant('core/booking/Check.cpp', '#include <QDialog>\n#include <QtWidgets/QLabel>\n#include <QString>\n'
                   '#include "ui/widgets/Grid.h"\n')
        found = self.faults()
        self.assertIn('src/core/booking/Check.cpp:1: core includes the widget header <QDialog>', found)
        self.assertIn('src/core/booking/Check.cpp:2: core includes the widget header <QtWidgets/QLabel>', found)
        self.assertIn('src/core/booking/Check.cpp:4: core/booking includes "ui/widgets/Grid.h" of ui/widgets', found)
        self.assertFalse(any('<QString>' in f for f in found))

    def test_tier_fences(self):
        cases = [
            ('core/app/Site.cpp', '#include "demo/Demo.cpp"\n', 'core/app includes "demo/Demo.cpp" of demo'),
            ('demo/Grid.cpp', '#include "ui/widgets/Grid.h"\n', 'demo includes "ui/widgets/Grid.h" of ui/widgets'),
            ('ui/booking/Page.cpp', '#include "demo/Demo.cpp"\n', 'ui/booking includes "demo/Demo.cpp" of demo'),
            ('core/data/Reg.cpp', '#include "programs/main.cpp"\n', 'core/data includes "programs/main.cpp" of programs'),
        ]
        for path, text, fault in cases:
            with self.subTest(path=path):
                self.plant(path, text)
                found = self.faults()
                self.assertTrue(any(f.endswith(fault) for f in found), found)
                os.remove(os.path.join(self.src, path))

    def test_include_without_its_folder_is_still_seen(self):
        # Written flat (as with several folders on the include path), the include names the one
        # header of that name under src/.
        self.plant('core/base/Helpers.cpp', '#include "DbConn.h"\n')
        self.assertIn('circle of folders: core/base core/data', self.faults())

    def test_include_beside_the_file_resolves_there_first(self):
        # "Globals.h" beside a ui file is that folder's own header, not core/base's.
        self.plant('ui/widgets/Globals.h', '#pragma once\n')
        self.plant('ui/widgets/Grid.cpp', '#include "Globals.h"\n')
        self.plant('core/base/Util.cpp', '#include "Globals.h"\n')
        self.assertEqual(self.faults(), [])


if __name__ == '__main__':
    unittest.main()
