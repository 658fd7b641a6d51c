#include "tools/studio/ModelViewer.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "myrel/models/ModelLOD.h"

namespace Myrel::Studio {

ModelViewer::ModelViewer(QWidget* parent) : QWidget(parent) {
  setObjectName("modelViewer");
  m_Levels = new QComboBox(this);
  m_Levels->setObjectName("levels");
  m_Info = new QLabel(this);
  m_Info->setObjectName("modelInfo");
  m_Preview = new QLabel("The 3D preview of models is not in this build yet.", this);
  m_Preview->setObjectName("modelPreviewPlaceholder");
  m_Preview->setAlignment(Qt::AlignCenter);
  m_Preview->setFrameShape(QFrame::StyledPanel);
  auto* controls = new QHBoxLayout;
  controls->addWidget(new QLabel("Level of detail", this));
  controls->addWidget(m_Levels);
  controls->addStretch();
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(controls);
  layout->addWidget(m_Info);
  layout->addWidget(m_Preview, 1);
  connect(m_Levels, &QComboBox::currentIndexChanged, this, &ModelViewer::ShowLevel);
}

void ModelViewer::Clear() {
  const QSignalBlocker blocker(m_Levels);
  m_Levels->clear();
  m_Model.reset();
}

void ModelViewer::Show(Archives::AssetEntry& entry, Archives::BIGArchive* textures) {
  Clear();
  m_Model = std::make_unique<ContentManagement::Model>(entry, textures);
  {
    const QSignalBlocker blocker(m_Levels);
    for (uint32_t i = 0; i < m_Model->LODCount(); ++i) m_Levels->addItem(QString("LOD %1").arg(i));
  }
  ShowLevel();
}

int ModelViewer::Level() const { return m_Levels->currentIndex(); }

void ModelViewer::ShowLevel() {
  ContentManagement::ModelLOD* lod = m_Model != nullptr ? m_Model->LODs(Level()) : nullptr;
  if (lod == nullptr) {
    m_Info->setText("No levels of detail");
    return;
  }
  m_Info->setText(QString("%1 level(s) of detail; this one: %2 sub-mesh(es), %3 material(s)")
                      .arg(m_Model->LODCount())
                      .arg(lod->SubMeshCount())
                      .arg(lod->MaterialCount()));
}

}  // namespace Myrel::Studio
