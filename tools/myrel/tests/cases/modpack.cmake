# myrel modpack: a package of a creature record, its model, the model's texture and a text, made
# from the default sample and applied to the shuffled one, where every ID, record position and
# names offset differs. The records it gives name the same link targets as in the source, the
# model's material the same texture, and a second apply replaces only.
set(mp_work "${CMAKE_CURRENT_BINARY_DIR}/cli-modpack")
set(MS "${mp_work}/default")
set(MT "${mp_work}/shuffled")
set(MO "${mp_work}/out")

add_test(NAME cli.modpack_out COMMAND ${CMAKE_COMMAND} -DDIR=${MO} -P ${CMAKE_CURRENT_SOURCE_DIR}/tests/FreshFolder.cmake)
set_tests_properties(cli.modpack_out PROPERTIES FIXTURES_SETUP modpack_out)
myrel_cli_case(modpack_default_sample EXIT 0 ARGS sample ${MS})
myrel_cli_case(modpack_shuffled_sample EXIT 0 STDOUT "wrote 13 files in " ARGS sample ${MT} --layout shuffled)
set_tests_properties(cli.modpack_default_sample PROPERTIES FIXTURES_SETUP modpack_default)
set_tests_properties(cli.modpack_shuffled_sample PROPERTIES FIXTURES_SETUP modpack_shuffled)

# modpack_step(name [REQUIRES f] [SETUP f] <myrel_cli_case arguments>): a case over both samples
# and the output folder.
function(modpack_step name)
  cmake_parse_arguments(STEP "" "REQUIRES;SETUP" "" ${ARGN})
  myrel_cli_case(${name} ${STEP_UNPARSED_ARGUMENTS})
  set_tests_properties(cli.${name} PROPERTIES FIXTURES_REQUIRED "modpack_default;modpack_shuffled;modpack_out;${STEP_REQUIRES}")
  if(STEP_SETUP)
    set_tests_properties(cli.${name} PROPERTIES FIXTURES_SETUP ${STEP_SETUP})
  endif()
endfunction()

set(LINKS_IN --defs ${MT}/definitions.xml --script ${MT}/script.bin --frontend-bin ${MT}/frontend.bin)
# What the shuffled layout changed: other IDs, positions and offsets, the same names.
modpack_step(modpack_shuffled_ids EXIT 0
  STDOUT "GBANK_MAIN_PC\": ID 2, block size 4, 7 entries\n.*\n +0 +8 .*TEX_TILE_002\n.* +3 +11 .*TEX_ORB\n"
  ARGS big info ${MT}/textures.big)
modpack_step(modpack_shuffled_record EXIT 0
  STDOUT "^Record 11: WOLF_001 .*\\(uint\\)Model: [0-9]+ .*Links to \\(ModelID\\) : MESH_WOLF\n"
  ARGS gamebin show ${MT}/game.bin --names ${MT}/names.bin ${LINKS_IN} --graphics ${MT}/graphics.big --record WOLF_001)
modpack_step(modpack_shuffled_links_found EXIT 0
  STDOUT "\n13 records: 13 decoded, 0 failed, 0 without a definition type\n$"
  ARGS gamebin dump ${MT}/game_xbox.bin --names ${MT}/names.bin ${LINKS_IN} --graphics ${MT}/graphics.big
    --textures ${MT}/textures.big --text ${MT}/text.big)
modpack_step(modpack_shuffled_no_broken_link EXIT 0
  STDOUT "^[^(]*(\\([^E][^(]*|\\(Error [^F][^(]*|\\(Archive not Open\\)[^(]*)*$"
  ARGS gamebin dump ${MT}/game.bin --names ${MT}/names.bin ${LINKS_IN} --graphics ${MT}/graphics.big
    --textures ${MT}/textures.big --text ${MT}/text.big)
modpack_step(modpack_shuffled_groups EXIT 0 STDOUT "entries: +52, 50, 48"
  ARGS text show ${MT}/text.big --symbol GROUP_GREETINGS)

set(PACKAGE --record WOLF_001 --asset graphics.big:MBANK_ALLMESHES:MESH_WOLF --asset textures.big:GBANK_MAIN_PC:TEX_ORB
  --asset text.big:TEXT_ENGLISH_MAIN:TXT_LINE_0005 --name WOLF_PACK)
