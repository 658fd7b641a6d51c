# myrel sample: the installation is the same on two runs, and each of its files opens with the
# verb that reads it.
set(sample_work "${CMAKE_CURRENT_BINARY_DIR}/cli-sample")
set(S "${sample_work}/first")

myrel_cli_case(sample_first EXIT 0 STDOUT "^textures.big  .*\nREADME.txt  this file\nwrote 13 files in " ARGS sample ${S})
myrel_cli_case(sample_second EXIT 0 ARGS sample ${sample_work}/second)
set_tests_properties(cli.sample_first PROPERTIES FIXTURES_SETUP sample)
set_tests_properties(cli.sample_second PROPERTIES FIXTURES_SETUP sample_second)
add_test(NAME cli.sample_identical_on_two_runs
  COMMAND ${CMAKE_COMMAND} -DFIRST=${S} -DSECOND=${sample_work}/second
    -P ${CMAKE_CURRENT_SOURCE_DIR}/tests/SameFolders.cmake)
set_tests_properties(cli.sample_identical_on_two_runs PROPERTIES FIXTURES_REQUIRED "sample;sample_second")

myrel_cli_case(sample_scale_zero EXIT 2 STDERR "^myrel: --scale: '0' is not a number from 1 to 8192\n" ARGS sample ${sample_work}/zero --scale 0)
myrel_cli_case(sample_needs_dir EXIT 2 STDERR "--output is required \\(or give it as DIR\\)" ARGS sample)

function(myrel_sample_case name)
  myrel_cli_case(${name} ${ARGN})
  set_tests_properties(cli.${name} PROPERTIES FIXTURES_REQUIRED sample)
endfunction()

myrel_sample_case(sample_textures_info EXIT 0
  STDOUT "bank 0 \"GBANK_GUI_PC\": ID 1, block size 4, 2 entries\n.*\nbank 1 \"GBANK_MAIN_PC\": ID 2, block size 4, 7 entries\n.*TEX_GRADIENT"
  ARGS big info ${S}/textures.big)
# One texture of each kind: DXT1 packed, DXT3 with alpha, two DXT3 frames stored unpacked.
myrel_sample_case(sample_texture_gradient EXIT 0 STDOUT "^TEX_GRADIENT .ID 1.: 64 x 32, DXT1 .*1 frame of 64 x 32"
  ARGS texture info ${S}/textures.big --bank GBANK_MAIN_PC --symbol TEX_GRADIENT)
myrel_sample_case(sample_texture_orb EXIT 0 STDOUT "^TEX_ORB .ID 4.: 32 x 32, DXT3 "
  ARGS texture info ${S}/textures.big --bank GBANK_MAIN_PC --symbol TEX_ORB)
myrel_sample_case(sample_texture_two_frames EXIT 0 STDOUT "^TEX_FLAG_ANIMATED .ID 5.: 16 x 16, DXT3 .*2 frames of 16 x 16"
  ARGS texture info ${S}/textures.big --bank GBANK_MAIN_PC --symbol TEX_FLAG_ANIMATED)
myrel_sample_case(sample_texture_gui EXIT 0 STDOUT "^GUI_CURSOR .ID 102.: 16 x 16, DXT3 "
  ARGS texture info ${S}/textures.big --bank GBANK_GUI_PC --symbol GUI_CURSOR)

myrel_sample_case(sample_text_info EXIT 0 STDOUT "bank 0 \"TEXT_ENGLISH_MAIN\": ID 1, block size 4, 26 entries\n"
  ARGS big info ${S}/text.big)
# Every entry reads as a text or a group; the Windows-1252 letters come back as UTF-8.
myrel_sample_case(sample_text_list EXIT 0
  STDOUT "TEXT_ENGLISH_MAIN: 24 texts, 2 groups\n.*Zoë .*café.*€12 — a bargain"
  ARGS text list ${S}/text.big --bank TEXT_ENGLISH_MAIN)
myrel_sample_case(sample_text_group EXIT 0 STDOUT "1, 3, 5, 7, 9"
  ARGS text show ${S}/text.big --bank TEXT_ENGLISH_MAIN --symbol GROUP_GREETINGS)
myrel_sample_case(sample_text_with_line_break EXIT 0 STDOUT "The gate opens at dawn.\nCome back then."
  ARGS text show ${S}/text.big --bank TEXT_ENGLISH_MAIN --symbol TXT_LINE_0002)

myrel_sample_case(sample_shaders_info EXIT 0 STDOUT "bank 0 \"SHADERS\": ID 1, block size 4, 3 entries\n"
  ARGS big info ${S}/shaders.big)
