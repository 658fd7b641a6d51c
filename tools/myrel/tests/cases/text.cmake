# myrel text: list, show, set, export and import over text.big of TextFixtures.cpp (bank
# TEXT_ENGLISH_MAIN: texts 5 TXT_HELLO, 6 TXT_CAFE, 7 TXT_QUIRKS, 8 TXT_EMPTY, groups 40 and 41,
# 42 TXT_BROKEN that reads as neither; bank TEXT_FRENCH: text 5).
include(${CMAKE_CURRENT_LIST_DIR}/../TextFixtures.cmake)
set(F "${TEXT_FIXTURES}")
set(O "${TEXT_OUT}")
# text.big holds two banks, so every verb is told which one.
set(EN --bank TEXT_ENGLISH_MAIN)

myrel_text_case(text_list EXIT 0
  STDOUT "text.big bank TEXT_ENGLISH_MAIN: 4 texts, 2 groups, 1 unreadable\nid  type  symbol       identifier  speaker  sound file  content\n 5     0  TXT_HELLO    TXT_HELLO   Bob      hello.wav   Hello\n 6     0  TXT_CAFE     TXT_CAFE    Zoë                  Café ☃\n 7     0  TXT_QUIRKS   TXT_QUIRKS  Q        q.wav       a\n 8     0  TXT_EMPTY\n40     1  GROUP_QUEST                                   \\[group: 5, 6\\]\n41     1  GROUP_EMPTY                                   \\[group: no entries\\]\n42     0  TXT_BROKEN                                    \\[unreadable: offset 0: text content without its terminating 16-bit zero\\]\n$"
  ARGS text list ${F}/text.big ${EN})
myrel_text_case(text_list_bank_by_name EXIT 0 STDOUT "bank TEXT_FRENCH: 1 text, 0 groups\n.*\n 5     0  TXT_HELLO  TXT_HELLO   Bob      bonjour.wav  Bonjour\n$"
  ARGS text list ${F}/text.big --bank TEXT_FRENCH)
myrel_text_case(text_list_json EXIT 0
  STDOUT "^{\n  \"bank\": \"TEXT_ENGLISH_MAIN\",\n  \"entries\": \\[\n    {\n      \"index\": 0,\n      \"id\": 5,\n      \"type\": 0,\n      \"symbol\": \"TXT_HELLO\",\n      \"kind\": \"text\",\n      \"identifier\": \"TXT_HELLO\",\n      \"speaker\": \"Bob\",\n      \"soundFile\": \"hello.wav\",\n      \"firstLine\": \"Hello\"\n    },.*\"kind\": \"group\",\n      \"entries\": \\[\n        5,\n        6\n      \\]\n.*\"kind\": \"unreadable\",\n      \"error\": \"offset 0: text content without its terminating 16-bit zero\"\n    }\n  \\]\n}\n$"
  ARGS text list --json ${F}/text.big ${EN})
myrel_text_case(text_list_unknown_bank EXIT 1 STDERR "^myrel: no bank named 'NOPE' in " ARGS text list ${F}/text.big --bank NOPE)
myrel_text_case(text_list_not_an_archive EXIT 1 STDERR "^myrel: [^\n]*content.txt: offset [0-9]+: " ARGS text list ${F}/content.txt)

myrel_text_case(text_show EXIT 0
  STDOUT "^entry 'TXT_HELLO' \\(ID 5\\), index 0, type 0: text\nidentifier: TXT_HELLO\nspeaker:    Bob\nsound file: hello.wav\nmodifiers:  m1, m2\ncontent:\nHello\nthere\n$"
  ARGS text show ${F}/text.big ${EN} --id 5)
myrel_text_case(text_show_json EXIT 0
  STDOUT "^{\n  \"index\": 2,\n  \"id\": 7,\n  \"type\": 0,\n  \"symbol\": \"TXT_QUIRKS\",\n  \"kind\": \"text\",\n  \"identifier\": \"TXT_QUIRKS\",\n  \"speaker\": \"Q\",\n  \"soundFile\": \"q.wav\",\n  \"modifiers\": \\[\n    \"x\",\n    \"y\"\n  \\],\n  \"content\": \"a\\\\rb\\\\r\\\\n"
  ARGS text show --json ${F}/text.big ${EN} --symbol TXT_QUIRKS)
