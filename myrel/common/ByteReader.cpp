#include "myrel/common/ByteReader.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

#include "myrel/common/CodePage.h"
#include "myrel/common/Error.h"

namespace Myrel {

namespace {
template <typename T>
T LoadLittleEndian(const uint8_t* p) {
  static_assert(std::endian::native == std::endian::little, "big-endian hosts are not supported");
  T value;
  std::memcpy(&value, p, sizeof(T));
  return value;
}
}  // namespace

ByteReader::ByteReader(std::span<const uint8_t> data, std::string source, uint64_t baseOffset)
    : m_Data(data), m_Source(std::move(source)), m_BaseOffset(baseOffset) {}

void ByteReader::Seek(size_t position) {
  if (position > m_Data.size()) {
    Fail("seek to offset " + std::to_string(AbsoluteOffset(position)) + " past the end (size " +
         std::to_string(AbsoluteOffset(m_Data.size())) + ")");
  }
  m_Position = position;
}

void ByteReader::Skip(size_t count) { Take(count, "skipped bytes"); }

void ByteReader::Require(size_t count, std::string_view what) const {
  if (count > Remaining()) {
    Fail("data ends inside " + std::string(what) + " (" + std::to_string(count) + " bytes needed, " +
         std::to_string(Remaining()) + " left)");
  }
}

size_t ByteReader::RequireCount(uint64_t count, size_t minElementSize, std::string_view what) const {
  const uint64_t available = minElementSize == 0 ? UINT64_MAX : Remaining() / minElementSize;
  if (count > available) {
    Fail("count " + std::to_string(count) + " of " + std::string(what) + " cannot fit the " +
         std::to_string(Remaining()) + " bytes left");
  }
  return static_cast<size_t>(count);
}

void ByteReader::Fail(std::string_view detail) const { FailAt(m_Position, detail); }

void ByteReader::FailAt(size_t position, std::string_view detail) const {
  throw FormatError(m_Source, AbsoluteOffset(position), std::string(detail));
}

const uint8_t* ByteReader::Take(size_t count, std::string_view what) {
  Require(count, what);
  const uint8_t* p = m_Data.data() + m_Position;
  m_Position += count;
  return p;
}

uint8_t ByteReader::ReadU8() { return *Take(1, "a byte"); }
uint16_t ByteReader::ReadU16() { return LoadLittleEndian<uint16_t>(Take(2, "a uint16")); }
uint32_t ByteReader::ReadU32() { return LoadLittleEndian<uint32_t>(Take(4, "a uint32")); }
uint64_t ByteReader::ReadU64() { return LoadLittleEndian<uint64_t>(Take(8, "a uint64")); }
int16_t ByteReader::ReadI16() { return LoadLittleEndian<int16_t>(Take(2, "an int16")); }
int32_t ByteReader::ReadI32() { return LoadLittleEndian<int32_t>(Take(4, "an int32")); }
float ByteReader::ReadF32() { return LoadLittleEndian<float>(Take(4, "a float")); }
double ByteReader::ReadF64() { return LoadLittleEndian<double>(Take(8, "a double")); }

std::span<const uint8_t> ByteReader::ReadBytes(size_t count) { return {Take(count, "a byte run"), count}; }

ByteReader ByteReader::ReadSub(size_t count) {
  const uint64_t base = AbsoluteOffset();
  return ByteReader(ReadBytes(count), m_Source, base);
}

std::string ByteReader::ReadZString() {
  const auto rest = m_Data.subspan(m_Position);
  const auto zero = std::find(rest.begin(), rest.end(), uint8_t{0});
  if (zero == rest.end()) Fail("string without its terminating zero byte");
  const size_t length = static_cast<size_t>(zero - rest.begin());
  std::string text(reinterpret_cast<const char*>(rest.data()), length);
  m_Position += length + 1;
  return text;
}

std::string ByteReader::ReadCountedString(size_t count) {
  const uint8_t* p = Take(count, "a string");
  return std::string(reinterpret_cast<const char*>(p), count);
}

std::string ByteReader::ReadZText() { return CodePage::ToUtf8(ReadZString()); }
std::string ByteReader::ReadCountedText(size_t count) { return CodePage::ToUtf8(ReadCountedString(count)); }

}  // namespace Myrel
