#!/usr/bin/env bash
# A game whose options.ini starts a tracking session (TrackingID): the
# host's services log holds each analytics event as a tracking event with
# its first pair only, and the session's key left out.
set -euo pipefail
. "$(dirname "$0")/../check_lib.sh" "$1"
expect_exit_0
diff -u "$GAMES/analytics_tracking/expected_services.log" "$WORK/local/tessarine_services.log"