myrel_sample_case(sample_vertex_shader EXIT 0 STDOUT "^    vs_2_0\n    dcl_position v0\n    m4x4 oPos, v0, c0\n    mov oT0.xy, v1\n$"
  ARGS shader disasm ${S}/shaders.big --symbol SH_VS_TRANSFORM)
myrel_sample_case(sample_pixel_shader EXIT 0 STDOUT "^    ps_2_0\n.*    texld r0, t0, s0\n"
  ARGS shader disasm ${S}/shaders.big --symbol SH_PS_DIFFUSE)
myrel_sample_case(sample_shader_info EXIT 0
  STDOUT "^{\n  \"tag\": \"Pass-through\",\n  \"kind\": \"vertex\",\n  \"version\": \"1.1\",\n  \"length\": 20,\n  \"instructions\": 1\n}\n$"
  ARGS shader info ${S}/shaders.big --symbol SH_VS_PASS --json)

myrel_sample_case(sample_graphics_info EXIT 0 STDOUT "bank 0 \"MBANK_ALLMESHES\": ID 1, block size 4, 6 entries\n.*MESH_HOUSE\n.*MESH_WOLF\n.*MESH_GROUND\n.*ANIM_WOLF_WALK\n.*ANIM_WOLF_IDLE\n.*ANIM_WOLF_HOWL\n"
  ARGS big info ${S}/graphics.big)
# The ground: a grid of 8 x 8 quads in one packed sub-mesh, 4 x 4 in the far level; its heights
# lie on gentle hills and its normals lean away from them.
myrel_sample_case(sample_ground_info EXIT 0
  STDOUT "MESH_GROUND' \\(ID 3\\): 2 LODs.*\ntexture IDs: 6\n.*LOD 0 \"ground\".*bounds \\(-1, -1, 0\\) to \\(1, 1, 0.25\\).*Vertex_12_4 \\(stride 12, code 4\\), 81 vertices, 128 faces.*LOD 1 \"ground\".*25 vertices, 32 faces"
  ARGS model info ${S}/graphics.big --bank MBANK_ALLMESHES --symbol MESH_GROUND)
myrel_sample_case(sample_ground_mesh EXIT 0
  STDOUT "\n  0: \\(-1, -1, 0\\) \\(-0.10[0-9]*, -0.10[0-9]*, 0.98[0-9]*\\) \\(0, 0\\)\n"
  ARGS model mesh ${S}/graphics.big --bank MBANK_ALLMESHES --symbol MESH_GROUND)
myrel_sample_case(sample_model_info EXIT 0
  STDOUT "MESH_HOUSE' \\(ID 1\\): 2 LODs.*\ntexture IDs: 2, 3\n.*LOD 0 \"house\".*hp_door.*hd_chimney.*ID 1 \"walls\": base 2.*ID 2 \"roof\": base 3.*sub-meshes: 2\n.*LOD 1 \"house\".*sub-meshes: 1\n"
  ARGS model info ${S}/graphics.big --bank MBANK_ALLMESHES --symbol MESH_HOUSE)
myrel_sample_case(sample_model_mesh EXIT 0 STDOUT "^LOD 0 sub-mesh 1: material 2, Vertex_36_4, 4 vertices, 2 triangles\n"
  ARGS model mesh ${S}/graphics.big --bank MBANK_ALLMESHES --symbol MESH_HOUSE --submesh 1)

myrel_sample_case(sample_level_wad_info EXIT 0
  STDOUT "BBB archive, .* 1 bank\n\nbank 0: block size 4, reserved 0, 3 entries\n.*LEVEL_HEIGHTS\n.*LEVEL_CREATURES\n.*LEVEL_WEAPONS\n$"
  ARGS bbb info ${S}/level.wad)
myrel_sample_case(sample_level_stb_info EXIT 0
  STDOUT "BBB archive, .* 2 banks\n\nbank 0: block size 2048, reserved 0, 2 entries\n.* 2048  LEVEL_CREATURES\n.* 4096  LEVEL_WEAPONS\n\nbank 1: block size 2048, reserved 0, 0 entries\n"
  ARGS bbb info ${S}/level.stb)
# The skinned model: a chain of three bones, and weights that reach the bones through the palette.
myrel_sample_case(sample_skinned_model_info EXIT 0
  STDOUT "MESH_WOLF' \\(ID 2\\): 1 LOD.*\ntexture IDs: 4\n.*skinned.*bones: 3\n +0: root, parent -1, 1 child\n +1: root_bone, parent 0, 1 child\n +2: head, parent 1, 0 children\n.*hp_mouth.*: bone 2,.*Vertex_28_20 .*skinned list: start 0, 12 primitives, max influences 2, palette 1 2\n"
  ARGS model info ${S}/graphics.big --bank MBANK_ALLMESHES --symbol MESH_WOLF)
