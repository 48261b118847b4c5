#include "core/det_math.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "core/sha1.h"

namespace core_det_math_test {

namespace {

using MathFn = float (*)(float);

uint32_t bits(float v) { return std::bit_cast<uint32_t>(v); }

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

struct ExactCase {
  const char* name;
  MathFn fn;
  float x;
  float expect;
  const char* message;  // the whole error output of one call
};

// Expected results are the shortest decimal forms of the exact float bits.
const ExactCase kExactCases[] = {
    {"sin", det_sinf, 0.0f, 0.0f, ""},
    {"sin", det_sinf, -0.0f, 0.0f, ""},  // +0, not -0
    {"cos", det_cosf, 0.0f, 1.0f, ""},
    {"cos", det_cosf, -0.0f, 1.0f, ""},
    {"sin", det_sinf, 1.0f, 0.84147096f, ""},
    {"cos", det_cosf, 1.0f, 0.5403023f, ""},
    {"sin", det_sinf, -2.0f, -0.9092974f, ""},
    // One unit in the last place off the correctly rounded -0.41614684.
    {"cos", det_cosf, -2.0f, -0.4161468f, ""},
    {"cos", det_cosf, 1.5707964f, -4.371139e-8f, ""},
    {"sin", det_sinf, 3.1415927f, -8.742278e-8f, ""},
    {"sin", det_sinf, 10000.0f, -0.3055794f, "sinf error: PLOSS\n"},
    {"cos", det_cosf, 10000.0f, -0.9521666f, "cinf error: PLOSS\n"},
    {"sin", det_sinf, 1e8f, 0.0f, "sinf error: TLOSS\n"},
    {"cos", det_cosf, 1e8f, 0.0f, "cinf error: TLOSS\n"},
    // Total loss gives +0 whatever the sign, infinities included.
    {"sin", det_sinf, -1e8f, 0.0f, "sinf error: TLOSS\n"},
    {"sin", det_sinf, kInf, 0.0f, "sinf error: TLOSS\n"},
    {"sin", det_sinf, -kInf, 0.0f, "sinf error: TLOSS\n"},
    {"cos", det_cosf, -kInf, 0.0f, "cinf error: TLOSS\n"},
    {"log", det_logf, 1.0f, 0.0f, ""},
    {"log", det_logf, 2.0f, 0.6931472f, ""},
    {"log", det_logf, 0.1f, -2.3025851f, ""},
    {"log", det_logf, 3.0f, 1.0986123f, ""},
    {"log", det_logf, 0.0f, -103.27893f, "logf error: SING\n"},
    {"log", det_logf, -0.0f, -103.27893f, "logf error: SING\n"},
    {"log", det_logf, -1.0f, -103.27893f, "logf error: DOMAIN\n"},
    {"log", det_logf, -kInf, -103.27893f, "logf error: DOMAIN\n"},
    {"log", det_logf, kNaN, -103.27893f, "logf error: DOMAIN\n"},
};

TEST(DetMath, ExactResultsAndMessages) {
  for (const ExactCase& c : kExactCases) {
    testing::internal::CaptureStderr();
    const float got = c.fn(c.x);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(bits(got), bits(c.expect))
        << c.name << "(" << c.x << ") = " << got << ", expected " << c.expect;
    EXPECT_EQ(err, c.message) << c.name << "(" << c.x << ")";
  }
}

// The reduction switches at 8192 (partial loss) and above 16777215 (total
// loss); the limits themselves belong to the range below.
TEST(DetMath, LossLimits) {
  struct Limit {
    float x;
    const char* sin_message;
    const char* cos_message;
  };
  const float above_partial = std::nextafter(8192.0f, kInf);
  const Limit limits[] = {
      {std::nextafter(8192.0f, 0.0f), "", ""},
      {8192.0f, "", ""},
      {above_partial, "sinf error: PLOSS\n", "cinf error: PLOSS\n"},
      {-above_partial, "sinf error: PLOSS\n", "cinf error: PLOSS\n"},
      {16777215.0f, "sinf error: PLOSS\n", "cinf error: PLOSS\n"},
      {16777216.0f, "sinf error: TLOSS\n", "cinf error: TLOSS\n"},
  };
  for (const Limit& l : limits) {
    testing::internal::CaptureStderr();
    const float s = det_sinf(l.x);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), l.sin_message) << l.x;
    testing::internal::CaptureStderr();
    const float c = det_cosf(l.x);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), l.cos_message) << l.x;
    if (std::fabs(l.x) <= 16777215.0f) {
      // Still a sine and cosine of something: the pair stays on the circle.
      EXPECT_NEAR(double(s) * s + double(c) * c, 1.0, 1e-6) << l.x;
    } else {
      EXPECT_EQ(bits(s), bits(0.0f));
      EXPECT_EQ(bits(c), bits(0.0f));
    }
  }
}

