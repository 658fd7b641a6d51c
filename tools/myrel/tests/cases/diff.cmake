# myrel find, myrel diff and modpack new --from-diff on a copy of the sample with a record member
# set, a text set and a texture imported: diff lists exactly those three changes, and the package
# made from them, applied to the sample and to its shuffled layout (every ID, record position and
# names offset different), gives installations that diff finds the same as the modified one.
set(df_work "${CMAKE_CURRENT_BINARY_DIR}/cli-diff")
set(DO "${df_work}/out")
set(DS "${DO}/sample")
set(DM "${DO}/modified")

add_test(NAME cli.diff_out COMMAND ${CMAKE_COMMAND} -DDIR=${DO} -P ${CMAKE_CURRENT_SOURCE_DIR}/tests/FreshFolder.cmake)
set_tests_properties(cli.diff_out PROPERTIES FIXTURES_SETUP diff_out)

# diff_step(name [REQUIRES f...] [SETUP f] <myrel_cli_case arguments>): a case over the output folder.
function(diff_step name)
  cmake_parse_arguments(STEP "" "SETUP;EXIT;STDOUT;STDERR" "REQUIRES;ARGS" ${ARGN})
  myrel_cli_case(${name} EXIT ${STEP_EXIT} STDOUT "${STEP_STDOUT}" STDERR "${STEP_STDERR}" ARGS ${STEP_ARGS})
  set_tests_properties(cli.${name} PROPERTIES FIXTURES_REQUIRED "diff_out;${STEP_REQUIRES}")
  if(STEP_SETUP)
    set_tests_properties(cli.${name} PROPERTIES FIXTURES_SETUP ${STEP_SETUP})
  endif()
endfunction()

diff_step(diff_sample SETUP diff_sample EXIT 0 ARGS sample ${DS})
diff_step(diff_modified_copy SETUP diff_copy EXIT 0 ARGS sample ${DM})
diff_step(diff_banner REQUIRES diff_sample SETUP diff_banner EXIT 0
  ARGS texture export ${DS}/textures.big --bank GBANK_MAIN_PC --symbol TEX_BANNER -o ${DO}/banner.png)
diff_step(diff_modify_texture REQUIRES diff_sample diff_copy diff_banner SETUP diff_texture EXIT 0
  ARGS texture import ${DS}/textures.big --bank GBANK_MAIN_PC --symbol TEX_ORB ${DO}/banner.png -o ${DM}/textures.big)
diff_step(diff_modify_record REQUIRES diff_sample diff_copy SETUP diff_record EXIT 0
  ARGS gamebin set ${DS}/game.bin --names ${DS}/names.bin --defs ${DS}/definitions.xml --record WOLF_001
    CreatureBody.Health=120 -o ${DM}/game.bin --names-out ${DM}/names.bin)
diff_step(diff_modify_text REQUIRES diff_sample diff_copy SETUP diff_text EXIT 0
  ARGS text set ${DS}/text.big --symbol TXT_LINE_0005 --content "Beware the wolf" -o ${DM}/text.big)
set(DIFF_MODIFIED diff_sample diff_texture diff_record diff_text)

# Exactly the three changes, nothing about offsets or IDs.
diff_step(diff_three_changes REQUIRES ${DIFF_MODIFIED} EXIT 0
  STDOUT "^changed  game.bin  WOLF_001 \\(record 4, CREATURE\\)\n  285212672.Health: 50 -> 120\nchanged  textures.big  GBANK_MAIN_PC  TEX_ORB \\(ID 4, type 0\\)\n  data: 585 bytes -> 1546 bytes\n  size: 32 x 32 -> 128 x 32\n  frame size: 32 x 32 -> 128 x 32\nchanged  text.big  TEXT_ENGLISH_MAIN  TXT_LINE_0005 \\(ID 5, type 0\\)\n  content: Have you seen my brother in the caf.*\\? -> Beware the wolf\n3 differences\n$"
  ARGS diff ${DS} ${DM})
diff_step(diff_three_changes_json REQUIRES ${DIFF_MODIFIED} EXIT 0
  STDOUT "\"action\": \"changed\",\n +\"subject\": \"record\",\n +\"file\": \"game.bin\",\n +\"database\": \"game\",\n +\"name\": \"WOLF_001\",\n +\"index\": 4,\n +\"definition\": \"CREATURE\",\n +\"fields\": .\n +{\n +\"field\": \"285212672.Health\",\n +\"old\": \"50\",\n +\"new\": \"120\"\n.*\"notCompared\": \\[\\]\n}\n$"
  ARGS diff ${DS} ${DM} --json)
diff_step(diff_reversed REQUIRES ${DIFF_MODIFIED} EXIT 0 STDOUT "  285212672.Health: 120 -> 50\n.*\n3 differences\n$"
  ARGS diff ${DM} ${DS})
