#!/usr/bin/env bash
# Runs the examples that `--help` shows and fails unless each one works on the sample installation.
#
#   FooterExamples.sh MYREL WORKDIR
#
# The examples of a noun are those of `myrel NOUN --help` and then those of `myrel NOUN VERB --help`
# for each of its verbs, in the order `myrel help NOUN` lists them; they run in that order, each
# command once, in WORKDIR/NOUN, where `myrel sample` has just written a fresh sample installation,
# so an example may use what an earlier one of its noun wrote (pack the folder extract wrote). An
# example is a footer line "Example: myrel ..." or, under "Examples:", a line "  myrel ..."; other
# footer lines are remarks. Each must exit with status 0.
set -uo pipefail

fail() {
  printf '%s\n' "$*" >&2
  exit 1
}

# The nouns `myrel help` lists: "  NOUN   what it does" under "Subcommands:".
listed_nouns() {
  "$myrel" help | awk '/^Subcommands:/ { on = 1; next } on && /^$/ { exit } on && /^  [a-z]/ { print $1 }'
}

# The verbs `myrel help NOUN` lists: each alone on a line under "Subcommands:".
listed_verbs() {
  "$myrel" help "$1" 2>/dev/null | awk '/^Subcommands:/ { on = 1; next } on && /^[a-z][a-z-]*$/ { print $1 }'
}

# The example commands of one help text (standard input), one a line.
examples_of() {
  awk '/^Examples:$/ { list = 1; next }
       /^Example: myrel / { sub(/^Example: /, ""); print; list = 0; next }
       list && /^  myrel / { sub(/^  /, ""); print; next }
       { list = 0 }'
}

noun_examples() {
  local noun=$1 verb
  "$myrel" "$noun" --help | examples_of
  while IFS= read -r verb; do
    "$myrel" "$noun" "$verb" --help | examples_of
  done < <(listed_verbs "$noun")
}

(($# == 2)) || fail "usage: $0 MYREL WORKDIR"
myrel=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
work=$2
rm -rf "$work"
mkdir -p "$work" || fail "cannot make $work"

mapfile -t nouns < <(listed_nouns)
((${#nouns[@]} > 0)) || fail "myrel help lists no commands"
failed=0 ran=0
for noun in "${nouns[@]}"; do
  folder=$work/$noun
  "$myrel" sample -o "$folder" >/dev/null || fail "myrel sample -o $folder failed"
  mapfile -t examples < <(noun_examples "$noun" | awk '!seen[$0]++')
  ((${#examples[@]} > 0)) || { printf 'myrel %s --help shows no example\n' "$noun"; failed=$((failed + 1)); }
  for example in "${examples[@]}"; do
    ran=$((ran + 1))
    output=$(
      cd "$folder" || exit 125
      # shellcheck disable=SC2317 # called by the command eval runs
      myrel() { "$myrel" "$@"; }
      eval "$example" 2>&1 </dev/null
    )
    status=$?
    if ((status != 0)); then
      failed=$((failed + 1))
      printf -- '--- myrel %s: $ %s\n--- exit status %s:\n%s\n\n' "$noun" "$example" "$status" "$output"
    fi
  done
done
((failed == 0)) || fail "$failed of $ran examples of --help do not work on the sample"
printf '%s examples of --help work on the sample\n' "$ran"
