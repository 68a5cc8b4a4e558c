#!/usr/bin/env python3
"""Checks that the code's layers run one way.

Every code file sits in one layer (LAYERS, bottom first). A file may include
the project's files of its own layer and of the layers below it; a library
may link the libraries of its own layer and below. Anything that reaches a
higher layer is reported with the file and the include (or the CMakeLists.txt
and the library), and the check fails. So does a code file that no layer
names, in one of the code roots or in any other folder whose code a library
of the build compiles: the folders tests/, bench/ and fuzz/ only are
consumers, outside the layers.

An include is resolved as the compiler resolves it: the quoted form in the
including file's folder first, then both forms along the include paths of the
build's targets; a file that resolves outside the project (a system header)
is none of the check's business. Every file such an include reaches in the
code roots is read too, whatever its suffix.

The links and the targets come from a configured build tree, as CMake itself
evaluated them (variables, generator expressions, any CMakeLists.txt,
arguments in any order): the direct links from its --graphviz output, the
targets' sources, include paths and the place of each link from its file
API. A target's layer is the highest of its sources' layers (the layer of
its folder when it has no sources); a target defined under a consumer folder
is a consumer. A link through a library of no layer counts as a link to
what that library links.

The engine's libraries (ENGINE_LIBRARIES) and their test programs
(ENGINE_TESTS) must not pull a mixing, GUI, source or host library into a
program even through their dependencies: the whole link closure of each is
checked too, and a library above the engine
layer in it fails the check (named with the chain of links that reaches it).

Usage: scripts/layers.py [--root DIR] [--build DIR] [--list] [--closure TARGET ...]
       scripts/layers.py --ask DIR
  --build    the build tree to read (default: build/layers under the root,
             configured here when needed). A tree whose replies are older
             than its last configure, or than a CMakeLists.txt or .cmake
             file, is configured again.
  --ask      prepares DIR for a configure that answers the check and prints
             the extra cmake arguments, so a script that configures the tree
             anyway (./test.sh) pays nothing for the check's answers.
  --list     prints every upward include and link, one a line.
  --closure  prints the targets each named target links, transitively, with
             the layer of each.
"""
import argparse
import glob
import json
import os
import re
import shutil
import subprocess
import sys

# Bottom first (the picture in README.md). A path belongs to the layer of
# its longest matching prefix.
LAYERS = [
    ("plat", ["plat/"]),
    # The clocks and the control requests are header-only state that every
    # layer reads; they sit with the base although they live in core/startup.
    # The pack writer is the twin of the pack reader in core/base and needs
    # nothing above it; every layer's tests write their packs with it.
    ("base", ["core/base/", "core/config/", "core/startup/clock.h", "core/startup/control.h",
              "tools/mkpack/pack_writer."]),
    ("gfx", ["gfx/"]),
    # Deck protocol, records and command language, time, input routing,
    # displays, OSC. The mixer's state block is data only that the command
    # language, the recorder, the generators and the timeline write; it sits
    # with them although it lives in mixer/.
    ("engine", ["core/decks/", "core/script/", "core/time/", "core/input/", "core/display/", "core/osc/",
                "mixer/state.h"]),
    ("mixing", ["mixer/", "posteffects/"]),
    # The model viewer's shared colour set is data only (inline variables)
    # that the colours tool edits; it sits with the GUI although it lives in
    # sources/3d.
    ("GUI", ["gui/", "sources/3d/colours.h"]),
    ("sources", ["sources/", "scenekit/"]),
    ("host", ["core/startup/", "tools/"]),
]
# Libraries whose link closure may reach no higher than CLOSURE_CEILING, and
# the test programs of the engine, which drive their library through fakes
# bound in its service tables and so link nothing above it either (a target
# the tree does not define, such as a test in a tree without tests, is
# passed over).
ENGINE_LIBRARIES = ["lv_core_decks", "lv_core_script", "lv_core_input", "lv_core_time"]
ENGINE_TESTS = ["core_decks_test", "core_decks_concurrent_test", "core_script_test", "core_time_test",
                "core_input_test", "core_input_concurrent_test"]
CLOSURE_CEILING = "engine"
CODE_ROOTS = ["plat", "core", "gfx", "mixer", "posteffects", "gui", "sources", "scenekit", "tools"]
# They may include and link anything; nothing in a layer may use them.
CONSUMERS = ["tests", "bench", "fuzz"]
# What g++ and clang take as C or C++ source or header (and assembly run
# through the preprocessor), and the fragments that code includes.
SUFFIXES = (".c", ".cc", ".cp", ".cpp", ".cxx", ".c++", ".C", ".CPP", ".ixx", ".cppm", ".h", ".hh", ".hp",
            ".hpp", ".hxx", ".h++", ".H", ".tcc", ".inl", ".inc", ".ipp", ".tpp", ".def", ".S")