diff_step(diff_same REQUIRES diff_sample EXIT 0 STDOUT "^no differences\n$" ARGS diff ${DS} ${DS})
# Two files of one kind: only that file is compared.
diff_step(diff_two_databases REQUIRES ${DIFF_MODIFIED} EXIT 0
  STDOUT "^changed  game.bin  WOLF_001 \\(record 4, CREATURE\\)\n  285212672.Health: 50 -> 120\n1 difference\n$"
  ARGS diff ${DS}/game.bin ${DM}/game.bin)
diff_step(diff_two_kinds REQUIRES diff_sample EXIT 1
  STDERR "^myrel: .*text.big is a BIG archive \\(magic BIGB\\) and .*names.bin a names table: compare files of one kind\n$"
  ARGS diff ${DS}/text.big ${DS}/names.bin)
diff_step(diff_folder_and_file REQUIRES diff_sample EXIT 2 STDERR "^myrel: give two installation folders or two files of one kind\n"
  ARGS diff ${DS} ${DS}/text.big)
diff_step(diff_missing REQUIRES diff_sample EXIT 1 STDERR "^myrel: .*nope.big: no such file\n$"
  ARGS diff ${DS}/text.big ${DO}/nope.big)

# The package of the difference, applied to full copies of the sample and of its shuffled layout.
diff_step(diff_package REQUIRES ${DIFF_MODIFIED} SETUP diff_package EXIT 0
  STDOUT "^game +WOLF_001  record 4, CREATURE, 8 links by name\nmaintextures +TEX_ORB  changed, ID 4, type 0\ntext +TXT_LINE_0005  changed, ID 5, type 0\nwrote .*modified.mod: 3 entries, 8 links recorded by name\n$"
  ARGS modpack new ${DO}/modified.mod --from-diff ${DS} ${DM})
diff_step(diff_package_json REQUIRES ${DIFF_MODIFIED} EXIT 0
  STDOUT "\"bank\": \"maintextures\",\n +\"name\": \"TEX_ORB\",\n +\"detail\": \"changed, ID 4, type 0\"\n.*\"leftOut\": \\[\\],\n +\"links\": 8\n}\n$"
  ARGS modpack new ${DO}/modified-json.mod --from-diff ${DS} ${DM} --json)
diff_step(diff_package_not_mixed REQUIRES ${DIFF_MODIFIED} EXIT 2 STDERR "^myrel: --from-diff takes the package's content"
  ARGS modpack new ${DO}/never.mod --from-diff ${DS} ${DM} --name MORE)
diff_step(diff_package_needs_install EXIT 2 STDERR "^myrel: name the installation with --install DIR"
  ARGS modpack new ${DO}/never.mod --record WOLF_001)
foreach(layout IN ITEMS default shuffled)
  set(target "${DO}/${layout}-target")
  set(result "${DO}/${layout}-applied")
  diff_step(diff_${layout}_target SETUP diff_${layout}_target EXIT 0 ARGS sample ${target} --layout ${layout})
  diff_step(diff_${layout}_result SETUP diff_${layout}_result EXIT 0 ARGS sample ${result} --layout ${layout})
  diff_step(diff_apply_${layout} REQUIRES diff_package diff_${layout}_target diff_${layout}_result
    SETUP diff_applied_${layout} EXIT 0
    STDOUT "3 records? replaced|2 assets replaced, 0 added. 0 names added. 1 record replaced, 0 added. 8 links resolved, 0 unresolved\nwrote 3 files in "
    ARGS modpack apply ${DO}/modified.mod --install ${target} -o ${result})
endforeach()
diff_step(diff_applied_to_sample REQUIRES ${DIFF_MODIFIED} diff_applied_default EXIT 0 STDOUT "^no differences\n$"
  ARGS diff ${DM} ${DO}/default-applied)
# The shuffled layout differs from the sample by the one name that marks it, and by nothing more.
diff_step(diff_applied_to_shuffled REQUIRES ${DIFF_MODIFIED} diff_applied_shuffled EXIT 0
  STDOUT "^added  names.bin  LAYOUT_SHUFFLED\n1 difference\n$"
  ARGS diff ${DM} ${DO}/shuffled-applied)
diff_step(diff_shuffled_only_marked REQUIRES diff_sample diff_shuffled_target EXIT 0
  STDOUT "^added  names.bin  LAYOUT_SHUFFLED\n1 difference\n$"
  ARGS diff ${DS} ${DO}/shuffled-target)

# find: a record with every member linking to it, a texture with the models and records using it.
diff_step(find_record REQUIRES diff_sample EXIT 0
  STDOUT "\nrecord  game.bin  WOLF_001 \\(record 4, CREATURE\\)\n.*link  game.bin  WOLF_001 \\(record 4, CREATURE\\)  .CDefs.0.InheritedEntryID = 4 \\(GameBINEntryID\\)\nlink  game.bin  WOLF_002 \\(record 6, CREATURE\\)  .CDefs.0.InheritedEntryID = 4 \\(GameBINEntryID\\)\n6 matches, 2 links to WOLF_001\n$"
  ARGS find ${DS} WOLF_001)
