#!/usr/bin/env python3
"""Checks that the code's layers run one way.

Every folder sits in one layer (LAYERS, bottom first). A source file may
include the project's headers of its own layer and of the layers below it; a
library may link the libraries of its own layer and below. Anything that
reaches a higher layer is reported with the file and the include (or the
CMakeLists.txt and the library), and the check fails.

The engine's libraries (ENGINE_LIBRARIES) must not pull a mixing, GUI,
source or host library into a program even through their dependencies: the
whole link closure of each is checked too, and a library above the engine
layer in it fails the check (named with the chain of links that reaches it).

Usage: scripts/layers.py [--root DIR] [--list] [--closure LIBRARY ...]
  --list     prints every upward include and link, one a line.
  --closure  prints the libraries each named library links, transitively,
             with the layer of each.
"""
import argparse
import os
import re
import sys

# Bottom first (the picture in README.md). A path belongs to the layer of
# its longest matching prefix.
LAYERS = [
    ("plat", ["plat/"]),
    # The clocks and the control requests are header-only state that every
    # layer reads; they sit with the base although they live in core/startup.
    ("base", ["core/base/", "core/config/", "core/startup/clock.h", "core/startup/control.h"]),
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
# Libraries whose link closure may reach no higher than CLOSURE_CEILING.
ENGINE_LIBRARIES = ["lv_core_decks", "lv_core_script", "lv_core_input", "lv_core_time"]
CLOSURE_CEILING = "engine"
CODE_ROOTS = ["plat", "core", "gfx", "mixer", "posteffects", "gui", "sources", "scenekit", "tools"]
SUFFIXES = (".cpp", ".h", ".c", ".inc")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def layer_of(path):
    best, best_len = None, -1
    for index, (_, prefixes) in enumerate(LAYERS):
        for prefix in prefixes:
            if path.startswith(prefix) and len(prefix) > best_len:
                best, best_len = index, len(prefix)
    return best


def upward_includes(root):
    found = []
    for top in CODE_ROOTS:
        for folder, _, files in os.walk(os.path.join(root, top)):
            for name in sorted(files):
                if not name.endswith(SUFFIXES):
                    continue
                path = os.path.relpath(os.path.join(folder, name), root)
                own = layer_of(path)
                with open(os.path.join(root, path), errors="replace") as f:
                    for number, line in enumerate(f, 1):
                        m = INCLUDE.match(line)
                        if not m or not os.path.exists(os.path.join(root, m.group(1))):
                            continue
                        other = layer_of(m.group(1))
                        if own is not None and other is not None and other > own:
                            found.append((f"include {path} {m.group(1)}", f"{path}:{number}", own, other))
    return found


def cmake_calls(text, command):
    """The argument words of each call of command in a CMakeLists text."""
    text = re.sub(r"#[^\n]*", "", text)
    for m in re.finditer(r"\b" + command + r"\s*\(([^)]*)\)", text):
        yield m.group(1).split()


def library_folders(root):
    """Library name -> folder (relative, with a trailing slash)."""
    folders = {}
    for top in CODE_ROOTS:
        for folder, _, files in os.walk(os.path.join(root, top)):
            if "CMakeLists.txt" not in files:
                continue
            rel = os.path.relpath(folder, root) + "/"
            with open(os.path.join(folder, "CMakeLists.txt")) as f:
                text = f.read()
            for words in cmake_calls(text, "lv_library"):
                folders["lv_" + words[0]] = rel
            for words in cmake_calls(text, "add_library"):
                folders[words[0]] = rel
    return folders


# A library placed in a layer by its own source file, not its folder.
SPECIAL = {"lv_core_registry": "core/startup/registry.cpp"}


def link_graph(root):
    """(library -> folder, [(library, its project dependencies, CMakeLists.txt)])."""
    folders = library_folders(root)
    links = []
    for top in CODE_ROOTS:
        for folder, _, files in os.walk(os.path.join(root, top)):
            if "CMakeLists.txt" not in files:
                continue
            rel = os.path.relpath(os.path.join(folder, "CMakeLists.txt"), root)
            with open(os.path.join(folder, "CMakeLists.txt")) as f:
                text = f.read()
            for words in cmake_calls(text, "lv_library"):
                if "DEPS" in words:
                    end = words.index("ALONE") if "ALONE" in words else len(words)
                    links.append(("lv_" + words[0], words[words.index("DEPS") + 1:end], rel))
            for words in cmake_calls(text, "target_link_libraries"):
                links.append((words[0], [w for w in words[1:] if w not in ("PUBLIC", "PRIVATE", "INTERFACE")], rel))
    links = [(lib, [d for d in deps if d in folders], rel) for lib, deps, rel in links if lib in folders]
    return folders, links


def library_layer(folders, lib):
    return layer_of(SPECIAL.get(lib, folders[lib]))


def upward_links(root):
    folders, links = link_graph(root)
    found = []
    for lib, deps, rel in links:
        own = library_layer(folders, lib)
        for dep in deps:
            other = library_layer(folders, dep)
            if own is not None and other is not None and other > own:
                found.append((f"link {lib} {dep}", rel, own, other))
    return found


def closure(root, start):
    """Every library start links, transitively: library -> the chain of links from start."""
    _, links = link_graph(root)
    deps = {}
    for lib, ds, _ in links:
        deps.setdefault(lib, []).extend(ds)
    chains = {start: [start]}
    queue = [start]
    while queue:
        lib = queue.pop(0)
        for dep in deps.get(lib, []):
            if dep not in chains:
                chains[dep] = chains[lib] + [dep]
                queue.append(dep)
    del chains[start]
    return chains


def closure_breaches(root):
    """(engine library, the link that first leaves the ceiling, one chain to it, libraries it brings)."""
    folders, _ = link_graph(root)
    ceiling = [name for name, _ in LAYERS].index(CLOSURE_CEILING)
    found = []
    for lib in ENGINE_LIBRARIES:
        exits = {}
        for dep, chain in sorted(closure(root, lib).items()):
            layer = library_layer(folders, dep)
            if layer is None or layer <= ceiling:
                continue
            for index, step in enumerate(chain):
                if library_layer(folders, step) > ceiling:
                    break
            edge = (chain[index - 1], step)
            exits.setdefault(edge, [chain[:index + 1], 0])[1] += 1
        for edge, (chain, count) in sorted(exits.items()):
            found.append((lib, edge, " -> ".join(chain), count))
    return found


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    parser.add_argument("--list", action="store_true")
    parser.add_argument("--closure", nargs="+", metavar="LIBRARY")
    args = parser.parse_args()
    root = os.path.abspath(args.root)
    if args.closure:
        folders, _ = link_graph(root)
        for lib in args.closure:
            print(f"{lib}:")
            for dep in sorted(closure(root, lib)):
                print(f"  {dep} ({LAYERS[library_layer(folders, dep)][0]})")
        return 0
    found = upward_includes(root) + upward_links(root)
    if args.list:
        for key in sorted({key for key, _, _, _ in found}):
            print(key)
        return 0
    for key, where, own, other in found:
        what = key.split(" ", 1)[0]
        target = key.split()[-1]
        print(f"{where}: {what} of {target} reaches up from '{LAYERS[own][0]}' to '{LAYERS[other][0]}'")
    breaches = closure_breaches(root)
    for lib, (low, high), chain, count in breaches:
        print(f"{lib} reaches above '{CLOSURE_CEILING}' where {low} links {high} ({chain}; {count} librar"
              f"{'y' if count == 1 else 'ies'} that way)")
    print(f"layer check: {len(found)} upward include(s) or link(s), "
          f"{len(breaches)} link(s) leading the engine's libraries above '{CLOSURE_CEILING}'")
    return 1 if found or breaches else 0


if __name__ == "__main__":
    sys.exit(main())