TEST(DetMath, PartialLossReportsOnEveryCall) {
  testing::internal::CaptureStderr();
  const float first = det_sinf(10000.0f);
  const float second = det_sinf(10000.0f);
  det_cosf(-9000.0f);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "sinf error: PLOSS\nsinf error: PLOSS\ncinf error: PLOSS\n");
  EXPECT_EQ(bits(first), bits(second));
}

TEST(DetMath, NaNGivesNaNWithoutMessage) {
  for (float x : {kNaN, -kNaN}) {
    testing::internal::CaptureStderr();
    EXPECT_TRUE(std::isnan(det_sinf(x)));
    EXPECT_TRUE(std::isnan(det_cosf(x)));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  }
}

// Sine is odd and cosine even bit for bit: the reduction works on |x| and only
// the sign is applied afterwards.
TEST(DetMath, Symmetry) {
  for (float x = 1e-6f; x < 8192.0f; x = x * 1.37f + 1e-3f) {
    EXPECT_EQ(bits(det_sinf(-x)), bits(-det_sinf(x))) << x;
    EXPECT_EQ(bits(det_cosf(-x)), bits(det_cosf(x))) << x;
  }
}

// The fused form gives exactly the two separate results, messages included.
TEST(DetMath, SinCosIsSineAndCosine) {
  std::vector<float> xs = {0.0f, -0.0f, kNaN, 8192.0f, -8192.0f, 8192.001f, 1e7f, 2e7f};
  for (float x = 1e-7f; x < 9000.0f; x = x * 1.013f + 1e-5f) {
    xs.push_back(x);
    xs.push_back(-x);
  }
  for (float x : xs) {
    testing::internal::CaptureStderr();
    const float s = det_sinf(x), c = det_cosf(x);
    const std::string separate = testing::internal::GetCapturedStderr();
    float fs = 0, fc = 0;
    testing::internal::CaptureStderr();
    det_sincosf(x, &fs, &fc);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), separate) << x;
    EXPECT_EQ(bits(fs), bits(s)) << x;
    EXPECT_EQ(bits(fc), bits(c)) << x;
  }
}

// A sweep through every octant catches a wrong sign, branch or coefficient,
// which would be far off the true value somewhere in the sweep.
TEST(DetMath, CloseToTrueSineAndCosine) {
  double worst_sin = 0, worst_cos = 0;
  for (int i = -200000; i <= 200000; ++i) {
    const float x = float(i) * 0.0123f;  // about +-2460, every octant many times
    worst_sin = std::max(worst_sin, std::fabs(det_sinf(x) - std::sin(double(x))));
    worst_cos = std::max(worst_cos, std::fabs(det_cosf(x) - std::cos(double(x))));
  }
  EXPECT_LT(worst_sin, 1.5e-7);
  EXPECT_LT(worst_cos, 1.5e-7);
}

// Relative error within a few units in the last place, subnormals included
// (frexp must normalise them).
TEST(DetMath, CloseToTrueLogarithm) {
  const float smallest = std::numeric_limits<float>::denorm_min();
  for (float x : {smallest, 2 * smallest, 3 * smallest, 1e-40f, 1.1754942e-38f}) {
    const double truth = std::log(double(x));
    EXPECT_NEAR(det_logf(x), truth, std::fabs(truth) * 3e-7) << x;
  }
  for (float x = 1e-38f; x < 3e38f; x *= 1.0173f) {
    const double truth = std::log(double(x));
    const double ulp = std::fabs(std::nextafter(float(truth), kInf) - float(truth));
    EXPECT_LE(std::fabs(det_logf(x) - truth), 2 * ulp + 1e-9) << x;
  }
}

// Results over 2^18 patterns spread over the whole float range plus the
// special values, and the message text, against a SHA-1 computed by an
// independent model of the same operation sequence (det_math_model.py).
// NaN results count as one NaN: their payload is not part of the contract.
TEST(DetMath, MatchesIndependentModel) {
  const uint32_t special[] = {
      0x00000000, 0x80000000, 0x7F800000, 0xFF800000, 0x7FC00000, 0xFFC00000,
      0x7F800001, 0x00000001, 0x007FFFFF, 0x00800000, 0x7F7FFFFF, 0x3F3504F3,
      0x45FFFFFF, 0x46000000, 0x46000001, 0x4B7FFFFE, 0x4B7FFFFF, 0x4B800000,
  };
  Sha1 sha;
  sha.init();
  auto hash = [&sha](uint32_t pattern) {
    const float x = std::bit_cast<float>(pattern);
    for (MathFn fn : {det_sinf, det_cosf, det_logf}) {
      const float v = fn(x);
      const uint32_t b = std::isnan(v) ? 0x7FC00000u : bits(v);
      const uint8_t le[4] = {uint8_t(b), uint8_t(b >> 8), uint8_t(b >> 16), uint8_t(b >> 24)};
      sha.update(le, 4);
    }
  };
  testing::internal::CaptureStderr();
  for (uint32_t b : special) {
    hash(b);
    hash(b ^ 0x80000000u);
  }
  for (uint32_t i = 0; i < (1u << 18); ++i) hash((i << 14) | (i & 0x3FFF));
  const std::string messages = testing::internal::GetCapturedStderr();
  sha.update(messages.data(), messages.size());
  uint8_t digest[20];
  sha.final(digest);
  EXPECT_EQ(sha1_hex(digest), "b599533b7e0cefade837bca42912cbc575271522");
}

