#pragma once

#include <string_view>

namespace quillstone {

/// The build date as the banner shows it, "Feb  3 2010": the reproducible date chosen
/// at configure time when there was one, otherwise the compiler's own.
std::string_view build_date();

}  // namespace quillstone
