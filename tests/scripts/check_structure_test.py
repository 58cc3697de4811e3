#!/usr/bin/env python3
"""The structure check against small configured CMake trees, one fault each, and the real tree.

usage: check_structure_test.py SOURCE_DIR BUILD_DIR
"""

import os
import subprocess
import sys
import tempfile
import textwrap
import unittest

SOURCE_ROOT = BUILD_DIR = None

# A tree that passes: the core, the platform over it, the framework over both, a subsystem
# and a program. Each case below changes it in one place.
CLEAN = {
    "CMakeLists.txt": """
        cmake_minimum_required(VERSION 3.20)
        project(fixture CXX)
        add_subdirectory(zxlib)
        add_subdirectory(sys)
        add_subdirectory(framework)
        add_subdirectory(renderer)
        add_executable(prog main.cpp)
        target_link_libraries(prog PRIVATE renderer_lib)
        """,
    "zxlib/CMakeLists.txt": "add_library(core STATIC core.cpp)\n",
    "sys/CMakeLists.txt": "add_library(platform STATIC platform.cpp)\ntarget_link_libraries(platform PUBLIC core)\n",
    "framework/CMakeLists.txt": "add_library(frame STATIC frame.cpp)\ntarget_link_libraries(frame PUBLIC platform)\n",
    "renderer/CMakeLists.txt": "add_library(renderer_lib STATIC r.cpp)\ntarget_link_libraries(renderer_lib PUBLIC frame)\n"
                               "add_library(leaf STATIC r.cpp)\n",
    "main.cpp": '#include "renderer/RenderLocal.h"\nint main() { return 0; }\n',
    "zxlib/core.cpp": "",
    "sys/platform.cpp": '#include "framework/Common.h"\n#include "sys/SysLocal.h"\n',
    "framework/frame.cpp": '#include "framework/StandIns.h"\n#include "renderer/RenderSystem.h"\n',
    "renderer/r.cpp": '#include "framework/StandIns.h"\n#include "framework/CommonLocal.h"\n',
}

CASES = [
    # name, files changed, what the report must name (empty: passes)
    ("clean", {}, []),
    ("cycle", {"zxlib/CMakeLists.txt": "add_library(core STATIC core.cpp)\ntarget_link_libraries(core PUBLIC frame)\n"},
     ["libraries link in a circle:", "core (zxlib/) links frame of a higher layer"]),
    ("upward link", {"sys/CMakeLists.txt": "add_library(platform STATIC platform.cpp)\n"
                                           "target_link_libraries(platform PUBLIC core leaf)\n"},
     ["platform (sys/) links leaf of a higher layer (renderer/)"]),
    ("doubled library", {"CMakeLists.txt@append": "add_executable(twice main.cpp)\n"
                                                 "target_link_libraries(twice PRIVATE core frame core)\n"},
     ["twice: links zxlib/libcore.a twice"]),
    ("forbidden options", {"renderer/CMakeLists.txt@append":
                           'set_property(TARGET renderer_lib PROPERTY LINK_INTERFACE_MULTIPLICITY 3)\n'
                           'target_link_options(renderer_lib INTERFACE "LINKER:--undefined=x")\n'
                           'target_link_options(leaf INTERFACE -Wl,--whole-archive)\n'},
     ["renderer/CMakeLists.txt:4: LINK_INTERFACE_MULTIPLICITY", "renderer/CMakeLists.txt:5: an --undefined= option",
      "renderer/CMakeLists.txt:6: a whole-archive option"]),
    ("private header from below", {"sys/platform.cpp": '#include "framework/CommonLocal.h"\n'},
     ["sys/platform.cpp:1: includes framework/CommonLocal.h, another folder's private header"]),
    ("private header of another subsystem", {"renderer/r.cpp": '\n#include "cm/CollisionModel_local.h"\n'},
     ["renderer/r.cpp:2: includes cm/CollisionModel_local.h, another folder's private header"]),
    ("stand-in header from below", {"zxlib/core.cpp": '#include "framework/StandIns.h"\n'},
     ["zxlib/core.cpp:1: includes the stand-in header framework/StandIns.h of a higher layer"]),
    # the navigation compiler alone builds the navigation file's implementation
    ("navigation compiler on the file's private header",
     {"tools/compilers/aas/build.cpp": '#include "aas/AASFileLocal.h"\n'}, []),
    ("that allowance elsewhere",
     {"tools/compilers/aas/sub/b.cpp": '#include "aas/AASFileLocal.h"\n',
      "tools/dmap/d.cpp": '#include "aas/AASFileLocal.h"\n',
      "renderer/r.cpp": '#include "aas/AASFileLocal.h"\n',
      "tools/compilers/aas/build.cpp": '#include "cm/CollisionModel_local.h"\n'},
     ["tools/compilers/aas/sub/b.cpp:1: includes aas/AASFileLocal.h, another folder's private header",
      "tools/dmap/d.cpp:1: includes aas/AASFileLocal.h, another folder's private header",
      "renderer/r.cpp:1: includes aas/AASFileLocal.h, another folder's private header",
      "tools/compilers/aas/build.cpp:1: includes cm/CollisionModel_local.h, another folder's private header"]),
]


def write_tree(root, changes):
    files = dict(CLEAN)
    for name, text in changes.items():
        if name.endswith("@append"):
            name = name[:-len("@append")]
            files[name] = textwrap.dedent(files[name]) + text
        else:
            files[name] = text
    for name, text in files.items():
        path = os.path.join(root, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write(textwrap.dedent(text))


def run_check(source, build):
    return subprocess.run([sys.executable, os.path.join(SOURCE_ROOT, "scripts", "check-structure.py"), source, build],
                          capture_output=True, text=True)


class StructureCheckTest(unittest.TestCase):
    def test_each_fault_is_named_and_the_clean_tree_passes(self):
        for name, changes, expected in CASES:
            with self.subTest(name), tempfile.TemporaryDirectory() as tmp:
                source, build = os.path.join(tmp, "src"), os.path.join(tmp, "build")
                write_tree(source, changes)
                subprocess.run(["cmake", "-G", "Ninja", "-S", source, "-B", build], check=True,
                               capture_output=True)
                result = run_check(source, build)
                if not expected:
                    self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
                    continue
                self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
                for text in expected:
                    self.assertIn(text, result.stdout)

    def test_the_real_tree_passes(self):
        result = run_check(SOURCE_ROOT, BUILD_DIR)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)


if __name__ == "__main__":
    SOURCE_ROOT, BUILD_DIR = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    unittest.main(argv=sys.argv[:1])
