# myrel gamebin show, dump, set and definitions over the files written by RecordFixtures.cpp:
# records.bin (WOLF, BEAR with two bytes beyond its type, BROKEN cut short: CREATURE; PLAIN:
# EMPTY; ODD: UNKNOWN, which defs.xml lacks) and xrecords.bin (WOLF in the XBox format).
include(${CMAKE_CURRENT_LIST_DIR}/../RecordFixtures.cmake)
set(R "${REC_FIXTURES}")
set(IN --names ${R}/names.bin --defs ${R}/defs.xml)
set(LINKS --graphics ${R}/graphics.big --textures ${R}/textures.big)

# (Regular expressions whose square brackets would not pair up match them with "." instead: CMake
# would not split the argument list inside an open bracket. So do those that would hold a
# semicolon, which would split an argument in two.)

# show: the record listing, each member's key path in a column after it, each linked member
# followed by what it links to.
myrel_record_case(gamebin_show EXIT 0
  STDOUT "^Record 0: WOLF \\(CREATURE\\), 63 bytes, flags 1 0 0\nArray: CDefs\\[1\\]\nElement 0\n     \\(uint\\)CDefName: 7           \\[.CDefs.0.CDefName\\]\n          Links to \\(NamesBINEnum\\) : CREATURE\n     \\(int\\)CDefDataEntry: 1       \\[.CDefs.0.CDefDataEntry\\]\n          Links to \\(GameBINEntryID\\) : BEAR\n     \\(int\\)InheritedEntryID: -1   \\[.CDefs.0.InheritedEntryID\\]\n          Links to \\(GameBINEntryID\\) : \\(Error Finding Entry\\)\n\nControl: 1A2B - Body\n     \\(int\\)Health: 100            \\[6699.Health\\]\n     \\(uint\\)Model: 1              \\[6699.Model\\]\n          Links to \\(ModelID\\) : BLD_HOUSE\n     \\(byte\\)Count: 2              \\[6699.Count\\]\n     Array: Layers\\[2\\]\n     Element 0\n          \\(int\\)Texture: 42       \\[6699.Layers.0.Texture\\]\n               Links to \\(GUITextureID\\) : GUI_42\n          \\(float\\)Scale: 1.5      \\[6699.Layers.0.Scale\\]\n     Element 1\n          \\(int\\)Texture: 43       \\[6699.Layers.1.Texture\\]\n               Links to \\(GUITextureID\\) : \\(Error Finding Entry\\)\n          \\(float\\)Scale: 0.25     \\[6699.Layers.1.Scale\\]\n\n     \\(int\\)Friend: 1              \\[6699.Friend\\]\n          Links to \\(GameBINEntryID\\) : BEAR\n     \\(int\\)Shader: 0              \\[6699.Shader\\]\n          Links to \\(ShaderID\\) : \\(Archive not Open\\)\nControl: 33000000 - Tag\n     \\(string\\)Label: grey         \\[855638016.Label\\]\n$"
  ARGS gamebin show ${R}/records.bin ${IN} --record WOLF ${LINKS})
myrel_record_case(gamebin_show_without_archives EXIT 0
  STDOUT "\\(uint\\)Model: 1 +\\[6699.Model\\]\n          Links to \\(ModelID\\) : \\(Archive not Open\\)\n"
  ARGS gamebin show ${R}/records.bin ${IN} --index 0)
myrel_record_case(gamebin_show_xbox EXIT 0
  STDOUT "^Record 0: WOLF \\(CREATURE\\), 57 bytes, flags 1 0 0\n.*Control: 1A2B - Body\n     \\(int\\)Health: 100 +\\[6699.Health\\]\n.*\\(string\\)Label: grey +\\[855638016.Label\\]\n$"
  ARGS gamebin show ${R}/xrecords.bin ${IN} --record WOLF)
myrel_record_case(gamebin_show_bytes_beyond_the_type EXIT 0
  STDOUT "^Record 1: BEAR \\(CREATURE\\), 38 bytes, flags 0 0 0, 2 bytes beyond the definition type\nArray: CDefs\\[0\\]\n\n"
  ARGS gamebin show ${R}/records.bin ${IN} --record BEAR)
