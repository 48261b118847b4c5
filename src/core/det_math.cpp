#include "core/det_math.h"

#include <cmath>

#include "core/log.h"

// Every line below is one IEEE operation in the precision of its operands:
// float steps stay float, double steps widen their float operands exactly and
// narrow only where a float is assigned. The order of the operations is part
// of the result; do not regroup, fold or fuse them (the build turns off
// contraction, and nothing here may be built with fast-math).

namespace {

// Range reduction shared by the sine and the cosine (single precision).
constexpr float FourOverPi = 1.27323949337005615234375f;
constexpr float TotalLossLimit = 16777215.0f;
constexpr float PartialLossLimit = 8192.0f;
constexpr float PiOver4 = 0.785398185253143310546875f;
constexpr float PiOver4A = 0.78515625f;
constexpr float PiOver4B = 0.00024187564849853515625f;
constexpr float PiOver4C = 3.77489497744594108e-8f;

// Sine and cosine polynomials: the sine keeps them in single precision...
constexpr float SinCoef0f = -1.9515295891e-4f;
constexpr float SinCoef1f = 8.3321608736e-3f;
constexpr float SinCoef2f = 1.6666654611e-1f;
constexpr float CosCoef0f = 2.443315711809948e-5f;
constexpr float CosCoef1f = 1.388731625493765e-3f;
constexpr float CosCoef2f = 4.166664568298827e-2f;

// ...and the cosine in double precision.
constexpr double SinCoef0d = -1.9515295891e-4;
constexpr double SinCoef1d = 8.3321608736e-3;
constexpr double SinCoef2d = 1.6666654611e-1;
constexpr double CosCoef0d = 2.443315711809948e-5;
constexpr double CosCoef1d = 1.388731625493765e-3;
constexpr double CosCoef2d = 4.166664568298827e-2;

// Logarithm.
constexpr float HalfSqrt2 = 0.70710678118654752440f;
constexpr float LogOfSmallest = -103.278929903431851103f;  // log(2^-149)
constexpr double LogCoef0 = 7.0376836292e-2;
constexpr double LogCoef1 = 1.1514610310e-1;
constexpr double LogCoef2 = 1.1676998740e-1;
constexpr double LogCoef3 = 1.2420140846e-1;
constexpr double LogCoef4 = 1.4249322787e-1;
constexpr double LogCoef5 = 1.6668057665e-1;
constexpr double LogCoef6 = 2.0000714765e-1;
constexpr double LogCoef7 = 2.4999993993e-1;
constexpr double LogCoef8 = 3.3333331174e-1;
constexpr double Ln2Low = -2.12194440e-4;
constexpr double Ln2High = 0.693359375;

// The exact values every compiler must have rounded the literals to. Floats
// are checked against their exact decimal expansion, doubles against their
// exact binary form.
static_assert(double(FourOverPi) == 1.27323949337005615234375);
static_assert(double(TotalLossLimit) == 16777215.0);
static_assert(double(PartialLossLimit) == 8192.0);
static_assert(double(PiOver4) == 0.785398185253143310546875);
static_assert(double(PiOver4A) == 0.78515625);
static_assert(double(PiOver4B) == 0.00024187564849853515625);
static_assert(double(PiOver4C) == 3.7748950632021660567261278629302978515625e-8);
static_assert(double(SinCoef0f) == -0.000195152955711819231510162353515625);
static_assert(double(SinCoef1f) == 0.00833216123282909393310546875);
static_assert(double(SinCoef2f) == 0.16666655242443084716796875);
static_assert(double(CosCoef0f) == 0.00002443315679556690156459808349609375);
static_assert(double(CosCoef1f) == 0.00138873164542019367218017578125);
static_assert(double(CosCoef2f) == 0.0416666455566883087158203125);
static_assert(double(HalfSqrt2) == 0.707106769084930419921875);
static_assert(double(LogOfSmallest) == -103.2789306640625);
static_assert(SinCoef0d == -0x1.9943f27086a6cp-13);
static_assert(SinCoef1d == 0x1.11073b3a82ffep-7);
static_assert(SinCoef2d == 0x1.5555452709addp-3);
static_assert(CosCoef0d == 0x1.99eb9c5ac8ebfp-16);
static_assert(CosCoef1d == 0x1.6c0c33a85cd5fp-10);
static_assert(CosCoef2d == 0x1.55554a115bc8fp-5);
static_assert(LogCoef0 == 0x1.204376245245ap-4);
static_assert(LogCoef1 == 0x1.d7a370b138b4bp-4);
static_assert(LogCoef2 == 0x1.de4a34d098e98p-4);
static_assert(LogCoef3 == 0x1.fcba9db73ed2cp-4);
static_assert(LogCoef4 == 0x1.23d37d4cd3339p-3);
static_assert(LogCoef5 == 0x1.555ca04cb8abbp-3);
static_assert(LogCoef6 == 0x1.999d58f0fbe3ep-3);
static_assert(LogCoef7 == 0x1.fffff7f002b13p-3);
static_assert(LogCoef8 == 0x1.555553e25cd96p-2);
static_assert(Ln2Low == -0x1.bd0105c4242eap-13);
static_assert(Ln2High == 0x1.63p-1);

// The argument reduced to [-pi/4, pi/4] around a multiple of pi/4.
struct Reduced {
  bool total_loss;  // argument too large: the caller returns +0
  int octant;       // 0..7, always even
  float r;          // remainder
  float z;          // r * r
};

// a is the argument's magnitude (-0 and NaN pass through as they are).
// The messages name the calling function: "sinf" or "cinf".
Reduced reduce(float a, const char* name) {
  Reduced out{};
  if (a > TotalLossLimit) {
    log_error() << name << " error: TLOSS" << std::endl;
    out.total_loss = true;
    return out;
  }
  const float scaled = a * FourOverPi;
  // Truncation toward zero; a NaN has no integer part, and gives NaN below
  // whatever octant it takes.
  int j = scaled == scaled ? static_cast<int>(scaled) : 0;
  float y = static_cast<float>(j);
  if (j & 1) {
    j = j + 1;
    y = y + 1.0f;
  }
  j = j & 7;
  float r;
  if (a > PartialLossLimit) {
    log_error() << name << " error: PLOSS" << std::endl;
    const float yp = y * PiOver4;
    r = a - yp;
  } else {
    const float ya = y * PiOver4A;
    r = a - ya;
    const float yb = y * PiOver4B;
    r = r - yb;
    const float yc = y * PiOver4C;
    r = r - yc;
  }
  out.octant = j;
  out.r = r;
  out.z = r * r;
  return out;
}

}  // namespace

