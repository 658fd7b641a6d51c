# The conventions every verb follows, over the sample installation (textures.big has two banks,
# graphics.big, text.big and shaders.big one each, level.wad and level.stb are BBB archives):
# outputs by -o (or the positional form a verb took before), --bank where a file has more than
# one bank, --json on verbs that write, usage errors that point to 'myrel help NOUN', --add to
# make an entry, and files of another kind named with the noun that reads them. (In the tables
# below, "." stands for a ";" of a message, which would split the table's items.)
set(S "${CMAKE_CURRENT_BINARY_DIR}/cli-sample/first")
set(C "${CMAKE_CURRENT_BINARY_DIR}/cli-conventions")
set(IMAGE "${CMAKE_CURRENT_SOURCE_DIR}/tests/fixtures/texture/gradient.ppm")
add_test(NAME cli.conventions_out COMMAND ${CMAKE_COMMAND} -DDIR=${C} -P ${CMAKE_CURRENT_SOURCE_DIR}/tests/FreshFolder.cmake)
set_tests_properties(cli.conventions_out PROPERTIES FIXTURES_SETUP conventions_out)

# myrel_convention_case(NAME [SETUP f] [REQUIRES f] <myrel_cli_case arguments>) runs on the sample.
function(myrel_convention_case name)
  cmake_parse_arguments(CC "" "SETUP;REQUIRES" "" ${ARGN})
  myrel_cli_case(${name} ${CC_UNPARSED_ARGUMENTS})
  set_tests_properties(cli.${name} PROPERTIES FIXTURES_REQUIRED "sample;conventions_out;${CC_REQUIRES}")
  if(CC_SETUP)
    set_tests_properties(cli.${name} PROPERTIES FIXTURES_SETUP ${CC_SETUP})
  endif()
endfunction()
function(myrel_convention_same name required first second)
  add_test(NAME cli.${name} COMMAND ${CMAKE_COMMAND} -E compare_files "${first}" "${second}")
  set_tests_properties(cli.${name} PROPERTIES FIXTURES_REQUIRED "sample;conventions_out;${required}")
endfunction()

# ---- Outputs: -o everywhere, the positional form as its alias, never both ----------------------
myrel_convention_case(conventions_extract_o SETUP conventions_extracted EXIT 0 STDOUT "^extracted 9 entries of 2 banks"
  ARGS big extract ${S}/textures.big -o ${C}/textures)
myrel_convention_case(conventions_pack_o REQUIRES conventions_extracted SETUP conventions_packed EXIT 0
  STDOUT "^packed [^\n]* into [^\n]*packed-o.big\n$" ARGS big pack ${C}/textures -o ${C}/packed-o.big)
myrel_convention_case(conventions_pack_positional REQUIRES conventions_extracted SETUP conventions_packed EXIT 0
  ARGS big pack ${C}/textures ${C}/packed-positional.big)
myrel_convention_same(conventions_pack_o_same conventions_packed ${S}/textures.big ${C}/packed-o.big)
myrel_convention_same(conventions_pack_positional_same conventions_packed ${S}/textures.big ${C}/packed-positional.big)
myrel_convention_case(conventions_export_o SETUP conventions_exported EXIT 0 STDOUT "to [^\n]*banner-o.png\n$"
  ARGS texture export ${S}/textures.big --bank GBANK_MAIN_PC --symbol TEX_BANNER -o ${C}/banner-o.png)
myrel_convention_case(conventions_export_positional SETUP conventions_exported EXIT 0
  ARGS texture export ${S}/textures.big --bank GBANK_MAIN_PC --symbol TEX_BANNER ${C}/banner-positional.png)
myrel_convention_same(conventions_export_same conventions_exported ${C}/banner-o.png ${C}/banner-positional.png)
myrel_convention_case(conventions_text_export_o SETUP conventions_texts EXIT 0 STDOUT "bank TEXT_ENGLISH_MAIN to [^\n]*texts.json\n$"
  ARGS text export ${S}/text.big -o ${C}/texts.json)
