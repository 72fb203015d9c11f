#include "io/mapped_file.h"

#include <algorithm>
#include <utility>

#ifndef _WIN32
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <limits>
#include <mutex>
#endif

namespace quillstone {

#ifdef _WIN32

// Windows reads the file into the block buffer as before.
MappedFile MappedFile::map(int, std::uint64_t) { return {}; }
bool MappedFile::intact() const { return true; }
void MappedFile::release(std::uint64_t, std::uint64_t) const {}
void MappedFile::unmap() {}

#else

namespace {

/// The mappings the fault handler knows: a slot holds a mapping's start, its bytes and
/// whether a load found its file cut short. A run maps one file; the slots to spare
/// serve tests that map several at once. With none free a file is read, not mapped.
struct Slot {
  std::atomic<char*> begin{nullptr};
  std::atomic<std::uint64_t> size{0};
  std::atomic<bool> cut_short{false};
};
constexpr int kSlotCount = 8;
Slot slots[kSlotCount];
std::atomic<std::uintptr_t> page_size{4096};
struct sigaction previous_action {};

/// A load from a mapped page past the end of a file cut short raises SIGBUS. The page is
/// replaced by one of zeros and the mapping marked, so the load reads 0 and the count
/// goes on to the end of its block, whose reader then fails it. A SIGBUS anywhere else
/// is handed back to what handled it before: the handler steps aside and the faulting
/// instruction runs again.
void on_bus_error(int signal, siginfo_t* info, void* context) {
  char* const address = static_cast<char*>(info->si_addr);
  for (Slot& slot : slots) {
    char* const begin = slot.begin.load(std::memory_order_acquire);
    if (begin == nullptr || address < begin ||
        static_cast<std::uint64_t>(address - begin) >= slot.size.load(std::memory_order_relaxed))
      continue;
    const std::uintptr_t page = page_size.load(std::memory_order_relaxed);
    void* const at =
        reinterpret_cast<void*>(reinterpret_cast<std::uintptr_t>(address) & ~(page - 1));
    if (::mmap(at, page, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) != MAP_FAILED) {
      slot.cut_short.store(true, std::memory_order_relaxed);
      return;
    }
  }
  (void)signal;
  (void)context;
  ::sigaction(SIGBUS, &previous_action, nullptr);
}

bool handler_installed() {
  static const bool installed = [] {
    const long page = ::sysconf(_SC_PAGESIZE);
    if (page > 0) page_size.store(static_cast<std::uintptr_t>(page));
    struct sigaction action {};
    action.sa_sigaction = on_bus_error;
    action.sa_flags = SA_SIGINFO | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    return ::sigaction(SIGBUS, &action, &previous_action) == 0;
  }();
  return installed;
}

std::mutex slot_mutex;

int take_slot(char* begin, std::uint64_t size) {
  const std::lock_guard<std::mutex> lock(slot_mutex);
  for (int k = 0; k < kSlotCount; ++k) {
    if (slots[k].begin.load(std::memory_order_relaxed) != nullptr) continue;
    slots[k].size.store(size, std::memory_order_relaxed);
    slots[k].cut_short.store(false, std::memory_order_relaxed);
    slots[k].begin.store(begin, std::memory_order_release);
    return k;
  }
  return -1;
}

}  // namespace

MappedFile MappedFile::map(int descriptor, std::uint64_t size) {
  if (size == 0 || size > std::numeric_limits<std::size_t>::max() / 2 || !handler_installed())
    return {};
  void* const data =
      ::mmap(nullptr, static_cast<std::size_t>(size), PROT_READ, MAP_SHARED, descriptor, 0);
  if (data == MAP_FAILED) return {};
  const int slot = take_slot(static_cast<char*>(data), size);
  if (slot < 0) {
    ::munmap(data, static_cast<std::size_t>(size));
    return {};
  }
  return {static_cast<char*>(data), size, slot};
}

bool MappedFile::intact() const {
  return slot_ < 0 || !slots[slot_].cut_short.load(std::memory_order_relaxed);
}

void MappedFile::release(std::uint64_t offset, std::uint64_t length) const {
  if (data_ == nullptr || offset >= size_) return;
  const std::uint64_t page = page_size.load(std::memory_order_relaxed);
  const std::uint64_t first = (offset + page - 1) / page * page;
  const std::uint64_t end = std::min(offset + length, size_) / page * page;
  if (first < end) ::madvise(data_ + first, static_cast<std::size_t>(end - first), MADV_DONTNEED);
}

void MappedFile::unmap() {
  if (data_ == nullptr) return;
  {
    const std::lock_guard<std::mutex> lock(slot_mutex);
    slots[slot_].begin.store(nullptr, std::memory_order_release);
  }
  ::munmap(data_, static_cast<std::size_t>(size_));
  data_ = nullptr;
  size_ = 0;
  slot_ = -1;
}

#endif

MappedFile::MappedFile(MappedFile&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      slot_(std::exchange(other.slot_, -1)) {}

MappedFile& MappedFile::operator=(MappedFile&& other) noexcept {
  if (this != &other) {
    unmap();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    slot_ = std::exchange(other.slot_, -1);
  }
  return *this;
}

}  // namespace quillstone
