/*
 * Turns glTF 2 data, as plain JSON or in a GLB container, into a frame tree with meshes, skins and
 * an animation controller. A Parser handles one file: it reads the container into m_Doc and m_Bin,
 * walks the scene's nodes, then reads the animations, which need the frames recorded on that walk.
 * Vertex, skin and key data come through Read, which goes from accessor to buffer view to buffer.
 * Values cross to this layer's axes as they are read, through the GltfConvention functions. Damage
 * found in the JSON is reported as a FormatError naming the element's path.
 */
#include "myrel/graphics/gfx/GltfReader.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "myrel/common/ByteReader.h"
#include "myrel/common/CodePage.h"
#include "myrel/common/Error.h"
#include "myrel/common/Files.h"
#include "myrel/graphics/gfx/GltfConvention.h"

namespace Myrel::ContentManagement::gfx {

namespace {

using Json = nlohmann::json;

constexpr uint32_t kGlbMagic = 0x46546C67;  // "glTF"
constexpr uint32_t kJsonChunk = 0x4E4F534A, kBinChunk = 0x004E4942;
// glTF gives key times in seconds and the animation sets here take ticks, so a key at 0.5 s is
// stored at tick 15.
constexpr double kTicksPerSecond = 30;
// An accessor without a buffer view is all zeros (or sparse); its count is held to this.
constexpr uint64_t kMaxUnbackedCount = 1u << 24;

// The elements of an accessor as numbers: `width` components per element (VEC3: 3), integers as
// their values, normalised integers mapped to 0 ... 1 or -1 ... 1.
struct Elements {
  // `values` holds count * width numbers, element after element. At does not check its arguments,
  // so callers compare count and width first. A double holds every 32-bit integer exactly, so
  // vertex and joint indices pass through unchanged.
  size_t count = 0;
  size_t width = 0;
  std::vector<double> values;
  double At(size_t element, size_t component) const { return values[element * width + component]; }
};

// Returns 0 for an unknown name, which Read reports as an error.
size_t WidthOf(const std::string& type) {
  static const std::map<std::string, size_t> widths{{"SCALAR", 1}, {"VEC2", 2}, {"VEC3", 3}, {"VEC4", 4},
                                                    {"MAT2", 4},   {"MAT3", 9}, {"MAT4", 16}};
  const auto it = widths.find(type);
  return it == widths.end() ? 0 : it->second;
}

// Bytes per component for a glTF type code, 0 for any other code. Read refuses 0 before using the
// size, and Component depends on that: it takes every code it does not list for a float.
size_t ComponentSize(int componentType) {
  switch (componentType) {
    case 5120:
    case 5121:
      return 1;
    case 5122:
    case 5123:
      return 2;
    case 5125:
    case 5126:
      return 4;
    default:
      return 0;
  }
}

// One component at `p` (bounds already checked).
double Component(const uint8_t* p, int componentType, bool normalized) {
  // The values are copied out with memcpy because `p` may sit at any byte offset, where reading
  // through a cast pointer would be undefined.
  switch (componentType) {
    case 5120: {
      int8_t v;
      std::memcpy(&v, p, 1);
      // A signed byte reaches -128, and -128 / 127 is a little below -1, so the result is held at
      // -1. The 16-bit case does the same for -32768.
      return normalized ? std::max(v / 127.0, -1.0) : v;
    }
    case 5121:
      return normalized ? *p / 255.0 : *p;
    case 5122: {
      int16_t v;
      std::memcpy(&v, p, 2);
      return normalized ? std::max(v / 32767.0, -1.0) : v;
    }
    case 5123: {
      uint16_t v;
      std::memcpy(&v, p, 2);
      return normalized ? v / 65535.0 : v;
    }
    case 5125: {
      uint32_t v;
      std::memcpy(&v, p, 4);
      return v;
    }
    default: {
      float v;
      std::memcpy(&v, p, 4);
      return v;
    }
  }
}

// Each character adds 6 bits, and a byte is taken as soon as 8 are waiting. For "TWFu", T and W
// are 19 and 22, together 1238 in 12 bits; shifted right by 4 that is 77, "M", with 4 bits left
// for the next byte. A character outside the alphabet, a space or line break included, clears `ok`
// and returns nothing.
std::string Base64Decode(std::string_view text, bool& ok) {
  static const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  uint32_t bits = 0;
  int count = 0;
  ok = true;
  for (char c : text) {
    if (c == '=') break;
    const size_t value = alphabet.find(c);
    if (value == std::string::npos) {
      ok = false;
      return {};
    }
    // Used bits are not cleared. They drift out at the top of the unsigned value, and at most 12
    // bits are ever waiting, so they never reach the byte taken below.
    bits = (bits << 6) | static_cast<uint32_t>(value);
    count += 6;
    if (count >= 8) {
      count -= 8;
      out += static_cast<char>((bits >> count) & 0xFF);
    }
  }
  return out;
}

// Turns "%20" into a space. A percent sign without two hexadecimal digits after it is kept as an
// ordinary character instead of being an error.
std::string PercentDecode(const std::string& uri) {
  std::string out;
  for (size_t i = 0; i < uri.size(); ++i) {
    // The casts matter for bytes above 127: isxdigit is undefined for a negative char.
    if (uri[i] == '%' && i + 2 < uri.size() && std::isxdigit(static_cast<unsigned char>(uri[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(uri[i + 2]))) {
      out += static_cast<char>(std::stoi(uri.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += uri[i];
    }
  }
  return out;
}

// Meant for a single Run, since the buffers, visited nodes and frame table belong to one document.
// The source name and the allocator are held by reference and must outlive the parser.
class Parser {
 public:
  Parser(const std::string& source, const std::filesystem::path& folder, FrameAllocator& allocator)
      : m_Source(source), m_Folder(folder), m_Allocator(allocator) {}

  GltfReader::Hierarchy Run(std::span<const uint8_t> file) {
    ReadContainer(file);
    const Json& asset = Member(m_Doc, "asset", "");
    const std::string version = String(Member(asset, "version", "/asset"), "/asset/version");
    // Only the first character is looked at, so 2.0 and any later 2.x are accepted.
    if (version.empty() || version[0] != '2') Fail("/asset/version", "version " + version + " is not glTF 2");
    GltfReader::Hierarchy h;
    std::vector<size_t> roots = SceneNodes();
    if (roots.empty()) Fail("", "the asset has no node");
    Frame* last = nullptr;
    for (size_t node : roots) {
      std::unique_ptr<Frame> frame = ReadNode(node, 1);
      // The plain pointer is taken before the frame is moved into the tree, because the unique_ptr
      // is null afterwards. It lets the next root be attached as a sibling: the first root is
      // owned by the hierarchy and each further one by the root before it.
      Frame* placed = frame.get();
      if (last == nullptr) {
        h.root = std::move(frame);
      } else {
        last->pFrameSibling = std::move(frame);
      }
      last = placed;
    }
    // Must follow the loop: channels find their frames in m_FrameOfNode, and outputs are looked up
    // by name in the finished tree.
    h.controller = ReadAnimations(h.root.get());
    return h;
  }

 private:
  // The offset is given as 0 because parsed JSON no longer knows its byte positions; the path in
  // the text locates the element instead. ReadContainer, which does know positions, throws its
  // errors directly.
  [[noreturn]] void Fail(const std::string& where, const std::string& detail) const {
    throw FormatError(m_Source, 0, where.empty() ? detail : where + ": " + detail);
  }

  // ---- JSON access ----

  const Json& Member(const Json& object, const char* key, const std::string& where) const {
    if (!object.is_object()) Fail(where, "is not an object");
    const auto it = object.find(key);
    if (it == object.end()) Fail(where, std::string("has no \"") + key + "\"");
    return *it;
  }
  // Null means the member is absent. A member whose value is JSON null counts as present and then
  // fails the caller's type check.
  const Json* Optional(const Json& object, const char* key, const std::string& where) const {
    if (!object.is_object()) Fail(where, "is not an object");
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
  }
  std::string String(const Json& value, const std::string& where) const {
    if (!value.is_string()) Fail(where, "is not a string");
    return value.get<std::string>();
  }
  // Names are UTF-8 in glTF and 8-bit in the frame tree, as a .X file holds them.
  std::string EightBit(const Json& value, const std::string& where) const {
    return CodePage::FromUtf8(String(value, where));
  }
  uint64_t Unsigned(const Json& value, const std::string& where) const {
    // The parser keeps whole numbers without a sign as unsigned, so -1 is refused, and so is 3.0,
    // which is held as a floating-point number.
    if (!value.is_number_unsigned()) Fail(where, "is not a whole number of 0 or more");
    return value.get<uint64_t>();
  }
  double Number(const Json& value, const std::string& where) const {
    if (!value.is_number()) Fail(where, "is not a number");
    const double v = value.get<double>();
    if (!std::isfinite(v)) Fail(where, "is not finite");
    return v;
  }
  std::vector<double> Numbers(const Json& value, size_t count, const std::string& where) const {
    // The length is settled here, so callers index the result without checking it again.
    if (!value.is_array() || value.size() != count)
      Fail(where, "is not an array of " + std::to_string(count) + " numbers");
    std::vector<double> numbers;
    for (size_t i = 0; i < count; ++i) numbers.push_back(Number(value[i], where + "/" + std::to_string(i)));
    return numbers;
  }
  const Json& List(const char* key) const {
    // A missing list behaves as an empty one. It is static because the function returns a
    // reference, and any index into it fails in Item as being past the 0 elements.
    static const Json empty = Json::array();
    const auto it = m_Doc.find(key);
    if (it == m_Doc.end()) return empty;
    if (!it->is_array()) Fail(std::string("/") + key, "is not an array");
    return *it;
  }
  // Element `index` of the top-level list `key`; `where` names what referred to it.
  const Json& Item(const char* key, uint64_t index, const std::string& where) const {
    const Json& list = List(key);
    if (index >= list.size()) {
      Fail(where,
           std::string("refers to ") + key + " " + std::to_string(index) + ", past the " + std::to_string(list.size()));
    }
    return list[index];
  }
  // The gate for every reference from one JSON element to another. Once an index has passed here,
  // the code uses List(key)[index] directly, which for a constant JSON array is undefined past the
  // end.
  size_t IndexOf(const Json& value, const char* key, const std::string& where) const {
    const uint64_t index = Unsigned(value, where);
    Item(key, index, where);
    return static_cast<size_t>(index);
  }

  // ---- container and buffers ----

  void ReadContainer(std::span<const uint8_t> file) {
    // Starts as the whole file and is narrowed to the first chunk when the file is a GLB, so both
    // forms share the parsing below. `jsonOffset` moves with it to keep error positions relative
    // to the file.
    std::span<const uint8_t> json = file;
    size_t jsonOffset = 0;
    // The size is tested first, so a file of fewer than 4 bytes goes on to the JSON parser and is
    // reported there.
    if (file.size() >= 4 && ByteReader(file, m_Source).ReadU32() == kGlbMagic) {
      ByteReader r(file, m_Source);
      r.Skip(4);
      const uint32_t version = r.ReadU32();
      if (version != 2) throw FormatError(m_Source, 4, "GLB version " + std::to_string(version) + " is not 2");
      const uint32_t length = r.ReadU32();
      if (length > file.size()) {
        throw FormatError(m_Source, 8,
                          "GLB length " + std::to_string(length) + " runs past the " + std::to_string(file.size()) +
                              " bytes of the file");
      }
      // Reading is confined to the declared length, so bytes after it are ignored. The chunks
      // begin after the 12 bytes of magic, version and length.
      ByteReader chunks(file.subspan(0, length), m_Source);
      chunks.Seek(12);
      bool first = true;
      while (!chunks.AtEnd()) {
        const size_t at = chunks.Position();
        const uint32_t size = chunks.ReadU32();
        const uint32_t type = chunks.ReadU32();
        const auto data = chunks.ReadBytes(size);
        if (first && type != kJsonChunk) throw FormatError(m_Source, at, "the first GLB chunk is not JSON");
        if (first) {
          json = data;
          // The JSON text starts after the chunk's own size and type, 4 bytes each.
          jsonOffset = at + 8;
        } else if (type == kBinChunk && !m_Bin) {
          // Only the first binary chunk is kept; later ones, and chunks of unknown type, are
          // passed over.
          m_Bin = std::vector<uint8_t>(data.begin(), data.end());
        }
        first = false;
        // Chunks start on 4-byte boundaries; a writer that did not pad is forgiven at the end.
        while (!chunks.AtEnd() && chunks.Position() % 4 != 0) chunks.Skip(1);
      }
      // A length of exactly 12 leaves the loop without a single chunk.
      if (first) throw FormatError(m_Source, 12, "the GLB file has no chunk");
    }
    try {
      m_Doc = Json::parse(json.begin(), json.end());
    } catch (const Json::parse_error& e) {
      // `byte` counts the characters read, so the last one read lies one position earlier; 0 means
      // no position is known.
      throw FormatError(m_Source, jsonOffset + (e.byte > 0 ? e.byte - 1 : 0),
                        std::string("not glTF JSON: ") + e.what());
    } catch (const Json::exception& e) {
      // A number too large for any type, and the like.
      throw FormatError(m_Source, jsonOffset, std::string("not glTF JSON: ") + e.what());
    }
    // The member lookups on m_Doc from here on take it to be an object.
    if (!m_Doc.is_object()) throw FormatError(m_Source, jsonOffset, "the glTF JSON is not an object");
  }

  // Loads a buffer on first use and keeps it cut to its byteLength. The returned reference, and
  // the spans View makes from it, stay valid while other buffers are added, because a std::map
  // does not move its elements; a vector in its place would break that.
  const std::vector<uint8_t>& Buffer(size_t index) {
    if (const auto it = m_Buffers.find(index); it != m_Buffers.end()) return it->second;
    const std::string where = "/buffers/" + std::to_string(index);
    const Json& buffer = Item("buffers", index, where);
    const uint64_t length = Unsigned(Member(buffer, "byteLength", where), where + "/byteLength");
    std::vector<uint8_t> bytes;
    // A URI takes precedence. The GLB chunk stands in only for buffer 0, and only when that buffer
    // has no URI.
    if (const Json* uri = Optional(buffer, "uri", where)) {
      bytes = Load(String(*uri, where + "/uri"), where + "/uri");
    } else if (index == 0 && m_Bin) {
      bytes = *m_Bin;
    } else {
      Fail(where, "has no URI and there is no GLB binary chunk");
    }
    if (bytes.size() < length) {
      Fail(where, "byteLength " + std::to_string(length) + " is more than the " + std::to_string(bytes.size()) +
                      " bytes it holds");
    }
    // The source may hold more than was declared, as a GLB chunk padded to 4 bytes does. Cutting
    // the excess makes View check against the declared length.
    bytes.resize(static_cast<size_t>(length));
    return m_Buffers[index] = std::move(bytes);
  }

  // Returns the bytes behind a buffer's URI, either decoded from the URI itself or read from a
  // file under the asset's folder.
  std::vector<uint8_t> Load(const std::string& uri, const std::string& where) {
    if (uri.rfind("data:", 0) == 0) {
      const size_t comma = uri.find(',');
      // Only the part before the comma is searched for the encoding mark; what follows is data.
      if (comma == std::string::npos || uri.substr(0, comma).find(";base64") == std::string::npos) {
        Fail(where, "a data: URI that is not base64");
      }
      bool ok = false;
      const std::string bytes = Base64Decode(std::string_view(uri).substr(comma + 1), ok);
      if (!ok) Fail(where, "a data: URI whose base64 is damaged");
      return std::vector<uint8_t>(bytes.begin(), bytes.end());
    }
    if (uri.find(':') != std::string::npos && uri.find(':') < uri.find('/')) {
      Fail(where, "\"" + uri + "\" is neither a data: URI nor a file beside the asset");
    }
    // Percent escapes are decoded before the path is examined, so that "%2E%2E" is recognised as
    // ".." by the loop below.
    const std::filesystem::path relative = PercentDecode(uri);
    if (relative.is_absolute()) Fail(where, "\"" + uri + "\" is not a file beside the asset");
    for (const auto& part : relative) {
      if (part == "..") Fail(where, "\"" + uri + "\" leaves the asset's folder");
    }
    return ReadRegularFileInFolder(m_Folder, relative);
  }

  // ---- accessors ----

  Elements Read(size_t index) {
    // Width and component size are settled first, then the elements are read from the buffer view
    // or set to zero, and sparse replacements go over them last. Each call decodes the accessor
    // anew; only the buffers are cached.
    const std::string where = "/accessors/" + std::to_string(index);
    const Json& accessor = Item("accessors", index, where);
    Elements e;
    e.width = WidthOf(String(Member(accessor, "type", where), where + "/type"));
    if (e.width == 0) Fail(where + "/type", "is not a glTF accessor type");
    const uint64_t typeCode = Unsigned(Member(accessor, "componentType", where), where + "/componentType");
    // Codes are compared as 64-bit numbers before narrowing, since a huge one could otherwise
    // shrink to a valid code. Anything from 6000 up becomes 0, which has no size.
    const int type = typeCode < 6000 ? static_cast<int>(typeCode) : 0;
    const size_t size = ComponentSize(type);
    if (size == 0) Fail(where + "/componentType", std::to_string(typeCode) + " is not a component type");
    bool normalized = false;
    if (const Json* n = Optional(accessor, "normalized", where)) normalized = n->is_boolean() && n->get<bool>();
    const uint64_t count = Unsigned(Member(accessor, "count", where), where + "/count");
    const Json* viewIndex = Optional(accessor, "bufferView", where);
    // With a buffer view the count is limited by the bytes that exist. Without one, nothing but
    // this test would limit the memory a small file can ask for.
    if (viewIndex == nullptr && count > kMaxUnbackedCount) Fail(where + "/count", "is too many elements");
    const size_t elementSize = size * e.width;
    e.count = static_cast<size_t>(count);
    if (viewIndex != nullptr) {
      const uint64_t offset =
          accessor.contains("byteOffset") ? Unsigned(accessor["byteOffset"], where + "/byteOffset") : 0;
      auto [data, stride] = View(IndexOf(*viewIndex, "bufferViews", where + "/bufferView"), elementSize);
      // The order of the tests keeps the arithmetic from wrapping: the offset is within the data
      // before it is subtracted, and the division bounds count - 1 before it is multiplied. The
      // last element needs only its own bytes, not a full stride: three elements of 12 bytes at
      // stride 16 fit in 2 * 16 + 12 = 44.
      if (count > 0 && (offset > data.size() || (count - 1) > (data.size() - offset) / stride ||
                        (count - 1) * stride + elementSize > data.size() - offset)) {
        Fail(where, std::to_string(count) + " elements run past the end of their buffer view");
      }
      e.values.reserve(e.count * e.width);
      for (size_t i = 0; i < e.count; ++i) {
        const uint8_t* p = data.data() + offset + i * stride;
        for (size_t c = 0; c < e.width; ++c) e.values.push_back(Component(p + c * size, type, normalized));
      }
    } else {
      e.values.assign(e.count * e.width, 0.0);
    }
    if (const Json* sparse = Optional(accessor, "sparse", where))
      ReadSparse(*sparse, where + "/sparse", e, type, normalized);
    return e;
  }

  // Overwrites selected elements of `e` in place. Entry i of the index part names the element, and
  // entry i of the value part holds all its components, in the accessor's own component type.
  void ReadSparse(const Json& sparse, const std::string& where, Elements& e, int type, bool normalized) {
    const uint64_t count = Unsigned(Member(sparse, "count", where), where + "/count");
    if (count > e.count) Fail(where + "/count", "is more than the accessor's elements");
    const Json& indices = Member(sparse, "indices", where);
    const uint64_t indexCode = Unsigned(Member(indices, "componentType", where + "/indices"), where + "/indices");
    if (indexCode != 5121 && indexCode != 5123 && indexCode != 5125) {
      Fail(where + "/indices/componentType", "is not an unsigned integer type");
    }
    // Always read as not normalized, since index 5 in a byte would otherwise turn into 5 / 255.
    const std::vector<double> at =
        SparsePart(indices, where + "/indices", static_cast<int>(indexCode), 1, count, false);
    const Json& values = Member(sparse, "values", where);
    const std::vector<double> replaced = SparsePart(values, where + "/values", type, e.width, count, normalized);
    for (size_t i = 0; i < count; ++i) {
      // Exact and never negative, because the component types allowed above are unsigned integers.
      const auto element = static_cast<uint64_t>(at[i]);
      if (element >= e.count)
        Fail(where + "/indices", "index " + std::to_string(element) + " is past the accessor's elements");
      // For a VEC3, element 5 fills values 15 to 17. If an element is named twice, the later entry
      // stands.
      for (size_t c = 0; c < e.width; ++c) e.values[element * e.width + c] = replaced[i * e.width + c];
    }
  }

  std::vector<double> SparsePart(const Json& part, const std::string& where, int type, size_t width, uint64_t count,
                                 bool normalized) {
    // Sparse entries are packed, so they are read `size` bytes apart and the stride View returns
    // is not used.
    const size_t size = ComponentSize(type) * width;
    auto [data, stride] = View(IndexOf(Member(part, "bufferView", where), "bufferViews", where + "/bufferView"), size);
    (void)stride;
    const uint64_t offset = part.contains("byteOffset") ? Unsigned(part["byteOffset"], where + "/byteOffset") : 0;
    // Dividing the space left, rather than multiplying the count, keeps a huge count from wrapping
    // round to a small number of bytes.
    if (offset > data.size() || count > (data.size() - offset) / size)
      Fail(where, "runs past the end of its buffer view");
    std::vector<double> values;
    values.reserve(static_cast<size_t>(count) * width);
    for (size_t i = 0; i < count; ++i) {
      for (size_t c = 0; c < width; ++c) {
        values.push_back(Component(data.data() + offset + i * size + c * ComponentSize(type), type, normalized));
      }
    }
    return values;
  }

  // A buffer view's bytes and the stride of elements of `elementSize` bytes in it.
  std::pair<std::span<const uint8_t>, size_t> View(size_t index, size_t elementSize) {
    const std::string where = "/bufferViews/" + std::to_string(index);
    const Json& view = Item("bufferViews", index, where);
    const std::vector<uint8_t>& buffer = Buffer(IndexOf(Member(view, "buffer", where), "buffers", where + "/buffer"));
    const uint64_t offset = view.contains("byteOffset") ? Unsigned(view["byteOffset"], where + "/byteOffset") : 0;
    const uint64_t length = Unsigned(Member(view, "byteLength", where), where + "/byteLength");
    // Compared by subtraction, after the offset is known to be inside the buffer, so that offset +
    // length cannot overflow.
    if (offset > buffer.size() || length > buffer.size() - offset) Fail(where, "runs past the end of its buffer");
    size_t stride = elementSize;
    if (const Json* s = Optional(view, "byteStride", where)) {
      const uint64_t value = Unsigned(*s, where + "/byteStride");
      // The lower bound keeps elements from overlapping and the stride above 0, as Read divides by
      // it. 252 is the largest stride glTF allows.
      if (value < elementSize || value > 252) Fail(where + "/byteStride", "is not a stride for its elements");
      stride = static_cast<size_t>(value);
    }
    return {std::span(buffer).subspan(static_cast<size_t>(offset), static_cast<size_t>(length)), stride};
  }

  // ---- scene and nodes ----

  std::vector<size_t> SceneNodes() {
    // Uses the scene the document names, otherwise the first one. Only a document without scenes
    // falls through to the search for nodes that are nobody's child.
    const Json& scenes = List("scenes");
    std::optional<size_t> scene;
    if (const Json* s = Optional(m_Doc, "scene", "")) {
      scene = IndexOf(*s, "scenes", "/scene");
    } else if (!scenes.empty()) {
      scene = 0;
    }
    std::vector<size_t> roots;
    if (scene) {
      const std::string where = "/scenes/" + std::to_string(*scene);
      // A scene without nodes gives an empty list, which Run reports as an error; the other nodes
      // of the file are not tried.
      const Json* nodes = Optional(scenes[*scene], "nodes", where);
      if (nodes != nullptr) {
        if (!nodes->is_array()) Fail(where + "/nodes", "is not an array");
        for (size_t i = 0; i < nodes->size(); ++i) {
          roots.push_back(IndexOf((*nodes)[i], "nodes", where + "/nodes/" + std::to_string(i)));
        }
      }
      return roots;
    }
    const Json& nodes = List("nodes");
    std::set<uint64_t> children;
    for (size_t n = 0; n < nodes.size(); ++n) {
      const std::string where = "/nodes/" + std::to_string(n);
      if (const Json* list = Optional(nodes[n], "children", where); list != nullptr && list->is_array()) {
        for (const Json& c : *list) {
          // Entries that are not indices are ignored here because ReadNode reports them once it
          // reaches the parent. If every node is some node's child, as in a closed ring, no root
          // is found.
          if (c.is_number_unsigned()) children.insert(c.get<uint64_t>());
        }
      }
    }
    for (size_t n = 0; n < nodes.size(); ++n) {
      if (children.count(n) == 0) roots.push_back(n);
    }
    return roots;
  }

  // Builds the frame for one node and, depth first, everything below it, recording each frame for
  // the animations.
  std::unique_ptr<Frame> ReadNode(size_t index, int depth) {
    const std::string where = "/nodes/" + std::to_string(index);
    // The recursion is as deep as the nesting in the file, so without a limit a long chain of
    // nodes could exhaust the stack.
    if (depth > GltfReader::kMaxDepth) Fail(where, "nodes are nested too deep");
    // Marked before the children are read, so a node that leads back to itself is caught on its
    // second visit. A node with two parents is refused as well, since a frame has one owner.
    if (!m_Visited.insert(index).second) Fail(where, "is reached twice in the scene");
    const Json& node = List("nodes")[index];
    std::string name;
    if (const Json* n = Optional(node, "name", where)) name = EightBit(*n, where + "/name");
    std::unique_ptr<Frame> frame = m_Allocator.CreateFrame(name);
    frame->TransformationMatrix = Transform(node, where);
    // The pointer stays valid when the unique_ptr is moved to the parent, because the frame itself
    // does not move.
    m_FrameOfNode[index] = frame.get();
    if (const Json* mesh = Optional(node, "mesh", where)) {
      std::optional<size_t> skin;
      // The skin belongs to the node and not to the mesh, so it is passed along; on a node without
      // a mesh it is not looked at.
      if (const Json* s = Optional(node, "skin", where)) skin = IndexOf(*s, "skins", where + "/skin");
      frame->pMeshContainer = ReadMesh(IndexOf(*mesh, "meshes", where + "/mesh"), skin);
    }
    if (const Json* children = Optional(node, "children", where)) {
      if (!children->is_array()) Fail(where + "/children", "is not an array");
      for (size_t i = 0; i < children->size(); ++i) {
        const size_t child = IndexOf((*children)[i], "nodes", where + "/children/" + std::to_string(i));
        frame->AppendChild(ReadNode(child, depth + 1));
      }
    }
    return frame;
  }

  // A node's matrix, when present, is used alone and any scale, rotation or translation beside it
  // is not read.
  Matrix Transform(const Json& node, const std::string& where) const {
    if (const Json* m = Optional(node, "matrix", where)) {
      const std::vector<double> v = Numbers(*m, 16, where + "/matrix");
      std::array<float, 16> values{};
      for (size_t i = 0; i < 16; ++i) values[i] = static_cast<float>(v[i]);
      return MatrixFromGltf(values);
    }
    Vector3 scale{1, 1, 1}, translation;
    Quaternion rotation;
    if (const Json* s = Optional(node, "scale", where)) {
      const auto v = Numbers(*s, 3, where + "/scale");
      // Scale is the one part that needs no mirroring: it acts along the axes, and negating z
      // before and after it cancels out.
      scale = {static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2])};
    }
    if (const Json* r = Optional(node, "rotation", where)) {
      const auto v = Numbers(*r, 4, where + "/rotation");
      rotation = GltfMirror(Quaternion{static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2]),
                                       static_cast<float>(v[3])});
    }
    if (const Json* t = Optional(node, "translation", where)) {
      const auto v = Numbers(*t, 3, where + "/translation");
      translation = GltfMirror(Vector3{static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2])});
    }
    return MatrixTransformation(nullptr, nullptr, &scale, nullptr, &rotation, &translation);
  }

