#!/usr/bin/env bash
# A hostile or broken list that names FILES files (100000 by default) of which the server has
# none: the launcher's time and peak memory for the whole run (fetching the list, checking,
# failing every file), measured with /usr/bin/time against nginx on 127.0.0.1.
#   bench/biglist/run.sh BUILD_DIR [WORK_DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../link/lib.sh
. "$here/../link/lib.sh"
BUILD=$(cd "$1" && pwd)
WORK=${2:-$BUILD/bench/biglist-data}
FILES=${FILES:-100000}
trap stop_link_processes EXIT

rm -rf "$WORK"
mkdir -p "$WORK/server" "$WORK/client"
awk -v n="$FILES" 'BEGIN { for (i = 0; i < n; i++)
    printf "0123456789ABCDEF0123456789ABCDEF|\\data\\%06d\\file%d.bin|1000|40E59DD000000000|0123456789ABCDEF0123456789ABCDEF\r\n", i % 1000, i }' \
    >"$WORK/list.txt"
bzip2 -c "$WORK/list.txt" | { printf 'KDZ!!'; tail -c +6; } >"$WORK/server/updater.lst.kdz"
start_nginx "$WORK/nginx" "$WORK/server"
"$BUILD/kaldoria-pack" demo-skin -o "$WORK/skin" >/dev/null
make_launcher "$BUILD" "$WORK/skin" "http://127.0.0.1:$NGINX_PORT/" biglist "$WORK/client"

cd "$WORK/client"
/usr/bin/time -f "%e s, peak %M KiB" ./Kaldoria --headless >"$WORK/out.txt" 2>"$WORK/time.txt" || true
echo "$FILES listed files, none on the server: $(tail -n1 "$WORK/time.txt")"
echo "requests: $(wc -l <"$WORK/nginx/access.log")"
