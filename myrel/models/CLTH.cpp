/*
 * Reads a cloth payload field by field and writes it back in the same order, so the two methods
 * must be changed together. The array helpers copy elements as raw bytes, and the counts are taken
 * from the vectors when writing. The head fields opaqueH, opaqueI and payloadSize are touched by
 * neither method and are left to the caller.
 */
#include "myrel/models/CLTH.h"

#include <string>

#include "myrel/common/Error.h"

namespace Myrel::ContentManagement {

namespace {

template <size_t N>
void ReadArray(ByteReader& in, std::array<uint8_t, N>& out) {
  const auto bytes = in.ReadBytes(N);
  std::copy(bytes.begin(), bytes.end(), out.begin());
}

template <size_t N>
std::vector<std::array<uint8_t, N>> ReadElements(ByteReader& in, uint32_t count, const char* what) {
  // RequireCount has to accept the count before the vector is sized, so a corrupt count fails
  // instead of asking for a huge allocation.
  std::vector<std::array<uint8_t, N>> out(in.RequireCount(count, N, what));
  for (auto& element : out) ReadArray(in, element);
  return out;
}

template <size_t N>
void WriteElements(ByteWriter& out, const std::vector<std::array<uint8_t, N>>& elements) {
  for (const auto& element : elements) out.WriteBytes(element);
}

template <size_t N>
std::vector<std::array<uint8_t, N>> ReadCountedElements(ByteReader& in, const char* what) {
  return ReadElements<N>(in, in.ReadU32(), what);
}

template <size_t N>
void WriteCountedElements(ByteWriter& out, const std::vector<std::array<uint8_t, N>>& elements) {
  out.WriteU32(static_cast<uint32_t>(elements.size()));
  WriteElements(out, elements);
}

VGRP ReadVertexGroupList(ByteReader& in) {
  VGRP list;
  // The smallest group takes 8 bytes, its unknown value and a vertex count of 0, so this is a
  // lower bound. For the vertices below, 8 is the exact size.
  list.groups.resize(in.RequireCount(in.ReadU32(), 8, "cloth vertex groups"));
  for (auto& group : list.groups) {
    group.unknown = in.ReadU32();
    group.vertices.resize(in.RequireCount(in.ReadU32(), 8, "cloth group vertices"));
    for (auto& vertex : group.vertices) ReadArray(in, vertex.bytes);
  }
  return list;
}

void WriteVertexGroupList(ByteWriter& out, const VGRP& list) {
  out.WriteU32(static_cast<uint32_t>(list.groups.size()));
  for (const auto& group : list.groups) {
    out.WriteU32(group.unknown);
    out.WriteU32(static_cast<uint32_t>(group.vertices.size()));
    for (const auto& vertex : group.vertices) out.WriteBytes(vertex.bytes);
  }
}

}  // namespace

void CLTH::ReadPayload(ByteReader& in) {
  // The fields are filled as the bytes arrive, so a read that raises an error midway leaves the
  // earlier ones already replaced.
  unknown0 = in.ReadU32();
  const uint32_t c1 = in.ReadU32();
  const auto b1 = in.ReadBytes(in.RequireCount(c1, 1, "cloth bytes"));
  bytes1.assign(b1.begin(), b1.end());
  for (auto& v : unknown1) v = in.ReadU32();
  const uint32_t c2 = in.ReadU32();
  // One count serves both arrays, so they are checked together at 12 + 4 bytes an element: a count
  // of 3 needs 48 bytes, though the first array alone would fit in 36.
  in.RequireCount(c2, 16, "cloth elements");
  elements2a = ReadElements<12>(in, c2, "cloth elements");
  elements2b = ReadElements<4>(in, c2, "cloth elements");
  ReadArray(in, unknown2);
  triangles.resize(in.RequireCount(in.ReadU32(), 6, "cloth triangles"));
  for (auto& tri : triangles)
    for (auto& index : tri.indices) index = in.ReadU16();
  unknown3 = in.ReadU32();
  elements4 = ReadCountedElements<4>(in, "cloth elements");
  elements5 = ReadCountedElements<12>(in, "cloth elements");
  texCoords.resize(in.RequireCount(in.ReadU32(), 8, "cloth texture coordinates"));
  for (auto& tc : texCoords) {
    tc.u = in.ReadF32();
    tc.v = in.ReadF32();
  }
  elements7 = ReadCountedElements<4>(in, "cloth elements");
  elements8 = ReadCountedElements<4>(in, "cloth elements");
  unknown9a = in.ReadU32();
  unknown9b = in.ReadU32();
  unknown9c = in.ReadU8();
  for (auto& list : vertexGroups) list = ReadVertexGroupList(in);
  // This takes all that is left, so `in` must end where the payload ends; bytes of a following
  // record would be swept in here.
  const auto rest = in.ReadBytes(in.Remaining());
  trailingBytes.assign(rest.begin(), rest.end());
}

std::vector<uint8_t> CLTH::SerializePayload() const {
  // Only the size of elements2a is written, so with unequal arrays a reader would split the bytes
  // at the wrong place and misread what follows.
  if (elements2a.size() != elements2b.size()) {
    throw Error("cloth record: the two arrays that share one count hold " + std::to_string(elements2a.size()) +
                " and " + std::to_string(elements2b.size()) + " elements");
  }
  ByteWriter out;
  out.WriteU32(unknown0);
  out.WriteU32(static_cast<uint32_t>(bytes1.size()));
  out.WriteBytes(bytes1);
  for (uint32_t v : unknown1) out.WriteU32(v);
  out.WriteU32(static_cast<uint32_t>(elements2a.size()));
  WriteElements(out, elements2a);
  WriteElements(out, elements2b);
  out.WriteBytes(unknown2);
  out.WriteU32(static_cast<uint32_t>(triangles.size()));
  for (const auto& tri : triangles)
    for (uint16_t index : tri.indices) out.WriteU16(index);
  out.WriteU32(unknown3);
  WriteCountedElements(out, elements4);
  WriteCountedElements(out, elements5);
  out.WriteU32(static_cast<uint32_t>(texCoords.size()));
  for (const auto& tc : texCoords) {
    out.WriteF32(tc.u);
    out.WriteF32(tc.v);
  }
  WriteCountedElements(out, elements7);
  WriteCountedElements(out, elements8);
  out.WriteU32(unknown9a);
  out.WriteU32(unknown9b);
  out.WriteU8(unknown9c);
  for (const auto& list : vertexGroups) WriteVertexGroupList(out, list);
  out.WriteBytes(trailingBytes);
  return out.Take();
}

}  // namespace Myrel::ContentManagement
