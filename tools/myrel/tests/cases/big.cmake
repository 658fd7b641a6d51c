# myrel big: info, extract, pack, repack, add, replace (shared cases in tests/ArchiveCases.cmake).
include("${CMAKE_CURRENT_SOURCE_DIR}/tests/ArchiveCases.cmake")
myrel_archive_cli_cases(big GBANK_MAIN 8 "BIGB, version 101, content type 510, 2 banks\n\nbank 0 \"GBANK_MAIN\": ID 3, block size 4, 2 entries")

myrel_cli_case(big_info_json EXIT 0
  STDOUT "^{\n  \"format\": \"BIG\",\n  \"magic\": \"BIGB\",\n  \"version\": 101,\n  \"contentType\": 510,\n  \"banks\": .\n    {\n      \"index\": 0,\n      \"name\": \"GBANK_MAIN\",\n      \"id\": 3,\n      \"blockSize\": 4,\n      \"entries\": .\n        {\n          \"index\": 0,\n          \"id\": 7,\n          \"type\": 3,\n          \"magic\": 171,\n          \"length\": 5,\n          \"startOffset\": 16,\n          \"devFileType\": 2,\n          \"symbol\": \"MESH_HERO\",\n          \"devCRC\": 5,\n          \"devSources\": .\n            \"hero.max\",\n            \"hero.tga\"\n          .,\n          \"subHeader\": \"0102ff\"\n        },"
  ARGS big info --json ${CMAKE_CURRENT_BINARY_DIR}/cli-big/a.big)
myrel_cli_case(big_extract_bank_by_name EXIT 0 STDOUT "^extracted 2 entries of 1 bank " ARGS big extract
  ${CMAKE_CURRENT_BINARY_DIR}/cli-big/a.big ${CMAKE_CURRENT_BINARY_DIR}/cli-big/named --bank GBANK_MAIN)
myrel_cli_case(big_pack_wrong_format EXIT 1 STDERR "describes a BBB archive" ARGS big pack
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/fixtures/bbb ${CMAKE_CURRENT_BINARY_DIR}/cli-big/wrong.big)
set_tests_properties(cli.big_info_json cli.big_extract_bank_by_name PROPERTIES FIXTURES_REQUIRED big_packed)
myrel_cli_case(big_pack_refuses_paths_outside EXIT 1 STDERR "must be a relative path inside" ARGS big pack
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/fixtures/escape ${CMAKE_CURRENT_BINARY_DIR}/cli-big/escape.big)
myrel_cli_case(big_pack_without_manifest EXIT 1 STDERR "^myrel: cannot open .*manifest.json" ARGS big pack
  ${CMAKE_CURRENT_SOURCE_DIR}/tests ${CMAKE_CURRENT_BINARY_DIR}/cli-big/none.big)
