#!/usr/bin/env python3
"""Writes a test font family under BASEDIR: the 95 printable characters of DejaVu Sans drawn
white on clear 256 x 256 TGA pages with ImageMagick's convert, at 12, 24 and 48 points, and
for each size the glyph file BASEDIR/fonts/<lang>/fontImage_<size>.dat (256 records of 80
bytes and the float glyph scale, little-endian) and the pages' materials in
BASEDIR/materials/fonts_<lang>.mtr. Characters outside 32..126 stay empty records.

  make-test-font.py BASEDIR [--lang english] [--font FILE]
  make-test-font.py BASEDIR --bad KIND    broken family variants (fuzz seeds and tests):
      short      the 12-point file cut to 20000 bytes
      noterm     every shaderName 32 bytes long with no NUL, the 48-point file removed
      nolarge    the 48-point file removed
      huge       extreme measures: negative and huge sizes, NaN texture coordinates

The module also reads the files back: read_font(path) gives the records the engine sees."""
import argparse
import os
import re
import struct
import subprocess
import sys

SIZES = (12, 24, 48)
PAGE = 256
RECORD = struct.Struct('<7i4fi32s')
FONT_FILE_BYTES = 256 * RECORD.size + 4
DEFAULT_FONT = '/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf'
FIRST, LAST = 32, 126


def glyph_scale(size):
    """Multiplies the glyph measures: every size spans the 48-point measures."""
    return 48.0 / size


def annotate_text(ch):
    """convert reads % escapes, a leading @ as a file and backslashes in -annotate text."""
    if ch == '%':
        return '%%'
    if ch == '\\':
        return '\\\\'
    if ch == '@':
        return '\\@'
    return ch


def metrics(font, size):
    """(advance, left, bottom, right, top) per character, from convert's annotate debug."""
    cmd = ['convert', '-debug', 'annotate', 'xc:', '-font', font, '-pointsize', str(size)]
    # A lone blank gives no metrics: its advance is that of "x x" less that of "xx".
    for text in [annotate_text(chr(c)) for c in range(FIRST + 1, LAST + 1)] + ['x x', 'xx']:
        cmd += ['-annotate', '+0+0', text]
    cmd += ['null:']
    out = subprocess.run(cmd, capture_output=True, text=True, check=True).stderr
    found = re.findall(r'Metrics: text: .*?; width: [-\d.]+; height: [-\d.]+; ascent: [-\d.]+; descent: [-\d.]+; '
                       r'max advance: [-\d.]+; bounds: ([-\d.]+),([-\d.]+)  ([-\d.]+),([-\d.]+); origin: ([-\d.]+),',
                       out)
    if len(found) != LAST - FIRST + 2:
        sys.exit('make-test-font: convert gave %d glyph metrics, wanted %d' % (len(found), LAST - FIRST + 2))
    m = [(float(o), float(x1), float(y1), float(x2), float(y2)) for x1, y1, x2, y2, o in found]
    space = m[-2][0] - m[-1][0]
    return [(space, 0.0, 0.0, 0.0, 0.0)] + m[:-2]


