#pragma once
// A field of /proc/self/status in kB ("VmRSS:", "VmHWM:"), or -1: the
// benchmarks' memory figures.
#include <cstring>
#include <fstream>
#include <string>

inline long StatusKb(const char* key)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    const size_t n = strlen(key);
    while (std::getline(in, line))
        if (line.compare(0, n, key) == 0)
            return std::stol(line.substr(n + 1));
    return -1;
}