myrel_sample_case(sample_skinned_model_mesh EXIT 0
  STDOUT "\n  0: \\(1, -1, -1\\) \\(1, 0, 0\\) \\(0, 0\\) 1:255 2:0 1:0 1:0\n  1: \\(1, 1, -1\\) \\(1, 0, 0\\) [^\n]* 1:64 2:191 1:0 1:0\n"
  ARGS model mesh ${S}/graphics.big --bank MBANK_ALLMESHES --symbol MESH_WOLF)

set(D --names ${S}/names.bin --defs ${S}/definitions.xml)
set(L --textures ${S}/textures.big --text ${S}/text.big --graphics ${S}/graphics.big --script ${S}/script.bin
  --frontend-bin ${S}/frontend.bin)
myrel_sample_case(sample_names_info EXIT 0 STDOUT "^[^\n]*names.bin: 24 names, .*  CWolfDef\n.*  WEAPON\n.*  CREATURE\n"
  ARGS names info ${S}/names.bin)
myrel_sample_case(sample_definitions EXIT 0 STDOUT "definitions.xml: 6 controls, 5 definition types\n"
  ARGS gamebin definitions ${S}/definitions.xml)
# database, format, records, the last record
set(databases
  "game|PC|13|WOLF_005"
  "game_xbox|XBox|13|WOLF_005"
  "script|PC|2|SCRIPT_WOLF_002"
  "frontend|PC|3|SCREEN_LOAD")
foreach(row IN LISTS databases)
  string(REPLACE "|" ";" row "${row}")
  list(GET row 0 db)
  list(GET row 1 format)
  list(GET row 2 count)
  list(GET row 3 last)
  myrel_sample_case(sample_${db}_info EXIT 0 STDOUT "${db}.bin: ${format} database, ${count} records, .*  ${last}\n$"
    ARGS gamebin info ${S}/${db}.bin --names ${S}/names.bin)
  # Every record decodes, and no link reads "(Error Finding Entry)": each link to a record, a
  # name, a model, a texture or a text finds it.
  myrel_sample_case(sample_${db}_dump EXIT 0
    STDOUT "\n${count} records: ${count} decoded, 0 failed, 0 without a definition type\n$"
    ARGS gamebin dump ${S}/${db}.bin ${D} ${L})
  myrel_sample_case(sample_${db}_links_found EXIT 0
    STDOUT "^[^(]*(\\([^E][^(]*|\\(Error [^F][^(]*|\\(Archive not Open\\)[^(]*)*$"
    ARGS gamebin dump ${S}/${db}.bin ${D} ${L})
endforeach()
myrel_sample_case(sample_record_links EXIT 0
  STDOUT "Links to \\(ModelID\\) : MESH_WOLF\n +\\(int\\)Weapon: 1 +\\[285212672.Weapon\\]\n +Links to \\(GameBINEntryID\\) : WPN_BLADE_002\n.*Element 1\n +\\(int\\)Texture: 2 +\\[285212672.Layers.1.Texture\\]\n +Links to \\(MainTextureID\\) : TEX_CHECKER\n.*Links to \\(TextID\\) : TXT_LINE_0009\n"
  ARGS gamebin show ${S}/game_xbox.bin ${D} ${L} --record WOLF_005)
myrel_sample_case(sample_script_and_screen_links EXIT 0
  STDOUT "OnSight: 1 +\\[285212672.OnSight\\]\n +Links to \\(ScriptBINEntryID\\) : SCRIPT_WOLF_002\n"
  ARGS gamebin show ${S}/game.bin ${D} ${L} --record WOLF_002)
myrel_sample_case(sample_screen_links EXIT 0
  STDOUT "Background: 101 +\\[1711276032.Background\\]\n +Links to \\(GUITextureID\\) : GUI_BUTTON\n +\\(int\\)Next: 0 +\\[1711276032.Next\\]\n +Links to \\(FrontEndBINEntryID\\) : SCREEN_MAIN\n"
  ARGS gamebin show ${S}/frontend.bin ${D} ${L} --record SCREEN_LOAD)
myrel_sample_case(sample_cdef_listing EXIT 0 STDOUT "CDefName: [0-9]+ +\\[.CDefs.0.CDefName\\]\n +Links to \\(NamesBINEnum\\) : CWolfDef\n"
  ARGS gamebin show ${S}/game.bin ${D} --record WOLF_001)

