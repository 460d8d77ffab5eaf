#!/usr/bin/env bash
# Pictures and layout checks of every screen the game can show by itself (`rhythmora --show list`).
#
# For each screen: a picture at 720x1280 (docs/screens/show-NAME.png) and in a wide desktop window
# (show-NAME-wide.png), taken under Xvfb, and the `layout` check of an input script at both sizes,
# headless (overlapping or cut texts, pictures that did not load). Then a summary of the faults;
# faults listed in the allow-list file (tests/Screens/layout_allowlist.txt) are shown as known.
#
#   bash scripts/screens.sh                      # build if needed, pictures and checks
#   bash scripts/screens.sh --check-only         # checks only, no window needed
#   bash scripts/screens.sh --only RATE --only TIP --strict
#
# Options:
#   --check-only        no pictures (no Xvfb)
#   --strict            exit 1 when a screen has a fault the allow-list does not hold
#   --no-build          use the build as it is
#   --bin PATH          the game executable (default build/release/bin/rhythmora; implies --no-build)
#   --only NAME         just this screen (repeatable)
#   --sizes "WxH ..."   the sizes checked (default "720x1280 $WIDE")
#   --wide WxH          the wide window (default 1600x900)
#   --after S           seconds a screen gets before its picture and its check (default 3)
#   --allow FILE        the allow-list (default tests/Screens/layout_allowlist.txt; "" for none)
#   --journeys FILE     the input scripts also run in a 720x1280 window, for pictures of what
#                       --show does not open (default tests/Screens/picture_journeys.txt; ""
#                       for none; one a line: SCRIPT [GAME ARGS...]; '#' starts a comment);
#                       their own `screenshot` commands take the pictures
#   --out DIR           where pictures go (default docs/screens)
#   -j N                screens at once (default 3)
#
# An allow-list line is `NAME SIZE|* TEXT  # why`: a fault of screen NAME at that size whose line
# contains TEXT is known (for example `RATE * cut: 'Card/Title'  # the title is long in German`);
# the summary names lines that matched nothing.
set -uo pipefail
cd "$(dirname "$0")/.."
args=("$@")  # for the run under Xvfb

pictures=1 strict=0 build=1 after=3 wide=1600x900 sizes="" jobs=3 out=docs/screens
journeys=tests/Screens/picture_journeys.txt journeys_given=0
bin=build/release/bin/rhythmora
allow=tests/Screens/layout_allowlist.txt
only=()
while [ $# -gt 0 ]; do
  case "$1" in
    --check-only) pictures=0 ;;
    --strict) strict=1 ;;
    --no-build) build=0 ;;
    --bin) bin=$2; build=0; shift ;;
    --only) only+=("$2"); shift ;;
    --sizes) sizes=$2; shift ;;
    --wide) wide=$2; shift ;;
    --after) after=$2; shift ;;
    --allow) allow=$2; shift ;;
    --journeys) journeys=$2; journeys_given=1; shift ;;
    --out) out=$2; shift ;;
    -j) jobs=$2; shift ;;
    -h|--help) sed -n '2,30p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "screens.sh: unknown option: $1 (see --help)" >&2; exit 2 ;;
  esac
  shift
