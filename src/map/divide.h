// Truncating division by a divisor that stays the same for many divisions
// (the view scales during one drawing): a multiplication by a reciprocal
// fixed once. The quotient is exactly that of the division operator: with
// m = ceil(2^64 / d) the high half of a * m is floor(a / d) whenever
// a * d < 2^64; larger numerators take the division itself.
#pragma once
#include <cstdint>

struct exact_divisor {
  uint64_t d = 1;
  uint64_t m = 0;      // ceil(2^64 / d), for d > 1
  uint64_t limit = 0;  // the largest numerator the multiplication serves
};

inline exact_divisor make_exact_divisor(uint64_t d) {
  exact_divisor v;
  v.d = d;
  if (d > 1) {
    v.m = static_cast<uint64_t>(((static_cast<unsigned __int128>(1) << 64) + d - 1) / d);
    v.limit = UINT64_MAX / d;
  }
  return v;
}

// n / v.d rounded toward zero, as the / operator on int64_t does.
inline int64_t divide_toward_zero(int64_t n, const exact_divisor& v) {
  const uint64_t sign = static_cast<uint64_t>(n >> 63);  // all ones when n < 0
  const uint64_t a = (static_cast<uint64_t>(n) ^ sign) - sign;
  uint64_t q;
#if defined(__wasm__)
  // WebAssembly divides 64-bit numbers in one instruction but has no 64 x 64
  // -> 128-bit multiplication (a library call): the division is the quicker.
  q = a / v.d;
#else
  if (__builtin_expect(a <= v.limit, 1))
    q = static_cast<uint64_t>((static_cast<unsigned __int128>(a) * v.m) >> 64);
  else
    q = a / v.d;
#endif
  return static_cast<int64_t>((q ^ sign) - sign);
}
