// Every function of the program that touches the 256- or 512-bit registers
// clears their upper halves (vzeroupper) before it returns, jumps out or
// calls: SSE code that runs after a dirty upper state pays for it on every
// instruction. Read from the disassembly of the AVX2 and AVX-512 code as the
// shipped build compiles it (the compiler's own clearing misses tail jumps).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct insn {
  uint64_t addr;
  std::string op, args;
  bool reloc;  // the operand is a relocation: the target lies outside this object
};

struct function {
  std::string name;
  std::vector<insn> code;
};

bool is_hex(const std::string& s) { return !s.empty() && s.find_first_not_of("0123456789abcdef") == std::string::npos; }

bool wide(const std::string& args) {
  return args.find("%ymm") != std::string::npos || args.find("%zmm") != std::string::npos;
}

// objdump -dr -w output: section headers, "addr <name>:" function headers,
// instruction lines with relocations on the same or the next line.
std::vector<function> parse(const std::string& text) {
  std::vector<function> out;
  bool in_function = false;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("Disassembly of section", 0) == 0 || line.empty()) {
      in_function = false;
      continue;
    }
    const size_t lt = line.find(" <");
    if (lt != std::string::npos && is_hex(line.substr(0, lt)) && line.size() > 2 && line.substr(line.size() - 2) == ">:") {
      out.push_back({line.substr(lt + 2, line.size() - lt - 4), {}});
      in_function = true;
      continue;
    }
    const size_t colon = line.find(':');
    if (!in_function || colon == std::string::npos) continue;
    const size_t first = line.find_first_not_of(" \t");
    if (first >= colon || !is_hex(line.substr(first, colon - first))) continue;
    std::string rest = line.substr(colon + 1);
    const bool reloc = rest.find("R_X86_64") != std::string::npos;
    if (reloc && rest.find_first_not_of(" \t") == rest.find("R_X86_64")) {
      if (!out.back().code.empty()) out.back().code.back().reloc = true;  // a relocation line of its own
      continue;
    }
    if (const size_t tab = rest.find('\t', rest.find_first_not_of(" \t")); reloc && tab != std::string::npos) {
      // The relocation follows the instruction after a tab.
      const size_t r = rest.find("R_X86_64");
      const size_t cut = rest.rfind('\t', r);
      rest = rest.substr(0, cut);
    }
    if (const size_t hash = rest.find('#'); hash != std::string::npos) rest = rest.substr(0, hash);
    std::istringstream words(rest);
    std::string op, word, args;
    while (words >> op) {
      if (op != "notrack" && op != "bnd" && op != "rep" && op != "repz" && op != "repe" && op != "repnz" &&
          op != "repne" && op != "lock" && op != "data16" && op != "cs" && op != "ds")
        break;
    }
    while (words >> word) args += (args.empty() ? "" : " ") + word;
    out.back().code.push_back({std::stoull(line.substr(first, colon - first), nullptr, 16), op, args, reloc});
  }
  return out;
}

struct scan_result {
  int wide_functions = 0;
  std::vector<std::string> names;     // the functions that touch the wide registers
  std::vector<std::string> problems;  // "name: ret at 0x..." for every exit left dirty
};

// Follows every path through each function that touches the wide registers,
// from a clean entry; an instruction naming a ymm/zmm register dirties the
// state, vzeroupper cleans it, a call returns it clean.
scan_result scan(const std::vector<function>& fns) {
  scan_result r;
  for (const function& f : fns) {
    bool uses = false;
    for (const insn& i : f.code) uses = uses || wide(i.args);
    if (!uses || f.code.empty()) continue;
    ++r.wide_functions;
    r.names.push_back(f.name);
    std::map<uint64_t, size_t> at;
    for (size_t k = 0; k < f.code.size(); ++k) at[f.code[k].addr] = k;
    std::vector<int> seen(f.code.size(), -1);  // -1 not reached, else the dirtiest state reached with
    std::vector<std::pair<size_t, bool>> work{{0, false}};
    auto report = [&](const insn& i, const char* what) {
      char addr[24];
      std::snprintf(addr, sizeof addr, "%llx", static_cast<unsigned long long>(i.addr));
      r.problems.push_back(f.name + ": " + what + " at 0x" + addr);
    };
    while (!work.empty()) {
      auto [k, dirty] = work.back();
      work.pop_back();
      if (k >= f.code.size() || seen[k] >= int(dirty)) continue;
      seen[k] = int(dirty);
      const insn& i = f.code[k];
      const bool after = i.op == "vzeroupper" || i.op == "vzeroall" ? false : dirty || wide(i.args);
      // The jump's target inside this function, if it is one.
      auto inside = [&]() -> const size_t* {
        if (i.reloc || i.args.empty() || i.args[0] == '*') return nullptr;
        const std::string t = i.args.substr(0, i.args.find(' '));
        if (!is_hex(t)) return nullptr;
        auto it = at.find(std::stoull(t, nullptr, 16));
        return it == at.end() ? nullptr : &it->second;
      };
      if (i.op.rfind("ret", 0) == 0) {
        if (after) report(i, "ret");
      } else if (i.op == "jmp") {
        if (const size_t* t = inside())
          work.push_back({*t, after});
        else if (after)
          report(i, "jump out");
      } else if (i.op[0] == 'j') {
        if (const size_t* t = inside())
          work.push_back({*t, after});
        else if (after)
          report(i, "jump out");
        work.push_back({k + 1, after});
      } else if (i.op.rfind("call", 0) == 0) {
        if (after) report(i, "call");
        work.push_back({k + 1, false});
      } else if (i.op != "ud2" && i.op != "hlt") {
        work.push_back({k + 1, after});
      }
    }
  }
  return r;
}

