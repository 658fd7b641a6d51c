# myrel model: info, mesh, set-material and recompile over the archives written by
# ModelFixtures.cpp: model.big (bank GBANK_MODELS: TEX_STONE ID 5, MESH_HERO ID 7 with the small
# model "hero" as LOD 0 and a generated one as LOD 1, MESH_ALL ID 8 with one LOD of every vertex
# format) and damaged.big (MESH_CUT, MESH_SIZES, MESH_SHORT, MESH_FORMAT, MESH_INDEX).
# (Square brackets in expected output are matched with "." : CMake lists treat them specially.)
include(${CMAKE_CURRENT_LIST_DIR}/../ModelFixtures.cmake)
set(F "${MODEL_FIXTURES}")
set(HERO ${F}/model.big --bank GBANK_MODELS --symbol MESH_HERO)

myrel_model_case(model_info EXIT 0
  STDOUT "^[^\n]*model.big: entry 'MESH_HERO' \\(ID 7\\): 2 LODs, [0-9.]+ KiB\nLOD sizes: 707 \\(the last LOD takes the rest\\)\ntexture IDs: 5, 6, 9, 101, 102, 201, 301, 302, 303\n\nLOD 0 \"hero\": 707 B, skinned, bounds \\(-1, -2, -3\\) to \\(1, 2, 3\\)\n  bones: 2\n    0: root, parent -1, 1 child\n    1: arm, parent 0, 0 children\n  helper points: 1\n    hp_hand \\(CRC 0x0f1ecaca\\): bone 1, position \\(0.5, 1, 1.5\\)\n  helper dummies: 1\n    hd_top \\(CRC 0xfae38596\\): bone -1, translation \\(0, 2, 0\\)\n  materials: 2\n    0: ID 100 \"skin\": base 5, bump map 6, reflect 0, layers 2, glow 0, cloth 0, alpha 0,\n       unknown1 0, unknown3 0, unknown4 0, padding 0\n    1: ID 200 \"cloth\": base 5, bump map 0, reflect 9, [^\n]*\n[^\n]*\n  sub-meshes: 2\n    0: material 100, Vertex_20_20 \\(stride 20, code 20\\), 4 vertices, 2 faces, 6 indices, 1 copy, 0 cloth\n       plain list: start 0, 2 primitives\n    1: material 200, Vertex_28_20 \\(stride 28, code 20\\), 3 vertices, 1 face, 3 indices, 1 copy, 0 cloth\n       skinned list: start 0, 1 primitive, max influences 1, palette 1 0\n\nLOD 1 \"generated model\": .*Vertex_36_4 \\(stride 36, code 4\\)"
  ARGS model info ${HERO})
myrel_model_case(model_info_json EXIT 0
  STDOUT "^{\n  \"lodSizes\": .\n    707\n  .,\n  \"lods\": .\n    {\n      \"name\": \"hero\",\n      \"length\": 707,\n      \"isSkinned\": true,\n      \"boundsMin\": .\n        -1.0,\n        -2.0,\n        -3.0\n      .,\n.*\"bones\": .\n        {\n          \"name\": \"root\",\n          \"parent\": -1,\n          \"childCount\": 1\n        },.*\"materials\": .\n        {\n          \"id\": 100,\n          \"name\": \"skin\",\n          \"baseTexture\": 5,\n          \"bumpMapTexture\": 6,\n          \"reflectTexture\": 0,.*\"unknown4\": 0,\n          \"padding\": 0\n        },.*\"subMeshes\": .\n        {\n          \"materialId\": 100,\n          \"vertexFormat\": \"Vertex_20_20\",\n          \"vertexStride\": 20,\n          \"vertexFormatCode\": 20,\n          \"vertexCount\": 4,\n          \"faceCount\": 2,\n          \"indexCount\": 6,.*\"clothCount\": 1,.*\"textureIds\": .\n    5,\n    6,\n    9,\n    101,"
  ARGS model info ${HERO} --json)
