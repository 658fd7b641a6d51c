#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "myrel/common/ByteReader.h"
#include "myrel/common/ByteWriter.h"

namespace Myrel::ContentManagement::GameBIN {

// The codec's forms over a pointer and a signed byte count work on a cursor over those bytes; a
// count below zero gives no bytes at all.
inline size_t RecordRoom(int32_t length) { return length > 0 ? static_cast<size_t>(length) : 0; }

inline ByteReader RecordReader(const uint8_t* data, int32_t length) {
  return ByteReader(std::span<const uint8_t>(data, RecordRoom(length)), "record");
}

inline ByteWriter RecordWriter(uint8_t* data, int32_t length) {
  return ByteWriter(std::span<uint8_t>(data, RecordRoom(length)));
}

// What a cursor went through, as the byte count the codec's forms return.
inline int32_t BytesDone(size_t position) { return static_cast<int32_t>(position); }

}  // namespace Myrel::ContentManagement::GameBIN
