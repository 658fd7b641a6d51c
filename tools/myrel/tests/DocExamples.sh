#!/usr/bin/env bash
# Checks the documentation against the host it describes.
#
#   DocExamples.sh page MYREL PAGE.md WORKDIR
#     Runs every example of the page, in order, in WORKDIR, where `myrel sample` has just written
#     a fresh sample installation, and checks what each prints and its exit status. Also fails a
#     page with a code block that is never closed, an empty heading or a link to a file that is
#     not there.
#   DocExamples.sh verbs MYREL PAGE.md...
#     Fails unless every verb of every noun `myrel help` lists has an example on one of the pages.
#
# An example is a ```console block. Each line of it that starts with "$ myrel " is a command (a
# line ending in a backslash goes on in the next line), run by bash with `myrel` meaning MYREL;
# the lines after it, up to the next command or the end of the block, are what it prints: its
# standard output, then its standard error. In those lines "..." alone stands for any number of
# lines and "..." inside a line for any text; "[exit status N]" gives the exit status the command
# must end with (0 when the example gives none). Blanks at the ends of lines are not compared.
# In a ```console one-command block only the first line is a command and every other line is
# what it prints, for output that shows commands itself.
set -uo pipefail

fail() {
  printf '%s\n' "$*" >&2
  exit 1
}

