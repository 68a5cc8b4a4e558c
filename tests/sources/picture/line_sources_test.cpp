// The rotozoom, lumatron, picliner and picslicer rows together: loading and
// rendering side by side, state lines written and applied to a fresh deck,
// and every state line's extreme values.
#include "tests/sources/picture/line_sources.h"

namespace {

using namespace src_test;

// Separates the state lines that name a picture from the numeric ones, so the restore test can
// give them a picture's name instead of a number.
bool picture_line(const std::string& name) {
  return name == "p1" || name == "p2" || name == "pic1" || name == "pic2" || name == "photo";
}

TEST_F(LineSources, FourRowsLoadAndRenderSideBySide) {
  ready();
  for (const char* r : ROWS) EXPECT_EQ(source_rows[row_of(r)].state, SOURCE_LOADED) << r;
  rec_clock = 1234;
  for (int d = 0; d < 4; ++d) {
    // The fill marks untouched pixels: a row passes once at least one pixel of its frame no longer
    // holds it.
    std::fill(out[d].begin(), out[d].end(), 0x0F0F0Fu);
    render(d);
  }
  for (int d = 0; d < 4; ++d) {
    const std::vector<uint32_t> f(out_ptr[d], out_ptr[d] + W * H);
    EXPECT_NE(std::count(f.begin(), f.end(), 0x0F0F0Fu), W * H) << ROWS[d];
  }
}

TEST_F(LineSources, WrittenLinesRestoreEveryFieldOnAFreshDeck) {
  ready();
  for (int d = 0; d < 4; ++d) {
    int32_t n = 1;
    for (const std::string& l : write(d)) {
      const std::string name = l.substr(0, l.find(','));
      // Numeric lines get 1, 2, 3 and so on in written order, so two fields swapped on restore can
      // show up as a difference.
      apply(d, name + "," + (picture_line(name) ? std::string("b") : std::to_string(n++)));
    }
    const std::vector<std::string> lines = write(d);
    attach(4, ROWS[d]);
    for (const std::string& l : lines) apply(4, l);
    // Comparing the raw state also catches a differing field that no state line carries.
    EXPECT_EQ(std::memcmp(deck_slots[d].state, deck_slots[4].state, source_rows[row_of(ROWS[d])].state_size), 0)
        << ROWS[d];
    EXPECT_EQ(write(4), lines) << ROWS[d];
  }
}

TEST_F(LineSources, EveryLineAtItsExtremesRendersCleanly) {
  ready();
  rec_clock = 987654;
  for (int d = 0; d < 4; ++d) {
    const std::vector<std::string> defaults = write(d);
    for (const std::string& l : defaults) {
      const std::string name = l.substr(0, l.find(','));
      // Both signs go to 2147483647; nothing is compared, so the test only needs each call to
      // return.
      for (const char* v : {"0", "1", "255", "100000", "2147483647", "-2147483647", "-1"}) {
        apply(d, name + "," + v);
        render(d);
        step(d, 20);
        key(d, 'W');
      }
      // Puts this line's default back before the next line's extremes are tried.
      apply(d, l);
    }
  }
}

}  // namespace
