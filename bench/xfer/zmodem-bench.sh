#!/bin/bash
# zmodem-bench.sh [REPS]
# ZModem benchmark of kxfer against lrzsz, side by side with lrzsz against itself on the same
# links of the lrzsz kit (/work/shared/tools/lrzsz-kit): 64 MiB over a pty pair and over
# loopback TCP (our side on a pty that socat bridges to the socket, see on-pty.sh), and
# 1 MiB over the emulated 115200-bps line, whose efficiency is payload / (wall * 11520).
# Pairs: lrzsz (sz -> rz), sz-ours (sz -> our receiver), ours-rz (our sender -> rz).
# Each row is one run (wall, CPU of each side, identical copy); results.md holds the table.
# Environment: KXFER (kxfer program), LINKS (default "pty tcp slow"), PAIRS, SIZE_MIB (64),
# SLOW_KIB (1024), OUTDIR.
set -u
HERE=$(cd "$(dirname "$0")" && pwd)
KIT=${KIT:-/work/shared/tools/lrzsz-kit}
REPS=${1:-3}
KXFER=${KXFER:-$(ls -t "$HERE"/../../build*/tools/kxfer/kxfer 2>/dev/null | head -1)}
OUTDIR=${OUTDIR:-$HERE/out-zmodem}
CSV=$OUTDIR/results.csv
[ -x "$KXFER" ] || { echo "kxfer not found: set KXFER" >&2; exit 2; }
mkdir -p "$OUTDIR/data"
BIG=$OUTDIR/data/rand${SIZE_MIB:-64}M.bin
SMALL=$OUTDIR/data/rand${SLOW_KIB:-1024}K.bin
[ -s "$BIG" ] || head -c $((${SIZE_MIB:-64} * 1048576)) /dev/urandom >"$BIG"
[ -s "$SMALL" ] || head -c $((${SLOW_KIB:-1024} * 1024)) /dev/urandom >"$SMALL"

commands() { # LINK PAIR FILE -> sets S R
    local link=$1 pair=$2 file=$3 wrap="" port=/dev/stdin
    if [ "$link" = tcp ]; then wrap="$HERE/on-pty.sh"; port=@PTY@; fi
    case $pair in
        lrzsz)   S="sz -q $file"; R="rz -q -y" ;;
        sz-ours) S="sz -q $file"; R="$wrap $KXFER receive -q -p zmodem -l $port -d . -e overwrite" ;;
        ours-rz) S="$wrap $KXFER send -q -p zmodem -l $port $file"; R="rz -q -y" ;;
        *) echo "unknown pair $pair" >&2; exit 2 ;;
    esac
}

[ -f "$CSV" ] || echo "link,backend,bps,proto,size,rep,wall_first,wall_sender,wall_receiver,wall_all,s_user,s_sys,s_rss_kb,s_exit,r_user,r_sys,r_rss_kb,r_exit,link_cpu,line_a2b,line_b2a,identical,rescued" >"$CSV"
for link in ${LINKS:-pty tcp slow}; do
    file=$BIG
    [ "$link" = slow ] && file=$SMALL
    base=$(basename "$file")
    for pair in ${PAIRS:-lrzsz sz-ours ours-rz}; do
        commands "$link" "$pair" "$file"
        for rep in $(seq "$REPS"); do
            D=$OUTDIR/runs/$link-$pair-$rep
            rm -rf "$D"; mkdir -p "$D"
            timeout -k 5 "${TIMEOUT:-900}" "$KIT/link-$link.sh" "$D/out" "$D/recv" "$S" "$R"
            rd() { [ -s "$D/out/$1" ] && cat "$D/out/$1" || echo NA; }
            read sw su ss sm sx <<<"$(tail -1 "$D/out/sender.time" 2>/dev/null || echo NA NA NA NA NA)"
            read rw ru rs rm_ rx <<<"$(tail -1 "$D/out/receiver.time" 2>/dev/null || echo NA NA NA NA NA)"
            a2b=NA; b2a=NA
            if [ -s "$D/out/link.stats" ]; then
                a2b=$(sed 's/.*a2b=\([0-9]*\).*/\1/' "$D/out/link.stats")
                b2a=$(sed 's/.*b2a=\([0-9]*\).*/\1/' "$D/out/link.stats")
            fi
            bk=NA; bps=NA
            if [ "$link" = slow ]; then bk=${BACKEND:-emu}; bps=${BPS:-115200}; fi
            if cmp -s "$D/recv/$base" "$file"; then same=yes; else same=no; fi
            row="$link,$bk,$bps,zmodem:$pair,$(stat -c %s "$file"),$rep,$(rd wall),$(rd wall_sender),$(rd wall_receiver),$(rd wall_all),$su,$ss,$sm,$sx,$ru,$rs,$rm_,$rx,$(rd link.cpu),$a2b,$b2a,$same,$(rd rescued)"
            echo "$row" | tee -a "$CSV"
            rm -f "$D/recv/$base"
        done
    done
done
python3 "$KIT/summarize.py" "$CSV" >"$OUTDIR/results.md"
cat "$OUTDIR/results.md"
