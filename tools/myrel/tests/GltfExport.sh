#!/bin/bash
# GltfExport.sh MYREL NODE VALIDATOR DIR: exports every model of a fresh sample as .gltf and as
# .glb, and MESH_WOLF with each of its animations, and has the Khronos glTF validator check each
# file: any error fails the test.
set -euo pipefail
myrel=$1 node=$2 validator=$3 dir=$4
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$dir"
mkdir -p "$dir"
"$myrel" sample -o "$dir/sample" >/dev/null
cd "$dir/sample"
files=()
for model in MESH_HOUSE MESH_WOLF MESH_GROUND; do
  for extension in gltf glb; do
    "$myrel" model export graphics.big --symbol "$model" --textures textures.big -o "$model.$extension" >/dev/null
    files+=("$model.$extension")
  done
done
for anim in ANIM_WOLF_WALK ANIM_WOLF_IDLE ANIM_WOLF_HOWL; do
  "$myrel" model export graphics.big --symbol MESH_WOLF --textures textures.big --anim-symbol "$anim" --time 0.4 \
    -o "wolf-$anim.gltf" >/dev/null
  "$myrel" model export graphics.big --symbol MESH_WOLF --anim-symbol "$anim" -o "wolf-$anim.glb" >/dev/null
  files+=("wolf-$anim.gltf" "wolf-$anim.glb")
done
"$node" "$here/GltfValidate.js" "$validator" "${files[@]}"