std::string objdump(const char* path) {
  std::string cmd = std::string("objdump -dr -w --no-show-raw-insn '") + path + "' 2>&1";
  std::string out;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
  }
  return out;
}

TEST(Avx2Exit, ScannerFindsEveryDirtyExit) {
  const std::string head = "Disassembly of section .text:\n\n0000000000000000 <f>:\n";
  const struct {
    const char* what;
    const char* body;
    size_t problems;
  } cases[] = {
      {"tail jump after the wide loop",
       "   0:\tvmovdqu (%rsi),%ymm0\n   4:\tvmovdqu %ymm0,(%rdi)\n   8:\tjmp    40 <g>\n", 1},
      {"cleared before the tail jump",
       "   0:\tvmovdqu (%rsi),%ymm0\n   4:\tvzeroupper\n   7:\tjmp    40 <g>\n", 0},
      {"the short path skips the wide code; the long one clears",
       "   0:\tcmp    $0x8,%edx\n   3:\tjl     10 <f+0x10>\n   5:\tvpaddb %ymm1,%ymm0,%ymm0\n   9:\tvzeroupper\n"
       "   c:\tret\n  10:\tret\n", 0},
      {"the loop's exit falls into a shared return",
       "   0:\tcmp    $0x8,%edx\n   3:\tjl     10 <f+0x10>\n   5:\tvpaddb %ymm1,%ymm0,%ymm0\n   9:\tdec    %edx\n"
       "   b:\tjne    5 <f+0x5>\n  10:\tret\n", 1},
      {"a call and a relocated tail jump while dirty",
       "   0:\tvpxor  %ymm0,%ymm0,%ymm0\n   4:\tcall   9 <f+0x9>\t5: R_X86_64_PLT32\tmemcpy-0x4\n"
       "   9:\tvpxor  %ymm0,%ymm0,%ymm0\n   d:\tjmp    12 <f+0x12>\n\t\t\te: R_X86_64_PLT32\tmemset-0x4\n", 2},
      {"SSE only", "   0:\tpaddb  %xmm1,%xmm0\n   4:\tret\n", 0},
      {"a masked 512-bit store, then a tail jump and a return on two paths",
       "   0:\tvmovdqu32 %zmm0,(%rdi){%k1}\n   6:\ttest   %edx,%edx\n   8:\tje     10 <f+0x10>\n"
       "   a:\tvzeroupper\n   d:\tjmp    40 <g>\n  10:\tret\n", 1},
  };
  for (const auto& c : cases) {
    const scan_result r = scan(parse(head + c.body));
    EXPECT_EQ(r.problems.size(), c.problems) << c.what;
  }
}

TEST(Avx2Exit, EveryAvx2FunctionClearsTheUpperHalvesOnTheWayOut) {
  const std::string text = objdump(LV_AVX2_PROBE);
  const scan_result r = scan(parse(text));
  // The scan saw the kernels it is there for.
  ASSERT_GT(r.wide_functions, 0) << text.substr(0, 2000);
  bool blit = false;
  for (const std::string& n : r.names) blit = blit || n.find("alpha_row_linear_avx2") != std::string::npos;
  EXPECT_TRUE(blit);
  for (const std::string& p : r.problems) ADD_FAILURE() << p;
}

}  // namespace
