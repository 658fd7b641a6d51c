#include "myrel/graphics/gfx/internal/DXTBlockEncoder.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace Myrel::ContentManagement::gfx {

namespace {

int Expand5(int value) { return (value << 3) | (value >> 2); }
int Expand6(int value) { return (value << 2) | (value >> 4); }

// The pixels of a block that take a colour, and the indices of the transparent ones (3 each).
struct Pixels {
  int count = 0;
  int position[16] = {};
  int rgb[16][3] = {};
  uint32_t transparentIndices = 0;
  int spread = 0;  // the widest range of one channel
};

Pixels PixelsOf(const uint8_t* rgba, int mask, bool dxt1) {
  Pixels pixels;
  int low[3] = {255, 255, 255}, high[3] = {0, 0, 0};
  for (int i = 0; i < 16; ++i) {
    if (!(mask & (1 << i))) continue;
    if (dxt1 && rgba[i * 4 + 3] < 128) {
      pixels.transparentIndices |= 3u << (2 * i);
      continue;
    }
    pixels.position[pixels.count] = i;
    for (int c = 0; c < 3; ++c) {
      const int value = rgba[i * 4 + c];
      pixels.rgb[pixels.count][c] = value;
      low[c] = std::min(low[c], value);
      high[c] = std::max(high[c], value);
    }
    ++pixels.count;
  }
  for (int c = 0; c < 3; ++c) pixels.spread = std::max(pixels.spread, high[c] - low[c]);
  return pixels;
}

// The colours of a colour block as a decoder makes them from its end points: four colours, or in
// DXT1 with colour0 <= colour1 three (the fourth index is transparent black).
struct Palette {
  int rgb[4][3];
  int colours;
};

Palette PaletteOf(uint16_t colour0, uint16_t colour1, bool dxt1) {
  Palette palette;
  const int a[3] = {Expand5(colour0 >> 11), Expand6((colour0 >> 5) & 63), Expand5(colour0 & 31)};
  const int b[3] = {Expand5(colour1 >> 11), Expand6((colour1 >> 5) & 63), Expand5(colour1 & 31)};
  const bool four = !dxt1 || colour0 > colour1;
  for (int c = 0; c < 3; ++c) {
    palette.rgb[0][c] = a[c];
    palette.rgb[1][c] = b[c];
    palette.rgb[2][c] = four ? (2 * a[c] + b[c]) / 3 : (a[c] + b[c]) / 2;
    palette.rgb[3][c] = four ? (a[c] + 2 * b[c]) / 3 : 0;
  }
  palette.colours = four ? 4 : 3;
  return palette;
}

// A colour block: its end points, its indices and the squared error over the block's pixels.
struct Candidate {
  uint16_t colour0 = 0;
  uint16_t colour1 = 0;
  uint32_t indices = 0;
  uint32_t error = UINT32_MAX;
};

// The block with end points (a, b) in the order that picks the mode: colour0 > colour1 gives
// four colours, colour0 <= colour1 three (DXT1 only; DXT3 always decodes four). Each pixel takes
// the nearest colour of the palette.
Candidate Evaluate(const Pixels& pixels, uint16_t a, uint16_t b, bool dxt1, bool threeColours) {
  Candidate candidate;
  candidate.colour0 = threeColours ? std::min(a, b) : std::max(a, b);
  candidate.colour1 = threeColours ? std::max(a, b) : std::min(a, b);
  const Palette palette = PaletteOf(candidate.colour0, candidate.colour1, dxt1);
  uint32_t indices = pixels.transparentIndices, error = 0;
  for (int i = 0; i < pixels.count; ++i) {
    const int* pixel = pixels.rgb[i];
    int best = INT_MAX, bestIndex = 0;
    for (int k = 0; k < palette.colours; ++k) {
      const int dr = pixel[0] - palette.rgb[k][0], dg = pixel[1] - palette.rgb[k][1], db = pixel[2] - palette.rgb[k][2];
      const int distance = dr * dr + dg * dg + db * db;
      if (distance < best) {
        best = distance;
        bestIndex = k;
      }
    }
    indices |= static_cast<uint32_t>(bestIndex) << (2 * pixels.position[i]);
    error += static_cast<uint32_t>(best);
  }
  candidate.indices = indices;
  candidate.error = error;
  return candidate;
}

// The same in the four-colour mode, each pixel taking the palette colour nearest to its
// projection on the line between the end points: a quarter of the work, and the same index but
// where rounding moves the interpolated colours off the line.
Candidate EvaluateByProjection(const Pixels& pixels, uint16_t a, uint16_t b, bool dxt1) {
  Candidate candidate;
  candidate.colour0 = std::max(a, b);
  candidate.colour1 = std::min(a, b);
  const Palette palette = PaletteOf(candidate.colour0, candidate.colour1, dxt1);
  if (palette.colours != 4) return Evaluate(pixels, a, b, dxt1, false);
  const int direction[3] = {palette.rgb[1][0] - palette.rgb[0][0], palette.rgb[1][1] - palette.rgb[0][1],
                            palette.rgb[1][2] - palette.rgb[0][2]};
  const int length = direction[0] * direction[0] + direction[1] * direction[1] + direction[2] * direction[2];
  // By sixths of the way from colour0 to colour1: index 0 up to the first, then 2 (one third),
  // 3 (two thirds) and 1.
  uint32_t indices = 0, error = 0;
  for (int i = 0; i < pixels.count; ++i) {
    const int* pixel = pixels.rgb[i];
    const int along = (pixel[0] - palette.rgb[0][0]) * direction[0] + (pixel[1] - palette.rgb[0][1]) * direction[1] +
                      (pixel[2] - palette.rgb[0][2]) * direction[2];
    const int sixths = 6 * along;
    const uint32_t index = sixths < length ? 0 : sixths < 3 * length ? 2 : sixths < 5 * length ? 3 : 1;
    const int* colour = palette.rgb[index];
    const int dr = pixel[0] - colour[0], dg = pixel[1] - colour[1], db = pixel[2] - colour[2];
    indices |= index << (2 * pixels.position[i]);
    error += static_cast<uint32_t>(dr * dr + dg * dg + db * db);
  }
  candidate.indices = indices;
  candidate.error = error;
  return candidate;
}

// The block with end points (a, b): exactly, or by projection in the four-colour mode.
Candidate Fit(const Pixels& pixels, uint16_t a, uint16_t b, bool dxt1, bool threeColours, bool byProjection) {
  return byProjection && !threeColours ? EvaluateByProjection(pixels, a, b, dxt1)
                                       : Evaluate(pixels, a, b, dxt1, threeColours);
}

void KeepBetter(Candidate& best, const Candidate& candidate) {
  if (candidate.error < best.error) best = candidate;
}

uint16_t Pack(int r5, int g6, int b5) { return static_cast<uint16_t>(r5 << 11 | g6 << 5 | b5); }

uint16_t Quantised(const float rgb[3]) {
  const auto level = [](float value, int levels) {
    // The values are 0 ... 255, so truncation after adding a half rounds.
    return std::min(static_cast<int>(value * static_cast<float>(levels) / 255.0f + 0.5f), levels);
  };
  return Pack(level(rgb[0], 31), level(rgb[1], 63), level(rgb[2], 31));
}

// For each 8-bit value, the pair of 5-bit (or 6-bit) end points whose interpolated colour —
// (2a + b) / 3 in the four-colour mode, (a + b) / 2 in the three-colour mode — comes nearest.
// A flat block reaches colours between the grid points through them.
struct SingleColourTables {
  struct Pair {
    uint8_t a, b;
  };
  std::array<Pair, 256> four5, four6, three5, three6;
};

void FillTable(std::array<SingleColourTables::Pair, 256>& table, int bits, bool four) {
  // Every value some pair reaches exactly, then each value from the nearest value reached.
  const int levels = 1 << bits;
  std::array<int, 256> reached;
  reached.fill(-1);
  for (int a = 0; a < levels; ++a) {
    for (int b = 0; b < levels; ++b) {
      const int ea = bits == 5 ? Expand5(a) : Expand6(a), eb = bits == 5 ? Expand5(b) : Expand6(b);
      const int interpolated = four ? (2 * ea + eb) / 3 : (ea + eb) / 2;
      if (reached[static_cast<size_t>(interpolated)] < 0) reached[static_cast<size_t>(interpolated)] = a * levels + b;
    }
  }
  for (int value = 0; value < 256; ++value) {
    for (int distance = 0; distance < 256; ++distance) {
      const int below = value - distance, above = value + distance;
      const int pair = below >= 0 && reached[static_cast<size_t>(below)] >= 0     ? reached[static_cast<size_t>(below)]
                       : above <= 255 && reached[static_cast<size_t>(above)] >= 0 ? reached[static_cast<size_t>(above)]
                                                                                  : -1;
      if (pair < 0) continue;
      table[static_cast<size_t>(value)] = {static_cast<uint8_t>(pair / levels), static_cast<uint8_t>(pair % levels)};
      break;
    }
  }
}

const SingleColourTables& Tables() {
  static const SingleColourTables tables = [] {
    SingleColourTables t;
    FillTable(t.four5, 5, true);
    FillTable(t.four6, 6, true);
    FillTable(t.three5, 5, false);
    FillTable(t.three6, 6, false);
    return t;
  }();
  return tables;
}

// The end points of the tables for one colour, in the order of the mode.
std::pair<uint16_t, uint16_t> OneColourEndPoints(const int rgb[3], bool threeColours) {
  const SingleColourTables& t = Tables();
  const auto& five = threeColours ? t.three5 : t.four5;
  const auto& six = threeColours ? t.three6 : t.four6;
  const auto r = five[static_cast<size_t>(rgb[0])], g = six[static_cast<size_t>(rgb[1])],
             b = five[static_cast<size_t>(rgb[2])];
  return {Pack(r.a, g.a, b.a), Pack(r.b, g.b, b.b)};
}

// A block whose pixels all have one colour: every pixel takes the palette colour nearest to it.
Candidate OneColourCandidate(const Pixels& pixels, bool dxt1, bool threeColours) {
  const int* rgb = pixels.rgb[0];
  const auto [a, b] = OneColourEndPoints(rgb, threeColours);
  Candidate candidate;
  candidate.colour0 = threeColours ? std::min(a, b) : std::max(a, b);
  candidate.colour1 = threeColours ? std::max(a, b) : std::min(a, b);
  const Palette palette = PaletteOf(candidate.colour0, candidate.colour1, dxt1);
  int best = INT_MAX;
  uint32_t index = 0;
  for (int k = 0; k < palette.colours; ++k) {
    const int dr = rgb[0] - palette.rgb[k][0], dg = rgb[1] - palette.rgb[k][1], db = rgb[2] - palette.rgb[k][2];
    const int distance = dr * dr + dg * dg + db * db;
    if (distance < best) {
      best = distance;
      index = static_cast<uint32_t>(k);
    }
  }
  candidate.indices = pixels.transparentIndices;
  for (int i = 0; i < pixels.count; ++i) candidate.indices |= index << (2 * pixels.position[i]);
  candidate.error = static_cast<uint32_t>(best * pixels.count);
  return candidate;
}

// The block with every pixel meant to take the interpolated colour nearest to their mean.
Candidate MeanColourCandidate(const Pixels& pixels, bool dxt1, bool threeColours, bool byProjection) {
  int sum[3] = {0, 0, 0};
  for (int i = 0; i < pixels.count; ++i) {
    for (int c = 0; c < 3; ++c) sum[c] += pixels.rgb[i][c];
  }
  const SingleColourTables& t = Tables();
  const auto& five = threeColours ? t.three5 : t.four5;
  const auto& six = threeColours ? t.three6 : t.four6;
  SingleColourTables::Pair pairs[3];
  for (int c = 0; c < 3; ++c) {
    const int mean = (sum[c] + pixels.count / 2) / pixels.count;
    pairs[c] = (c == 1 ? six : five)[static_cast<size_t>(mean)];
  }
  return Fit(pixels, Pack(pairs[0].a, pairs[1].a, pairs[2].a), Pack(pairs[0].b, pairs[1].b, pairs[2].b), dxt1,
             threeColours, byProjection);
}

// The extremes of the pixels along the principal axis of their colours (by power iteration on
// the covariance); false when the colours do not spread along any axis.
bool PrincipalExtremes(const Pixels& pixels, float a[3], float b[3]) {
  int sum[3] = {0, 0, 0}, products[3][3] = {};
  for (int i = 0; i < pixels.count; ++i) {
    const int* p = pixels.rgb[i];
    for (int c = 0; c < 3; ++c) sum[c] += p[c];
    products[0][0] += p[0] * p[0];
    products[0][1] += p[0] * p[1];
    products[0][2] += p[0] * p[2];
    products[1][1] += p[1] * p[1];
    products[1][2] += p[1] * p[2];
    products[2][2] += p[2] * p[2];
  }
  // The covariance times count squared, exact: count * products and sum * sum stay below 2^24.
  float mean[3], cov[3][3];
  for (int c = 0; c < 3; ++c) mean[c] = static_cast<float>(sum[c]) / static_cast<float>(pixels.count);
  for (int r = 0; r < 3; ++r) {
    for (int c = r; c < 3; ++c) {
      cov[r][c] = cov[c][r] = static_cast<float>(pixels.count * products[r][c] - sum[r] * sum[c]);
    }
  }
  // From the row of the channel that varies most: never orthogonal to the principal axis, as a
  // fixed start such as grey would be for a block of red and blue.
  const int widest = cov[0][0] >= cov[1][1] ? (cov[0][0] >= cov[2][2] ? 0 : 2) : (cov[1][1] >= cov[2][2] ? 1 : 2);
  float axis[3] = {cov[widest][0], cov[widest][1], cov[widest][2]};
  for (int iteration = 0; iteration < 4; ++iteration) {
    float next[3];
    for (int r = 0; r < 3; ++r) next[r] = cov[r][0] * axis[0] + cov[r][1] * axis[1] + cov[r][2] * axis[2];
    const float largest = std::max({std::fabs(next[0]), std::fabs(next[1]), std::fabs(next[2])});
    if (largest < 1e-6f) return false;
    for (int c = 0; c < 3; ++c) axis[c] = next[c] / largest;
  }
  const float length = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
  for (float& v : axis) v /= length;
  float low = 0, high = 0;
  for (int i = 0; i < pixels.count; ++i) {
    float t = 0;
    for (int c = 0; c < 3; ++c) t += (static_cast<float>(pixels.rgb[i][c]) - mean[c]) * axis[c];
    low = std::min(low, t);
    high = std::max(high, t);
  }
  for (int c = 0; c < 3; ++c) {
    a[c] = std::clamp(mean[c] + high * axis[c], 0.0f, 255.0f);
    b[c] = std::clamp(mean[c] + low * axis[c], 0.0f, 255.0f);
  }
  return true;
}

// The end points that fit the candidate's indices best by least squares (each pixel a blend of
// colour0 and colour1 by its index's weight); false when the indices do not tell them apart.
bool LeastSquaresEndPoints(const Pixels& pixels, const Candidate& candidate, bool dxt1, float a[3], float b[3]) {
  const bool four = !dxt1 || candidate.colour0 > candidate.colour1;
  static constexpr float kFourWeights[4] = {1.0f, 0.0f, 2.0f / 3.0f, 1.0f / 3.0f};
  static constexpr float kThreeWeights[4] = {1.0f, 0.0f, 0.5f, 0.0f};
  const float* weights = four ? kFourWeights : kThreeWeights;
  float aa = 0, ab = 0, bb = 0, ax[3] = {0, 0, 0}, bx[3] = {0, 0, 0};
  for (int i = 0; i < pixels.count; ++i) {
    const float alpha = weights[(candidate.indices >> (2 * pixels.position[i])) & 3];
    const float beta = 1.0f - alpha;
    aa += alpha * alpha;
    ab += alpha * beta;
    bb += beta * beta;
    for (int c = 0; c < 3; ++c) {
      ax[c] += alpha * static_cast<float>(pixels.rgb[i][c]);
      bx[c] += beta * static_cast<float>(pixels.rgb[i][c]);
    }
  }
  const float determinant = aa * bb - ab * ab;
  if (std::fabs(determinant) < 1e-4f) return false;
  for (int c = 0; c < 3; ++c) {
    a[c] = std::clamp((bb * ax[c] - ab * bx[c]) / determinant, 0.0f, 255.0f);
    b[c] = std::clamp((aa * bx[c] - ab * ax[c]) / determinant, 0.0f, 255.0f);
  }
  return true;
}

// Least-squares steps from `best` while each gains (at most `steps`).
void Refine(const Pixels& pixels, bool dxt1, bool threeColours, bool byProjection, int steps, Candidate& best) {
  for (int step = 0; step < steps && best.error > 0; ++step) {
    float a[3], b[3];
    if (!LeastSquaresEndPoints(pixels, best, dxt1, a, b)) return;
    const uint16_t qa = Quantised(a), qb = Quantised(b);
    if (std::minmax(qa, qb) == std::minmax(best.colour0, best.colour1)) return;  // where it started
    const Candidate refined = Fit(pixels, qa, qb, dxt1, threeColours, byProjection);
    if (refined.error >= best.error) return;
    best = refined;
  }
}

// One step up or down of the channels `channels` (bit 0 red, 1 green, 2 blue) of a 5:6:5 colour;
// false at the edge of the grid.
bool Moved(uint16_t colour, int channels, int delta, uint16_t& out) {
  static constexpr int kShift[3] = {11, 5, 0};
  static constexpr int kMax[3] = {31, 63, 31};
  out = colour;
  for (int channel = 0; channel < 3; ++channel) {
    if (!(channels & (1 << channel))) continue;
    const int moved = ((colour >> kShift[channel]) & kMax[channel]) + delta;
    if (moved < 0 || moved > kMax[channel]) return false;
    out = static_cast<uint16_t>((out & ~(kMax[channel] << kShift[channel])) | (moved << kShift[channel]));
  }
  return true;
}

// Steps of the end points on the grid: one channel of one end point, all channels of one (along
// the grey diagonal), or one channel of both (the line moved as a whole); each up and down.
struct Step {
  int ends;  // bit 0: colour0, bit 1: colour1
  int channels;
};
constexpr Step kSteps[] = {{1, 1}, {1, 2}, {1, 4}, {2, 1}, {2, 2}, {2, 4}, {1, 7}, {2, 7}, {3, 1}, {3, 2}, {3, 4}};

// Takes the steps that lower the error, as long as one does (at most a few rounds).
void SearchNeighbours(const Pixels& pixels, bool dxt1, bool threeColours, Candidate& best) {
  constexpr int kRounds = 3;
  for (int round = 0; round < kRounds && best.error > 0; ++round) {
    bool improved = false;
    for (const Step& step : kSteps) {
      for (int delta : {-1, 1}) {
        uint16_t a = best.colour0, b = best.colour1;
        if ((step.ends & 1) && !Moved(best.colour0, step.channels, delta, a)) continue;
        if ((step.ends & 2) && !Moved(best.colour1, step.channels, delta, b)) continue;
        const Candidate candidate = Fit(pixels, a, b, dxt1, threeColours, true);
        if (candidate.error < best.error) {
          best = candidate;
          improved = true;
        }
      }
    }
    if (!improved) return;
  }
}

// Whether the pixels have at most two colours, and the second (the first is the first pixel's).
bool HasTwoColours(const Pixels& pixels, const int*& second) {
  const int* first = pixels.rgb[0];
  second = first;
  const auto same = [](const int* p, const int* q) { return p[0] == q[0] && p[1] == q[1] && p[2] == q[2]; };
  for (int i = 1; i < pixels.count; ++i) {
    const int* pixel = pixels.rgb[i];
    if (same(pixel, first)) continue;
    if (second == first) {
      second = pixel;
    } else if (!same(pixel, second)) {
      return false;
    }
  }
  return true;
}

bool HasTwoColours(const Pixels& pixels) {
  const int* second;
  return HasTwoColours(pixels, second);
}

// Above this spread of its colours (the widest range of one channel) a block is no longer nearly
// flat, and its mean colour is not worth trying: at the fast quality; the normal one tries it up
// to twice as far. Up to the smaller spread the fast quality tries nothing else.
constexpr int kNearlyFlatSpread = 24;
constexpr int kFlatSpread = 4;

// The best block of one mode: the principal axis, least squares, and the mean colour (for Fast
// only where the block is nearly flat). Fast picks the indices by projection.
Candidate EncodeMode(const Pixels& pixels, bool dxt1, bool threeColours, DXTBlockEncoder::Effort effort) {
  const bool normal = effort == DXTBlockEncoder::Effort::Normal;
  const bool byProjection = !normal;
  Candidate best;
  if (pixels.spread <= (normal ? kNearlyFlatSpread * 2 : kNearlyFlatSpread)) {
    best = MeanColourCandidate(pixels, dxt1, threeColours, byProjection);
  }
  float a[3], b[3];
  const bool flatEnough = !normal && pixels.spread <= kFlatSpread;
  const int* second;
  if (best.error > 0 && !flatEnough && HasTwoColours(pixels, second)) {
    // The two colours are the end points that the principal axis and least squares would find.
    for (int c = 0; c < 3; ++c) {
      a[c] = static_cast<float>(pixels.rgb[0][c]);
      b[c] = static_cast<float>(second[c]);
    }
    KeepBetter(best, Fit(pixels, Quantised(a), Quantised(b), dxt1, threeColours, byProjection));
  } else if (best.error > 0 && !flatEnough && PrincipalExtremes(pixels, a, b)) {
    Candidate fitted = Fit(pixels, Quantised(a), Quantised(b), dxt1, threeColours, byProjection);
    Refine(pixels, dxt1, threeColours, byProjection, normal ? 8 : 1, fitted);
    KeepBetter(best, fitted);
  }
  if (best.error == UINT32_MAX) best = MeanColourCandidate(pixels, dxt1, threeColours, byProjection);
  return best;
}

void Write(const Candidate& block, uint8_t* out) {
  out[0] = static_cast<uint8_t>(block.colour0);
  out[1] = static_cast<uint8_t>(block.colour0 >> 8);
  out[2] = static_cast<uint8_t>(block.colour1);
  out[3] = static_cast<uint8_t>(block.colour1 >> 8);
  for (int i = 0; i < 4; ++i) out[4 + i] = static_cast<uint8_t>(block.indices >> (8 * i));
}

}  // namespace

