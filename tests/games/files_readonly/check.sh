#!/usr/bin/env bash
# The game saves into a writable local folder, then plays again with a local
# folder it cannot write: each save fails with one line on the console,
# nothing is reported saved, and the game ends normally. Root writes
# anywhere, so as root the second run drops to user nobody. A third run, as
# the user running the tests (root included), finds files without write bits
# in the local folder and the package read-only, and a writable one not.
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
python3 "$HERE/../world_check.py" "$RO/out" "$RO"
[ -z "$(ls -A "$RO/local")" ] || { echo "the read-only local folder changed"; exit 1; }
for name in save.ini notes.txt; do
  saves=$(grep -c "^Unable to save file $RO/local/$name: Permission denied\$" "$RO/out/console.txt" || true)
  [ "$saves" = 1 ] || { echo "the failed save of $name was said $saves times, not once"; exit 1; }
done
MODE="$WORK/mode"
rm -rf "$MODE"
mkdir -p "$MODE/local"
printf 'r' > "$MODE/local/ro.txt"
printf 'w' > "$MODE/local/rw.txt"
printf 's' > "$WORK/game/ro_shipped.txt"
chmod 444 "$MODE/local/ro.txt" "$WORK/game/ro_shipped.txt"
chmod 644 "$MODE/local/rw.txt"
set +e
"$RUNNER" --headless --game "$WORK/game" --local "$MODE/local" --frames 3 --console "$MODE/console.txt"
echo $? > "$MODE/exit_code"
set -e
rm -f "$WORK/game/ro_shipped.txt"
cp "$HERE/mode_expected.txt" "$MODE/expected.txt"
cp "$HERE/mode_counts.txt" "$MODE/counts.txt"
python3 "$HERE/../world_check.py" "$MODE" "$MODE"