namespace {

// Sine of an argument of magnitude a reduced to red; x < 0 flips the sign.
inline float sin_of(bool negative, const Reduced& red) {
  int sign = negative ? -1 : 1;
  int j = red.octant;
  if (j > 3) {
    sign = -sign;
    j = j - 4;
  }
  const float z = red.z;
  const float r = red.r;
  float result;
  if (j == 1 || j == 2) {
    float q = z * CosCoef0f;
    q = q - CosCoef1f;
    q = q * z;
    q = q + CosCoef2f;
    const float zz = z * z;
    q = q * zz;
    const double half_z = double(z) * 0.5;
    const double t = double(q) - half_z;
    result = static_cast<float>(t) + 1.0f;
  } else {
    float p = z * SinCoef0f;
    p = p + SinCoef1f;
    p = p * z;
    p = p - SinCoef2f;
    float zr = z * r;
    zr = zr * p;
    result = r + zr;
  }
  if (sign < 0) result = -result;
  return result;
}

inline float cos_of(const Reduced& red) {
  int sign = 1;
  int j = red.octant;
  if (j > 3) {
    j = j - 4;
    sign = -1;
  }
  if (j > 1) sign = -sign;
  const double z = red.z;
  const double r = red.r;
  float result;
  if (j == 1 || j == 2) {
    double p = z * SinCoef0d;
    p = p + SinCoef1d;
    p = p * z;
    p = p - SinCoef2d;
    double zp = z * p;
    zp = zp * r;
    result = static_cast<float>(r + zp);
  } else {
    double q = z * CosCoef0d;
    q = q - CosCoef1d;
    q = q * z;
    q = q + CosCoef2d;
    q = q * z;
    q = q * z;
    const float qf = static_cast<float>(q);
    const double half_z = z * 0.5;
    const double t = double(qf) - half_z;
    result = static_cast<float>(t) + 1.0f;
  }
  if (sign < 0) result = -result;
  return result;
}

}  // namespace

