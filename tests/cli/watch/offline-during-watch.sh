#!/bin/sh
# A real fault, injected as root: a CPU taken offline in the middle of
# `cpu-frequency-cli --watch --format jsonl` and brought back. The watch must go on and end with
# status 0; the CPU's records must show it offline (or without a clock) while it was, and with a
# clock again once it is back; every other CPU must keep its record of every interval. The CPU is
# always put back online: on every way out of this script, and by the cleanup test (--restore)
# should the script itself be killed.
#
#   offline-during-watch.sh CLI MARKER     run the test; MARKER names the CPU while it is offline
#   offline-during-watch.sh --restore MARKER
set -u
skip=77
count=40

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
  echo "skipped: python3 reads the records"
  exit $skip
fi
if [ "$(id -u)" != 0 ]; then
  echo "skipped: taking a CPU offline needs root"
  exit $skip
fi
# The highest online CPU that can be taken offline (CPU 0 often cannot).
online=$(cat /sys/devices/system/cpu/online)
cpus=0
target=
for range in $(echo "$online" | tr ',' ' '); do
  for cpu in $(seq "${range%-*}" "${range#*-}"); do
    cpus=$((cpus + 1))
    if [ -w "/sys/devices/system/cpu/cpu$cpu/online" ]; then
      target=$cpu
    fi
  done
done
first=$(echo "$online" | sed 's/[-,].*//')
if [ "$cpus" -lt 2 ] || [ -z "$target" ] || [ "$target" = "$first" ]; then
  echo "skipped: no CPU of $online but the first can be taken offline (no writable online file)"
  exit $skip
fi

out=$(mktemp)
trap 'restore "$marker"; rm -f "$out" "$out.err"' EXIT
trap 'exit 1' INT TERM HUP
failed=0
fail() {
  echo "FAILED: $*"
  failed=1
}
records_of_target() {
  grep -c "\"cpu\":$target," "$out"
}

"$cli" --watch --interval 0.2 --count $count --format jsonl >"$out" 2>"$out.err" &
pid=$!
# Offline once the watch has given the CPU's first records, for several intervals; then back.
while kill -0 $pid 2>/dev/null && [ "$(records_of_target)" -lt 3 ]; do
  sleep 0.05
done
if ! kill -0 $pid 2>/dev/null; then
  wait $pid
  echo "FAILED: the watch ended (exit $?) before CPU $target could be taken offline: $(cat "$out.err")"
  exit 1
fi
echo "$target" >"$marker"
if ! error=$(echo 0 2>&1 >"/sys/devices/system/cpu/cpu$target/online"); then
  rm -f "$marker"
  kill $pid
  wait $pid
  echo "skipped: CPU $target cannot be taken offline: $error"
  exit $skip
fi
sleep 1.5
restore "$marker"
wait $pid
status=$?
[ $status -eq 0 ] || fail "the watch failed: exit $status: $(cat "$out.err")"

# The records read as JSON: the CPU clocked, then offline or without a clock, then clocked again;
# every other CPU a clocked record in every interval.
python3 - "$out" "$target" "$count" <<'PY' || fail "the records do not show it (above)"
import collections, json, sys
path, target, count = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
by_cpu = collections.defaultdict(list)
for line in open(path):
    record = json.loads(line)
    by_cpu[record["cpu"]].append(record)
def clocked(record):
    return record["state"] != "offline" and record.get("clock_hz") is not None
states = "".join("c" if clocked(r) else "o" if r["state"] == "offline" or "clock_hz" not in r
                 or r["clock_hz"] is None else "?" for r in by_cpu[target])
print(f"CPU {target}, interval by interval (c: a clock, o: offline or none): {states}")
ok = True
if "co" not in states or "c" not in states[states.index("co") + 2:]:
    print(f"CPU {target} is not clocked, then offline, then clocked again")
    ok = False
for cpu, records in sorted(by_cpu.items()):
    if cpu == target:
        continue
    if len(records) != count or not all(clocked(r) for r in records):
        print(f"CPU {cpu}: {len(records)} records of {count}, "
              f"{sum(not clocked(r) for r in records)} without a clock")
        ok = False
if len(by_cpu) < 2:
    print("no CPU but the one taken offline has records")
    ok = False
sys.exit(0 if ok else 1)
PY
tail -n 3 "$out.err"

[ "$(cat /sys/devices/system/cpu/cpu"$target"/online)" = 1 ] || fail "CPU $target is not back online"
exit $failed
