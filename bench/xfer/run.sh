#!/bin/bash
# run.sh [REPS]
# File-transfer benchmark of kxfer against lrzsz, side by side with lrzsz against itself on the
# same links of the lrzsz kit (/work/shared/tools/lrzsz-kit):
#   pty   a socat pty pair, 64 MiB
#   tcp   loopback TCP, 64 MiB: lrzsz on the socket as in the kit's link-tcp.sh; kxfer makes
#         its own AF_INET connection to the listening lrzsz side (link-tcp-direct.sh)
#   slow  the kit's emulated 115200-bps line, 1 MiB; efficiency = payload / (wall * 11520)
# Protocols: zmodem (sz/rz) and ymodem1k (sb -k/rb). Pairs: lrzsz (both sides lrzsz),
# peer-ours (lrzsz sends, kxfer receives), ours-peer (kxfer sends, lrzsz receives).
# Each row of OUTDIR/results.csv is one run (wall, CPU and peak memory of each side, identical
# copy); OUTDIR/results.md holds the min/median table (with the efficiency of the slow rows).
# Environment: KXFER (kxfer program), LINKS ("pty tcp slow"), PROTOS ("zmodem ymodem1k"),
# PAIRS ("lrzsz peer-ours ours-peer"), SIZE_MIB (64), SLOW_KIB (1024), OUTDIR, TIMEOUT (900).
set -u
HERE=$(cd "$(dirname "$0")" && pwd)
KIT=${KIT:-/work/shared/tools/lrzsz-kit}
export KIT
REPS=${1:-3}
KXFER=${KXFER:-$(ls -t "$HERE"/../../build*/tools/kxfer/kxfer 2>/dev/null | head -1)}
OUTDIR=${OUTDIR:-$HERE/out}
CSV=$OUTDIR/results.csv
[ -x "$KXFER" ] || { echo "kxfer not found: set KXFER" >&2; exit 2; }
mkdir -p "$OUTDIR/data"
BIG=$OUTDIR/data/rand${SIZE_MIB:-64}M.bin
SMALL=$OUTDIR/data/rand${SLOW_KIB:-1024}K.bin
[ -s "$BIG" ] || head -c $((${SIZE_MIB:-64} * 1048576)) /dev/urandom >"$BIG"
[ -s "$SMALL" ] || head -c $((${SLOW_KIB:-1024} * 1024)) /dev/urandom >"$SMALL"

commands() { # LINK PROTO PAIR FILE -> sets S R LINKSCRIPT
    local link=$1 proto=$2 pair=$3 file=$4 port=/dev/stdin kp ls lr
    LINKSCRIPT=$KIT/link-$link.sh
    if [ "$link" = tcp ] && [ "$pair" != lrzsz ]; then
        LINKSCRIPT=$HERE/link-tcp-direct.sh; port=@TCP@
    fi
    case $proto in
        zmodem) kp=zmodem; ls="sz -q $file"; lr="rz -q -y" ;;
        ymodem1k) kp=ymodem; ls="sb -q -k $file"; lr="rb -q -y" ;;
        *) echo "unknown protocol $proto" >&2; exit 2 ;;
    esac
    case $pair in
        lrzsz) S=$ls; R=$lr ;;
        peer-ours) S=$ls; R="$KXFER receive -q -p $kp -l $port -d . -e overwrite" ;;
        ours-peer) S="$KXFER send -q -p $kp -l $port $file"; R=$lr ;;
        *) echo "unknown pair $pair" >&2; exit 2 ;;
    esac
}

[ -f "$CSV" ] || echo "link,backend,bps,proto,size,rep,wall_first,wall_sender,wall_receiver,wall_all,s_user,s_sys,s_rss_kb,s_exit,r_user,r_sys,r_rss_kb,r_exit,link_cpu,line_a2b,line_b2a,identical,rescued" >"$CSV"
for link in ${LINKS:-pty tcp slow}; do
    file=$BIG
    [ "$link" = slow ] && file=$SMALL
    base=$(basename "$file")
    for proto in ${PROTOS:-zmodem ymodem1k}; do
        for pair in ${PAIRS:-lrzsz peer-ours ours-peer}; do
            commands "$link" "$proto" "$pair" "$file"
            for rep in $(seq "$REPS"); do
                D=$OUTDIR/runs/$link-$proto-$pair-$rep
                rm -rf "$D"; mkdir -p "$D"
                timeout -k 5 "${TIMEOUT:-900}" "$LINKSCRIPT" "$D/out" "$D/recv" "$S" "$R"
                rd() { [ -s "$D/out/$1" ] && cat "$D/out/$1" || echo NA; }
                read sw su ss sm sx <<<"$(tail -1 "$D/out/sender.time" 2>/dev/null || echo NA NA NA NA NA)"
                read rw ru rs rm_ rx <<<"$(tail -1 "$D/out/receiver.time" 2>/dev/null || echo NA NA NA NA NA)"
                a2b=NA; b2a=NA; bk=NA; bps=NA
                if [ -s "$D/out/link.stats" ]; then
                    a2b=$(sed 's/.*a2b=\([0-9]*\).*/\1/' "$D/out/link.stats")
                    b2a=$(sed 's/.*b2a=\([0-9]*\).*/\1/' "$D/out/link.stats")
                fi
                if [ "$link" = slow ]; then bk=${BACKEND:-emu}; bps=${BPS:-115200}; fi
                if cmp -s "$D/recv/$base" "$file"; then same=yes; else same=no; fi
                row="$link,$bk,$bps,$proto:$pair,$(stat -c %s "$file"),$rep,$(rd wall),$(rd wall_sender),$(rd wall_receiver),$(rd wall_all),$su,$ss,$sm,$sx,$ru,$rs,$rm_,$rx,$(rd link.cpu),$a2b,$b2a,$same,$(rd rescued)"
                echo "$row" | tee -a "$CSV"
                rm -f "$D/recv/$base"
            done
        done
    done
done
python3 "$KIT/summarize.py" "$CSV" >"$OUTDIR/results.md"
cat "$OUTDIR/results.md"