float det_sinf(float x) {
  const float a = x < 0 ? -x : x;
  const Reduced red = reduce(a, "sinf");
  if (red.total_loss) return 0.0f;
  return sin_of(x < 0, red);
}

float det_cosf(float x) {
  const float a = x < 0 ? -x : x;
  const Reduced red = reduce(a, "cinf");
  if (red.total_loss) return 0.0f;
  return cos_of(red);
}

void det_sincosf(float x, float* s, float* c) {
  const float a = x < 0 ? -x : x;
  // Where a reduction logs (or on NaN), each function logs its own name.
  if (!(a <= PartialLossLimit)) {
    *s = det_sinf(x);
    *c = det_cosf(x);
    return;
  }
  const Reduced red = reduce(a, "sinf");
  *s = sin_of(x < 0, red);
  *c = cos_of(red);
}

float det_logf(float x) {
  if (!(x > 0)) {
    log_error() << (x == 0 ? "logf error: SING" : "logf error: DOMAIN") << std::endl;
    return LogOfSmallest;
  }
  int e = 0;
  const float m = std::frexp(x, &e);  // exact, subnormals included
  float f;
  if (m < HalfSqrt2) {
    e = e - 1;
    const float m2 = m + m;
    f = m2 - 1.0f;
  } else {
    f = m - 1.0f;
  }
  const float z = f * f;
  const double fd = f;
  double p = LogCoef0;
  p = p * fd;
  p = p - LogCoef1;
  p = p * fd;
  p = p + LogCoef2;
  p = p * fd;
  p = p - LogCoef3;
  p = p * fd;
  p = p + LogCoef4;
  p = p * fd;
  p = p - LogCoef5;
  p = p * fd;
  p = p + LogCoef6;
  p = p * fd;
  p = p - LogCoef7;
  p = p * fd;
  p = p + LogCoef8;
  double fp = fd * p;
  fp = fp * double(z);
  float y = static_cast<float>(fp);
  double fe = 0.0;
  if (e != 0) {
    fe = static_cast<float>(e);
    const double low = fe * Ln2Low;
    y = static_cast<float>(double(y) + low);
  }
  const double half_z = double(z) * -0.5;
  y = static_cast<float>(half_z + double(y));
  float s = f + y;
  if (e != 0) {
    const double high = fe * Ln2High;
    s = static_cast<float>(high + double(s));
  }
  return s;
}

