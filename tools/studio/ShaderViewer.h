#pragma once

#include <QWidget>

#include "myrel/archives/AssetEntry.h"

class QLabel;
class QTextBrowser;

namespace Myrel::Studio {

// A shader entry: its tag and the colour-coded listing of its program.
class ShaderViewer : public QWidget {
  Q_OBJECT

 public:
  explicit ShaderViewer(QWidget* parent = nullptr);

  // Raises the shader's errors.
  void Show(Archives::AssetEntry& entry);
  QTextBrowser& Listing() const { return *m_Listing; }

 private:
  QLabel* m_Tag;
  QTextBrowser* m_Listing;
};

}  // namespace Myrel::Studio
