#pragma once
// The processors this process may run on: the count in its affinity mask
// (taskset, a container's cpuset), which can be far below the machine's.
// Falls back to the machine's count where the mask cannot be read; at
// least 1.
unsigned cpus_usable();
// Lowers the calling thread to the weakest share of the processors (nice
// 19), for background chores that must not slow the show's threads.
void thread_lowest_priority();
