# myrel texture: info, export, export-all, import, import-all, on textures imported into the packed
# big fixture from the small PPM pictures in tests/fixtures/texture/.
set(tex_work "${CMAKE_CURRENT_BINARY_DIR}/cli-texture")
set(tex_fixture "${CMAKE_CURRENT_SOURCE_DIR}/tests/fixtures/texture")
file(MAKE_DIRECTORY "${tex_work}")

myrel_cli_case(texture_base EXIT 0 ARGS big pack ${CMAKE_CURRENT_SOURCE_DIR}/tests/fixtures/big ${tex_work}/base.big)
set_tests_properties(cli.texture_base PROPERTIES FIXTURES_SETUP texture_base)

# A new entry (--add) needs a type while the bank holds no texture; later ones take the textures' type.
myrel_cli_case(texture_import_new_needs_type EXIT 1 STDERR "holds no texture to take an entry type from"
  ARGS texture import ${tex_work}/base.big --bank GBANK_MAIN --symbol TEX_NEW --add ${tex_fixture}/gradient.ppm -o ${tex_work}/none.big)
myrel_cli_case(texture_import_new EXIT 0 STDOUT "^added entry ID 9 \"TEX_NEW\": 16 x 16 DXT1, 1 frame, in "
  ARGS texture import ${tex_work}/base.big --bank GBANK_MAIN --symbol TEX_NEW --add --type 5 ${tex_fixture}/gradient.ppm
  -o ${tex_work}/one.big)
set_tests_properties(cli.texture_import_new_needs_type cli.texture_import_new PROPERTIES FIXTURES_REQUIRED texture_base)
set_tests_properties(cli.texture_import_new PROPERTIES FIXTURES_SETUP texture_one)

myrel_cli_case(texture_info EXIT 0
  STDOUT "^TEX_NEW .ID 9.: 16 x 16, DXT1 .format code 31, info 0x0403., 1 frame of 16 x 16, 3 mip levels\ndepth 0, alpha channels 1, top level 128 B, packed into [0-9]+ B\n"
  ARGS texture info ${tex_work}/one.big --bank GBANK_MAIN --symbol TEX_NEW)
myrel_cli_case(texture_info_json EXIT 0
  STDOUT "^{\n  \"width\": 16,\n  \"height\": 16,\n  \"depth\": 0,\n  \"frameWidth\": 16,\n  \"frameHeight\": 16,\n  \"frameCount\": 1,\n  \"formatCode\": 31,\n  \"format\": \"DXT1\",\n  \"alphaChannels\": 1,\n  \"mipLevels\": 3,\n  \"firstLevelSize\": 128,\n  \"firstLevelPackedSize\": [1-9][0-9]*,\n  \"formatInfo\": 1027\n}\n$"
  ARGS texture info ${tex_work}/one.big --bank 0 --id 9 --json)
myrel_cli_case(texture_info_not_a_texture EXIT 1 STDERR "^myrel: the sub-header of entry 'MESH_HERO'.*is 34 bytes, this one 3"
  ARGS texture info ${tex_work}/one.big --bank 0 --id 7)
myrel_cli_case(texture_info_no_entry EXIT 1 STDERR "^myrel: bank 0 of .*one.big has no entry with ID 99"
  ARGS texture info ${tex_work}/one.big --bank 0 --id 99)
myrel_cli_case(texture_info_needs_one_key EXIT 2 STDERR "exactly one of --id and --symbol"
  ARGS texture info ${tex_work}/one.big --bank 0 --id 9 --symbol TEX_NEW)

# Replacing: two frames in DXT3 are stored unpacked; a frame of another size is refused.
myrel_cli_case(texture_import_frames EXIT 0 STDOUT "^replaced the texture of entry ID 9 \"TEX_NEW\": 16 x 16 DXT3, 2 frames"
  ARGS texture import ${tex_work}/one.big --bank 0 --symbol TEX_NEW --format dxt3 ${tex_fixture}/gradient.ppm
  ${tex_fixture}/stripes.ppm -o ${tex_work}/frames.big)
set_tests_properties(cli.texture_import_frames PROPERTIES FIXTURES_SETUP texture_frames)
myrel_cli_case(texture_frames_info EXIT 0
  STDOUT "\"frameCount\": 2,\n  \"formatCode\": 32,\n  \"format\": \"DXT3\",.*\"firstLevelSize\": 256,\n  \"firstLevelPackedSize\": 0,"
  ARGS texture info ${tex_work}/frames.big --bank 0 --id 9 --json)
