#!/usr/bin/env bash
# Runs a test command. When it failed only because LeakSanitizer's own thread
# stopper crashed at exit ("Tracer caught signal"), which happens in some
# processes that loaded the GL driver, it runs the test once more; when that
# crashes the same way too, a last run without the leak check gives the
# test's own result (a crash of the checker says nothing about leaks). Any
# other failure is the test's result.
#   retry_sanitizer_crash.sh COMMAND [ARG...]
out=$(mktemp)
trap 'rm -f "$out"' EXIT

tracer_crashed() {
  grep -q "Tracer caught signal" "$out" && grep -q "LeakSanitizer has encountered a fatal error" "$out"
}

"$@" 2>&1 | tee "$out"
status=${PIPESTATUS[0]}
if [ "$status" -ne 0 ] && tracer_crashed; then
  echo "retry_sanitizer_crash: LeakSanitizer's tracer crashed; running once more" >&2
  "$@" 2>&1 | tee "$out"
  status=${PIPESTATUS[0]}
  if [ "$status" -ne 0 ] && tracer_crashed; then
    echo "retry_sanitizer_crash: the tracer crashed again; running without the leak check" >&2
    ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" "$@"
    status=$?
  fi
fi
exit "$status"