# Chosen by bank index and ID; a model of one LOD has no LOD sizes.
myrel_model_case(model_info_by_id EXIT 0 STDOUT "^[^\n]*entry 'MESH_ALL' \\(ID 8\\): 1 LOD, [^\n]*\nLOD sizes: none"
  ARGS model info ${F}/model.big --bank 0 --id 8)

myrel_model_case(model_mesh EXIT 0
  STDOUT "^LOD 0 sub-mesh 0: material 100, Vertex_20_20, 4 vertices, 2 triangles\nvertices \\(position, normal, uv\\):\n  0: \\(0, 0, 10\\) \\(0, 0, 1\\) \\(0, 0\\)\n  1: \\(2, 0, 10\\) \\(0, 0, 1\\) \\(0.999512, 0\\)\n  2: \\(0, 2, 10\\) \\(0, 0, 1\\) \\(0, 0.999512\\)\n  3: \\(2, 2, 10\\) \\(0, 0, 1\\) \\(0.999512, 0.999512\\)\ntriangles:\n  0: 2 1 0\n  1: 3 1 2\n$"
  ARGS model mesh ${HERO})
# Bone references come out as the model's bones, through the skinned group's palette.
myrel_model_case(model_mesh_skinned EXIT 0
  STDOUT "^LOD 0 sub-mesh 1: material 200, Vertex_28_20, 3 vertices, 1 triangle\nvertices \\(position, normal, uv, bones:weights\\):\n  0: \\(1, 0, 0\\) \\(0, 1, 0\\) \\(0, 0\\) 1:255 1:0 1:0 1:0\n  1: \\(0, 1, 0\\) \\(0, 1, 0\\) \\(0, 0\\) 0:255 1:0 1:0 1:0\n"
  ARGS model mesh ${HERO} --lod 0 --submesh 1)
myrel_model_case(model_mesh_json EXIT 0
  STDOUT "^{\n  \"lod\": 1,\n  \"subMesh\": 8,\n  \"materialId\": 300,\n  \"vertexFormat\": \"Vertex_36_4\",\n  \"vertices\": .\n    {\n      \"position\": .\n.*\"triangles\": .\n    .\n      [0-9]+,\n"
  ARGS model mesh ${HERO} --lod 1 --submesh 8 --json)
myrel_model_case(model_mesh_no_lod EXIT 1 STDERR "^myrel: no LOD 2 \\(the model has 2\\)\n$" ARGS model mesh ${HERO} --lod 2)
myrel_model_case(model_mesh_no_submesh EXIT 1 STDERR "^myrel: LOD 0 has no sub-mesh 9 \\(it has 2\\)\n$"
  ARGS model mesh ${HERO} --submesh 9)

myrel_model_case(model_set_material EXIT 0 SETUP model_set
  STDOUT "^set 3 fields of LOD 0 material 1 \\(ID 200 \"velvet\"\\) of entry 'MESH_HERO' \\(ID 7\\); texture IDs now 5, 6, 1205, 9, 101,"
  ARGS model set-material ${HERO} --lod 0 --material 1 baseTexture=1205 name=velvet unknown4=0xFFFF -o ${MODEL_OUT}/set.big)
myrel_model_case(model_set_material_shows EXIT 0 REQUIRES model_set
  STDOUT "LOD sizes: 708 [^\n]*\ntexture IDs: 5, 6, 1205, 9, 101, .*\n    1: ID 200 \"velvet\": base 1205, bump map 0, reflect 9, [^\n]*\n[^\n]*unknown4 65535, padding 0\n"
  ARGS model info ${MODEL_OUT}/set.big --bank GBANK_MODELS --symbol MESH_HERO)
# Field errors are usage errors, found before anything is read or written.
myrel_model_case(model_set_material_read_only EXIT 2 STDERR "^myrel: padding is read-only\nrun 'myrel help model' for its verbs\n$"
  ARGS model set-material ${HERO} --lod 0 --material 0 padding=1 -o ${MODEL_OUT}/never.big)