myrel_record_case(gamebin_show_json EXIT 0
  STDOUT "^{\n  \"index\": 0,\n  \"name\": \"WOLF\",\n  \"definition\": \"CREATURE\",\n  \"flags\": .\n    true,\n    false,\n    false\n  .,\n  \"cdefs\": .\n    .\n      {\n        \"name\": \"CDefName\",\n        \"type\": \"uint\",\n        \"value\": \"7\",\n        \"path\": \".CDefs.0.CDefName\",\n        \"links\": {\n          \"to\": \"NamesBINEnum\",\n          \"target\": \"CREATURE\",\n          \"status\": \"found\"\n        }\n      },.*\"controls\": .\n    {\n      \"id\": \"1A2B\",\n      \"name\": \"Body\",\n      \"members\": .\n        {\n          \"name\": \"Health\",\n          \"type\": \"int\",\n          \"value\": \"100\",\n          \"path\": \"6699.Health\"\n        },\n        {\n          \"name\": \"Model\",\n          \"type\": \"uint\",\n          \"value\": \"1\",\n          \"path\": \"6699.Model\",\n          \"links\": {\n            \"to\": \"ModelID\",\n            \"target\": \"BLD_HOUSE\",\n            \"status\": \"found\"\n          }\n        },.*{\n          \"array\": \"Layers\",\n          \"elements\": .\n            .\n              {\n                \"name\": \"Texture\",.*\"path\": \"6699.Layers.1.Texture\",.*\"target\": null,\n                  \"status\": \"not found\".*\"name\": \"Tag\".*\"value\": \"grey\",\n          \"path\": \"855638016.Label\"\n"
  ARGS gamebin show ${R}/records.bin ${IN} --record WOLF ${LINKS} --json)
myrel_record_case(gamebin_show_record_that_does_not_fit EXIT 1
  STDERR "^myrel: .*records.bin: record 2 \\(BROKEN, CREATURE\\): offset 13: Control ID=1A2B: Buffer underrun reading Model.\n$"
  ARGS gamebin show ${R}/records.bin ${IN} --record BROKEN)
myrel_record_case(gamebin_show_without_definition_type EXIT 1
  STDERR "^myrel: .*record 4 \\(ODD, UNKNOWN\\): the listing has no definition type 'UNKNOWN'\n$"
  ARGS gamebin show ${R}/records.bin ${IN} --index 4)
myrel_record_case(gamebin_show_unknown_record EXIT 1 STDERR "^myrel: .*records.bin: no record named 'NOPE'\n$"
  ARGS gamebin show ${R}/records.bin ${IN} --record NOPE)
myrel_record_case(gamebin_show_index_out_of_range EXIT 1 STDERR "no record 5 \\(it has 5\\)"
  ARGS gamebin show ${R}/records.bin ${IN} --index 5)
myrel_record_case(gamebin_show_record_and_index EXIT 2 STDERR "excludes"
  ARGS gamebin show ${R}/records.bin ${IN} --record WOLF --index 0)
myrel_record_case(gamebin_show_no_record EXIT 2 STDERR "--record NAME or --index N"
  ARGS gamebin show ${R}/records.bin ${IN})
myrel_record_case(gamebin_show_bad_listing EXIT 1
  STDERR "^myrel: Error reading DefinitionType\\[X\\].  ControlInstance referenced non-existing Control structure.  ID = BEEF\n$"
  ARGS gamebin show ${R}/records.bin --names ${R}/names.bin --defs ${R}/bad-defs.xml --index 0)

# dump: every record, the failures among them, and the counts; a failure sets the exit status.
myrel_record_case(gamebin_dump EXIT 1
  STDOUT "^Record 0: WOLF .*\nRecord 1: BEAR .*\nrecord 2 \\(BROKEN, CREATURE\\): fails at offset 13: Control ID=1A2B: Buffer underrun reading Model.\n\nRecord 3: PLAIN \\(EMPTY\\), 3 bytes, flags 0 0 0\n\nrecord 4 \\(ODD, UNKNOWN\\): no definition type\n\n5 records: 3 decoded, 1 failed, 1 without a definition type\n$"
  STDERR "^myrel: .*records.bin: 1 of 5 records do not fit their definition type\n$"
  ARGS gamebin dump ${R}/records.bin ${IN})
