# myrel texture preview: a frame drawn on the graphics device (headless: Mesa's llvmpipe), over the
# two-frame texture of texture.cmake's fixtures.
myrel_cli_case(texture_preview EXIT 0
  STDOUT "^drew frame 1 of entry 'TEX_NEW' \\(16 x 16\\) into 16 x 16 pixels, written to .*/preview1.png\n$"
  ARGS texture preview ${tex_work}/frames.big --bank 0 --id 9 --frame 1 -o ${tex_work}/preview1.png)
myrel_cli_case(texture_preview_json EXIT 0
  STDOUT "^{\n  \"output\": \".*/preview-large.bmp\",\n  \"changed\": \\[\\],\n  \"id\": 9,\n  \"symbol\": \"TEX_NEW\",\n  \"frame\": 0,\n  \"width\": 40,\n  \"height\": 1024\n}\n$"
  ARGS texture preview ${tex_work}/frames.big --bank 0 --symbol TEX_NEW --size 40x1024 --json ${tex_work}/preview-large.bmp)
myrel_cli_case(texture_preview_no_such_frame EXIT 1 STDERR "^myrel: entry 'TEX_NEW' has 2 frames, not a frame -1\n$"
  ARGS texture preview ${tex_work}/frames.big --bank 0 --id 9 --frame -1 -o ${tex_work}/never.png)
myrel_cli_case(texture_preview_too_large EXIT 2 STDERR "^myrel: --size must be WIDTHxHEIGHT, each 1 \\.\\.\\. 1024 .*, not '1025x4'\n"
  ARGS texture preview ${tex_work}/frames.big --bank 0 --id 9 --size 1025x4 -o ${tex_work}/never.png)
myrel_cli_case(texture_preview_bad_size EXIT 2 STDERR "^myrel: --size must be WIDTHxHEIGHT.*, not '16x'\n"
  ARGS texture preview ${tex_work}/frames.big --bank 0 --id 9 --size 16x -o ${tex_work}/never.png)
# Without an EGL driver (glvnd finds no vendor library) the device is missing, and says so.
myrel_cli_case(texture_preview_without_device EXIT 1
  STDERR "^myrel: no OpenGL 4.5 device: no EGL display [^\n]*\n$"
  ARGS texture preview ${tex_work}/frames.big --bank 0 --id 9 -o ${tex_work}/never.png)
# Decoding and exporting need no device.
myrel_cli_case(texture_export_without_device EXIT 0 STDOUT "^exported frame 1 of entry 'TEX_NEW'"
  ARGS texture export ${tex_work}/frames.big --bank 0 --id 9 --frame 1 -o ${tex_work}/without-device.png)
set_tests_properties(cli.texture_preview_without_device cli.texture_export_without_device PROPERTIES
  ENVIRONMENT "__EGL_VENDOR_LIBRARY_FILENAMES=${tex_work}/no-such-vendor.json")
set_tests_properties(cli.texture_preview cli.texture_preview_json cli.texture_preview_no_such_frame
  cli.texture_preview_too_large cli.texture_preview_bad_size cli.texture_preview_without_device
  cli.texture_export_without_device PROPERTIES FIXTURES_REQUIRED texture_frames)

# Texture::Draw of every texture of the sample, pixel by pixel.
find_package(GTest REQUIRED)
add_executable(myrel_sample_texture_previews ${CMAKE_CURRENT_SOURCE_DIR}/tests/SampleTexturePreviews.cpp)
target_link_libraries(myrel_sample_texture_previews PRIVATE MyrelSample MyrelContentManagement MyrelTesting
  GTest::gtest_main)
myrel_set_warnings(myrel_sample_texture_previews)
gtest_discover_tests(myrel_sample_texture_previews TEST_PREFIX "cli." DISCOVERY_TIMEOUT 60
  PROPERTIES ENVIRONMENT "LC_ALL=C")
