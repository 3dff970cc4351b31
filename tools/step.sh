# Sourced by the set-up scripts: runs one step of a script and, when it fails, says which step
# it was (with the script's name) and stops with its exit code.
step() {
  local what=$1
  shift
  "$@" || {
    local rc=$?
    echo "$(basename "$0" .sh): $what failed (exit code $rc)" >&2
    exit $rc
  }
}
