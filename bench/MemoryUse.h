// The process's memory as Linux reports it, for the benchmarks that measure
// peaks: resident now (VmRSS) and the high-water mark (VmHWM), which can be
// reset so that each step of a run gets its own peak.
#pragma once

#include <cstdio>
#include <cstring>

// A "VmXXX:" field of /proc/self/status in bytes, 0 when it cannot be read.
inline long long ProcStatusBytes(const char* field) {
    long long kib = 0;
    if (std::FILE* f = std::fopen("/proc/self/status", "r")) {
        char line[256];
        const std::size_t length = std::strlen(field);
        while (std::fgets(line, sizeof line, f))
            if (std::strncmp(line, field, length) == 0) {
                std::sscanf(line + length, "%lld", &kib);
                break;
            }
        std::fclose(f);
    }
    return kib * 1024;
}

inline long long CurrentRss() { return ProcStatusBytes("VmRSS:"); }
inline long long PeakRss() { return ProcStatusBytes("VmHWM:"); }

// Makes the high-water mark the resident size now (Linux 4.0 and later).
inline void ResetPeakRss() {
    if (std::FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", f);
        std::fclose(f);
    }
}