INCLUDE = re.compile(r'^\s*#\s*(?:include|include_next|import)\s*(?:"([^"]+)"|<([^>]+)>)')
DOT = "layers/links.dot"


def layer_of(path):
    best, best_len = None, -1
    for index, (_, prefixes) in enumerate(LAYERS):
        for prefix in prefixes:
            if path.startswith(prefix) and len(prefix) > best_len:
                best, best_len = index, len(prefix)
    return best


def layer_name(layer):
    return "no layer" if layer is None else LAYERS[layer][0]


def inside(path, folder):
    return os.path.commonpath([path, folder]) == folder


# ---- the configured tree ----------------------------------------------------

def ask(build):
    """Writes the file API query and the graph options; the cmake arguments."""
    query = os.path.join(build, ".cmake", "api", "v1", "query")
    os.makedirs(query, exist_ok=True)
    open(os.path.join(query, "codemodel-v2"), "a").close()
    # One graph of the whole tree is all the check reads.
    with open(os.path.join(build, "CMakeGraphVizOptions.cmake"), "w") as f:
        f.write("set(GRAPHVIZ_GENERATE_PER_TARGET FALSE)\nset(GRAPHVIZ_GENERATE_DEPENDERS FALSE)\n")
    os.makedirs(os.path.join(build, os.path.dirname(DOT)), exist_ok=True)
    return ["--graphviz=" + os.path.join(build, DOT)]


def reply_index(build):
    found = sorted(glob.glob(os.path.join(build, ".cmake", "api", "v1", "reply", "index-*.json")))
    return found[-1] if found else None


def newest_cmake_file(root, build):
    newest = 0.0
    for folder, dirs, files in os.walk(root):
        dirs[:] = [d for d in dirs if not d.startswith(".") and not d.startswith("build")
                   and not inside(os.path.join(folder, d), build)]
        for name in files:
            if name == "CMakeLists.txt" or name.endswith(".cmake"):
                newest = max(newest, os.path.getmtime(os.path.join(folder, name)))
    return newest


def answered(root, build):
    """Whether the tree's last configure wrote both answers and nothing changed since."""
    index, dot = reply_index(build), os.path.join(build, DOT)
    if not index or not os.path.exists(dot):
        return False
    # The graph and the reply come from one cmake run.
    if abs(os.path.getmtime(index) - os.path.getmtime(dot)) > 60:
        return False
    return os.path.getmtime(index) >= newest_cmake_file(root, build)


def configure(root, build):
    args = ["cmake", "-S", root, "-B", build] + ask(build)
    if not os.path.exists(os.path.join(build, "CMakeCache.txt")) and shutil.which("ninja"):
        args += ["-G", "Ninja"]
    run = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if run.returncode != 0:
        sys.stdout.write(run.stdout)
        raise SystemExit(f"layer check: configuring {build} failed")


def read_graph(build):
    """({target: shape}, direct edges between target names) of the --graphviz output."""
    shapes, names, edges = {}, {}, []
    with open(os.path.join(build, DOT)) as f:
        for line in f:
            m = re.match(r'\s*"(node\d+)" \[ label = "([^"]*)", shape = (\w+)', line)
            if m:
                names[m.group(1)] = m.group(2)
                shapes[m.group(2)] = m.group(3)
                continue
            m = re.match(r'\s*"(node\d+)" -> "(node\d+)"', line)
            if m:
                edges.append((m.group(1), m.group(2)))
    return shapes, [(names[a], names[b]) for a, b in edges]


