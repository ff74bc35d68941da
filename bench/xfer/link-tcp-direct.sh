#!/bin/bash
# link-tcp-direct.sh OUTDIR RECVDIR 'SENDER CMD' 'RECEIVER CMD'
# The lrzsz kit's TCP link with kxfer making its own connection: the side whose command
# holds "@TCP@" connects by itself (the text becomes AF_INET:127.0.0.1:PORT, kxfer's name for
# a TCP port); the other side (lrzsz) is exec()ed by a listening socat with the socket as its
# standard input and output, exactly as in the kit's link-tcp.sh. No relay sits in the data
# path on either side. Results land where the kit's scripts put them (OUTDIR/sender.time,
# receiver.time, wall, ...); the wall clock starts when the connecting side is launched.
KIT=${KIT:-/work/shared/tools/lrzsz-kit}
. "$KIT/common.sh"
init_dirs "$@"
PORT=${PORT:-$((20000 + RANDOM % 20000))}
TCP=AF_INET:127.0.0.1:$PORT
case "$SCMD" in *@TCP@*) direct=sender ;; *) direct=receiver ;; esac
if [ $direct = sender ]; then
    cat >"$OUT/listen.sh" <<EOS
cd '$RECV' || exit 99
exec /usr/bin/time -o '$OUT/receiver.time' -f '$TIMEFMT' sh -c 'exec $RCMD' 2>'$OUT/receiver.err'
EOS
else
    cat >"$OUT/listen.sh" <<EOS
exec /usr/bin/time -o '$OUT/sender.time' -f '$TIMEFMT' sh -c 'exec $SCMD' 2>'$OUT/sender.err'
EOS
fi
socat -lf "$OUT/socat-listen.log" \
    TCP-LISTEN:$PORT,bind=127.0.0.1,reuseaddr SYSTEM:"exec sh $OUT/listen.sh",nofork &
LP=$!
for i in $(seq 300); do
    ss -ltnH "sport = :$PORT" 2>/dev/null | grep -q . && break; sleep 0.01
done
t0=$(now)
if [ $direct = sender ]; then
    RP=$LP
    ( exec /usr/bin/time -o "$OUT/sender.time" -f "$TIMEFMT" \
        sh -c "exec ${SCMD//@TCP@/$TCP}" </dev/null 2>"$OUT/sender.err" ) &
    SP=$!
else
    SP=$LP
    ( cd "$RECV" && exec /usr/bin/time -o "$OUT/receiver.time" -f "$TIMEFMT" \
        sh -c "exec ${RCMD//@TCP@/$TCP}" </dev/null 2>"$OUT/receiver.err" ) &
    RP=$!
fi
wait_pair
echo 0 >"$OUT/link.cpu"
exit 0
