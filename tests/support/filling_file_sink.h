#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <limits>
#include <optional>
#include <string_view>
#include <utility>

#include "report/byte_sink.h"

namespace quillstone::testing {

/// A row that fails part-way into a real file. The sink writes the file through the
/// program's own descriptor sink and fails once the file has taken `room` bytes of the
/// row, as a disk that fills up does; `at_failure` runs just before it fails. It asks the
/// descriptor sink nothing beforehand, so the row is begun even where that sink would
/// know it cannot fit, and with no room limit it is the descriptor sink's own writes that
/// fail, as at a file-size limit.
class FillingFileSink final : public ByteSink {
 public:
  static constexpr std::size_t kNoLimit = std::numeric_limits<std::size_t>::max();

  FillingFileSink(int descriptor, std::size_t room, std::function<void()> at_failure = {})
      : file_(descriptor), room_(room), at_failure_(std::move(at_failure)) {}
  Leftover take_back() override { return file_.take_back(); }

 private:
  std::optional<std::size_t> write_some(std::string_view bytes) override {
    if (room_ == 0) {
      if (at_failure_) at_failure_();
      return std::nullopt;
    }
    const std::size_t taken = std::min(bytes.size(), room_);
    if (!file_.write(bytes.substr(0, taken))) return std::nullopt;
    if (room_ != kNoLimit) room_ -= taken;
    return taken;
  }
  DescriptorSink file_;
  std::size_t room_;
  std::function<void()> at_failure_;
};

}  // namespace quillstone::testing
