#!/bin/sh
# Stand-in for a solver that works before it answers: reads the whole script, spends
# CPU time until its clock reaches TICKS clock ticks, then answers "unknown".
# - user: the shell counts; the clock is its user plus system time.
# - sys: dd zeroes large buffers from /dev/zero, work done in the kernel; the clock is
#   the system time alone, the shell's and its reaped dd's.
# The work is measured, so it does not depend on the machine's speed.
# Usage: busy.sh user|sys TICKS [solver arguments...]
cat >/dev/null
while :; do
    if [ "$1" = sys ]; then
        dd if=/dev/zero of=/dev/null bs=1M count=100 2>/dev/null
    else
        i=0
        while [ $i -lt 2000 ]; do i=$((i + 1)); done
    fi
    # Fields 14 to 17 of the process's stat line: its own user and system time, then
    # those of its reaped children. Its name ("sh") holds no blank.
    read -r _ _ _ _ _ _ _ _ _ _ _ _ _ utime stime _ cstime _ </proc/$$/stat
    if [ "$1" = sys ]; then spent=$((stime + cstime)); else spent=$((utime + stime)); fi
    [ "$spent" -lt "$2" ] || break
done
printf unknown