def layout(font, size, lang):
    """Glyph records (dict per character) and the pages: lists of (char, x, baseline y)."""
    glyphs = {}
    pages = [[]]
    x = y = 0
    row = 0
    for i, (adv, x1, y1, x2, y2) in enumerate(metrics(font, size)):
        c = FIRST + i
        top = max(0, int(-(-y2 // 1)))
        bottom = max(0, int(-(y1 // 1)))
        height = top + bottom
        width = max(0, int(-(-max(x2, adv) // 1)))
        if x + width + 1 > PAGE:
            x = 0
            y += row + 1
            row = 0
        if y + height + 1 > PAGE:
            pages.append([])
            x = y = row = 0
        page = len(pages) - 1
        pages[page].append((chr(c), x, y + top))
        glyphs[c] = dict(height=height, top=top, bottom=bottom, pitch=width, xSkip=int(round(adv)),
                         imageWidth=width, imageHeight=height, s=x / PAGE, t=y / PAGE,
                         s2=(x + width) / PAGE, t2=(y + height) / PAGE,
                         shader=('fonts/fontImage_%d_%d' % (page, size)).encode())
        x += width + 1
        row = max(row, height)
    return glyphs, pages


def pack(glyphs, scale, shader_override=None):
    out = bytearray()
    for c in range(256):
        g = glyphs.get(c)
        if g is None:
            out += bytes(RECORD.size)
            continue
        shader = shader_override if shader_override is not None else g['shader']
        out += RECORD.pack(g['height'], g['top'], g['bottom'], g['pitch'], g['xSkip'], g['imageWidth'],
                           g['imageHeight'], g['s'], g['t'], g['s2'], g['t2'], 0, shader)
    return bytes(out + struct.pack('<f', scale))


def read_font(path):
    """The records of a glyph file as the engine reads them: {char: dict}, glyph scale."""
    with open(path, 'rb') as f:
        data = f.read()
    names = ('height', 'top', 'bottom', 'pitch', 'xSkip', 'imageWidth', 'imageHeight', 's', 't', 's2', 't2')
    glyphs = {}
    for c in range(256):
        v = RECORD.unpack_from(data, c * RECORD.size)
        glyphs[c] = dict(zip(names, v[:11]))
    return glyphs, struct.unpack_from('<f', data, 256 * RECORD.size)[0]


def draw_pages(font, size, pages, outdir):
    for n, page in enumerate(pages):
        cmd = ['convert', '-size', '%dx%d' % (PAGE, PAGE), 'xc:none', '-fill', 'white', '-font', font,
               '-pointsize', str(size)]
        for ch, x, base in page:
            if ch != ' ':
                cmd += ['-annotate', '+%d+%d' % (x, base), annotate_text(ch)]
        # Raw pixels, top row first, in a Targa written here: its header says where rows start.
        cmd += ['-depth', '8', 'rgba:-']
        rgba = subprocess.run(cmd, check=True, capture_output=True).stdout
        bgra = bytearray(len(rgba))
        bgra[0::4], bgra[1::4], bgra[2::4], bgra[3::4] = rgba[2::4], rgba[1::4], rgba[0::4], rgba[3::4]
        header = struct.pack('<BBBHHBHHHHBB', 0, 0, 2, 0, 0, 0, 0, 0, PAGE, PAGE, 32, 0x28)
        with open(os.path.join(outdir, 'fontImage_%d_%d.tga' % (n, size)), 'wb') as f:
            f.write(header + bytes(bgra))


def main():
    ap = argparse.ArgumentParser(description='Writes a test bitmap font family.')
    ap.add_argument('basedir')
    ap.add_argument('--lang', default='english')
    ap.add_argument('--font', default=DEFAULT_FONT)
    ap.add_argument('--bad', choices=('short', 'noterm', 'nolarge', 'huge'))
    args = ap.parse_args()
    family = 'fonts/' + args.lang
    outdir = os.path.join(args.basedir, family)
    os.makedirs(outdir, exist_ok=True)
    os.makedirs(os.path.join(args.basedir, 'materials'), exist_ok=True)
    materials = []
    for size in SIZES:
        glyphs, pages = layout(args.font, size, args.lang)
        draw_pages(args.font, size, pages, outdir)
        for n in range(len(pages)):
            name = '%s/fontImage_%d_%d' % (family, n, size)
            materials.append('%s { { blend blend colored map %s.tga } }' % (name, name))
        override = None
        if args.bad == 'noterm':
            override = b'x' * 32
        if args.bad == 'huge':
            for g in glyphs.values():
                g.update(height=2 ** 31 - 1, top=-2 ** 31, xSkip=2 ** 31 - 1, imageWidth=-5,
                         s=float('nan'), t2=float('inf'))
        data = pack(glyphs, glyph_scale(size), override)
        if args.bad == 'short' and size == 12:
            data = data[:20000]
        path = os.path.join(outdir, 'fontImage_%d.dat' % size)
        if args.bad in ('noterm', 'nolarge') and size == 48:
            if os.path.exists(path):
                os.remove(path)
            continue
        with open(path, 'wb') as f:
            f.write(data)
    with open(os.path.join(args.basedir, 'materials', 'fonts_%s.mtr' % args.lang), 'w') as f:
        f.write('// Font pages written by make-test-font.py\n' + '\n'.join(materials) + '\n')


if __name__ == '__main__':
    main()
