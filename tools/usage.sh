# Sourced first by every command of tools/ and by bench/run-cxx, before
# tools/setup-env: a command's usage, its arguments and the check of the
# environment switches, so that it answers --help and refuses what it does not
# know before it does anything (no .venv, no build, no log).
#
# A command's usage is its leading comment: the lines after the #! line up to
# the first line that is not a comment, without their "# ". Its first
# paragraph is the synopsis ("usage: bash tools/NAME ..."), which a refusal
# repeats. A line "environment: NAME ..." lists the environment switches the
# command reads; the usage describes each there as tools/switches.txt does,
# the one place they are described.

# zk_usage FILE: the usage of the command FILE, its switches described.
zk_usage() {
  local line name
  while IFS= read -r line; do
    case "$line" in
      "environment: "*)
        echo "environment:"
        for name in ${line#environment: }; do
          # the line naming the switch and the indented lines after it
          awk -v name="$name" '/^  [^ ]/ { on = $1 == name } /^[^ ]|^$/ { on = 0 } on' \
            "$(dirname "${BASH_SOURCE[0]}")/switches.txt"
        done
        ;;
      *) printf '%s\n' "$line" ;;
    esac
  done < <(sed -n '1d; /^#/!q; s/^# \{0,1\}//p' "$1")
}

# zk_refuse FILE WHY: WHY and the synopsis of the command FILE on the standard
# error; exits 2.
zk_refuse() {
  local usage
  usage="$(zk_usage "$1")"
  {
    echo "$(zk_command_name "$1"): $2"
    printf '%s\n' "${usage%%$'\n\n'*}"
    echo "(bash $(zk_command_name "$1") --help tells more)"
  } >&2
  exit 2
}

# The command's name as the usage writes it: its path in the checkout.
zk_command_name() {
  local root
  root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
  local file
  file="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
  echo "${file#"$root"/}"
}

# zk_args KIND MIN MAX ARGUMENT...: takes the arguments of the command that
# calls it. -h or --help prints its usage and exits 0.
#   KIND fixed: the command takes MIN to MAX arguments and no option: any
#     other argument that starts with "-" is refused, and so is another count.
#   KIND pass: the command passes its arguments on (to pytest, pip, CMake):
#     every argument but -h and --help is kept; after a "--" (dropped) every
#     one is kept as it is, -h and --help included. MIN and MAX are not read.
# The arguments kept are in the array ZK_ARGS; ZK_ARGS_HELP is 1 when they
# hold -h or --help (after "--"), else empty.
zk_args() {
  local kind="$1" min="$2" max="$3" file="${BASH_SOURCE[1]}" arg rest=""
  shift 3
  ZK_ARGS=()
  ZK_ARGS_HELP=""
  for arg in "$@"; do
    [ "$kind:$arg" != pass:-- ] || break
    case "$arg" in
      -h | --help) zk_usage "$file"; exit 0 ;;
    esac
  done
  for arg in "$@"; do
    if [ -n "$rest" ]; then
      ZK_ARGS+=("$arg")
      case "$arg" in -h | --help) ZK_ARGS_HELP=1 ;; esac
      continue
    fi
    case "$kind:$arg" in
      pass:--) rest=1 ;;
      pass:*) ZK_ARGS+=("$arg") ;;
      fixed:-*) zk_refuse "$file" "unknown option '$arg'" ;;
      fixed:*) ZK_ARGS+=("$arg") ;;
    esac
  done
  local n=${#ZK_ARGS[@]} takes
  if [ "$kind" = fixed ] && { [ "$n" -lt "$min" ] || [ "$n" -gt "$max" ]; }; then
    if [ "$max" = 0 ]; then
      takes="no argument"
    elif [ "$min" = "$max" ]; then
      takes="$max argument$([ "$max" = 1 ] || echo s)"
    elif [ "$min" = 0 ]; then
      takes="at most $max argument$([ "$max" = 1 ] || echo s)"
    else
      takes="$min to $max arguments"
    fi
    zk_refuse "$file" "takes $takes, not $n"
  fi
}

