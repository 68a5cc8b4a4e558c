#!/usr/bin/env python3
"""The layer check against small trees: one clean, one for each way a file
or a library can reach a higher layer, and one that holds the ways of
writing an include that the compiler reads, which the check must fail."""
import concurrent.futures
import os
import subprocess
import sys
import tempfile
import unittest

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "layers.py")

TOP = """cmake_minimum_required(VERSION 3.25)
project(fixture CXX)
function(lv_library name)
  cmake_parse_arguments(A "" "" "DEPS;ALONE" ${ARGN})
  file(GLOB srcs ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(lv_${name} STATIC ${srcs})
  target_include_directories(lv_${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(lv_${name} PUBLIC ${A_DEPS})
endfunction()
foreach(d plat gfx core/decks mixer core/startup tools/gen tests)
  add_subdirectory(${d})
endforeach()
"""

class Link(str):
    """A symbolic link to the path it holds."""


# A tree whose layers run one way, with what a layer may do: include its own
# folder's and lower files in every form, include system headers, build with
# a higher layer's tool (an order, not a link), compile a generated file,
# hold a header that sits in a lower layer than its folder, include a lower
# header through a symbolic link or a private include path of a lower folder,
# batch its files in a unity build, precompile lower headers, include an
# outside library's header through that library's macro, and write a higher
# layer's include where the compiler does not read it; the tests use
# everything, precompiled too.
CLEAN = {
    "CMakeLists.txt": TOP,
    "plat/CMakeLists.txt": "lv_library(plat)\n",
    "plat/p.h": "#include <cstdint>\n",
    "plat/p.cpp": '#include "p.h"\n',
    "plat/inc/cfg.h": "\n",
    "gfx/CMakeLists.txt": """lv_library(gfx DEPS lv_plat)
set(generated ${CMAKE_CURRENT_BINARY_DIR}/table.cpp)
add_custom_command(OUTPUT ${generated} COMMAND lv_gen ${generated} DEPENDS lv_gen)
target_sources(lv_gfx PRIVATE ${generated})
""",
    "gfx/g.h": '#include "../plat/p.h"\n',
    "gfx/g.cpp": '#include "g.h"\n#include <plat/p.h>\n#include "plat/p.h"\n#include <vector>\n#include "down.h"\n',
    "gfx/down.h": Link("../plat/p.h"),
    "gfx/quiet.h": "#include <ft2build.h>\n#include FT_FREETYPE_H\n"
                   "int thousand = 1'000; /* it's an old note:\n#include \"mixer/m.h\"\n*/\n"
                   "// #include \"mixer/m.h\"\n"
                   "const char* raw = R\"(\n#include \"mixer/m.h\"\n)\";\n"
                   "#if __has_include(\"mixer/m.h\")\n#endif\n",
    "core/decks/CMakeLists.txt": "lv_library(core_decks DEPS lv_gfx)\n"
                                 "set_target_properties(lv_core_decks PROPERTIES UNITY_BUILD ON)\n"
                                 "target_include_directories(lv_core_decks PRIVATE ${CMAKE_SOURCE_DIR}/plat/inc)\n",
    "core/decks/d.h": '#include "gfx/g.h"\n',
    "core/decks/d.cpp": '#include "d.h"\n#include "cfg.h"\n',
    "core/decks/e.cpp": '#include "d.h"\n',
    "mixer/CMakeLists.txt": "lv_library(mixer DEPS lv_core_decks)\n"
                            "target_precompile_headers(lv_mixer PRIVATE <vector> ${CMAKE_SOURCE_DIR}/core/decks/d.h)\n",
    "mixer/m.h": '#include "state.h"\n',
    "mixer/m.cpp": '#include "m.h"\n#include "../core/decks/d.h"\n',
    "mixer/state.h": '#include "../gfx/g.h"\n',
    "core/startup/CMakeLists.txt": "lv_library(core_startup DEPS lv_mixer)\n",
    "core/startup/clock.h": "#include <chrono>\n",
    "core/startup/s.cpp": '#include "clock.h"\n#include "mixer/m.h"\n',
    "tools/gen/CMakeLists.txt": "add_executable(lv_gen gen.cpp)\ntarget_link_libraries(lv_gen PRIVATE lv_plat)\n",
    "tools/gen/gen.cpp": "int main() { return 0; }\n",
    "tests/CMakeLists.txt": "add_executable(t t.cpp)\ntarget_include_directories(t PRIVATE ${CMAKE_SOURCE_DIR})\n"
                            "target_link_libraries(t PRIVATE lv_core_startup)\n"
                            "target_precompile_headers(t PRIVATE <mixer/m.h>)\n",
    "tests/t.cpp": '#include "core/startup/clock.h"\n#include "mixer/m.h"\nint main() { return 0; }\n',
}