  // ---- meshes ----

  std::unique_ptr<MeshContainer> ReadMesh(size_t index, std::optional<size_t> skinIndex) {
    // Joins all primitives into one mesh. Each primitive adds one material, even if two name the
    // same one, and its triangles carry that material's position in the list. A mesh used by
    // several nodes is read again for each, with that node's skin.
    const std::string where = "/meshes/" + std::to_string(index);
    const Json& mesh = List("meshes")[index];
    std::string name;
    if (const Json* n = Optional(mesh, "name", where)) name = EightBit(*n, where + "/name");
    const Json& primitives = Member(mesh, "primitives", where);
    if (!primitives.is_array()) Fail(where + "/primitives", "is not an array");
    std::vector<MeshVertex> vertices;
    std::vector<uint16_t> indices;
    std::vector<MeshMaterial> materials;
    std::vector<uint32_t> materialIndices;
    // Per vertex: up to four (joint, weight) pairs.
    std::vector<std::vector<std::pair<uint32_t, float>>> influences;
    bool skinned = false;
    std::map<std::string, std::pair<size_t, size_t>> shared;  // attributes -> first vertex, count
    for (size_t p = 0; p < primitives.size(); ++p) {
      const std::string at = where + "/primitives/" + std::to_string(p);
      const Json& primitive = primitives[p];
      if (const Json* mode = Optional(primitive, "mode", at)) {
        const uint64_t m = Unsigned(*mode, at + "/mode");
        // Without a mode the primitive is triangles, glTF's default.
        if (m != 4) Fail(at + "/mode", "mode " + std::to_string(m) + " is not triangles (4); only triangles are read");
      }
      const Json& attributes = Member(primitive, "attributes", at);
      // Primitives of one mesh often share their vertices (one per material): those are read once.
      const std::string key = attributes.dump();
      // The key is the attributes' JSON text. Object members are kept sorted by name, so two
      // primitives naming the same accessors match whatever order the file lists them in.
      const auto known = shared.find(key);
      // Shared vertices keep the position of their first use; new ones start at the end of the
      // list.
      const size_t base = known != shared.end() ? known->second.first : vertices.size();
      size_t count = known != shared.end() ? known->second.second : 0;
      if (known == shared.end()) {
        const Elements positions = Attribute(attributes, "POSITION", at, {3}, true);
        // Each earlier block passed this same test, so `base` does not exceed the limit and the
        // subtraction cannot wrap. Indices are stored in 16 bits below, which is why the total is
        // limited for the whole mesh.
        if (positions.count > GltfReader::kMaxVertices - base) {
          Fail(at, "the mesh has more than " + std::to_string(GltfReader::kMaxVertices) + " vertices");
        }
        count = positions.count;
        // Passing the position count makes a differing number of normals or texture coordinates an
        // error, so one index serves all three lists.
        const Elements normals = Attribute(attributes, "NORMAL", at, {3}, false, count);
        const Elements uvs = Attribute(attributes, "TEXCOORD_0", at, {2}, false, count);
        for (size_t v = 0; v < count; ++v) {
          MeshVertex vertex;
          vertex.position = GltfMirror(Vec(positions, v));
          if (normals.count > 0) vertex.normal = GltfMirror(Vec(normals, v));
          if (uvs.count > 0) {
            vertex.u = static_cast<float>(uvs.At(v, 0));
            vertex.v = static_cast<float>(uvs.At(v, 1));
          }
          vertices.push_back(vertex);
        }
        // Keeps one list per vertex even for primitives without joints, whose lists stay empty, so
        // that later primitives' influences land at the right vertices.
        influences.resize(vertices.size());
        if (attributes.contains("JOINTS_0") && attributes.contains("WEIGHTS_0")) {
          skinned = true;
          ReadInfluences(attributes, at, count, base, influences);
        }
        shared[key] = {base, count};
      }
      std::vector<uint32_t> triangle;
      if (const Json* i = Optional(primitive, "indices", at)) {
        const Elements list = Read(IndexOf(*i, "accessors", at + "/indices"));
        if (list.width != 1) Fail(at + "/indices", "is not a SCALAR accessor");
        triangle.reserve(list.count);
        for (double value : list.values) {
          // An index read from a float accessor could be NaN or a fraction. The negated range test
          // refuses NaN, which fails every comparison, and the floor test refuses 1.5.
          if (!(value >= 0 && value < static_cast<double>(count)) || value != std::floor(value)) {
            Fail(at + "/indices", "refers to a vertex past the primitive's " + std::to_string(count));
          }
          triangle.push_back(static_cast<uint32_t>(value));
        }
      } else {
        // Without indices the vertices are taken in order, three to a triangle.
        for (uint32_t v = 0; v < count; ++v) triangle.push_back(v);
      }
      if (triangle.size() % 3 != 0) Fail(at, "its " + std::to_string(triangle.size()) + " indices are not triangles");
      const auto material = static_cast<uint32_t>(materials.size());
      materials.push_back(ReadMaterial(primitive, at));
      // Indices count from the primitive's first vertex, so `base` is added: with base 100, the
      // triangle 0, 1, 2 is stored as 100, 102, 101.
      for (size_t t = 0; t + 2 < triangle.size(); t += 3) {
        // The winding reversed, back to this layer's clockwise front faces.
        for (size_t k : {0, 2, 1}) indices.push_back(static_cast<uint16_t>(base + triangle[t + k]));
        materialIndices.push_back(material);
      }
    }
    // The counts are taken before the lists are moved into the mesh. From here on the vertex count
    // has to come from `built`.
    Mesh built(static_cast<uint32_t>(indices.size() / 3), static_cast<uint32_t>(vertices.size()));
    built.Vertices() = std::move(vertices);
    built.Indices() = std::move(indices);
    std::unique_ptr<SkinInfo> skin;
    // Needs both the node's skin and joint data in some primitive; with only one of them the mesh
    // is made without a skin.
    if (skinned && skinIndex) skin = ReadSkin(*skinIndex, built.GetNumVertices(), influences);
    return m_Allocator.CreateMeshContainer(name, built, materials, materialIndices, std::move(skin));
  }

