# myrel shader disasm and info over shaders.big of TextFixtures.cpp (bank SHADERS: 1 SH_VS, 2 SH_PS,
# 3 SH_BAD with an unknown opcode, 4 SH_CUT whose program runs past its data, 5 SH_ZERO whose
# instruction has a length field of 0).
include(${CMAKE_CURRENT_LIST_DIR}/../TextFixtures.cmake)
set(F "${TEXT_FIXTURES}")

# The listing exactly, each version and instruction line indented by four spaces.
myrel_text_case(shader_disasm EXIT 0
  STDOUT "^    vs_2_0\n    dcl_position v0\n    m4x4 oPos, v0, c0\n    mov oT0.xy, v1\n$"
  ARGS shader disasm ${F}/shaders.big --id 1)
myrel_text_case(shader_disasm_by_symbol_and_bank EXIT 0
  STDOUT "^    ps_2_0\n    dcl t0.xy\n    dcl_2d s0\n    texld r0, t0, s0\n    mov oC0, r0\n$"
  ARGS shader disasm ${F}/shaders.big --symbol SH_PS --bank SHADERS)
myrel_text_case(shader_disasm_zero_length_field EXIT 0 STDOUT "^    ps_2_0\n    texld t0, c0, c1\n$"
  ARGS shader disasm ${F}/shaders.big --symbol SH_ZERO)
myrel_text_case(shader_disasm_html EXIT 0
  STDOUT "^<pre>\n    <span style=\"color:#0000ff\">ps_2_0</span>\n.*    <span style=\"color:#0000ff\">texld</span> <span style=\"color:#800000\">r0</span>, <span style=\"color:#800000\">t0</span>, <span style=\"color:#800000\">s0</span>\n.*</pre>\n$"
  ARGS shader disasm ${F}/shaders.big --id 2 --html)
myrel_text_case(shader_disasm_json EXIT 0
  STDOUT "^{\n  \"tag\": \"Transform\",\n  \"listing\": \"    vs_2_0\\\\n    dcl_position v0\\\\n    m4x4 oPos, v0, c0\\\\n    mov oT0.xy, v1\\\\n\",\n  \"complete\": true\n}\n$"
  ARGS shader disasm ${F}/shaders.big --id 1 --json)
# The listing up to the fault, its last line saying what was wrong, and a failure.
myrel_text_case(shader_disasm_unknown_opcode EXIT 1
  STDOUT "^    vs_1_1\n    mov oPos, v0\n// error at offset 16: unknown opcode 127 \\(token 0x0000007F\\)\n$"
  STDERR "^myrel: the shader program of entry 'SH_BAD' \\(ID 3\\) in [^\n]*shaders.big could not be read to its end"
  ARGS shader disasm ${F}/shaders.big --id 3)
myrel_text_case(shader_disasm_json_unknown_opcode EXIT 1
  STDOUT "^{\n  \"tag\": \"Bad\",\n  \"listing\": \"    vs_1_1\\\\n    mov oPos, v0\\\\n// error at offset 16: [^\"]*\",\n  \"complete\": false\n}\n$"
  STDERR "^myrel: the shader program of entry 'SH_BAD' \\(ID 3\\)"
  ARGS shader disasm ${F}/shaders.big --id 3 --json)
myrel_text_case(shader_disasm_cut_entry EXIT 1
  STDERR "^myrel: data of entry 'SH_CUT' \\(ID 4\\) in [^\n]*shaders.big: offset 4: data ends inside the shader program"
  ARGS shader disasm ${F}/shaders.big --symbol SH_CUT)
myrel_text_case(shader_disasm_missing EXIT 1 STDERR "^myrel: bank SHADERS of [^\n]*shaders.big has no entry with ID 9"
  ARGS shader disasm ${F}/shaders.big --id 9)
myrel_text_case(shader_disasm_needs_one_key EXIT 2 STDERR "exactly one of --id and --symbol" ARGS shader disasm ${F}/shaders.big)

myrel_text_case(shader_info EXIT 0
  STDOUT "^tag:          Transform\nkind:         vertex\nversion:      2.0 \\(vs_2_0\\)\nlength:       48 bytes\ninstructions: 3\n$"
  ARGS shader info ${F}/shaders.big --id 1)
myrel_text_case(shader_info_json EXIT 0
  STDOUT "^{\n  \"tag\": \"Diffuse\",\n  \"kind\": \"pixel\",\n  \"version\": \"2.0\",\n  \"length\": 60,\n  \"instructions\": 4\n}\n$"
  ARGS shader info ${F}/shaders.big --symbol SH_PS --bank SHADERS --json)
myrel_text_case(shader_info_zero_length_field EXIT 0 STDOUT "\nlength:       24 bytes\ninstructions: 1\n$"
  ARGS shader info ${F}/shaders.big --symbol SH_ZERO)
# What was read is printed, the instructions counted up to the fault, then a failure naming it.
myrel_text_case(shader_info_unknown_opcode EXIT 1
  STDOUT "^tag:          Bad\nkind:         vertex\nversion:      1.1 \\(vs_1_1\\)\nlength:       24 bytes\ninstructions: 1\n$"
  STDERR "^myrel: the shader program of entry 'SH_BAD' \\(ID 3\\) in [^\n]*shaders.big could not be read to its end \\(error at offset 16: unknown opcode 127 \\(token 0x0000007F\\)\\)\n$"
  ARGS shader info ${F}/shaders.big --id 3)
myrel_text_case(shader_info_cut_entry EXIT 1
  STDERR "^myrel: data of entry 'SH_CUT' \\(ID 4\\) in [^\n]*shaders.big: offset 4: data ends inside the shader program"
  ARGS shader info ${F}/shaders.big --symbol SH_CUT)
myrel_text_case(shader_info_needs_one_key EXIT 2 STDERR "exactly one of --id and --symbol" ARGS shader info ${F}/shaders.big)

myrel_text_case(shader_help EXIT 0 STDOUT "disasm.*--html.*info.*Example: myrel shader" ARGS help shader)
myrel_text_case(shader_info_help EXIT 0
  STDOUT "--json.*\"tag\", \"kind\", \"version\", \"length\", \"instructions\".*Example: myrel shader info"
  ARGS shader info --help)