myrel_text_case(text_show_group EXIT 0 STDOUT "^entry 'GROUP_QUEST' \\(ID 40\\), index 4, type 1: group\nentries:    5, 6\n$"
  ARGS text show ${F}/text.big ${EN} --symbol GROUP_QUEST)
myrel_text_case(text_show_empty_group_json EXIT 0 STDOUT "\"kind\": \"group\",\n  \"entries\": \\[\\]\n}" ARGS text show ${F}/text.big ${EN} --id 41 --json)
myrel_text_case(text_show_unreadable EXIT 1
  STDERR "^myrel: data of entry 'TXT_BROKEN' \\(ID 42\\) in [^\n]*text.big: offset 0: text content without its terminating 16-bit zero \\(the entry reads as neither a text nor a text group\\)\n$"
  ARGS text show ${F}/text.big ${EN} --id 42)
myrel_text_case(text_show_missing EXIT 1 STDERR "^myrel: bank TEXT_ENGLISH_MAIN of [^\n]*text.big has no entry named 'NOPE'" ARGS text show ${F}/text.big ${EN} --symbol NOPE)
myrel_text_case(text_show_needs_one_key EXIT 2 STDERR "exactly one of --id and --symbol" ARGS text show ${F}/text.big ${EN} --id 5 --symbol TXT_HELLO)

myrel_text_case(text_set EXIT 0 SETUP text_set STDOUT "^set entry 'TXT_HELLO' \\(ID 5\\) of bank TEXT_ENGLISH_MAIN in "
  ARGS text set ${F}/text.big ${EN} --symbol TXT_HELLO "--content=Hi\r\nyou" --speaker Ann --sound-file "hi.wav" --identifier TXT_HI
  --modifiers "a,b c" -o ${O}/set.big)
myrel_text_case(text_set_shows EXIT 0 REQUIRES text_set
  STDOUT "^entry 'TXT_HELLO' \\(ID 5\\), index 0, type 0: text\nidentifier: TXT_HI\nspeaker:    Ann\nsound file: hi.wav\nmodifiers:  a, b c\ncontent:\nHi\nyou\n$"
  ARGS text show ${O}/set.big ${EN} --id 5)
# Everything else is left as it was.
myrel_text_case(text_set_keeps_the_rest EXIT 0 REQUIRES text_set STDOUT "content\": \"a\\\\rb\\\\r\\\\n" ARGS text show --json ${O}/set.big ${EN} --id 7)
myrel_text_case(text_set_content_file EXIT 0 SETUP text_set_file ARGS text set ${F}/text.big ${EN} --id 6 --content-file ${F}/content.txt
  --modifiers solo -o ${O}/set-file.big)
myrel_text_case(text_set_content_file_shows EXIT 0 REQUIRES text_set_file
  STDOUT "\"speaker\": \"Zoë\",\n  \"soundFile\": \"\",\n  \"modifiers\": \\[\n    \"solo\"\n  \\],\n  \"content\": \"Line one\\\\r\\\\nLine two\"\n"
  ARGS text show --json ${O}/set-file.big ${EN} --id 6)
myrel_text_case(text_set_group EXIT 1 STDERR "is a text group, not a text" ARGS text set ${F}/text.big ${EN} --id 40 --speaker x -o ${O}/x.big)
myrel_text_case(text_set_nothing EXIT 2 STDERR "nothing to set" ARGS text set ${F}/text.big ${EN} --id 5 -o ${O}/x.big)
myrel_text_case(text_set_two_contents EXIT 2 STDERR "one of --content and --content-file" ARGS text set ${F}/text.big ${EN} --id 5
  --content a --content-file ${F}/content.txt -o ${O}/x.big)
# Text that 8-bit fields cannot hold is refused, naming the character, before anything is written.
myrel_text_case(text_set_refuses_a_speaker_without_8_bit_form EXIT 1
  STDERR "^myrel: speaker: '商' \\(U\\+5546\\) at character 1 has no 8-bit form in Windows-1252\n$"
  ARGS text set ${F}/text.big ${EN} --id 5 --speaker 商人 -o ${O}/refused-speaker.big)
myrel_text_case(text_set_refuses_a_modifier_without_8_bit_form EXIT 1
  STDERR "^myrel: modifier 2: '☃' \\(U\\+2603\\) at character 3 has no 8-bit form in Windows-1252\n$"
  ARGS text set ${F}/text.big ${EN} --id 5 "--modifiers=a,€x☃" -o ${O}/refused-modifier.big)
