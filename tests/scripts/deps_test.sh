#!/usr/bin/env bash
# scripts/deps checks the packages once and leaves a stamp under build/; while
# the package list and dpkg's database stay as they were, it checks nothing.
#   deps_test.sh SOURCE_DIR WORK_DIR
# It runs a copy of scripts/deps in WORK_DIR with stand-ins for dpkg-query
# (which counts its calls and says every package is installed, unless
# WORK_DIR/missing exists), apt-get (which fails) and sudo.
set -euo pipefail
SOURCE=$1 WORK=$2
rm -rf "$WORK"; mkdir -p "$WORK/tree/scripts" "$WORK/bin"
cp "$SOURCE/scripts/deps" "$WORK/tree/scripts/deps"
cat > "$WORK/bin/dpkg-query" <<STUB
#!/bin/sh
echo call >> "$WORK/calls"
[ -e "$WORK/missing" ] || printf 'install ok installed'
STUB
printf '#!/bin/sh\nexit 1\n' > "$WORK/bin/apt-get"
printf '#!/bin/sh\nexec "$@"\n' > "$WORK/bin/sudo"
chmod +x "$WORK/bin/"*
export PATH="$WORK/bin:$PATH"
DEPS="$WORK/tree/scripts/deps"
STAMP="$WORK/tree/build/deps.stamp"
fail() { echo "FAIL: $*"; exit 1; }
# calls RUN...: the number of dpkg-query calls the run made.
calls() {
  rm -f "$WORK/calls"
  "$@" >/dev/null 2>&1 || return 1
  [ -f "$WORK/calls" ] && wc -l < "$WORK/calls" || echo 0
}

# A clean tree (as CI's clone) has no stamp: the check runs and leaves one.
n=$(calls "$DEPS") || fail "the first check failed"
[ "$n" -gt 0 ] || fail "the first check queried nothing"
[ -s "$STAMP" ] || fail "no stamp after a check that found everything"
# Nothing changed: no query at all.
n=$(calls "$DEPS") || fail "the second call failed"
[ "$n" -eq 0 ] || fail "the second call queried $n packages"
# Another package list (the bench one) is checked again.
n=$(calls "$DEPS" bench) || fail "the bench check failed"
[ "$n" -gt 0 ] || fail "a new package list was not checked"
n=$(calls "$DEPS" bench)
[ "$n" -eq 0 ] || fail "the bench list was checked twice"
# A package added to the script's list is checked.
sed -i 's/^  fonts-dejavu-core$/  fonts-dejavu-core extra-package/' "$DEPS"
grep -q extra-package "$DEPS" || fail "could not add a package to the copy"
n=$(calls "$DEPS") || fail "the check of the longer list failed"
[ "$n" -gt 0 ] || fail "a package added to the list was not checked"
# A check that finds a package missing and cannot install it fails and
# leaves no stamp for its list: the next call checks again.
sed -i 's/ extra-package$/ another-package/' "$DEPS"
touch "$WORK/missing"
if "$DEPS" >/dev/null 2>&1; then fail "a failed install passed"; fi
rm "$WORK/missing"
n=$(calls "$DEPS") || fail "the check after the failed install failed"
[ "$n" -gt 0 ] || fail "the failed check left a stamp behind"
# A stamp that cannot be written fails nothing.
rm -rf "$WORK/tree/build"; touch "$WORK/tree/build"
n=$(calls "$DEPS") || fail "a stamp that cannot be written failed the check"
[ "$n" -gt 0 ] || fail "no check without a stamp"
echo "deps stamp: ok"