  static Vector3 Vec(const Elements& e, size_t i) {
    return {static_cast<float>(e.At(i, 0)), static_cast<float>(e.At(i, 1)), static_cast<float>(e.At(i, 2))};
  }

  // A vertex attribute of `width` components; empty when missing and not `required`; its count
  // must be `count` when one is given.
  Elements Attribute(const Json& attributes, const char* key, const std::string& at,
                     std::initializer_list<size_t> width, bool required, std::optional<size_t> count = std::nullopt) {
    const Json* index = Optional(attributes, key, at + "/attributes");
    if (index == nullptr) {
      if (required) Fail(at + "/attributes", std::string("has no ") + key);
      // Callers recognise a missing attribute by its count of 0 and then leave the vertex's own
      // default in place.
      return {};
    }
    const std::string where = at + "/attributes/" + key;
    Elements e = Read(IndexOf(*index, "accessors", where));
    if (std::find(width.begin(), width.end(), e.width) == width.end()) Fail(where, "has the wrong accessor type");
    if (count && e.count != *count) {
      Fail(where, std::to_string(e.count) + " elements, not one per vertex (" + std::to_string(*count) + ")");
    }
    return e;
  }

  void ReadInfluences(const Json& attributes, const std::string& at, size_t count, size_t base,
                      std::vector<std::vector<std::pair<uint32_t, float>>>& influences) {
    // Sets are read in number order until a joint or weight list is missing, so a set after a gap
    // is not reached.
    for (int set = 0;; ++set) {
      const std::string joints = "JOINTS_" + std::to_string(set), weights = "WEIGHTS_" + std::to_string(set);
      if (!attributes.contains(joints) || !attributes.contains(weights)) break;
      const Elements j = Attribute(attributes, joints.c_str(), at, {4}, true, count);
      const Elements w = Attribute(attributes, weights.c_str(), at, {4}, true, count);
      for (size_t v = 0; v < count; ++v) {
        for (size_t k = 0; k < 4; ++k) {
          const double weight = w.At(v, k);
          // Unused slots hold weight 0 and must not count towards the four allowed. Negative
          // weights and NaN are dropped by the same test.
          if (!(weight > 0)) continue;
          auto& list = influences[base + v];
          // The limit holds across all sets together: a second set is accepted as long as no
          // vertex has more than four weights above 0.
          if (list.size() == 4)
            Fail(at + "/attributes", "vertex " + std::to_string(v) + " has weights on more than four joints");
          const double joint = j.At(v, k);
          // Only the form of the number is checked here; whether the skin has such a joint is
          // known in ReadSkin.
          if (!(joint >= 0 && joint <= 65535) || joint != std::floor(joint)) {
            Fail(at + "/attributes/" + joints, "vertex " + std::to_string(v) + " names no joint");
          }
          list.push_back({static_cast<uint32_t>(joint), static_cast<float>(weight)});
        }
      }
    }
  }

