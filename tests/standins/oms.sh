#!/bin/sh
# Stand-in for OptiMathSAT: reads the whole script, then answers in one of its forms.
# Usage: oms.sh MODE MODEL
#   MODE   optimal: "sat", the objective and a model; partial: the objective with a
#          partial-search range and a model; unknown: the objective without a value;
#          other: a reply OptiMathSAT's grammar does not know
#   MODEL  a file holding the model text ((NAME VALUE) entries), or "-" to let z3
#          solve the script and give its model and cost
. "$(dirname "$0")/common.sh"

# Back to z3's dialect: drop the commands that only OptiMathSAT knows.
to_z3='/^(set-option :produce-models true)$/d; /^(minimize gas)$/d; /^(load-objective-model -1)$/d'

# z3's define-fun entries as OptiMathSAT's (NAME VALUE) lists.
to_pairs() {
    tr '\n' ' ' | sed 's/(define-fun \([^ ]*\) () [A-Za-z]* *\([^() ]*\))/(\1 \2)/g'
}

case $mode in
optimal)
    model_text "$to_z3" to_pairs
    printf 'sat\n(objectives\n (gas %s)\n)\n%s\n' "$cost" "$text"
    ;;
partial)
    model_text "$to_z3" to_pairs
    printf '\n(objectives\n (gas %s), partial search, range: [ 0, %s ]\n)\n%s\n' "$cost" "$cost" "$text"
    ;;
unknown) printf '\n(objectives\n (gas unknown), range: [ 0, +INF ]\n)\n' ;;
*) printf '(error "optimization features are not enabled")\n' ;;
esac
