// Synthesises the game's sound effects and music and writes them as Ogg
// Vorbis: the samples mono at 48000 Hz into DATA/samples, the music tracks
// stereo at 48000 Hz into DATA/music. Everything is made from oscillators,
// filtered noise from a fixed-seed generator and envelopes, so a rerun with
// the same libvorbis writes the same files.
//
//   cmake --build BUILD --target sounds     (builds make_sounds, writes data/)
//   BUILD/tests/make_sounds DATA            (the same by hand)
//
// Index of this file
// [SECTION] Noise, filters, oscillators
// [SECTION] Ogg Vorbis writer
// [SECTION] Effect samples
// [SECTION] Music
// [SECTION] main
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "Sound/ogg_fixture.h"

namespace {

constexpr int Rate = 48000;
constexpr double Pi = 3.14159265358979323846;
constexpr double TwoPi = 2 * Pi;

using Wave = std::vector<float>;

// [SECTION] Noise, filters, oscillators

// A small fixed-seed generator (splitmix64): the library's distributions may
// differ between standard libraries, this does not.
struct Noise {
  uint64_t s;
  explicit Noise(uint64_t seed) : s(seed) {}
  uint64_t next() {
    uint64_t z = (s += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }
  // Uniform in [0, 1).
  double unit() { return double(next() >> 11) * (1.0 / 9007199254740992.0); }
  // Uniform in [-1, 1).
  double white() { return 2 * unit() - 1; }
};

// One-pole low-pass with its cutoff in Hz; the cutoff may change per frame.
struct LowPass {
  double y = 0;
  double step(double x, double cutoff) {
    double a = 1 - std::exp(-TwoPi * cutoff / Rate);
    y += a * (x - y);
    return y;
  }
};

struct HighPass {
  LowPass lp;
  double step(double x, double cutoff) { return x - lp.step(x, cutoff); }
};

// A two-pole resonant band-pass (constant peak gain), for tuned noise.
struct BandPass {
  double b0 = 0, b2 = 0, a1 = 0, a2 = 0;
  double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  BandPass(double freq, double q) {
    double w = TwoPi * freq / Rate;
    double alpha = std::sin(w) / (2 * q);
    double a0 = 1 + alpha;
    b0 = alpha / a0;
    b2 = -alpha / a0;
    a1 = -2 * std::cos(w) / a0;
    a2 = (1 - alpha) / a0;
  }
  double step(double x) {
    double y = b0 * x + b2 * x2 - a1 * y1 - a2 * y2;
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    return y;
  }
};

// A rising edge over attack seconds, then exponential decay with time
// constant tau.
double hit_env(double t, double attack, double tau) {
  if (t < 0) return 0;
  if (t < attack) return t / attack;
  return std::exp(-(t - attack) / tau);
}

// Linear fade of the last seconds of a wave to zero, so a sample never stops
// on a step.
void fade_tail(Wave& w, double seconds) {
  size_t n = std::min(w.size(), size_t(seconds * Rate));
  for (size_t i = 0; i < n; ++i) w[w.size() - 1 - i] *= float(double(i) / double(n));
}

void normalise(Wave& w, double peak) {
  double m = 0;
  for (float v : w) m = std::max(m, double(std::fabs(v)));
  if (m > 0)
    for (float& v : w) v = float(v * peak / m);
}

// Sums decaying sine partials: {ratio, amplitude, decay time constant}.
struct Partial {
  double ratio, amp, tau;
};

Wave partials(double seconds, double freq, const std::vector<Partial>& ps, double attack) {
  Wave w(size_t(seconds * Rate));
  for (size_t i = 0; i < w.size(); ++i) {
    double t = double(i) / Rate;
    double v = 0;
    for (const Partial& p : ps) v += p.amp * hit_env(t, attack, p.tau) * std::sin(TwoPi * freq * p.ratio * t);
    w[i] = float(v);
  }
  return w;
}

// Band-limited sawtooth by polyBLEP: phase in [0, 1), dt the phase step.
double saw(double phase, double dt) {
  double v = 2 * phase - 1;
  if (phase < dt) {
    double x = phase / dt;
    v -= x + x - x * x - 1;
  } else if (phase > 1 - dt) {
    double x = (phase - 1) / dt;
    v -= x * x + x + x + 1;
  }
  return v;
}

// [SECTION] Ogg Vorbis writer

// The Ogg Vorbis bytes of the given channels (all of one length), each
// sample clamped to [-1, 1].
std::string encode(const std::vector<Wave>& chans, float quality, int serial) {
  const std::string bytes = ogg_fixture::encode_vorbis(
      int(chans.size()), Rate, long(chans[0].size()),
      [&](int c, long i) { return std::clamp(chans[size_t(c)][size_t(i)], -1.0f, 1.0f); }, quality,
      serial, 4096);
  if (bytes.empty()) {
    std::fprintf(stderr, "vorbis_encode_init_vbr failed\n");
    std::exit(1);
  }
  return bytes;
}

// A stable stream serial per file name.
int serial_of(const std::string& name) {
  uint32_t h = 2166136261u;
  for (unsigned char c : name) h = (h ^ c) * 16777619u;
  return int(h & 0x7fffffff);
}

void write_file(const std::filesystem::path& path, const std::string& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  out.close();
  if (!out) {
    std::fprintf(stderr, "Cannot write %s\n", path.c_str());
    std::exit(1);
  }
  std::printf("%-32s %7zu bytes\n", path.c_str(), bytes.size());
}

// [SECTION] Effect samples

// A rocket loop of exactly one second: rumble and roar from low-passed
// noise, hiss from band-passed noise, a flutter with a whole number of cycles
// per loop. The tail is cross-faded into the head so the wave table wraps
// without a click.
Wave rocket(uint64_t seed, double rumble_hz, double roar_hz, double hiss_hz, double rumble,
            double roar, double hiss, int flutter_cycles) {
  const size_t len = Rate, fade = Rate / 10;
  Noise n(seed);
  LowPass r1, r2, o1, o2, soft;
  BandPass h(hiss_hz, 0.8);
  Wave raw(len + fade);
  // Run the filters in before keeping anything, so the head is not a ramp.
  for (int i = 0; i < Rate / 4; ++i) {
    double x = n.white();
    r2.step(r1.step(x, rumble_hz), rumble_hz);
    o2.step(o1.step(x, roar_hz), roar_hz);
    soft.step(h.step(x), 6000);
  }
  for (size_t i = 0; i < raw.size(); ++i) {
    double x = n.white();
    double t = double(i) / double(len);
    double flutter = 1 + 0.15 * std::sin(TwoPi * flutter_cycles * t) + 0.08 * std::sin(TwoPi * 3 * flutter_cycles * t + 1.0);
    double v = rumble * 12 * r2.step(r1.step(x, rumble_hz), rumble_hz) +
               roar * 4 * o2.step(o1.step(x, roar_hz), roar_hz) * flutter +
               hiss * 1.3 * soft.step(h.step(x), 6000) * flutter;
    raw[i] = float(v);
  }
  Wave w(raw.begin(), raw.begin() + long(len));
  // Equal-power blend: the head fades in from the frames that follow the end.
  for (size_t i = 0; i < fade; ++i) {
    double a = double(i) / double(fade);
    w[i] = float(raw[i] * std::sqrt(a) + raw[len + i] * std::sqrt(1 - a));
  }
  normalise(w, 0.55);
  return w;
}

// The thruster ignition: a tuned click and a short puff of gas.
Wave ignition(uint64_t seed, double click_hz) {
  Wave w(size_t(0.16 * Rate));
  Noise n(seed);
  BandPass click(click_hz, 6);
  LowPass puff;
  for (size_t i = 0; i < w.size(); ++i) {
    double t = double(i) / Rate;
    double x = n.white();
    double c = click.step(i < 24 ? x * 6 : 0);
    double p = puff.step(x, 4000 * std::exp(-t / 0.05) + 300) * hit_env(t, 0.004, 0.035);
    w[i] = float(c * 1.5 + p * 0.9);
  }
  fade_tail(w, 0.02);
  normalise(w, 0.8);
  return w;
}

// A wheel landing: a falling low tone for the tyre and a dull tick.
Wave wheel_hit(uint64_t seed, double from_hz, double to_hz) {
  Wave w(size_t(0.28 * Rate));
  Noise n(seed);
  LowPass tick;
  double phase = 0;
  for (size_t i = 0; i < w.size(); ++i) {
    double t = double(i) / Rate;
    double f = to_hz + (from_hz - to_hz) * std::exp(-t / 0.04);
    phase += f / Rate;
    double body = std::sin(TwoPi * phase) * hit_env(t, 0.002, 0.07);
    double k = tick.step(n.white(), 1800) * hit_env(t, 0.0005, 0.012);
    w[i] = float(body + 2.5 * k);
  }
  fade_tail(w, 0.03);
  normalise(w, 0.85);
  return w;
}

// A collectable gem struck: a bright chime of slightly stretched partials.
Wave chime(double freq) {
  Wave w = partials(1.3, freq,
                    {{1, 1, 0.55}, {2.01, 0.45, 0.32}, {3.03, 0.25, 0.2}, {4.2, 0.18, 0.12}, {5.43, 0.1, 0.07}},
                    0.001);
  fade_tail(w, 0.15);
  normalise(w, 0.7);
  return w;
}

// Any other gem struck: a short glassy knock.
Wave knock(uint64_t seed) {
  Wave w = partials(0.4, 520, {{1, 1, 0.07}, {1.58, 0.6, 0.05}, {2.41, 0.4, 0.035}, {3.9, 0.2, 0.02}}, 0.0008);
  Noise n(seed);
  BandPass snap(2600, 2);
  for (size_t i = 0; i < w.size(); ++i) {
    double t = double(i) / Rate;
    w[i] += float(snap.step(n.white()) * 1.2 * hit_env(t, 0.0005, 0.01));
  }
  fade_tail(w, 0.05);
  normalise(w, 0.75);
  return w;
}

// A burst: noise through a closing low-pass, a low thump under it and a
// whoosh of band-passed noise that rises and falls.
Wave burst(uint64_t seed) {
  Wave w(size_t(1.1 * Rate));
  Noise n(seed);
  LowPass body1, body2;
  BandPass whoosh(900, 1.5);
  double phase = 0;
  for (size_t i = 0; i < w.size(); ++i) {
    double t = double(i) / Rate;
    double x = n.white();
    double cutoff = 200 + 7000 * std::exp(-t / 0.09);
    double b = body2.step(body1.step(x, cutoff), cutoff) * hit_env(t, 0.003, 0.22);
    phase += (40 + 50 * std::exp(-t / 0.05)) / Rate;
    double thump = std::sin(TwoPi * phase) * hit_env(t, 0.002, 0.15);
    double wh = whoosh.step(x) * std::sin(Pi * std::min(1.0, t / 0.9)) * 0.6;
    w[i] = float(2.2 * b + 0.8 * thump + wh);
  }
  fade_tail(w, 0.2);
  normalise(w, 0.85);
  return w;
}

// The vehicle against a platform, played at 0.4 times its speed: a short
// tuned knock of wood and metal that the slow-down turns into a thud.
Wave platform(uint64_t seed, double ring_hz, double tone_hz) {
  Wave w(size_t(0.14 * Rate));
  Noise n(seed);
  BandPass ring(ring_hz, 5);
  for (size_t i = 0; i < w.size(); ++i) {
    double t = double(i) / Rate;
    double r = ring.step(n.white() * hit_env(t, 0.0005, 0.008)) * 5;
    double tone = std::sin(TwoPi * tone_hz * t) * hit_env(t, 0.001, 0.03);
    w[i] = float(r + tone);
  }
  fade_tail(w, 0.03);
  normalise(w, 0.8);
  return w;
}

// A plucked note for the maker intro's letters.
Wave pluck(double freq) {
  std::vector<Partial> ps;
  for (int k = 1; k <= 8; ++k) ps.push_back({double(k), 1.0 / k, 0.5 / (1 + 0.6 * k)});
  Wave w = partials(1.0, freq, ps, 0.002);
  fade_tail(w, 0.2);
  normalise(w, 0.6);
  return w;
}

// A soft bell for the product intro's letters.
Wave bell(double freq) {
  Wave w = partials(1.6, freq, {{1, 1, 0.7}, {2, 0.35, 0.4}, {3.0, 0.15, 0.25}, {4.16, 0.08, 0.15}, {0.5, 0.2, 0.5}},
                    0.008);
  fade_tail(w, 0.3);
  normalise(w, 0.6);
  return w;
}

double note_hz(int midi) { return 440.0 * std::pow(2.0, (midi - 69) / 12.0); }

struct Sample {
  std::string name;
  std::function<Wave()> make;
};

std::vector<Sample> samples() {
  // Maker intro: a rising pentatonic; product intro: a major-seventh arpeggio.
  const int plenk[5] = {72, 76, 79, 81, 84};
  const int ormik[5] = {74, 78, 81, 85, 86};
  const char* plenk_names[5] = {"p", "l", "e", "n", "k"};
  const char* ormik_names[5] = {"o", "r", "m", "i", "k"};
  std::vector<Sample> s;
  for (int i = 0; i < 5; ++i)
    s.push_back({std::string("intro-plenk-") + plenk_names[i], [f = note_hz(plenk[i])] { return pluck(f); }});
  for (int i = 0; i < 5; ++i)
    s.push_back({std::string("intro-ormik-") + ormik_names[i], [f = note_hz(ormik[i])] { return bell(f); }});
  s.push_back({"omk-up", [] { return rocket(11, 90, 500, 2500, 1.0, 0.8, 0.35, 6); }});
  s.push_back({"omk-down", [] { return rocket(12, 110, 650, 3000, 0.8, 0.8, 0.4, 7); }});
  s.push_back({"omk-fore", [] { return rocket(13, 140, 900, 3800, 0.5, 0.7, 0.55, 9); }});
  s.push_back({"omk-aft", [] { return rocket(14, 120, 800, 3400, 0.55, 0.7, 0.5, 8); }});
  s.push_back({"omk-on-front", [] { return ignition(21, 3200); }});
  s.push_back({"omk-on-back", [] { return ignition(22, 2600); }});
  s.push_back({"wheel-hit-front", [] { return wheel_hit(31, 150, 65); }});
  s.push_back({"wheel-hit-back", [] { return wheel_hit(32, 125, 52); }});
  s.push_back({"gem-impact-1", [] { return chime(note_hz(88)); }});
  s.push_back({"gem-impact-2", [] { return chime(note_hz(91)); }});
  s.push_back({"gem-impact-3", [] { return chime(note_hz(93)); }});
  s.push_back({"burst-impact", [] { return knock(41); }});
  s.push_back({"burst", [] { return burst(51); }});
  s.push_back({"platform-impact-1", [] { return platform(61, 950, 310); }});
  s.push_back({"platform-impact-2", [] { return platform(62, 1250, 260); }});
  s.push_back({"platform-impact-3", [] { return platform(63, 720, 350); }});
  return s;
}

// [SECTION] Music

// A stereo loop of a whole number of beats. Notes that ring past the end
// wrap to the start, and the echo runs around the loop, so the track joins
// itself without a seam when the player reopens it.
struct Track {
  long beat;  // frames per beat
  long frames;
  Wave l, r;
  Track(int bpm, int beats) : beat(Rate * 60 / bpm), frames(beat * beats), l(size_t(frames)), r(size_t(frames)) {}