  // Starts from opaque white, so a primitive without a material still gets one and the material
  // numbers stay in step with the primitives.
  MeshMaterial ReadMaterial(const Json& primitive, const std::string& at) {
    MeshMaterial m;
    m.diffuse = {1, 1, 1, 1};
    const Json* index = Optional(primitive, "material", at);
    if (index == nullptr) return m;
    const size_t i = IndexOf(*index, "materials", at + "/material");
    const std::string where = "/materials/" + std::to_string(i);
    const Json& material = List("materials")[i];
    if (const Json* pbr = Optional(material, "pbrMetallicRoughness", where)) {
      const std::string p = where + "/pbrMetallicRoughness";
      if (const Json* base = Optional(*pbr, "baseColorFactor", p)) {
        const auto c = Numbers(*base, 4, p + "/baseColorFactor");
        m.diffuse = {static_cast<float>(c[0]), static_cast<float>(c[1]), static_cast<float>(c[2]),
                     static_cast<float>(c[3])};
      }
      if (const Json* texture = Optional(*pbr, "baseColorTexture", p)) {
        m.textureFilename =
            TextureName(Member(*texture, "index", p + "/baseColorTexture"), p + "/baseColorTexture/index");
      }
    }
    if (const Json* emissive = Optional(material, "emissiveFactor", where)) {
      const auto c = Numbers(*emissive, 3, where + "/emissiveFactor");
      // glTF has no alpha for emission, so it is set to 1.
      m.emissive = {static_cast<float>(c[0]), static_cast<float>(c[1]), static_cast<float>(c[2]), 1};
    }
    return m;
  }

