#pragma once

#include <QWidget>
#include <memory>

#include "myrel/archives/AssetEntry.h"
#include "myrel/archives/BIGArchive.h"
#include "myrel/models/Model.h"

class QComboBox;
class QLabel;

namespace Myrel::Studio {

class PresentationWidget;

// A model entry: its levels of detail, the one chosen described (sub-meshes, materials).
class ModelViewer : public QWidget {
  Q_OBJECT

 public:
  explicit ModelViewer(QWidget* parent = nullptr);

  // Raises the model's errors. `textures` resolves the materials' textures.
  void Show(Archives::AssetEntry& entry, Archives::BIGArchive* textures);
  void Clear();

  ContentManagement::Model* CurrentModel() const { return m_Model.get(); }
  int Level() const;
  QComboBox& Levels() const { return *m_Levels; }

 private:
  void ShowLevel();

  std::unique_ptr<ContentManagement::Model> m_Model;
  QComboBox* m_Levels;
  QLabel* m_Info;
  QLabel* m_Preview;
};

}  // namespace Myrel::Studio
