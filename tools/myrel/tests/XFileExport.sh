#!/bin/bash
# XFileExport.sh MYREL XFILECHECK DIR: exports every model of a fresh sample, and MESH_WOLF with
# each of its animations, and has XFileCheck compare what assimp reads of each file with what
# the library built.
set -euo pipefail
myrel=$1 check=$2 dir=$3
rm -rf "$dir"
mkdir -p "$dir"
"$myrel" sample -o "$dir/sample" >/dev/null
cd "$dir/sample"
export_and_check() {
  local symbol=$1 anim=$2 out=$3
  if [ "$anim" = - ]; then
    "$myrel" model export graphics.big --symbol "$symbol" --textures textures.big -o "$out.x" >/dev/null
  else
    "$myrel" model export graphics.big --symbol "$symbol" --anim-symbol "$anim" --time 0.4 -o "$out.x" >/dev/null
  fi
  assimp info "$out.x" >"$out.txt"
  assimp export "$out.x" "$out.json" -fassjson >/dev/null
  "$check" graphics.big "$symbol" "$anim" "$out.txt" "$out.json"
}
for model in MESH_HOUSE MESH_WOLF MESH_GROUND; do export_and_check "$model" - "$model"; done
for anim in ANIM_WOLF_WALK ANIM_WOLF_IDLE ANIM_WOLF_HOWL; do export_and_check MESH_WOLF "$anim" "wolf-$anim"; done