  // Follows the texture to its image and returns a name only; the picture is not loaded. A file
  // URI gives its decoded path, an embedded image its name, and an empty string means that neither
  // exists.
  std::string TextureName(const Json& index, const std::string& where) {
    const size_t t = IndexOf(index, "textures", where);
    const Json& texture = List("textures")[t];
    const std::string at = "/textures/" + std::to_string(t);
    const Json* source = Optional(texture, "source", at);
    if (source == nullptr) return {};
    const size_t i = IndexOf(*source, "images", at + "/source");
    const Json& image = List("images")[i];
    const std::string imageAt = "/images/" + std::to_string(i);
    if (const Json* uri = Optional(image, "uri", imageAt)) {
      const std::string text = String(*uri, imageAt + "/uri");
      // Percent escapes stand for UTF-8 bytes, so they are undone before the text is converted to
      // 8-bit characters.
      if (text.rfind("data:", 0) != 0) return CodePage::FromUtf8(PercentDecode(text));
    }
    if (const Json* name = Optional(image, "name", imageAt)) return EightBit(*name, imageAt + "/name");
    return {};
  }

  // Turns the influences round: the file lists joints for each vertex, while SkinInfo takes
  // vertices and weights for each bone. If vertex 7 has joint 2 at 0.75 and joint 5 at 0.25, it is
  // added to the lists of bones 2 and 5.
  std::unique_ptr<SkinInfo> ReadSkin(size_t index, uint32_t vertexCount,
                                     const std::vector<std::vector<std::pair<uint32_t, float>>>& influences) {
    const std::string where = "/skins/" + std::to_string(index);
    const Json& skin = List("skins")[index];
    const Json& joints = Member(skin, "joints", where);
    if (!joints.is_array()) Fail(where + "/joints", "is not an array");
    // Identity stands for every joint when the skin gives no matrices.
    std::vector<Matrix> offsets(joints.size(), MatrixIdentity());
    if (const Json* ibm = Optional(skin, "inverseBindMatrices", where)) {
      const Elements m = Read(IndexOf(*ibm, "accessors", where + "/inverseBindMatrices"));
      // Extra matrices are tolerated and ignored; too few are an error, since the loop reads one
      // for each joint.
      if (m.width != 16 || m.count < joints.size()) Fail(where + "/inverseBindMatrices", "is not a MAT4 per joint");
      for (size_t j = 0; j < joints.size(); ++j) {
        std::array<float, 16> values{};
        for (size_t c = 0; c < 16; ++c) values[c] = static_cast<float>(m.At(j, c));
        offsets[j] = MatrixFromGltf(values);
      }
    }
    auto info = std::make_unique<SkinInfo>(vertexCount, Mesh::kFVF, static_cast<uint32_t>(joints.size()));
    std::vector<std::vector<uint32_t>> vertices(joints.size());
    std::vector<std::vector<float>> weights(joints.size());
    // Vertices are visited in rising order, so if a joint already has this vertex, it is the last
    // in the joint's list. Comparing with back() is therefore enough to find a repeat.
    for (uint32_t v = 0; v < influences.size(); ++v) {
      for (const auto& [joint, weight] : influences[v]) {
        if (joint >= joints.size()) {
          Fail(where,
               "a vertex refers to joint " + std::to_string(joint) + ", past the " + std::to_string(joints.size()));
        }
        // The same joint twice in one vertex: its weights add up.
        if (!vertices[joint].empty() && vertices[joint].back() == v) {
          weights[joint].back() += weight;
        } else {
          vertices[joint].push_back(v);
          weights[joint].push_back(weight);
        }
      }
    }
    for (uint32_t j = 0; j < joints.size(); ++j) {
      const size_t node = IndexOf(joints[j], "nodes", where + "/joints/" + std::to_string(j));
      const Json& jointNode = List("nodes")[node];
      std::string name;
      // The name comes from the JSON and not from a frame: skins are read during the node walk,
      // when the joint's frame may not exist yet. A missing or unsuitable name leaves the bone's
      // name empty.
      if (jointNode.is_object() && jointNode.contains("name") && jointNode["name"].is_string()) {
        name = CodePage::FromUtf8(jointNode["name"].get<std::string>());
      }
      info->SetBoneName(j, name);
      info->SetBoneOffsetMatrix(j, offsets[j]);
      info->SetBoneInfluence(j, std::move(vertices[j]), std::move(weights[j]));
    }
    return info;
  }

