#!/usr/bin/env bash
# Load + sort + rewrite of two call logs with 1,000,000 calls in all, beside GNU sort doing
# the same sort on the same files. Reports wall time and peak memory of each.
#   bench/calllog/run.sh [build dir] [calls]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build}
calls=${2:-1000000}
bench="$build/bench/calllog/calllog_bench"
[ -x "$bench" ] || cmake --build "$build" --target calllog_bench
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 "$here/generate_logs.py" "$work/in.log" "$work/out.log" "$calls"
echo "data: $(cat "$work/in.log" "$work/out.log" | wc -l) lines, $(du -ch "$work/in.log" "$work/out.log" | tail -1 | cut -f1)"

measure() { # label, command...
    local label=$1
    shift
    # Dirty pages left by the steps before would be written out by whichever command next
    # flushes a file (our rewrite does, to keep the logs whole): start each one clean.
    sync
    /usr/bin/time -v "$@" 2> "$work/time.txt" > "$work/stdout.txt"
    local wall cpu rss
    wall=$(grep "Elapsed (wall clock)" "$work/time.txt" | awk '{print $NF}')
    cpu=$(awk -F': ' '/User time|System time/ {s += $2} END {printf "%.2f", s}' "$work/time.txt")
    rss=$(grep "Maximum resident set size" "$work/time.txt" | awk '{print $NF}')
    printf '%-34s wall %8s   cpu %6s s   peak %5d MB\n' "$label" "$wall" "$cpu" $((rss / 1024))
    cat "$work/stdout.txt"
}

cp "$work/in.log" "$work/sort-in.log"
cp "$work/out.log" "$work/sort-out.log"
sep=$'\x04'
# The sort key is the date and the start time: fields 1 and 2, bytewise.
measure "GNU sort (both logs, 1 output)" env LC_ALL=C sort -s -t "$sep" -k1,2 "$work/sort-in.log" "$work/sort-out.log" -o "$work/sorted.log"
measure "GNU sort --parallel=1" env LC_ALL=C sort --parallel=1 -s -t "$sep" -k1,2 "$work/sort-in.log" "$work/sort-out.log" -o "$work/sorted1.log"
measure "telyx load + sort + rewrite" "$bench" "$work/in.log" "$work/out.log"

# Both did the same work: the rewritten logs hold the calls in the order sort gives.
cat "$work/in.log" "$work/out.log" | LC_ALL=C sort -s -t "$sep" -k1,2 | cmp -s - "$work/sorted.log" \
    && echo "check: rewritten logs hold the same lines as sort's output" \
    || { echo "check FAILED: rewritten logs differ from sort's output"; exit 1; }
for log in in out; do
    LC_ALL=C sort -c -s -t "$sep" -k1,2 "$work/$log.log" || { echo "check FAILED: $log.log is not in order"; exit 1; }
done
