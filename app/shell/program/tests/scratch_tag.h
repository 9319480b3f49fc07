// The part of a scratch folder's name that is this test process's own. The
// program's tests run in shards, each under a Wine server of its own, where
// process ids repeat: the shard is part of the name.
#pragma once

#include <windows.h>

#include <cstdlib>
#include <string>

namespace program_test {

inline std::string ScratchTag()
{
    const char* shard = std::getenv("GTEST_SHARD_INDEX");
    return std::string(shard ? shard : "") + "_" + std::to_string(::GetCurrentProcessId());
}

}  // namespace program_test
