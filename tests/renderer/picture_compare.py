"""What the picture tests share: running the engine's and the reference's programs, and
ImageMagick's pixel comparison of their two 640 x 480 captures."""
import os
import shutil
import subprocess


def run(args, env, timeout):
    """True when the program ended with 0; else its output is printed."""
    result = subprocess.run(args, env=env, capture_output=True, text=True, timeout=timeout)
    if result.returncode != 0:
        print(' '.join(args), 'failed with', result.returncode)
        print(result.stdout, result.stderr)
    return result.returncode == 0


def same_pictures(engine_out, reference_out, fuzz=None, keep_variable=None):
    """True when compare finds no differing pixel; with keep_variable naming a set
    environment variable, both pictures are copied to its folder when they differ."""
    if not os.path.exists(engine_out):
        print('the engine wrote no picture')
        return False
    size = subprocess.run(['identify', '-format', '%w %h', engine_out], capture_output=True, text=True)
    if size.stdout.strip() != '640 480':
        print('engine capture is', size.stdout, size.stderr)
        return False
    metric = ['compare', '-metric', 'AE'] + (['-fuzz', fuzz] if fuzz else [])
    cmp = subprocess.run(metric + [engine_out, reference_out, 'null:'], capture_output=True, text=True)
    differing = cmp.stderr.strip()
    print('differing pixels:', differing)
    if differing == '0':
        return True
    keep = os.environ.get(keep_variable) if keep_variable else None
    if keep:
        os.makedirs(keep, exist_ok=True)
        shutil.copy(engine_out, keep)
        shutil.copy(reference_out, keep)
    return False
