// The program with "win" on the headless drivers: its windowed GUI window
// plays the replay to its end.
#include "tests/core/startup/startup_fixture.h"

#ifdef LV_PROGRAM
TEST(program, WindowedRunPlaysItsReplayToTheEndAndExitsZero) {
  scratch_folder tmp;
  tmp.write_pack({{"timeline-pelja.lvt", "00:00:01.000,end\r\n"}});
  EXPECT_EQ(child_wait(start_program(tmp, "win"), 120), 0);
}
#endif
