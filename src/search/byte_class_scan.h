#pragma once

// The one-byte count by byte classes, written once over a width's vector type with a byte
// shuffle (AVX2, AVX-512): a per-width file includes it inside its target region after the
// width's vector header, which names the namespace (QUILLSTONE_WIDTH). Each byte is looked
// up by its two nibbles in a group's tables (ByteClass), which leaves the bit of its needle
// or none; the bits of 16 registers are added up bit by bit in carry-save planes of ones,
// twos, fours and eights, and only the sixteens are counted, per bit, with a popcount.

#include "search/byte_count.h"
#include "search/byte_count_scan.h"
#include "search/text_bytes.h"

#ifndef QUILLSTONE_WIDTH
#error "include a width's vector header (vector_*.h) first, inside its target region"
#endif

namespace quillstone::QUILLSTONE_WIDTH {

/// Adds `weight` times the bytes of `bits` that hold bit i to counts[i], for the first
/// `count` bits.
QUILLSTONE_VECTOR_OP void add_bit_counts(std::uint64_t* counts, std::size_t count, Vector bits,
                                         std::uint64_t weight) {
  for (std::size_t bit = 0; bit < count; ++bit) {
    counts[bit] += weight * static_cast<std::uint64_t>(__builtin_popcountll(
                                bit_positions(bits, static_cast<unsigned>(bit))));
  }
}

/// The registers of one byte class over the text: each byte's needle bit, or none.
struct ClassLookup {
  Vector low;
  Vector high;
  const char* text;

  ClassLookup(const char* text, const ByteClass& byte_class)
      : low(lane_table(byte_class.low.data())),
        high(lane_table(byte_class.high.data())),
        text(text) {}

  /// The needle bits of the register at `index`.
  Vector operator()(std::size_t index) const {
    const Vector bytes = load(text + index * kVectorBytes);
    return both(look_up(low, low_nibbles(bytes)), look_up(high, high_nibbles(bytes)));
  }
};

/// Adds the 8 registers of needle bits from `at` into the carry-save counters `ones`,
/// `twos` and `fours`, giving what carries on into the eights.
QUILLSTONE_VECTOR_OP Vector add_eight(const ClassLookup& bits, std::size_t at, Vector& ones,
                                      Vector& twos, Vector& fours) {
  Vector twos_a, twos_b, fours_a, fours_b, eights;
  carry_save_add(twos_a, ones, ones, bits(at), bits(at + 1));
  carry_save_add(twos_b, ones, ones, bits(at + 2), bits(at + 3));
  carry_save_add(fours_a, twos, twos, twos_a, twos_b);
  carry_save_add(twos_a, ones, ones, bits(at + 4), bits(at + 5));
  carry_save_add(twos_b, ones, ones, bits(at + 6), bits(at + 7));
  carry_save_add(fours_b, twos, twos, twos_a, twos_b);
  carry_save_add(eights, fours, fours, fours_a, fours_b);
  return eights;
}

/// Adds the matches of `byte_class`'s needles in the `registers` whole registers from
/// `text` to counts[byte_class.first] and on.
inline void count_class(const char* text, std::size_t registers, const ByteClass& byte_class,
                        std::uint64_t* counts) {
  const ClassLookup bits(text, byte_class);
  std::uint64_t* const class_counts = counts + byte_class.first;
  Vector ones = no_bits(), twos = no_bits(), fours = no_bits(), eights = no_bits();
  std::size_t at = 0;
  for (; at + 16 <= registers; at += 16) {
    const Vector eights_a = add_eight(bits, at, ones, twos, fours);
    const Vector eights_b = add_eight(bits, at + 8, ones, twos, fours);
    Vector sixteens;
    carry_save_add(sixteens, eights, eights, eights_a, eights_b);
    add_bit_counts(class_counts, byte_class.count, sixteens, 16);
  }
  for (; at < registers; ++at) add_bit_counts(class_counts, byte_class.count, bits(at), 1);
  add_bit_counts(class_counts, byte_class.count, ones, 1);
  add_bit_counts(class_counts, byte_class.count, twos, 2);
  add_bit_counts(class_counts, byte_class.count, fours, 4);
  add_bit_counts(class_counts, byte_class.count, eights, 8);
}

static_assert(kClassFrom <= kByteGroup + 1, "a class too small to classify is tallied at once");

/// SearchKernel::count_bytes: each class of kClassFrom needles or more classified, a
/// smaller one tallied (count_group_of), over the text's whole steps, which the first
/// brings into the L1 cache for the others; the bytes after them a byte at a time.
inline void count_bytes_by_class(const char* text, std::size_t size, const ByteNeedles& needles,
                                 std::uint64_t* counts) {
  const std::size_t steps = size / kStepBytes;
  for (const ByteClass& byte_class : needles.classes) {
    if (byte_class.count >= kClassFrom) {
      count_class(text, steps * (kStepBytes / kVectorBytes), byte_class, counts);
    } else {
      count_group_of<kByteGroup>(text, steps, needles.bytes.data() + byte_class.first,
                                 counts + byte_class.first, byte_class.count);
    }
  }
  const std::size_t whole = steps * kStepBytes;
  count_bytes_scalar(text + whole, size - whole, needles, counts);
}

}  // namespace quillstone::QUILLSTONE_WIDTH
