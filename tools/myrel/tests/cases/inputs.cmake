# No verb ever writes over one of its inputs: every writing verb, with its output spelled as each
# of its inputs (the same path, "./path", a symbolic link, a hard link; an output inside an input
# folder), is refused before it writes anything, and the input stays byte for byte as it was.
set(inputs_work "${CMAKE_CURRENT_BINARY_DIR}/cli-inputs")
set(inputs_base "${inputs_work}/base")

# The inputs: the sample installation and what the reading verbs make of it.
set(M "$<TARGET_FILE:myrel>")
set(B "${inputs_base}")
add_test(NAME cli.inputs_base COMMAND sh -c "set -e; rm -rf '${B}'; exec >/dev/null; \
'${M}' sample '${B}'; \
'${M}' big extract '${B}/textures.big' '${B}/textures-x'; \
'${M}' bbb extract '${B}/level.wad' '${B}/level-x'; \
'${M}' gamebin extract '${B}/game.bin' --names '${B}/names.bin' '${B}/game-x'; \
'${M}' texture export '${B}/textures.big' --bank GBANK_MAIN_PC --symbol TEX_BANNER '${B}/banner.png'; \
'${M}' texture export-all '${B}/textures.big' '${B}/textures-png'; \
'${M}' text export '${B}/text.big' '${B}/text.json'; \
cp '${B}/textures.big' '${B}/tex.png'; printf 'Halt!' > '${B}/content.txt'")
set_tests_properties(cli.inputs_base PROPERTIES FIXTURES_SETUP inputs_base)

# myrel_never_over(NAME INPUT [INSIDE NAME] ARGS args...): the verb ARGS with @OUT@ spelled as
# INPUT (a file), or as INPUT/NAME for an input folder.
function(myrel_never_over name input)
  cmake_parse_arguments(ARG "" "INSIDE" "ARGS" ${ARGN})
  add_test(NAME cli.never_over_${name}
    COMMAND ${CMAKE_COMMAND} "-DMYREL=$<TARGET_FILE:myrel>" "-DBASE=${inputs_base}" "-DWORK=${inputs_work}/${name}"
      "-DINPUT=${input}" "-DINSIDE=${ARG_INSIDE}" "-DARGS=${ARG_ARGS}"
      -P ${CMAKE_CURRENT_SOURCE_DIR}/tests/NeverOverInput.cmake)
  set_tests_properties(cli.never_over_${name} PROPERTIES FIXTURES_REQUIRED inputs_base)
endfunction()

foreach(noun big bbb)
  if(noun STREQUAL big)
    set(archive textures.big)
    set(folder textures-x)
    set(id 101)
  else()
    set(archive level.wad)
    set(folder level-x)
    set(id 1)
  endif()
  myrel_never_over(${noun}_repack ${archive} ARGS ${noun} repack ${archive} @OUT@)
  myrel_never_over(${noun}_extract ${archive} ARGS ${noun} extract ${archive} @OUT@)
  myrel_never_over(${noun}_pack ${folder} INSIDE new.${noun} ARGS ${noun} pack ${folder} @OUT@)
  foreach(input ${archive} content.txt)
    myrel_never_over(${noun}_add_${input} ${input}
      ARGS ${noun} add ${archive} --bank 0 --symbol NEW --type 1 content.txt -o @OUT@)
    myrel_never_over(${noun}_replace_${input} ${input}
      ARGS ${noun} replace ${archive} --bank 0 --id ${id} content.txt -o @OUT@)
  endforeach()
endforeach()

myrel_never_over(names_add names.bin ARGS names add names.bin NEW_NAME -o @OUT@)

foreach(input game.bin names.bin)
  myrel_never_over(gamebin_repack_${input} ${input}
    ARGS gamebin repack game.bin --names names.bin -o @OUT@ --names-out other-names.bin)
  myrel_never_over(gamebin_repack_names_out_${input} ${input}
    ARGS gamebin repack game.bin --names names.bin -o other.bin --names-out @OUT@)
  myrel_never_over(gamebin_extract_${input} ${input} ARGS gamebin extract game.bin --names names.bin @OUT@)
endforeach()
myrel_never_over(gamebin_pack game-x INSIDE new.bin ARGS gamebin pack game-x -o @OUT@ --names-out other-names.bin)
myrel_never_over(gamebin_pack_names_out game-x INSIDE names.bin ARGS gamebin pack game-x -o other.bin --names-out @OUT@)
foreach(input game.bin names.bin definitions.xml textures.big)
  myrel_never_over(gamebin_set_${input} ${input}
    ARGS gamebin set game.bin --names names.bin --defs definitions.xml --record WOLF_001 285212672.Health=7
      --textures textures.big -o @OUT@ --names-out other-names.bin)
endforeach()
myrel_never_over(gamebin_set_names_out game.bin
  ARGS gamebin set game.bin --names names.bin --defs definitions.xml --record WOLF_001 285212672.Health=7
    -o other.bin --names-out @OUT@)

