/*
 * Converts the fixed records of a model between stored bytes, struct fields and gfx::Matrix. Each
 * Read and its Write visit the fields in the same order, and that order is the stored layout, so a
 * change to one needs the same change in the other. Matrices are kept in three forms: twelve
 * floats without the last column, scale with rotation and translation, or all sixteen floats
 * transposed. GetMatrix and SetMatrix of a record use the same form in opposite directions.
 */
#include "myrel/models/ModelRecords.h"

#include "myrel/common/Error.h"

namespace Myrel::ContentManagement {

namespace {

// N is deduced from the field's array type, so changing the length of an array in a record also
// changes how many bytes are read and must go along with its kSize.
template <size_t N>
void ReadFloats(ByteReader& in, float (&values)[N]) {
  for (float& v : values) v = in.ReadF32();
}

template <size_t N>
void WriteFloats(ByteWriter& out, const float (&values)[N]) {
  for (float v : values) out.WriteF32(v);
}

template <size_t N>
void ReadRaw(ByteReader& in, uint8_t (&bytes)[N]) {
  const auto span = in.ReadBytes(N);
  for (size_t i = 0; i < N; ++i) bytes[i] = span[i];
}

// The first three columns of rows 0 to 3, row by row; column 3 becomes 0, 0, 0, 1.
gfx::Matrix MatrixFromThreeColumns(const float (&values)[12]) {
  gfx::Matrix m;
  for (int r = 0; r < 4; ++r) {
    // Row 3 holds the translation, so its x, y and z lie at indexes 9, 10 and 11.
    for (int c = 0; c < 3; ++c) m.m[r][c] = values[3 * r + c];
    m.m[r][3] = r == 3 ? 1.0f : 0.0f;
  }
  return m;
}

// Column 3 is dropped, so a matrix whose last column is not 0, 0, 0, 1 does not come back the
// same.
void ThreeColumnsFromMatrix(const gfx::Matrix& m, float (&values)[12]) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 3; ++c) values[3 * r + c] = m.m[r][c];
}

}  // namespace

HPNT HPNT::Read(ByteReader& in) {
  HPNT record;
  record.nameCrc = in.ReadU32();
  ReadFloats(in, record.position);
  record.parentBone = in.ReadI32();
  return record;
}

void HPNT::Write(ByteWriter& out) const {
  out.WriteU32(nameCrc);
  WriteFloats(out, position);
  out.WriteI32(parentBone);
}

gfx::Matrix HPNT::GetMatrix() const { return gfx::MatrixTranslation(position[0], position[1], position[2]); }

void HPNT::SetMatrix(const gfx::Matrix& mat) {
  for (int c = 0; c < 3; ++c) position[c] = mat.m[3][c];
}

HDMY HDMY::Read(ByteReader& in) {
  HDMY record;
  record.nameCrc = in.ReadU32();
  ReadFloats(in, record.matrix);
  record.parentBone = in.ReadI32();
  return record;
}

void HDMY::Write(ByteWriter& out) const {
  out.WriteU32(nameCrc);
  WriteFloats(out, matrix);
  out.WriteI32(parentBone);
}

gfx::Matrix HDMY::GetMatrix() const { return MatrixFromThreeColumns(matrix); }
void HDMY::SetMatrix(const gfx::Matrix& mat) { ThreeColumnsFromMatrix(mat, matrix); }

BONE_SUB_CHUNK_1 BONE_SUB_CHUNK_1::Read(ByteReader& in) {
  BONE_SUB_CHUNK_1 record;
  record.nameCrc = in.ReadU32();
  record.parentIndex = in.ReadI32();
  record.childCount = in.ReadU32();
  ReadFloats(in, record.offsetMatrix);
  return record;
}

void BONE_SUB_CHUNK_1::Write(ByteWriter& out) const {
  out.WriteU32(nameCrc);
  out.WriteI32(parentIndex);
  out.WriteU32(childCount);
  WriteFloats(out, offsetMatrix);
}

gfx::Matrix BONE_SUB_CHUNK_1::GetMatrix() const { return MatrixFromThreeColumns(offsetMatrix); }
void BONE_SUB_CHUNK_1::SetMatrix(const gfx::Matrix& mat) { ThreeColumnsFromMatrix(mat, offsetMatrix); }