set_tests_properties(cli.texture_frames_info PROPERTIES FIXTURES_REQUIRED texture_frames)
myrel_cli_case(texture_import_other_size EXIT 1 STDERR "a frame of 16 x 16 does not fit a texture of 32 x 16"
  ARGS texture import ${tex_work}/one.big --bank 0 --symbol TEX_NEW ${tex_fixture}/wide.ppm ${tex_fixture}/gradient.ppm
  -o ${tex_work}/none.big)
myrel_cli_case(texture_import_bad_format EXIT 2 STDERR "--format must be dxt1 or dxt3"
  ARGS texture import ${tex_work}/one.big --bank 0 --symbol TEX_NEW --format dxt5 ${tex_fixture}/gradient.ppm
  -o ${tex_work}/none.big)
# The DXT quality: each of the three names, and a usage error for anything else.
myrel_cli_case(texture_import_bad_quality EXIT 2 STDERR "^myrel: --quality must be fast, normal or best, not 'high'\n"
  ARGS texture import ${tex_work}/one.big --bank 0 --symbol TEX_NEW --quality high ${tex_fixture}/gradient.ppm
  -o ${tex_work}/none.big)
set_tests_properties(cli.texture_import_bad_quality PROPERTIES FIXTURES_REQUIRED texture_one)
foreach(quality fast normal best)
  myrel_cli_case(texture_import_quality_${quality} EXIT 0
    STDOUT "^replaced the texture of entry ID 9 \"TEX_NEW\": 16 x 16 DXT1, 1 frame, in .*quality-${quality}.big\n$"
    ARGS texture import ${tex_work}/one.big --bank 0 --id 9 --quality ${quality} ${tex_fixture}/stripes.ppm
    -o ${tex_work}/quality-${quality}.big)
  set_tests_properties(cli.texture_import_quality_${quality} PROPERTIES FIXTURES_REQUIRED texture_one)
endforeach()
myrel_cli_case(texture_import_unknown_id EXIT 1 STDERR "has no entry with ID 99"
  ARGS texture import ${tex_work}/one.big --bank 0 --id 99 ${tex_fixture}/gradient.ppm -o ${tex_work}/none.big)
myrel_cli_case(texture_import_onto_itself EXIT 1 STDERR "^myrel: refusing to write .*/one.big: it is the input archive\n$"
  ARGS texture import ${tex_work}/one.big --bank 0 --id 9 ${tex_fixture}/gradient.ppm -o ${tex_work}/one.big)
# A second new texture takes the entry type of the first; its symbol holds path characters.
myrel_cli_case(texture_import_second EXIT 0 STDOUT "^added entry ID 10 \"../evil/TEX\""
  ARGS texture import ${tex_work}/one.big --bank 0 --symbol ../evil/TEX --add ${tex_fixture}/stripes.ppm -o ${tex_work}/two.big)
set_tests_properties(cli.texture_info cli.texture_info_json cli.texture_info_not_a_texture cli.texture_info_no_entry
  cli.texture_info_needs_one_key cli.texture_import_frames cli.texture_import_other_size cli.texture_import_bad_format
  cli.texture_import_unknown_id cli.texture_import_onto_itself cli.texture_import_second
  PROPERTIES FIXTURES_REQUIRED texture_one)
set_tests_properties(cli.texture_import_second PROPERTIES FIXTURES_SETUP texture_two)
# An image whose sides are not powers of two is resampled on import, and the import says so.
include(${CMAKE_CURRENT_LIST_DIR}/../ImageFixtures.cmake)
myrel_fixture_case(myrel_images texture_import_resized REQUIRES texture_base EXIT 0
  STDOUT "^added entry ID 9 \"TEX_WIDE\": 256 x 64 DXT1, 1 frame, in "
  STDERR "^myrel: TEX_WIDE: 200 × 50 → 256 × 64 \\(sizes are powers of two\\)\n$"
  ARGS texture import ${tex_work}/base.big --bank GBANK_MAIN --symbol TEX_WIDE --add --type 5 ${IMAGE_FIXTURES}/wide.png
  -o ${IMAGE_OUT}/wide.big)
