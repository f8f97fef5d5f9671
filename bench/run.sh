#!/usr/bin/env bash
# Plays long scripted games with the game and with the yardstick (the same write calls and nothing
# else) and prints their figures side by side. It reports; it fails only when it cannot run.
#   bench/run.sh            1,000,000 turns, median of 9 runs each
#   RUNS=21 bench/run.sh    more runs for steadier wall times
#   bench/run.sh --check    a game of 1,000 turns, once, to see that every part still works: what
#                           CI runs
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${RUNS:-9}
turns=1000000
turnsLabel=1,000,000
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

# strace counts the write calls and valgrind the instructions; both come from Debian's packages.
$check || for tool in strace valgrind; do
  if ! command -v "$tool" >/dev/null && [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null; then
    echo "installing $tool from Debian's packages" >&2
    { apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$tool"; } </dev/null >&2
  fi
done

cmake -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" -j --target stategame yardstick generate_game measure >/dev/null
game=$build/stategame
yard=$build/yardstick
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sizes="1000 100000 $turns"
$check && sizes=1000
for n in $sizes; do "$build/generate_game" $n >"$work/$n.in"; done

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

if $check; then
  for to in null pipe; do
    for program in "$game" "$yard"; do "$build/measure" "$work/1000.in" $to "$program" >/dev/null; done
  done
  echo "bench: the game and the yardstick write the same $(wc -c <"$work/game.out") bytes for 1,000 turns"
  exit 0
fi

# The sizes of the write calls, one a line, in order.
writes() {
  strace -o "$work/trace" -e trace=write,writev -e signal=none "$1" <"$work/1000.in" >/dev/null
  grep -o '= [0-9-]*$' "$work/trace"
}

# Game and yardstick take turns, so that a change in the machine's load falls on both alike.
# Leaves in $work/summary the median wall time of each, then the peak resident memory of each.
compare() {
  : >"$work/game.runs"
  : >"$work/yard.runs"
  for ((run = 0; run < runs; run++)); do
    "$build/measure" "$work/$1.in" "$2" "$game" >>"$work/game.runs"
    "$build/measure" "$work/$1.in" "$2" "$yard" >>"$work/yard.runs"
  done
  {
    for program in game yard; do
      sort -n "$work/$program.runs" | awk '{ t[NR] = $1 } END { print t[int((NR + 1) / 2)] }'
    done
    for program in game yard; do
      awk '$2 > m { m = $2 } END { print m }' "$work/$program.runs"
    done
  } >"$work/summary"
}
compare $turns null
{ read -r gameNull; read -r yardNull; read -r gameRss1m; read -r yardRss1m; } <"$work/summary"
compare $turns pipe
{ read -r gamePipe; read -r yardPipe; } <"$work/summary"
compare 1000 null
{ read -r _; read -r _; read -r gameRss1k; read -r yardRss1k; } <"$work/summary"

row() { printf '%-44s %13s %13s %15s\n' "$@"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
perThousand() { awk 'END { printf "%.3f", NR / 1000 }' "$1"; }
rate() { awk -v t="$1" -v n="$turns" 'BEGIN { printf "%.0f", n / t }'; }

echo "stategame benchmark: $turnsLabel turns, median wall time of $runs runs each, $(nproc) cores"
row "" game yardstick game/yardstick
if command -v strace >/dev/null; then
  writes "$game" >"$work/game.writes"
  writes "$yard" >"$work/yard.writes"
  same=$(cmp -s "$work/game.writes" "$work/yard.writes" && echo "same calls" || echo DIFFERENT)
  row "write calls per turn" "$(perThousand "$work/game.writes")" \
    "$(perThousand "$work/yard.writes")" "$same"
else
  row "write calls per turn" "(no strace)" "" ""
fi
row "wall time to /dev/null (s)" "$gameNull" "$yardNull" "$(ratio "$gameNull" "$yardNull")"
row "turns per second to /dev/null" "$(rate "$gameNull")" "$(rate "$yardNull")" ""
row "wall time through a pipe (s)" "$gamePipe" "$yardPipe" "$(ratio "$gamePipe" "$yardPipe")"
row "turns per second through a pipe" "$(rate "$gamePipe")" "$(rate "$yardPipe")" ""
row "peak resident memory, 1,000 turns (KiB)" "$gameRss1k" "$yardRss1k" ""
row "peak resident memory, $turnsLabel turns (KiB)" "$gameRss1m" "$yardRss1m" ""

# Instructions per turn: the difference between a long and a short game takes out the start-up.
instructions() {
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$1" <"$work/$2.in" 2>&1 >/dev/null |
    sed -n 's/.*Collected : //p'
}
if command -v valgrind >/dev/null; then
  perTurn() { awk -v a="$(instructions "$1" 100000)" -v b="$(instructions "$1" 1000)" \
    'BEGIN { printf "%.0f", (a - b) / 99000 }'; }
  gameIr=$(perTurn "$game")
  yardIr=$(perTurn "$yard")
  row "user-space instructions per turn" "$gameIr" "$yardIr" "$(ratio "$gameIr" "$yardIr")"
else
  row "user-space instructions per turn" "(no valgrind)" "" ""
fi
