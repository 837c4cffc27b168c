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

# zk_sanitize [thread]: the check of ZK_SANITIZE by a command that builds the
# extension, before it does anything (tools/setup-env then sets up the build
# it names): 1, 0, empty or unset, and thread where the command takes it (the
# C++ tests alone, tools/run-tests); any other value is refused.
zk_sanitize() {
  zk_switch ZK_SANITIZE "1 (AddressSanitizer and UndefinedBehaviorSanitizer), thread (ThreadSanitizer), or 0, empty or unset (neither)" "" 0 1 thread
  if [ "${ZK_SANITIZE:-}" = thread ] && [ "${1:-}" != thread ]; then
    zk_refuse "${BASH_SOURCE[1]}" "ZK_SANITIZE=thread builds the C++ tests alone (ZK_SANITIZE=thread bash tools/run-tests), not the extension this command builds"
  fi
  zk_sanitize_read=1
}

# zk_switch NAME ACCEPTED VALUE...: refuses the environment switch NAME
# unless it is one of the VALUEs ("" for unset or empty), naming ACCEPTED;
# exits 2.
zk_switch() {
  local name="$1" accepted="$2" value="${!1:-}" v
  shift 2
  for v in "$@"; do
    [ "$value" != "$v" ] || return 0
  done
  echo "$name is $accepted, not '$value'" >&2
  exit 2
}
