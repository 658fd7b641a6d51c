# myrel gamebin: info, repack, extract and pack over the databases written by
# DatabaseFixtures.cpp: pc.bin (SWORD_01/Weapon deadbeef, HERO/Creature 010203, an unnamed
# Weapon without data) and xbox.bin (ghost/Creature keyed 0x12345678, an unnamed Weapon).
include(${CMAKE_CURRENT_LIST_DIR}/../DatabaseFixtures.cmake)
set(F "${DB_FIXTURES}")
set(NAMES --names ${F}/names.bin)
set(PC_JSON "\"platform\": \"PC\",\n  \"header\": \"000100000000000000\",\n  \"records\": \\[\n    {\n      \"index\": 0,\n      \"name\": \"SWORD_01\",\n      \"nameEnum\": 858993459,\n      \"definition\": \"Weapon\",\n      \"length\": 4,\n      \"data\": \"deadbeef\"\n    },\n    {\n      \"index\": 1,\n      \"name\": \"HERO\",\n      \"nameEnum\": 1145324612,\n      \"definition\": \"Creature\",\n      \"length\": 3,\n      \"data\": \"010203\"\n    },\n    {\n      \"index\": 2,\n      \"name\": \"\",\n      \"nameEnum\": 0,\n      \"definition\": \"Weapon\",\n      \"length\": 0,\n      \"data\": \"\"\n    }\n  \\]")
set(XBOX_JSON "\"platform\": \"XBox\",\n  \"header\": \"00aa00000000000000\",\n  \"records\": \\[\n    {\n      \"index\": 0,\n      \"name\": \"ghost\",\n      \"nameEnum\": 305419896,\n      \"definition\": \"Creature\",\n      \"length\": 2,\n      \"data\": \"0707\"\n    },\n    {\n      \"index\": 1,\n      \"name\": \"\",\n      \"nameEnum\": 0,\n      \"definition\": \"Weapon\",\n      \"length\": 1,\n      \"data\": \"09\"\n    }\n  \\]")

myrel_database_case(gamebin_info EXIT 0
  STDOUT "pc.bin: PC database, 3 records, header 000100000000000000\n +index  definition  name enum +length  name\n +0  Weapon +0x33333333 +4  SWORD_01\n +1  Creature +0x44444444 +3  HERO\n +2  Weapon +0x00000000 +0  \n$"
  ARGS gamebin info ${F}/pc.bin ${NAMES})
myrel_database_case(gamebin_info_json EXIT 0 STDOUT "^{\n  ${PC_JSON}\n}\n$" ARGS gamebin info ${F}/pc.bin ${NAMES} --json)
myrel_database_case(gamebin_info_xbox_json EXIT 0 STDOUT "^{\n  ${XBOX_JSON}\n}\n$" ARGS gamebin info ${F}/xbox.bin ${NAMES} --json)
myrel_database_case(gamebin_info_truncated EXIT 1 STDERR "^myrel: .*truncated.bin: offset [0-9]+: block record 2: its stream starts at [0-9]+, past the"
  ARGS gamebin info ${F}/truncated.bin ${NAMES})
myrel_database_case(gamebin_info_bad_stream EXIT 1 STDERR "^myrel: .*bad-stream.bin: offset [0-9]+: block 1 has a damaged zlib stream of 4 bytes"
  ARGS gamebin info ${F}/bad-stream.bin ${NAMES})
myrel_database_case(gamebin_info_wrong_names EXIT 1 STDERR "^myrel: .*pc.bin: offset 13: record 0: its definition offset 4 names no entry of the names table .*empty-names.bin\n$"
  ARGS gamebin info ${F}/pc.bin --names ${F}/empty-names.bin)
myrel_database_case(gamebin_info_not_a_database EXIT 1
  STDERR "^myrel: [^\n]*names.bin is a names table, not a game definition database\n$" ARGS gamebin info ${F}/names.bin ${NAMES})
myrel_database_case(gamebin_info_needs_names EXIT 2 STDERR "^myrel: .*--names" ARGS gamebin info ${F}/pc.bin)

myrel_database_case(gamebin_repack EXIT 0 SETUP gamebin_repacked
  STDOUT "^wrote .*pc-repacked.bin: PC database, 3 records, [0-9]+ B\nwrote .*pc-names.bin: 4 names \\(0 added\\)\n$"
  ARGS gamebin repack ${F}/pc.bin ${NAMES} -o ${DB_OUT}/pc-repacked.bin --names-out ${DB_OUT}/pc-names.bin)
myrel_database_case(gamebin_repack_then_info EXIT 0 REQUIRES gamebin_repacked STDOUT "^{\n  ${PC_JSON}\n}\n$"
  ARGS gamebin info ${DB_OUT}/pc-repacked.bin --names ${DB_OUT}/pc-names.bin --json)
