#pragma once

#include <cstdio>
#include <cstdlib>
#include <ctime>

// The CPU time the whole process has used since it began (loading its
// libraries included), printed in milliseconds; then the process ends at once,
// as a start-up measure needs nothing after its frame.
[[noreturn]] inline void printProcessCpuAndExit() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  std::printf("%.2f\n", static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6);
  std::fflush(stdout);
  std::quick_exit(0);
}
