#!/bin/sh
# A real fault, injected as root: a CPU taken offline before `cpu-frequency-cli --all-cpus` starts,
# and one taken offline in the middle of its own measurement. Each must be listed as offline, and the
# other CPUs measured all the same. The CPU is always put back online: on every way out of this
# script, and by the cleanup test (--restore) should the script itself be killed.
#
#   offline-cpu-injection.sh CLI MARKER     run the test; MARKER names the CPU while it is offline
#   offline-cpu-injection.sh --restore MARKER
set -u
skip=77

restore() {
  # $1: the marker file. Puts the CPU it names back online and removes it.
  if [ -f "$1" ]; then
    cpu=$(cat "$1")
    echo 1 >"/sys/devices/system/cpu/cpu$cpu/online" && rm -f "$1"
  fi
}

if [ "$1" = --restore ]; then
  restore "$2"
  exit 0
fi
cli=$1
marker=$2

if ! command -v python3 >/dev/null; then
  echo "skipped: python3 reads the JSON document"
  exit $skip
fi
if [ "$(id -u)" != 0 ]; then
  echo "skipped: taking a CPU offline needs root"
  exit $skip
fi
# The highest CPU this process may use that can be taken offline (CPU 0 often cannot).
allowed=$(sed -n 's/^Cpus_allowed_list:[[:space:]]*//p' /proc/self/status)
count=0
target=
for range in $(echo "$allowed" | tr ',' ' '); do
  for cpu in $(seq "${range%-*}" "${range#*-}"); do
    count=$((count + 1))
    if [ -w "/sys/devices/system/cpu/cpu$cpu/online" ]; then
      target=$cpu
    fi
  done
done
if [ "$count" -lt 2 ]; then
  echo "skipped: needs two CPUs this process may use; it may use $allowed"
  exit $skip
fi
if [ -z "$target" ]; then
  echo "skipped: no CPU of $allowed can be taken offline (no writable online file)"
  exit $skip
fi
first=$(echo "$allowed" | sed 's/[-,].*//')
if [ "$first" = "$target" ]; then
  echo "skipped: only the first CPU, $first, can be taken offline"
  exit $skip
fi

offline() {
  echo "$target" >"$marker"
  if ! error=$(echo 0 2>&1 >"/sys/devices/system/cpu/cpu$target/online"); then
    rm -f "$marker"
    echo "skipped: CPU $target cannot be taken offline: $error"
    exit $skip
  fi
}
trap 'restore "$marker"' EXIT
trap 'exit 1' INT TERM HUP

out=$(mktemp)
trap 'restore "$marker"; rm -f "$out" "$out.err"' EXIT
failed=0
fail() {
  echo "FAILED: $*"
  failed=1
}

# 1. Offline before the run starts: listed as offline, the others measured.
offline
"$cli" --seconds 0.05 --tests 1 --all-cpus --json >"$out" 2>"$out.err"
status=$?
restore "$marker"
[ $status -eq 0 ] || fail "offline at the start: exit $status: $(cat "$out.err")"
# The document read as JSON: CPU $target offline, CPU $first measured.
rates_say() {
  python3 -c 'import json, sys
rates = {r["cpu"]: r for r in json.load(open(sys.argv[1]))["all_cpus"]["rates"]}
target, first = int(sys.argv[2]), int(sys.argv[3])
ok = rates[target]["frequency_hz"] is None and rates[target]["unavailable"] == "offline"
sys.exit(0 if ok and rates[first]["frequency_hz"] else 1)' "$out" "$target" "$first"
}
rates_say ||
  fail "offline at the start: CPU $target not listed as offline, or CPU $first not measured"
cat "$out"

# 2. Offline during its own measurement: every CPU is measured at once, each by a thread held on
#    it alone, so the CPU is taken offline once threads of the run are held on every CPU at once.
#    A thread held on the target alone is not enough: the series before, on whichever CPU it
#    runs, holds its thread on one CPU too, and the clocks' check holds two on a pair.
online_allowed=0
for range in $(echo "$allowed" | tr ',' ' '); do
  for cpu in $(seq "${range%-*}" "${range#*-}"); do
    if [ ! -f "/sys/devices/system/cpu/cpu$cpu/online" ] ||
      [ "$(cat "/sys/devices/system/cpu/cpu$cpu/online")" = 1 ]; then
      online_allowed=$((online_allowed + 1))
    fi
  done
done
# The CPUs that threads of process $1 are held on alone, one a line.
held_alone() {
  sed -n 's/^Cpus_allowed_list:[[:space:]]*\([0-9][0-9]*\)$/\1/p' /proc/"$1"/task/*/status \
    2>/dev/null | sort -u
}
"$cli" --seconds 2 --tests 1 --all-cpus >"$out" 2>"$out.err" &
pid=$!
while kill -0 $pid 2>/dev/null; do
  held=$(held_alone $pid)
  if [ "$(echo "$held" | grep -c .)" -ge "$online_allowed" ] && echo "$held" | grep -qx "$target"; then
    sleep 0.5
    offline
    break
  fi
  sleep 0.01
done
wait $pid
status=$?
restore "$marker"
[ $status -eq 0 ] || fail "offline while measured: exit $status: $(cat "$out.err")"
grep -q "^  CPU $target: offline (taken offline while it was measured)$" "$out" ||
  fail "offline while measured: CPU $target not listed as taken offline"
grep -q "^  CPU $first: [0-9].* Hz" "$out" || fail "offline while measured: CPU $first not measured"
cat "$out"

[ "$(cat /sys/devices/system/cpu/cpu"$target"/online)" = 1 ] || fail "CPU $target is not back online"
exit $failed
