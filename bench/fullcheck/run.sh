#!/bin/bash
# The full check of a client that is up to date: 1 GiB in FILES files (200) of random bytes,
# published once and served by nginx on 127.0.0.1, checked by the headless launcher
# (`--headless --check-all`, check method "Hard: MD5 Hash", drive type SSD: three hashing
# threads) against one `md5sum` over the same files, all in the page cache; a third command, two
# md5sum processes over the two halves, shows how much of the second core the machine offers
# during the run. Then the launcher's fixed part: the same full check of a client of one small
# file, and `Kaldoria --version` (loading the program and its libraries), each with the CPU time
# it took. Prints hyperfine's medians and the ratio md5sum / launcher (two cores bound it near 2).
# With BASE naming the Kaldoria program file of another build (e.g. main's), that launcher runs
# too, made with the same configuration, so that a change is measured against it in one run.
#   bench/fullcheck/run.sh BUILD_DIR [WORK_DIR]
#   environment: RUNS (7), FILES (200), LIMIT (seconds each command may take, 600), BASE
set -euo pipefail
BUILD=$(cd "$1" && pwd)
WORK=${2:-$BUILD/bench/fullcheck-data}
RUNS=${RUNS:-7}
FILES=${FILES:-200}
LIMIT=${LIMIT:-600}
BASE=${BASE:-}
HERE=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../link/lib.sh
. "$HERE/../link/lib.sh"
command -v hyperfine >/dev/null || fail "hyperfine is needed (scripts/setup installs it)"
prepare_work_folder

# publish_once NAME: WORK/NAME (its data/ folder made by the caller) published once into
# WORK/servers/NAME.
publish_once() {
    [ -f "$WORK/servers/$1/updater.lst.kdz" ] && return 0
    "$BUILD/kaldoria-pack" publish "$WORK/$1" -o "$WORK/servers/$1" --quiet >/dev/null
}
# WORK/big-FILES.ready marks the big client made (outside it, so that it is not published).
if [ ! -f "$WORK/big-$FILES.ready" ]; then
    check_free_space "$WORK" 2300
    rm -rf "$WORK/big-$FILES" "$WORK/servers/big-$FILES"
    mkdir -p "$WORK/big-$FILES/data"
    for i in $(seq -w 1 "$FILES"); do
        head -c $(((1 << 30) / FILES)) /dev/urandom >"$WORK/big-$FILES/data/f$i.bin"
    done
    touch "$WORK/big-$FILES.ready"
fi
mkdir -p "$WORK/small/data"
echo "one small file" >"$WORK/small/data/small.txt"
publish_once "big-$FILES"
publish_once small
[ -d "$WORK/skin" ] || "$BUILD/kaldoria-pack" demo-skin -o "$WORK/skin" >/dev/null

rm -rf "$RUN"
mkdir -p "$RUN"
start_nginx "$RUN/nginx" "$WORK/servers"
# client NAME: RUN/NAME, a copy of the client with its launcher, after one full check that
# leaves its settings (three hashing threads) and its record of the list.
client() {
    local folder=$RUN/$1
    make_launcher "$BUILD" "$WORK/skin" "http://127.0.0.1:$NGINX_PORT/$1/" "KaldoriaFullCheckBench-$$-$1" \
        "$RUN/launcher-$1"
    cp -a "$WORK/$1" "$folder"
    cp "$RUN/launcher-$1/Kaldoria" "$folder/"
    if [ -n "$BASE" ]; then
        "$BUILD/kaldoria-pack" attach "$BASE" -o "$folder/Kaldoria-base" \
            --resource "blank=$RUN/launcher-$1/config.pack" >/dev/null
    fi
    run_launcher "$folder" "$RUN/first-$1.log" --headless --check-all
    sed -i 's/^DriveType = .*/DriveType = SSD/' "$folder/updater/Kaldoria.ini"
    run_launcher "$folder" "$RUN/second-$1.log" --headless --check-all
    grep -q 'up to date' "$RUN/second-$1.log" || fail "the client $1 is not up to date:" "$RUN/second-$1.log"
}
client "big-$FILES"
client small
BIG=$RUN/big-$FILES
SMALL=$RUN/small
cat "$BIG"/data/* >/dev/null

# The commands of one launcher: the full check of CLIENT, or its version.
check() { echo "env -C $1 ./$2 --headless --check-all"; }
version() { echo "env -C $1 ./$2 --version"; }
launchers=(Kaldoria)
[ -n "$BASE" ] && launchers+=(Kaldoria-base)

echo "1 GiB in $FILES files, page cache; load $(cut -d' ' -f1-3 /proc/loadavg)"
commands=()
for launcher in "${launchers[@]}"; do commands+=("$(check "$BIG" "$launcher")"); done
hyperfine --style basic -N -w 1 -r "$RUNS" --export-json "$RUN/big.json" "${commands[@]}" \
    "md5sum $(printf '%s ' "$BIG"/data/*)" \
    "bash -c 'md5sum $BIG/data/f0* >/dev/null & md5sum $BIG/data/f[1-9]* >/dev/null; wait'" >/dev/null
before=$(wc -l <"$RUN/nginx/access.log")
commands=()
for launcher in "${launchers[@]}"; do
    commands+=("$(check "$SMALL" "$launcher")" "$(version "$SMALL" "$launcher")")
done
hyperfine --style basic -N -w 1 -r $((RUNS * 3)) --export-json "$RUN/fixed.json" "${commands[@]}" >/dev/null
python3 - "$RUN/big.json" "$RUN/fixed.json" "${launchers[@]}" <<'PY'
import json, sys
big = json.load(open(sys.argv[1]))["results"]
fixed = json.load(open(sys.argv[2]))["results"]
launchers = sys.argv[3:]
line = lambda name, r: print(f"  {name:40} {r['median']:.3f} s median (user {r['user']:.3f} s, system {r['system']:.3f} s)")
md5sum, halves = big[len(launchers)], big[len(launchers) + 1]
line("one md5sum", md5sum)
line("two md5sum halves", halves)
print(f"  the machine's second core: one md5sum / the two halves {md5sum['median'] / halves['median']:.2f}")
for i, launcher in enumerate(launchers):
    line(f"{launcher} full check", big[i])
    print(f"    ratio one md5sum / {launcher}: {md5sum['median'] / big[i]['median']:.2f}")
    line(f"{launcher} full check of one small file", fixed[2 * i])
    line(f"{launcher} --version", fixed[2 * i + 1])
PY
tail -n +"$((before + 1))" "$RUN/nginx/access.log" | awk -v runs=$(((RUNS * 3 + 1) * ${#launchers[@]})) '{ n++; if ($4 == 404) m++ }
    END { printf "  requests per full check of the small client: %.1f, of which 404: %.1f\n", n / runs, m / runs }'
