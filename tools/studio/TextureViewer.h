#pragma once

#include <QWidget>
#include <memory>

#include "myrel/archives/AssetEntry.h"
#include "myrel/graphics/Texture.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QSpinBox;

namespace Myrel::Studio {

class PresentationWidget;

// A texture entry: any frame and mip level, zoomed. The top level is drawn by the graphics
// device (Texture::Draw, transparent texels over the device's magenta); with "Alpha over
// checkerboard", or for the levels below the top, the level's decoded pixels are laid over a
// checkerboard instead.
class TextureViewer : public QWidget {
  Q_OBJECT

 public:
  explicit TextureViewer(QWidget* parent = nullptr);

  // Raises the texture's errors (the window shows them).
  void Show(Archives::AssetEntry& entry);
  PresentationWidget& Picture() const { return *m_Picture; }

 private:
  void Redraw();

  std::unique_ptr<ContentManagement::Texture> m_Texture;
  QSpinBox* m_Frame;
  QSpinBox* m_Level;
  QComboBox* m_Zoom;
  QCheckBox* m_Alpha;
  QLabel* m_Info;
  PresentationWidget* m_Picture;
};

}  // namespace Myrel::Studio
