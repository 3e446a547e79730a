# Shared by the stand-in solvers; sourced, not run.
#
# Reads the whole script from standard input into $script, and with STANDIN_LOG set
# keeps what the stand-in received: the script ($STANDIN_LOG.smt2), the words after
# the model argument ($STANDIN_LOG.args, one a line) and the command line of the
# shell that started it ($STANDIN_LOG.cmd, NUL-separated as in /proc).

set -e
script=$(mktemp)
trap 'rm -f "$script" "$script".*' EXIT
cat >"$script"

mode=$1
model=$2
shift 2 || true
if [ -n "$STANDIN_LOG" ]; then
    cp "$script" "$STANDIN_LOG.smt2"
    : >"$STANDIN_LOG.args"
    for w in "$@"; do printf '%s\n' "$w" >>"$STANDIN_LOG.args"; done
    cat "/proc/$PPID/cmdline" >"$STANDIN_LOG.cmd"
fi

# z3's answer to the converted script ($1): "sat", the objectives, a model of define-funs.
# Sets $cost and writes the model to $script.model.
solve_with_z3() {
    z3 -in <"$1" >"$script.z3"
    cost=$(sed -n 's/^ *(gas \([0-9]*\))$/\1/p' "$script.z3")
    # The model follows the line that closes the objectives.
    awk 'seen { print } /^\)$/ && !seen { seen = 1 }' "$script.z3" >"$script.model"
}

# The model text for the answer, in $text: the canned file, or z3's own with "-".
# $1 converts the script for z3 (a sed program), $2 reshapes z3's model (a filter).
model_text() {
    if [ "$model" = "-" ]; then
        sed "$1" "$script" >"$script.in"
        solve_with_z3 "$script.in"
        text=$($2 <"$script.model")
    else
        cost=11
        text=$(cat "$model")
    fi
}
