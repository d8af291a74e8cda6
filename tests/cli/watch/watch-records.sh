#!/bin/sh
# Usage: watch-records.sh CLI — three intervals of --watch as JSON Lines and as CSV on this
# machine: each CPU has exactly three records, each with its time, its source and its state.
set -eu
cli=$1
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT

"$cli" --watch --count 3 --interval 0.1 --format jsonl >"$folder/records.jsonl" 2>"$folder/errors"
[ -s "$folder/records.jsonl" ]
pattern='^\{"time":"[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}\.[0-9]{3}Z","seconds":[0-9.e+-]+,"cpu":[0-9]+,"core_type":"[a-z_0-9]+","source":"[a-z_]+","state":"[a-z]+"'
if grep -Evq "$pattern" "$folder/records.jsonl"; then
  echo "a record without its time, CPU, kind of core, source or state:" >&2
  grep -Ev "$pattern" "$folder/records.jsonl" | head -3 >&2
  exit 1
fi
counts=$(sed -E 's/.*"cpu":([0-9]+),.*/\1/' "$folder/records.jsonl" | sort -n | uniq -c |
  awk '{print $1}' | sort -u)
if [ "$counts" != 3 ]; then
  echo "not three records per CPU: $(sed -E 's/.*"cpu":([0-9]+),.*/\1/' "$folder/records.jsonl" | sort -n | uniq -c | tr '\n' ' ')" >&2
  exit 1
fi
grep -q '^Summary of 3 intervals' "$folder/errors"

"$cli" --watch --count 3 --interval 0.1 --format csv >"$folder/records.csv" 2>/dev/null
head -n 1 "$folder/records.csv" | grep -q '^time,seconds,cpu,core_type,source,state,clock_hz,'
[ "$(($(wc -l <"$folder/records.csv") - 1))" -eq "$(wc -l <"$folder/records.jsonl")" ]