myrel_model_case(model_set_material_out_of_range EXIT 2 STDERR "^myrel: clothEnable: '256' is not a number from 0 to 255\nrun 'myrel help model' for its verbs\n$"
  ARGS model set-material ${HERO} --lod 0 --material 0 clothEnable=256 -o ${MODEL_OUT}/never.big)
myrel_model_case(model_set_material_unknown_field EXIT 2 STDERR "^myrel: no material field 'colour' \\(fields: alphaEnabled, "
  ARGS model set-material ${HERO} --lod 0 --material 0 colour=1 -o ${MODEL_OUT}/never.big)
myrel_model_case(model_set_material_no_material EXIT 1 STDERR "^myrel: LOD 0 has no material 5 \\(it has 2\\)\n$"
  ARGS model set-material ${HERO} --lod 0 --material 5 id=1 -o ${MODEL_OUT}/never.big)
myrel_model_case(model_set_material_name_without_8_bit_form EXIT 1
  STDERR "^myrel: name: '天' \\(U\\+5929\\) at character 1 has no 8-bit form in Windows-1252\n$"
  ARGS model set-material ${HERO} --lod 0 --material 0 name=天鹅绒 -o ${MODEL_OUT}/never.big)
add_test(NAME cli.model_set_material_errors_write_nothing COMMAND ${CMAKE_COMMAND} -E cat ${MODEL_OUT}/never.big)
set_tests_properties(cli.model_set_material_errors_write_nothing PROPERTIES WILL_FAIL TRUE
  FIXTURES_REQUIRED myrel_models
  DEPENDS "cli.model_set_material_read_only;cli.model_set_material_out_of_range;cli.model_set_material_unknown_field;cli.model_set_material_no_material;cli.model_set_material_name_without_8_bit_form")

# An unchanged model compiles back to the very bytes it was read from, so recompiling it gives
# exactly what rewriting the archive gives.
myrel_model_case(model_recompile EXIT 0 SETUP model_recompiled
  STDOUT "^recompiled entry 'MESH_HERO' \\(ID 7\\): 2 LODs, [0-9]+ bytes \\(was [0-9]+\\); wrote "
  ARGS model recompile ${HERO} -o ${MODEL_OUT}/recompiled.big)
myrel_model_case(model_repack EXIT 0 SETUP model_recompiled ARGS big repack ${F}/model.big ${MODEL_OUT}/repacked.big)
add_test(NAME cli.model_recompile_identical
  COMMAND ${CMAKE_COMMAND} -E compare_files ${MODEL_OUT}/recompiled.big ${MODEL_OUT}/repacked.big)
set_tests_properties(cli.model_recompile_identical PROPERTIES FIXTURES_REQUIRED "myrel_models;model_recompiled")
myrel_model_case(model_recompile_onto_itself EXIT 1 STDERR "^myrel: refusing to write .*/model.big: it is the input archive\n$"
  ARGS model recompile ${HERO} -o ${F}/model.big)

# Choosing the entry.
myrel_model_case(model_needs_one_key EXIT 2 STDERR "^myrel: choose the entry with exactly one of --id and --symbol\nrun 'myrel help model' for its verbs\n$"
  ARGS model info ${F}/model.big --bank 0)
myrel_model_case(model_both_keys EXIT 2 STDERR "^myrel: choose the entry with exactly one of --id and --symbol\nrun 'myrel help model' for its verbs\n$"
  ARGS model info ${F}/model.big --bank 0 --id 7 --symbol MESH_HERO)
myrel_model_case(model_no_entry EXIT 1 STDERR "^myrel: bank 0 of [^\n]*model.big has no entry with ID 99\n$"
  ARGS model info ${F}/model.big --bank 0 --id 99)
myrel_model_case(model_no_bank EXIT 1 STDERR "^myrel: no bank named 'NOPE'" ARGS model info ${F}/model.big --bank NOPE --id 7)
myrel_model_case(model_not_a_model EXIT 1
  STDERR "^myrel: [^\n]*model.big: entry 'TEX_STONE' \\(ID 5\\) sub-header: offset 0: "
  ARGS model info ${F}/model.big --bank 0 --id 5)