myrel_convention_case(conventions_text_export_positional SETUP conventions_texts EXIT 0
  ARGS text export ${S}/text.big ${C}/texts-positional.json)
myrel_convention_same(conventions_text_export_same conventions_texts ${C}/texts.json ${C}/texts-positional.json)
foreach(verb "big repack ${S}/level.wad" "bbb repack ${S}/level.wad" "texture export-all ${S}/textures.big"
    "text export ${S}/text.big" "gamebin extract ${S}/game.bin --names ${S}/names.bin")
  string(REPLACE " " ";" args "${verb}")
  list(GET args 0 noun)
  list(GET args 1 name)
  myrel_convention_case(conventions_${noun}_${name}_two_outputs EXIT 2
    STDERR "^myrel: give the output once: with -o or as [A-Z]+, not both\nrun 'myrel help ${noun}' for its verbs\n$"
    ARGS ${args} ${C}/never-a -o ${C}/never-b)
endforeach()
myrel_convention_case(conventions_pack_no_output EXIT 2 STDERR "^myrel: --output is required \\(or give it as OUT\\)\n"
  ARGS big pack ${C}/textures)
add_test(NAME cli.conventions_refused_outputs_write_nothing COMMAND sh -c "! ls '${C}'/never-* 2>/dev/null")
set_tests_properties(cli.conventions_refused_outputs_write_nothing PROPERTIES FIXTURES_REQUIRED "sample;conventions_out"
  DEPENDS "cli.conventions_big_repack_two_outputs;cli.conventions_bbb_repack_two_outputs;cli.conventions_texture_export-all_two_outputs;cli.conventions_text_export_two_outputs;cli.conventions_gamebin_extract_two_outputs")

# ---- --bank: needed where a file has more than one bank, by name or index ----------------------
myrel_convention_case(conventions_bank_missing EXIT 2
  STDERR "^myrel: [^\n]*textures.big has 2 banks \\(0 GBANK_GUI_PC, 1 GBANK_MAIN_PC\\): choose one with --bank NAME or --bank INDEX\nrun 'myrel help texture' for its verbs\n$"
  ARGS texture info ${S}/textures.big --symbol TEX_BANNER)
myrel_convention_case(conventions_bank_missing_bbb EXIT 2
  STDERR "^myrel: [^\n]*level.stb has 2 banks \\(0, 1\\): choose one with --bank INDEX\nrun 'myrel help bbb' for its verbs\n$"
  ARGS bbb replace ${S}/level.stb --symbol LEVEL_CREATURES ${IMAGE} -o ${C}/never.stb)
myrel_convention_case(conventions_bank_by_index EXIT 0 STDOUT "^TEX_BANNER .ID 3.: 128 x 32"
  ARGS texture info ${S}/textures.big --bank 1 --symbol TEX_BANNER)
myrel_convention_case(conventions_bank_misspelt EXIT 1
  STDERR "^myrel: no bank named 'GBANK_MAIN' in [^\n]*textures.big \\(did you mean GBANK_MAIN_PC\\?\\)\n$"
  ARGS texture info ${S}/textures.big --bank GBANK_MAIN --symbol TEX_BANNER)
# A file of one bank may leave it out, for every noun.
foreach(one
    "model|MESH_WOLF|model info ${S}/graphics.big --symbol MESH_WOLF"
    "text|TXT_LINE_0001|text show ${S}/text.big --symbol TXT_LINE_0001"
    "shader|ps_2_0|shader disasm ${S}/shaders.big --symbol SH_PS_DIFFUSE"
    "big|added entry ID 27|big add ${S}/text.big --symbol NEW --type 1 ${IMAGE} -o ${C}/text-added.big"
    "bbb|replaced the data|bbb replace ${S}/level.wad --symbol LEVEL_WEAPONS ${IMAGE} -o ${C}/level-replaced.wad")
  string(REPLACE "|" ";" parts "${one}")
  list(GET parts 0 noun)
  list(GET parts 1 output)
  list(GET parts 2 command)
  string(REPLACE " " ";" args "${command}")
  myrel_convention_case(conventions_one_bank_${noun} EXIT 0 STDOUT "${output}" ARGS ${args})
