#!/usr/bin/env bash
# Written by tests/games/hostile/make_games.py: the hostile games' check.
exec "$(dirname "$0")/../hostile/check.sh" "$@"