class Tree:
    """What the check needs of a configured tree."""

    def __init__(self, root, build):
        self.root, self.build = root, build
        reply = os.path.dirname(reply_index(build))
        with open(reply_index(build)) as f:
            index = json.load(f)
        with open(os.path.join(reply, index["reply"]["codemodel-v2"]["jsonFile"])) as f:
            config = json.load(f)["configurations"][0]
        self.targets = {}        # name -> {"type", "sources", "folder", "defined", "deps": {name: where}}
        self.include_dirs = []   # project folders on the include path, in the order met
        system_dirs = []
        ids = {}
        raw = []
        for entry in config["targets"]:
            with open(os.path.join(reply, entry["jsonFile"])) as f:
                target = json.load(f)
            ids[target["id"]] = target["name"]
            raw.append(target)
        for target in raw:
            sources = []
            for source in target.get("sources", []):
                path = self.project_path(source["path"])
                if path:
                    sources.append(path)
            for group in target.get("compileGroups", []):
                for include in group.get("includes", []):
                    path = os.path.normpath(os.path.join(root, include["path"]))
                    if self.project_path(path) is None and path != root:
                        continue
                    listed = system_dirs if include.get("isSystem") else self.include_dirs
                    if path not in self.include_dirs and path not in system_dirs:
                        listed.append(path)
            deps = {}
            for dep in target.get("dependencies", []):
                deps[ids[dep["id"]]] = self.frame(target, dep.get("backtrace"))
            self.targets[target["name"]] = {
                "type": target["type"], "sources": sources, "deps": deps,
                "folder": os.path.relpath(os.path.normpath(os.path.join(root, target["paths"]["source"])), root),
                "defined": self.frame(target, target.get("backtrace")),
            }
        self.include_dirs += system_dirs
        # The graph also draws what a target waits for without linking: a
        # program that makes its sources (an executable) or a custom target.
        # Imported targets and libraries of the file API's silence (an
        # interface library without sources) stay in it, of no layer.
        shapes, edges = read_graph(build)
        self.links = {name: [] for name in set(shapes) | set(self.targets)}
        for low, high in edges:
            if shapes[high] not in ("egg", "box"):
                self.links[low].append(high)

    def project_path(self, path):
        """The path relative to the root for a file of the project, else None."""
        path = os.path.normpath(os.path.join(self.root, path))
        if not inside(path, self.root) or inside(path, self.build) or path == self.root:
            return None
        return os.path.relpath(path, self.root)

    def frame(self, target, backtrace):
        """'file:line' of the innermost CMakeLists.txt frame of a backtrace."""
        graph = target.get("backtraceGraph", {})
        while backtrace is not None:
            node = graph["nodes"][backtrace]
            path = graph["files"][node["file"]]
            if os.path.basename(path) == "CMakeLists.txt":
                return f"{os.path.relpath(os.path.join(self.root, path), self.root)}:{node.get('line', 0)}"
            backtrace = node.get("parent")
        return None

    def consumer(self, name):
        return name in self.targets and self.targets[name]["folder"].split("/")[0] in CONSUMERS

    def layer(self, name):
        if name not in self.targets or self.consumer(name):
            return None
        target = self.targets[name]
        layers = [layer_of(path) for path in target["sources"]]
        if not layers:
            return layer_of(target["folder"] + "/")
        if None in layers:
            return None  # its sources fail the check themselves
        return max(layers)

    def library_roots(self):
        """Root folders (or '' for the root itself) holding files a library compiles."""
        roots = set()
        for target in self.targets.values():
            if not target["type"].endswith("_LIBRARY"):
                continue
            for path in target["sources"]:
                roots.add(path.split("/")[0] if "/" in path else "")
        return roots

    def layered_links(self, name):
        """Each layered target name links, directly or through targets of no layer: target -> via."""
        reached, queue = {}, [(dep, dep) for dep in self.links[name]]
        seen = {name}
        while queue:
            dep, via = queue.pop(0)
            if dep in seen:
                continue
            seen.add(dep)
            if self.layer(dep) is None:
                queue += [(d, via) for d in self.links[dep]]
            else:
                reached.setdefault(dep, via)
        return reached


def load_tree(root, build):
    if not answered(root, build):
        configure(root, build)
    return Tree(root, build)


# ---- includes ---------------------------------------------------------------

def resolve(tree, path, name, quoted):
    """The project file an include names, None for one outside the project (or not found)."""
    folders = ([os.path.join(tree.root, os.path.dirname(path))] if quoted else []) + tree.include_dirs
    for folder in folders:
        candidate = os.path.normpath(os.path.join(folder, name))
        if os.path.isfile(candidate):
            return tree.project_path(candidate)
    return None


def code_files(tree):
    """Every code file of the code roots and of the other folders whose code a library compiles."""
    roots = set(CODE_ROOTS) | (tree.library_roots() - set(CONSUMERS))
    files = set()
    for top in roots:
        if top == "":
            continue
        for folder, dirs, names in os.walk(os.path.join(tree.root, top)):
            dirs[:] = [d for d in dirs if not inside(os.path.join(folder, d), tree.build)]
            for name in names:
                if name.endswith(SUFFIXES):
                    files.add(os.path.relpath(os.path.join(folder, name), tree.root))
    for target in tree.targets.values():
        if target["type"].endswith("_LIBRARY"):
            files.update(path for path in target["sources"] if path.split("/")[0] not in CONSUMERS)
    return files


