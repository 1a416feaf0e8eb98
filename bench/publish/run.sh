#!/usr/bin/env bash
# Publishing a mixed client (make-client.py: text-like, half-compressible and random files, a
# few large ones; FILES files, MIB MiB) with kaldoria-pack against the README's hand method,
# a shell loop of `rar a -m5` per file; then a patch (2 files changed, 1 added, 1 removed)
# republished over the same folder, with a check that no unchanged archive was rewritten.
# Usage: bench/publish/run.sh [BUILD_DIR] [WORK_DIR]   (default: build, a new folder under /tmp)
# The client is made once and kept in WORK_DIR when one is given; a new folder is removed at
# the end. RUNS (default 3) republishes are timed; the full runs once each.
set -euo pipefail
build=$(realpath "${1:-build}")
files=${FILES:-300}
mib=${MIB:-120}
runs=${RUNS:-3}
if [ -n "${2:-}" ]; then
    work=$2
    mkdir -p "$work"
else
    work=$(mktemp -d /tmp/kaldoria-publish-bench.XXXXXX)
    trap 'rm -rf "$work"' EXIT
fi
here=$(dirname "$(realpath "$0")")

cmake --build "$build" --target kaldoria-pack >/dev/null
pack="$build/kaldoria-pack"
for tool in rar python3 md5sum; do
    command -v "$tool" >/dev/null || { echo "run.sh: $tool is needed" >&2; exit 1; }
done

now() { date +%s.%N; }
seconds() { awk "BEGIN { printf \"%.2f\", $2 - $1 }"; }
# Bytes of the archives of a folder (the packed list aside).
archive_bytes() { find "$1" -name '*.kdz' ! -path "$1/updater.lst.kdz" -printf '%s\n' | awk '{ s += $1 } END { print s }'; }
# Path, time and MD5 of every archive of the folder.
archive_state() { (cd "$1" && find . -name '*.kdz' ! -name updater.lst.kdz -printf '%P %T@ ' -exec md5sum {} \; | awk '{ print $1, $2, $3 }' | sort); }

if [ ! -d "$work/client" ]; then
    python3 "$here/make-client.py" "$work/client.tmp" "$files" "$mib"
    mv "$work/client.tmp" "$work/client"
fi
echo "client: $(find "$work/client" -type f | wc -l) files, $(du -sb "$work/client" | cut -f1) bytes; $(nproc) cores"

echo "== full publication"
rm -rf "$work/loop" "$work/server"
start=$(now)
(cd "$work/client" && find . -type f -printf '%P\n' | while read -r f; do
    mkdir -p "$work/loop/$(dirname "$f")"
    rar a -y -idq -ep -m5 "$work/loop/$f.kdz" "$f"
done)
loop_s=$(seconds "$start" "$(now)")
start=$(now)
"$pack" publish "$work/client" -o "$work/server" --quiet | sed 's/^/  /'
publish_s=$(seconds "$start" "$(now)")
loop_b=$(archive_bytes "$work/loop")
publish_b=$(archive_bytes "$work/server")
echo "  rar -m5 loop:  $loop_s s, $loop_b bytes"
echo "  publish:       $publish_s s, $publish_b bytes"
echo "  time loop/publish $(awk "BEGIN { printf \"%.2f\", $loop_s / $publish_s }") (goal >= 2)," \
    "bytes publish/loop $(awk "BEGIN { printf \"%.3f\", $publish_b / $loop_b }") (goal <= 1.10)"

echo "== patch: 2 files changed, 1 added, 1 removed, republished ($runs runs)"
times=()
for run in $(seq 1 "$runs"); do
    rm -rf "$work/patched" "$work/patch-server"
    cp -a "$work/client" "$work/patched"
    cp -a "$work/server" "$work/patch-server"
    printf 'patched %s\r\n' "$run" >>"$work/patched/data/1/file1.bin"
    printf 'patched %s\r\n' "$run" >>"$work/patched/data/3/file3.txt"
    head -c 150000 /dev/urandom >"$work/patched/data/added.pak"
    rm "$work/patched/data/2/file2.pak"
    before=$(archive_state "$work/patch-server")
    start=$(now)
    "$pack" publish "$work/patched" -o "$work/patch-server" --quiet | sed "s/^/  run $run: /"
    times+=("$(seconds "$start" "$(now)")")
    after=$(archive_state "$work/patch-server")
    changed=$(comm -13 <(echo "$before") <(echo "$after") | cut -d' ' -f1 | sort | tr '\n' ' ')
    echo "  run $run: ${times[-1]} s; archives with new time or bytes: $changed"
done
median=$(printf '%s\n' "${times[@]}" | sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }')
echo "  republish median $median s; full/republish $(awk "BEGIN { printf \"%.1f\", $publish_s / $median }") (goal >= 10);" \
    "only the 3 new and changed archives may have a new time or bytes"