endforeach()

# ---- --json on verbs that write: what was written, where, what changed --------------------------
myrel_convention_case(conventions_json_texture_import EXIT 0
  STDOUT "^{\n  \"output\": \"[^\"]*textures-added.big\",\n  \"changed\": .\n    {\n      \"bank\": \"GBANK_MAIN_PC\",\n      \"bankIndex\": 1,\n      \"id\": 8,\n      \"symbol\": \"TEX_BANNER_2\",\n      \"action\": \"added\",\n      \"width\": 16,\n      \"height\": 16,\n      \"format\": \"DXT1\",\n      \"frames\": 1\n    }\n  .,\n  \"banks\": 2,\n  \"entries\": 10\n}\n$"
  ARGS texture import ${S}/textures.big --bank GBANK_MAIN_PC --symbol TEX_BANNER_2 --add ${IMAGE} -o ${C}/textures-added.big --json)
myrel_convention_case(conventions_json_big_replace EXIT 0
  STDOUT "^{\n  \"output\": \"[^\"]*shaders-replaced.big\",\n  \"changed\": .\n    {\n      \"bank\": \"SHADERS\",\n      \"bankIndex\": 0,\n      \"id\": 3,\n      \"symbol\": \"SH_PS_DIFFUSE\",\n      \"action\": \"replaced\"\n    }\n  .,\n  \"banks\": 1,\n  \"entries\": 3\n}\n$"
  ARGS big replace ${S}/shaders.big --symbol SH_PS_DIFFUSE ${IMAGE} -o ${C}/shaders-replaced.big --json)
myrel_convention_case(conventions_json_bbb_repack EXIT 0
  STDOUT "^{\n  \"output\": \"[^\"]*level.stb\",\n  \"changed\": ..,\n  \"banks\": 2,\n  \"entries\": [0-9]+\n}\n$"
  ARGS bbb repack ${S}/level.stb -o ${C}/level.stb --json)
myrel_convention_case(conventions_json_gamebin_set EXIT 0
  STDOUT "^{\n  \"output\": \"[^\"]*game-set.bin\",\n  \"namesOutput\": \"[^\"]*names-set.bin\",\n  \"changed\": .\n    {\n      \"record\": \"WOLF_001\",\n      \"index\": 4,\n      \"path\": \"CreatureBody.Health\",\n      \"value\": \"7\",\n      \"was\": \"50\"\n    }\n  .,\n  \"platform\": \"PC\",\n  \"records\": 13,\n  \"names\": 24,\n  \"namesAdded\": 0\n}\n$"
  ARGS gamebin set ${S}/game.bin --names ${S}/names.bin --defs ${S}/definitions.xml --record WOLF_001
       CreatureBody.Health=7 -o ${C}/game-set.bin --names-out ${C}/names-set.bin --json)
myrel_convention_case(conventions_json_text_set EXIT 0
  STDOUT "\"changed\": .\n    {\n      \"bank\": \"TEXT_ENGLISH_MAIN\",\n      \"bankIndex\": 0,\n      \"id\": [0-9]+,\n      \"symbol\": \"TXT_LINE_0001\",\n      \"action\": \"replaced\"\n    }\n  .,"
  ARGS text set ${S}/text.big --symbol TXT_LINE_0001 --speaker Ann -o ${C}/text-set.big --json)
myrel_convention_case(conventions_json_names_add EXIT 0
  STDOUT "^{\n  \"output\": \"[^\"]*names-added.bin\",\n  \"changed\": .\n    {\n      \"name\": \"NEW_NAME\",\n      \"offset\": [0-9]+,\n      \"enum\": [0-9]+\n    }\n  .,\n  \"entryCount\": 25,\n  \"names\": "
  ARGS names add ${S}/names.bin NEW_NAME WOLF_001 -o ${C}/names-added.bin --json)
