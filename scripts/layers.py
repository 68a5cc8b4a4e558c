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

An include is resolved as the compiler resolves it for each file it
compiles, from that file's own compile command (compile_commands.json): the
quoted form in the including file's folder first, then -iquote, -I, -isystem
and -idirafter in their order, the angle form from -I on; the files the
command forces in (-include, -imacros, and so a precompiled header's
cmake_pch.hxx) count as included by the compiled file, and a unity batch
counts as the files it includes. A symbolic link counts as the file it
leads to. A file that resolves outside the project (a system header) is none
of the check's business. Every file such an include reaches is read too,
whatever its suffix: a header of the consumers or a file of the build tree
that a layer's file reaches holds that layer's place, so what it includes is
checked against it; a file of the build tree that a target of a layer
compiles (configured, generated, a unity batch) holds the place of that
target's layer. A code file that no compile reaches is read with the
include paths of all the targets.

The directives are read as the compiler reads them: continued lines joined
first, then comments dropped (a marker inside a literal is none, and the
lines of a raw literal are no directives). An include that names a macro
opens every header the project's own definitions give it, whichever #if
branch holds them: a #define in any file the check reads, a -D of any
compile command, a macro defined as another one followed to its value. A
macro that the project never defines is taken for an outside library's
header (FreeType's FT_FREETYPE_H) and not followed. One whose definition
names no header (a function-like macro, a pasting, nothing) fails the
check, named by its file and line, where a layer's file holds it.
__has_include only asks whether a file exists and reads none: it is no
include.

The links and the targets come from a configured build tree, as CMake itself
evaluated them (variables, generator expressions, any CMakeLists.txt,
arguments in any order): the direct links from its --graphviz output, the
targets' sources, include paths and the place of each link from its file
API. A target's layer is the highest of its sources' layers (the layer of
its folder when it has no sources); a target defined under a consumer folder
is a consumer. A link through a library of no layer counts as a link to
what that library links. A library fails that compiles a source of a layer
above the one of the folder that defines it.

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
             the extra cmake arguments (the link graph, the compile
             commands), so a script that configures the tree anyway
             (./test.sh) pays nothing for the check's answers.
  --list     prints every upward include, link and source, one a line.
  --closure  prints the targets each named target links, transitively, with
             the layer of each.
"""
import argparse
import glob
import json
import os
import re
import shlex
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
# A line that a backslash continues: the compiler joins it to the next one
# before it looks for comments or directives (a space after the backslash
# too, as g++ and clang do with a warning).
SPLICE = re.compile(r"\\[ \t]*\r?$", re.M)
# Comments and literals, each taken where it starts leftmost, so that a
# comment's marker inside a literal, or a quote inside a comment, is neither.
LEXEMES = re.compile(r'''/\*(?s:.*?)(?:\*/|\Z)|//[^\n]*|"(?:\\.|[^"\\\n])*"'''
                     r"|'(?:\\.|[^'\\\n])*'"
                     r'''|R"([^()\\\s]{0,16})\((?s:.*?)\)\1"''')
# What may stand before the quote of a character's literal or the R of a raw
# one: a word's character there makes it a digit separator (1'000) or the
# end of a name.
LITERAL_START = re.compile(r"(?:\A|\W)(?:u8|[uUL])?\Z")
DIRECTIVE = re.compile(r"^[ \t\f\v]*#[ \t\f\v]*(include_next|include|import|define)\b(.*)$", re.M)
HEADER_NAME = re.compile(r'\s*(?:"([^"]+)"|<([^>]+)>)')
MACRO_NAME = re.compile(r"[A-Za-z_]\w*")
DEFINE = re.compile(r"\s*([A-Za-z_]\w*)(\()?(.*)", re.S)
DOT = "layers/links.dot"
COMMANDS = "compile_commands.json"


LAYER_OF = {}


def layer_of(path):
    known = LAYER_OF.get(path, -2)
    if known == -2:
        known = LAYER_OF[path] = find_layer(path)
    return known


def find_layer(path):
    best, best_len = None, -1
    for index, (_, prefixes) in enumerate(LAYERS):
        for prefix in prefixes:
            if path.startswith(prefix) and len(prefix) > best_len:
                best, best_len = index, len(prefix)
    return best


def layer_name(layer):
    return "no layer" if layer is None else LAYERS[layer][0]


def inside(path, folder):
    """Whether a path lies in a folder (both absolute and normalised)."""
    return path == folder or path.startswith(folder.rstrip(os.sep) + os.sep)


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
    return ["--graphviz=" + os.path.join(build, DOT), "-DCMAKE_EXPORT_COMPILE_COMMANDS=ON"]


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
    index, dot, commands = reply_index(build), os.path.join(build, DOT), os.path.join(build, COMMANDS)
    if not index or not os.path.exists(dot) or not os.path.exists(commands):
        return False
    # The graph, the commands and the reply come from one cmake run.
    if max(abs(os.path.getmtime(index) - os.path.getmtime(other)) for other in (dot, commands)) > 60:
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
        self.root, self.build = os.path.realpath(root), os.path.realpath(build)
        self.real = {}           # path -> the path with its symbolic links resolved
        reply = os.path.dirname(reply_index(build))
        with open(reply_index(build)) as f:
            index = json.load(f)
        with open(os.path.join(reply, index["reply"]["codemodel-v2"]["jsonFile"])) as f:
            config = json.load(f)["configurations"][0]
        # name -> {"type", "sources", "added": {source: where}, "folder", "defined", "deps": {name: where}}
        self.targets = {}
        self.built = {}          # real path of a file of the build tree -> the targets that compile it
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
            sources, added = [], {}
            for source in target.get("sources", []):
                path = self.project_path(source["path"])
                if path is None:
                    real = self.realpath(os.path.join(self.root, source["path"]))
                    if inside(real, self.build):
                        self.built.setdefault(real, []).append(target["name"])
                    continue
                sources.append(path)
                added[path] = self.frame(target, source.get("backtrace"))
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
                "type": target["type"], "sources": sources, "added": added, "deps": deps,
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

    def realpath(self, path):
        real = self.real.get(path)
        if real is None:
            real = self.real[path] = os.path.realpath(path)
        return real

    def project_path(self, path):
        """The path relative to the root for a file of the project (its links resolved), else None."""
        path = self.realpath(os.path.join(self.root, path))
        if not inside(path, self.root) or inside(path, self.build) or path == self.root:
            return None
        return path[len(self.root.rstrip(os.sep)) + 1:]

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

    def compiler(self, real):
        """(layer, name) of the lowest target of a layer that compiles a file of the build tree, or None."""
        held = sorted((self.layer(name), name) for name in self.built.get(real, ()) if self.layer(name) is not None)
        return held[0] if held else None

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
        if not os.path.exists(os.path.join(build, COMMANDS)):
            raise SystemExit(f"layer check: {build} has no {COMMANDS} (its generator writes none; Ninja's does)")
    return Tree(root, build)


# ---- includes ---------------------------------------------------------------

class Search:
    """The folders a compile looks in: for the quoted form, for the angle form."""

    def __init__(self, quoted, angled):
        self.quoted, self.angled = tuple(quoted), tuple(angled)


# Options that name a folder to search (the joined and the separate form),
# and those that force a file in before the compiled one.
SEARCH_OPTIONS = ("-iquote", "-isystem", "-idirafter", "-I")
FORCED_OPTIONS = ("-include", "-imacros")


def read_command(entry):
    """(compiled file, Search, compile's folder, forced files as named, macros it defines as [(name, value)])
    of a compile_commands.json entry."""
    directory = entry["directory"]
    args = entry.get("arguments")
    if args is None:
        command = entry["command"]
        # Most commands quote nothing, and a plain split is many times faster.
        args = shlex.split(command) if any(c in command for c in "'\"\\") else command.split()
    # clang's driver passes its front end's options through -Xclang.
    args = [arg for arg in args[1:] if arg != "-Xclang"]
    found = {option: [] for option in SEARCH_OPTIONS + FORCED_OPTIONS}
    defined = []
    index = 0
    while index < len(args):
        arg = args[index]
        index += 1
        if arg == "-include-pch":  # clang's binary header: its source is forced in by -include too
            index += 1
            continue
        if arg.startswith("-D"):
            value = arg[2:]
            if not value and index < len(args):
                value, index = args[index], index + 1
            name, _, value = value.partition("=")
            defined.append((name, value or "1"))
            continue
        for option in SEARCH_OPTIONS + FORCED_OPTIONS:
            if arg.startswith(option):
                value = arg[len(option):]
                if not value and index < len(args):
                    value, index = args[index], index + 1
                if option in FORCED_OPTIONS:
                    found[option].append(value)
                elif value and value != "-":  # "-I-" is the old split of the two forms' paths
                    found[option].append(os.path.normpath(os.path.join(directory, value)))
                break
    # The system's own folders come between -isystem and -idirafter; a
    # project folder given after them holds what no system header shadows.
    quoted = found["-iquote"] + found["-I"] + found["-isystem"] + found["-idirafter"]
    angled = found["-I"] + found["-isystem"] + found["-idirafter"]
    compiled = os.path.normpath(os.path.join(directory, entry["file"]))
    return compiled, Search(quoted, angled), directory, found["-include"] + found["-imacros"], defined


def directives(text):
    """(line, directive, the rest of its line) of each include and define that the compiler reads in a
    file: its continued lines joined, its comments dropped."""
    if "#" not in text:
        return []
    starts = None  # the first line of each joined line
    if SPLICE.search(text):
        starts, joined, first = [], [], None
        for number, line in enumerate(text.split("\n"), 1):
            first = first or number
            m = SPLICE.search(line)
            joined.append(line[:m.start()] if m else line + "\n")
            if not m:
                starts.append(first)
                first = None
        starts.append(first)
        text = "".join(joined)
    if "/" in text:
        text = uncomment(text)
    found, line, at = [], 0, 0
    for m in DIRECTIVE.finditer(text):
        line += text.count("\n", at, m.start())
        at = m.start()
        found.append((starts[line] if starts else line + 1, m.group(1), m.group(2)))
    return found


def uncomment(text):
    """The text with each comment made one space (its line breaks kept for the count) and each raw
    literal's lines emptied, as none of them is a directive."""
    out, at = [], 0
    while True:
        m = LEXEMES.search(text, at)
        if not m:
            break
        start = m.start()
        if text[start] in "'R" and not LITERAL_START.search(text, max(0, start - 3), start):
            out.append(text[at:start + 1])
            at = start + 1
            continue
        lexeme = m.group(0)
        out.append(text[at:start])
        if lexeme[0] == "/" or "\n" in lexeme:
            lexeme = (" " if lexeme[0] == "/" else '""') + "\n" * lexeme.count("\n")
        out.append(lexeme)
        at = m.end()
    out.append(text[at:])
    return "".join(out)


class Scan:
    """Walks the includes of compiles and files, each under its own search paths."""

    def __init__(self, tree):
        self.tree = tree
        self.lines = {}       # real path -> [(line, name, quoted)], quoted None for a macro's include
        self.defines = {}     # macro -> [(value, 'file:line')], value None for a function-like one
        self.exists = {}      # path -> whether it is a file
        self.places = {}      # opened path -> what place() tells of it
        self.found = {}       # (where, key) -> (where, key, message)
        self.orphans = set()
        self.reached = set()  # real paths of the files a compile reaches
        self.computed = []    # includes that name a macro, as walk() met them
        self.unresolved = {}  # where -> message

    def includes(self, real):
        """The includes of a file as (line, name, quoted); the macros it defines go to the defines."""
        lines = self.lines.get(real)
        if lines is None:
            lines = self.lines[real] = []
            try:
                with open(real, errors="replace") as f:
                    text = f.read()
            except OSError:
                return lines
            shown = os.path.relpath(real, self.tree.root) if inside(real, self.tree.root) else real
            for number, directive, rest in directives(text):
                if directive == "define":
                    m = DEFINE.match(rest)
                    if m:
                        name, function_like, value = m.groups()
                        self.defines.setdefault(name, []).append(
                            (None if function_like else value.strip(), f"{shown}:{number}"))
                    continue
                m = HEADER_NAME.match(rest)
                if m:
                    lines.append((number, m.group(1) or m.group(2), m.group(1) is not None))
                elif MACRO_NAME.match(rest.strip()):
                    lines.append((number, rest.strip(), None))
        return lines

    def names(self, text):
        """What an include that names a macro opens, from the project's own definitions of it (every
        one, a header of each branch of an #if taken alike): ([(name, quoted, the definition's place)],
        why one cannot be read as a header's name, or None). A macro that no file of the project and
        no compile command defines is an outside library's (FreeType's FT_FREETYPE_H): no name."""
        found, why = [], None
        queue, seen = [text], set()
        while queue:
            macro = queue.pop()
            if macro in seen:
                continue
            seen.add(macro)
            if not MACRO_NAME.fullmatch(macro):
                why = why or f"{macro} is not a macro's name"
                continue
            for value, place in self.defines.get(macro, ()):
                m = HEADER_NAME.fullmatch(value or "")
                if m:
                    found.append((m.group(1) or m.group(2), m.group(1) is not None, place))
                elif value and MACRO_NAME.fullmatch(value):
                    queue.append(value)
                else:
                    shape = "a function-like macro" if value is None else f"defined as {value or 'nothing'}"
                    why = why or f"{macro} at {place} is {shape}"
        return found, why

    def isfile(self, path):
        known = self.exists.get(path)
        if known is None:
            known = self.exists[path] = os.path.isfile(path)
        return known

    def resolve(self, search, folder, name, quoted):
        """The path the compiler opens for an include, None when no folder holds it."""
        if os.path.isabs(name):
            return os.path.normpath(name) if self.isfile(name) else None
        folders = ((folder,) + search.quoted) if quoted else search.angled
        for base in folders:
            candidate = os.path.normpath(os.path.join(base, name))
            if self.isfile(candidate):
                return candidate
        return None

    def place(self, opened):
        """(real path, path relative to the root or None, whether the file is the check's)."""
        known = self.places.get(opened)
        if known is None:
            tree = self.tree
            real = tree.realpath(opened)
            if inside(real, tree.build):
                known = real, os.path.relpath(real, tree.root) if inside(real, tree.root) else real, True
            else:
                rel = tree.project_path(real)
                known = real, rel, rel is not None
            self.places[opened] = known
        return known

    def transparent(self, rel, real):
        """Whether a file holds the place of the layer's file that reaches it: a header of the
        consumers, a file of the build tree (a unity batch, a precompiled header's list)."""
        return inside(real, self.tree.build) or rel.split("/")[0] in CONSUMERS

    def check(self, own, target, where, origin, what="include", via=None):
        """Reports the include of target (the path opened) from a file answering to layer own; via, the
        definition of the macro that named it."""
        real, rel, ours = self.place(target)
        if not ours or own is None or own < 0 or self.transparent(rel, real):
            return
        other = layer_of(rel)
        if other is None or other <= own:
            return
        opened = os.path.relpath(target, self.tree.root)
        shown = rel if opened == rel else f"{rel} (as {opened})"
        if via:
            shown += f" (named by {via})"
        message = f"{where}: {what} of {shown} reaches up from '{layer_name(own)}' to '{layer_name(other)}'"
        if origin and origin[1] != where:
            message += f" (reached from {origin[1]})"
        key = f"include {origin[0] if origin else where.split(':')[0]} {rel}"
        self.found.setdefault((where, key), (where, key, message))

    def walk(self, search, starts, stop=frozenset()):
        """Follows every include from starts, each (opened path, carried layer, origin): the layer a
        transparent file answers to (None: only consumers reach it; -1: a file of no layer does),
        and the layer's file and the place that brought it."""
        seen = set()
        queue = list(starts)
        while queue:
            opened, carried, origin = queue.pop()
            real, rel, ours = self.place(opened)
            if not ours or (opened, carried) in seen or real in stop:
                continue
            seen.add((opened, carried))
            if not stop:
                self.reached.add(real)
            if self.transparent(rel, real):
                own = carried
            else:
                own = layer_of(rel)
                if own is None:
                    own = -1
                    if carried is not None:
                        self.orphans.add(rel)
                origin = None
            folder = os.path.dirname(opened)
            for number, name, quoted in self.includes(real):
                where = f"{rel}:{number}"
                if quoted is None:
                    # The macro's definition may sit in a file that no walk has read yet.
                    self.computed.append((search, folder, own, origin, rel, where, name, stop))
                    continue
                target = self.resolve(search, folder, name, quoted)
                if target is None:
                    continue
                self.check(own, target, where, origin)
                queue.append((target, own, origin or (rel, where)))

    def settle(self):
        """Follows the includes that name a macro, every file that may define it read, and the
        walks they start in turn (which may read more definitions), until nothing new is reached.
        One that names no header is reported where a layer's file holds it."""
        done = set()
        fresh = True
        while fresh:
            fresh = False
            for index, (search, folder, own, origin, rel, where, text, stop) in enumerate(list(self.computed)):
                names, why = self.names(text)
                if why and own is not None and own >= 0:
                    self.unresolved.setdefault(where, f"{where}: include of {text}, which names no header "
                                                      f"the check can read ({why})")
                for name, quoted, place in names:
                    if (index, name, quoted) in done:
                        continue
                    done.add((index, name, quoted))
                    target = self.resolve(search, folder, name, quoted)
                    if target is None:
                        continue
                    fresh = True
                    self.check(own, target, where, origin, via=f"{text} at {place}")
                    self.walk(search, [(target, own, origin or (rel, where))], stop)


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
    """(upward includes as (where, key, message), files of no layer, includes naming no header)."""
    walker = Scan(tree)
    with open(os.path.join(tree.build, COMMANDS)) as f:
        entries = json.load(f)
    # Compiles with the same search paths share one walk, which meets the
    # compiles of the project's files first (the last of the lists), so that
    # a header that one of them and a file of the build tree both force in
    # is reported as the project's file brings it.
    walks = {}
    for entry in entries:
        compiled, search, directory, forced, defined = read_command(entry)
        real, rel, ours = walker.place(compiled)
        if not ours:
            continue
        starts = walks.setdefault((search.quoted, search.angled), (search, [], []))[2 - inside(real, tree.build)]
        for name, value in defined:
            known = walker.defines.setdefault(name, [])
            if all(value != other for other, _ in known):
                known.append((value, f"{rel}'s compile command"))
        # A file of the build tree (generated, configured, a unity batch)
        # answers to the layer of the target that compiles it.
        held = tree.compiler(real) if inside(real, tree.build) else None
        starts.append((compiled, held[0], (rel, f"{rel}, which {held[1]} compiles")) if held else
                      (compiled, None, None))
        if not forced:
            continue
        # What a compile forces in reaches each file the compile stands for
        # (a unity batch: the files it includes) and answers to the lowest
        # of their layers.
        if inside(real, tree.build):
            sources = [walker.place(path) for path in
                       (walker.resolve(search, os.path.dirname(compiled), name, quoted)
                        for _, name, quoted in walker.includes(real) if quoted is not None) if path]
        else:
            sources = [(real, rel, ours)]
        layered = sorted((layer_of(source), source) for real_source, source, source_ours in sources
                         if source_ours and not walker.transparent(source, real_source)
                         and layer_of(source) is not None)
        if held and (not layered or held[0] < layered[0][0]):
            layered = [(held[0], rel)]
        if layered:
            carried, source = layered[0]
        else:
            carried, source = None, None
        where = f"{source}'s compile command" if source == rel else f"{rel}'s compile command, for {source}"
        for name in forced:
            # Looked for in the compile's folder first, then as a quoted include.
            target = walker.resolve(search, directory, name, True)
            if target is None:
                continue
            walker.check(carried, target, where, None, "forced include")
            starts.append((target, carried, (source, where) if source else None))
    for search, built, starts in walks.values():
        walker.walk(search, built + starts)
    walker.settle()
    # Code that no compile reaches, with every target's include paths.
    union = Search(tree.include_dirs, tree.include_dirs)
    rest = []
    for path in sorted(code_files(tree)):
        opened = os.path.join(tree.root, path)
        real, rel, ours = walker.place(opened)
        if ours and not walker.transparent(rel, real) and layer_of(rel) is None:
            walker.orphans.add(rel)
        if real not in walker.reached:
            rest.append((opened, -1, None))
    walker.walk(union, rest, stop=frozenset(walker.reached))
    walker.settle()
    return sorted(walker.found.values()), sorted(walker.orphans), sorted(walker.unresolved.values())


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
                found.append((where or "CMakeLists.txt", f"link {name} {dep}",
                              f"{where or 'CMakeLists.txt'}: link of {dep} reaches up from '{layer_name(own)}' "
                              f"to '{layer_name(other)}'"))
    return found


def upward_sources(tree):
    """Libraries that compile a source of a layer above the one of the folder that defines them."""
    found = []
    for name, target in sorted(tree.targets.items()):
        own = layer_of(target["folder"] + "/")
        if not target["type"].endswith("_LIBRARY") or tree.consumer(name) or own is None:
            continue
        for path in target["sources"]:
            other = layer_of(path)
            if other is not None and other > own:
                where = target["added"].get(path) or target["defined"] or "CMakeLists.txt"
                found.append((where, f"source {name} {path}",
                              f"{where}: library {name} compiles {path}, which reaches up from "
                              f"'{layer_name(own)}' to '{layer_name(other)}'"))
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
    includes, orphans, unresolved = scan(tree)
    found = includes + upward_links(tree) + upward_sources(tree)
    if args.list:
        for key in sorted({key for _, key, _ in found}):
            print(key)
        for message in unresolved:
            print("unresolved " + message.split(": ")[0])
        return 0
    for path in orphans:
        print(f"{path}: a code file that no layer names")
    for _, _, message in found:
        print(message)
    for message in unresolved:
        print(message)
    breaches = closure_breaches(tree)
    for lib, (low, high), chain, count in breaches:
        print(f"{lib} reaches above '{CLOSURE_CEILING}' where {low} links {high} ({chain}; {count} librar"
              f"{'y' if count == 1 else 'ies'} that way)")
    print(f"layer check: {len(found)} upward include(s), link(s) or source(s), "
          f"{len(orphans)} code file(s) of no layer, "
          f"{len(unresolved)} include(s) naming no header it can read, "
          f"{len(breaches)} link(s) leading the engine's libraries above '{CLOSURE_CEILING}'")
    return 1 if found or orphans or unresolved or breaches else 0


if __name__ == "__main__":
    sys.exit(main())
