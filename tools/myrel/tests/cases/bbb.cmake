# myrel bbb: info, extract, pack, repack, add, replace (shared cases in tests/ArchiveCases.cmake).
include("${CMAKE_CURRENT_SOURCE_DIR}/tests/ArchiveCases.cmake")
myrel_archive_cli_cases(bbb 0 12 "BBBB, version 117, content type 2, 2 banks\n\nbank 0: block size 16, reserved 77, 2 entries")

myrel_cli_case(bbb_info_json EXIT 0
  STDOUT "^{\n  \"format\": \"BBB\",\n  \"magic\": \"BBBB\",\n  \"version\": 117,\n  \"contentType\": 2,\n  \"banks\": .\n    {\n      \"index\": 0,\n      \"blockSize\": 16,\n      \"reserved\": 77,\n      \"entries\": .\n        {\n          \"index\": 0,\n          \"id\": 7,\n          \"type\": 3,\n          \"magic\": 171,\n          \"length\": 5,\n          \"startOffset\": 48,\n"
  ARGS bbb info --json ${CMAKE_CURRENT_BINARY_DIR}/cli-bbb/a.bbb)
myrel_cli_case(bbb_bank_by_name_refused EXIT 1 STDERR "BBB banks are chosen by index" ARGS bbb extract
  ${CMAKE_CURRENT_BINARY_DIR}/cli-bbb/a.bbb ${CMAKE_CURRENT_BINARY_DIR}/cli-bbb/named --bank MAIN)
set_tests_properties(cli.bbb_info_json cli.bbb_bank_by_name_refused PROPERTIES FIXTURES_REQUIRED bbb_packed)