# Written again unchanged, every archive and database comes out with the same bytes.
set(repacked "${sample_work}/repacked")
file(MAKE_DIRECTORY "${repacked}")
function(myrel_sample_repack name)
  cmake_parse_arguments(RP "" "" "ARGS;SAME" ${ARGN})
  myrel_sample_case(sample_repack_${name} EXIT 0 ARGS ${RP_ARGS})
  set_tests_properties(cli.sample_repack_${name} PROPERTIES FIXTURES_SETUP sample_repack_${name})
  set(pairs ${RP_SAME})
  while(pairs)
    list(POP_FRONT pairs original copy)
    get_filename_component(copy_name "${copy}" NAME)
    add_test(NAME cli.sample_repack_${name}_same_${copy_name} COMMAND ${CMAKE_COMMAND} -E compare_files ${original} ${copy})
    set_tests_properties(cli.sample_repack_${name}_same_${copy_name} PROPERTIES FIXTURES_REQUIRED "sample;sample_repack_${name}")
  endwhile()
endfunction()
foreach(big IN ITEMS textures text graphics shaders)
  myrel_sample_repack(${big} ARGS big repack ${S}/${big}.big ${repacked}/${big}.big SAME ${S}/${big}.big ${repacked}/${big}.big)
endforeach()
foreach(bbb IN ITEMS level.wad level.stb)
  myrel_sample_repack(${bbb} ARGS bbb repack ${S}/${bbb} ${repacked}/${bbb} SAME ${S}/${bbb} ${repacked}/${bbb})
endforeach()
foreach(db IN ITEMS game game_xbox script frontend)
  myrel_sample_repack(${db} ARGS gamebin repack ${S}/${db}.bin --names ${S}/names.bin -o ${repacked}/${db}.bin
    --names-out ${repacked}/names-of-${db}.bin
    SAME ${S}/${db}.bin ${repacked}/${db}.bin ${S}/names.bin ${repacked}/names-of-${db}.bin)
endforeach()

# --scale multiplies the counts of entries and rounds the factor of texture sides up to a power
# of two.
myrel_cli_case(sample_scaled EXIT 0 ARGS sample ${sample_work}/scaled --scale 3)
set_tests_properties(cli.sample_scaled PROPERTIES FIXTURES_SETUP sample_scaled)
myrel_cli_case(sample_scaled_texture EXIT 0 STDOUT "^TEX_GRADIENT .ID 1.: 256 x 128, DXT1 "
  ARGS texture info ${sample_work}/scaled/textures.big --bank GBANK_MAIN_PC --symbol TEX_GRADIENT)
myrel_cli_case(sample_scaled_texts EXIT 0 STDOUT "TEXT_ENGLISH_MAIN: 72 texts, 2 groups\n"
  ARGS text list ${sample_work}/scaled/text.big --bank TEXT_ENGLISH_MAIN)
# The ground's grid grows with the same factor: 32 quads a side, one tile of 33 x 33 vertices.
myrel_cli_case(sample_scaled_ground EXIT 0
  STDOUT "LOD 0 \"ground\".*sub-meshes: 1\n +0: material 1, Vertex_12_4 \\(stride 12, code 4\\), 1089 vertices, 2048 faces.*LOD 1 \"ground\".*289 vertices, 512 faces"
  ARGS model info ${sample_work}/scaled/graphics.big --bank MBANK_ALLMESHES --symbol MESH_GROUND)
set_tests_properties(cli.sample_scaled_texture cli.sample_scaled_texts cli.sample_scaled_ground
  PROPERTIES FIXTURES_REQUIRED sample_scaled)

# At 16 the ground reaches its largest grid, 128 quads a side in 16 tiles; every record still
# decodes with every link found, and the archives still repack to the same bytes.
set(large "${sample_work}/large")
myrel_cli_case(sample_large EXIT 0 ARGS sample ${large} --scale 16)
set_tests_properties(cli.sample_large PROPERTIES FIXTURES_SETUP sample_large)
function(myrel_large_case name)
  myrel_cli_case(${name} ${ARGN})
  set_tests_properties(cli.${name} PROPERTIES FIXTURES_REQUIRED sample_large)
endfunction()
myrel_large_case(sample_large_ground EXIT 0
  STDOUT "LOD 0 \"ground\".*sub-meshes: 16\n.* 15: material 1, Vertex_12_4 \\(stride 12, code 4\\), 1089 vertices.*LOD 1 \"ground\".*sub-meshes: 4\n"
  ARGS model info ${large}/graphics.big --bank MBANK_ALLMESHES --symbol MESH_GROUND)
