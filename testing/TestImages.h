#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <stdexcept>

#include "myrel/graphics/gfx/Image.h"

namespace Myrel::Testing {

// Pictures built in code for the texture tests and benchmarks, and the quality measure.

using ContentManagement::gfx::Image;

// Soft diagonal colour ramps, the easy case for block compression.
inline Image SmoothGradient(uint32_t width, uint32_t height) {
  Image image(width, height);
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      const double u = double(x) / width, v = double(y) / height;
      image.Set(x, y,
                {static_cast<uint8_t>(40 + 180 * u), static_cast<uint8_t>(30 + 200 * v),
                 static_cast<uint8_t>(90 + 100 * std::sin(3.0 * (u + v))), 255});
    }
  }
  return image;
}

// Uniform random colours, the hard case.
inline Image Noise(uint32_t width, uint32_t height, uint32_t seed = 7) {
  Image image(width, height);
  std::mt19937 random(seed);
  for (auto& byte : image.Pixels()) byte = static_cast<uint8_t>(random());
  for (size_t i = 3; i < image.Pixels().size(); i += 4) image.Pixels()[i] = 255;
  return image;
}

// Flat areas of strong colours meeting at sharp, not block-aligned edges, with thin lines.
inline Image HardEdges(uint32_t width, uint32_t height) {
  Image image(width, height);
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      const bool checker = ((x / 13) + (y / 11)) % 2 == 0;
      const bool line = (x + 2 * y) % 37 == 0;
      const bool disc = (double(x) - width / 2.0) * (double(x) - width / 2.0) +
                            (double(y) - height / 2.0) * (double(y) - height / 2.0) <
                        (width / 3.0) * (width / 3.0);
      std::array<uint8_t, 4> rgba =
          checker ? std::array<uint8_t, 4>{250, 200, 20, 255} : std::array<uint8_t, 4>{20, 40, 160, 255};
      if (disc) rgba = {200, 30, 40, 255};
      if (line) rgba = {255, 255, 255, 255};
      image.Set(x, y, rgba);
    }
  }
  return image;
}

// A gradient whose alpha falls off softly in a ring and cuts out hard in stripes.
inline Image AlphaShapes(uint32_t width, uint32_t height) {
  Image image = SmoothGradient(width, height);
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      const double dx = (double(x) - width / 2.0) / width, dy = (double(y) - height / 2.0) / height;
      const double ring = std::clamp(1.0 - 2.5 * std::sqrt(dx * dx + dy * dy), 0.0, 1.0);
      auto rgba = image.At(x, y);
      rgba[3] = (x / 16) % 5 == 0 ? 0 : static_cast<uint8_t>(255 * ring);
      image.Set(x, y, rgba);
    }
  }
  return image;
}

// Peak signal-to-noise ratio in dB over the first `channels` channels (3: colour only, 4: with
// alpha); infinity for identical pictures.
inline double PSNR(const Image& a, const Image& b, int channels = 3) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) throw std::invalid_argument("PSNR of different sizes");
  double sum = 0;
  const auto pa = a.Pixels(), pb = b.Pixels();
  for (size_t pixel = 0; pixel < a.PixelCount(); ++pixel) {
    for (int c = 0; c < channels; ++c) {
      const double d = double(pa[pixel * 4 + c]) - double(pb[pixel * 4 + c]);
      sum += d * d;
    }
  }
  const double mse = sum / (double(a.PixelCount()) * channels);
  if (mse == 0) return std::numeric_limits<double>::infinity();
  return 10.0 * std::log10(255.0 * 255.0 / mse);
}

}  // namespace Myrel::Testing
