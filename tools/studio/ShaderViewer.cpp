/*
 * Show decodes a shader entry into a temporary Shader and copies its tag and listing into two
 * widgets, so neither the entry nor the shader is kept.
 */
#include "tools/studio/ShaderViewer.h"

#include <QLabel>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "myrel/text/Shader.h"

namespace Myrel::Studio {

ShaderViewer::ShaderViewer(QWidget* parent) : QWidget(parent) {
  setObjectName("shaderViewer");
  m_Tag = new QLabel(this);
  m_Listing = new QTextBrowser(this);
  m_Listing->setObjectName("listing");
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_Tag);
  layout->addWidget(m_Listing, 1);
}

void ShaderViewer::Show(Archives::AssetEntry& entry) {
  // Decoding comes first, so an entry that raises here leaves the previous text in place.
  const ContentManagement::Shader shader(entry);
  m_Tag->setText(QString::fromStdString("Tag: " + shader.Tag().value_or("(none)")));
  m_Listing->setHtml(QString::fromStdString("<pre>" + shader.Disassembly() + "</pre>"));
}

}  // namespace Myrel::Studio