myrel_convention_case(conventions_json_in_help EXIT 0
  STDOUT "--json[^\n]*Print {\"output\", \"changed\": .{\"bank\", \"bankIndex\", \"id\", \"symbol\", \"action\", "
  ARGS texture import --help)

# ---- Usage errors: exit 2, the noun's help named; close names suggested ----------------------
foreach(usage
    "texture exprot|no verb 'exprot' for texture. did you mean 'export'\\?|texture"
    "texture frobnicate|no verb 'frobnicate' for texture \\(its verbs: info, export, preview, export-all, import, import-all\\)|texture"
    "texture|texture needs a verb: info, export, preview, export-all, import, import-all|texture"
    "textur info|unknown command 'textur'. did you mean 'texture' or 'text'\\?|"
    "texture info ${S}/textures.big --bank 1 --id abc|--id: 'abc' is not a number|texture"
    "texture info ${S}/textures.big --bank 1 --id 99999999999|--id: '99999999999' is out of range|texture"
    "gamebin info ${S}/game.bin --names ${S}/names.bin --bank 1|unexpected arguments: --bank 1|gamebin"
    "model mesh ${S}/graphics.big --symbol MESH_WOLF --lod x|--lod|model"
    "texture import ${S}/textures.big --bank 1 --symbol TEX_ORB --format dxt5 ${IMAGE} -o ${C}/never.big|--format must be dxt1 or dxt3, not 'dxt5'|texture"
    "gamebin set ${S}/game.bin --names ${S}/names.bin --defs ${S}/definitions.xml --record WOLF_001 CreatureBody.Health=abc -o ${C}/never.bin --names-out ${C}/never-names.bin|CreatureBody.Health: \"abc\" is not a valid int value|gamebin"
    "model set-material ${S}/graphics.big --symbol MESH_WOLF --lod 0 --material 0 clothEnable=256 -o ${C}/never.big|clothEnable: '256' is not a number from 0 to 255|model")
  string(REPLACE "|" ";" parts "${usage}")
  list(GET parts 0 command)
  list(GET parts 1 message)
  list(GET parts 2 noun)
  string(REPLACE " " ";" args "${command}")
  list(GET args 0 first)
  string(MAKE_C_IDENTIFIER "${first}_${message}" id)
  string(SUBSTRING "${id}" 0 48 id)
  if(noun)
    set(hint "run 'myrel help ${noun}' for its verbs")
  else()
    set(hint "run 'myrel help' for the commands")
  endif()
  myrel_convention_case(conventions_usage_${id} EXIT 2 STDERR "^myrel: [^\n]*${message}[^\n]*\n${hint}\n$" ARGS ${args})
endforeach()

# ---- Creating is explicit: --add, and the symbols meant ------------------------------------------
myrel_convention_case(conventions_add_refused EXIT 1
  STDERR "^myrel: bank GBANK_MAIN_PC has no entry 'TEX_BANER' \\(did you mean TEX_BANNER\\?\\); add --add to create it\n$"
  ARGS texture import ${S}/textures.big --bank GBANK_MAIN_PC --symbol TEX_BANER ${IMAGE} -o ${C}/never-added.big)
myrel_convention_case(conventions_add_existing_refused EXIT 1
  STDERR "^myrel: bank GBANK_MAIN_PC already has an entry 'TEX_BANNER' \\(ID 3\\); leave out --add to replace its texture\n$"
  ARGS texture import ${S}/textures.big --bank GBANK_MAIN_PC --symbol TEX_BANNER --add ${IMAGE} -o ${C}/never-added.big)
myrel_convention_case(conventions_add_with_id_refused EXIT 2 STDERR "^myrel: --add makes a new entry named by --symbol"
  ARGS texture import ${S}/textures.big --bank GBANK_MAIN_PC --id 99 --add ${IMAGE} -o ${C}/never-added.big)
