// Machine readings shared by the backends.
#pragma once

#include <cstdint>
#include <string>

namespace plat::detail {
std::string executableFolder();
uint32_t machineAvailableMemory();
}  // namespace plat::detail