trim_end() {
  local text=$1
  printf '%s' "${text%"${text##*[![:space:]]}"}"
}

# The glob pattern that matches TEXT literally.
glob_literal() {
  local text=$1
  text=${text//\\/\\\\}
  text=${text//\*/\\*}
  text=${text//\?/\\?}
  text=${text//\[/\\[}
  printf '%s' "$text"
}

# True when ACTUAL is the expected line EXPECTED, each "..." in it standing for any text.
line_matches() {
  local actual=$1 expected=$2
  if [[ $expected != *...* ]]; then
    [[ $actual == "$expected" ]]
    return
  fi
  local pattern="" rest=$expected
  while [[ $rest == *...* ]]; do
    pattern+="$(glob_literal "${rest%%...*}")*"
    rest=${rest#*...}
  done
  pattern+=$(glob_literal "$rest")
  # shellcheck disable=SC2053 # the pattern is a glob on purpose
  [[ $actual == $pattern ]]
}

# True when the expected lines expected[start .. start+count) match actual[at ...].
block_matches_at() {
  local start=$1 count=$2 at=$3 j
  for ((j = 0; j < count; ++j)); do
    line_matches "${actual[at + j]}" "${expected[start + j]}" || return 1
  done
}

# True when the lines of the array `actual` are those of the array `expected`, "..." lines of
# `expected` standing for any number of lines.
output_matches() {
  local -a starts=() counts=()
  local n=${#expected[@]} m=${#actual[@]} k start=0
  for ((k = 0; k <= n; ++k)); do
    if ((k == n)) || [[ ${expected[k]} == "..." ]]; then
      if ((k > start)); then
        starts+=("$start")
        counts+=($((k - start)))
      fi
      start=$((k + 1))
    fi
  done
  local open_start=0 open_end=0
  ((n > 0)) && [[ ${expected[0]} == "..." ]] && open_start=1
  ((n > 0)) && [[ ${expected[n - 1]} == "..." ]] && open_end=1
  local blocks=${#starts[@]}
  if ((blocks == 0)); then
    ((n > 0 || m == 0))
    return
  fi
  local b at=0 count first last
  for ((b = 0; b < blocks; ++b)); do
    count=${counts[b]}
    first=$at
    last=$((m - count))
    ((b == 0 && !open_start && last > 0)) && last=0
    ((b == blocks - 1 && !open_end)) && first=$((m - count))
    ((first < at)) && return 1
    while ((first <= last)) && ! block_matches_at "${starts[b]}" "$count" "$first"; do
      first=$((first + 1))
    done
    ((first > last)) && return 1
    at=$((first + count))
  done
  return 0
}

# Reads the page into the arrays commands, command_lines, outputs (each command's expected
# lines, joined by line feeds) and exits (the exit status each must end with).
read_examples() {
  local page=$1 line number=0 fence="" kind="" in_command=0 commands_in_block=0 i=-1
  commands=() command_lines=() outputs=() exits=()
  while IFS= read -r line || [[ -n $line ]]; do
    number=$((number + 1))
    if [[ -z $fence ]]; then
      if [[ $line =~ ^[[:space:]]*(\`\`\`+)(.*)$ ]]; then
        fence=${BASH_REMATCH[1]}
        kind=$(trim_end "${BASH_REMATCH[2]}")
        commands_in_block=0
      elif [[ $line =~ ^#+[[:space:]]*$ ]]; then
        fail "$page:$number: empty heading"
      fi
      continue
    fi
    if [[ $line =~ ^[[:space:]]*(\`\`\`+)[[:space:]]*$ && ${BASH_REMATCH[1]} == "$fence" ]]; then
      fence=""
      in_command=0
      continue
    fi
    [[ $kind == console || $kind == "console one-command" ]] || continue
    line=${line%"${line##*[![:space:]]}"}
    if ((in_command)); then
      commands[i]+=$'\n'$line
      [[ $line == *\\ ]] || in_command=0
    elif [[ $line == '$ myrel '* ]] && { [[ $kind == console ]] || ((commands_in_block == 0)); }; then
      i=$((i + 1))
      commands_in_block=$((commands_in_block + 1))
      commands[i]=${line#'$ '}
      command_lines[i]=$number
      outputs[i]=""
      exits[i]=0
      [[ $line == *\\ ]] && in_command=1
    elif ((commands_in_block == 0)); then
      fail "$page:$number: a console block must start with a \$ myrel command"
    elif [[ $kind == console && ($line == '$ '* || $line == '$') ]]; then
      fail "$page:$number: only myrel commands can be examples: $line"
    elif [[ $line =~ ^\[exit\ status\ ([0-9]+)\]$ ]]; then
      exits[i]=${BASH_REMATCH[1]}
    else
      outputs[i]+=$line$'\n'
    fi
  done <"$page"
  [[ -z $fence ]] || fail "$page: a code block is not closed"
}

# The anchors of a page's headings, one a line, as links spell them: lower case, without the
# punctuation but "-" and "_", blanks as "-".
anchors() {
  grep -E '^#+ ' "$1" | sed -E 's/^#+ +//' | tr '[:upper:]' '[:lower:]' | sed -E 's/[^a-z0-9 _-]//g; s/ /-/g'
}

# Fails on a relative link of the page to a file that is not there, or to a heading its page
# does not have.
check_links() {
  local page=$1 dir target file anchor
  dir=$(dirname "$page")
  while IFS= read -r target; do
    [[ -z $target || $target == *://* || $target == mailto:* ]] && continue
    file=${target%%#*}
    anchor=""
    [[ $target == *#* ]] && anchor=${target#*#}
    [[ -z $file ]] && file=$(basename "$page")
    [[ -e $dir/$file ]] || fail "$page: links to $file, which is not there"
    [[ -z $anchor || $file != *.md ]] && continue
    anchors "$dir/$file" | grep -qxF -- "$anchor" || fail "$page: links to $target, a heading $file does not have"
  done < <(grep -o '\]([^)]*)' "$page" | sed 's/^](\(.*\))$/\1/')
}

check_page() {
  local myrel=$1 page=$2 work=$3
  [[ -f $page ]] || fail "no page $page"
  page=$(cd "$(dirname "$page")" && pwd)/$(basename "$page")
  read_examples "$page"
  check_links "$page"
  rm -rf "$work" "$work.out"
  mkdir -p "$work" "$work.out" || fail "cannot make $work"
  "$myrel" sample -o "$work" >/dev/null || fail "myrel sample -o $work failed"
  local i k failed=0 status errors
  for i in "${!commands[@]}"; do
    (
      cd "$work" || exit 125
      # shellcheck disable=SC2317 # called by the commands eval runs
      myrel() { "$myrel" "$@"; }
      eval "${commands[i]}"
    ) >"$work.out/stdout" 2>"$work.out/stderr" </dev/null
    status=$?
    mapfile -t actual <"$work.out/stdout"
    mapfile -t errors <"$work.out/stderr"
    actual+=("${errors[@]}")
    for ((k = 0; k < ${#actual[@]}; ++k)); do actual[k]=${actual[k]%"${actual[k]##*[![:space:]]}"}; done
    mapfile -t expected < <(printf '%s' "${outputs[i]}")
    if [[ $status != "${exits[i]}" ]] || ! output_matches; then
      failed=$((failed + 1))
      printf '%s:%s: $ %s\n--- exit status %s, the page says %s\n--- the page shows:\n%s--- it printed:\n' \
        "$page" "${command_lines[i]}" "${commands[i]}" "$status" "${exits[i]}" "${outputs[i]}"
      cat "$work.out/stdout" "$work.out/stderr"
      printf '\n'
    fi
  done
  rm -rf "$work.out"
  ((failed == 0)) || fail "$page: $failed of ${#commands[@]} examples do not do what the page shows"
  printf '%s: %s examples checked\n' "$page" "${#commands[@]}"
}

# The nouns `myrel help` lists: "  NOUN   what it does" under "Subcommands:".
listed_nouns() {
  "$1" help | awk '/^Subcommands:/ { on = 1; next } on && /^$/ { exit } on && /^  [a-z]/ { print $1 }'
}

# The verbs `myrel help NOUN` lists: each alone on a line under "Subcommands:".
listed_verbs() {
  "$1" help "$2" 2>/dev/null | awk '/^Subcommands:/ { on = 1; next } on && /^[a-z][a-z-]*$/ { print $1 }'
}

check_verbs() {
  local myrel=$1
  shift
  local examples noun verb missing=()
  examples=$(for page in "$@"; do
    read_examples "$page"
    printf '%s\n' "${commands[@]}"
  done)
  local -a nouns
  mapfile -t nouns < <(listed_nouns "$myrel")
  ((${#nouns[@]} > 0)) || fail "myrel help lists no commands"
  for noun in "${nouns[@]}"; do
    local -a verbs
    mapfile -t verbs < <(listed_verbs "$myrel" "$noun")
    if ((${#verbs[@]} == 0)); then
      grep -Eq "^myrel $noun( |$)" <<<"$examples" || missing+=("$noun")
    fi
    for verb in "${verbs[@]}"; do
      grep -Eq "^myrel $noun $verb( |$)" <<<"$examples" || missing+=("$noun $verb")
    done
  done
  grep -Eq '^myrel --version( |$)' <<<"$examples" || missing+=("--version")
  if ((${#missing[@]} > 0)); then
    local list
    list=$(printf 'myrel %s, ' "${missing[@]}")
    fail "no example of: ${list%, }"
  fi
  printf 'every verb of %s nouns has an example\n' "${#nouns[@]}"
}

case ${1:-} in
page) (($# == 4)) || fail "usage: $0 page MYREL PAGE.md WORKDIR"; check_page "$2" "$3" "$4" ;;
verbs) (($# >= 3)) || fail "usage: $0 verbs MYREL PAGE.md..."; shift; check_verbs "$@" ;;
*) fail "usage: $0 page MYREL PAGE.md WORKDIR | $0 verbs MYREL PAGE.md..." ;;
esac
