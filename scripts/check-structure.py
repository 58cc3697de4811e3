#!/usr/bin/env python3
"""Checks that the libraries point one way.

Reads the include lines of the source tree, its CMake files, and the link graph and link
lines of a configured build (CMake's --graphviz output and build.ninja), and fails, naming the
file or target, on:
  - a cycle among the project's libraries, or a library linking one of a higher layer;
  - a library named twice on one link line;
  - LINK_INTERFACE_MULTIPLICITY, --undefined= or whole-archive options in a CMake file;
  - an include of another folder's *Local.h (or *_local.h) from code of the same or a lower
    layer (but for the few folders ALLOWED_LOCAL_INCLUDES names), or of a stand-in header
    from code of a lower layer.
Layers, by top folder: zxlib < sys < framework < the subsystems (renderer, cm, sound, gui, ui, aas,
and tools/: norv_dmap, the map compiler, over the renderer and the collision model) < programs
(game, tests, fuzz, bench), which may include and link anything.

usage: check-structure.py SOURCE_DIR BUILD_DIR
"""

import collections
import os
import re
import subprocess
import sys
import tempfile

LAYERS = {"zxlib": 0, "sys": 1, "framework": 2,
          "renderer": 3, "cm": 3, "sound": 3, "gui": 3, "ui": 3, "aas": 3, "tools": 3}
PROGRAM_LAYER = 4  # everything else: game/, tests/, fuzz/, bench/, the top folder
SOURCE_SUFFIXES = (".c", ".cc", ".cpp", ".h", ".hpp")
SKIP_DIRS = {"build", ".git", "Testing"}
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
FORBIDDEN_OPTIONS = [
    (re.compile(r"LINK_INTERFACE_MULTIPLICITY"), "LINK_INTERFACE_MULTIPLICITY"),
    (re.compile(r"--undefined\b|-Wl,-u\b|LINKER:-u\b"), "an --undefined= option"),
    (re.compile(r"whole-archive|WHOLE_ARCHIVE|-force_load"), "a whole-archive option"),
]
# (folder, private header) pairs a folder may include although both lie in one layer, each
# for a library built directly on the header's own:
# - the navigation compiler (norv_aas_compiler, linking norv_aas) makes and fills the file's
#   implementation class, which no reader of the file needs to see.
# - the bump-map bakers (norv_renderbump, linking norv_renderer) draw their progress with the
#   back end's 2D state and derive face planes and bounds of the renderer's triangle surfaces.
ALLOWED_LOCAL_INCLUDES = {("tools/compilers/aas", "aas/AASFileLocal.h"),
                          ("tools/compilers/renderbump", "renderer/RenderLocal.h")}
LIBRARY_SHAPES = {"octagon", "doubleoctagon", "tripleoctagon", "pentagon", "hexagon"}


def layer_of(path):
    top = path.split("/", 1)[0] if "/" in path else ""
    return LAYERS.get(top, PROGRAM_LAYER), top


def is_local_header(name):
    base = os.path.basename(name)
    return base.endswith("Local.h") or base.endswith("_local.h")


def is_stand_in_header(name):
    return "standin" in os.path.basename(name).lower()


def walk(source):
    for root, dirs, files in os.walk(source):
        dirs[:] = sorted(d for d in dirs if d not in SKIP_DIRS and not d.startswith("build"))
        for f in sorted(files):
            yield os.path.relpath(os.path.join(root, f), source)