done
[ -n "$sizes" ] || sizes="720x1280 $wide"
# A run for some screens only skips the journeys unless they are asked for.
[ ${#only[@]} = 0 ] || [ "$journeys_given" = 1 ] || journeys=""
[[ "$after" =~ ^[0-9]+([.][0-9]+)?$ ]] || { echo "screens.sh: bad --after: $after" >&2; exit 2; }
[[ "$jobs" =~ ^[1-9][0-9]*$ ]] || { echo "screens.sh: bad -j: $jobs" >&2; exit 2; }
for s in $sizes $wide; do
  [[ "$s" =~ ^[0-9]+x[0-9]+$ ]] || { echo "screens.sh: bad size: $s" >&2; exit 2; }
done

# A fresh machine lacks the packages the build (and Xvfb) need.
if [ "$build" = 1 ] && [ -z "${SCREENS_IN_XVFB:-}" ]; then
  bash scripts/setup.sh >/dev/null || exit 1
fi

# Pictures need a display: the whole run goes under one Xvfb.
if [ "$pictures" = 1 ] && [ -z "${DISPLAY:-}" ] && [ -z "${SCREENS_IN_XVFB:-}" ]; then
  command -v xvfb-run >/dev/null || { echo "screens.sh: xvfb-run is missing (bash scripts/setup.sh)" >&2; exit 2; }
  SCREENS_IN_XVFB=1 exec xvfb-run -a -s "-screen 0 2560x1600x24" bash "$0" "${args[@]}"
fi

if [ "$build" = 1 ]; then
  [ -d build/release ] || cmake --preset release >/dev/null || exit 1
  cmake --build --preset release -j "$jobs" --target rhythmora rhythmora_content rhythmora_promo >/dev/null ||
    { echo "screens.sh: the build failed (cmake --build --preset release)" >&2; exit 1; }
fi
[ -x "$bin" ] || { echo "screens.sh: no game at $bin" >&2; exit 2; }
bin=$(cd "$(dirname "$bin")" && pwd)/$(basename "$bin")
builddir=$(dirname "$(dirname "$bin")")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export RHYTHMORA_AUDIO=null RHYTHMORA_LOG=error LIBGL_ALWAYS_SOFTWARE=1

# A new player's data folder, pointed at the build's own content and promotion folders.
fresh() {
  local d
  d=$(mktemp -d "$work/data.XXXXXX")
  local cfg="{"
  [ -d "$builddir/content-server" ] && cfg+="\"contentServer\": \"file://$builddir/content-server\""
  if [ -d "$builddir/promotion-server" ]; then
    [ "$cfg" = "{" ] || cfg+=", "
    cfg+="\"promotionServer\": \"file://$builddir/promotion-server/\""
  fi
  echo "$cfg}" >"$d/config.json"
  echo "$d"
}

if [ ${#only[@]} -gt 0 ]; then
  names=("${only[@]}")
else
  mapfile -t names < <("$bin" --headless --data-dir "$(fresh)" --show list)
fi
[ ${#names[@]} -gt 0 ] || { echo "screens.sh: the game lists no screens" >&2; exit 1; }

# Headless, the game's clock runs ahead of the machine's: loads (a catalogue, then its icons) are
# waited for on the way, and the check comes when the picture is taken.
rest=$(awk -v a="$after" 'BEGIN { r = a - 1; print (r > 0 ? r : 0) }')
printf 'wait 0.5\nuntil idle 60\nwait 0.5\nuntil idle 60\nwait %s\nlayout\n' "$rest" >"$work/check.txt"

# One screen: its checks (and pictures) into $work/NAME.*
one() {
  local name=$1 size status
  for size in $sizes; do
    "$bin" --headless --data-dir "$(fresh)" --show "$name" --size "$size" --input-script "$work/check.txt" \
      >/dev/null 2>"$work/$name.$size.err"
    status=$?
    grep '^layout fault: ' "$work/$name.$size.err" | sed 's/^layout fault: //' >"$work/$name.$size.faults"
    # A run that failed for another reason than its faults is an error of its own.
    if [ "$status" != 0 ] && ! [ -s "$work/$name.$size.faults" ]; then
      echo "the check did not run (exit $status): $(grep -v '^screenshot' "$work/$name.$size.err" | tail -n 2 | tr '\n' ' ')" \
        >"$work/$name.$size.error"
    fi
  done
  if [ "$pictures" = 1 ]; then
    local tag shot
    for tag in "" "-wide"; do
      size=720x1280
      [ -z "$tag" ] || size=$wide
      shot="$out/show-$name$tag.png"
      if ! "$bin" --data-dir "$(fresh)" --show "$name" --size "$size" --screenshot "$shot" --after "$after" \
        >/dev/null 2>"$work/$name.shot$tag.err"; then
        echo "no picture $shot: $(tail -n 1 "$work/$name.shot$tag.err")" >>"$work/$name.pictures"
      fi
    done
  fi
}

mkdir -p "$out"
start=$(date +%s%N)
running=0
for name in "${names[@]}"; do
  one "$name" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n
    running=$((running - 1))
  fi
done
wait

# Journeys: scripts that take their own pictures on the way.
journey_errors=0
if [ -n "$journeys" ] && [ "$pictures" = 1 ]; then
  [ -f "$journeys" ] || { echo "screens.sh: no journey list $journeys" >&2; exit 2; }
  while read -r line; do
    line=${line%%#*}
    [ -n "${line// /}" ] || continue
    read -ra words <<<"$line"
    echo "journey ${words[0]}"
    if ! "$bin" --data-dir "$(fresh)" --size 720x1280 --input-script "${words[@]}" >/dev/null 2>"$work/journey.err"; then
      grep '^layout fault: ' "$work/journey.err" | sed 's/^layout fault: /  fault: /'
      echo "  failed: $(grep -v '^screenshot\|^layout fault' "$work/journey.err" | tail -n 1)"
      journey_errors=$((journey_errors + 1))
    fi
  done <"$journeys"
fi

# The allow-list: NAME SIZE|* TEXT  # why
declare -A used  # allow-list lines that matched a fault
allowed() {  # name size fault
  [ -n "$allow" ] && [ -f "$allow" ] || return 1
  local n s text line=0
  while read -r n s text; do
    line=$((line + 1))
    [ -n "$n" ] && [ "${n:0:1}" != "#" ] || continue
    text=${text%%#*}
    text=${text%"${text##*[![:space:]]}"}
    if [ "$n" = "$1" ] && { [ "$s" = "*" ] || [ "$s" = "$2" ]; } && [ -n "$text" ] &&
      [[ "$3" == *"$text"* ]]; then
      used[$line]=1
      return 0
    fi
  done <"$allow"
  return 1
}

new=0 known=0 errors=0
echo "screens: ${#names[@]}, sizes: $sizes"
for name in "${names[@]}"; do
  for size in $sizes; do
    if [ -f "$work/$name.$size.error" ]; then
      echo "$name $size: $(cat "$work/$name.$size.error")"
      errors=$((errors + 1))
      continue
    fi
    count=$(wc -l <"$work/$name.$size.faults")
    if [ "$count" = 0 ]; then
      seen=$(sed -n 's/^layout: \(.*\), no faults$/\1/p' "$work/$name.$size.err" | tail -n 1)
      echo "$name $size: clean${seen:+ ($seen)}"
      continue
    fi
    echo "$name $size: $count fault(s)"
    while IFS= read -r fault; do
      if allowed "$name" "$size" "$fault"; then
        echo "  known: $fault"
        known=$((known + 1))
      else
        echo "  NEW:   $fault"
        new=$((new + 1))
      fi
    done <"$work/$name.$size.faults"
  done
  [ -f "$work/$name.pictures" ] && sed 's/^/  /' "$work/$name.pictures" && errors=$((errors + 1))
done
# Entries for what was checked that matched nothing: the fault has gone, and so should they.
if [ -n "$allow" ] && [ -f "$allow" ]; then
  line=0
  while IFS= read -r entry; do
    line=$((line + 1))
    read -r n s _ <<<"$entry"
    [ -n "$n" ] && [ "${n:0:1}" != "#" ] && [ -z "${used[$line]:-}" ] || continue
    [[ " ${names[*]} " == *" $n "* ]] && { [ "$s" = "*" ] || [[ " $sizes " == *" $s "* ]]; } || continue
    ls "$work/$n".*.error >/dev/null 2>&1 && continue
    echo "allow-list line $line matches no fault any more: $entry"
  done <"$allow"
fi
ms=$((($(date +%s%N) - start) / 1000000))
printf 'faults: %d new, %d known; errors: %d; journeys failed: %d; %d.%d s\n' \
  "$new" "$known" "$errors" "$journey_errors" $((ms / 1000)) $((ms % 1000 / 100))
[ "$pictures" = 1 ] && echo "pictures in $out/"
[ "$errors" = 0 ] && [ "$journey_errors" = 0 ] || exit 1
[ "$strict" = 1 ] && [ "$new" -gt 0 ] && exit 1
exit 0
