# The command-line host: help, version, usage errors and the crc noun.
# CMake regular expressions have no {n} counts: use + and explicit classes.

myrel_cli_case(help EXIT 0 STDOUT "^myrel: open.*Usage: myrel .*\n  crc +Print the name CRC" ARGS help)
myrel_cli_case(help_noun EXIT 0 STDOUT "NAME.*Example" ARGS help crc)
myrel_cli_case(noun_help_flag EXIT 0 STDOUT "Example: myrel crc" ARGS crc --help)
myrel_cli_case(version EXIT 0 STDOUT "^myrel [0-9]+\\.[0-9]+\\.[0-9]+\n$" ARGS --version)
myrel_cli_case(no_arguments EXIT 2 STDERR "^myrel: " ARGS)
myrel_cli_case(unknown_noun EXIT 2 STDERR "^myrel: .*frobnicate" ARGS frobnicate)
myrel_cli_case(help_help EXIT 0 STDOUT "^Describe every command.*Usage: myrel help .*Example: myrel help " ARGS help help)
myrel_cli_case(help_unknown_noun EXIT 2 STDERR "^myrel: no command named 'nope'" ARGS help nope)

myrel_cli_case(crc EXIT 0 STDOUT "^0xCA6598D0  abc\n$" ARGS crc abc)
myrel_cli_case(crc_several EXIT 0 STDOUT "^0xCA6598D0  abc\n0x[0-9A-F]+  GBANK_MAIN_PC\n$" ARGS crc abc GBANK_MAIN_PC)
myrel_cli_case(crc_json EXIT 0 STDOUT "^\\[\n  {\n    \"name\": \"abc\",\n    \"crc\": 3395655888\n  }\n\\]\n$" ARGS crc abc --json)
myrel_cli_case(crc_needs_a_name EXIT 2 STDERR "^myrel: " ARGS crc)