myrel_convention_case(conventions_symbol_suggested EXIT 1
  STDERR "^myrel: bank MBANK_ALLMESHES of [^\n]*graphics.big has no entry named 'MESH_WOOLF' \\(did you mean MESH_WOLF\\?\\)\n$"
  ARGS model info ${S}/graphics.big --symbol MESH_WOOLF)

# ---- Files of another kind, named ---------------------------------------------------------------
foreach(kind
    "bbb info ${S}/textures.big|textures.big is a BIG archive \\(magic BIGB\\). use 'myrel big'"
    "big info ${S}/level.wad|level.wad is a BBB archive \\(magic BBBB\\). use 'myrel bbb'"
    "big info ${S}/game.bin|game.bin is a game definition database. use 'myrel gamebin'"
    "big info ${S}/names.bin|names.bin is a names table. use 'myrel names'"
    "texture info ${S}/level.stb --bank 0 --id 1|level.stb is a BBB archive \\(magic BBBB\\). use 'myrel bbb'"
    "names info ${S}/script.bin|script.bin is a game definition database. use 'myrel gamebin'"
    "gamebin info ${S}/textures.big --names ${S}/names.bin|textures.big is a BIG archive \\(magic BIGB\\), not a game definition database"
    "gamebin dump ${S}/game.bin --names ${S}/game_xbox.bin --defs ${S}/definitions.xml|game_xbox.bin is a game definition database, not a names table"
    "gamebin show ${S}/game.bin --names ${S}/names.bin --defs ${S}/definitions.xml --record WOLF_001 --graphics ${S}/level.wad|level.wad is a BBB archive \\(magic BBBB\\), not a BIG archive")
  string(REPLACE "|" ";" parts "${kind}")
  list(GET parts 0 command)
  list(GET parts 1 message)
  string(REPLACE " " ";" args "${command}")
  list(GET args 0 noun)
  list(GET args 1 verb)
  string(REGEX MATCH "^[a-z_.]+" file "${message}")
  string(MAKE_C_IDENTIFIER "${noun}_${verb}_${file}" id)
  myrel_convention_case(conventions_kind_${id} EXIT 1 STDERR "^myrel: [^\n]*${message}\n$" ARGS ${args})
endforeach()

# ---- Messages are ours: no library wording --------------------------------------------------------
file(WRITE "${C}-broken.json" "{\"texts\": [")
myrel_convention_case(conventions_json_message EXIT 1 STDERR "^myrel: [^\n]*-broken.json: not valid JSON at line 1, column 12\n$"
  ARGS text import ${S}/text.big ${C}-broken.json -o ${C}/never-imported.big)
myrel_convention_case(conventions_file_system_message EXIT 1
  STDERR "^myrel: cannot create director[^\n]* /dev/null(/textures)?: [^\n]+\n$" ARGS big extract ${S}/textures.big -o /dev/null/textures)

# ---- Damaged entries: a verb that leaves some out says how many, and fails unless accepted -----
myrel_convention_case(conventions_damage_a_texture SETUP conventions_damaged_texture EXIT 0
  ARGS big replace ${S}/textures.big --bank GBANK_MAIN_PC --symbol TEX_CHECKER ${IMAGE} -o ${C}/damaged.big)
myrel_convention_case(conventions_export_all_damaged REQUIRES conventions_damaged_texture EXIT 1
  STDOUT "^exported 8 textures of 2 banks to "
  STDERR "^myrel: skipped entry ID [0-9]+ 'TEX_CHECKER' of bank GBANK_MAIN_PC: [^\n]+\nmyrel: 1 damaged texture left out of [^\n]*/damaged-out \\(give --skip-damaged to accept that\\)\n$"
  ARGS texture export-all ${C}/damaged.big -o ${C}/damaged-out)
myrel_convention_case(conventions_export_all_skip_damaged REQUIRES conventions_damaged_texture EXIT 0
  STDERR "\nmyrel: 1 damaged texture left out of [^\n]*/damaged-skip\n$"
  ARGS texture export-all ${C}/damaged.big -o ${C}/damaged-skip --skip-damaged)