# zk_options FILE VALUED OPTIONS WHY ARGUMENT...: refuses (zk_refuse) an
# argument before "--" of the command FILE that hands its arguments to another
# program as options, unless it matches OPTIONS or is the value of the option
# before it, one of VALUED (an option given apart from its value; both are
# patterns such as '-D|-C*|--fresh'), which may not come last. WHY follows the
# argument refused.
zk_options() {
  local file="$1" valued="$2" options="$3" why="$4" value="" arg
  shift 4
  for arg in "$@"; do
    [ "$arg" != -- ] || break
    if [ -n "$value" ]; then
      value=""
    elif [[ $arg == @($valued) ]]; then
      value="$arg"
    elif [[ $arg != @($options) ]]; then
      zk_refuse "$file" "'$arg' $why"
    fi
  done
  [ -z "$value" ] || zk_refuse "$file" "'$value' takes a value"
}

# zk_build_switches [thread]: the check of the switches of a command that
# builds the extension, before it does anything (tools/setup-env then sets up
# the build they name; a command that does not call this reads neither).
# ZK_SANITIZE: 1, 0, empty or unset, and thread where the command takes it
# (the C++ tests alone, tools/run-tests); ZK_WERROR: 1, 0, empty or unset. Any
# other value is refused.
zk_build_switches() {
  local file="${BASH_SOURCE[1]}"
  zk_switch "$file" ZK_SANITIZE "1 (AddressSanitizer and UndefinedBehaviorSanitizer), thread (ThreadSanitizer), or 0, empty or unset (neither)" "" 0 1 thread
  if [ "${ZK_SANITIZE:-}" = thread ] && [ "${1:-}" != thread ]; then
    zk_refuse "$file" "ZK_SANITIZE=thread builds the C++ tests alone (ZK_SANITIZE=thread bash tools/run-tests), not the extension this command builds"
  fi
  zk_switch "$file" ZK_WERROR "1 (warnings are errors) or 0 (they are not)" "" 0 1
  zk_build_switches_read=1
}

# zk_switch FILE NAME ACCEPTED VALUE...: refuses (zk_refuse) the environment
# switch NAME of the command FILE unless it is one of the VALUEs ("" for unset
# or empty), naming ACCEPTED.
zk_switch() {
  local file="$1" name="$2" accepted="$3" value="${!2:-}" v
  shift 3
  for v in "$@"; do
    [ "$value" != "$v" ] || return 0
  done
  zk_refuse "$file" "$name is $accepted, not '$value'"
}

# zk_makeable DIR: succeeds when DIR is a directory or can be made; else
# prints why not. A missing DIR is made, then what was made is removed again,
# so that a command refuses a directory it could not make (a parent it cannot
# write to, a file in the way, ...) before it does anything, and leaves
# nothing behind.
zk_makeable() {
  local dir="$1" top="$1" d err="" status=0
  if [ -z "$dir" ]; then
    echo "an empty name"
    return 1
  elif [ -d "$dir" ]; then
    return 0
  elif [ -e "$dir" ] || [ -L "$dir" ]; then
    echo "it exists and is not a directory"
    return 1
  fi
  # the highest directory missing, of those mkdir -p makes
  while d="$(dirname "$top")" && [ "$d" != "$top" ] && [ ! -e "$d" ] && [ ! -L "$d" ]; do
    top="$d"
  done
  err="$(LC_ALL=C mkdir -p -- "$dir" 2>&1)" || status=$?
  d="$dir"
  while :; do
    [ ! -d "$d" ] || rmdir -- "$d" 2>/dev/null || true
    [ "$d" != "$top" ] && [ "$d" != "$(dirname "$d")" ] || break
    d="$(dirname "$d")"
  done
  if [ "$status" != 0 ]; then
    echo "${err##*: }"  # the system's reason, as mkdir gives it last
    return 1
  fi
}

# zk_can_make FILE WHAT DIR [NAME]: refuses (zk_refuse) DIR, the directory
# WHAT (e.g. "the build tree") that the command FILE makes, named NAME
# (default: DIR), when it cannot be made (zk_makeable).
zk_can_make() {
  local why
  why="$(zk_makeable "$3")" || zk_refuse "$1" "$2 '${4:-$3}' cannot be made: $why"
}