myrel_record_case(gamebin_dump_json EXIT 1
  STDOUT "\"status\": \"decoded\".*\"index\": 2,\n      \"name\": \"BROKEN\",\n      \"definition\": \"CREATURE\",\n      \"status\": \"failed\",\n      \"offset\": 13,\n      \"error\": \"Control ID=1A2B\\\\r\\\\nBuffer underrun reading Model.\".*\"status\": \"no definition type\".*\"decoded\": 3,\n  \"failed\": 1,\n  \"withoutDefinition\": 1\n}\n$"
  ARGS gamebin dump ${R}/records.bin ${IN} --json)
myrel_record_case(gamebin_dump_xbox EXIT 0 STDOUT "\n1 records: 1 decoded, 0 failed, 0 without a definition type\n$"
  ARGS gamebin dump ${R}/xrecords.bin ${IN})

# set: exactly the members' bytes change (Health 64 -> 78, CDefDataEntry 1 -> 3, Texture 2b -> 2a).
myrel_record_case(gamebin_set EXIT 0 SETUP gamebin_set_done
  STDOUT "^set 6699.Health = 120 \\(was 100\\)\nset 6699.Layers.1.Texture = 42 \\(was 43\\)\nset .CDefs.0.CDefDataEntry = 3 \\(was 1\\)\nwrote .*set.bin: PC database, 5 records, [0-9]+ B\nwrote .*set-names.bin: 9 names \\(0 added\\)\n$"
  ARGS gamebin set ${R}/records.bin ${IN} --record WOLF 6699.Health=120 6699.Layers.1.Texture=42
       .CDefs.0.CDefDataEntry=3 -o ${REC_OUT}/set.bin --names-out ${REC_OUT}/set-names.bin)
myrel_record_case(gamebin_set_then_info EXIT 0 REQUIRES gamebin_set_done
  STDOUT "\"name\": \"WOLF\",.*\"data\": \"01000001000700000003000000ffffffff00001a2b7800000001000000022a0000000000c03f2a0000000000803e0100000000000000330000006772657900\".*\"name\": \"BEAR\",.*\"data\": \"000000000000001a2bfa000000630000000007000000030000003300000062726f776e00eeff\""
  ARGS gamebin info ${REC_OUT}/set.bin --names ${REC_OUT}/set-names.bin --json)
myrel_record_case(gamebin_set_then_show EXIT 0 REQUIRES gamebin_set_done
  STDOUT "\\(int\\)CDefDataEntry: 3 +\\[.CDefs.0.CDefDataEntry\\]\n          Links to \\(GameBINEntryID\\) : PLAIN\n.*\\(int\\)Health: 120 +\\[6699.Health\\]\n.*\\(int\\)Texture: 42 +\\[6699.Layers.1.Texture\\]\n               Links to \\(GUITextureID\\) : GUI_42\n          \\(float\\)Scale: 0.25 +\\[6699.Layers.1.Scale\\]\n"
  ARGS gamebin show ${REC_OUT}/set.bin --names ${REC_OUT}/set-names.bin --defs ${R}/defs.xml --record WOLF ${LINKS})
# A string that grows, in the XBox format; and a record with bytes beyond its type keeps them.
myrel_record_case(gamebin_set_xbox_string EXIT 0 SETUP gamebin_set_xbox_done STDOUT "^set 855638016.Label = dark grey \\(was grey\\)\n"
  ARGS gamebin set ${R}/xrecords.bin ${IN} --index 0 "855638016.Label=dark grey" -o ${REC_OUT}/xset.bin --names-out ${REC_OUT}/xset-names.bin)
myrel_record_case(gamebin_set_xbox_string_then_show EXIT 0 REQUIRES gamebin_set_xbox_done
  STDOUT "^Record 0: WOLF \\(CREATURE\\), 62 bytes, flags 1 0 0\n.*\\(string\\)Label: dark grey +\\[855638016.Label\\]\n$"
  ARGS gamebin show ${REC_OUT}/xset.bin ${IN} --index 0)