myrel_large_case(sample_large_dump EXIT 0 STDOUT "\n208 records: 208 decoded, 0 failed, 0 without a definition type\n$"
  ARGS gamebin dump ${large}/game.bin --names ${large}/names.bin --defs ${large}/definitions.xml
    --textures ${large}/textures.big --text ${large}/text.big --graphics ${large}/graphics.big
    --script ${large}/script.bin --frontend-bin ${large}/frontend.bin)
myrel_large_case(sample_large_links_found EXIT 0
  STDOUT "^[^(]*(\\([^E][^(]*|\\(Error [^F][^(]*|\\(Archive not Open\\)[^(]*)*$"
  ARGS gamebin dump ${large}/game_xbox.bin --names ${large}/names.bin --defs ${large}/definitions.xml
    --textures ${large}/textures.big --text ${large}/text.big --graphics ${large}/graphics.big
    --script ${large}/script.bin --frontend-bin ${large}/frontend.bin)
foreach(big IN ITEMS textures graphics)
  myrel_large_case(sample_large_repack_${big} EXIT 0 ARGS big repack ${large}/${big}.big ${large}/${big}-repacked.big)
  set_tests_properties(cli.sample_large_repack_${big} PROPERTIES FIXTURES_SETUP sample_large_repack_${big})
  add_test(NAME cli.sample_large_repack_${big}_same
    COMMAND ${CMAKE_COMMAND} -E compare_files ${large}/${big}.big ${large}/${big}-repacked.big)
  set_tests_properties(cli.sample_large_repack_${big}_same
    PROPERTIES FIXTURES_REQUIRED "sample_large;sample_large_repack_${big}")
endforeach()

# Round trips over the sample: what goes out and comes back in unchanged gives the same bytes.
# Each step requires the fixture REQUIRES and sets up SETUP, so the steps of a trip run in order.
set(O "${sample_work}/out")
add_test(NAME cli.sample_out COMMAND ${CMAKE_COMMAND} -DDIR=${O} -P ${CMAKE_CURRENT_SOURCE_DIR}/tests/FreshFolder.cmake)
set_tests_properties(cli.sample_out PROPERTIES FIXTURES_SETUP sample_out)
function(myrel_sample_step name)
  cmake_parse_arguments(STEP "" "REQUIRES;SETUP" "" ${ARGN})
  myrel_cli_case(${name} ${STEP_UNPARSED_ARGUMENTS})
  set_tests_properties(cli.${name} PROPERTIES FIXTURES_REQUIRED "sample;sample_out;${STEP_REQUIRES}")
  if(STEP_SETUP)
    set_tests_properties(cli.${name} PROPERTIES FIXTURES_SETUP ${STEP_SETUP})
  endif()
endfunction()
function(myrel_sample_same name required first second)
  add_test(NAME cli.${name} COMMAND ${CMAKE_COMMAND} -E compare_files "${first}" "${second}")
  set_tests_properties(cli.${name} PROPERTIES FIXTURES_REQUIRED "sample;${required}")
endfunction()

myrel_sample_step(sample_text_export SETUP sample_texts_out EXIT 0 ARGS text export ${S}/text.big ${O}/texts.json)
myrel_sample_step(sample_text_import REQUIRES sample_texts_out SETUP sample_texts_in EXIT 0
  STDOUT "0 of 26 entries changed" ARGS text import ${S}/text.big ${O}/texts.json -o ${O}/text.big)
myrel_sample_same(sample_text_round_trip sample_texts_in ${S}/text.big ${O}/text.big)

myrel_sample_step(sample_gamebin_extract SETUP sample_records_out EXIT 0 STDOUT "extracted 13 records"
  ARGS gamebin extract ${S}/game.bin --names ${S}/names.bin ${O}/records)
myrel_sample_step(sample_gamebin_pack REQUIRES sample_records_out SETUP sample_records_in EXIT 0 STDOUT "\\(0 added\\)"
  ARGS gamebin pack ${O}/records -o ${O}/game.bin --names-out ${O}/names.bin)
myrel_sample_same(sample_gamebin_round_trip sample_records_in ${S}/game.bin ${O}/game.bin)
myrel_sample_same(sample_names_round_trip sample_records_in ${S}/names.bin ${O}/names.bin)

myrel_sample_step(sample_model_recompile SETUP sample_model_in EXIT 0 STDOUT "MESH_WOLF"
  ARGS model recompile ${S}/graphics.big --bank MBANK_ALLMESHES --symbol MESH_WOLF -o ${O}/graphics.big)
