# myrel model preview: the sample's models drawn on the graphics device (headless: Mesa's
# llvmpipe), each written as a picture whose size the cases check.
set(preview_sample "${CMAKE_CURRENT_BINARY_DIR}/cli-sample/first")
set(preview_work "${CMAKE_CURRENT_BINARY_DIR}/cli-model-preview")
add_test(NAME cli.model_preview_out
  COMMAND ${CMAKE_COMMAND} -DDIR=${preview_work} -P ${CMAKE_CURRENT_SOURCE_DIR}/tests/FreshFolder.cmake)
set_tests_properties(cli.model_preview_out PROPERTIES FIXTURES_SETUP model_preview_out)
function(myrel_preview_case name)
  cmake_parse_arguments(PC "" "SETUP" "" ${ARGN})
  myrel_cli_case(${name} ${PC_UNPARSED_ARGUMENTS})
  set_tests_properties(cli.${name} PROPERTIES FIXTURES_REQUIRED "sample;model_preview_out")
  if(PC_SETUP)
    set_tests_properties(cli.${name} PROPERTIES FIXTURES_SETUP ${PC_SETUP})
  endif()
endfunction()
function(myrel_preview_size name required file width height)
  add_test(NAME cli.${name}
    COMMAND ${CMAKE_COMMAND} -DFILE=${file} -DWIDTH=${width} -DHEIGHT=${height}
      -P ${CMAKE_CURRENT_SOURCE_DIR}/tests/PngSize.cmake)
  set_tests_properties(cli.${name} PROPERTIES FIXTURES_REQUIRED ${required})
endfunction()

myrel_preview_case(model_preview_house SETUP preview_house EXIT 0
  STDOUT "^drew LOD 1 of entry 'MESH_HOUSE' \\(ID 1\\) into 1 view of 320 x 200 pixels, turned -0.5 rad\nwrote .*/house.png \\(320 x 200\\)\n$"
  ARGS model preview ${preview_sample}/graphics.big --symbol MESH_HOUSE --lod 1 --textures ${preview_sample}/textures.big
    --rotation -0.5 --size 320x200 -o ${preview_work}/house.png)
myrel_preview_size(model_preview_house_size preview_house ${preview_work}/house.png 320 200)
# Five poses of the walk in a sheet of 3 x 2 views, the last cell empty.
myrel_preview_case(model_preview_walk_poses SETUP preview_walk EXIT 0
  STDOUT "\"width\": 300,\n  \"height\": 100,\n  \"viewWidth\": 100,\n  \"viewHeight\": 50,\n  \"columns\": 3,\n  \"rows\": 2,\n  \"views\": .\n    {\n      \"rotation\": 0.25,\n      \"time\": 0.1\n    },\n    {\n      \"rotation\": 0.25,\n      \"time\": 0.30666[0-9]*\n    },.*\"animation\": {\n    \"id\": 4,\n    \"symbol\": \"ANIM_WOLF_WALK\",\n    \"object\": \"walk\",\n    \"period\": 1.0333[0-9]*\n  }\n}\n$"
  ARGS model preview ${preview_sample}/graphics.big --id 2 --anim-symbol ANIM_WOLF_WALK --time 0.1 --rotation 0.25
    --turntable 5 --size 100x50 -o ${preview_work}/walk.png --json)
myrel_preview_size(model_preview_walk_poses_size preview_walk ${preview_work}/walk.png 300 100)
myrel_preview_case(model_preview_turns SETUP preview_turns EXIT 0
  STDOUT "^drew LOD 0 of entry 'MESH_GROUND' \\(ID 3\\) into 2 views of 64 x 64 pixels \\(a sheet of 2 x 1\\), turned every 3.14159 rad from 0 rad\n"
  ARGS model preview ${preview_sample}/graphics.big --symbol MESH_GROUND --turntable 2 --size 64x64 -o ${preview_work}/ground.png)
myrel_preview_size(model_preview_turns_size preview_turns ${preview_work}/ground.png 128 64)
myrel_preview_case(model_preview_two_animations EXIT 2 STDERR "^myrel: give --anim-id or --anim-symbol, not both\n"
  ARGS model preview ${preview_sample}/graphics.big --id 2 --anim-id 4 --anim-symbol ANIM_WOLF_WALK -o ${preview_work}/never.png)
myrel_preview_case(model_preview_time_alone EXIT 2 STDERR "^myrel: --time needs an animation"
  ARGS model preview ${preview_sample}/graphics.big --id 2 --time 1 -o ${preview_work}/never.png)
myrel_preview_case(model_preview_turntable_too_many EXIT 2 STDERR "^myrel: --turntable: give 1 \\.\\.\\. 64 views\n"
  ARGS model preview ${preview_sample}/graphics.big --id 2 --turntable 65 -o ${preview_work}/never.png)
myrel_preview_case(model_preview_rotation_not_a_number EXIT 2 STDERR "^myrel: --rotation: give radians"
  ARGS model preview ${preview_sample}/graphics.big --id 2 --rotation 1e300 -o ${preview_work}/never.png)
myrel_preview_case(model_preview_unknown_type EXIT 2 STDERR "^myrel: cannot tell the image type of '.*/never.xyz'"
  ARGS model preview ${preview_sample}/graphics.big --id 2 -o ${preview_work}/never.xyz)
myrel_preview_case(model_preview_not_an_animation EXIT 1 STDERR "^myrel: .*graphics.big: animation entry 'MESH_HOUSE' \\(ID 1\\): the packed animation does not unpack"
  ARGS model preview ${preview_sample}/graphics.big --id 2 --anim-id 1 -o ${preview_work}/never.png)
# Without an EGL driver the device is missing, and says so; nothing is written.
myrel_preview_case(model_preview_without_device EXIT 1 STDERR "^myrel: no OpenGL 4.5 device: no EGL display [^\n]*\n$"
  ARGS model preview ${preview_sample}/graphics.big --id 1 -o ${preview_work}/never.png)
set_tests_properties(cli.model_preview_without_device PROPERTIES
  ENVIRONMENT "__EGL_VENDOR_LIBRARY_FILENAMES=${preview_work}/no-such-vendor.json")
add_test(NAME cli.model_preview_wrote_nothing_else
  COMMAND ${CMAKE_COMMAND} -E cat ${preview_work}/never.png)
set_tests_properties(cli.model_preview_wrote_nothing_else PROPERTIES WILL_FAIL TRUE
  FIXTURES_REQUIRED "model_preview_out")
set_tests_properties(cli.model_preview_wrote_nothing_else PROPERTIES DEPENDS
  "cli.model_preview_two_animations;cli.model_preview_time_alone;cli.model_preview_turntable_too_many;cli.model_preview_rotation_not_a_number;cli.model_preview_not_an_animation;cli.model_preview_without_device")
