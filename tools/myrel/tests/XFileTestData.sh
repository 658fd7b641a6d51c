#!/bin/bash
# XFileTestData.sh MYREL SAMPLE TESTDATA DIR: every .X file of TESTDATA (third-party files kept
# beside the repository) is either read by `myrel model xinfo` and imported by `myrel model
# import` into the sample's MESH_WOLF, or refused by both with one "myrel: ..." line and exit
# status 1 -- never a crash. A file that is read must show the frames, meshes, faces and skin
# bones that assimp (an independent reader) finds in it. Exits 77 (skipped) without TESTDATA.
set -uo pipefail
myrel=$1 sample=$2 testdata=$3 dir=$4
[ -d "$testdata" ] || { echo "no $testdata: skipped"; exit 77; }
rm -rf "$dir"
mkdir -p "$dir"
failures=0
fail() {
  echo "$*"
  failures=$((failures + 1))
}
# Refused: exit status 1 and one line "myrel: ..." on stderr.
check_refusal() {
  local what=$1 status=$2 err=$3
  if [ "$status" -ne 1 ] || [ "$(wc -l <"$err")" -ne 1 ] || ! grep -q '^myrel: ' "$err"; then
    fail "$what: exit status $status, stderr: $(cat "$err")"
  fi
}
shopt -s nullglob nocaseglob
files=("$testdata"/*.x)
[ ${#files[@]} -gt 0 ] || fail "no .x files in $testdata"
for file in "${files[@]}"; do
  name=$(basename "$file")
  out="$dir/$name"
  "$myrel" model xinfo "$file" --json >"$out.json" 2>"$out.err"
  status=$?
  "$myrel" model import "$sample/graphics.big" --symbol MESH_WOLF "$file" -o "$out.big" >"$out.import" 2>"$out.import.err"
  import_status=$?
  if [ $status -ne 0 ]; then
    check_refusal "$name: xinfo" $status "$out.err"
    check_refusal "$name: import" $import_status "$out.import.err"
    [ -e "$out.big" ] && fail "$name: a refused import wrote $out.big"
    echo "$name: refused: $(cat "$out.err")"
    continue
  fi
  [ $import_status -eq 0 ] || check_refusal "$name: import" $import_status "$out.import.err"
  # What we read, in assimp's terms: a file with several top-level frames gets one root node
  # above them.
  ours=$(python3 - "$out.json" <<'PY'
import json, sys
d = json.load(open(sys.argv[1]))
frames = d["frames"]
meshes = [f["mesh"] for f in frames if f["mesh"]]
tops = sum(1 for f in frames if f["parent"] == -1)
print(len(frames) + (1 if tops > 1 else 0), len(meshes), sum(m["faces"] for m in meshes),
      sum(len(m["skinBones"]) for m in meshes))
PY
)
  theirs=$(assimp info "$file" 2>/dev/null | awk '/^Nodes:/{n=$2} /^Meshes:/{if(m=="")m=$2} /^Faces:/{f=$2} /^Bones:/{b=$2} END{print n, m, f, b}')
  if [ "$ours" != "$theirs" ]; then
    fail "$name: frames, meshes, faces, skin bones: ours $ours, assimp's $theirs"
  fi
  echo "$name: read ($ours); import: $(head -1 "$out.import")$(cat "$out.import.err")"
done
[ $failures -eq 0 ]