void DXTBlockEncoder::EncodeColour(const uint8_t* rgba, int mask, bool dxt1, Effort effort, uint8_t* out) {
  const Pixels pixels = PixelsOf(rgba, mask, dxt1);
  if (pixels.count == 0) {
    Write(Candidate{0, 0, pixels.transparentIndices, 0}, out);
    return;
  }
  const bool transparent = pixels.transparentIndices != 0;
  if (pixels.spread == 0) {
    // One colour: the tables hold the best end points of each mode for it.
    Candidate best = OneColourCandidate(pixels, dxt1, transparent);
    if (dxt1 && !transparent && effort == Effort::Normal) KeepBetter(best, OneColourCandidate(pixels, dxt1, true));
    Write(best, out);
    return;
  }
  Candidate best = EncodeMode(pixels, dxt1, transparent, effort);
  // Two colours are as good as reached by the end points on them; the search is for blocks of
  // more colours than the end points and their blends can hold.
  if (effort == Effort::Normal && !HasTwoColours(pixels)) {
    bool threeColours = transparent;
    if (dxt1 && !transparent && best.error > 0) {
      const Candidate three = EncodeMode(pixels, dxt1, true, effort);
      if (three.error < best.error) {
        best = three;
        threeColours = true;
      }
    }
    const Candidate exact = best;
    SearchNeighbours(pixels, dxt1, threeColours, best);
    // The search measures by projection; the end points it found take their exact indices.
    best = Evaluate(pixels, best.colour0, best.colour1, dxt1, threeColours);
    KeepBetter(best, exact);
    Refine(pixels, dxt1, threeColours, false, 8, best);
  }
  Write(best, out);
}

void DXTBlockEncoder::EncodeExplicitAlpha(const uint8_t* rgba, int mask, uint8_t* out) {
  const auto quantised = [&](int i) { return (mask & (1 << i)) ? (rgba[i * 4 + 3] * 15 + 127) / 255 : 0; };
  for (int i = 0; i < 8; ++i) out[i] = static_cast<uint8_t>(quantised(2 * i) | quantised(2 * i + 1) << 4);
}

}  // namespace Myrel::ContentManagement::gfx