# Content that is not UTF-8 would lose its letters to '?' in the UTF-16 content: refused.
myrel_text_case(text_set_refuses_content_that_is_not_utf8 EXIT 1
  STDERR "^myrel: [^\n]*content-1252.txt: byte 0xE9 at byte offset 3 is not valid UTF-8\n$"
  ARGS text set ${F}/text.big ${EN} --id 5 --content-file ${F}/content-1252.txt -o ${O}/refused-content.big)
set_tests_properties(cli.text_set_refuses_a_speaker_without_8_bit_form cli.text_set_refuses_a_modifier_without_8_bit_form
  cli.text_set_refuses_content_that_is_not_utf8 PROPERTIES FIXTURES_SETUP text_refused)
myrel_text_case(text_set_onto_itself EXIT 1 STDERR "^myrel: refusing to write .*/text.big: it is the input archive\n$" ARGS text set ${F}/text.big ${EN} --id 5 --speaker x -o ${F}/text.big)

# Exporting and importing an unchanged document gives the same archive as a plain rewrite: no
# entry is touched, not even the one whose stored carriage return and modifier indices setting
# its fields would change.
myrel_text_case(text_export EXIT 0 SETUP text_exported
  STDOUT "^exported 4 texts, 2 groups, 1 unreadable of bank TEXT_ENGLISH_MAIN to "
  STDERR "^myrel: skipped entry 'TXT_BROKEN' \\(ID 42\\), which reads as neither a text nor a text group: [^\n]+\nmyrel: 1 damaged entry left out of [^\n]*english.json\n$"
  ARGS text export ${F}/text.big ${EN} ${O}/english.json --skip-damaged)
# Without --skip-damaged a document that lacks an entry of the bank is an error, said once.
myrel_text_case(text_export_damaged_fails EXIT 1
  STDOUT "^exported 4 texts, 2 groups, 1 unreadable of bank TEXT_ENGLISH_MAIN to "
  STDERR "\nmyrel: 1 damaged entry left out of [^\n]*partial.json \\(give --skip-damaged to accept that\\)\n$"
  ARGS text export ${F}/text.big ${EN} ${O}/partial.json)
myrel_text_case(text_export_damaged_json EXIT 1 STDOUT "\"skipped\": 1\n}\n$"
  STDERR "\nmyrel: 1 damaged entry left out of [^\n]*partial-json.json \\(give --skip-damaged to accept that\\)\n$"
  ARGS text export ${F}/text.big ${EN} ${O}/partial-json.json --json)
myrel_text_case(text_import_unchanged EXIT 0 REQUIRES text_exported SETUP text_reimported
  STDOUT "^imported [^\n]*english.json into bank TEXT_ENGLISH_MAIN: 0 of 6 entries changed, written to "
  ARGS text import ${F}/text.big ${O}/english.json -o ${O}/reimported.big)
myrel_text_case(text_repack_for_comparison EXIT 0 SETUP text_repacked ARGS big repack ${F}/text.big ${O}/repacked.big)
add_test(NAME cli.text_export_import_identical COMMAND ${CMAKE_COMMAND} -E compare_files ${O}/reimported.big ${O}/repacked.big)
set_tests_properties(cli.text_export_import_identical PROPERTIES FIXTURES_REQUIRED "myrel_text_archives;text_reimported;text_repacked")
add_test(NAME cli.text_export_document COMMAND ${CMAKE_COMMAND} -E cat ${O}/english.json)
set_tests_properties(cli.text_export_document PROPERTIES FIXTURES_REQUIRED "myrel_text_archives;text_exported"
  PASS_REGULAR_EXPRESSION "^{\n  \"bank\": \"TEXT_ENGLISH_MAIN\",\n  \"texts\": \\[\n    {\n      \"id\": 5,\n      \"symbol\": \"TXT_HELLO\",\n      \"identifier\": \"TXT_HELLO\",\n      \"speaker\": \"Bob\",\n      \"soundFile\": \"hello.wav\",\n      \"modifiers\": \\[\n        \"m1\",\n        \"m2\"\n      \\],\n      \"content\": \"Hello\\\\r\\\\nthere\"\n    },.*\"groups\": \\[\n    {\n      \"id\": 40,\n      \"symbol\": \"GROUP_QUEST\",\n      \"entries\": \\[\n        5,\n        6\n      \\]\n    },\n    {\n      \"id\": 41,\n      \"symbol\": \"GROUP_EMPTY\",\n      \"entries\": \\[\\]\n    }\n  \\]\n}\n$")

