# myrel shader disasm over shaders.big of TextFixtures.cpp (bank SHADERS: 1 SH_VS, 2 SH_PS,
# 3 SH_BAD with an unknown opcode, 4 SH_CUT whose program runs past its data).
include(${CMAKE_CURRENT_LIST_DIR}/../TextFixtures.cmake)
set(F "${TEXT_FIXTURES}")

myrel_text_case(shader_disasm EXIT 0 STDOUT "^vs_2_0\ndcl_position v0\nm4x4 oPos, v0, c0\nmov oT0.xy, v1\n$"
  ARGS shader disasm ${F}/shaders.big --id 1)
myrel_text_case(shader_disasm_by_symbol_and_bank EXIT 0
  STDOUT "^ps_2_0\ndcl t0.xy\ndcl_2d s0\ntexld r0, t0, s0\nmov oC0, r0\n$"
  ARGS shader disasm ${F}/shaders.big --symbol SH_PS --bank SHADERS)
myrel_text_case(shader_disasm_html EXIT 0
  STDOUT "^<pre>\n<span style=\"color:#0000ff\">ps_2_0</span>\n.*<span style=\"color:#0000ff\">texld</span> <span style=\"color:#800000\">r0</span>, <span style=\"color:#800000\">t0</span>, <span style=\"color:#800000\">s0</span>\n.*</pre>\n$"
  ARGS shader disasm ${F}/shaders.big --id 2 --html)
# The listing up to the fault, its last line saying what was wrong, and a failure.
myrel_text_case(shader_disasm_unknown_opcode EXIT 1
  STDOUT "^vs_1_1\nmov oPos, v0\n// error at offset 16: unknown opcode 127 \\(token 0x0000007F\\)\n$"
  STDERR "^myrel: the shader program of entry 'SH_BAD' \\(ID 3\\) in [^\n]*shaders.big could not be read to its end"
  ARGS shader disasm ${F}/shaders.big --id 3)
myrel_text_case(shader_disasm_cut_entry EXIT 1
  STDERR "^myrel: data of entry 'SH_CUT' \\(ID 4\\) in [^\n]*shaders.big: offset 4: data ends inside the shader program"
  ARGS shader disasm ${F}/shaders.big --symbol SH_CUT)
myrel_text_case(shader_disasm_missing EXIT 1 STDERR "^myrel: bank SHADERS of [^\n]*shaders.big has no entry with ID 9"
  ARGS shader disasm ${F}/shaders.big --id 9)
myrel_text_case(shader_disasm_needs_one_key EXIT 2 STDERR "exactly one of --id and --symbol" ARGS shader disasm ${F}/shaders.big)
myrel_text_case(shader_help EXIT 0 STDOUT "disasm.*--html.*Example: myrel shader" ARGS help shader)
