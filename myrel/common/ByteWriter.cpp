#include "myrel/common/ByteWriter.h"

#include <cstring>
#include <stdexcept>
#include <string>

#include "myrel/common/CodePage.h"

namespace Myrel {

void ByteWriter::WriteString(std::string_view bytes) {
  const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
  m_Data.insert(m_Data.end(), p, p + bytes.size());
}

void ByteWriter::WriteZString(std::string_view bytes) {
  WriteString(bytes);
  m_Data.push_back(0);
}

void ByteWriter::WriteText(std::string_view utf8) { WriteString(CodePage::FromUtf8(utf8)); }
void ByteWriter::WriteZText(std::string_view utf8) { WriteZString(CodePage::FromUtf8(utf8)); }

void ByteWriter::PatchU32(size_t position, uint32_t value) {
  if (position > m_Data.size() || m_Data.size() - position < 4) {
    throw std::out_of_range("ByteWriter::PatchU32 at " + std::to_string(position) + " of " +
                            std::to_string(m_Data.size()) + " bytes");
  }
  std::memcpy(m_Data.data() + position, &value, 4);
}

}  // namespace Myrel
