#!/usr/bin/env bash
# scripts/bundle as an author and a friend use it: the guide's coin game
# (docs/coin), bundled as an archive, unpacked into an empty folder outside
# the checkout and played there through its launcher, headless, with the
# right arrow held: it takes its three coins and ends with exit code 0. The
# checkout is hidden from that play where a private mount can hide it, and
# nothing in the bundle names it: the runner's libraries resolve outside it
# and its library paths are relative to the runner. A missing package is
# named by the launcher; a folder bundle holds the same; a bundle is never
# written over a folder with files in it. Links in a game folder are copied as
# what they point at, the author's local folder is left out, and an archive's
# name may start with "-".
#   bundle_test.sh SOURCE_DIR BUILD_DIR WORK_DIR
set -euo pipefail
SOURCE=$1 BUILD=$2 WORK=$3
rm -rf "$WORK"; mkdir -p "$WORK"
FRIEND=$(mktemp -d /tmp/tessarine-friend.XXXXXX)
trap 'rm -rf "$FRIEND"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }

"$SOURCE/scripts/bundle" "$SOURCE/docs/coin" -o "$WORK/archive" --archive --build "$BUILD"
mapfile -t made < <(ls -A "$WORK/archive")
[ "${made[*]}" = archive.tar.gz ] || fail "--archive made ${made[*]}, not one archive.tar.gz"
tar -C "$FRIEND" -xzf "$WORK/archive/archive.tar.gz"
GAME=$FRIEND/archive
for file in play packages.txt README.txt bin/tessarine game/game.win; do
  [ -e "$GAME/$file" ] || fail "the bundle lacks $file"
done
[ -x "$GAME/play" ] || fail "play is not executable"

# Nothing points back into the checkout: no library path but the runner's own
# folder, no library found there, no text naming it.
for file in "$GAME/bin/tessarine" "$GAME"/lib/*; do
  [ -f "$file" ] || continue
  readelf -d "$file" | grep -E 'R(UN)?PATH' | grep -v '\[\$ORIGIN' && fail "$file has a library path outside the bundle"
done
if ldd "$GAME/bin/tessarine" | grep -E "not found|$SOURCE|$BUILD"; then
  fail "the runner's libraries are not all found outside the checkout"
fi
grep -l -F "$SOURCE" "$GAME/play" "$GAME/packages.txt" "$GAME/README.txt" && fail "a file of the bundle names the checkout"
grep -qx libsdl2-2.0-0 "$GAME/packages.txt" || fail "packages.txt lacks SDL2: $(cat "$GAME/packages.txt")"

# The friend plays from the bundle's folder, the right arrow held: three coins.
printf '2 press 39\n80 release 39\n' > "$FRIEND/keys"
mkdir "$FRIEND/local"
PLAY=(./archive/play --headless --unthrottled --frames 120 --keys "$FRIEND/keys" --local "$FRIEND/local"
      --console "$FRIEND/console.txt")
HIDE=()
# A private mount namespace with an empty folder over the checkout, where
# the system allows one.
if unshare -m true 2>/dev/null; then
  HIDE=(unshare -m sh -c 'mount -t tmpfs none "$0" && exec "$@"' "$SOURCE")
else
  echo "note: no private mount here; the checkout stays visible to the play"
fi
set +e
(cd "$FRIEND" && "${HIDE[@]}" "${PLAY[@]}")
code=$?
set -e
[ "$code" = 0 ] || fail "the bundled game ended with exit code $code"
grep -qx "Score: 3" "$FRIEND/console.txt" || fail "the bundled game did not take its three coins: $(cat "$FRIEND/console.txt")"
grep -q "the teardown left" "$FRIEND/console.txt" && fail "the bundled game's teardown left memory"

# A package the machine lacks is named, with the command that installs it.
echo tessarine-missing-package >> "$GAME/packages.txt"
set +e
"$GAME/play" --headless --frames 1 2> "$FRIEND/missing.txt"
code=$?
set -e
[ "$code" = 1 ] || fail "a missing package gave exit code $code, not 1"
grep -q "sudo apt-get install tessarine-missing-package" "$FRIEND/missing.txt" || fail "missing package: $(cat "$FRIEND/missing.txt")"

# A folder bundle of the packed game's folder; arguments reach the runner.
"$SOURCE/scripts/bundle" "$GAME/game/game.win" -o "$WORK/folder" --build "$BUILD" >/dev/null
cmp "$WORK/folder/game/game.win" "$GAME/game/game.win" || fail "the folder bundle's game.win differs"
"$WORK/folder/play" --version | grep -q "^tessarine " || fail "play --version did not reach the runner"
set +e
"$SOURCE/scripts/bundle" "$SOURCE/docs/coin" -o "$WORK/folder" --build "$BUILD" 2> "$WORK/refused.txt"
code=$?
set -e
[ "$code" = 2 ] && grep -q "is not an empty folder" "$WORK/refused.txt" || fail "a bundle over a full folder: $code $(cat "$WORK/refused.txt")"

# A game folder with an absolute link to a file elsewhere and the author's
# local folder inside it, bundled as an archive whose name starts with "-":
# the link's file goes in as a file, the local folder stays out.
mkdir -p "$WORK/linked/local" "$WORK/elsewhere"
cp "$GAME/game/game.win" "$WORK/linked/"
echo shipped > "$WORK/elsewhere/data.txt"
ln -s "$WORK/elsewhere/data.txt" "$WORK/linked/data.txt"
echo mine > "$WORK/linked/local/save.txt"
(cd "$WORK" && "$SOURCE/scripts/bundle" linked -o -dash --archive --build "$BUILD" >/dev/null) ||
  fail "a bundle named -dash was not written"
mkdir -p "$WORK/unpacked"
tar -C "$WORK/unpacked" -xzf "$WORK/-dash/-dash.tar.gz" || fail "the archive -dash.tar.gz does not unpack"
[ -f "$WORK/unpacked/-dash/game/data.txt" ] && [ ! -L "$WORK/unpacked/-dash/game/data.txt" ] ||
  fail "the linked file is not in the bundle as a file: $(ls -l "$WORK/unpacked/-dash/game" 2>&1)"
[ "$(cat "$WORK/unpacked/-dash/game/data.txt" 2>/dev/null)" = shipped ] || fail "the linked file's bytes differ"
[ ! -e "$WORK/unpacked/-dash/game/local" ] || fail "the author's local folder went into the bundle"
# A link that points at nothing is refused with its name.
ln -s "$WORK/nowhere.txt" "$WORK/linked/gone.txt"
set +e
"$SOURCE/scripts/bundle" "$WORK/linked" -o "$WORK/broken" --build "$BUILD" 2> "$WORK/broken.txt"
code=$?
set -e
[ "$code" = 1 ] && grep -q "a link points at nothing: .*gone.txt" "$WORK/broken.txt" ||
  fail "a broken link: $code $(cat "$WORK/broken.txt")"

[ "$failed" = 0 ] && echo "the bundle plays from an empty folder"
exit "$failed"
