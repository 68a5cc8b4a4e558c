#pragma once
// A jump of the record clock: "goto" and the live control's replay loop.
#include <cstdint>

// The show after the record clock jumped from `from` to t (the clock is the
// caller's to set): the records, the decks and the mix, the logo screen and
// the walk that runs the jump end up as straight play has them at t, as
// far as the records can give it. The rules, in the order they apply, are
// in the function's comment (core/script/jump.cpp).
void records_jump(int32_t t, int32_t from);
