# The documentation: every example of the front page and of each page of docs/ runs on a fresh
# sample installation and prints what the page shows, and every verb has an example.
file(GLOB doc_pages CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/docs/*.md")
set(doc_script "${CMAKE_CURRENT_SOURCE_DIR}/tests/DocExamples.sh")
add_test(NAME docs.front_page
  COMMAND bash ${doc_script} page $<TARGET_FILE:myrel> ${PROJECT_SOURCE_DIR}/README.md
    ${CMAKE_CURRENT_BINARY_DIR}/docs-examples/front_page)
foreach(page IN LISTS doc_pages)
  get_filename_component(name "${page}" NAME_WE)
  add_test(NAME docs.${name}
    COMMAND bash ${doc_script} page $<TARGET_FILE:myrel> ${page} ${CMAKE_CURRENT_BINARY_DIR}/docs-examples/${name})
endforeach()
add_test(NAME docs.every_verb_has_an_example
  COMMAND bash ${doc_script} verbs $<TARGET_FILE:myrel> ${PROJECT_SOURCE_DIR}/README.md ${doc_pages})
# The examples each --help shows work on a fresh sample installation.
add_test(NAME docs.help_examples
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/tests/FooterExamples.sh $<TARGET_FILE:myrel> ${CMAKE_CURRENT_BINARY_DIR}/help-examples)
