// What every benchmark program needs: failures printed, the process's memory
// as Linux reports it, and a scratch folder for page files and peer files.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "Vorlat/VorlatError.h"

namespace bench {

// True on success; a failure is printed and its chain destroyed.
inline bool Ok(IVorlatError* err, const char* what)
{
    if (!err)
        return true;
    std::printf("  %s failed: error %d\n", what, static_cast<int>(err->GetDeepestValue()));
    err->Destroy();
    return false;
}

// A value of /proc/self/status in kilobytes ("VmRSS", "VmHWM", "RssAnon"); -1 when absent.
inline int64_t StatusKb(const char* key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(key) + ":";
    while (std::getline(status, line))
        if (line.compare(0, prefix.size(), prefix) == 0)
            return std::atoll(line.c_str() + prefix.size());
    return -1;
}

// Starts the peak resident size again from the present one; false when the kernel refuses.
inline bool ResetPeak()
{
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    return static_cast<bool>(clear.flush());
}

// TESS_BENCH_SCRATCH (else the temporary folder), with `sub` below it, made if missing.
inline std::string Scratch(const char* sub = "")
{
    const char* folder = std::getenv("TESS_BENCH_SCRATCH");
    std::filesystem::path path = folder && *folder ? folder : std::filesystem::temp_directory_path();
    if (*sub)
        path /= sub;
    std::filesystem::create_directories(path);
    return path.string();
}

// The processor as the system names it, so that a figure says which
// generation it is from: model name, family and model, and the features the
// kernels choose by (and whether a hypervisor runs it).
inline std::string ProcessorLine()
{
    std::ifstream info("/proc/cpuinfo");
    std::string line, name, family, model, flags;
    const auto value = [&line] {
        const size_t colon = line.find(':');
        return colon == std::string::npos ? std::string() : line.substr(line.find_first_not_of(' ', colon + 1));
    };
    while (std::getline(info, line) && (name.empty() || family.empty() || model.empty() || flags.empty())) {
        if (line.compare(0, 10, "model name") == 0)
            name = value();
        else if (line.compare(0, 10, "cpu family") == 0)
            family = value();
        else if (line.compare(0, 5, "model") == 0 && line.find_first_of(" \t:") == 5)
            model = value();
        else if (line.compare(0, 5, "flags") == 0)
            flags = " " + value() + " ";
    }
    std::string features;
    for (const char* f : {"avx2", "avx512f", "avx512bw", "avx512vl", "hypervisor"})
        if (flags.find(std::string(" ") + f + " ") != std::string::npos)
            features += std::string(features.empty() ? "" : " ") + f;
    return (name.empty() ? "unknown" : name) + ", family " + (family.empty() ? "?" : family) + " model " +
           (model.empty() ? "?" : model) + (features.empty() ? "" : ", " + features);
}

inline void PrintProcessor() { std::printf("processor: %s\n", ProcessorLine().c_str()); }

}  // namespace bench