  double beat_s() const { return double(beat) / Rate; }

  // Adds a mono voice, panned (-1 left .. 1 right), starting at beat b.
  void add(double b, const Wave& v, double gain, double pan) {
    long start = long(std::lround(b * double(beat)));
    double gl = gain * std::sqrt((1 - pan) / 2), gr = gain * std::sqrt((1 + pan) / 2);
    for (size_t i = 0; i < v.size(); ++i) {
      size_t j = size_t((start + long(i)) % frames);
      l[j] += float(v[i] * gl);
      r[j] += float(v[i] * gr);
    }
  }

  // Ping-pong echo, computed around the loop twice so the wrap is settled.
  void echo(double beats, double feedback, double damp_hz) {
    const long d = long(beats * double(beat));
    Wave xl = l, xr = r;
    LowPass fl, fr;
    for (int pass = 0; pass < 2; ++pass)
      for (long i = 0; i < frames; ++i) {
        long k = (i - d + frames) % frames;
        l[size_t(i)] = float(xl[size_t(i)] + feedback * fl.step(r[size_t(k)], damp_hz));
        r[size_t(i)] = float(xr[size_t(i)] + feedback * fr.step(l[size_t(k)], damp_hz));
      }
  }

  void finish(double peak) {
    double m = 0;
    for (long i = 0; i < frames; ++i) m = std::max({m, double(std::fabs(l[size_t(i)])), double(std::fabs(r[size_t(i)]))});
    for (long i = 0; i < frames; ++i) {
      l[size_t(i)] = float(l[size_t(i)] * peak / m);
      r[size_t(i)] = float(r[size_t(i)] * peak / m);
    }
  }
};

// A warm pad: three detuned saws under a low-pass, slow attack and release.
Wave pad(double freq, double seconds, double cutoff) {
  const double attack = std::min(0.6, seconds / 3), release = 1.2;
  Wave w(size_t((seconds + release) * Rate));
  const double detune[3] = {1.0, 1.0045, 0.9962};
  double ph[3] = {0, 0.31, 0.67};
  LowPass f1, f2;
  for (size_t i = 0; i < w.size(); ++i) {
    double t = double(i) / Rate;
    double v = 0;
    for (int k = 0; k < 3; ++k) {
      double dt = freq * detune[k] / Rate;
      v += saw(ph[k], dt);
      ph[k] += dt;
      if (ph[k] >= 1) ph[k] -= 1;
    }
    double env = t < attack ? t / attack : t < seconds ? 1 : std::exp(-(t - seconds) / (release / 4));
    w[i] = float(f2.step(f1.step(v / 3, cutoff), cutoff) * env);
  }
  return w;
}

// A round bass: a sine with a little octave, quick attack, short release.
Wave bass(double freq, double seconds) {
  Wave w(size_t((seconds + 0.15) * Rate));
  for (size_t i = 0; i < w.size(); ++i) {
    double t = double(i) / Rate;
    double env = (t < 0.01 ? t / 0.01 : 1) * (0.65 + 0.35 * std::exp(-t / 0.15)) *
                 (t < seconds ? 1 : std::exp(-(t - seconds) / 0.04));
    w[i] = float((std::sin(TwoPi * freq * t) + 0.25 * std::sin(TwoPi * 2 * freq * t)) * env);
  }
  return w;
}

// A soft mallet: a sine with a faint third partial.
Wave mallet(double freq, double tau) {
  Wave w = partials(tau * 5, freq, {{1, 1, tau}, {3, 0.12, tau / 3}, {4.02, 0.05, tau / 5}}, 0.003);
  fade_tail(w, 0.05);
  return w;
}

Wave kick() {
  Wave w(size_t(0.35 * Rate));
  double phase = 0;
  for (size_t i = 0; i < w.size(); ++i) {
    double t = double(i) / Rate;
    phase += (45 + 75 * std::exp(-t / 0.03)) / Rate;
    w[i] = float(std::sin(TwoPi * phase) * hit_env(t, 0.002, 0.11));
  }
  fade_tail(w, 0.03);
  return w;
}

Wave hat(uint64_t seed, double tau) {
  Wave w(size_t(tau * 6 * Rate));
  Noise n(seed);
  HighPass h1, h2;
  for (size_t i = 0; i < w.size(); ++i) {
    double t = double(i) / Rate;
    w[i] = float(h2.step(h1.step(n.white(), 7000), 7000) * hit_env(t, 0.0005, tau));
  }
  fade_tail(w, tau);
  return w;
}

Wave snare(uint64_t seed) {
  Wave w(size_t(0.3 * Rate));
  Noise n(seed);
  BandPass b(1800, 0.9);
  for (size_t i = 0; i < w.size(); ++i) {
    double t = double(i) / Rate;
    w[i] = float(b.step(n.white()) * 1.5 * hit_env(t, 0.001, 0.07) +
                 0.5 * std::sin(TwoPi * 185 * t) * hit_env(t, 0.001, 0.04));
  }
  fade_tail(w, 0.05);
  return w;
}

// A chord as MIDI notes: the bass root first, then the pad's voices.
struct Chord {
  int root;
  std::vector<int> voices;
};

// "possible": the level menu. Slow pads over a walking bass, with a sparse
// mallet arpeggio; 80 beats per minute, eight bars of four.
Track make_possible() {
  Track t(80, 32);
  const Chord chords[4] = {{38, {62, 66, 69, 73}},   // Dmaj7
                           {35, {59, 62, 66, 69}},   // Bm7
                           {31, {59, 62, 67, 71}},   // Gmaj7
                           {33, {57, 61, 64, 67}}};  // A7
  Noise n(101);
  for (int bar = 0; bar < 8; ++bar) {
    const Chord& c = chords[(bar / 2) % 4];
    const double b0 = bar * 4;
    if (bar % 2 == 0)
      for (size_t k = 0; k < c.voices.size(); ++k)
        t.add(b0, pad(note_hz(c.voices[k]), 8 * t.beat_s() - 0.3, 1400), 0.16, k % 2 ? 0.5 : -0.5);
    t.add(b0, bass(note_hz(c.root), 1.6 * t.beat_s()), 0.28, 0);
    t.add(b0 + 2, bass(note_hz(c.root + 7), 1.6 * t.beat_s()), 0.22, 0);
    for (int e = 0; e < 8; ++e) {
      if (n.unit() < 0.35) continue;  // leave gaps in the arpeggio
      int v = c.voices[size_t(e % 4)] + (e >= 4 ? 12 : 0);
      t.add(b0 + e * 0.5, mallet(note_hz(v), 0.35), 0.22, e % 2 ? 0.6 : -0.6);
    }
  }
  t.echo(0.75, 0.35, 2500);
  t.finish(0.8);
  return t;
}

// "beat": the team menu. A light groove at 120 beats per minute: kick,
// snare, hats, an eighth-note bass and pads; sixteen bars.
Track make_beat() {
  Track t(120, 64);
  const Chord chords[4] = {{33, {57, 60, 64, 67}},   // Am7
                           {29, {57, 60, 65, 69}},   // Fmaj7
                           {36, {55, 60, 64, 67}},   // C
                           {31, {55, 59, 62, 67}}};  // G
  const Wave k = kick(), s = snare(201), h = hat(202, 0.02), ho = hat(203, 0.08);
  for (int bar = 0; bar < 16; ++bar) {
    const Chord& c = chords[(bar / 2) % 4];
    const double b0 = bar * 4;
    if (bar % 2 == 0)
      for (size_t v = 0; v < c.voices.size(); ++v)
        t.add(b0, pad(note_hz(c.voices[v]), 8 * t.beat_s() - 0.2, bar >= 8 ? 2200 : 1500), 0.12, v % 2 ? 0.4 : -0.4);
    t.add(b0, k, 0.7, 0);
    t.add(b0 + 2, k, 0.7, 0);
    if (bar % 4 == 3) t.add(b0 + 3.5, k, 0.45, 0);
    t.add(b0 + 1, s, 0.35, 0.1);
    t.add(b0 + 3, s, 0.35, 0.1);
    for (int e = 0; e < 8; ++e) t.add(b0 + e * 0.5, e % 2 ? h : (e == 6 ? ho : h), e % 2 ? 0.12 : 0.08, 0.35);
    const int pattern[8] = {0, 0, 12, 0, 0, 7, 12, 7};
    for (int e = 0; e < 8; ++e) t.add(b0 + e * 0.5, bass(note_hz(c.root + pattern[e]), 0.4 * t.beat_s()), 0.22, 0);
    if (bar >= 8)  // the second half adds a mallet line on the chord tones
      for (int e = 0; e < 4; ++e)
        t.add(b0 + e + 0.5, mallet(note_hz(c.voices[size_t((e + bar) % 4)] + 12), 0.25), 0.18, -0.5);
  }
  t.echo(0.75, 0.25, 3000);
  t.finish(0.8);
  return t;
}

// "glide": music for the zones. Floating pads in E minor at 90 beats per
// minute with a pentatonic bell melody drawn from the fixed-seed generator;
// twelve bars.
Track make_glide() {
  Track t(90, 48);
  const Chord chords[4] = {{40, {59, 64, 67, 71}},   // Em
                           {36, {60, 64, 67, 71}},   // Cmaj7
                           {31, {59, 62, 67, 74}},   // G
                           {38, {57, 62, 66, 69}}};  // D
  const int scale[7] = {64, 67, 69, 71, 74, 76, 79};
  const Wave h = hat(301, 0.025);
  Noise n(302);
  int at = 3;
  for (int bar = 0; bar < 12; ++bar) {
    const Chord& c = chords[bar % 4];
    const double b0 = bar * 4;
    for (size_t v = 0; v < c.voices.size(); ++v)
      t.add(b0, pad(note_hz(c.voices[v]), 4 * t.beat_s() - 0.1, 1100), 0.15, v % 2 ? 0.6 : -0.6);
    t.add(b0, bass(note_hz(c.root), 2.5 * t.beat_s()), 0.25, 0);
    t.add(b0 + 3, bass(note_hz(c.root + 12), 0.8 * t.beat_s()), 0.16, 0);
    if (bar >= 4)
      for (int e = 0; e < 8; ++e) t.add(b0 + e * 0.5, h, e % 2 ? 0.06 : 0.035, -0.3);
    // The melody steps through the scale, resting now and then.
    for (int e = 0; e < 8; ++e) {
      double r = n.unit();
      if (bar < 2 || r < 0.3) continue;
      at = std::clamp(at + (r < 0.6 ? -1 : r < 0.85 ? 1 : 2), 0, 6);
      t.add(b0 + e * 0.5, mallet(note_hz(scale[at]), 0.5), 0.26, 0.3);
    }
  }
  t.echo(1.5, 0.4, 2000);
  t.finish(0.8);
  return t;
}

// [SECTION] main

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "Usage: %s DATA_DIR\n", argv[0]);
    return 2;
  }
  const std::filesystem::path data = argv[1];
  for (const Sample& s : samples())
    write_file(data / "samples" / (s.name + ".ogg"), encode({s.make()}, 0.2f, serial_of(s.name)));
  const std::pair<const char*, Track (*)()> music[] = {
      {"possible", make_possible}, {"beat", make_beat}, {"glide", make_glide}};
  for (const auto& [name, make] : music) {
    Track t = make();
    write_file(data / "music" / (std::string(name) + ".ogg"), encode({t.l, t.r}, -0.1f, serial_of(name)));
  }
  return 0;
}