def scan(tree):
    """(upward includes, files of no layer)."""
    upward, orphans = [], []
    queue = sorted(code_files(tree))
    seen = set(queue)
    while queue:
        path = queue.pop(0)
        own = layer_of(path)
        if own is None:
            orphans.append(path)
        try:
            with open(os.path.join(tree.root, path), errors="replace") as f:
                lines = list(f)
        except OSError:
            continue
        for number, line in enumerate(lines, 1):
            m = INCLUDE.match(line)
            if not m:
                continue
            target = resolve(tree, path, m.group(1) or m.group(2), m.group(1) is not None)
            if target is None:
                continue
            if target.split("/")[0] not in CONSUMERS and target not in seen:
                seen.add(target)
                queue.append(target)
            other = layer_of(target)
            if own is not None and other is not None and other > own:
                upward.append((f"include {path} {target}", f"{path}:{number}", own, other))
    return upward, sorted(orphans)


# ---- links ------------------------------------------------------------------

def upward_links(tree):
    found = []
    for name in sorted(tree.targets):
        own = tree.layer(name)
        if own is None or tree.consumer(name):
            continue
        for dep, via in sorted(tree.layered_links(name).items()):
            other = tree.layer(dep)
            if other > own:
                # Inside a ring of libraries CMake moves the build orders
                # about, and the file API may not give the link's own place.
                where = tree.targets[name]["deps"].get(via) or tree.targets[name]["defined"]
                found.append((f"link {name} {dep}", where or "CMakeLists.txt", own, other))
    return found


def closure(tree, start):
    """Every target start links, transitively: target -> the chain of links from start."""
    chains = {start: [start]}
    queue = [start]
    while queue:
        lib = queue.pop(0)
        for dep in tree.links.get(lib, []):
            if dep not in chains:
                chains[dep] = chains[lib] + [dep]
                queue.append(dep)
    del chains[start]
    return chains


def closure_breaches(tree):
    """(engine library, the link that first leaves the ceiling, one chain to it, libraries it brings)."""
    ceiling = [name for name, _ in LAYERS].index(CLOSURE_CEILING)
    found = []
    for lib in ENGINE_LIBRARIES + ENGINE_TESTS:
        if lib not in tree.targets:
            continue
        exits = {}
        for dep, chain in sorted(closure(tree, lib).items()):
            layer = tree.layer(dep)
            if layer is None or layer <= ceiling:
                continue
            for index, step in enumerate(chain):
                if (tree.layer(step) or 0) > ceiling:
                    break
            edge = (chain[index - 1], step)
            exits.setdefault(edge, [chain[:index + 1], 0])[1] += 1
        for edge, (chain, count) in sorted(exits.items()):
            found.append((lib, edge, " -> ".join(chain), count))
    return found


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    parser.add_argument("--build")
    parser.add_argument("--ask", metavar="DIR")
    parser.add_argument("--list", action="store_true")
    parser.add_argument("--closure", nargs="+", metavar="TARGET")
    args = parser.parse_args()
    root = os.path.abspath(args.root)
    if args.ask:
        print(" ".join(ask(os.path.abspath(args.ask))))
        return 0
    build = os.path.abspath(args.build or os.path.join(root, "build", "layers"))
    tree = load_tree(root, build)
    if args.closure:
        for lib in args.closure:
            print(f"{lib}:")
            for dep in sorted(dep for dep in closure(tree, lib) if dep in tree.targets):
                print(f"  {dep} ({layer_name(tree.layer(dep))})")
        return 0
    includes, orphans = scan(tree)
    found = includes + upward_links(tree)
    if args.list:
        for key in sorted({key for key, _, _, _ in found}):
            print(key)
        return 0
    for path in orphans:
        print(f"{path}: a code file that no layer names")
    for key, where, own, other in found:
        what = key.split(" ", 1)[0]
        target = key.split()[-1]
        print(f"{where}: {what} of {target} reaches up from '{layer_name(own)}' to '{layer_name(other)}'")
    breaches = closure_breaches(tree)
    for lib, (low, high), chain, count in breaches:
        print(f"{lib} reaches above '{CLOSURE_CEILING}' where {low} links {high} ({chain}; {count} librar"
              f"{'y' if count == 1 else 'ies'} that way)")
    print(f"layer check: {len(found)} upward include(s) or link(s), {len(orphans)} code file(s) of no layer, "
          f"{len(breaches)} link(s) leading the engine's libraries above '{CLOSURE_CEILING}'")
    return 1 if found or orphans or breaches else 0


if __name__ == "__main__":
    sys.exit(main())