# A member line too wide for the column of paths keeps its path three blanks after it; the others
# keep their column.
# A STRING member is 8-bit text: a character it cannot hold is refused, not stored as '?'.
myrel_record_case(gamebin_set_string_without_8_bit_form EXIT 1
  STDERR "^myrel: 855638016.Label: '灰' \\(U\\+7070\\) at character 6 has no 8-bit form in Windows-1252\n$"
  ARGS gamebin set ${R}/xrecords.bin ${IN} --index 0 "855638016.Label=dark 灰" -o ${REC_OUT}/never.bin
  --names-out ${REC_OUT}/never-names.bin)
add_test(NAME cli.gamebin_set_refused_writes_nothing COMMAND sh -c "! ls '${REC_OUT}'/never* 2>/dev/null")
set_tests_properties(cli.gamebin_set_refused_writes_nothing PROPERTIES FIXTURES_REQUIRED myrel_records
  DEPENDS cli.gamebin_set_string_without_8_bit_form)
myrel_record_case(gamebin_set_long_string EXIT 0 SETUP gamebin_set_long_done
  ARGS gamebin set ${R}/records.bin ${IN} --index 0 "Tag.Label=a grey coat with a white blaze from the brow down"
       -o ${REC_OUT}/long.bin --names-out ${REC_OUT}/long-names.bin)
myrel_record_case(gamebin_set_long_string_then_show EXIT 0 REQUIRES gamebin_set_long_done
  STDOUT "\n     \\(int\\)Health: 100            \\[6699.Health\\]\n.*\n     \\(string\\)Label: a grey coat with a white blaze from the brow down   \\[855638016.Label\\]\n$"
  ARGS gamebin show ${REC_OUT}/long.bin ${IN} --index 0)
myrel_record_case(gamebin_set_keeps_bytes_beyond_the_type EXIT 0 SETUP gamebin_set_bear_done STDOUT "^set 6699.Health = 1 "
  ARGS gamebin set ${R}/records.bin ${IN} --record BEAR 6699.Health=1 -o ${REC_OUT}/bear.bin --names-out ${REC_OUT}/bear-names.bin)
myrel_record_case(gamebin_set_keeps_bytes_beyond_the_type_then_info EXIT 0 REQUIRES gamebin_set_bear_done
  STDOUT "\"data\": \"000000000000001a2b01000000630000000007000000030000003300000062726f776e00eeff\""
  ARGS gamebin info ${REC_OUT}/bear.bin --names ${REC_OUT}/bear-names.bin --json)
# The control named by its ID in hexadecimal or by its name: the same bytes as gamebin_set wrote.
myrel_record_case(gamebin_set_by_hex_id_and_name EXIT 0 SETUP gamebin_set_forms_done
  STDOUT "^set 0x1a2b.Health = 120 \\(was 100\\)\nset Body.Layers.1.Texture = 42 \\(was 43\\)\nset .CDefs.0.CDefDataEntry = 3 \\(was 1\\)\n"
  ARGS gamebin set ${R}/records.bin ${IN} --record WOLF 0x1a2b.Health=120 Body.Layers.1.Texture=42
       .CDefs.0.CDefDataEntry=3 -o ${REC_OUT}/forms.bin --names-out ${REC_OUT}/forms-names.bin)
add_test(NAME cli.gamebin_set_by_hex_id_and_name_same_bytes
  COMMAND ${CMAKE_COMMAND} -E compare_files ${REC_OUT}/set.bin ${REC_OUT}/forms.bin)
set_tests_properties(cli.gamebin_set_by_hex_id_and_name_same_bytes
  PROPERTIES FIXTURES_REQUIRED "myrel_records;gamebin_set_done;gamebin_set_forms_done")
# set takes the link options of show and dump, so that scripts can give every verb the same ones;
# they change nothing that is written (Health 64 -> 78 only).
myrel_record_case(gamebin_set_with_link_options EXIT 0 SETUP gamebin_set_links_done
  STDOUT "^set 6699.Health = 120 \\(was 100\\)\nwrote .*links.bin: PC database, 5 records"
  ARGS gamebin set ${R}/records.bin ${IN} --record WOLF 6699.Health=120 ${LINKS} --text ${R}/graphics.big
       --effects ${R}/graphics.big --frontend ${R}/textures.big --script ${R}/records.bin
       --frontend-bin ${R}/records.bin -o ${REC_OUT}/links.bin --names-out ${REC_OUT}/links-names.bin)
