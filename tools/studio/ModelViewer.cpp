/*
 * Builds a preview panel of two lists, a play button and a picture, and keeps them in step with
 * one loaded model. Show loads the model and fills the lists, then runs ShowLevel, which goes on
 * to ChooseAnimation and from there to Draw, so a change of level also binds the animation again.
 * The lists' signals enter the same chain at ShowLevel or ChooseAnimation. While playing, a timer
 * runs Tick, which advances the animation and draws again.
 */
#include "tools/studio/ModelViewer.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "myrel/archives/AssetBank.h"
#include "myrel/graphics/gfx/DeviceTypes.h"
#include "myrel/models/ModelLOD.h"
#include "tools/studio/PresentationWidget.h"

namespace Myrel::Studio {

namespace {

// The back buffer the device presents from is 1024 x 1024.
constexpr int kBackBufferSide = 1024;
constexpr uint32_t kAnimationType = 6;
// Radians the model turns for a pixel dragged.
constexpr float kTurnPerPixel = 0.01f;
// 1000 / 33 gives about 30 ticks a second.
constexpr int kFrameMilliseconds = 33;

QString Text(const std::string& utf8) { return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())); }

}  // namespace

ModelViewer::ModelViewer(QWidget* parent) : QWidget(parent) {
  setObjectName("modelViewer");
  m_Levels = new QComboBox(this);
  m_Levels->setObjectName("levels");
  m_Animations = new QComboBox(this);
  m_Animations->setObjectName("animations");
  m_Play = new QPushButton("Play", this);
  m_Play->setObjectName("play");
  m_Info = new QLabel(this);
  m_Info->setObjectName("modelInfo");
  m_Picture = new PresentationWidget(this);
  m_Picture->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  m_Picture->setToolTip("Drag to turn the model");
  auto* controls = new QHBoxLayout;
  controls->addWidget(new QLabel("Level of detail", this));
  controls->addWidget(m_Levels);
  controls->addWidget(new QLabel("Animation", this));
  controls->addWidget(m_Animations);
  controls->addWidget(m_Play);
  controls->addStretch();
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(controls);
  layout->addWidget(m_Info);
  layout->addWidget(m_Picture, 1);
  m_Clock.setInterval(kFrameMilliseconds);
  connect(&m_Clock, &QTimer::timeout, this, &ModelViewer::Tick);
  connect(m_Levels, &QComboBox::currentIndexChanged, this, &ModelViewer::ShowLevel);
  connect(m_Animations, &QComboBox::currentIndexChanged, this, &ModelViewer::ChooseAnimation);
  connect(m_Play, &QPushButton::clicked, this, &ModelViewer::PlayOrPause);
  connect(m_Picture, &PresentationWidget::Dragged, this, [this](int dx, int) {
    // A drag of 100 pixels to the right adds 100 * 0.01 = 1 radian, about 57 degrees. The vertical
    // part of the drag is ignored.
    m_Rotation += static_cast<float>(dx) * kTurnPerPixel;
    Draw();
  });
}

void ModelViewer::Clear() {
  m_Clock.stop();
  m_Play->setText("Play");
  // Clearing a list moves its index to -1, and without the blockers that signal would run
  // ShowLevel while the old model is still held.
  const QSignalBlocker levels(m_Levels), animations(m_Animations);
  m_Levels->clear();
  m_Animations->clear();
  // The animation goes before the model, because AnimateModel has bound it to one of that model's
  // levels.
  m_Animation.reset();
  m_Model.reset();
  m_AnimationEntries.clear();
  m_Entry = nullptr;
}

void ModelViewer::Show(Archives::AssetEntry& entry, Archives::BIGArchive* textures, Archives::BIGArchive* graphics) {
  // Clearing first means that when the Model constructor raises, no earlier model or entry is left
  // behind.
  Clear();
  m_Model = std::make_unique<ContentManagement::Model>(entry, textures);
  // Only the address is kept, and ChooseAnimation builds the model again from it, so the entry
  // must outlive its stay here. The same holds for the texture archive and the animation entries.
  m_Entry = &entry;
  m_Textures = textures;
  m_Rotation = 0;
  {
    const QSignalBlocker levels(m_Levels), animations(m_Animations);
    for (uint32_t i = 0; i < m_Model->LODCount(); ++i) m_Levels->addItem(QString("LOD %1").arg(i));
    // This row takes index 0, so row n of the list stands for m_AnimationEntries[n - 1]; row 3 is
    // element 2. The loop below must add to both together to keep that true.
    m_Animations->addItem("(none)");
    if (graphics != nullptr && graphics->Count() > 0) {
      const Archives::AssetBank& bank = (*graphics)[0];
      for (int32_t i = 0; i < bank.EntryCount(); ++i) {
        Archives::AssetEntry& candidate = bank.Entries(i);
        if (candidate.Type() != kAnimationType) continue;
        m_AnimationEntries.push_back(&candidate);
        m_Animations->addItem(Text(candidate.DevSymbolName()));
      }
    }
  }
  // ShowLevel returns early for a model without levels and never reaches the line in
  // ChooseAnimation that sets the button, so it is disabled here first.
  m_Play->setEnabled(false);
  // Called by hand, since the blockers above held back the signals that filling the lists would
  // have sent.
  ShowLevel();
}