# The archive is copied as tex.png, so that export takes its output for an image.
myrel_never_over(texture_export tex.png ARGS texture export tex.png --bank GBANK_MAIN_PC --symbol TEX_BANNER @OUT@)
myrel_never_over(texture_preview tex.png ARGS texture preview tex.png --bank GBANK_MAIN_PC --symbol TEX_BANNER @OUT@)
myrel_never_over(texture_export_all textures.big ARGS texture export-all textures.big @OUT@)
foreach(input textures.big banner.png)
  myrel_never_over(texture_import_${input} ${input}
    ARGS texture import textures.big --bank GBANK_MAIN_PC --symbol TEX_BANNER banner.png -o @OUT@)
endforeach()
myrel_never_over(texture_import_all textures.big ARGS texture import-all textures.big textures-png -o @OUT@)
myrel_never_over(texture_import_all_folder textures-png INSIDE new.big
  ARGS texture import-all textures.big textures-png -o @OUT@)

myrel_never_over(model_set_material graphics.big
  ARGS model set-material graphics.big --bank 0 --symbol MESH_HOUSE --lod 0 --material 0 baseTexture=5 -o @OUT@)
myrel_never_over(model_recompile graphics.big ARGS model recompile graphics.big --bank 0 --symbol MESH_HOUSE -o @OUT@)
# An archive may be named like a picture.
myrel_never_over(model_preview tex.png ARGS model preview graphics.big --bank 0 --symbol MESH_HOUSE --textures tex.png -o @OUT@)

foreach(input text.big content.txt)
  myrel_never_over(text_set_${input} ${input}
    ARGS text set text.big --symbol TXT_LINE_0001 --content-file content.txt -o @OUT@)
endforeach()
myrel_never_over(text_export text.big ARGS text export text.big @OUT@)
foreach(input text.big text.json)
  myrel_never_over(text_import_${input} ${input} ARGS text import text.big text.json -o @OUT@)
endforeach()

# Files from outside are read as files: a file that a manifest names (or the document of `text
# import`) that is a FIFO, or a link leading out of its folder, is refused at once (a FIFO must
# never make the verb wait) and nothing is written.
set(R "${inputs_work}/read-as-files")
add_test(NAME cli.read_as_files_setup COMMAND sh -c "set -e; rm -rf '${R}'; mkdir -p '${R}'; \
cp -r '${B}/textures-x' '${B}/game-x' '${B}/textures-png' '${B}/text.big' '${B}/textures.big' '${R}/'; \
cp -r '${R}/textures-x' '${R}/textures-link'; \
rm '${R}/textures-x/b1-e0-TEX_GRADIENT.bin'; mkfifo '${R}/textures-x/b1-e0-TEX_GRADIENT.bin'; \
rm '${R}/textures-link/b1-e0-TEX_GRADIENT.bin'; ln -s '${B}/README.txt' '${R}/textures-link/b1-e0-TEX_GRADIENT.bin'; \
rm '${R}/game-x/names.bin'; mkfifo '${R}/game-x/names.bin'; \
rm '${R}/textures-png/1-GBANK_MAIN_PC/1-TEX_GRADIENT.png'; \
ln -s '${B}/banner.png' '${R}/textures-png/1-GBANK_MAIN_PC/1-TEX_GRADIENT.png'; \
mkfifo '${R}/text.json'")
set_tests_properties(cli.read_as_files_setup PROPERTIES FIXTURES_REQUIRED inputs_base FIXTURES_SETUP read_as_files)
set(fifo ": it is a FIFO, not a regular file\n$")
set(outside ": it leads outside [^\n]*\n$")
foreach(refusal
    "big_pack_fifo|b1-e0-TEX_GRADIENT.bin${fifo}|big;pack;${R}/textures-x;${R}/out-fifo.big"
    "big_pack_link|b1-e0-TEX_GRADIENT.bin${outside}|big;pack;${R}/textures-link;${R}/out-link.big"
    "gamebin_pack_fifo|game-x/names.bin${fifo}|gamebin;pack;${R}/game-x;-o;${R}/out-game.bin;--names-out;${R}/out-names.bin"
    "texture_import_all_link|1-TEX_GRADIENT.png${outside}|texture;import-all;${R}/textures.big;${R}/textures-png;-o;${R}/out-textures.big"
    "text_import_fifo|text.json${fifo}|text;import;${R}/text.big;${R}/text.json;-o;${R}/out-text.big")
  string(REPLACE "|" ";" parts "${refusal}")
  list(POP_FRONT parts name message)
  myrel_cli_case(read_as_files_${name} EXIT 1 STDERR "^myrel: refusing to read [^\n]*${message}" ARGS ${parts})
  set_tests_properties(cli.read_as_files_${name} PROPERTIES FIXTURES_REQUIRED read_as_files
    FIXTURES_SETUP read_as_files_refused TIMEOUT 30)
endforeach()
add_test(NAME cli.read_as_files_wrote_nothing COMMAND sh -c "! ls -a '${R}' | grep -e out- -e myrel")
set_tests_properties(cli.read_as_files_wrote_nothing PROPERTIES FIXTURES_REQUIRED "read_as_files;read_as_files_refused")
