#pragma once

#include <QTimer>
#include <QWidget>
#include <memory>

#include "myrel/animation/Animation.h"
#include "myrel/archives/AssetEntry.h"
#include "myrel/archives/BIGArchive.h"
#include "myrel/models/Model.h"

class QComboBox;
class QLabel;
class QPushButton;

namespace Myrel::ContentManagement::gfx {
class AnimationController;
}

namespace Myrel::Studio {

class PresentationWidget;

// A model entry drawn by the graphics device (ModelLOD::Render): a level of detail chosen, turned
// about its vertical axis by dragging, and posed by one of the animations of the graphics
// archive, played and paused.
class ModelViewer : public QWidget {
  Q_OBJECT

 public:
  explicit ModelViewer(QWidget* parent = nullptr);

  // Raises the model's errors. `textures` resolves the materials' textures; `graphics` lists the
  // animations to choose from (its first bank's entries of type 6).
  void Show(Archives::AssetEntry& entry, Archives::BIGArchive* textures, Archives::BIGArchive* graphics);
  void Clear();

  ContentManagement::Model* CurrentModel() const { return m_Model.get(); }
  int Level() const;
  // The controller of the chosen animation, bound to the level shown; none without one.
  const ContentManagement::gfx::AnimationController* CurrentAnimation() const;
  QComboBox& Levels() const { return *m_Levels; }
  QComboBox& Animations() const { return *m_Animations; }
  PresentationWidget& Picture() const { return *m_Picture; }
  float Rotation() const { return m_Rotation; }
  bool Playing() const { return m_Clock.isActive(); }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void ShowLevel();
  void ChooseAnimation();
  void PlayOrPause();
  void Tick();
  void Draw();

  Archives::AssetEntry* m_Entry = nullptr;
  Archives::BIGArchive* m_Textures = nullptr;
  std::unique_ptr<ContentManagement::Model> m_Model;
  std::unique_ptr<ContentManagement::Animation> m_Animation;
  std::vector<Archives::AssetEntry*> m_AnimationEntries;
  float m_Rotation = 0;
  QTimer m_Clock;
  QComboBox* m_Levels;
  QComboBox* m_Animations;
  QPushButton* m_Play;
  QLabel* m_Info;
  PresentationWidget* m_Picture;
};

}  // namespace Myrel::Studio
