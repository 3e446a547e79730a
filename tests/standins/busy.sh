#!/bin/sh
# Stand-in for a solver that works before it answers: reads the whole script, spends
# CPU time until its own clock (user plus system) reaches TICKS clock ticks, then
# answers "unknown". The work is measured, so it does not depend on the machine's speed.
# Usage: busy.sh TICKS [solver arguments...]
cat >/dev/null
while :; do
    i=0
    while [ $i -lt 2000 ]; do i=$((i + 1)); done
    # Fields 14 and 15 of the process's stat line; its name ("sh") holds no blank.
    read -r _ _ _ _ _ _ _ _ _ _ _ _ _ utime stime _ </proc/$$/stat
    [ $((utime + stime)) -lt "$1" ] || break
done
printf unknown
