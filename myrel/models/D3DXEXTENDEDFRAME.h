#pragma once

#include <memory>
#include <string>
#include <vector>

#include "myrel/codecs/ContentManagementExport.h"
#include "myrel/graphics/gfx/Frame.h"
#include "myrel/graphics/gfx/GfxTexture.h"
#include "myrel/graphics/gfx/Math.h"
#include "myrel/graphics/gfx/Mesh.h"

namespace Myrel::ContentManagement {

// A frame of a model's frame tree with what display and export need beside it: the mesh that
// receives skinned vertices, the textures of its material (shared, so they outlive the texture
// objects that decoded them), its combined transform and the per-bone arrays that drawing fills.
struct MYREL_CM_API D3DXEXTENDEDFRAME : gfx::Frame {
  using gfx::Frame::Frame;

  std::unique_ptr<gfx::Mesh> skinnedMesh;
  std::shared_ptr<const gfx::GfxTexture> baseTexture;
  std::shared_ptr<const gfx::GfxTexture> bumpTexture;
  std::shared_ptr<const gfx::GfxTexture> reflectTexture;
  gfx::Matrix combinedTransform = gfx::MatrixIdentity();
  std::vector<gfx::Matrix> boneMatrices;
  std::vector<gfx::Matrix> boneOffsets;
  std::vector<const gfx::Matrix*> boneCombined;  // the bone frames' combinedTransform
  std::vector<std::string> boneNamePtrs;
};

}  // namespace Myrel::ContentManagement
