#pragma once

// How a per-width file compiles the engine's generic scans for its instruction set. A
// template cannot carry a target attribute of its own, and GCC and Clang refuse to inline
// an always-inline vector operation into a function compiled without its target. So each
// per-width file includes every standard and engine header first, then opens a target
// region, in which every function it defines (the generic bodies included) is compiled for
// that width, and each width's copy lands in a namespace of its own (quillstone::sse2,
// quillstone::avx2, quillstone::avx512): nothing compiled for a wider CPU can be the copy
// the linker keeps for a narrower path. No per-width file has -m flags of its own, for the
// same reason: an inline function of a standard header built there for AVX2 could be the
// one the SSE2 path calls.
//
//   QUILLSTONE_TARGET_REGION("avx2,bmi,popcnt")
//   #include "search/vector_avx2.h"      // the width's vector type, in quillstone::avx2
//   #include "search/needle_scan.h"      // a generic body, in the same namespace
//   QUILLSTONE_END_TARGET_REGION

#define QUILLSTONE_PRAGMA(text) _Pragma(#text)

#if defined(__clang__)
#define QUILLSTONE_TARGET_REGION(features) \
  QUILLSTONE_PRAGMA(clang attribute push(__attribute__((target(features))), apply_to = function))
#define QUILLSTONE_END_TARGET_REGION _Pragma("clang attribute pop")
#elif defined(__GNUC__)
#define QUILLSTONE_TARGET_REGION(features) \
  _Pragma("GCC push_options") QUILLSTONE_PRAGMA(GCC target(features))
#define QUILLSTONE_END_TARGET_REGION _Pragma("GCC pop_options")
#endif

/// A vector operation: always inlined, so that no vector value is ever passed through the
/// stack, where MinGW's GCC aligns 32-byte spills wrongly on Windows x64 (GCC bug 54412),
/// and so that its target is the caller's.
#define QUILLSTONE_VECTOR_OP __attribute__((always_inline)) inline
