#!/usr/bin/env python3
"""A view image test: the textures of make_view_textures.py and one scene file, drawn as a
3D view by the engine's back end and by the bare OpenGL reference program, each on its own
private Xvfb; ImageMagick's compare (fuzz 1%) must find no differing pixel.

  view_image_test.py --engine PROG --reference PROG --with-xvfb SCRIPT --scene FILE

With NORV_VIEW_KEEP set to a folder, both pictures are copied there when they differ."""
import argparse
import os
import sys
import tempfile

from picture_compare import run, same_pictures

HERE = os.path.dirname(os.path.abspath(__file__))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--engine', required=True)
    parser.add_argument('--reference', required=True)
    parser.add_argument('--with-xvfb', required=True)
    parser.add_argument('--scene', required=True)
    args = parser.parse_args()
    with tempfile.TemporaryDirectory() as tmp:
        textures = os.path.join(tmp, 'textures')
        writer = os.path.join(HERE, 'fixtures', 'view', 'make_view_textures.py')
        if not run([sys.executable, writer, textures], os.environ, 60):
            return 1
        engine_out = os.path.join(tmp, 'engine.tga')
        reference_out = os.path.join(tmp, 'reference.tga')
        env = dict(os.environ, NORV_VIEW_SCENE=args.scene, NORV_VIEW_TEXTURES=textures, NORV_VIEW_OUT=engine_out,
                   ASAN_OPTIONS='detect_leaks=0:abort_on_error=1')
        if not run([args.with_xvfb, args.engine, '--gtest_filter=ViewPictureTest.DrawsTheScene'], env, 240):
            return 1
        if not run([args.with_xvfb, args.reference, args.scene, textures, reference_out], env, 120):
            return 1
        if not same_pictures(engine_out, reference_out, fuzz='1%', keep_variable='NORV_VIEW_KEEP'):
            return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())