  // ---- animations ----

  struct NodeKeys {
    // One node's keys from all its channels in one animation, gathered because they are registered
    // together.
    std::vector<VectorKey> scale, translation;
    std::vector<RotationKey> rotation;
  };

  // Works in two passes, because the controller is constructed with its numbers of outputs and
  // sets. The first collects the keys of every animation, the second creates the sets and ties
  // them to frames. Returns null when the file has no animations.
  std::unique_ptr<AnimationController> ReadAnimations(Frame* root) {
    const Json& animations = List("animations");
    if (animations.empty()) return nullptr;
    struct Set {
      std::string name;
      std::vector<std::pair<Frame*, NodeKeys>> nodes;
    };
    std::vector<Set> sets;
    uint32_t outputs = 0;
    for (size_t a = 0; a < animations.size(); ++a) {
      const std::string where = "/animations/" + std::to_string(a);
      const Json& animation = animations[a];
      Set set;
      if (const Json* n = Optional(animation, "name", where)) set.name = EightBit(*n, where + "/name");
      const Json& samplers = Member(animation, "samplers", where);
      const Json& channels = Member(animation, "channels", where);
      if (!samplers.is_array() || !channels.is_array()) Fail(where, "samplers and channels are not arrays");
      std::map<size_t, NodeKeys> byNode;
      // Remembers the order in which nodes first appear in the channels, which the map, sorted by
      // node number, would lose.
      std::vector<size_t> order;
      for (size_t c = 0; c < channels.size(); ++c) {
        const std::string at = where + "/channels/" + std::to_string(c);
        const Json& target = Member(channels[c], "target", at);
        const Json* node = Optional(target, "node", at + "/target");
        if (node == nullptr) continue;
        const size_t n = IndexOf(*node, "nodes", at + "/target/node");
        const std::string path = String(Member(target, "path", at + "/target"), at + "/target/path");
        // Other targets, such as morph weights, have no counterpart in the three key lists and are
        // skipped.
        if (path != "rotation" && path != "translation" && path != "scale") continue;
        const uint64_t s = Unsigned(Member(channels[c], "sampler", at), at + "/sampler");
        if (s >= samplers.size()) Fail(at + "/sampler", "is past the animation's samplers");
        // Must come before the call below, where byNode[n] creates the entry and the node would no
        // longer look new.
        if (byNode.count(n) == 0) order.push_back(n);
        ReadChannel(samplers[s], where + "/samplers/" + std::to_string(s), path, byNode[n]);
      }
      for (size_t n : order) {
        const auto frame = m_FrameOfNode.find(n);
        if (frame == m_FrameOfNode.end()) continue;  // a node outside the scene
        // Moving the keys out is fine because each node stands in `order` once.
        set.nodes.emplace_back(frame->second, std::move(byNode[n]));
      }
      // An upper bound: a frame moved by two animations is counted twice here but registered once
      // below.
      outputs += static_cast<uint32_t>(set.nodes.size());
      sets.push_back(std::move(set));
    }
    auto controller = std::make_unique<AnimationController>(outputs, static_cast<uint32_t>(sets.size()), 1, 0);
    // Lives across all sets, so a frame is registered as an output once, however many animations
    // or equal names lead to it.
    std::set<const Frame*> registered;
    for (Set& s : sets) {
      auto set =
          std::make_shared<KeyframedAnimationSet>(s.name, kTicksPerSecond, static_cast<uint32_t>(s.nodes.size()));
      for (auto& [frame, keys] : s.nodes) {
        set->RegisterAnimationSRTKeys(frame->Name, std::move(keys.scale), std::move(keys.rotation),
                                      std::move(keys.translation));
        // Outputs are found by name: the first frame of the name is the one moved.
        Frame* named = FrameFind(root, frame->Name);
        if (named != nullptr && registered.insert(named).second) {
          controller->RegisterAnimationOutput(frame->Name, &named->TransformationMatrix);
        }
      }
      controller->RegisterAnimationSet(set);
      // True only after the first registration, so the file's first animation is put on track 0
      // and the others are just registered.
      if (controller->GetNumAnimationSets() == 1) controller->SetTrackAnimationSet(0, set);
    }
    return controller;
  }

