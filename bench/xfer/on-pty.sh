#!/bin/bash
# on-pty.sh CMD...   Runs CMD with its port on a pty that socat bridges to this script's
# standard input and output (a TCP socket under link-tcp.sh). "@PTY@" in CMD stands for the
# pty's path. kxfer opens ports by name, so on a TCP link it needs this bridge. With
# ON_PTY_STDIO=1 the command gets the pty as its standard input and output instead (lrzsz
# behind the same bridge, for a like-for-like row).
set -u
DIR=$(mktemp -d /tmp/kxfer-bench-XXXXXX)
PTY=$DIR/port
# A background command of a script reads /dev/null unless told otherwise: keep stdin.
socat -b 65536 STDIO PTY,raw,echo=0,link="$PTY" <&0 &
RELAY=$!
for i in $(seq 500); do [ -e "$PTY" ] && break; sleep 0.01; done
ARGS=()
for a in "$@"; do ARGS+=("${a//@PTY@/$PTY}"); done
if [ "${ON_PTY_STDIO:-0}" = 1 ]; then
    "${ARGS[@]}" <>"$PTY" >&0
else
    "${ARGS[@]}" </dev/null
fi
RC=$?
# The relay passes on what is still queued, then goes.
sleep 0.5
kill "$RELAY" 2>/dev/null
wait "$RELAY" 2>/dev/null
rm -rf "$DIR"
exit $RC
