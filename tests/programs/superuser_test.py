"""Both programs refuse to run as the superuser, before doing anything else."""

import os
import subprocess
import unittest

import programs_support as support
from programs_support import ScratchFolder

REFUSAL = ("Vesk 3 shouldn't be run as root! Backing out to save your ass. If\n"
           "you really know what you're doing, edit sys/linux/main.cpp and remove\n"
           "this check. But don't complain if it breaks something afterwards!:)\n")


def as_superuser(cmd):
    """cmd run with user id 0: directly as root, else in a user namespace; None when
    neither is possible here."""
    if os.getuid() == 0:
        return list(cmd)
    try:
        if subprocess.run(["unshare", "-r", "true"], capture_output=True).returncode == 0:
            return ["unshare", "-r"] + list(cmd)
    except OSError:
        pass
    return None


class SuperuserTest(unittest.TestCase):
    def test_both_programs_refuse(self):
        # An ordinary user where user namespaces are not allowed (a chroot, some
        # containers) cannot be user id 0 at all.
        if as_superuser(["true"]) is None:
            self.skipTest("neither root nor a user namespace here")
        for program in (support.ARGS.norv, support.ARGS.norvded):
            with self.subTest(program=os.path.basename(program)), ScratchFolder() as data:
                cmd = as_superuser([program])
                env = dict(os.environ, XDG_DATA_HOME=data)
                result = subprocess.run(cmd, capture_output=True, text=True, env=env, timeout=60)
                self.assertEqual(result.returncode, 1)
                self.assertEqual(result.stdout, REFUSAL)
                # Refused before the paths and the log: the save folder was never made.
                self.assertEqual(os.listdir(data), [])


if __name__ == "__main__":
    support.main()
