# Sourced by the demo scripts: configure and build a set of targets in build/
# and show the build's progress, one line per stage and the build's own
# percentage (one updating line on a terminal, a line per tenth otherwise).
# The full output goes to a log that is shown only when a step fails. Lines
# start with the script's name (progress_name, "demo" unless set).

demo_log=$(mktemp)
trap 'rm -f "$demo_log"' EXIT

# demo_step WHAT COMMAND...: runs the command quietly; on failure shows the
# end of its output and stops the script.
demo_step() {
  local what=$1
  shift
  if ! "$@" >"$demo_log" 2>&1; then
    tail -n 40 "$demo_log" >&2
    echo "${progress_name:-demo}: $what failed: $*" >&2
    exit 1
  fi
}

# Reads cmake --build output and prints "[ 42%]" progress as it comes.
demo_progress() {
  local line pct last=-10
  while IFS= read -r line; do
    printf '%s\n' "$line" >>"$demo_log"
    [[ $line =~ ^\[\ *([0-9]+)%\] ]] || continue
    pct=${BASH_REMATCH[1]}
    if [ -t 1 ]; then
      printf '\r%s:   building ... %3d%%' "${progress_name:-demo}" "$pct"
    elif [ "$pct" -ge $((last + 10)) ]; then
      printf '%s:   building ... %3d%%\n' "${progress_name:-demo}" "$pct"
      last=$pct
    fi
  done
  if [ -t 1 ]; then
    printf '\r%s:   building ... done\n' "${progress_name:-demo}"
  else
    echo "${progress_name:-demo}:   building ... done"
  fi
}

# demo_build JOBS TARGET...: configures build/ (with ccache when present) and
# builds only the given targets.
demo_build() {
  local jobs=$1
  shift
  local launcher=()
  if command -v ccache >/dev/null 2>&1; then
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  fi
  demo_step "configuring build/" \
    cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}"
  : >"$demo_log"
  set +e
  cmake --build build -j "$jobs" --target "$@" 2>&1 | demo_progress
  local status=${PIPESTATUS[0]}
  set -e
  if [ "$status" -ne 0 ]; then
    grep -E -B2 -A12 'error|Error' "$demo_log" | tail -n 40 >&2
    echo "${progress_name:-demo}: the build failed (cmake --build build --target $*)" >&2
    exit 1
  fi
}

# The SDK's jar in build/java (named after the release, as scripts/sdk ships it).
sdk_jar() {
  ls -t build/java/indoormap-*.jar 2>/dev/null | grep -Ev -- '-(sources|javadoc)\.jar$' | head -n 1
}