modpack_step(modpack_new SETUP modpack_made EXIT 0
  STDOUT "^game +WOLF_001  record 4, CREATURE, 8 links by name\ngraphics +MESH_WOLF  ID 2, type 5, 1 texture by name\nmaintextures +TEX_ORB  ID 4, type 0\ntext +TXT_LINE_0005  ID 5, type 0\nnames +WOLF_PACK\nwrote .*wolf.mod: 5 entries, 9 links recorded by name\n$"
  ARGS modpack new ${MO}/wolf.mod --install ${MS} ${PACKAGE})
modpack_step(modpack_info REQUIRES modpack_made EXIT 0
  STDOUT "mod package, 16 banks, 7 entries\nbank 0 GameBINEntries: 1 entry\n  WOLF_001  ID 4, type 0, 76 B, CREATURE\nbank 1 GameBINLinkMetaData: 1 entry\n  WOLF_001 .*\n    285212672.Model = MESH_WOLF\n    285212672.Weapon = WPN_BLADE_001\n    285212672.Layers.0.Texture = TEX_GRADIENT\n    285212672.OnSight = SCRIPT_WOLF_001\n    570425344.Text = TXT_LINE_0005\n    .CDefs.0.CDefName = CWolfDef\n    .CDefs.0.CDefDataEntry = CCreatureDef_WOLF_001\n    .CDefs.0.InheritedEntryID = WOLF_001\nbank 2 ScriptBINEntries: 0 entries\n.*bank 8 graphicsLinkMetaData: 1 entry\n  MESH_WOLF .*\n    LOD0.MAT0.BaseTexture = TEX_ORB\n.*bank 15 FinalQuorneSTB: 0 entries\n$"
  ARGS modpack info ${MO}/wolf.mod)
modpack_step(modpack_info_json REQUIRES modpack_made EXIT 0
  STDOUT "\"name\": \"graphicsLinkMetaData\",\n +\"entries\": .\n +{\n +\"id\": 1,\n +\"symbol\": \"MESH_WOLF\",\n +\"type\": 0,\n +\"length\": [0-9]+,\n +\"keys\": .\n +{\n +\"key\": \"LOD0.MAT0.BaseTexture\",\n +\"values\": .\n +\"TEX_ORB\"\n"
  ARGS modpack info ${MO}/wolf.mod --json)

# Applied to the shuffled layout: every name finds that installation's numbers.
modpack_step(modpack_apply REQUIRES modpack_made SETUP modpack_applied EXIT 0
  STDOUT "^replaced text +TXT_LINE_0005 \\(ID 48\\)\nreplaced maintextures +TEX_ORB \\(ID 11\\)\nreplaced graphics +MESH_WOLF \\(ID [0-9]+\\)\nadded +names +WOLF_PACK\nreplaced game +WOLF_001 \\(record 11\\)\nresolved MESH_WOLF LOD0.MAT0.BaseTexture = TEX_ORB -> 11\nresolved game:WOLF_001 285212672.Model = MESH_WOLF -> [0-9]+\nresolved game:WOLF_001 285212672.Weapon = WPN_BLADE_001 -> 7\nresolved game:WOLF_001 285212672.Layers.0.Texture = TEX_GRADIENT -> 14\nresolved game:WOLF_001 285212672.OnSight = SCRIPT_WOLF_001 -> 1\nresolved game:WOLF_001 570425344.Text = TXT_LINE_0005 -> 48\nresolved game:WOLF_001 .CDefs.0.CDefName = CWolfDef -> 830858168\nresolved game:WOLF_001 .CDefs.0.CDefDataEntry = CCreatureDef_WOLF_001 -> 10\nresolved game:WOLF_001 .CDefs.0.InheritedEntryID = WOLF_001 -> 11\n3 assets replaced, 0 added. 1 name added. 1 record replaced, 0 added. 9 links resolved, 0 unresolved\nwrote 5 files in .*applied\n$"
  ARGS modpack apply ${MO}/wolf.mod --install ${MT} -o ${MO}/applied)
set(A "${MO}/applied")
set(APPLIED --names ${A}/names.bin ${LINKS_IN} --graphics ${A}/graphics.big --textures ${A}/textures.big --text ${A}/text.big)
modpack_step(modpack_applied_record_links REQUIRES modpack_applied EXIT 0
  STDOUT "^Record 11: WOLF_001 .*Links to \\(NamesBINEnum\\) : CWolfDef\n.*Links to \\(GameBINEntryID\\) : CCreatureDef_WOLF_001\n.*Links to \\(GameBINEntryID\\) : WOLF_001\n.*Links to \\(ModelID\\) : MESH_WOLF\n.*Links to \\(GameBINEntryID\\) : WPN_BLADE_001\n.*Links to \\(MainTextureID\\) : TEX_GRADIENT\n.*Links to \\(ScriptBINEntryID\\) : SCRIPT_WOLF_001\n.*Links to \\(TextID\\) : TXT_LINE_0005\n"
  ARGS gamebin show ${A}/game.bin ${APPLIED} --record WOLF_001)
