#!/bin/sh
# Stand-in for Barcelogic: reads the whole script, then answers in one of its forms.
# Usage: bclt.sh MODE MODEL [solver arguments...]
#   MODE   optimal: "(optimal C)" and a model; cost: "(cost C)" and a model;
#          unknown: "unknown"; other: a reply Barcelogic's grammar does not know
#   MODEL  a file holding the model text (define-fun entries), or "-" to let z3
#          solve the script and give its model and cost
. "$(dirname "$0")/common.sh"

# Back to z3's dialect: plain soft assertions, and ask for the objectives too.
to_z3='s/(assert-soft (! /(assert-soft /; s/ :id gas))$/ :id gas)/; s/^(get-model)$/(get-objectives)\n(get-model)/'

case $mode in
optimal | cost)
    model_text "$to_z3" cat
    printf '\n(%s %s)\n%s\n' "$mode" "$cost" "$text"
    ;;
unknown) printf '\nunknown\n' ;;
*) printf '(error "line 2 column 1: unsupported command")\n' ;;
esac