BONE_SUB_CHUNK_2 BONE_SUB_CHUNK_2::Read(ByteReader& in) {
  BONE_SUB_CHUNK_2 record;
  ReadFloats(in, record.rotation);
  ReadFloats(in, record.translation);
  // These bytes sit at offset 28, between translation and scale, and opaqueB follows at 44. Both
  // are carried unchanged so that a record that is read and written keeps its bytes.
  ReadRaw(in, record.opaqueA);
  ReadFloats(in, record.scale);
  ReadRaw(in, record.opaqueB);
  return record;
}

void BONE_SUB_CHUNK_2::Write(ByteWriter& out) const {
  WriteFloats(out, rotation);
  WriteFloats(out, translation);
  out.WriteBytes(opaqueA);
  WriteFloats(out, scale);
  out.WriteBytes(opaqueB);
}

gfx::Matrix BONE_SUB_CHUNK_2::GetMatrix() const {
  const gfx::Vector3 s{scale[0], scale[1], scale[2]};
  // The stored w has its sign flipped and is flipped back here: a stored (0, 0, 0, -1) is the
  // identity rotation.
  const gfx::Quaternion q{rotation[0], rotation[1], rotation[2], -rotation[3]};
  const gfx::Vector3 t{translation[0], translation[1], translation[2]};
  return gfx::MatrixTransformation(nullptr, nullptr, &s, nullptr, &q, &t);
}

void BONE_SUB_CHUNK_2::SetMatrix(const gfx::Matrix& mat) {
  gfx::Vector3 s, t;
  gfx::Quaternion q;
  // Only the rotation is replaced when the decomposition fails; scale and translation are taken
  // from the call in either case.
  if (!gfx::MatrixDecompose(&s, &q, &t, mat)) q = gfx::Quaternion{};
  scale[0] = s.x, scale[1] = s.y, scale[2] = s.z;
  translation[0] = t.x, translation[1] = t.y, translation[2] = t.z;
  // Negates w to match GetMatrix; changing the sign in one of the two alone would invert the
  // rotations read back.
  rotation[0] = q.x, rotation[1] = q.y, rotation[2] = q.z, rotation[3] = -q.w;
}

BONE_SUB_CHUNK_3 BONE_SUB_CHUNK_3::Read(ByteReader& in) {
  BONE_SUB_CHUNK_3 record;
  ReadFloats(in, record.offsetMatrixT);
  return record;
}

void BONE_SUB_CHUNK_3::Write(ByteWriter& out) const { WriteFloats(out, offsetMatrixT); }

gfx::Matrix BONE_SUB_CHUNK_3::GetMatrix() const {
  gfx::Matrix m;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) m.m[r][c] = offsetMatrixT[4 * c + r];
  return m;
}

void BONE_SUB_CHUNK_3::SetMatrix(const gfx::Matrix& mat) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) offsetMatrixT[4 * c + r] = mat.m[r][c];
}

// A material has no fixed size because of its name. Behind the name come seven 32-bit fields,
// three single bytes and one 16-bit field, 28 + 3 + 2 = 33 bytes without alignment gaps.
MTRL MTRL::Read(ByteReader& in) {
  MTRL m;
  m.ID = in.ReadU32();
  m.name = in.ReadZString();
  m.Padding = in.ReadU32();
  m.BASE_Texture_ID = in.ReadU32();
  m.BUMPMAP_Texture_ID = in.ReadU32();
  m.REFLECT_Texture_ID = in.ReadU32();
  m.Unknown1 = in.ReadU32();
  m.Max_Texture_Layers = in.ReadU32();
  m.Glow_Strength = in.ReadU32();
  m.Cloth_Enable = in.ReadU8();
  m.Alpha_Enabled = in.ReadU8();
  m.Unknown3 = in.ReadU8();
  m.Unknown4 = in.ReadU16();
  return m;
}

void MTRL::Write(ByteWriter& out) const {
  // A zero byte inside the name would end it early and shift every field behind it.
  if (name.find('\0') != std::string::npos) {
    // Raised before the first write, so a refused material leaves nothing in the output.
    throw Error("material " + std::to_string(ID) + ": the name holds a zero byte and cannot be stored");
  }
  out.WriteU32(ID);
  out.WriteZString(name);
  // The list has to keep the order in which Read takes these fields.
  for (uint32_t v : {Padding, BASE_Texture_ID, BUMPMAP_Texture_ID, REFLECT_Texture_ID, Unknown1, Max_Texture_Layers,
                     Glow_Strength}) {
    out.WriteU32(v);
  }
  out.WriteU8(Cloth_Enable);
  out.WriteU8(Alpha_Enabled);
  out.WriteU8(Unknown3);
  out.WriteU16(Unknown4);
}

}  // namespace Myrel::ContentManagement
