"""The dedicated server registers the collision model's variables: "listCvars" shows the
twenty with their defaults, and the draw mask takes only the names of the contents table."""

import re
import unittest

import programs_support as support
from programs_support import ScratchFolder, run_as_user

DEFAULTS = {
    "cm_drawMask": "none", "cm_drawColor": "1 0 0 .5", "cm_drawFilled": "0", "cm_drawInternal": "1",
    "cm_drawNormals": "0", "cm_backFaceCull": "0", "cm_debugCollision": "0", "cm_testCollision": "0",
    "cm_testRotation": "1", "cm_testModel": "0", "cm_testTimes": "1000", "cm_testRandomMany": "0",
    "cm_testOrigin": "0 0 0", "cm_testReset": "0", "cm_testBox": "-16 -16 0 16 16 64",
    "cm_testBoxRotation": "0 0 0", "cm_testWalk": "1", "cm_testLength": "1024", "cm_testRadius": "64",
    "cm_testAngle": "60",
}


NAMES = ("none solid opaque water playerclip monsterclip moveableclip ikclip blood body projectile corpse "
         "rendermodel trigger aas_solid aas_obstacle flashlight_trigger forcefield aelobridge areaportal nocsg "
         "block_radiusdamage shootable deathvolume vehicleclip owner_to_owner game_portal shootablebyarrow "
         "hunterclip").split()


def run(*args):
    with ScratchFolder() as data:
        return run_as_user([support.ARGS.norvded] + list(args) + ["+quit"], env={"XDG_DATA_HOME": data}, timeout=120)


def listed(stdout):
    """name -> value of the variables a "listCvars" printed."""
    values = {}
    for line in stdout.splitlines():
        m = re.match(r'^(cm_\w+)\s+"([^"]*)"', line)
        if m:
            values[m.group(1)] = m.group(2)
    return values


class CollisionVariablesTest(unittest.TestCase):
    def test_the_twenty_variables_and_their_defaults(self):
        result = run("+listCvars", "cm_*")
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertEqual(listed(result.stdout), DEFAULTS, result.stdout)

    def test_draw_mask_takes_only_table_names(self):
        result = run("+set", "cm_drawMask", "water", "+listCvars", "cm_drawMask", "+set", "cm_drawMask", "bogus",
                     "+listCvars", "cm_drawMask")
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        values = [m.group(1) for m in re.finditer(r'cm_drawMask\s+"([^"]*)"', result.stdout)]
        self.assertEqual(values[-2], "water", result.stdout)
        # the variable system does not take a name outside the table
        self.assertNotEqual(values[-1], "bogus", result.stdout)
        self.assertIn(values[-1], NAMES)


if __name__ == "__main__":
    support.main()