myrel_sample_same(sample_model_round_trip sample_model_in ${S}/graphics.big ${O}/graphics.big)

myrel_sample_step(sample_bbb_extract SETUP sample_wad_out EXIT 0 ARGS bbb extract ${S}/level.wad ${O}/wad)
myrel_sample_step(sample_bbb_pack REQUIRES sample_wad_out SETUP sample_wad_in EXIT 0
  ARGS bbb pack ${O}/wad ${O}/level.wad)
myrel_sample_same(sample_bbb_round_trip sample_wad_in ${S}/level.wad ${O}/level.wad)

# Files that show the pixels of their textures leave them as they are: the trip gives the same bytes.
myrel_sample_step(sample_texture_export_all SETUP sample_textures_out EXIT 0 STDOUT "exported 9 textures of 2 banks"
  ARGS texture export-all ${S}/textures.big ${O}/textures)
myrel_sample_step(sample_texture_import_all REQUIRES sample_textures_out SETUP sample_textures_in EXIT 0
  STDOUT "^replaced 0 textures \\(9 unchanged, 0 without files in "
  ARGS texture import-all ${S}/textures.big ${O}/textures -o ${O}/textures.big)
myrel_sample_same(sample_texture_round_trip sample_textures_in ${S}/textures.big ${O}/textures.big)
myrel_sample_step(sample_texture_reimported REQUIRES sample_textures_in EXIT 0
  STDOUT "^TEX_FLAG_ANIMATED .ID 5.: 16 x 16, DXT3 .*2 frames of 16 x 16"
  ARGS texture info ${O}/textures.big --bank GBANK_MAIN_PC --symbol TEX_FLAG_ANIMATED)

# One file changed (the flag's first frame shows the cursor now): only its texture is replaced.
add_test(NAME cli.sample_texture_edit COMMAND sh -c "set -e; rm -rf '${O}/textures-edited'; \
cp -r '${O}/textures' '${O}/textures-edited'; cd '${O}/textures-edited'; \
cp 0-GBANK_GUI_PC/102-GUI_CURSOR.png 1-GBANK_MAIN_PC/5-TEX_FLAG_ANIMATED.png")
set_tests_properties(cli.sample_texture_edit PROPERTIES FIXTURES_REQUIRED "sample;sample_textures_out"
  FIXTURES_SETUP sample_textures_edited)
myrel_sample_step(sample_texture_import_edited REQUIRES sample_textures_edited EXIT 0
  STDOUT "\"changed\": \\[\n +{\n +\"bank\": \"GBANK_MAIN_PC\",\n +\"bankIndex\": 1,\n +\"id\": 5,\n +\"symbol\": \"TEX_FLAG_ANIMATED\",\n +\"action\": \"replaced\"\n +}\n +\\],\n.*\"unchanged\": 8,\n +\"withoutFiles\": 0\n"
  ARGS texture import-all ${S}/textures.big ${O}/textures-edited -o ${O}/textures-edited.big --json)

# Any number of threads gives the same files and the same archive. JPG files never show the
# pixels exactly, so every texture is encoded again on the way in, keeping sizes, formats and frames.
foreach(threads 1 8)
  myrel_sample_step(sample_texture_export_all_threads_${threads} SETUP sample_textures_out_${threads} EXIT 0
    STDOUT "exported 9 textures of 2 banks" ARGS texture export-all ${S}/textures.big ${O}/textures-${threads} --threads ${threads})
  myrel_sample_step(sample_texture_export_jpg_threads_${threads} SETUP sample_textures_jpg_${threads} EXIT 0
    ARGS texture export-all ${S}/textures.big ${O}/textures-jpg-${threads} --format jpg --threads ${threads})
  myrel_sample_step(sample_texture_import_jpg_threads_${threads} REQUIRES sample_textures_jpg_8
    SETUP sample_textures_jpg_in_${threads} EXIT 0 STDOUT "^replaced 9 textures \\(0 unchanged, "
    ARGS texture import-all ${S}/textures.big ${O}/textures-jpg-8 -o ${O}/textures-jpg-${threads}.big --threads ${threads})
endforeach()
foreach(pair "textures-1|textures-8|sample_textures_out_1;sample_textures_out_8"
             "textures|textures-8|sample_textures_out;sample_textures_out_8"
             "textures-jpg-1|textures-jpg-8|sample_textures_jpg_1;sample_textures_jpg_8")
  string(REPLACE "|" ";" parts "${pair}")
  list(POP_FRONT parts first second)
  add_test(NAME cli.sample_texture_same_${first}_${second}
    COMMAND ${CMAKE_COMMAND} -DFIRST=${O}/${first} -DSECOND=${O}/${second} -P ${CMAKE_CURRENT_SOURCE_DIR}/tests/SameFolders.cmake)
  set_tests_properties(cli.sample_texture_same_${first}_${second} PROPERTIES FIXTURES_REQUIRED "sample;${parts}")