// Rows are added in level order, so the row index is the level index; it is -1 while the list is
// empty.
int ModelViewer::Level() const { return m_Levels->currentIndex(); }

const ContentManagement::gfx::AnimationController* ModelViewer::CurrentAnimation() const {
  return m_Animation != nullptr ? m_Animation->AnimationController() : nullptr;
}

void ModelViewer::ShowLevel() {
  ContentManagement::ModelLOD* lod = m_Model != nullptr ? m_Model->LODs(Level()) : nullptr;
  if (lod == nullptr) {
    m_Info->setText("No levels of detail");
    return;
  }
  m_Info->setText(QString("%1 level(s) of detail; this one: %2 sub-mesh(es), %3 material(s). Drag to turn.")
                      .arg(m_Model->LODCount())
                      .arg(lod->SubMeshCount())
                      .arg(lod->MaterialCount()));
  // Runs after the info text is set, because a failure to load the animation puts its message in
  // the same label.
  ChooseAnimation();
}

void ModelViewer::ChooseAnimation() {
  m_Clock.stop();
  m_Play->setText("Play");
  // Read before the reset below: the model needs building again only if an animation was bound to
  // it. Changing level with "(none)" chosen therefore keeps the model.
  const bool posed = m_Animation != nullptr;
  m_Animation.reset();
  // "(none)" gives -1 and an empty list gives -2, and both fail the check that follows.
  const int chosen = m_Animations->currentIndex() - 1;
  if (m_Model != nullptr && chosen >= 0 && static_cast<size_t>(chosen) < m_AnimationEntries.size()) {
    ContentManagement::ModelLOD* lod = m_Model->LODs(Level());
    try {
      m_Animation = std::make_unique<ContentManagement::Animation>(*m_AnimationEntries[static_cast<size_t>(chosen)]);
      m_Animation->AnimateModel(*lod);
      m_Animation->AdvanceTime(0);
    } catch (const std::exception& failure) {
      // An animation that failed to load or bind is dropped, which leaves the play button disabled
      // below.
      m_Animation.reset();
      m_Info->setText(QString::fromUtf8(failure.what()));
    }
  } else if (posed && m_Entry != nullptr && m_Model != nullptr) {
    // Without an animation the level shows its rest pose: the frames an animation moved are
    // built again from the entry.
    const int level = Level();
    m_Model = std::make_unique<ContentManagement::Model>(*m_Entry, m_Textures);
    const QSignalBlocker blocker(m_Levels);
    m_Levels->setCurrentIndex(level);
  }
  m_Play->setEnabled(m_Animation != nullptr);
  Draw();
}

void ModelViewer::PlayOrPause() {
  if (m_Animation == nullptr) return;
  // The clock's own state is the play state, which Playing() reads too, so there is no separate
  // flag to keep in step.
  if (m_Clock.isActive()) {
    m_Clock.stop();
    m_Play->setText("Play");
  } else {
    m_Animation->AdvanceTime(0);
    m_Clock.start();
    m_Play->setText("Pause");
  }
}

void ModelViewer::Tick() {
  if (m_Animation == nullptr) return;
  m_Animation->AdvanceTime();
  Draw();
}

void ModelViewer::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Draw does nothing while the widget is hidden, so choices made in the meantime become visible
  // here.
  Draw();
}

void ModelViewer::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Draw();
}

void ModelViewer::Draw() {
  ContentManagement::ModelLOD* lod = m_Model != nullptr ? m_Model->LODs(Level()) : nullptr;
  if (lod == nullptr || !isVisible()) return;
  // The picture follows the widget's size within the back buffer: 1500 x 700 is rendered at 1024 x
  // 700, and a side of 0 becomes 1.
  const int width = std::clamp(m_Picture->width(), 1, kBackBufferSide);
  const int height = std::clamp(m_Picture->height(), 1, kBackBufferSide);
  m_Picture->Begin(width, height);
  try {
    lod->Render(*m_Picture, ContentManagement::gfx::Rect{0, 0, width, height}, m_Rotation);
  } catch (const std::exception& failure) {
    // Stops Tick from running into the same failure at every interval.
    m_Clock.stop();
    m_Info->setText(QString::fromUtf8(failure.what()));
  }
}

}  // namespace Myrel::Studio
