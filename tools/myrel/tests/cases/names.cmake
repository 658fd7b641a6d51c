# myrel names: info, find and add over a names table written by DatabaseFixtures.cpp
# (Weapon at offset 4, Creature 15, SWORD_01 28, HERO 41).
include(${CMAKE_CURRENT_LIST_DIR}/../DatabaseFixtures.cmake)
set(F "${DB_FIXTURES}")

myrel_database_case(names_info EXIT 0
  STDOUT "names.bin: 4 names, next offset 50, header 4e414d4500000001040000003200000000000000\n.*index +offset +enum +name\n +0 +4  0x11111111  Weapon\n.*\n +3 +41  0x44444444  HERO\n$"
  ARGS names info ${F}/names.bin)
myrel_database_case(names_info_json EXIT 0
  STDOUT "^{\n  \"entryCount\": 4,\n  \"nextOffset\": 50,\n  \"header\": \"4e414d4500000001040000003200000000000000\",\n  \"names\": .\n    {\n      \"index\": 0,\n      \"offset\": 4,\n      \"enum\": 286331153,\n      \"name\": \"Weapon\"\n    },"
  ARGS names info ${F}/names.bin --json)
myrel_database_case(names_info_short EXIT 1 STDERR "^myrel: .*short-names.bin: offset 66: the file ends inside the key of name 4 of 9\n$"
  ARGS names info ${F}/short-names.bin)
myrel_database_case(names_info_missing EXIT 1 STDERR "^myrel: cannot open .*missing.bin" ARGS names info ${F}/missing.bin)

myrel_database_case(names_find_name EXIT 0 STDOUT "\n +3 +41  0x44444444  HERO\n$" ARGS names find ${F}/names.bin --name HERO)
myrel_database_case(names_find_offset_json EXIT 0
  STDOUT "\"index\": 2,\n  \"offset\": 28,\n  \"enum\": 858993459,\n  \"name\": \"SWORD_01\""
  ARGS names find ${F}/names.bin --offset 28 --json)
myrel_database_case(names_find_enum_hex EXIT 0 STDOUT "  Creature\n$" ARGS names find ${F}/names.bin --enum 0x22222222)
myrel_database_case(names_find_none EXIT 1 STDERR "^myrel: .*names.bin has no name with offset 5\n$"
  ARGS names find ${F}/names.bin --offset 5)
myrel_database_case(names_find_two_keys EXIT 2 STDERR "exactly one of" ARGS names find ${F}/names.bin --offset 4 --name HERO)
myrel_database_case(names_find_no_key EXIT 2 STDERR "exactly one of" ARGS names find ${F}/names.bin)
myrel_database_case(names_find_bad_number EXIT 2 STDERR "--enum: '0xZZ' is not a 32-bit number" ARGS names find ${F}/names.bin --enum 0xZZ)

myrel_database_case(names_add EXIT 0 SETUP names_added
  STDOUT "^added   offset +50  0x[0-9A-F]+  NEW_ONE\npresent offset +4  0x11111111  Weapon\nwrote .*added.bin: 5 names\n$"
  ARGS names add ${F}/names.bin NEW_ONE Weapon -o ${DB_OUT}/added.bin)
myrel_database_case(names_add_then_info EXIT 0 REQUIRES names_added
  STDOUT "\"entryCount\": 5,\n  \"nextOffset\": 62,.*\"offset\": 50,\n      \"enum\": [0-9]+,\n      \"name\": \"NEW_ONE\""
  ARGS names info ${DB_OUT}/added.bin --json)
# A name that the table's 8-bit text cannot hold is refused, naming the character; nothing is written.
myrel_database_case(names_add_refuses_a_name_without_8_bit_form EXIT 1
  STDERR "^myrel: name '商人': '商' \\(U\\+5546\\) at character 1 has no 8-bit form in Windows-1252\n$"
  ARGS names add ${F}/names.bin NEW_ONE 商人 -o ${DB_OUT}/refused-names.bin)
add_test(NAME cli.names_add_refused_writes_nothing COMMAND sh -c "! ls '${DB_OUT}'/refused-names.bin 2>/dev/null")
set_tests_properties(cli.names_add_refused_writes_nothing PROPERTIES FIXTURES_REQUIRED myrel_databases
  DEPENDS cli.names_add_refuses_a_name_without_8_bit_form)
myrel_database_case(names_add_to_empty EXIT 1 STDERR "^myrel: .*has no names" ARGS names add ${F}/empty-names.bin X -o ${DB_OUT}/e.bin)
myrel_database_case(names_add_needs_output EXIT 2 STDERR "^myrel: .*output" ARGS names add ${F}/names.bin X)
myrel_database_case(names_help EXIT 0 STDOUT "info.*find.*add.*Example: myrel names" ARGS help names)
