#!/usr/bin/env bash
# The main job on the bundled sample disk: report on it, list it, extract it.
set -eu
build=${1:-build}
vemo="$build/vemo"
disk="$build/sample.trd"
out="$build/demo-out"
run() {
  printf '\n$ %s\n' "$*"
  "$@"
}
run "$vemo" di -M0 -F"$disk"
run "$vemo" df -M0 -F"$disk"
run "$vemo" od -M0 -F"$disk" -t1 -c
run "$vemo" ls -M0 -F"$disk" -l -u
rm -rf "$out"
mkdir -p "$out"
run "$vemo" cp -M0 -F"$disk" -C4 "$out"
run ls -l "$out"
# The tape images are ordinary .tap files: list the program if fuse-emulator-utils is there.
if command -v listbasic > /dev/null; then
  run listbasic "$out/prog.tap"
fi
# The program as text, and the arrays as their values.
run "$vemo" cat -M0 -F"$disk" prog numbers letters
# The loading screen as a picture.
run "$vemo" png -M0 -F"$disk" screen "$out"
# The whole disk as one tape image that starts by itself in an emulator.
run "$vemo" tap -M0 -F"$disk" "$out/sample.tap"
if command -v tzxlist > /dev/null; then
  run tzxlist "$out/sample.tap"
fi
# The way back: a new disk made from the Hobeta files and the program's text,
# then checked and listed.
run "$vemo" hob -M0 -F"$disk" '*' "$out"
printf '\n$ %s\n' "$vemo cat -M0 -F$disk prog > $out/prog.bas"
"$vemo" cat -M0 -F"$disk" prog > "$out/prog.bas"
run "$vemo" new -F"$out/copy.trd" label=COPY
run "$vemo" put -F"$out/copy.trd" "$out/prog.bas" "$out"/screen*.\$C
run "$vemo" check -F"$out/copy.trd"
run "$vemo" ls -M0 -F"$out/copy.trd" -l
