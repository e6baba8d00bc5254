// Machine readings shared by the backends.
#pragma once

#include <cstdint>
#include <string>

namespace plat::detail {
std::string executableFolder();
uint32_t machineAvailableMemory();
// The bytes replaceFile may write before it fails as on a full disk; -1
// for no limit (the headless backend's hook for tests).
void setWriteAllowance(int64_t bytes);
}  // namespace plat::detail