modpack_step(modpack_applied_links_found REQUIRES modpack_applied EXIT 0
  STDOUT "^[^(]*(\\([^E][^(]*|\\(Error [^F][^(]*|\\(Archive not Open\\)[^(]*)*$"
  ARGS gamebin dump ${A}/game.bin ${APPLIED})
modpack_step(modpack_applied_model REQUIRES modpack_applied EXIT 0 STDOUT "MESH_WOLF' \\(ID [0-9]+\\): .*\ntexture IDs: 11\n.*: base 11,"
  ARGS model info ${A}/graphics.big --bank MBANK_ALLMESHES --symbol MESH_WOLF)
modpack_step(modpack_applied_texture REQUIRES modpack_applied EXIT 0 STDOUT "^TEX_ORB \\(ID 11\\): 32 x 32, DXT3 "
  ARGS texture info ${A}/textures.big --bank GBANK_MAIN_PC --symbol TEX_ORB)
modpack_step(modpack_applied_text REQUIRES modpack_applied EXIT 0 STDOUT "TXT_LINE_0005' \\(ID 48\\)|ID 48"
  ARGS text show ${A}/text.big --symbol TXT_LINE_0005)
modpack_step(modpack_applied_names REQUIRES modpack_applied EXIT 0 STDOUT "  WOLF_PACK\n"
  ARGS names info ${A}/names.bin)
modpack_step(modpack_applied_database REQUIRES modpack_applied EXIT 0 STDOUT "game.bin: PC database, 13 records, "
  ARGS gamebin info ${A}/game.bin --names ${A}/names.bin)
foreach(big IN ITEMS graphics textures text)
  modpack_step(modpack_applied_${big}_opens REQUIRES modpack_applied EXIT 0 STDOUT "BIG archive" ARGS big info ${A}/${big}.big)
endforeach()

# Applied again, to what the first apply wrote: replacements only, and the name once more.
modpack_step(modpack_apply_twice REQUIRES modpack_applied EXIT 0
  STDOUT "^replaced text .*\nreplaced maintextures .*\nreplaced graphics .*\nadded +names +WOLF_PACK\nreplaced game +WOLF_001 \\(record 11\\)\n.*\n3 assets replaced, 0 added. 1 name added. 1 record replaced, 0 added. 9 links resolved, 0 unresolved\ndry run: nothing written\n$"
  ARGS modpack apply ${MO}/wolf.mod --install ${MT} --game ${A}/game.bin --names ${A}/names.bin
    --graphics ${A}/graphics.big --textures ${A}/textures.big --text ${A}/text.big --dry-run)
modpack_step(modpack_apply_json REQUIRES modpack_made EXIT 0
  STDOUT "^{\n  \"output\": null,\n  \"changed\": .*\"assets\": .\n +{\n +\"bank\": \"text\",\n +\"symbol\": \"TXT_LINE_0005\",\n +\"id\": 48,\n +\"action\": \"replaced\"\n.*\"unresolved\": .*\"skipped\": .*\n}\n$"
  ARGS modpack apply ${MO}/wolf.mod --install ${MT} --dry-run --json)

# Damaged packages and wrong inputs: a message, exit status 1, nothing written.
file(WRITE "${mp_work}-garbage.mod" "BIGB not really a package")
modpack_step(modpack_apply_damaged EXIT 1 STDERR "^myrel: .*garbage.mod"
  ARGS modpack apply ${mp_work}-garbage.mod --install ${MT} -o ${MO}/never-damaged)
modpack_step(modpack_apply_not_a_package EXIT 1 STDERR "^myrel: Invalid file content type.\n$"
  ARGS modpack apply ${MT}/textures.big --install ${MT} -o ${MO}/never-not-package)
modpack_step(modpack_info_not_a_package EXIT 1 STDERR "^myrel: Invalid file content type.\n$"
  ARGS modpack info ${MT}/text.big)
file(WRITE "${mp_work}-metadata.bin" "MNVC")
modpack_step(modpack_damage_metadata REQUIRES modpack_made SETUP modpack_damaged EXIT 0
  ARGS big replace ${MO}/wolf.mod --bank GameBINLinkMetaData --symbol WOLF_001 ${mp_work}-metadata.bin -o ${MO}/damaged.mod)
