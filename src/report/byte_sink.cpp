#include "report/byte_sink.h"

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include <cerrno>

namespace quillstone {

bool ByteSink::write(std::string_view bytes) {
  while (!bytes.empty()) {
    const std::optional<std::size_t> written = write_some(bytes);
    // A sink that takes nothing would never take the rest either.
    if (!written || *written == 0) return false;
    bytes.remove_prefix(*written < bytes.size() ? *written : bytes.size());
  }
  return true;
}

std::optional<std::size_t> DescriptorSink::write_some(std::string_view bytes) {
  for (;;) {
#ifdef _WIN32
    // At most 1 GiB a call keeps the unsigned count of _write far from overflow.
    const unsigned request =
        bytes.size() > (1u << 30) ? (1u << 30) : static_cast<unsigned>(bytes.size());
    const int written = ::_write(descriptor_, bytes.data(), request);
#else
    const auto written = ::write(descriptor_, bytes.data(), bytes.size());
#endif
    if (written >= 0) return static_cast<std::size_t>(written);
    if (errno != EINTR) return std::nullopt;
  }
}

}  // namespace quillstone