myrel_database_case(gamebin_repack_xbox EXIT 0 SETUP gamebin_repacked_xbox STDOUT "XBox database, 2 records"
  ARGS gamebin repack ${F}/xbox.bin ${NAMES} -o ${DB_OUT}/xbox-repacked.bin --names-out ${DB_OUT}/xbox-names.bin)
myrel_database_case(gamebin_repack_xbox_then_info EXIT 0 REQUIRES gamebin_repacked_xbox STDOUT "^{\n  ${XBOX_JSON}\n}\n$"
  ARGS gamebin info ${DB_OUT}/xbox-repacked.bin --names ${DB_OUT}/xbox-names.bin --json)
myrel_database_case(gamebin_repack_one_output_for_both EXIT 2 STDERR "two different files"
  ARGS gamebin repack ${F}/pc.bin ${NAMES} -o ${DB_OUT}/same.bin --names-out ${DB_OUT}/same.bin)
myrel_database_case(gamebin_repack_over_the_names EXIT 1 STDERR "^myrel: refusing to write .*/names.bin: it is the input names table\n$"
  ARGS gamebin repack ${F}/pc.bin ${NAMES} -o ${F}/names.bin --names-out ${DB_OUT}/n.bin)
myrel_database_case(gamebin_repack_damaged EXIT 1 STDERR "^myrel: .*truncated.bin"
  ARGS gamebin repack ${F}/truncated.bin ${NAMES} -o ${DB_OUT}/t.bin --names-out ${DB_OUT}/t-names.bin)

foreach(platform pc xbox)
  string(TOUPPER "${platform}" upper)
  myrel_database_case(gamebin_extract_${platform} EXIT 0 SETUP gamebin_extracted_${platform}
    STDOUT "^extracted [23] records of .*${platform}.bin .* to .*${platform}-extract\n$"
    ARGS gamebin extract ${F}/${platform}.bin ${NAMES} ${DB_OUT}/${platform}-extract)
  myrel_database_case(gamebin_pack_${platform} EXIT 0 REQUIRES gamebin_extracted_${platform} SETUP gamebin_packed_${platform}
    STDOUT "wrote .*${platform}-packed-names.bin: 4 names \\(0 added\\)\n$"
    ARGS gamebin pack ${DB_OUT}/${platform}-extract -o ${DB_OUT}/${platform}-packed.bin --names-out ${DB_OUT}/${platform}-packed-names.bin)
  myrel_database_case(gamebin_pack_${platform}_then_info EXIT 0 REQUIRES gamebin_packed_${platform}
    STDOUT "^{\n  ${${upper}_JSON}\n}\n$"
    ARGS gamebin info ${DB_OUT}/${platform}-packed.bin --names ${DB_OUT}/${platform}-packed-names.bin --json)
endforeach()
myrel_database_case(gamebin_extract_into_a_full_folder EXIT 1 STDERR "is not an empty folder"
  ARGS gamebin extract ${F}/pc.bin ${NAMES} ${F}/folder)

myrel_database_case(gamebin_pack_new_names EXIT 0 SETUP gamebin_packed_folder
  STDOUT "PC database, 2 records.*folder-names.bin: 6 names \\(2 added\\)\n$"
  ARGS gamebin pack ${F}/folder -o ${DB_OUT}/folder.bin --names-out ${DB_OUT}/folder-names.bin)
myrel_database_case(gamebin_pack_new_names_then_find EXIT 0 REQUIRES gamebin_packed_folder STDOUT " 50  0x[0-9A-F]+  NEW_RECORD\n$"
  ARGS names find ${DB_OUT}/folder-names.bin --name NEW_RECORD)
myrel_database_case(gamebin_pack_new_names_then_info EXIT 0 REQUIRES gamebin_packed_folder STDOUT "NewType +0x[0-9A-F]+ +0  NEW_RECORD\n$"
  ARGS gamebin info ${DB_OUT}/folder.bin --names ${DB_OUT}/folder-names.bin)
myrel_database_case(gamebin_pack_refuses_paths_outside EXIT 1 STDERR "'../pc.bin' is not a plain path inside the folder"
  ARGS gamebin pack ${F}/escape -o ${DB_OUT}/escape.bin --names-out ${DB_OUT}/escape-names.bin)
myrel_database_case(gamebin_pack_without_manifest EXIT 1 STDERR "^myrel: cannot open .*manifest.json"
  ARGS gamebin pack ${F}/folder/records -o ${DB_OUT}/x.bin --names-out ${DB_OUT}/x-names.bin)
myrel_database_case(gamebin_help EXIT 0 STDOUT "info.*repack.*extract.*pack.*Example: myrel gamebin" ARGS help gamebin)