myrel_fixture_case(myrel_images texture_import_resized_json REQUIRES texture_base EXIT 0
  STDOUT "\"frames\": 2,\n +\"resizedFrom\": \\[\n +200,\n +50\n +\\]\n"
  STDERR "^myrel: TEX_WIDE frame 0: 200 × 50 → 256 × 64 [^\n]*\nmyrel: TEX_WIDE frame 1: 200 × 50 → 256 × 64 [^\n]*\n$"
  ARGS texture import ${tex_work}/base.big --bank GBANK_MAIN --symbol TEX_WIDE --add --type 5 --json
  ${IMAGE_FIXTURES}/wide.png ${IMAGE_FIXTURES}/wide.png -o ${IMAGE_OUT}/wide-frames.big)
# An image of the texture's own size is not resampled: no notice.
myrel_cli_case(texture_import_exact_size EXIT 0 STDOUT "\"frames\": 1\n" STDERR "^$"
  ARGS texture import ${tex_work}/base.big --bank GBANK_MAIN --symbol TEX_EXACT --add --type 5 --json
  ${tex_fixture}/gradient.ppm -o ${tex_work}/exact.big)
set_tests_properties(cli.texture_import_exact_size PROPERTIES FIXTURES_REQUIRED texture_base)
# A new entry's symbol is 8-bit text.
myrel_cli_case(texture_import_symbol_without_8_bit_form EXIT 1
  STDERR "^myrel: symbol: '商' \\(U\\+5546\\) at character 5 has no 8-bit form in Windows-1252\n$"
  ARGS texture import ${tex_work}/base.big --bank GBANK_MAIN --symbol TEX_商 --add --type 5 ${tex_fixture}/gradient.ppm
  -o ${tex_work}/never.big)
set_tests_properties(cli.texture_import_symbol_without_8_bit_form PROPERTIES FIXTURES_REQUIRED texture_base)
myrel_cli_case(texture_second_type EXIT 0 STDOUT "\n +3 +10 +5 +[0-9]+ B +[0-9]+  \\.\\./evil/TEX\n"
  ARGS big info ${tex_work}/two.big)

myrel_cli_case(texture_export EXIT 0 STDOUT "^exported frame 1 of entry 'TEX_NEW' .16 x 16. to "
  ARGS texture export ${tex_work}/frames.big --bank 0 --id 9 --frame 1 ${tex_work}/frame1.png)
myrel_cli_case(texture_export_dds EXIT 0 STDOUT "^exported frame 0"
  ARGS texture export ${tex_work}/frames.big --bank 0 --id 9 ${tex_work}/frame0.dds)
myrel_cli_case(texture_export_no_such_frame EXIT 1 STDERR "has 2 frames, not a frame 2"
  ARGS texture export ${tex_work}/frames.big --bank 0 --id 9 --frame 2 ${tex_work}/none.png)
myrel_cli_case(texture_export_unknown_type EXIT 2 STDERR "cannot tell the image type of"
  ARGS texture export ${tex_work}/frames.big --bank 0 --id 9 ${tex_work}/none.xyz)
set_tests_properties(cli.texture_export cli.texture_export_dds cli.texture_export_no_such_frame
  cli.texture_export_unknown_type PROPERTIES FIXTURES_REQUIRED texture_frames)
# The exported DDS file is a texture file again.
myrel_cli_case(texture_import_dds EXIT 0 STDOUT "16 x 16 DXT1, 1 frame"
  ARGS texture import ${tex_work}/frames.big --bank 0 --id 9 --format dxt1 ${tex_work}/frame0.dds -o ${tex_work}/fromdds.big)
set_tests_properties(cli.texture_import_dds PROPERTIES FIXTURES_REQUIRED texture_frames DEPENDS cli.texture_export_dds)

# export-all writes inside DIR whatever the symbols hold; import-all puts the files back.
myrel_cli_case(texture_export_all EXIT 0 STDOUT "^exported 2 textures of 1 bank to "
  ARGS texture export-all ${tex_work}/two.big ${tex_work}/all --bank GBANK_MAIN)
myrel_cli_case(texture_export_all_bank_before_dir EXIT 0 STDOUT "^exported 2 textures of 1 bank to .*/all-after-bank\n"
  ARGS texture export-all ${tex_work}/two.big --bank GBANK_MAIN ${tex_work}/all-after-bank)
set_tests_properties(cli.texture_second_type cli.texture_export_all cli.texture_export_all_bank_before_dir
  PROPERTIES FIXTURES_REQUIRED texture_two)
set_tests_properties(cli.texture_export_all PROPERTIES FIXTURES_SETUP texture_all)
add_test(NAME cli.texture_export_all_files
  COMMAND ${CMAKE_COMMAND} -E cat ${tex_work}/all/manifest.json)
