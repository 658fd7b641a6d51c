/*
 * Turns the bytes of a .X file into a frame tree with meshes, skin data and, where the file
 * animates something, a controller. The 16-byte header decides how the body is read; a compressed
 * body is first inflated in memory, then a recursive-descent parser pulls tokens and builds frames
 * through the caller's allocator. The token stream is the state its methods share, so whoever
 * handles an object must leave the stream just past that object's closing brace. A mesh collects
 * in a plain parsed form and becomes triangles once its whole object is read. Animation sets wait
 * until the end of the file, when the frames they name can be looked up; a material, in contrast,
 * must be defined before it is referred to.
 */
#include "myrel/graphics/gfx/XFileReader.h"

#include <zlib.h>

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "myrel/common/ByteReader.h"
#include "myrel/common/Error.h"
#include "myrel/common/Files.h"
#include "myrel/graphics/gfx/KeyframedAnimationSet.h"
#include "myrel/graphics/gfx/internal/XFileTokens.h"

namespace Myrel::ContentManagement::gfx {

namespace {

using Kind = XFileTokens::Kind;
using Token = XFileTokens::Token;

constexpr size_t kHeaderSize = 16;
// D3DX's default when a file does not say.
constexpr uint32_t kDefaultTicksPerSecond = 4800;

// An empty string passes, so it is ReadFormat's test for the leading "03" that rejects one.
bool IsDigits(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The compressed forms: the size of the whole uncompressed file (header included), then chunks
// of a 16-bit uncompressed size, a 16-bit size of what follows, "CK" and a raw deflate block.
// Each block may refer back into the previous chunk's output, which serves as its dictionary.
std::vector<uint8_t> Inflate(std::span<const uint8_t> file, const std::string& source) {
  ByteReader reader(file, source);
  reader.Seek(kHeaderSize);
  const uint32_t total = reader.ReadU32();
  // Checked before the subtraction below, which would otherwise wrap around. A total of 1016
  // leaves 1000 bytes to inflate.
  if (total < kHeaderSize) reader.FailAt(kHeaderSize, "compressed size smaller than the header");
  const uint64_t wanted = total - kHeaderSize;
  std::vector<uint8_t> out;
  size_t previous = 0;  // where the previous chunk's output begins
  z_stream z{};
  // Negative window bits select raw deflate: the blocks carry no zlib header or checksum.
  if (inflateInit2(&z, -MAX_WBITS) != Z_OK) throw Error(source + ": cannot start zlib");
  // Declared after inflateInit2 has succeeded, so the stream is released on every way out,
  // including the exceptions FailAt raises.
  struct End {
    z_stream& z;
    ~End() { inflateEnd(&z); }
  } end{z};
  // Stops once the promised size is reached, leaving later bytes unread. Input that runs out first
  // also ends the loop and is caught by the size check after it.
  while (out.size() < wanted && !reader.AtEnd()) {
    const size_t chunkStart = reader.Position();
    const uint16_t size = reader.ReadU16();
    const uint16_t packed = reader.ReadU16();
    // The packed size counts the two signature bytes, so a smaller value would make `packed - 2u`
    // wrap around.
    if (packed < 2) reader.FailAt(chunkStart, "compressed chunk too short");
    const auto signature = reader.ReadBytes(2);
    if (signature[0] != 'C' || signature[1] != 'K') reader.FailAt(chunkStart + 4, "compressed chunk without \"CK\"");
    const auto block = reader.ReadBytes(packed - 2u);
    // Tested before the buffer grows, so the output cannot pass the size the file declares.
    if (out.size() + size > wanted) reader.FailAt(chunkStart, "compressed chunks exceed the file's size");
    const size_t start = out.size();
    // Growing may move the buffer, so pointers into it are taken afterwards, for the dictionary as
    // well as for the output.
    out.resize(start + size);
    // Each chunk is a deflate stream of its own. The reset also forgets the window, so the
    // dictionary has to be set after it and before inflate runs.
    if (inflateReset(&z) != Z_OK) reader.FailAt(chunkStart, "zlib failed");
    // The first chunk has nothing to refer back to. After chunks of 100 and 50 bytes, `previous`
    // is 100 and `start` 150, so the third chunk gets the 50 bytes at offset 100 as its
    // dictionary.
    if (start > 0 && inflateSetDictionary(&z, out.data() + previous, static_cast<uInt>(start - previous)) != Z_OK) {
      reader.FailAt(chunkStart, "zlib refused the dictionary");
    }
    // zlib declares its input pointer non-const but does not write through it.
    z.next_in = const_cast<Bytef*>(block.data());
    z.avail_in = static_cast<uInt>(block.size());
    z.next_out = out.data() + start;
    z.avail_out = size;
    const int result = inflate(&z, Z_FINISH);
    // A full output buffer is what counts. zlib may fill it without having reached the end of the
    // stream, hence Z_OK and Z_BUF_ERROR pass; a block that yields 99 of 100 declared bytes leaves
    // avail_out at 1 and is refused.
    if ((result != Z_STREAM_END && result != Z_BUF_ERROR && result != Z_OK) || z.avail_out != 0) {
      reader.FailAt(chunkStart + 6, "damaged compressed chunk");
    }
    previous = start;
  }
  if (out.size() != wanted) reader.Fail("the compressed data ends early");
  return out;
}

std::string MeshName(const std::string& name) { return name.empty() ? "a mesh" : "mesh " + name; }

// One animation as read: the frame it moves and its keys.
struct ParsedAnimation {
  // Taken from a "{ Name }" reference inside the animation; empty when there is none.
  std::string frame;
  // The three tracks are independent and may differ in length. Key times are in ticks, as the file
  // gives them.
  std::vector<VectorKey> scale, translation;
  std::vector<RotationKey> rotation;
};

struct ParsedSet {
  std::string name;
  std::vector<ParsedAnimation> animations;
};

// A mesh as the file gives it, before it becomes triangles.
struct ParsedMesh {
  std::vector<Vector3> positions;
  // A triangle followed by a quad gives 0, 3, 7: polygon f owns the corners from entry f up to,
  // not including, entry f + 1.
  std::vector<uint32_t> polygonStart;  // into `corners`; one more entry than polygons
  std::vector<uint32_t> corners;
  std::vector<Vector3> normals;
  // Indices into `normals`, laid out like `corners`, so that one corner number selects both a
  // position and a normal.
  std::vector<uint32_t> normalCorners;  // empty without normals
  std::vector<float> texCoords;         // u, v per position
  std::vector<MeshMaterial> materials;
  // Indices into `materials`, one per polygon; the list may be shorter than the polygons, which
  // BuildMesh allows for.
  std::vector<uint32_t> polygonMaterials;
  // `vertices` and `weights` run in parallel. The vertex numbers are those of the file's
  // positions, before BuildMesh splits any of them.
  struct Bone {
    std::string name;
    std::vector<uint32_t> vertices;
    std::vector<float> weights;
    Matrix offset;
  };
  std::vector<Bone> bones;
};

// Serves a single Run, which moves the finished tree out. The token stream and the allocator are
// held by reference and must outlive the parser.
class Parser {
 public:
  Parser(XFileTokens& tokens, FrameAllocator& allocator) : m_Tokens(tokens), m_Allocator(allocator) {}
  // What was read of a damaged file goes back to the allocator.
  ~Parser() {
    // After a successful Run the root has been moved out and nothing is left to do here.
    if (m_Root) m_Allocator.DestroyFrame(std::move(m_Root));
  }
  Parser(const Parser&) = delete;
  Parser& operator=(const Parser&) = delete;

  XFileReader::Hierarchy Run();

 private:
  struct Header {
    std::string type, name;
    size_t position;
  };

  // Counts one nesting level and raises an error past the limit, which bounds the recursion of the
  // readers as well. Pair it with Leave; after an error the count no longer matters, since parsing
  // is abandoned.
  void Enter(size_t position);
  void Leave() { --m_Depth; }
  // After an object's identifier: its optional name and GUID, and the opening brace.
  Header OpenObject(const Token& identifier);
  void SkipObject(size_t position);
  void SkipTemplate();
  // Reads the members after the fixed ones up to the closing brace: nested objects go to
  // `child` (which returns false to have them skipped), references to `reference`.
  template <typename Child, typename Reference>
  void Members(Child child, Reference reference);

  std::unique_ptr<Frame> ReadFrame(const Header& header);
  Matrix ReadMatrix();
  std::unique_ptr<MeshContainer> ReadMesh(const Header& header);
  void ReadNormals(ParsedMesh& mesh, size_t position);
  void ReadTextureCoords(ParsedMesh& mesh);
  void ReadMaterialList(ParsedMesh& mesh, size_t position);
  MeshMaterial ReadMaterial();
  void ReadSkinWeights(ParsedMesh& mesh, size_t position);
  std::unique_ptr<MeshContainer> BuildMesh(const std::string& name, ParsedMesh& mesh, size_t position);
  ParsedSet ReadAnimationSet(const Header& header);
  ParsedAnimation ReadAnimation();
  void ReadAnimationKey(ParsedAnimation& animation, size_t position);
  std::unique_ptr<AnimationController> BuildController(Frame* root);

  void AppendTopLevel(std::unique_ptr<Frame> frame);

  XFileTokens& m_Tokens;
  FrameAllocator& m_Allocator;
  int m_Depth = 0;
  // The first top-level frame; later ones are linked to it as siblings.
  std::unique_ptr<Frame> m_Root;
  // Shared by the whole file: top-level materials and named ones inside a mesh's list both land
  // here, and a later one replaces an earlier one of the same name.
  std::unordered_map<std::string, MeshMaterial> m_NamedMaterials;
  std::vector<ParsedSet> m_Sets;
  // Applied when the controller is built at the end, so the last value in the file holds for every
  // set, including sets that precede it.
  uint32_t m_TicksPerSecond = kDefaultTicksPerSecond;
};

void Parser::Enter(size_t position) {
  // A top-level object is at depth 1, so depth 128 is still accepted and 129 fails.
  if (++m_Depth > XFileReader::kMaxDepth) {
    m_Tokens.FailAt(position, "objects nested more than " + std::to_string(XFileReader::kMaxDepth) + " deep");
  }
}

Parser::Header Parser::OpenObject(const Token& identifier) {
  Header header{std::string(identifier.text), {}, identifier.position};
  Token token = m_Tokens.Next();
  // A frame may be named like the keyword ("template" in text files).
  if (token.kind == Kind::Name || (token.kind == Kind::Template && !token.text.empty())) {
    header.name = std::string(token.text);
    token = m_Tokens.Next();
  }
  // The GUID may stand before the opening brace or just after it; both places are accepted.
  if (token.kind == Kind::Guid) token = m_Tokens.Next();
  if (token.kind != Kind::OpenBrace) m_Tokens.FailAt(token.position, "expected '{' after " + header.type);
  // Peeks first, because any other token here is already the object's first member and must stay
  // in the stream.
  if (m_Tokens.Peek().kind == Kind::Guid) m_Tokens.Next();
  return header;
}

// Passes over an object whose opening brace was read, nested objects included.
void Parser::SkipObject(size_t position) {
  // Starts at 1 for the brace the caller has read. For the rest of "{ a { b } }" it goes 1, 2, 1,
  // 0.
  int open = 1;
  while (open > 0) {
    const Token token = m_Tokens.Next();
    switch (token.kind) {
      case Kind::OpenBrace:
        Enter(token.position);
        ++open;
        break;
      case Kind::CloseBrace:
        --open;
        // The outermost level was entered by the caller, who also leaves it; only the levels
        // entered in this loop are undone here.
        if (open > 0) Leave();
        break;
      case Kind::End:
        m_Tokens.FailAt(position, "an object without its closing '}'");
      default:
        break;
    }
  }
}

// Expects the template keyword to have been read. It enters a level itself because SkipObject
// counts just the braces nested inside the one already open.
void Parser::SkipTemplate() {
  const Token name = m_Tokens.Next();
  if (name.kind != Kind::Name) m_Tokens.FailAt(name.position, "expected a template name");
  const Token brace = m_Tokens.Next();
  if (brace.kind != Kind::OpenBrace)
    m_Tokens.FailAt(brace.position, "expected '{' after template " + std::string(name.text));
  Enter(brace.position);
  SkipObject(name.position);
  Leave();
}

// The return value of `child` is a contract about the stream. True means the child has consumed
// the object's closing brace, as a nested call of Members does; false means the brace is still
// ahead and SkipObject must find it. A child may therefore read the leading values it wants and
// return false. Returning true too early would make this loop take the child's brace for its own
// and end the parent.
template <typename Child, typename Reference>
void Parser::Members(Child child, Reference reference) {
  for (;;) {
    const Token token = m_Tokens.Next();
    switch (token.kind) {
      case Kind::CloseBrace:
        return;
      case Kind::End:
        m_Tokens.FailAt(token.position, "the file ends inside an object");
      // A brace with no type identifier before it starts a reference, "{ Name }", optionally with
      // a GUID after the name.
      case Kind::OpenBrace: {
        const Token name = m_Tokens.Next();
        if (name.kind != Kind::Name) m_Tokens.FailAt(name.position, "expected a name in a reference");
        Token close = m_Tokens.Next();
        if (close.kind == Kind::Guid) close = m_Tokens.Next();
        if (close.kind != Kind::CloseBrace) m_Tokens.FailAt(close.position, "expected '}' closing a reference");
        reference(std::string(name.text), token.position);
        break;
      }
      case Kind::Name: {
        const Header header = OpenObject(token);
        // Entered before the child runs, so that too deep a nesting fails before the next
        // recursion.
        Enter(header.position);
        if (!child(header)) SkipObject(header.position);
        Leave();
        break;
      }
      case Kind::Template:
        SkipTemplate();
        break;
      default:
        break;  // data past the members this reader knows
    }
  }
}

Matrix Parser::ReadMatrix() {
  Matrix m;
  // Values come row by row: the sixth one (i = 5) goes to row 1, column 1.
  for (int i = 0; i < 16; ++i) m.m[i / 4][i % 4] = m_Tokens.ReadFloat("a matrix value");
  return m;
}

void Parser::AppendTopLevel(std::unique_ptr<Frame> frame) {
  if (m_Root) {
    m_Root->AppendSibling(std::move(frame));
  } else {
    m_Root = std::move(frame);
  }
}

// Recurses for nested frames, with the depth kept in bounds by Members. References inside a frame
// are ignored.
std::unique_ptr<Frame> Parser::ReadFrame(const Header& header) {
  std::unique_ptr<Frame> frame = m_Allocator.CreateFrame(header.name);
  const auto ignore = [](const std::string&, size_t) {};
  Members(
      [&](const Header& child) {
        if (child.type == "FrameTransformMatrix") {
          frame->TransformationMatrix = ReadMatrix();
          // The sixteen values are read but the closing brace is not, so SkipObject finishes the
          // object.
          return false;
        }
        if (child.type == "Frame") {
          frame->AppendChild(ReadFrame(child));
          return true;
        }
        if (child.type == "Mesh") {
          std::unique_ptr<MeshContainer> container = ReadMesh(child);
          // A frame carries one mesh; a second one is read (and checked) but not kept.
          if (frame->pMeshContainer) {
            m_Allocator.DestroyMeshContainer(std::move(container));
          } else {
            frame->pMeshContainer = std::move(container);
          }
          // ReadFrame and ReadMesh both end in Members and have thus consumed the closing brace.
          return true;
        }
        return false;
      },
      ignore);
  return frame;
}

std::unique_ptr<MeshContainer> Parser::ReadMesh(const Header& header) {
  ParsedMesh mesh;
  const uint32_t vertices = m_Tokens.ReadUInt("the vertex count");
  // Refused before any memory is sized by the count.
  if (vertices > XFileReader::kMaxVertices) {
    m_Tokens.FailAt(header.position, MeshName(header.name) + " has " + std::to_string(vertices) +
                                         " vertices, more than the 65535 that 16-bit indices reach");
  }
  mesh.positions.resize(m_Tokens.RequireValues(vertices, 3, "the vertices"));
  for (Vector3& p : mesh.positions) {
    p.x = m_Tokens.ReadFloat("a vertex position");
    p.y = m_Tokens.ReadFloat("a vertex position");
    p.z = m_Tokens.ReadFloat("a vertex position");
  }
  const uint32_t faces = m_Tokens.ReadUInt("the face count");
  m_Tokens.RequireValues(faces, 1, "the faces");
  // Adds in size_t, so the largest 32-bit count does not wrap to 0.
  mesh.polygonStart.reserve(faces + size_t{1});
  // The leading 0 is why the number of polygons is `polygonStart.size() - 1` wherever it is
  // needed, also for a mesh without faces.
  mesh.polygonStart.push_back(0);
  for (uint32_t f = 0; f < faces; ++f) {
    // Taken before the count is read, so an error points at the start of the face and not at the
    // index that failed.
    const size_t at = m_Tokens.Position();
    const uint32_t count = m_Tokens.ReadUInt("a face's index count");
    m_Tokens.RequireValues(count, 1, "a face's indices");
    for (uint32_t i = 0; i < count; ++i) {
      const uint32_t index = m_Tokens.ReadUInt("a face index");
      // BuildMesh looks positions up by these indices without testing them again.
      if (index >= vertices) {
        m_Tokens.FailAt(at, "face " + std::to_string(f) + " uses vertex " + std::to_string(index) + " of " +
                                std::to_string(vertices));
      }
      mesh.corners.push_back(index);
    }
    mesh.polygonStart.push_back(static_cast<uint32_t>(mesh.corners.size()));
  }
  const auto ignore = [](const std::string&, size_t) {};
  Members(
      [&](const Header& child) {
        if (child.type == "MeshNormals") {
          ReadNormals(mesh, child.position);
        } else if (child.type == "MeshTextureCoords") {
          ReadTextureCoords(mesh);
        } else if (child.type == "MeshMaterialList") {
          ReadMaterialList(mesh, child.position);
          // ReadMaterialList runs Members itself and so has consumed the brace; the other readers
          // stop after their last value and leave the rest to SkipObject.
          return true;
        } else if (child.type == "SkinWeights") {
          ReadSkinWeights(mesh, child.position);
        }
        // XSkinMeshHeader only repeats what the skin weights say.
        return false;
      },
      ignore);
  // Built only now because normals, texture coordinates, materials and weights may follow the
  // faces in any order.
  return BuildMesh(header.name, mesh, header.position);
}

// The normals bring their own face list. It must match the mesh's faces in number and in corners
// per face, or corner numbers would no longer pair a position with its normal.
void Parser::ReadNormals(ParsedMesh& mesh, size_t position) {
  const uint32_t count = m_Tokens.ReadUInt("the normal count");
  mesh.normals.resize(m_Tokens.RequireValues(count, 3, "the normals"));
  for (Vector3& n : mesh.normals) {
    n.x = m_Tokens.ReadFloat("a normal");
    n.y = m_Tokens.ReadFloat("a normal");
    n.z = m_Tokens.ReadFloat("a normal");
  }
  const uint32_t faces = m_Tokens.ReadUInt("the normal face count");
  const size_t polygons = mesh.polygonStart.size() - 1;
  if (faces != polygons) {
    m_Tokens.FailAt(position,
                    "the normals have " + std::to_string(faces) + " faces, the mesh " + std::to_string(polygons));
  }
  mesh.normalCorners.reserve(mesh.corners.size());
  for (size_t f = 0; f < polygons; ++f) {
    const size_t at = m_Tokens.Position();
    const uint32_t corners = m_Tokens.ReadUInt("a normal face's index count");
    // With polygonStart 0, 3, 7 the second normal face must have 7 - 3 = 4 indices.
    if (corners != mesh.polygonStart[f + 1] - mesh.polygonStart[f]) {
      m_Tokens.FailAt(at, "normal face " + std::to_string(f) + " does not have the corners of its face");
    }
    for (uint32_t i = 0; i < corners; ++i) {
      const uint32_t index = m_Tokens.ReadUInt("a normal index");
      if (index >= count) m_Tokens.FailAt(at, "normal face " + std::to_string(f) + " uses a normal past the last");
      mesh.normalCorners.push_back(index);
    }
  }
}

void Parser::ReadTextureCoords(ParsedMesh& mesh) {
  const uint32_t count = m_Tokens.ReadUInt("the texture coordinate count");
  m_Tokens.RequireValues(count, 2, "the texture coordinates");
  // Sized by the positions, not by the file's count: missing pairs stay 0, 0 and surplus ones are
  // read and dropped. With 4 positions and 3 pairs the last position gets 0, 0.
  mesh.texCoords.assign(mesh.positions.size() * 2, 0.0f);
  for (uint32_t i = 0; i < count; ++i) {
    const float u = m_Tokens.ReadFloat("a texture coordinate");
    const float v = m_Tokens.ReadFloat("a texture coordinate");
    if (i < mesh.positions.size()) {
      mesh.texCoords[2 * i] = u;
      mesh.texCoords[2 * i + 1] = v;
    }
  }
}

MeshMaterial Parser::ReadMaterial() {
  MeshMaterial m;
  // A braced list is evaluated from left to right, so the components are read in file order;
  // arguments in an ordinary call would have no such guarantee.
  m.diffuse = {m_Tokens.ReadFloat("a colour"), m_Tokens.ReadFloat("a colour"), m_Tokens.ReadFloat("a colour"),
               m_Tokens.ReadFloat("a colour")};
  m.power = m_Tokens.ReadFloat("the specular power");
  // The file gives three components for specular and emissive; the fourth is set to 0.
  m.specular = {m_Tokens.ReadFloat("a colour"), m_Tokens.ReadFloat("a colour"), m_Tokens.ReadFloat("a colour"), 0};
  m.emissive = {m_Tokens.ReadFloat("a colour"), m_Tokens.ReadFloat("a colour"), m_Tokens.ReadFloat("a colour"), 0};
  // Also consumes the material's closing brace, so callers must not skip the object again.
  Members(
      [&](const Header& child) {
        if (child.type == "TextureFilename" || child.type == "TextureFileName") {
          m.textureFilename = m_Tokens.ReadString("a texture file name");
        }
        return false;
      },
      [](const std::string&, size_t) {});
  return m;
}

void Parser::ReadMaterialList(ParsedMesh& mesh, size_t position) {
  const uint32_t count = m_Tokens.ReadUInt("the material count");
  const uint32_t indices = m_Tokens.ReadUInt("the face material count");
  mesh.polygonMaterials.resize(m_Tokens.RequireValues(indices, 1, "the face materials"));
  for (uint32_t& index : mesh.polygonMaterials) {
    index = m_Tokens.ReadUInt("a face material");
    // Compared with the declared count, as the materials themselves come later. The resizing at
    // the end makes the list exactly that long, which keeps these indices valid.
    if (index >= count)
      m_Tokens.FailAt(position, "a face uses material " + std::to_string(index) + " of " + std::to_string(count));
  }
  Members(
      [&](const Header& child) {
        if (child.type != "Material") return false;
        // Inline materials and references append to the same list, so a material's index is its
        // order in the file.
        mesh.materials.push_back(ReadMaterial());
        if (!child.name.empty()) m_NamedMaterials[child.name] = mesh.materials.back();
        return true;
      },
      [&](const std::string& name, size_t at) {
        // Looks only among materials read so far; a reference to one defined further on fails.
        const auto found = m_NamedMaterials.find(name);
        if (found == m_NamedMaterials.end()) m_Tokens.FailAt(at, "reference to an unknown material " + name);
        mesh.materials.push_back(found->second);
      });
  // Materials the list counts but does not give are plain white; there cannot be more of them
  // than faces to use them.
  const size_t polygons = mesh.polygonStart.size() - 1;
  // Keeps a huge declared count from sizing the list. With 2 materials given and 5 faces, a count
  // of 7 passes and 8 fails.
  if (count > mesh.materials.size() + polygons) {
    m_Tokens.FailAt(position, "a material list of " + std::to_string(count) + " materials gives " +
                                  std::to_string(mesh.materials.size()) + " for " + std::to_string(polygons) +
                                  " faces");
  }
  MeshMaterial plain;
  plain.diffuse = {1, 1, 1, 1};
  if (mesh.materials.size() < count) mesh.materials.resize(count, plain);
  if (mesh.materials.size() > count) mesh.materials.resize(count);
}

// The file gives all vertex numbers first, then all weights in the same order, then the offset
// matrix.
void Parser::ReadSkinWeights(ParsedMesh& mesh, size_t position) {
  ParsedMesh::Bone bone;
  bone.name = m_Tokens.ReadString("the bone name");
  const uint32_t count = m_Tokens.ReadUInt("the weight count");
  // Two values per entry cover the vertex number and its weight, so the weights can be sized below
  // without a second check.
  bone.vertices.resize(m_Tokens.RequireValues(count, 2, "the weights"));
  for (uint32_t& v : bone.vertices) {
    v = m_Tokens.ReadUInt("a weighted vertex");
    // BuildMesh uses these numbers as indices into a table with one entry per position.
    if (v >= mesh.positions.size()) {
      m_Tokens.FailAt(position, "the skin weights of bone " + bone.name + " name vertex " + std::to_string(v) +
                                    " of a mesh of " + std::to_string(mesh.positions.size()));
    }
  }
  bone.weights.resize(count);
  for (float& w : bone.weights) w = m_Tokens.ReadFloat("a weight");
  bone.offset = ReadMatrix();
  mesh.bones.push_back(std::move(bone));
}

// Triangles (fans over each polygon) over vertices that each have one position, one normal and
// one pair of texture coordinates.
std::unique_ptr<MeshContainer> Parser::BuildMesh(const std::string& name, ParsedMesh& mesh, size_t position) {
  // Vertices 0 to `positions` - 1 keep the numbers of their positions, and copies made for further
  // normals follow them. `source` leads from any vertex back to its position, which is how copies
  // find their coordinates and weights.
  const uint32_t positions = static_cast<uint32_t>(mesh.positions.size());
  const bool hasNormals = !mesh.normalCorners.empty();
  std::vector<uint32_t> source(positions);  // the position of each vertex
  for (uint32_t i = 0; i < positions; ++i) source[i] = i;
  // -1 marks a vertex that no corner has given a normal yet; 64 bits hold that mark next to every
  // 32-bit index.
  std::vector<int64_t> normalOf(positions, -1);
  std::unordered_map<uint64_t, uint32_t> splits;  // (position, normal) -> vertex
  // Gives the vertex for a corner, adding a copy when its position already has a different normal.
  // In a mesh of 8 positions, let position 5 be used with normals 2, 7 and 7 again, 2 and 7
  // differing in value. The first use claims vertex 5, the second appends vertex 8, and the third
  // finds 8 in `splits`.
  const auto vertexOf = [&](uint32_t corner) -> uint32_t {
    const uint32_t p = mesh.corners[corner];
    if (!hasNormals) return p;
    const uint32_t n = mesh.normalCorners[corner];
    if (normalOf[p] < 0) {
      normalOf[p] = n;
      return p;
    }
    // Normals are compared by value too, so files that repeat the same normal under many indices
    // do not split the position.
    if (normalOf[p] == n || mesh.normals[static_cast<size_t>(normalOf[p])] == mesh.normals[n]) return p;
    // The position fills the upper 32 bits and the normal the lower ones: 5 and 7 give
    // 0x500000007.
    const uint64_t key = uint64_t{p} << 32 | n;
    const auto found = splits.find(key);
    if (found != splits.end()) return found->second;
    const auto v = static_cast<uint32_t>(source.size());
    // `v` is the index the copy would get, so the highest one allowed is 65534. That is why the
    // casts to 16 bits further down lose nothing.
    if (v >= XFileReader::kMaxVertices) {
      m_Tokens.FailAt(position, MeshName(name) + " needs more than 65535 vertices for its normals");
    }
    // `source` and `normalOf` must grow together, since both are indexed by vertex.
    source.push_back(p);
    normalOf.push_back(n);
    splits.emplace(key, v);
    return v;
  };
  std::vector<uint16_t> indices;
  std::vector<uint32_t> triangleMaterials;
  const size_t polygons = mesh.polygonStart.size() - 1;
  for (size_t f = 0; f < polygons; ++f) {
    const uint32_t first = mesh.polygonStart[f], end = mesh.polygonStart[f + 1];
    // A list shorter than the faces repeats its last entry.
    const uint32_t material =
        mesh.polygonMaterials.empty() ? 0 : mesh.polygonMaterials[std::min(f, mesh.polygonMaterials.size() - 1)];
    // A quad with corners 3 to 6 gives the triangles 3, 4, 5 and 3, 5, 6. Polygons of fewer than
    // three corners give none, and adding to `c` instead of subtracting from `end` avoids a wrap
    // when `end` is 0.
    for (uint32_t c = first + 1; c + 1 < end; ++c) {
      // The first corner is looked up again for each triangle of the fan and yields the same
      // vertex every time. The order of these calls decides which normal claims a position and how
      // copies are numbered.
      indices.push_back(static_cast<uint16_t>(vertexOf(first)));
      indices.push_back(static_cast<uint16_t>(vertexOf(c)));
      indices.push_back(static_cast<uint16_t>(vertexOf(c + 1)));
      triangleMaterials.push_back(material);
    }
  }
  // Created after the loop because only then is the number of vertices, copies included, known.
  Mesh out(static_cast<uint32_t>(indices.size() / 3), static_cast<uint32_t>(source.size()));
  out.Indices() = std::move(indices);
  auto& vertices = out.Vertices();
  for (size_t v = 0; v < source.size(); ++v) {
    const uint32_t p = source[v];
    vertices[v].position = mesh.positions[p];
    // A vertex no triangle uses, like every vertex of a mesh without normals, keeps the normal the
    // Mesh gave it.
    if (normalOf[v] >= 0) vertices[v].normal = mesh.normals[static_cast<size_t>(normalOf[v])];
    if (!mesh.texCoords.empty()) {
      // Indexed by position, so a copy shares the texture coordinates of its original.
      vertices[v].u = mesh.texCoords[2 * p];
      vertices[v].v = mesh.texCoords[2 * p + 1];
    }
  }
  std::unique_ptr<SkinInfo> skin;
  if (!mesh.bones.empty()) {
    // The reverse of `source` for the appended vertices: if vertex 8 was split from position 5,
    // copies[5] holds 8.
    std::vector<std::vector<uint32_t>> copies(positions);
    for (uint32_t v = positions; v < source.size(); ++v) copies[source[v]].push_back(v);
    skin = std::make_unique<SkinInfo>(out.GetNumVertices(), Mesh::kFVF, static_cast<uint32_t>(mesh.bones.size()));
    for (uint32_t b = 0; b < mesh.bones.size(); ++b) {
      ParsedMesh::Bone& bone = mesh.bones[b];
      std::vector<uint32_t> influenced;
      std::vector<float> weights;
      for (size_t i = 0; i < bone.vertices.size(); ++i) {
        influenced.push_back(bone.vertices[i]);
        weights.push_back(bone.weights[i]);
        // Copies take the weights of their original. Otherwise the two would move apart under the
        // bones and the surface would tear along the split.
        for (uint32_t copy : copies[bone.vertices[i]]) {
          influenced.push_back(copy);
          weights.push_back(bone.weights[i]);
        }
      }
      skin->SetBoneName(b, bone.name);
      skin->SetBoneOffsetMatrix(b, bone.offset);
      skin->SetBoneInfluence(b, std::move(influenced), std::move(weights));
    }
  }
  // `triangleMaterials` has one entry per triangle, not per polygon; `skin` is null for a mesh
  // without bones.
  return m_Allocator.CreateMeshContainer(name, out, mesh.materials, triangleMaterials, std::move(skin));
}

void Parser::ReadAnimationKey(ParsedAnimation& animation, size_t position) {
  const uint32_t type = m_Tokens.ReadUInt("the key type");
  const uint32_t keys = m_Tokens.ReadUInt("the key count");
  m_Tokens.RequireValues(keys, 2, "the keys");
  for (uint32_t k = 0; k < keys; ++k) {
    const auto time = static_cast<float>(m_Tokens.ReadUInt("a key time"));
    const uint32_t values = m_Tokens.ReadUInt("a key's value count");
    // Type 0 is a rotation of 4 values, 1 a scale and 2 a translation of 3, and 3 and 4 are
    // matrices of 16. Higher types also get 16 here but are refused by the next test.
    const uint32_t expected = type == 0 ? 4 : type <= 2 ? 3 : 16;
    if (type > 4 || values != expected) {
      m_Tokens.FailAt(
          position, "an animation key of type " + std::to_string(type) + " with " + std::to_string(values) + " values");
    }
    if (type == 0) {
      Quaternion q;
      // The file puts w first.
      q.w = m_Tokens.ReadFloat("a rotation");
      q.x = m_Tokens.ReadFloat("a rotation");
      q.y = m_Tokens.ReadFloat("a rotation");
      q.z = m_Tokens.ReadFloat("a rotation");
      animation.rotation.push_back({time, q});
    } else if (type <= 2) {
      Vector3 v{m_Tokens.ReadFloat("a key value"), m_Tokens.ReadFloat("a key value"),
                m_Tokens.ReadFloat("a key value")};
      (type == 1 ? animation.scale : animation.translation).push_back({time, v});
    } else {
      Vector3 scale, translation;
      Quaternion rotation;
      // A matrix key is taken apart into scale, rotation and translation, and each track gets its
      // part at the same time.
      MatrixDecompose(&scale, &rotation, &translation, ReadMatrix());
      animation.scale.push_back({time, scale});
      animation.rotation.push_back({time, rotation});
      animation.translation.push_back({time, translation});
    }
  }
}

// Several AnimationKey objects add to the same tracks, typically one for each kind of key. If the
// animation refers to more than one frame, the last reference counts.
ParsedAnimation Parser::ReadAnimation() {
  ParsedAnimation animation;
  Members(
      [&](const Header& child) {
        if (child.type == "AnimationKey") ReadAnimationKey(animation, child.position);
        return false;
      },
      [&](const std::string& name, size_t) { animation.frame = name; });
  return animation;
}

ParsedSet Parser::ReadAnimationSet(const Header& header) {
  ParsedSet set{header.name, {}};
  Members(
      [&](const Header& child) {
        if (child.type != "Animation") return false;
        ParsedAnimation animation = ReadAnimation();
        // An animation that names no frame moves nothing.
        if (!animation.frame.empty()) set.animations.push_back(std::move(animation));
        return true;
      },
      [](const std::string&, size_t) {});
  return set;
}

std::unique_ptr<AnimationController> Parser::BuildController(Frame* root) {
  // A file without animation sets gets no controller.
  if (m_Sets.empty()) return nullptr;
  // An upper bound: a frame animated by two sets counts twice here but is registered once below.
  uint32_t outputs = 0;
  for (const ParsedSet& s : m_Sets) outputs += static_cast<uint32_t>(s.animations.size());
  auto controller = std::make_unique<AnimationController>(outputs, static_cast<uint32_t>(m_Sets.size()), 1, 0);
  std::vector<std::string> registered;
  for (ParsedSet& s : m_Sets) {
    auto set =
        std::make_shared<KeyframedAnimationSet>(s.name, m_TicksPerSecond, static_cast<uint32_t>(s.animations.size()));
    for (ParsedAnimation& a : s.animations) {
      // Keys are registered even when the tree has no frame of that name; just the output is left
      // out then. The move empties the parsed tracks.
      set->RegisterAnimationSRTKeys(a.frame, std::move(a.scale), std::move(a.rotation), std::move(a.translation));
      Frame* frame = FrameFind(root, a.frame);
      if (frame != nullptr && std::find(registered.begin(), registered.end(), a.frame) == registered.end()) {
        // The controller writes into the frame's own matrix, so the frames must stay alive as long
        // as it is used.
        controller->RegisterAnimationOutput(a.frame, &frame->TransformationMatrix);
        registered.push_back(a.frame);
      }
    }
    controller->RegisterAnimationSet(set);
    // The first set goes on track 0; later ones are registered but put on no track.
    if (controller->GetNumAnimationSets() == 1) controller->SetTrackAnimationSet(0, set);
  }
  return controller;
}

// Reads top-level objects until the tokens end. Each branch must consume its object's closing
// brace, either through a reader that ends in Members or by SkipObject, before the level is left.
XFileReader::Hierarchy Parser::Run() {
  for (;;) {
    const Token token = m_Tokens.Next();
    if (token.kind == Kind::End) break;
    if (token.kind == Kind::Template) {
      SkipTemplate();
      continue;
    }
    if (token.kind != Kind::Name) continue;  // stray data between objects
    const Header header = OpenObject(token);
    Enter(header.position);
    if (header.type == "Frame") {
      AppendTopLevel(ReadFrame(header));
    } else if (header.type == "Mesh") {
      // The frame tree has no place for a bare mesh, so an unnamed frame carries it.
      std::unique_ptr<Frame> frame = m_Allocator.CreateFrame("");
      frame->pMeshContainer = ReadMesh(header);
      AppendTopLevel(std::move(frame));
    } else if (header.type == "Material") {
      m_NamedMaterials[header.name] = ReadMaterial();
    } else if (header.type == "AnimTicksPerSecond") {
      m_TicksPerSecond = m_Tokens.ReadUInt("the ticks per second");
      if (m_TicksPerSecond == 0) m_Tokens.FailAt(header.position, "an animation of 0 ticks per second");
      SkipObject(header.position);
    } else if (header.type == "AnimationSet") {
      m_Sets.push_back(ReadAnimationSet(header));
    } else if (header.type == "Animation") {
      // An animation outside any set plays in a set of its own.
      ParsedAnimation animation = ReadAnimation();
      if (!animation.frame.empty()) m_Sets.push_back({"", {std::move(animation)}});
    } else {
      SkipObject(header.position);
    }
    Leave();
  }
  // A file with nothing but materials or animations fails here as well.
  if (!m_Root) m_Tokens.FailAt(0, "the file holds no frame and no mesh");
  XFileReader::Hierarchy result;
  // Must precede the move below: it searches the tree through m_Root, and if it raises an error
  // the destructor still owns the frames. Moving the root afterwards leaves the frames where they
  // are, so the matrix pointers stay valid.
  result.controller = BuildController(m_Root.get());
  result.root = std::move(m_Root);
  return result;
}

}  // namespace

// The header consists of four fields of four characters: "xof ", version, encoding and float size,
// at offsets 0, 4, 8 and 12.
XFileReader::Format XFileReader::ReadFormat(std::span<const uint8_t> file, const std::string& source) {
  ByteReader reader(file, source);
  reader.Require(kHeaderSize, "the .X header");
  const std::string header = reader.ReadCountedString(kHeaderSize);
  if (header.compare(0, 4, "xof ") != 0) reader.FailAt(0, "not a DirectX .X file (no \"xof \")");
  Format format;
  format.version = header.substr(4, 4);
  // Any version beginning with "03" and made of digits passes, such as "0303"; "0401" does not.
  if (!IsDigits(format.version) || format.version.compare(0, 2, "03") != 0) {
    reader.FailAt(4, "unsupported .X version " + format.version);
  }
  const std::string encoding = header.substr(8, 4);
  // The three-letter encodings are padded with a space in the file and stored without it.
  if (encoding == "txt " || encoding == "bin ") {
    format.encoding = encoding.substr(0, 3);
  } else if (encoding == "tzip" || encoding == "bzip") {
    format.encoding = encoding;
  } else {
    reader.FailAt(8, "unknown .X encoding \"" + encoding + "\"");
  }
  const std::string floats = header.substr(12, 4);
  if (floats == "0032") {
    format.floatBits = 32;
  } else if (floats == "0064") {
    format.floatBits = 64;
  } else {
    reader.FailAt(12, "unknown .X float size \"" + floats + "\"");
  }
  return format;
}

XFileReader::Hierarchy XFileReader::LoadMeshHierarchy(std::span<const uint8_t> file, const std::string& source,
                                                      FrameAllocator& allocator) {
  const Format format = ReadFormat(file, source);
  const bool compressed = format.encoding == "tzip" || format.encoding == "bzip";
  const bool binary = format.encoding == "bin" || format.encoding == "bzip";
  // `body` may be a view into this buffer, so it is declared before the tokens and the parser and
  // outlives both.
  std::vector<uint8_t> inflated;
  // ReadFormat must have run first: it ensures that the file has the 16 bytes skipped here.
  std::span<const uint8_t> body = file.subspan(kHeaderSize);
  std::string bodySource = source;
  // Holds for both cases, because the inflated data also begins right after the 16 header bytes of
  // the uncompressed file. The changed source name tells which of the two an error's offset refers
  // to.
  uint64_t base = kHeaderSize;
  if (compressed) {
    inflated = Inflate(file, source);
    body = inflated;
    bodySource = source + " (inflated)";
  }
  XFileTokens tokens(body, binary, format.floatBits == 64, bodySource, base);
  Parser parser(tokens, allocator);
  Hierarchy result = parser.Run();
  result.format = format;
  return result;
}

XFileReader::Hierarchy XFileReader::LoadMeshHierarchyFromFile(const std::filesystem::path& path,
                                                              FrameAllocator& allocator) {
  const std::vector<uint8_t> file = ReadRegularFile(path);
  return LoadMeshHierarchy(file, path.string(), allocator);
}

}  // namespace Myrel::ContentManagement::gfx