# Damaged models: the entry, the part and the offset, exit status 1.
set(D ${F}/damaged.big --bank GBANK_MODELS --symbol)
myrel_model_case(model_damaged_truncated EXIT 1
  STDERR "^myrel: [^\n]*damaged.big: entry 'MESH_CUT' \\(ID 21\\) data, LOD 1: offset [0-9]+: sub-mesh 8 indices: "
  ARGS model info ${D} MESH_CUT)
myrel_model_case(model_damaged_sizes EXIT 1
  STDERR "^myrel: [^\n]*damaged.big: entry 'MESH_SIZES' \\(ID 22\\) data: offset 0: LOD 0 of [0-9]+ bytes runs past the end"
  ARGS model recompile ${D} MESH_SIZES -o ${MODEL_OUT}/never-sizes.big)
myrel_model_case(model_damaged_short_sub_header EXIT 1
  STDERR "^myrel: [^\n]*damaged.big: entry 'MESH_SHORT' \\(ID 23\\) sub-header: offset 0: "
  ARGS model info ${D} MESH_SHORT)
myrel_model_case(model_damaged_vertex_format EXIT 1
  STDERR "^myrel: [^\n]*damaged.big: entry 'MESH_FORMAT' \\(ID 24\\), LOD 0 sub-mesh 0: Sorry, just had an aneurysm: Unknown vertex format.\n$"
  ARGS model mesh ${D} MESH_FORMAT)
myrel_model_case(model_damaged_index EXIT 1
  STDERR "^myrel: [^\n]*entry 'MESH_INDEX' \\(ID 25\\), LOD 0 sub-mesh 0: [^\n]*refers to vertex 4, past the 4 vertices\n$"
  ARGS model mesh ${D} MESH_INDEX --json)
# An unknown vertex format is only an error for decoding: the model is still shown.
myrel_model_case(model_damaged_vertex_format_info EXIT 0 STDOUT "0: material 100, unknown \\(stride 24, code 20\\)"
  ARGS model info ${D} MESH_FORMAT)

myrel_model_case(model_help EXIT 0 STDOUT "info.*mesh.*set-material.*recompile.*Example: myrel model" ARGS model --help)
myrel_model_case(model_needs_a_verb EXIT 2 STDERR "^myrel: " ARGS model)

# myrel model export over the sample: every model, and MESH_WOLF with each of its animations, reads
# back in assimp (the independent reader scripts/setup installs) with the frames, meshes, skin
# weights and animation channels the library built.
add_executable(myrel_xfile_check ${CMAKE_CURRENT_LIST_DIR}/../XFileCheck.cpp)
target_link_libraries(myrel_xfile_check PRIVATE MyrelContentManagement nlohmann_json::nlohmann_json)
myrel_set_warnings(myrel_xfile_check)
add_test(NAME cli.model_export_reads_back_in_assimp
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/../XFileExport.sh $<TARGET_FILE:myrel> $<TARGET_FILE:myrel_xfile_check>
    ${CMAKE_CURRENT_BINARY_DIR}/xfile-export)

# The sample that sample.cmake writes (fixture "sample").
set(SAMPLE "${CMAKE_CURRENT_BINARY_DIR}/cli-sample/first")
function(myrel_export_sample_case name)
  myrel_cli_case(${name} ${ARGN})
  set_tests_properties(cli.${name} PROPERTIES FIXTURES_REQUIRED "sample;myrel_models")
