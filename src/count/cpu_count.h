#pragma once

namespace quillstone {

/// How many CPUs this process may run on: its affinity mask where the system has one (so
/// `taskset -c 0` means one), else the number of hardware threads; at least 1.
int usable_cpu_count();

}  // namespace quillstone