def check_includes(source, problems):
    for rel in walk(source):
        if not rel.endswith(SOURCE_SUFFIXES):
            continue
        layer, folder = layer_of(rel)
        if layer == PROGRAM_LAYER:
            continue
        with open(os.path.join(source, rel), encoding="utf-8", errors="replace") as f:
            for number, line in enumerate(f, 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                header = m.group(1)
                header_layer, header_folder = layer_of(header)
                if header_folder == folder or "/" not in header:
                    continue
                if (is_local_header(header) and layer <= header_layer
                        and (os.path.dirname(rel), header) not in ALLOWED_LOCAL_INCLUDES):
                    problems.append("%s:%d: includes %s, another folder's private header"
                                    % (rel, number, header))
                elif is_stand_in_header(header) and layer < header_layer:
                    problems.append("%s:%d: includes the stand-in header %s of a higher layer"
                                    % (rel, number, header))


def cmake_files(source):
    for rel in walk(source):
        if os.path.basename(rel) == "CMakeLists.txt" or rel.endswith(".cmake"):
            yield rel


def check_cmake_options(source, problems):
    for rel in cmake_files(source):
        with open(os.path.join(source, rel), encoding="utf-8", errors="replace") as f:
            for number, line in enumerate(f, 1):
                code = line.split("#", 1)[0]
                for pattern, what in FORBIDDEN_OPTIONS:
                    if pattern.search(code):
                        problems.append("%s:%d: %s" % (rel, number, what))


def project_libraries(source):
    """Library target name -> folder of the CMake file that adds it (imported ones left out)."""
    libraries = {}
    add = re.compile(r"add_library\(\s*([A-Za-z0-9_${}.-]+)([^)]*)")
    loop = re.compile(r'foreach\(\s*variant\s+((?:"[^"]*"\s*)+)\)')
    for rel in cmake_files(source):
        with open(os.path.join(source, rel), encoding="utf-8", errors="replace") as f:
            text = f.read()
        variants = [""]
        m = loop.search(text)
        if m:
            variants = re.findall(r'"([^"]*)"', m.group(1))
        for m in add.finditer(text):
            if "IMPORTED" in m.group(2):
                continue
            for v in variants:
                name = m.group(1).replace("${variant}", v)
                if "$" not in name:
                    libraries[name] = os.path.dirname(rel)
    return libraries


def read_graph(build):
    """Edges (from, to) among targets, from CMake's graphviz output of the build tree."""
    with tempfile.TemporaryDirectory() as tmp:
        dot = os.path.join(tmp, "graph.dot")
        subprocess.run(["cmake", "--graphviz=" + dot, build], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        with open(dot, encoding="utf-8") as f:
            text = f.read()
    names, shapes = {}, {}
    for m in re.finditer(r'"(node\d+)" \[ label = "([^"]+)", shape = (\w+)', text):
        names[m.group(1)] = m.group(2)
        shapes[m.group(2)] = m.group(3)
    edges = [(names[a], names[b]) for a, b in re.findall(r'"(node\d+)" -> "(node\d+)"', text)
             if a in names and b in names]
    return edges, shapes


def find_cycle(graph):
    state, stack = {}, []

    def visit(node):
        state[node] = 1
        stack.append(node)
        for nxt in sorted(graph.get(node, ())):
            if state.get(nxt) == 1:
                return stack[stack.index(nxt):] + [nxt]
            if nxt not in state:
                found = visit(nxt)
                if found:
                    return found
        stack.pop()
        state[node] = 2
        return None

    for node in sorted(graph):
        if node not in state:
            found = visit(node)
            if found:
                return found
    return None


def check_graph(source, build, problems):
    libraries = project_libraries(source)
    edges, shapes = read_graph(build)
    graph = collections.defaultdict(set)
    for a, b in edges:
        if a in libraries and shapes.get(a) in LIBRARY_SHAPES:
            graph[a]
            if b in libraries:
                graph[a].add(b)
    cycle = find_cycle(graph)
    if cycle:
        problems.append("libraries link in a circle: " + " -> ".join(cycle))
    for a in sorted(graph):
        for b in sorted(graph[a]):
            la, lb = layer_of(libraries[a] + "/")[0], layer_of(libraries[b] + "/")[0]
            if libraries[a] and libraries[b] and la < lb <= 3:
                problems.append("library %s (%s/) links %s of a higher layer (%s/)"
                                % (a, libraries[a], b, libraries[b]))
    return graph


def check_link_lines(build, problems):
    ninja = os.path.join(build, "build.ninja")
    target = None
    with open(ninja, encoding="utf-8", errors="replace") as f:
        for line in f:
            if line.startswith("build "):
                target = line[6:].split(":", 1)[0].split()[0] if ":" in line else None
            elif line.startswith("  LINK_LIBRARIES = ") and target:
                tokens = line.split("=", 1)[1].split()
                libs = [t for t in tokens if t.endswith((".a", ".so")) or t.startswith("-l")
                        or re.search(r"\.so\.\d", t)]
                doubled = sorted(t for t, n in collections.Counter(libs).items() if n > 1)
                for t in doubled:
                    problems.append("%s: links %s twice" % (target, t))


def main(argv):
    if len(argv) != 3:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    source, build = os.path.abspath(argv[1]), os.path.abspath(argv[2])
    problems = []
    check_includes(source, problems)
    check_cmake_options(source, problems)
    graph = check_graph(source, build, problems)
    check_link_lines(build, problems)
    if problems:
        for p in problems:
            print("structure: " + p)
        print("structure: %d problem(s)" % len(problems))
        return 1
    # The link graph, lowest layer first: each library and the project libraries it links.
    libraries = project_libraries(source)
    order = sorted(graph, key=lambda n: (layer_of(libraries[n] + "/")[0], n))
    for name in order:
        # The shared compile settings (cmake/) are left out: every library links them.
        linked = sorted(b for b in graph[name] if libraries[b] != "cmake")
        print("  %s: %s" % (name, " ".join(linked) or "-"))
    print("structure: %d libraries, one way, no doubled link lines" % len(graph))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