myrel_text_case(text_import_edit EXIT 0 SETUP text_edited
  STDOUT "^imported [^\n]*edit.json into bank TEXT_ENGLISH_MAIN: 2 of 3 entries changed, written to "
  ARGS text import ${F}/text.big ${F}/edit.json -o ${O}/edited.big)
myrel_text_case(text_import_edit_shows EXIT 0 REQUIRES text_edited
  STDOUT " 5     0  TXT_HELLO    TXT_HELLO   Ann      hello.wav   Hello\n.*\n40     1  GROUP_QUEST                                   \\[group: 5, 6, 7\\]\n"
  ARGS text list ${O}/edited.big ${EN})
myrel_text_case(text_import_other_bank EXIT 0 SETUP text_french STDOUT "into bank TEXT_FRENCH: 1 of 1 entries changed"
  ARGS text import ${F}/text.big ${F}/french.json -o ${O}/french.big)
myrel_text_case(text_import_other_bank_shows EXIT 0 REQUIRES text_french STDOUT "content:\nSalut\n$"
  ARGS text show ${O}/french.big --bank TEXT_FRENCH --id 5)
myrel_text_case(text_import_english_untouched EXIT 0 REQUIRES text_french STDOUT "content:\nHello\nthere\n$"
  ARGS text show ${O}/french.big ${EN} --id 5)
foreach(refusal
    "unknown-id|texts\\[0\\] \\(ID 99\\): bank TEXT_ENGLISH_MAIN of [^\n]* has no entry with ID 99 \\(import changes existing entries only\\)"
    "wrong-symbol|texts\\[0\\] \\(ID 5\\): entry ID 5 of bank [^\n]* is 'TXT_HELLO', not 'TXT_OTHER'"
    "text-on-group|texts\\[0\\] \\(ID 40\\): entry 'GROUP_QUEST' \\(ID 40\\) is a text group, not a text"
    "twice|texts\\[1\\] \\(ID 5\\): the document lists entry ID 5 twice"
    "wrong-type|texts\\[0\\] \\(ID 6\\): .*type must be string"
    "negative-id|groups\\[0\\] \\(ID 40\\): -1 is not an entry ID \\(a whole number from 0 to 4294967295\\)"
    "manifest|manifest.json: not a document written by 'myrel text export' \\(it has neither \"texts\" nor \"groups\"\\)\n$"
    "list|list.json: not a document written by 'myrel text export'\n$"
    "broken|broken.json: not valid JSON at line [0-9]+, column [0-9]+\n$"
    "cjk-speaker|texts\\[0\\] \\(ID 5\\): speaker: '商' \\(U\\+5546\\) at character 1 has no 8-bit form in Windows-1252\n$"
    "emoji-modifier|texts\\[0\\] \\(ID 5\\): modifiers\\[1\\]: '😀' \\(U\\+1F600\\) at character 1 has no 8-bit form")
  string(REPLACE "|" ";" parts "${refusal}")
  list(GET parts 0 doc)
  list(GET parts 1 message)
  myrel_text_case(text_import_refuses_${doc} EXIT 1 STDERR "^myrel: [^\n]*${message}"
    ARGS text import ${F}/text.big ${F}/${doc}.json ${EN} -o ${O}/refused-${doc}.big)
  set_tests_properties(cli.text_import_refuses_${doc} PROPERTIES FIXTURES_SETUP text_refused)
endforeach()
add_test(NAME cli.text_import_refusals_write_nothing COMMAND sh -c "! ls '${O}'/refused-* 2>/dev/null")
set_tests_properties(cli.text_import_refusals_write_nothing PROPERTIES FIXTURES_REQUIRED "myrel_text_archives;text_refused")

myrel_text_case(text_help EXIT 0 STDOUT "list.*show.*set.*export.*import.*Examples:\n  myrel text list .*\n  myrel text import " ARGS help text)
myrel_text_case(text_needs_a_verb EXIT 2 STDERR "^myrel: " ARGS text)