set_tests_properties(cli.texture_export_all_files PROPERTIES FIXTURES_REQUIRED texture_all
  PASS_REGULAR_EXPRESSION "\"files\": \\[\n +\"9-TEX_NEW.png\"\n.*\"symbol\": \"../evil/TEX\".*\"files\": \\[\n +\"10-.._evil_TEX.png\"")
add_test(NAME cli.texture_export_all_stays_inside COMMAND ${CMAKE_COMMAND} -E md5sum ${tex_work}/all/10-.._evil_TEX.png)
set_tests_properties(cli.texture_export_all_stays_inside PROPERTIES FIXTURES_REQUIRED texture_all)
# Files that show the pixels their entries hold leave the entries as they are.
myrel_cli_case(texture_import_all EXIT 0 STDOUT "^replaced 0 textures .2 unchanged, 0 without files in "
  ARGS texture import-all ${tex_work}/two.big ${tex_work}/all -o ${tex_work}/reimported.big)
set_tests_properties(cli.texture_import_all PROPERTIES FIXTURES_REQUIRED texture_all FIXTURES_SETUP texture_reimported)
myrel_cli_case(texture_reimported_info EXIT 0 STDOUT "^TEX_NEW .ID 9.: 16 x 16, DXT1 .* 1 frame of 16 x 16, 3 mip levels"
  ARGS texture info ${tex_work}/reimported.big --bank 0 --id 9)
set_tests_properties(cli.texture_reimported_info PROPERTIES FIXTURES_REQUIRED texture_reimported)
myrel_cli_case(texture_import_all_quality EXIT 0 STDOUT "^replaced 0 textures .2 unchanged, 0 without files in "
  ARGS texture import-all ${tex_work}/two.big ${tex_work}/all -o ${tex_work}/reimported-fast.big --quality fast)
myrel_cli_case(texture_import_all_bad_quality EXIT 2 STDERR "^myrel: --quality must be fast, normal or best, not 'Best'\n"
  ARGS texture import-all ${tex_work}/two.big ${tex_work}/all -o ${tex_work}/none.big --quality Best)
set_tests_properties(cli.texture_import_all_quality cli.texture_import_all_bad_quality
  PROPERTIES FIXTURES_REQUIRED texture_all)
myrel_cli_case(texture_import_all_refuses_paths_outside EXIT 1 STDERR "must be a relative path inside"
  ARGS texture import-all ${tex_work}/two.big ${CMAKE_CURRENT_SOURCE_DIR}/tests/fixtures/texture-escape -o ${tex_work}/none.big)
set_tests_properties(cli.texture_import_all_refuses_paths_outside PROPERTIES FIXTURES_REQUIRED texture_two)

# A texture of two DXT3 frames goes out as two files and comes back with both, still DXT3.
myrel_cli_case(texture_export_all_frames EXIT 0 STDOUT "^exported 1 texture of 2 banks to "
  ARGS texture export-all ${tex_work}/frames.big ${tex_work}/frames)
set_tests_properties(cli.texture_export_all_frames PROPERTIES FIXTURES_REQUIRED texture_frames FIXTURES_SETUP texture_frames_out)
add_test(NAME cli.texture_export_all_frames_files COMMAND ${CMAKE_COMMAND} -E md5sum
  ${tex_work}/frames/0-GBANK_MAIN/9-TEX_NEW.png ${tex_work}/frames/0-GBANK_MAIN/9-TEX_NEW-frame1.png)
myrel_cli_case(texture_import_all_frames EXIT 0 STDOUT "^replaced 0 textures .1 unchanged, "
  ARGS texture import-all ${tex_work}/frames.big ${tex_work}/frames -o ${tex_work}/frames-again.big)
set_tests_properties(cli.texture_export_all_frames_files cli.texture_import_all_frames
  PROPERTIES FIXTURES_REQUIRED texture_frames_out)
set_tests_properties(cli.texture_import_all_frames PROPERTIES FIXTURES_SETUP texture_frames_again)
myrel_cli_case(texture_frames_again_info EXIT 0 STDOUT "16 x 16, DXT3 .format code 32, info 0x0802., 2 frames of 16 x 16"
  ARGS texture info ${tex_work}/frames-again.big --bank 0 --id 9)
set_tests_properties(cli.texture_frames_again_info PROPERTIES FIXTURES_REQUIRED texture_frames_again)