# name, {file: text appended (a new file when the tree has none)}, what the report must say (a tuple: each).
WAYS_UP = [
    ("include from the root", {"gfx/g.cpp": '#include "mixer/m.h"\n'}, "include of mixer/m.h"),
    ("include relative to the file", {"gfx/g.cpp": '#include "../mixer/m.h"\n'}, "include of mixer/m.h"),
    ("include in the angle form", {"gfx/g.cpp": "#include <mixer/m.h>\n"}, "include of mixer/m.h"),
    ("same-folder include from a header placed below its folder", {"mixer/state.h": '#include "m.h"\n'},
     "include of mixer/m.h"),
    ("include from a .hpp header", {"gfx/g.hpp": '#include "mixer/m.h"\n'}, "include of mixer/m.h"),
    ("include through a file of another suffix",
     {"gfx/g.cpp": '#include "rows.txt"\n', "gfx/rows.txt": '#include "../mixer/m.h"\n'}, "include of mixer/m.h"),
    ("code file in a code root's folder that no layer names", {"core/extra/e.h": "\n"},
     "core/extra/e.h: a code file that no layer names"),
    ("code a library compiles in another root folder",
     {"CMakeLists.txt": "add_library(lv_extra STATIC extra/e.cpp)\n", "extra/e.cpp": "\n"},
     "extra/e.cpp: a code file that no layer names"),
    ("link through a variable",
     {"gfx/CMakeLists.txt": "set(up lv_mixer)\ntarget_link_libraries(lv_gfx PUBLIC ${up})\n"}, "link of lv_mixer"),
    ("link through a generator expression",
     {"gfx/CMakeLists.txt": "target_link_libraries(lv_gfx PUBLIC $<$<BOOL:ON>:lv_mixer>)\n"}, "link of lv_mixer"),
    ("link in the top-level CMakeLists.txt", {"CMakeLists.txt": "target_link_libraries(lv_gfx PUBLIC lv_mixer)\n"},
     "link of lv_mixer"),
    ("link after ALONE written before DEPS",
     {"plat/CMakeLists.txt": "lv_library(plat_extra ALONE p.cpp DEPS lv_mixer)\n"}, "link of lv_mixer"),
    ("link through a library of no layer",
     {"CMakeLists.txt": "add_library(relay INTERFACE)\ntarget_link_libraries(relay INTERFACE lv_mixer)\n"
                        "target_link_libraries(lv_gfx PUBLIC relay)\n"}, "link of lv_mixer"),
    ("engine library's closure above the engine",
     {"core/decks/CMakeLists.txt": "target_link_libraries(lv_core_decks PUBLIC lv_core_startup)\n"},
     "lv_core_decks reaches above 'engine' where lv_core_decks links lv_core_startup"),
    # What the compiler takes beyond the targets' include paths.
    ("include path given as a compile option",
     {"gfx/CMakeLists.txt": "target_compile_options(lv_gfx PRIVATE -I${CMAKE_SOURCE_DIR}/mixer)\n",
      "gfx/g.cpp": '#include "m.h"\n'}, "gfx/g.cpp:6: include of mixer/m.h"),
    ("forced include", {"gfx/CMakeLists.txt": 'target_compile_options(lv_gfx PRIVATE "SHELL:-include mixer/m.h")\n'},
     "gfx/g.cpp's compile command: forced include of mixer/m.h"),
    ("precompiled header",
     {"gfx/CMakeLists.txt": "target_precompile_headers(lv_gfx PRIVATE ${CMAKE_SOURCE_DIR}/mixer/m.h)\n"},
     "cmake_pch.hxx:5: include of mixer/m.h reaches up from 'gfx' to 'mixing' "
     "(reached from gfx/g.cpp's compile command)"),
    ("precompiled header of a unity batch",
     {"core/decks/CMakeLists.txt": "target_precompile_headers(lv_core_decks PRIVATE <mixer/m.h>)\n"},
     ("cmake_pch.hxx:5: include of mixer/m.h reaches up from 'engine' to 'mixing'",
      "unity_0_cxx.cxx's compile command, for core/decks/d.cpp)")),
    ("name that two targets' include paths resolve to different files",
     {"gfx/CMakeLists.txt": "target_include_directories(lv_gfx PRIVATE ${CMAKE_SOURCE_DIR}/mixer/inc)\n",
      "mixer/inc/cfg.h": "\n", "gfx/g.cpp": '#include "cfg.h"\n'}, "gfx/g.cpp:6: include of mixer/inc/cfg.h"),
    ("header reached through a symbolic link", {"gfx/up.h": Link("../mixer/m.h"), "gfx/g.cpp": '#include "up.h"\n'},
     "gfx/g.cpp:6: include of mixer/m.h (as gfx/up.h)"),
    ("header of the tests that includes a higher layer",
     {"gfx/g.cpp": '#include "tests/helper.h"\n', "tests/helper.h": '#include "mixer/m.h"\n'},
     "tests/helper.h:1: include of mixer/m.h reaches up from 'gfx' to 'mixing' (reached from gfx/g.cpp:6)"),
    ("library that compiles a higher layer's source",
     {"core/decks/CMakeLists.txt": "target_sources(lv_core_decks PRIVATE ${CMAKE_SOURCE_DIR}/mixer/m.cpp)\n"},
     "core/decks/CMakeLists.txt:4: library lv_core_decks compiles mixer/m.cpp"),
]

