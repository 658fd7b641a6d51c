/*
 * Shows one frame and mip level of a texture under a line of facts about it. Show loads the
 * texture and resets the spin boxes; from then on a change of frame, level or alpha runs Redraw,
 * which reads the controls and chooses between drawing by the device and decoded pixels over a
 * checkerboard. A change of zoom rescales the picture already there. The controls themselves hold
 * the view's state, and their signals are blocked while the code adjusts them, so that Redraw is
 * not entered again halfway.
 */
#include "tools/studio/TextureViewer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

#include "myrel/graphics/gfx/GfxTexture.h"
#include "tools/studio/PresentationWidget.h"

namespace Myrel::Studio {

using ContentManagement::Texture;
using ContentManagement::gfx::Image;
using ContentManagement::gfx::Rect;

namespace {

// The back buffer the device presents from is 1024 x 1024.
constexpr int kBackBufferSide = 1024;

QImage OverCheckerboard(const Image& level) {
  // A new QImage starts with undefined pixels, so the squares below have to cover it completely
  // before the texels are blended on top.
  QImage picture(static_cast<int>(level.Width()), static_cast<int>(level.Height()), QImage::Format_ARGB32);
  QPainter painter(&picture);
  constexpr int kSquare = 8;
  for (int y = 0; y < picture.height(); y += kSquare) {
    for (int x = 0; x < picture.width(); x += kSquare) {
      // Column plus row decides the colour: at x=8, y=0 the sum is 1 and the square grey, at x=8,
      // y=8 it is 2 and the square white. Squares that run over the right or bottom edge are
      // clipped.
      painter.fillRect(x, y, kSquare, kSquare, ((x / kSquare + y / kSquare) % 2) ? QColor(204, 204, 204) : Qt::white);
    }
  }
  // This QImage refers to the level's buffer without copying it, so the buffer must live until
  // drawImage is done. Rows are four bytes a texel with no padding.
  const QImage texels(level.Pixels().data(), picture.width(), picture.height(),
                      static_cast<qsizetype>(level.Width()) * 4, QImage::Format_RGBA8888);
  painter.drawImage(0, 0, texels);
  return picture;
}

}  // namespace

TextureViewer::TextureViewer(QWidget* parent) : QWidget(parent) {
  setObjectName("textureViewer");
  m_Frame = new QSpinBox(this);
  m_Frame->setObjectName("frame");
  m_Level = new QSpinBox(this);
  m_Level->setObjectName("level");
  m_Zoom = new QComboBox(this);
  m_Zoom->setObjectName("zoom");
  // Each item carries its factor as data, 25% as 0.25, which the zoom handler and Redraw read
  // back.
  for (const int percent : {25, 50, 100, 200, 400, 800}) m_Zoom->addItem(QString("%1%").arg(percent), percent / 100.0);
  // Index 2 is 100%. It is set before the signals are connected, while m_Picture does not exist
  // yet.
  m_Zoom->setCurrentIndex(2);
  m_Alpha = new QCheckBox("Alpha over checkerboard", this);
  m_Alpha->setObjectName("alpha");
  m_Info = new QLabel(this);
  m_Info->setObjectName("textureInfo");
  // Made without a parent because setWidget below hands it to the scroll area, which then owns it.
  m_Picture = new PresentationWidget;
  auto* scroll = new QScrollArea(this);
  scroll->setWidget(m_Picture);
  scroll->setBackgroundRole(QPalette::Dark);

  auto* controls = new QHBoxLayout;
  controls->addWidget(new QLabel("Frame", this));
  controls->addWidget(m_Frame);
  controls->addWidget(new QLabel("Mip level", this));
  controls->addWidget(m_Level);
  controls->addWidget(new QLabel("Zoom", this));
  controls->addWidget(m_Zoom);
  controls->addWidget(m_Alpha);
  controls->addStretch();
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(controls);
  layout->addWidget(m_Info);
  layout->addWidget(scroll, 1);

  connect(m_Frame, &QSpinBox::valueChanged, this, &TextureViewer::Redraw);
  connect(m_Level, &QSpinBox::valueChanged, this, &TextureViewer::Redraw);
  connect(m_Alpha, &QCheckBox::toggled, this, &TextureViewer::Redraw);
  connect(m_Zoom, &QComboBox::currentIndexChanged, this,
          [this] { m_Picture->SetZoom(m_Zoom->currentData().toDouble()); });
}

void TextureViewer::Show(Archives::AssetEntry& entry) {
  // Dropped first, so that a texture that fails to load leaves a null pointer, on which Redraw
  // returns at once.
  m_Texture.reset();
  m_Texture = std::make_unique<Texture>(entry);
  // Setting ranges and values would emit valueChanged and redraw with the controls half set; the
  // one call at the end replaces those.
  const QSignalBlocker frameBlocker(m_Frame), levelBlocker(m_Level);
  // A texture without frames gives max(-1, 0), a range of 0 to 0.
  m_Frame->setRange(0, std::max(m_Texture->FrameCount() - 1, 0));
  m_Frame->setValue(0);
  m_Level->setValue(0);
  Redraw();
}

void TextureViewer::Redraw() {
  if (m_Texture == nullptr) return;
  const int frame = m_Frame->value();
  const ContentManagement::gfx::GfxTexture* texture =
      m_Texture->FrameCount() > 0 ? m_Texture->FrameTexture(frame) : nullptr;
  const int levels = texture != nullptr ? static_cast<int>(texture->LevelCount()) : 1;
  {
    // A smaller range can move the value: level 5 becomes 2 when the new frame has three levels.
    // Unblocked, that change would call Redraw from within itself.
    const QSignalBlocker blocker(m_Level);
    m_Level->setRange(0, std::max(levels - 1, 0));
  }
  // Read after the range is set, so that it is a level this frame has.
  const int level = m_Level->value();
  m_Info->setText(QString("%1 x %2, %3 frame(s), format %4, %5 level(s)%6")
                      .arg(m_Texture->Width())
                      .arg(m_Texture->Height())
                      .arg(m_Texture->FrameCount())
                      .arg(m_Texture->Format() == ContentManagement::TextureFormat::DXT1   ? "DXT1"
                           : m_Texture->Format() == ContentManagement::TextureFormat::DXT3 ? "DXT3"
                                                                                           : "other")
                      .arg(levels)
                      .arg(texture == nullptr ? " (empty frame)" : ""));
  if (texture == nullptr) {
    m_Picture->SetPicture({});
  } else if (level == 0 && !m_Alpha->isChecked()) {
    // Each side is capped on its own: a 2048 x 512 texture is drawn into a 1024 x 512 rectangle.
    const int width = std::min(static_cast<int>(texture->Width()), kBackBufferSide);
    const int height = std::min(static_cast<int>(texture->Height()), kBackBufferSide);
    m_Picture->Begin(width, height);
    try {
      m_Texture->Draw(*m_Picture, Rect{0, 0, width, height}, frame);
    } catch (const std::exception&) {
      // Without a graphics device the decoded pixels are shown instead.
      m_Picture->SetPicture(OverCheckerboard(texture->LevelImage(0)));
    }
  } else {
    m_Picture->SetPicture(OverCheckerboard(texture->LevelImage(static_cast<uint32_t>(level))));
  }
  m_Picture->SetZoom(m_Zoom->currentData().toDouble());
}

}  // namespace Myrel::Studio