endforeach()
myrel_sample_same(sample_texture_import_jpg_threads "sample_textures_jpg_in_1;sample_textures_jpg_in_8"
  ${O}/textures-jpg-1.big ${O}/textures-jpg-8.big)
myrel_sample_step(sample_texture_reimported_jpg REQUIRES sample_textures_jpg_in_8 EXIT 0
  STDOUT "^TEX_FLAG_ANIMATED .ID 5.: 16 x 16, DXT3 .*2 frames of 16 x 16"
  ARGS texture info ${O}/textures-jpg-8.big --bank GBANK_MAIN_PC --symbol TEX_FLAG_ANIMATED)

myrel_sample_case(sample_names_find EXIT 0 STDOUT "WOLF_001" ARGS names find ${S}/names.bin --name WOLF_001)

# The everyday edits on the sample's files.
file(WRITE "${CMAKE_CURRENT_BINARY_DIR}/cli-sample-data.bin" "hello")
set(D "${CMAKE_CURRENT_BINARY_DIR}/cli-sample-data.bin")
myrel_sample_step(sample_big_add EXIT 0 STDOUT "added entry ID 27 \"NEW_ENTRY\""
  ARGS big add ${S}/text.big --bank TEXT_ENGLISH_MAIN --symbol NEW_ENTRY --type 1 ${D} -o ${O}/text-added.big)
myrel_sample_step(sample_big_replace EXIT 0 STDOUT "replaced the data of entry ID 3 \"SH_PS_DIFFUSE\" \\(5 B\\)"
  ARGS big replace ${S}/shaders.big --bank 0 --symbol SH_PS_DIFFUSE ${D} -o ${O}/shaders-replaced.big)
myrel_sample_step(sample_model_set_material EXIT 0 STDOUT "texture IDs now 4, 3, 2"
  ARGS model set-material ${S}/graphics.big --bank MBANK_ALLMESHES --symbol MESH_HOUSE --lod 0 --material 0 baseTexture=4
       -o ${O}/graphics-retextured.big)
myrel_sample_step(sample_names_add EXIT 0 STDOUT "added +offset +429 .*NEW_NAME\nwrote .*: 25 names"
  ARGS names add ${S}/names.bin NEW_NAME -o ${O}/names-added.bin)

# The verbs the tour above does not reach yet, each on the sample's own files.
myrel_sample_step(sample_big_extract SETUP sample_text_entries_out EXIT 0 STDOUT "extracted 26 entries of 1 bank"
  ARGS big extract ${S}/text.big ${O}/text-entries)
myrel_sample_step(sample_big_pack REQUIRES sample_text_entries_out SETUP sample_text_entries_in EXIT 0
  ARGS big pack ${O}/text-entries ${O}/text-packed.big)
myrel_sample_same(sample_big_round_trip sample_text_entries_in ${S}/text.big ${O}/text-packed.big)

myrel_sample_step(sample_bbb_add SETUP sample_wad_added EXIT 0 STDOUT "added entry ID 4 \"LEVEL_NOTES\""
  ARGS bbb add ${S}/level.wad --bank 0 --symbol LEVEL_NOTES --type 3 ${D} -o ${O}/level-added.wad)
myrel_sample_step(sample_bbb_added REQUIRES sample_wad_added EXIT 0 STDOUT "4 entries\n.*LEVEL_WEAPONS\n.* 5 B .*LEVEL_NOTES\n$"
  ARGS bbb info ${O}/level-added.wad)
myrel_sample_step(sample_bbb_replace SETUP sample_stb_replaced EXIT 0 STDOUT "replaced the data of entry ID 1 \"LEVEL_CREATURES\" \\(5 B\\)"
  ARGS bbb replace ${S}/level.stb --bank 0 --symbol LEVEL_CREATURES ${D} -o ${O}/level-replaced.stb)
myrel_sample_step(sample_bbb_replaced REQUIRES sample_stb_replaced EXIT 0 STDOUT " 5 B +2048  LEVEL_CREATURES\n.* 4096  LEVEL_WEAPONS\n"
  ARGS bbb info ${O}/level-replaced.stb)

