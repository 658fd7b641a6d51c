# myrel anim: list, info and keys over the sample's animations and over anim.big, written by
# AnimFixtures.cpp (bank MBANK_ALLMESHES: ANIM_GOOD ID 1, then the damaged ANIM_SHORT, ANIM_LZO,
# ANIM_TAG, ANIM_INDEX and ANIM_PAST, IDs 2 to 6).
myrel_cli_fixture(myrel_anims myrel_anim_fixtures ${CMAKE_CURRENT_LIST_DIR}/../AnimFixtures.cpp
  LIBS MyrelSample MyrelContentManagement)
set(A "${CMAKE_CURRENT_BINARY_DIR}/myrel_anims/anim.big")
# The sample that sample.cmake writes (fixture "sample").
set(SAMPLE "${CMAKE_CURRENT_BINARY_DIR}/cli-sample/first")
function(myrel_anim_sample_case name)
  myrel_cli_case(${name} ${ARGN})
  set_tests_properties(cli.${name} PROPERTIES FIXTURES_REQUIRED sample)
endfunction()
function(myrel_anim_case name)
  myrel_fixture_case(myrel_anims ${name} ${ARGN})
endfunction()

myrel_anim_sample_case(anim_list_sample EXIT 0
  STDOUT "^MBANK_ALLMESHES:\n +4  ANIM_WOLF_WALK +1 object, 2 bones, 32 keys, plays \"walk\"\n +5  ANIM_WOLF_IDLE +1 object, 2 bones, 8 keys, plays \"idle\"\n +6  ANIM_WOLF_HOWL +2 objects, 2 bones, 30 keys, plays \"howl\"\n3 animations\n$"
  ARGS anim list ${SAMPLE}/graphics.big)
# The idle has no index tables: the head's three rotations serve keys 0, 1 and 2, then key 2 holds.
myrel_anim_sample_case(anim_keys_without_index_tables EXIT 0
  STDOUT "\n +2 +0.067s  \\(0, 0.247404, 0, 0.968912\\) +\\(0, 0.5, 0.5\\)\n +3 +0.100s  \\(0, 0.247404, 0, 0.968912\\) +\\(0, 0.5, 0.5\\)\n"
  ARGS anim keys ${SAMPLE}/graphics.big --symbol ANIM_WOLF_IDLE --bone head)
# Index tables choose the values; positions are scaled (4 x 0.01).
myrel_anim_sample_case(anim_keys_with_index_tables EXIT 0
  STDOUT "\n +5 +0.167s  \\(0, -0.0998334, 0, 0.995004\\) +\\(0, 0.04, 0\\)\n"
  ARGS anim keys ${SAMPLE}/graphics.big --symbol ANIM_WOLF_WALK --bone root_bone)
myrel_anim_sample_case(anim_info_second_object_and_helpers EXIT 0
  STDOUT "object 1 \"howl_jaw\": 0 masks, 1 bone\n  jaw: 2 keys, .*\nhelpers 0: 1 TMEV, 1 MVEC, 1 XALO\n$"
  ARGS anim info ${SAMPLE}/graphics.big --symbol ANIM_WOLF_HOWL)
myrel_anim_sample_case(anim_info_json EXIT 0
  STDOUT "\"helpers\": .\n    {\n      \"TMEV\": .\n        .\n          1,\n          2,\n          3,\n          4\n        .\n      .,\n      \"MVEC\": .*\"XALO\": .\n        .\n          15,\n          29\n"
  ARGS anim info ${SAMPLE}/graphics.big --symbol ANIM_WOLF_HOWL --json)
myrel_anim_sample_case(anim_keys_no_object EXIT 1 STDERR "^myrel: entry 'ANIM_WOLF_WALK' \\(ID 4\\) has no object 1 \\(it has 1\\)\n$"
  ARGS anim keys ${SAMPLE}/graphics.big --symbol ANIM_WOLF_WALK --object 1 --bone head)
myrel_anim_sample_case(anim_keys_needs_bone EXIT 2 STDERR "--bone is required"
  ARGS anim keys ${SAMPLE}/graphics.big --symbol ANIM_WOLF_WALK)

myrel_anim_case(anim_keys_good EXIT 0
  STDOUT "^object \"good\", bone root_bone: 3 keys at 30 a second\n.*\n +0 +0.000s  \\(0, 1, 0, 0\\) +\\(1, 2, 3\\)\n +1 +0.033s  \\(0, 0, 0, 1\\) +\\(1, 2, 3\\)\n +2 +0.067s  \\(0, 1, 0, 0\\) +\\(1, 2, 3\\)\n$"
  ARGS anim keys ${A} --id 1 --bone root_bone)
# Damaged entries: one line naming the file, the entry, the chunk and the offset; exit status 1.
myrel_anim_case(anim_info_short EXIT 1
  STDERR "^myrel: [^\n]*anim.big: animation entry 'ANIM_SHORT' \\(ID 2\\): offset 0: animation data of 2 bytes\n$"
  ARGS anim info ${A} --symbol ANIM_SHORT)
myrel_anim_case(anim_info_lzo EXIT 1
  STDERR "^myrel: [^\n]*anim.big: animation entry 'ANIM_LZO' \\(ID 3\\): the packed animation does not unpack: "
  ARGS anim info ${A} --symbol ANIM_LZO)
myrel_anim_case(anim_info_unknown_tag EXIT 1
  STDERR "^myrel: [^\n]*anim.big: animation entry 'ANIM_TAG' \\(ID 4\\) animation body chunk: offset 34: unknown chunk tag\n$"
  ARGS anim info ${A} --symbol ANIM_TAG)
myrel_anim_case(anim_info_short_index_table EXIT 1
  STDERR "^myrel: [^\n]*AOBJ chunk: offset [0-9]+: XSEQ rotation index table of 2 entries is shorter than the 3 keys\n$"
  ARGS anim keys ${A} --symbol ANIM_INDEX --bone root_bone)
myrel_anim_case(anim_info_index_past_values EXIT 1
  STDERR "^myrel: [^\n]*AOBJ chunk: offset [0-9]+: XSEQ position index 1 of key 2 is past the 1 values\n$"
  ARGS anim info ${A} --symbol ANIM_PAST)
# A list shows every entry, the damaged ones as such, and then fails.
myrel_anim_case(anim_list_damaged EXIT 1
  STDOUT "^MBANK_ALLMESHES:\n +1  ANIM_GOOD +1 object, 1 bone, 3 keys, plays \"good\"\n +2  ANIM_SHORT +damaged\n +3  ANIM_LZO +damaged\n +4  ANIM_TAG +damaged\n +5  ANIM_INDEX +damaged\n +6  ANIM_PAST +damaged\n6 animations\n$"
  STDERR "^myrel: 5 damaged animation entries, the first [^\n]*ANIM_SHORT"
  ARGS anim list ${A})
myrel_anim_case(anim_list_json_damaged EXIT 1
  STDOUT "\"symbol\": \"ANIM_TAG\",\n      \"length\": [0-9]+,\n      \"error\": \"[^\"]*unknown chunk tag\""
  ARGS anim list ${A} --json)
