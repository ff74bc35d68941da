#!/usr/bin/env bash
# Opens the Log File Report on two logs with 1,000,000 calls in all and exports them, with the
# load alone as the reference; reports the times of each step, wall time and peak memory.
#   bench/report/run.sh [build dir] [calls]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build}
calls=${2:-1000000}
bench="$build/bench/report/report_bench"
[ -x "$bench" ] || cmake --build "$build" --target report_bench
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
export XDG_RUNTIME_DIR=$work/xdg
mkdir -m 700 "$XDG_RUNTIME_DIR"

# The same generator as the call log benchmark: rising dates, notes with escaped line breaks.
python3 "$here/../calllog/generate_logs.py" "$work/in.log" "$work/out.log" "$calls"
echo "data: $(cat "$work/in.log" "$work/out.log" | wc -l) lines, $(du -ch "$work/in.log" "$work/out.log" | tail -1 | cut -f1)"

/usr/bin/time -v "$bench" "$work/in.log" "$work/out.log" "$work/export.csv" 2> "$work/time.txt"
wall=$(grep "Elapsed (wall clock)" "$work/time.txt" | awk '{print $NF}')
rss=$(grep "Maximum resident set size" "$work/time.txt" | awk '{print $NF}')
printf 'whole run: wall %s, peak %d MB\n' "$wall" $((rss / 1024))
echo "export: $(wc -l < "$work/export.csv") lines, $(du -h "$work/export.csv" | cut -f1)"
