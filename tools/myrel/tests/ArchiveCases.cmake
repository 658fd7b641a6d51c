# The cases `myrel big` and `myrel bbb` share, run against an archive packed from
# tests/fixtures/<noun>/. Cases that use files made by earlier ones name them as fixtures.
include_guard(GLOBAL)

# BANK names the first bank for --bank; DAMAGE_AT is the offset of a field whose corruption must be
# caught (the bank table offset of BIG, the bank count of BBB); ARGN is the expected start of info.
function(myrel_archive_cli_cases noun bank damage_at)
  set(work "${CMAKE_CURRENT_BINARY_DIR}/cli-${noun}")
  set(fixture "${CMAKE_CURRENT_SOURCE_DIR}/tests/fixtures/${noun}")
  file(MAKE_DIRECTORY "${work}")
  set(a "${work}/a.${noun}")

  myrel_cli_case(${noun}_pack EXIT 0 STDOUT "^packed .* into " ARGS ${noun} pack ${fixture} ${a})
  set_tests_properties(cli.${noun}_pack PROPERTIES FIXTURES_SETUP ${noun}_packed)

  myrel_cli_case(${noun}_info EXIT 0
    STDOUT "archive, magic ${ARGN}.*\n +0 +7 +3 +5 B +[0-9]+  MESH_HERO\n +1 +8 +1 +7 B +[0-9]+  \\.\\./\\.\\./TEX_ESCAPE\n"
    ARGS ${noun} info ${a})
  myrel_cli_case(${noun}_extract EXIT 0 STDOUT "^extracted 2 entries of 2 banks" ARGS ${noun} extract ${a} ${work}/x)
  myrel_cli_case(${noun}_extract_one_bank EXIT 0 STDOUT "^extracted 0 entries of 1 bank " ARGS ${noun} extract ${a} ${work}/y --bank 1)
  myrel_cli_case(${noun}_extract_unknown_bank EXIT 1 STDERR "^myrel: no bank" ARGS ${noun} extract ${a} ${work}/z --bank NOPE)
  # Each --bank takes one value: the folder after them is still DIR.
  myrel_cli_case(${noun}_extract_banks_before_dir EXIT 0 STDOUT "^extracted 2 entries of 2 banks to .*/w\n"
    ARGS ${noun} extract ${a} --bank 1 --bank 0 ${work}/w)
  set_tests_properties(cli.${noun}_info cli.${noun}_extract cli.${noun}_extract_one_bank cli.${noun}_extract_unknown_bank
    cli.${noun}_extract_banks_before_dir PROPERTIES FIXTURES_REQUIRED ${noun}_packed)
  set_tests_properties(cli.${noun}_extract PROPERTIES FIXTURES_SETUP ${noun}_extracted)

  # Nothing escapes the folder, whatever the symbol names hold.
  add_test(NAME cli.${noun}_extract_stays_inside
    COMMAND ${CMAKE_COMMAND} -E cat ${work}/x/b0-e1-.._.._TEX_ESCAPE.bin ${work}/x/manifest.json)
  set_tests_properties(cli.${noun}_extract_stays_inside PROPERTIES FIXTURES_REQUIRED ${noun}_extracted
    PASS_REGULAR_EXPRESSION "^texture{.*\"file\": \"b0-e1-.._.._TEX_ESCAPE.bin\"")

  myrel_cli_case(${noun}_pack_extracted EXIT 0 ARGS ${noun} pack ${work}/x ${work}/b.${noun})
  myrel_cli_case(${noun}_repack EXIT 0 STDOUT "^rewrote " ARGS ${noun} repack ${a} ${work}/c.${noun})
  set_tests_properties(cli.${noun}_pack_extracted PROPERTIES FIXTURES_REQUIRED ${noun}_extracted FIXTURES_SETUP ${noun}_copies)
  set_tests_properties(cli.${noun}_repack PROPERTIES FIXTURES_REQUIRED ${noun}_packed FIXTURES_SETUP ${noun}_copies)
  foreach(copy b c)
    add_test(NAME cli.${noun}_${copy}_identical COMMAND ${CMAKE_COMMAND} -E compare_files ${a} ${work}/${copy}.${noun})
    set_tests_properties(cli.${noun}_${copy}_identical PROPERTIES FIXTURES_REQUIRED "${noun}_packed;${noun}_copies")
  endforeach()

  # Refused onto its own input (spelled differently), which stays byte for byte as it was.
  myrel_cli_case(${noun}_repack_onto_itself EXIT 1 STDERR "^myrel: refusing to write .*/c.${noun}: it is the input archive\n$"
    ARGS ${noun} repack ${work}/c.${noun} ${work}/../cli-${noun}/c.${noun})
  set_tests_properties(cli.${noun}_repack_onto_itself PROPERTIES FIXTURES_REQUIRED "${noun}_packed;${noun}_copies")
  set_tests_properties(cli.${noun}_c_identical PROPERTIES DEPENDS cli.${noun}_repack_onto_itself)

  myrel_cli_case(${noun}_add EXIT 0 STDOUT "^added entry ID 9 \"NEW\"" ARGS ${noun} add ${a} --bank ${bank} --symbol NEW
    --type 9 ${fixture}/tex.bin -o ${work}/added.${noun})
  set_tests_properties(cli.${noun}_add PROPERTIES FIXTURES_REQUIRED ${noun}_packed FIXTURES_SETUP ${noun}_added)
  myrel_cli_case(${noun}_add_shows EXIT 0 STDOUT "\n +2 +9 +9 +7 B +[0-9]+  NEW\n" ARGS ${noun} info ${work}/added.${noun})
  myrel_cli_case(${noun}_add_refuses_a_symbol_without_8_bit_form EXIT 1
    STDERR "^myrel: symbol: '☃' \\(U\\+2603\\) at character 4 has no 8-bit form in Windows-1252\n$"
    ARGS ${noun} add ${a} --bank ${bank} --symbol "TEX☃" --type 9 ${fixture}/tex.bin -o ${work}/refused.${noun})
  set_tests_properties(cli.${noun}_add_refuses_a_symbol_without_8_bit_form PROPERTIES FIXTURES_REQUIRED ${noun}_packed)
  myrel_cli_case(${noun}_add_duplicate_id EXIT 1 STDERR "already has an entry with ID 7" ARGS ${noun} add ${a}
    --bank ${bank} --symbol NEW --type 9 --id 7 ${fixture}/tex.bin -o ${work}/dup.${noun})
  myrel_cli_case(${noun}_replace EXIT 0 STDOUT "^replaced the data of entry ID 7" ARGS ${noun} replace ${work}/added.${noun}
    --bank ${bank} --symbol MESH_HERO ${fixture}/tex.bin -o ${work}/replaced.${noun})
  set_tests_properties(cli.${noun}_replace PROPERTIES FIXTURES_SETUP ${noun}_replaced)
  myrel_cli_case(${noun}_replace_shows EXIT 0 STDOUT "\n +0 +7 +3 +7 B +[0-9]+  MESH_HERO\n" ARGS ${noun} info ${work}/replaced.${noun})
  set_tests_properties(cli.${noun}_replace_shows PROPERTIES FIXTURES_REQUIRED ${noun}_replaced)
  myrel_cli_case(${noun}_replace_missing EXIT 1 STDERR "has no entry with ID 99" ARGS ${noun} replace ${a}
    --bank ${bank} --id 99 ${fixture}/tex.bin -o ${work}/none.${noun})
  myrel_cli_case(${noun}_replace_needs_one_key EXIT 2 STDERR "exactly one of --id and --symbol" ARGS ${noun} replace ${a}
    --bank ${bank} ${fixture}/tex.bin -o ${work}/none.${noun})
  set_tests_properties(cli.${noun}_add_shows cli.${noun}_replace cli.${noun}_add_duplicate_id cli.${noun}_replace_missing
    cli.${noun}_replace_needs_one_key PROPERTIES FIXTURES_REQUIRED "${noun}_packed;${noun}_added")

  # Damaged archives: a clean message with the file and offset, exit status 1.
  add_test(NAME cli.${noun}_damage
    COMMAND sh -c "head -c 60 '${a}' > '${work}/cut.${noun}' && cp '${a}' '${work}/bad.${noun}' && printf '\\377\\377\\377\\177' | dd of='${work}/bad.${noun}' bs=1 seek=${damage_at} conv=notrunc 2>/dev/null")
  set_tests_properties(cli.${noun}_damage PROPERTIES FIXTURES_REQUIRED ${noun}_packed FIXTURES_SETUP ${noun}_damaged)
  myrel_cli_case(${noun}_truncated EXIT 1 STDERR "^myrel: [^\n]*cut.${noun}: offset [0-9]+: " ARGS ${noun} info ${work}/cut.${noun})
  myrel_cli_case(${noun}_corrupt_count EXIT 1 STDERR "^myrel: [^\n]*bad.${noun}: offset [0-9]+: " ARGS ${noun} repack
    ${work}/bad.${noun} ${work}/bad-out.${noun})
  set_tests_properties(cli.${noun}_truncated cli.${noun}_corrupt_count PROPERTIES FIXTURES_REQUIRED ${noun}_damaged)

  myrel_cli_case(${noun}_missing_file EXIT 1 STDERR "^myrel: cannot open .*missing" ARGS ${noun} info ${work}/missing.${noun})
  myrel_cli_case(${noun}_help EXIT 0 STDOUT "info.*extract.*pack.*repack.*add.*replace.*Example: myrel ${noun}"
    ARGS ${noun} --help)
  myrel_cli_case(${noun}_needs_a_verb EXIT 2 STDERR "^myrel: " ARGS ${noun})
endfunction()
