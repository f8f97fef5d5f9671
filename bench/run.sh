#!/usr/bin/env bash
# Plays long scripted games with the game and with the yardstick (the same write calls and nothing
# else) and prints their figures side by side. It reports; it fails only when it cannot run.
#   bench/run.sh            1,000,000 turns, 20 timed runs each after 3 warm-up runs
#   RUNS=50 bench/run.sh    more runs for steadier wall times
#   bench/run.sh --check    a game of 1,000 turns, a few runs, to see that every part still works:
#                           what CI runs
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${RUNS:-20}
turns=1000000
build=build-bench
check=false
case "${1:-}" in
  "") ;;
  --check) check=true ;;
  *)
    echo "usage: bench/run.sh [--check]" >&2
    exit 2
    ;;
esac

# hyperfine times the runs, GNU time takes peak memory, strace counts the write calls and
# valgrind the instructions; all come from Debian's packages.
tools="hyperfine time"
$check || tools="$tools strace valgrind"
for package in $tools; do
  if ! dpkg-query -W -f='${Status}\n' "$package" 2>/dev/null | grep -q '^install ok installed$' &&
    [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null; then
    echo "installing $package from Debian's packages" >&2
    { apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$package"; } </dev/null >&2
  fi
done

cmake -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" --target stategame yardstick generate_game >/dev/null
game=$build/stategame
yard=$build/yardstick
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sizes="1000 100000 $turns"
$check && sizes=1000
for n in $sizes; do "$build/generate_game" "$n" >"$work/$n.in"; done

# The comparison means something only while the yardstick writes what the game writes.
for n in 1000 $turns; do
  [ -f "$work/$n.in" ] || continue
  "$game" <"$work/$n.in" >"$work/game.out"
  "$yard" <"$work/$n.in" >"$work/yard.out"
  if ! cmp -s "$work/game.out" "$work/yard.out"; then
    echo "bench: the yardstick's output differs from the game's for $n turns" >&2
    exit 1
  fi
done

# Times the game against the yardstick on the game of $1 turns, with their output to $2 (null or
# pipe), and prints hyperfine's summary; its tables are left in $build/$2.md and $build/$2.json.
timed() {
  local options=(--warmup 3 --runs "$runs")
  $check && options=(--warmup 0 --runs 2)
  hyperfine "${options[@]}" --style basic --output="$2" \
    --export-markdown "$build/$2.md" --export-json "$build/$2.json" \
    -n game "$game < $work/$1.in" -n yardstick "$yard < $work/$1.in"
}

# Peak resident memory in KiB of one run on the game of $2 turns.
peak() { /usr/bin/time -f %M "$1" <"$work/$2.in" 2>&1 >/dev/null; }

if $check; then
  # So short a game is too quick for hyperfine to time well, and it says so; only a failure shows.
  for to in null pipe; do
    timed 1000 $to >"$work/log" 2>&1 || { cat "$work/log" >&2; exit 1; }
  done
  peak "$game" 1000 >/dev/null
  echo "bench: the game and the yardstick write the same $(wc -c <"$work/game.out") bytes for 1,000 turns"
  exit 0
fi

echo "stategame benchmark: 1,000,000 turns, $runs runs each after 3 warm-up runs, $(nproc) cores"
echo
echo "== output to /dev/null"
timed $turns null
echo
echo "== output through a pipe"
timed $turns pipe
echo
row() { printf '%-44s %13s %13s %15s\n' "$@"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
row "" game yardstick game/yardstick
row "peak resident memory, 1,000 turns (KiB)" "$(peak "$game" 1000)" "$(peak "$yard" 1000)" ""
row "peak resident memory, 1,000,000 turns (KiB)" "$(peak "$game" $turns)" "$(peak "$yard" $turns)" ""

# The sizes of the write calls, one a line, in order.
writes() {
  strace -o "$work/trace" -e trace=write,writev -e signal=none "$1" <"$work/1000.in" >/dev/null
  grep -o '= [0-9-]*$' "$work/trace"
}
perThousand() { awk 'END { printf "%.3f", NR / 1000 }' "$1"; }
writes "$game" >"$work/game.writes"
writes "$yard" >"$work/yard.writes"
same=$(cmp -s "$work/game.writes" "$work/yard.writes" && echo "same calls" || echo DIFFERENT)
row "write calls per turn" "$(perThousand "$work/game.writes")" \
  "$(perThousand "$work/yard.writes")" "$same"

# Instructions per turn: the difference between a long and a short game takes out the start-up.
instructions() {
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$1" <"$work/$2.in" 2>&1 >/dev/null |
    sed -n 's/.*Collected : //p'
}
perTurn() {
  awk -v a="$(instructions "$1" 100000)" -v b="$(instructions "$1" 1000)" \
    'BEGIN { printf "%.0f", (a - b) / 99000 }'
}
gameIr=$(perTurn "$game")
yardIr=$(perTurn "$yard")
row "user-space instructions per turn" "$gameIr" "$yardIr" "$(ratio "$gameIr" "$yardIr")"