namespace {

// Double precision: pi/2 in three parts, the first two of 33 bits so that
// k * part is exact for every quadrant count k below 2^20.
constexpr double TwoOverPi = 0x1.45f306dc9c883p-1;
constexpr double PiOver2A = 0x1.921fb544p+0;
constexpr double PiOver2B = 0x1.0b4611a6p-34;
constexpr double PiOver2C = 0x1.3198a2e037073p-69;
constexpr double TwoPi = 0x1.921fb54442d18p+2;
constexpr double ExactReductionLimit = 1.0e6;  // quadrant count below 2^20

// Taylor coefficients (-1)^n / (2n+1)! and (-1)^n / (2n)!, each the nearest
// double; on [-pi/4, pi/4] the terms left out are below 1e-19.
constexpr double SinD1 = -0x1.5555555555555p-3;
constexpr double SinD2 = 0x1.1111111111111p-7;
constexpr double SinD3 = -0x1.a01a01a01a01ap-13;
constexpr double SinD4 = 0x1.71de3a556c734p-19;
constexpr double SinD5 = -0x1.ae64567f544e4p-26;
constexpr double SinD6 = 0x1.6124613a86d09p-33;
constexpr double SinD7 = -0x1.ae7f3e733b81fp-41;
constexpr double SinD8 = 0x1.952c77030ad4ap-49;
constexpr double CosD2 = 0x1.5555555555555p-5;
constexpr double CosD3 = -0x1.6c16c16c16c17p-10;
constexpr double CosD4 = 0x1.a01a01a01a01ap-16;
constexpr double CosD5 = -0x1.27e4fb7789f5cp-22;
constexpr double CosD6 = 0x1.1eed8eff8d898p-29;
constexpr double CosD7 = -0x1.93974a8c07c9dp-37;
constexpr double CosD8 = 0x1.ae7f3e733b81fp-45;
constexpr double CosD9 = -0x1.6827863b97d97p-53;

// sin(r) for |r| <= pi/4 (a little more after rounding).
double sin_poly(double r) {
  const double z = r * r;
  double p = SinD8;
  p = p * z;
  p = p + SinD7;
  p = p * z;
  p = p + SinD6;
  p = p * z;
  p = p + SinD5;
  p = p * z;
  p = p + SinD4;
  p = p * z;
  p = p + SinD3;
  p = p * z;
  p = p + SinD2;
  p = p * z;
  p = p + SinD1;
  double rz = r * z;
  rz = rz * p;
  return r + rz;
}

// cos(r) for |r| <= pi/4: 1 - z/2 with its rounding error carried into the
// small tail.
double cos_poly(double r) {
  const double z = r * r;
  double p = CosD9;
  p = p * z;
  p = p + CosD8;
  p = p * z;
  p = p + CosD7;
  p = p * z;
  p = p + CosD6;
  p = p * z;
  p = p + CosD5;
  p = p * z;
  p = p + CosD4;
  p = p * z;
  p = p + CosD3;
  p = p * z;
  p = p + CosD2;
  const double zz = z * z;
  const double tail = zz * p;
  const double hz = z * 0.5;
  const double w = 1.0 - hz;
  const double lost = 1.0 - w;
  const double err = lost - hz;
  const double small = err + tail;
  return w + small;
}

// a >= 0 and finite; r = a - k pi/2 with |r| <= about pi/4; returns k mod 4.
int reduce_quadrant(double a, double& r) {
  if (a > ExactReductionLimit) a = std::fmod(a, TwoPi);  // exact
  const double scaled = a * TwoOverPi;
  const double k = std::floor(scaled + 0.5);
  const double ka = k * PiOver2A;
  const double kb = k * PiOver2B;
  const double kc = k * PiOver2C;
  r = a - ka;
  r = r - kb;
  r = r - kc;
  return static_cast<int>(k) & 3;
}

}  // namespace

double det_sin(double x) {
  if (!std::isfinite(x)) return x - x;
  const bool negative = x < 0;
  const double a = negative ? -x : x;
  double r = 0.0;
  const int q = reduce_quadrant(a, r);
  double s = (q & 1) ? cos_poly(r) : sin_poly(r);
  if (q >= 2) s = -s;
  return negative ? -s : s;
}

double det_cos(double x) {
  if (!std::isfinite(x)) return x - x;
  const double a = x < 0 ? -x : x;
  double r = 0.0;
  const int q = reduce_quadrant(a, r);
  double c = (q & 1) ? sin_poly(r) : cos_poly(r);
  if (q == 1 || q == 2) c = -c;
  return c;
}
