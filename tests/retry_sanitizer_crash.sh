#!/usr/bin/env bash
# Runs a test command; if it failed only because LeakSanitizer's own thread
# stopper crashed at exit ("Tracer caught signal"), which happens now and then
# in processes that loaded the GL driver, runs it once more. Any other failure,
# and a second crash, is the test's result.
#   retry_sanitizer_crash.sh COMMAND [ARG...]
out=$(mktemp)
trap 'rm -f "$out"' EXIT
"$@" 2>&1 | tee "$out"
status=${PIPESTATUS[0]}
if [ "$status" -ne 0 ] && grep -q "Tracer caught signal" "$out" &&
   grep -q "LeakSanitizer has encountered a fatal error" "$out"; then
  echo "retry_sanitizer_crash: LeakSanitizer's tracer crashed; running once more" >&2
  "$@"
  status=$?
fi
exit "$status"
