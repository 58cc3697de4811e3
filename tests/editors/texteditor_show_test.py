#!/usr/bin/env python3
"""The text editor widget as a new user meets it, under a private Xvfb (tests/support/with-xvfb):
xdotool types a C++ line into the shown widget, undoes twice and redoes once; the text written
at Escape holds the line, and ImageMagick finds the Number colour in the cells of its number
and the line numbers in the gutter of the screenshot."""

import os
import subprocess
import sys
import tempfile
import time
import unittest

PROGRAM = None


def run(*args, timeout=30):
    return subprocess.run(args, check=True, capture_output=True, text=True, timeout=timeout).stdout


def colours(shot, x, y, w, h):
    """The colours of a region of the screenshot, as ImageMagick's histogram lists them."""
    return run('convert', shot, '-crop', '%dx%d+%d+%d' % (w, h, x, y), '+repage', '-format', '%c',
               'histogram:info:-').upper()


class TextEditorShowTest(unittest.TestCase):
    def test_typing_undo_redo_and_colours(self):
        with tempfile.TemporaryDirectory() as tmp:
            start, text, shot = (os.path.join(tmp, n) for n in ('start.txt', 'text.txt', 'shot.ppm'))
            program = subprocess.Popen([PROGRAM, start, text, shot], stdout=subprocess.PIPE, text=True)
            try:
                window = run('xdotool', 'search', '--sync', '--onlyvisible', '--name', '^texteditor_show$').split()[0]
                run('xdotool', 'windowfocus', window)
                time.sleep(0.5)
                run('xdotool', 'type', '--delay', '80', 'int x = 0x1F;')
                time.sleep(0.3)
                run('xdotool', 'key', '--delay', '200', 'ctrl+z', 'ctrl+z', 'ctrl+y')
                time.sleep(0.3)
                run('xdotool', 'key', 'Escape')
                out, _ = program.communicate(timeout=30)
            finally:
                if program.poll() is None:
                    program.kill()
                    program.wait()
            self.assertEqual(program.returncode, 0)

            with open(start) as f:
                before = f.read().split('\n')
            with open(text) as f:
                after = f.read().split('\n')
            # Each typed character is one undo step: the semicolon is undone, the F redone.
            self.assertEqual(before[0], '')
            self.assertEqual(after, ['int x = 0x1F'] + before[1:])
            self.assertEqual(len(before), 41, 'forty lines, each ending in a line feed')

            fields = [line for line in out.splitlines() if line.startswith('geometry ')][0].split()[1:]
            ox, oy, advance, height, cx, cy = (float(v) for v in fields)
            # The cursor stands after "0x1F" at column 12 of line 1: the number's cells are the
            # four before it; the gutter ends where column 0 begins.
            text_start = cx - 12 * advance
            number = colours(shot, int(ox + cx - 4 * advance), int(oy + cy), int(4 * advance), int(height))
            self.assertIn('#00FF00', number, 'the dark palette\'s Number colour in the cells of 0x1F')
            gutter = colours(shot, int(ox), int(oy), int(text_start), int(40 * height))
            self.assertIn('#007070', gutter, 'line numbers in the gutter')


if __name__ == '__main__':
    PROGRAM = sys.argv.pop(1)
    unittest.main()