  // Appends the keys of one channel to the list its path selects. The sampler's input holds the
  // key times and its output the values.
  void ReadChannel(const Json& sampler, const std::string& where, const std::string& path, NodeKeys& keys) {
    const Elements input = Read(IndexOf(Member(sampler, "input", where), "accessors", where + "/input"));
    const Elements output = Read(IndexOf(Member(sampler, "output", where), "accessors", where + "/output"));
    if (input.width != 1) Fail(where + "/input", "is not a SCALAR accessor");
    std::string interpolation = "LINEAR";
    if (const Json* i = Optional(sampler, "interpolation", where)) interpolation = String(*i, where + "/interpolation");
    // A cubic spline holds an in-tangent, the value and an out-tangent per key.
    const size_t per = interpolation == "CUBICSPLINE" ? 3 : 1;
    const size_t width = path == "rotation" ? 4 : 3;
    // Ten keys need 10 output elements, or 30 for a cubic spline. The width test also lets the
    // code below read three or four components unchecked.
    if (output.width != width || output.count != input.count * per) {
      Fail(where + "/output", "does not hold one " + path + " per key time");
    }
    for (size_t k = 0; k < input.count; ++k) {
      const double seconds = input.At(k, 0);
      // Refuses NaN, which fails the comparison, and keeps the time in ticks, at most 3e31, within
      // the range of a float.
      if (!(std::fabs(seconds) <= 1e30)) Fail(where + "/input", "a key time is not a number of seconds");
      const auto time = static_cast<float>(seconds * kTicksPerSecond);
      // For key 2 of a cubic spline this is 2 * 3 + 1 = 7, the value between its two tangents. The
      // tangents are not stored.
      const size_t e = k * per + (per == 3 ? 1 : 0);
      const auto c = [&](size_t i) { return static_cast<float>(output.At(e, i)); };
      if (path == "rotation") {
        keys.rotation.push_back({time, GltfMirror(Quaternion{c(0), c(1), c(2), c(3)})});
      } else if (path == "translation") {
        keys.translation.push_back({time, GltfMirror(Vector3{c(0), c(1), c(2)})});
      } else {
        // Not mirrored, for the same reason as in Transform.
        keys.scale.push_back({time, Vector3{c(0), c(1), c(2)}});
      }
    }
  }

