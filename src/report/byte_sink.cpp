#include "report/byte_sink.h"

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include <cerrno>

namespace quillstone {

void DescriptorSink::write(std::string_view bytes) {
  while (!bytes.empty()) {
#ifdef _WIN32
    const int written = ::_write(descriptor_, bytes.data(), static_cast<unsigned>(bytes.size()));
#else
    const auto written = ::write(descriptor_, bytes.data(), bytes.size());
#endif
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

}  // namespace quillstone
