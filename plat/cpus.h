#pragma once
// The processors this process may run on: the count in its affinity mask
// (taskset, a container's cpuset), which can be far below the machine's.
// Falls back to the machine's count where the mask cannot be read; at
// least 1.
unsigned cpus_usable();
