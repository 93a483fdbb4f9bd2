// The division by the scales that the map drawing uses gives exactly the
// quotients of the division operator.
#include "map/divide.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>

TEST(ExactDivision, SameQuotientsAsTheDivisionOperator) {
  std::mt19937_64 rng(7);
  const int64_t divisors[] = {1, 2, 3, 7, 62, 625, 10000, 24467, 53191, 157232, 1030424, 2147483647};
  for (int64_t d : divisors) {
    exact_divisor v = make_exact_divisor(static_cast<uint64_t>(d));
    // Around multiples of the divisor, where a rounding error would show.
    for (int64_t k = -1000; k <= 1000; ++k)
      for (int64_t e = -2; e <= 2; ++e) {
        int64_t n = k * d + e;
        ASSERT_EQ(divide_toward_zero(n, v), n / d) << n << " / " << d;
      }
    // Numerators of the transform: 32-bit coordinates times 10000, and more.
    for (int i = 0; i < 20000; ++i) {
      int64_t n = static_cast<int64_t>(rng() >> (1 + rng() % 63)) * ((rng() & 1) ? 1 : -1);
      ASSERT_EQ(divide_toward_zero(n, v), n / d) << n << " / " << d;
    }
    for (int64_t n : {INT64_MAX, INT64_MIN + 1, (int64_t)INT32_MAX * 10000, (int64_t)INT32_MIN * 10000})
      ASSERT_EQ(divide_toward_zero(n, v), n / d) << n << " / " << d;
  }
}
