#include "count/block_memory.h"

#include <algorithm>
#include <memory>

#include "count/record.h"

namespace quillstone {
namespace {

/// Room for `count` objects of `T` from `at` on, at the next address that is a multiple of
/// 64, moving `at` past them; with `bytes` null only the room is measured, with the most
/// that the alignment can take. The objects are left uninitialised.
template <class T>
T* take_room(char* bytes, std::size_t& at, std::size_t count) {
  at += bytes ? (64 - (reinterpret_cast<std::uintptr_t>(bytes) + at) % 64) % 64 : 63;
  T* room = nullptr;
  if (bytes) {
    room = reinterpret_cast<T*>(bytes + at);
    std::uninitialized_default_construct_n(room, count);
  }
  at += count * sizeof(T);
  return room;
}

/// The one pass's scratch begins this far into a page. The tile scan stores bits for the
/// positions of the text it loads; with the scratch at the same offset within a page as
/// the page-aligned block before it, the stores seemed to hold up the loads: 20 strings
/// took 1.04 times as long as with the scratch placed so, with -c too.
constexpr std::size_t kScratchPageOffset = 2048 + 384;

/// Moves `at` on to the next place at kScratchPageOffset into a page from `bytes`; with
/// `bytes` null, on by the most that can take.
void to_scratch_offset(const char* bytes, std::size_t& at) {
  if (!bytes) {
    at += kPage - 1;
    return;
  }
  const std::size_t offset = (reinterpret_cast<std::uintptr_t>(bytes) + at) % kPage;
  at += (kScratchPageOffset + kPage - offset) % kPage;
}

/// The memory at `bytes`, or with null only its size, which it leaves in `end`.
BlockMemory lay_out_memory(char* bytes, std::size_t block_size, const CountRequest& request,
                           std::size_t& end) {
  end = 0;
  BlockMemory memory;
  memory.block = take_room<char>(bytes, end, BlockMemory::buffer_size(block_size));
  to_scratch_offset(bytes, end);
  memory.scratch = take_room<TileScratch>(bytes, end, 1);
  memory.record_area = take_room<char>(bytes, end, kTileSlack + kMaxRecordLength + kTileSlack);
  // The lists only where the request wants positions.
  const std::size_t entries = BlockMemory::position_entries(block_size);
  if (request.longest_run) memory.run_positions = take_room<std::uint32_t>(bytes, end, entries);
  if (request.values) {
    memory.marker_positions =
        take_room<std::uint32_t>(bytes, end, BlockMemory::marker_entries(block_size));
  }
  return memory;
}

}  // namespace

std::size_t BlockMemory::size(std::size_t block_size, const CountRequest& request) {
  std::size_t end = 0;
  lay_out_memory(nullptr, block_size, request, end);
  return end;
}

BlockMemory BlockMemory::lay_out(char* bytes, std::size_t block_size, const CountRequest& request) {
  std::size_t end = 0;
  return lay_out_memory(bytes, block_size, request, end);
}

std::size_t BlockMemory::buffer_size(std::size_t block_size) {
  // kPage: what aligning the read area can take.
  return kCarryRoom + std::max<std::size_t>(block_size, 1) + kPage + kReadSlack;
}

std::size_t BlockMemory::position_entries(std::size_t block_size) {
  return std::max<std::size_t>(block_size, 1) + kCarryRoom;
}

std::size_t BlockMemory::marker_entries(std::size_t block_size) {
  return std::min(position_entries(block_size), std::max(kTileSize, kMaxTile));
}

char* BlockMemory::read_area() const {
  const auto base = reinterpret_cast<std::uintptr_t>(block) + kCarryRoom;
  return block + kCarryRoom + (kPage - base % kPage) % kPage;
}

}  // namespace quillstone
