# The image files the texture cases import, written by a small program before those cases run.
include_guard(GLOBAL)

myrel_cli_fixture(myrel_images myrel_image_fixtures ${CMAKE_CURRENT_LIST_DIR}/ImageFixtures.cpp
  LIBS MyrelContentManagement)
set(IMAGE_FIXTURES "${CMAKE_CURRENT_BINARY_DIR}/myrel_images")
# Cases write their outputs here; the fixture program empties it first.
set(IMAGE_OUT "${IMAGE_FIXTURES}/out")
