"""Shared pieces of the tests that start the programs: the command line given by CTest,
running a program as an unprivileged user, and scratch folders that user may write."""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

ARGS = None


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    for name in ("--norv", "--norvded", "--child", "--as-user", "--source-root"):
        parser.add_argument(name, required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


def user_command(cmd, env=None, unset=()):
    """cmd run through tests/support/as-user (unprivileged when the tests run as root), with
    the given variables set over its environment and the named ones removed."""
    wrapped = [ARGS.as_user, "env"]
    for name in unset:
        wrapped += ["-u", name]
    wrapped += ["%s=%s" % kv for kv in (env or {}).items()]
    return wrapped + list(cmd)


def run_as_user(cmd, env=None, unset=(), stdin_text=None, cwd=None, timeout=120):
    return subprocess.run(user_command(cmd, env, unset), input=stdin_text, capture_output=True,
                          text=True, timeout=timeout, cwd=cwd)


class ScratchFolder:
    """A temporary folder the test user can write to; removed afterwards."""

    def __enter__(self):
        self.path = tempfile.mkdtemp(prefix="norv-programs-")
        os.chmod(self.path, 0o777)
        return self.path

    def __exit__(self, *exc):
        shutil.rmtree(self.path, ignore_errors=True)