# Includes that the compiler reads however they are written, each in a file
# of its own: they share one tree.
AS_COMPILED = [
    ("include through a macro the file defines",
     {"gfx/framed.cpp": '#define LV_FRAME_HEADER "mixer/m.h"\n#include LV_FRAME_HEADER\n'},
     "gfx/framed.cpp:2: include of mixer/m.h (named by LV_FRAME_HEADER at gfx/framed.cpp:1) reaches up"),
    ("include through a macro that a header defines as another macro",
     {"gfx/names.h": "#define LV_MIX_HEADER LV_MIX_NAME\n#define LV_MIX_NAME <mixer/m.h>\n",
      "gfx/chained.cpp": '#include "names.h"\n#include LV_MIX_HEADER\n'},
     "gfx/chained.cpp:2: include of mixer/m.h (named by LV_MIX_HEADER at gfx/names.h:2) reaches up"),
    ("include through a macro of the compile command",
     {"gfx/CMakeLists.txt": 'target_compile_definitions(lv_gfx PRIVATE LV_PANEL_HEADER="mixer/m.h")\n',
      "gfx/panel.cpp": "#include LV_PANEL_HEADER\n"},
     "gfx/panel.cpp:1: include of mixer/m.h (named by LV_PANEL_HEADER at "),
    ("include through a macro defined apart in each branch",
     {"gfx/branches.cpp": '#ifdef LV_LOW\n#define LV_BRANCH_HEADER "plat/p.h"\n#else\n'
                          '#define LV_BRANCH_HEADER "mixer/m.h"\n#endif\n#include LV_BRANCH_HEADER\n'},
     "gfx/branches.cpp:6: include of mixer/m.h (named by LV_BRANCH_HEADER at gfx/branches.cpp:4)"),
    ("include through a macro that names no header",
     {"gfx/pasted.cpp": "#define LV_QUOTE(x) #x\n#define LV_PASTED LV_QUOTE(mixer/m.h)\n"
                        "#include LV_PASTED\n#include LV_QUOTE(mixer/m.h)\n"},
     ("gfx/pasted.cpp:3: include of LV_PASTED, which names no header the check can read "
      "(LV_PASTED at gfx/pasted.cpp:2 is defined as LV_QUOTE(mixer/m.h))",
      "gfx/pasted.cpp:4: include of LV_QUOTE(mixer/m.h), which names no header")),
    ("include with a comment before the name, after a literal holding a comment's opening",
     {"gfx/commented.cpp": 'const char* open = "a/*b";\n#include /* the frames */ "mixer/m.h"\n'},
     "gfx/commented.cpp:2: include of mixer/m.h reaches up"),
    ("include continued over lines", {"gfx/spliced.cpp": '#inc\\\nlude \\\n  "mixer/m.h"\n'},
     "gfx/spliced.cpp:1: include of mixer/m.h reaches up"),
    ("source that configure_file writes into the build tree",
     {"gfx/CMakeLists.txt": "configure_file(configured.cpp.in configured.cpp COPYONLY)\n"
                            "target_sources(lv_gfx PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/configured.cpp)\n",
      "gfx/configured.cpp.in": '#include "mixer/m.h"\n'},
     "build/layers/gfx/configured.cpp:1: include of mixer/m.h reaches up from 'gfx' to 'mixing'"),
    ("forced include into a source of the build tree",
     {"gfx/CMakeLists.txt": "configure_file(forced.cpp.in forced.cpp COPYONLY)\n"
                            "target_sources(lv_gfx PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/forced.cpp)\n"
                            "set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/forced.cpp PROPERTIES\n"
                            '  COMPILE_OPTIONS "-include;mixer/m.h")\n',
      "gfx/forced.cpp.in": "\n"},
     "build/layers/gfx/forced.cpp's compile command: forced include of mixer/m.h reaches up"),
]