endfunction()
set(SAMPLE_GRAPHICS ${SAMPLE}/graphics.big --bank MBANK_ALLMESHES)
myrel_export_sample_case(model_export_wolf EXIT 0
  STDOUT "^exported LOD 0 of entry 'MESH_WOLF' \\(ID 2\\): 9 frames, 1 mesh\nanimation: entry 'ANIM_WOLF_WALK' \\(ID 4\\), object \"walk\" of 2 bones, posed at 0.25 s\nwrote [^\n]*wolf.x\nwrote [^\n]*/4.dds\n$"
  ARGS model export ${SAMPLE_GRAPHICS} --symbol MESH_WOLF --textures ${SAMPLE}/textures.big --anim-symbol ANIM_WOLF_WALK
    --time 0.25 -o ${MODEL_OUT}/wolf.x)
myrel_export_sample_case(model_export_both_animation_options EXIT 2 STDERR "^myrel: give --anim-id or --anim-symbol, not both\n"
  ARGS model export ${SAMPLE_GRAPHICS} --id 2 --anim-id 4 --anim-symbol ANIM_WOLF_WALK -o ${MODEL_OUT}/never.x)
myrel_export_sample_case(model_export_no_such_animation EXIT 1 STDERR "^myrel: bank MBANK_ALLMESHES of [^\n]*graphics.big has no entry with ID 99\n$"
  ARGS model export ${SAMPLE_GRAPHICS} --id 2 --anim-id 99 -o ${MODEL_OUT}/never.x)
# A skinned model with a sub-mesh whose vertex format has no bone data cannot be exported.
myrel_model_case(model_export_unknown_vertex_format EXIT 1 STDERR "^myrel: Sorry, just had an aneurysm: Unknown vertex format.\n$"
  ARGS model export ${HERO} -o ${MODEL_OUT}/hero.x)

# myrel model import. Every sample model exported and imported back gives its bones (as the root
# bone rule numbers them), helpers and sub-meshes.
add_executable(myrel_xfile_round_trip ${CMAKE_CURRENT_LIST_DIR}/../XFileRoundTrip.cpp)
target_link_libraries(myrel_xfile_round_trip PRIVATE MyrelContentManagement)
myrel_set_warnings(myrel_xfile_round_trip)
add_test(NAME cli.model_import_gives_back_what_export_wrote
  COMMAND myrel_xfile_round_trip ${SAMPLE}/graphics.big ${CMAKE_CURRENT_BINARY_DIR}/xfile-round-trip)
set_tests_properties(cli.model_import_gives_back_what_export_wrote PROPERTIES FIXTURES_REQUIRED sample)
# Third-party .X files beside the repository: each is read and imported, or refused cleanly.
add_test(NAME cli.model_import_third_party_files
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/../XFileTestData.sh $<TARGET_FILE:myrel> ${SAMPLE} ${MYREL_XFILE_TESTDATA}
    ${CMAKE_CURRENT_BINARY_DIR}/xfile-testdata)
set_tests_properties(cli.model_import_third_party_files PROPERTIES FIXTURES_REQUIRED sample SKIP_RETURN_CODE 77)
myrel_export_sample_case(model_import_needs_a_file EXIT 2 STDERR "^myrel: XFILE is required"
  ARGS model import ${SAMPLE_GRAPHICS} --symbol MESH_WOLF -o ${MODEL_OUT}/never.big)
myrel_export_sample_case(model_import_not_an_x_file EXIT 1
  STDERR "^myrel: Exception during X-File parsing. [^\n]*textures.big: offset 0: not a DirectX .X file \\(no \"xof \"\\)\n$"
  ARGS model import ${SAMPLE_GRAPHICS} --symbol MESH_WOLF ${SAMPLE}/textures.big -o ${MODEL_OUT}/never.big)
myrel_export_sample_case(model_import_no_such_lod EXIT 1 STDERR "^myrel: no LOD 5 \\(the model has 1\\)\n$"
  ARGS model import ${SAMPLE_GRAPHICS} --symbol MESH_WOLF --lod 5 ${SAMPLE}/textures.big -o ${MODEL_OUT}/never.big)
myrel_export_sample_case(model_xinfo_missing_file EXIT 1 STDERR "^myrel: [^\n]*missing.x"
  ARGS model xinfo ${MODEL_OUT}/missing.x)