myrel_record_case(gamebin_set_with_link_options_then_info EXIT 0 REQUIRES gamebin_set_links_done
  STDOUT "\"name\": \"WOLF\",.*\"data\": \"01000001000700000001000000ffffffff00001a2b7800000001000000022a0000000000c03f2b0000000000803e0100000000000000330000006772657900\""
  ARGS gamebin info ${REC_OUT}/links.bin --names ${REC_OUT}/links-names.bin --json)
myrel_record_case(gamebin_set_with_a_link_archive_missing EXIT 1 STDERR "^myrel: cannot open .*nope.big"
  ARGS gamebin set ${R}/records.bin ${IN} --record WOLF 6699.Health=120 --graphics ${R}/nope.big
       -o ${REC_OUT}/x.bin --names-out ${REC_OUT}/xn.bin)

# Errors carry the member's message and write nothing; a value the member refuses is a usage error.
myrel_record_case(gamebin_set_bad_value EXIT 2 SETUP gamebin_set_refused STDERR "^myrel: 6699.Health: .*abc.*int"
  ARGS gamebin set ${R}/records.bin ${IN} --record WOLF 6699.Model=5 6699.Health=abc -o ${REC_OUT}/refused.bin --names-out ${REC_OUT}/refused-names.bin)
myrel_record_case(gamebin_set_bad_value_wrote_nothing EXIT 1 REQUIRES gamebin_set_refused STDERR "^myrel: cannot open .*refused-names.bin"
  ARGS gamebin info ${REC_OUT}/refused.bin --names ${REC_OUT}/refused-names.bin)
myrel_record_case(gamebin_set_out_of_range EXIT 2 STDERR "^myrel: 6699.Count: .*256"
  ARGS gamebin set ${R}/records.bin ${IN} --record WOLF 6699.Count=256 -o ${REC_OUT}/x.bin --names-out ${REC_OUT}/xn.bin)
myrel_record_case(gamebin_set_count_is_the_arrays EXIT 0 SETUP gamebin_set_count_done STDOUT "^set 6699.Count = 9 \\(was 2\\)\n"
  ARGS gamebin set ${R}/records.bin ${IN} --record WOLF 6699.Count=9 -o ${REC_OUT}/count.bin --names-out ${REC_OUT}/count-names.bin)
myrel_record_case(gamebin_set_count_is_the_arrays_then_show EXIT 0 REQUIRES gamebin_set_count_done
  STDOUT "\\(byte\\)Count: 2 +\\[6699.Count\\]\n     Array: Layers\\[2\\]\n"
  ARGS gamebin show ${REC_OUT}/count.bin ${IN} --record WOLF)
foreach(bad
    "6699.Nope=1|6699.Nope: no member Nope here"
    "6699.Layers.2.Texture=1|6699.Layers.2.Texture: array Layers has no element 2 \\(it has 2\\)"
    "6699.Layers=1|6699.Layers: no member Layers here"
    "6699.Layers.x.Texture=1|'x' is not an element position"
    "1A2B.Health=1|CREATURE has no control '1A2B' \\(for an ID in hexadecimal write 0x1A2B\\). it has: 6699 \\(0x1A2B, Body\\), 855638016 \\(0x33000000, Tag\\)\n$"
    "7.Health=1|CREATURE has no control 7 \\(7 in hexadecimal\\). it has: 6699 \\(0x1A2B, Body\\), 855638016 \\(0x33000000, Tag\\)\n$"
    "0x7.Health=1|CREATURE has no control 0x7 \\(7 in decimal\\). it has: 6699 "
    "Nope.Health=1|CREATURE has no control 'Nope'. it has: 6699 \\(0x1A2B, Body\\), 855638016 \\(0x33000000, Tag\\)\n$"
    "0xZZ.Health=1|'0xZZ' is not a control ID in hexadecimal\n$"
    "0x100000000.Health=1|'0x100000000' is not a control ID in hexadecimal\n$"
    ".Other.0.X=1|the CDef listing has only the array CDefs"
    ".CDefs.1.CDefName=1|array CDefs has no element 1 \\(it has 1\\)"
    "Health=1|needs a control and a member")
  string(REPLACE "|" ";" parts "${bad}")
  list(GET parts 0 assignment)
  list(GET parts 1 message)
  string(MAKE_C_IDENTIFIER "${assignment}" id)
  myrel_record_case(gamebin_set_path_${id} EXIT 1 STDERR "^myrel: .*${message}"
    ARGS gamebin set ${R}/records.bin ${IN} --record WOLF ${assignment} -o ${REC_OUT}/x.bin --names-out ${REC_OUT}/xn.bin)