// The double sine and cosine, pinned to values of the independent model
// (det_math_double_model.py).
TEST(DetMathDouble, PinnedValues) {
  struct Pinned {
    double x;
    double sin;
    double cos;
  };
  const Pinned pinned[] = {
      {0.0, 0.0, 1.0},
      {1.0, 0x1.aed548f090ceep-1, 0x1.14a280fb5068cp-1},
      {-2.0, -0x1.d18f6ead1b446p-1, -0x1.aa22657537205p-2},
      // pi/6: the sine one ulp below 0.5, as the steps give it.
      {0.5235987755982988, 0x1.fffffffffffffp-2, 0x1.bb67ae8584cabp-1},
      {1e6, -0x1.6664b2568d867p-2, 0x1.df9df9906d32cp-1},
      // Beyond 1e6 the argument is first reduced modulo the double nearest 2 pi.
      {1e300, -0x1.52ec076f4df9dp-1, 0x1.7fc3f18dde1dap-1},
  };
  for (const Pinned& p : pinned) {
    EXPECT_EQ(std::bit_cast<uint64_t>(det_sin(p.x)), std::bit_cast<uint64_t>(p.sin)) << p.x;
    EXPECT_EQ(std::bit_cast<uint64_t>(det_cos(p.x)), std::bit_cast<uint64_t>(p.cos)) << p.x;
  }
  const double inf = std::numeric_limits<double>::infinity();
  for (double x : {inf, -inf, std::numeric_limits<double>::quiet_NaN()}) {
    EXPECT_TRUE(std::isnan(det_sin(x))) << x;
    EXPECT_TRUE(std::isnan(det_cos(x))) << x;
  }
}

TEST(DetMathDouble, SymmetryAndAccuracy) {
  long double worst = 0;
  double worst_x = 0;
  for (double x = 1e-9; x < 1e6; x = x * 1.0007 + 1e-7) {
    EXPECT_EQ(std::bit_cast<uint64_t>(det_sin(-x)), std::bit_cast<uint64_t>(-det_sin(x))) << x;
    EXPECT_EQ(std::bit_cast<uint64_t>(det_cos(-x)), std::bit_cast<uint64_t>(det_cos(x))) << x;
    const long double xs[2] = {std::sin(static_cast<long double>(x)), std::cos(static_cast<long double>(x))};
    const double got[2] = {det_sin(x), det_cos(x)};
    for (int i = 0; i < 2; ++i) {
      const double near = static_cast<double>(xs[i]);
      const double ulp = std::nextafter(std::fabs(near), 2.0) - std::fabs(near);
      const long double err = std::fabs(got[i] - xs[i]) / ulp;
      if (err > worst) {
        worst = err;
        worst_x = x;
      }
    }
  }
  EXPECT_LE(worst, 3.0L) << "at " << worst_x;
}

// Results over 2^16 bit patterns covering every exponent and sign and a
// dense run of angles, against the independent model's SHA-1.
TEST(DetMathDouble, MatchesIndependentModel) {
  Sha1 sha;
  sha.init();
  auto hash = [&sha](double x) {
    for (double v : {det_sin(x), det_cos(x)}) {
      const uint64_t b = std::isnan(v) ? 0x7FF8000000000000u : std::bit_cast<uint64_t>(v);
      uint8_t le[8];
      for (int i = 0; i < 8; ++i) le[i] = uint8_t(b >> (8 * i));
      sha.update(le, 8);
    }
  };
  for (uint64_t i = 0; i < (1u << 16); ++i)
    hash(std::bit_cast<double>((i << 48) | ((i * 0x9E3779B97F4A7C15u) & 0xFFFFFFFFFFFFu)));
  for (int i = -20000; i <= 20000; ++i) hash(i * 0.000785);
  uint8_t digest[20];
  sha.final(digest);
  EXPECT_EQ(sha1_hex(digest), "37078dc02c46a8940eaf35846f75c422d9f44ae8");
}

}  // namespace

}  // namespace core_det_math_test
