#!/usr/bin/env bash
# The game saves into a writable local folder, then plays again with a local
# folder it cannot write: each save fails with one line on the console,
# nothing is reported saved, and the game ends normally. Root writes
# anywhere, so as root the second run drops to user nobody.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
WORK=$1
python3 "$HERE/../world_check.py" "$WORK" "$HERE"
RO="$WORK/readonly"
rm -rf "$RO"
mkdir -p "$RO/local" "$RO/out"
chmod 555 "$RO/local"
chmod 777 "$RO/out"
AS=()
if [ "$(id -u)" = 0 ]; then AS=(setpriv --reuid=65534 --regid=65534 --clear-groups); fi
set +e
"${AS[@]}" "$RUNNER" --headless --game "$WORK/game" --local "$RO/local" --frames 3 --console "$RO/out/console.txt"
echo $? > "$RO/out/exit_code"
set -e
chmod 755 "$RO/local"
cp "$HERE/readonly_expected.txt" "$RO/expected.txt"
cp "$HERE/readonly_counts.txt" "$RO/counts.txt"
python3 "$HERE/../world_check.py" "$RO/out" "$RO"
[ -z "$(ls -A "$RO/local")" ] || { echo "the read-only local folder changed"; exit 1; }
saves=$(grep -c '^Unable to save file .*notes\.txt$' "$RO/out/console.txt" || true)
[ "$saves" = 1 ] || { echo "the failed text file was said $saves times, not once"; exit 1; }