# An edit of the XBox database: the member changes, its neighbours and the other records do not.
myrel_sample_step(sample_xbox_set SETUP sample_xbox_edited EXIT 0 STDOUT "set 285212672.Speed = 2.75 \\(was 1\\)\n"
  ARGS gamebin set ${S}/game_xbox.bin --record WOLF_001 285212672.Speed=2.75
    --names ${S}/names.bin --defs ${S}/definitions.xml -o ${O}/game_xbox.bin
    --names-out ${O}/names-of-xbox.bin)
myrel_sample_step(sample_xbox_edited REQUIRES sample_xbox_edited EXIT 0
  STDOUT "\\(int\\)Health: 50 +\\[285212672.Health\\]\n +\\(float\\)Speed: 2.75 +\\[285212672.Speed\\]\n +\\(uint\\)Model: 2 +\\[285212672.Model\\]\n"
  ARGS gamebin show ${O}/game_xbox.bin --names ${O}/names-of-xbox.bin --defs ${S}/definitions.xml --record WOLF_001)
myrel_sample_step(sample_xbox_others_unchanged REQUIRES sample_xbox_edited EXIT 0
  STDOUT "\n13 records: 13 decoded, 0 failed, 0 without a definition type\n$"
  ARGS gamebin dump ${O}/game_xbox.bin --names ${O}/names-of-xbox.bin --defs ${S}/definitions.xml)

# The control named by its ID in decimal, in hexadecimal after 0x or by its name: the same bytes.
foreach(form IN ITEMS "decimal|285212672" "hexadecimal|0x11000000" "name|CreatureBody")
  string(REPLACE "|" ";" form "${form}")
  list(GET form 0 how)
  list(GET form 1 control)
  myrel_sample_step(sample_set_by_${how} SETUP sample_set_by_${how} EXIT 0 STDOUT "^set ${control}.Health = 77 \\(was 50\\)\n"
    ARGS gamebin set ${S}/game.bin --names ${S}/names.bin --defs ${S}/definitions.xml --record WOLF_001
      ${control}.Health=77 -o ${O}/health-by-${how}.bin --names-out ${O}/names-by-${how}.bin)
endforeach()
myrel_sample_same(sample_set_by_hexadecimal_same "sample_set_by_decimal;sample_set_by_hexadecimal"
  ${O}/health-by-decimal.bin ${O}/health-by-hexadecimal.bin)
myrel_sample_same(sample_set_by_name_same "sample_set_by_decimal;sample_set_by_name"
  ${O}/health-by-decimal.bin ${O}/health-by-name.bin)

# A texture out to PNG and back in its place keeps its size and format.
myrel_sample_step(sample_texture_export SETUP sample_orb_out EXIT 0 STDOUT "\\(32 x 32\\)"
  ARGS texture export ${S}/textures.big --bank GBANK_MAIN_PC --symbol TEX_ORB ${O}/orb.png)
myrel_sample_step(sample_texture_import REQUIRES sample_orb_out SETUP sample_orb_in EXIT 0
  ARGS texture import ${S}/textures.big --bank GBANK_MAIN_PC --symbol TEX_ORB ${O}/orb.png -o ${O}/textures-orb.big)
myrel_sample_step(sample_texture_imported REQUIRES sample_orb_in EXIT 0 STDOUT "^TEX_ORB .ID 4.: 32 x 32, DXT3 .*1 frame of 32 x 32"
  ARGS texture info ${O}/textures-orb.big --bank GBANK_MAIN_PC --symbol TEX_ORB)

myrel_sample_step(sample_text_set SETUP sample_text_edited EXIT 0
  ARGS text set ${S}/text.big --symbol TXT_LINE_0005 --speaker "Zoë the baker" -o ${O}/text-edited.big)
myrel_sample_step(sample_text_edited REQUIRES sample_text_edited EXIT 0
  STDOUT "speaker: +Zoë the baker\n.*content:\nHave you seen my brother in the café\\?\n"
  ARGS text show ${O}/text-edited.big --symbol TXT_LINE_0005)

# The key of the CDef name in the sample's records is the name CRC of its text.
myrel_cli_case(sample_cdef_name_crc EXIT 0 STDOUT "^0x3185E3B8  CWolfDef\n$" ARGS crc CWolfDef)
myrel_sample_case(sample_cdef_name_key EXIT 0 STDOUT "CDefName: 830858168 +\\[.CDefs.0.CDefName\\]\n +Links to \\(NamesBINEnum\\) : CWolfDef\n"
  ARGS gamebin show ${S}/game_xbox.bin --names ${S}/names.bin --defs ${S}/definitions.xml --record WOLF_002)