diff_step(find_texture REQUIRES diff_sample EXIT 0
  STDOUT "^entry  textures.big  GBANK_MAIN_PC  TEX_GRADIENT \\(ID 1, type 0\\)\nlink  game.bin  WOLF_001 \\(record 4, CREATURE\\)  285212672.Layers.0.Texture = 1 \\(MainTextureID\\)\n(link  game.bin  WOLF_00[2-5] [^\n]*\n)+1 match, 5 links to TEX_GRADIENT\n$"
  ARGS find ${DS} TEX_GRADIENT)
diff_step(find_texture_material REQUIRES diff_sample EXIT 0
  STDOUT "^link  graphics.big  MBANK_ALLMESHES  MESH_WOLF  LOD0.MAT0.BaseTexture = 4 \\(MainTextureID\\)\n1 link to TEX_ORB\n$"
  ARGS find ${DS} --links-to TEX_ORB)
# Letters in either case; links are listed for a name given exactly.
diff_step(find_any_case REQUIRES diff_sample EXIT 0
  STDOUT "^entry  textures.big  GBANK_MAIN_PC  TEX_ORB \\(ID 4, type 0\\)\n1 match\n$"
  ARGS find ${DS} tex_orb)
diff_step(find_case_and_regex REQUIRES diff_sample EXIT 0
  STDOUT "^entry  text.big  TEXT_ENGLISH_MAIN  TXT_LINE_0001 \\(ID 1, type 0\\)\nentry  text.big  TEXT_ENGLISH_MAIN  TXT_LINE_0002 \\(ID 2, type 0\\)\n2 matches\n$"
  ARGS find ${DS} "^TXT_LINE_000[12]$" --regex)
diff_step(find_content REQUIRES diff_sample EXIT 0
  STDOUT "^member  game.bin  WOLF_001 \\(record 4, CREATURE\\)  570425344.Label = Wolf of the north\n.*text  text.big  TEXT_ENGLISH_MAIN  TXT_LINE_0005 \\(ID 5\\): Have you seen"
  ARGS find ${DS} "north|brother" --regex --text)
diff_step(find_in_modified REQUIRES ${DIFF_MODIFIED} EXIT 0 STDOUT "^text  text.big  TEXT_ENGLISH_MAIN  TXT_LINE_0005 \\(ID 5\\): Beware the wolf\n1 match\n$"
  ARGS find ${DM} "beware" --text)
diff_step(find_json REQUIRES diff_sample EXIT 0
  STDOUT "^{\n  \"install\": .*,\n  \"matches\": .\n    {\n      \"kind\": \"entry\",\n      \"file\": \"graphics.big\",\n      \"name\": \"MESH_WOLF\",\n      \"bank\": \"MBANK_ALLMESHES\",\n      \"id\": 2,\n      \"type\": 5\n    }\n  .,\n  \"links\": .*\"linksTo\": \"MESH_WOLF\"\n}\n$"
  ARGS find ${DS} MESH_WOLF --json)
diff_step(find_nothing_to_find EXIT 2 STDERR "^myrel: give TEXT to find, or --links-to NAME"
  ARGS find ${DO})
diff_step(find_bad_regex REQUIRES diff_sample EXIT 2 STDERR "^myrel: --regex: '\\(' is not a regular expression"
  ARGS find ${DS} "(" --regex)
diff_step(find_not_a_folder EXIT 1 STDERR "^myrel: .*nowhere: not a folder\n$" ARGS find ${DO}/nowhere WOLF)

# A BBB archive's banks by position; an entry of a type no verb knows by its header and data.
file(WRITE "${df_work}-notes.txt" "notes")
diff_step(diff_bbb_added REQUIRES diff_sample SETUP diff_bbb EXIT 0
  ARGS bbb add ${DS}/level.wad --bank 0 --symbol NOTES --type 3 ${df_work}-notes.txt -o ${DO}/level-notes.wad)
diff_step(diff_bbb REQUIRES diff_sample diff_bbb EXIT 0
  STDOUT "^added  level-notes.wad  0  NOTES \\(ID 4, type 3\\)\n1 difference\n$"
  ARGS diff ${DS}/level.wad ${DO}/level-notes.wad)
diff_step(diff_bbb_changed_data REQUIRES diff_sample EXIT 0 SETUP diff_bbb_replaced
  ARGS bbb replace ${DS}/level.wad --bank 0 --symbol LEVEL_WEAPONS ${df_work}-notes.txt -o ${DO}/level-weapons.wad)
diff_step(diff_bbb_data REQUIRES diff_sample diff_bbb_replaced EXIT 0
  STDOUT "^changed  level-weapons.wad  0  LEVEL_WEAPONS \\(ID 3, type 2\\)\n  data: 57 bytes -> 5 bytes\n1 difference\n$"
  ARGS diff ${DS}/level.wad ${DO}/level-weapons.wad)