def write_tree(root, extra):
    files = dict(CLEAN)
    for path, text in extra.items():
        files[path] = files[path] + text if path in files else text
    for path, text in files.items():
        os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
        if isinstance(text, Link):
            os.symlink(text, os.path.join(root, path))
            continue
        with open(os.path.join(root, path), "w") as f:
            f.write(text)


def check(root):
    run = subprocess.run([sys.executable, CHECK, "--root", root], stdout=subprocess.PIPE,
                         stderr=subprocess.STDOUT, text=True)
    return run.returncode, run.stdout


class LayerCheck(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.TemporaryDirectory()
        shared = {}
        for _, extra, _ in AS_COMPILED:
            for path, text in extra.items():
                shared[path] = shared.get(path, "") + text
        rows = [("clean", {})] + [(name, extra) for name, extra, _ in WAYS_UP] + [("as compiled", shared)]
        roots = []
        for index, (_, extra) in enumerate(rows):
            root = os.path.join(cls.scratch.name, str(index))
            write_tree(root, extra)
            roots.append(root)
        # Each tree is configured once, which costs mostly the compiler's
        # detection: side by side they take the time of a few.
        with concurrent.futures.ThreadPoolExecutor(max_workers=min(4, os.cpu_count() or 1)) as pool:
            results = list(pool.map(check, roots))
        cls.results = {name: result for (name, _), result in zip(rows, results)}

    @classmethod
    def tearDownClass(cls):
        cls.scratch.cleanup()

    def test_clean_tree_passes(self):
        rc, out = self.results["clean"]
        self.assertEqual(rc, 0, out)
        self.assertIn("layer check: 0 upward", out)

    def test_every_way_up_fails_naming_it(self):
        for name, _, says in WAYS_UP + AS_COMPILED:
            with self.subTest(name):
                rc, out = self.results[name if name in self.results else "as compiled"]
                self.assertEqual(rc, 1, out)
                for part in says if isinstance(says, tuple) else (says,):
                    self.assertIn(part, out)


if __name__ == "__main__":
    unittest.main()
