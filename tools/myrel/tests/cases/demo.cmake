# myrel demo: every step of the tour runs and works on a fresh sample installation.
set(demo_work "${CMAKE_CURRENT_BINARY_DIR}/cli-demo")
file(REMOVE_RECURSE "${demo_work}")

myrel_cli_case(demo_tour EXIT 0
  STDOUT "^\n== Write the sample installation\n\\$ myrel sample [^\n]*\n.*\n== Compare the packed archive with the original\ntextures.big and textures-packed.big: byte-identical\n.*\n== Preview the wolf in a pose of its walk, half a second in\n\\$ myrel model preview [^\n]*\ndrew LOD 0 of entry 'MESH_WOLF' \\(ID 2\\) [^\n]*\nanimation: entry 'ANIM_WOLF_WALK' \\(ID 4\\), object \"walk\", [^\n]*posed at 0.5 s\n.*\n\\$ myrel gamebin set [^\n]* CreatureBody.Health=999 [^\n]*\nset CreatureBody.Health = 999 \\(was 50\\)\n.*\\(int\\)Health: 999 +\\[285212672.Health\\]\n.*speaker: +Captain\n.*\n    ps_2_0\n.*\n== Summary\nthe sample installation is in [^\n]*\nthe steps wrote 9 items in [^\n]*:\n  banner.png\n(  [^\n]*\n)*  textures/ \\(10 files\\)\n  wolf-walk.png\npictures to open in an image viewer:\n  [^\n]*/out/banner.png\n  [^\n]*/out/house-preview.png\n  [^\n]*/out/wolf-walk.png\nevery step worked\n$"
  ARGS demo ${demo_work})
# A folder that cannot be made fails before any step.
myrel_cli_case(demo_unwritable_folder EXIT 1 STDERR "^myrel: " ARGS demo /dev/null/demo)