endforeach()
myrel_record_case(gamebin_set_not_an_assignment EXIT 2 STDERR "'6699.Health' is not PATH=VALUE"
  ARGS gamebin set ${R}/records.bin ${IN} --record WOLF 6699.Health -o ${REC_OUT}/x.bin --names-out ${REC_OUT}/xn.bin)
myrel_record_case(gamebin_set_over_the_names EXIT 1 STDERR "^myrel: refusing to write .*/names.bin: it is the input names table\n$"
  ARGS gamebin set ${R}/records.bin ${IN} --record WOLF 6699.Health=1 -o ${R}/names.bin --names-out ${REC_OUT}/xn.bin)
myrel_record_case(gamebin_set_no_definition_type EXIT 1 STDERR "no definition type 'UNKNOWN'"
  ARGS gamebin set ${R}/records.bin ${IN} --record ODD 6699.Health=1 -o ${REC_OUT}/x.bin --names-out ${REC_OUT}/xn.bin)

# definitions
myrel_record_case(gamebin_definitions EXIT 0
  STDOUT "^.*defs.xml: 2 controls, 2 definition types\nControl: 1A2B - Body\n     \\(int\\)Health  - Hit points\n     \\(uint\\)Model -> ModelID /\\^BLD/\n     \\(byte\\)Count\n     Array: Layers\\[Count\\]\n          \\(int\\)Texture -> GUITextureID\n          \\(float\\)Scale\n     \\(int\\)Friend -> GameBINEntryID\n     \\(int\\)Shader -> ShaderID\nControl: 33000000 - Tag\n     \\(string\\)Label\nDefinitionType: CREATURE \\(CDef listing\\)\n     Control: 1A2B - Body\n     Control: 33000000 - Tag\nDefinitionType: EMPTY\n$"
  ARGS gamebin definitions ${R}/defs.xml)
myrel_record_case(gamebin_definitions_json EXIT 0
  STDOUT "^{\n  \"controls\": .\n    {\n      \"id\": \"1A2B\",\n      \"name\": \"Body\",\n      \"members\": .\n        {\n          \"name\": \"Health\",\n          \"type\": \"int\",\n          \"comments\": \"Hit points\"\n        },\n        {\n          \"name\": \"Model\",\n          \"type\": \"uint\",\n          \"link\": {\n            \"to\": \"ModelID\",\n            \"restriction\": \"\\^BLD\"\n          }\n        },.*{\n          \"array\": \"Layers\",\n          \"elementcount\": \"Count\",\n          \"members\": ..*\"definitions\": .\n    {\n      \"name\": \"CREATURE\",\n      \"hasCDefListing\": true,\n      \"controls\": .\n        {\n          \"id\": \"1A2B\",\n          \"name\": \"Body\"\n        },\n        {\n          \"id\": \"33000000\",\n          \"name\": \"Tag\"\n        }\n      .\n    },\n    {\n      \"name\": \"EMPTY\",\n      \"hasCDefListing\": false,\n      \"controls\": ..\n    }\n  .\n}\n$"
  ARGS gamebin definitions ${R}/defs.xml --json)
myrel_record_case(gamebin_definitions_bad_listing EXIT 1 STDERR "^myrel: Error reading DefinitionType\\[X\\]"
  ARGS gamebin definitions ${R}/bad-defs.xml)
myrel_record_case(gamebin_definitions_missing EXIT 1 STDERR "^myrel: .*nope.xml" ARGS gamebin definitions ${R}/nope.xml)
myrel_record_case(gamebin_help_records EXIT 0
  STDOUT "info.*repack.*extract.*pack.*show.*dump.*set.*definitions.*Example: myrel gamebin" ARGS help gamebin)