modpack_step(modpack_apply_damaged_metadata REQUIRES modpack_damaged EXIT 1
  STDERR "^myrel: GameBINLinkMetaData entry 'WOLF_001': offset 4: "
  ARGS modpack apply ${MO}/damaged.mod --install ${MT} -o ${MO}/never-metadata)
modpack_step(modpack_info_damaged_metadata REQUIRES modpack_damaged EXIT 1 STDERR "^myrel: GameBINLinkMetaData entry 'WOLF_001'"
  ARGS modpack info ${MO}/damaged.mod)
add_test(NAME cli.modpack_damaged_wrote_nothing COMMAND sh -c
  "test ! -e '${MO}/never-damaged' && test ! -e '${MO}/never-not-package' && test ! -e '${MO}/never-metadata'")
set_tests_properties(cli.modpack_damaged_wrote_nothing PROPERTIES FIXTURES_REQUIRED modpack_out
  DEPENDS "cli.modpack_apply_damaged;cli.modpack_apply_not_a_package;cli.modpack_apply_damaged_metadata")
modpack_step(modpack_apply_into_installation REQUIRES modpack_made EXIT 1
  STDERR "^myrel: refusing to write .*game.bin: it is a file of the installation\n$"
  ARGS modpack apply ${MO}/wolf.mod --install ${MT} -o ${MT})
modpack_step(modpack_apply_needs_output REQUIRES modpack_made EXIT 2 STDERR "-o OUTDIR"
  ARGS modpack apply ${MO}/wolf.mod --install ${MT})
modpack_step(modpack_new_unknown_record EXIT 1 STDERR "^myrel: .*game.bin: no record named 'NOPE'\n$"
  ARGS modpack new ${MO}/never.mod --install ${MS} --record NOPE)
modpack_step(modpack_new_bad_asset EXIT 2 STDERR "FILE:BANK:SYMBOL"
  ARGS modpack new ${MO}/never.mod --install ${MS} --asset graphics.big)
modpack_step(modpack_new_bank_without_place EXIT 1 STDERR "^myrel: shaders.big: bank 'SHADERS' has no place in a mod package\n$"
  ARGS modpack new ${MO}/never.mod --install ${MS} --effects ${MS}/shaders.big --asset shaders.big:SHADERS:SH_PS_DIFFUSE)

# A level entry, a script and a screen, and a text the target lacks: the text is added with the
# next ID of the shuffled text bank (27 ... 52), the others replace theirs.
file(WRITE "${mp_work}-new-text.bin" "new")
modpack_step(modpack_text_to_add SETUP modpack_text_to_add EXIT 0 STDOUT "added entry ID 27 \"TXT_NEW\""
  ARGS big add ${MS}/text.big --bank TEXT_ENGLISH_MAIN --symbol TXT_NEW --type 0 ${mp_work}-new-text.bin -o ${MO}/text-more.big)
modpack_step(modpack_new_more REQUIRES modpack_text_to_add SETUP modpack_more EXIT 0
  STDOUT "^script +SCRIPT_WOLF_002  record 1, SCRIPT, 1 link by name\nfrontend +SCREEN_LOAD  record 2, FRONTEND_SCREEN, 3 links by name\nFinalQuorneWAD +LEVEL_CREATURES  ID 2, type [0-9]+\ntext +TXT_NEW  ID 27, type 0\n"
  ARGS modpack new ${MO}/more.mod --install ${MS} --text ${MO}/text-more.big --script-record SCRIPT_WOLF_002
    --frontend-record SCREEN_LOAD --asset level.wad:0:LEVEL_CREATURES --asset text-more.big:TEXT_ENGLISH_MAIN:TXT_NEW)
modpack_step(modpack_apply_more REQUIRES modpack_more EXIT 0
  STDOUT "^replaced FinalQuorneWAD +LEVEL_CREATURES \\(ID [0-9]+\\)\nadded +text +TXT_NEW \\(ID 53\\)\nreplaced script +SCRIPT_WOLF_002 \\(record 0\\)\nreplaced frontend +SCREEN_LOAD \\(record 1\\)\n.*resolved frontend:SCREEN_LOAD 1711276032.Next = SCREEN_MAIN -> 2\n.*1 asset replaced, 1 added. 0 names added. 2 records replaced, 0 added. 4 links resolved, 0 unresolved\n"
  ARGS modpack apply ${MO}/more.mod --install ${MT} --dry-run)
