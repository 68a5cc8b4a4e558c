#pragma once
// Decks holding the quorlin source share its records: their time steps,
// state lines and renders take turns on this lock.
#include <mutex>

extern std::mutex quorlin_lock;