  const std::string& m_Source;
  std::filesystem::path m_Folder;
  FrameAllocator& m_Allocator;
  Json m_Doc;
  // Empty for a plain JSON file and for a GLB without a binary chunk.
  std::optional<std::vector<uint8_t>> m_Bin;
  std::map<size_t, std::vector<uint8_t>> m_Buffers;
  std::set<size_t> m_Visited;
  // Pointers into the tree that Run returns; they own nothing and serve only to match channels to
  // frames.
  std::map<size_t, Frame*> m_FrameOfNode;
};

}  // namespace

// A quick look at the first bytes, without parsing: true means the file is worth handing to the
// loader, which can still refuse it.
bool GltfReader::IsGltf(std::span<const uint8_t> file) {
  if (file.size() >= 4 && file[0] == 'g' && file[1] == 'l' && file[2] == 'T' && file[3] == 'F') return true;
  for (uint8_t c : file) {
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
    // A UTF-8 byte order mark is allowed before the JSON.
    if (c == 0xEF || c == 0xBB || c == 0xBF) continue;
    // The first byte that is neither white space nor part of the mark decides, so the loop ends
    // early for other kinds of file.
    return c == '{';
  }
  // Reached by an empty file or one of white space alone.
  return false;
}

GltfReader::Hierarchy GltfReader::LoadMeshHierarchy(std::span<const uint8_t> file, const std::string& source,
                                                    const std::filesystem::path& folder, FrameAllocator& allocator) {
  // The temporary parser lasts until Run returns, and the hierarchy takes the frames with it.
  return Parser(source, folder, allocator).Run(file);
}

GltfReader::Hierarchy GltfReader::LoadMeshHierarchyFromFile(const std::filesystem::path& path,
                                                            FrameAllocator& allocator) {
  const std::vector<uint8_t> file = ReadWholeFile(path);
  // A bare file name has no parent path, so the current folder is where its buffers are looked
  // for.
  const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
  return LoadMeshHierarchy(file, path.string(), folder, allocator);
}

}  // namespace Myrel::ContentManagement::gfx
