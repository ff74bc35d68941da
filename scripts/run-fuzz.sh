#!/usr/bin/env bash
# Runs one fuzz target of a fuzz build for a while, starting from its saved corpus.
#   scripts/run-fuzz.sh <target> [seconds=300] [extra libFuzzer flags...]
# The build is BUILD_DIR (default build-fuzz), configured with
#   CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DKX_FUZZ=ON
# Flags a target always needs (a larger -max_len, no leak check) are kept in <target>.options
# beside its source, one "name = value" a line under a [libfuzzer] heading. The saved corpus is
# copied to a work folder first, so a run never changes the repository; new inputs worth keeping
# are copied back by hand (small ones: the corpus is replayed by every build's tests).
set -euo pipefail
cd "$(dirname "$0")/.."
target=${1:?usage: run-fuzz.sh <target> [seconds] [libFuzzer flags...]}
seconds=${2:-300}
shift $(( $# >= 2 ? 2 : 1 ))
build=${BUILD_DIR:-build-fuzz}

source=$(ls ./*/fuzz/"$target".cpp 2>/dev/null | head -n1)
[ -n "$source" ] || { echo "run-fuzz: no fuzz target $target" >&2; exit 2; }
program=$(find "$(realpath "$build")" -type f -name "$target" -perm -u+x | head -n1)
[ -n "$program" ] || { echo "run-fuzz: $target is not built in $build (ninja -C $build $target)" >&2; exit 2; }

flags=()
options=${source%.cpp}.options
if [ -f "$options" ]; then
    while IFS='=' read -r name value; do
        name=$(echo "$name" | tr -d '[:space:]')
        value=$(echo "$value" | tr -d '[:space:]')
        case "$name" in ''|\#*|\[*) continue ;; esac
        flags+=("-$name=$value")
    done < "$options"
fi

work=${FUZZ_WORK_DIR:-/tmp/kx-fuzz-$target}
rm -rf "$work"
mkdir -p "$work/corpus"
cp -r "$(dirname "$source")/corpus/$target/." "$work/corpus/" 2>/dev/null || true
echo "run-fuzz: $program ${flags[*]} -max_total_time=$seconds $* (work folder $work)"
cd "$work"
exec "$program" "${flags[@]}" -max_total_time="$seconds" -print_final_stats=1 "$@" corpus
