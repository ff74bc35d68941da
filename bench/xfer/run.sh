#!/bin/bash
# run.sh [SIZE_MIB] [REPS]
# YModem (1K blocks) benchmark of kxfer against lrzsz, side by side with lrzsz against
# itself on the same link, over a pty pair and over loopback TCP (the links of the lrzsz
# kit in /work/shared/tools/lrzsz-kit). Each row is one run; results.csv collects them and
# results.md holds the min/median table. Environment: KXFER (path of the kxfer program),
# PAIRS (default "lrzsz sb-ours ours-rb"; on tcp also bridged-rb and sb-bridged: lrzsz
# with one side behind the same pty bridge that kxfer needs there), LINKS (default
# "pty tcp"), PROTOS (ymodem1k).
set -u
HERE=$(cd "$(dirname "$0")" && pwd)
KIT=${KIT:-/work/shared/tools/lrzsz-kit}
SIZE_MIB=${1:-64}
REPS=${2:-3}
KXFER=${KXFER:-$(ls -t "$HERE"/../../build*/tools/kxfer/kxfer 2>/dev/null | head -1)}
OUTDIR=${OUTDIR:-$HERE/out}
CSV=$OUTDIR/results.csv
[ -x "$KXFER" ] || { echo "kxfer not found: set KXFER" >&2; exit 2; }
mkdir -p "$OUTDIR/data"
FILE=$OUTDIR/data/rand${SIZE_MIB}M.bin
[ -s "$FILE" ] || head -c $((SIZE_MIB * 1048576)) /dev/urandom >"$FILE"
BASE=$(basename "$FILE")

commands() { # LINK PROTO PAIR -> sets S R
    local link=$1 proto=$2 pair=$3 wrap=""
    [ "$link" = tcp ] && wrap="$HERE/on-pty.sh"
    local port=/dev/stdin
    [ "$link" = tcp ] && port=@PTY@
    local kp
    case $proto in
        ymodem1k) kp=ymodem; LS="sb -q -k $FILE"; LR="rb -q -y" ;;
        zmodem) kp=zmodem; LS="sz -q $FILE"; LR="rz -q -y" ;;
        *) echo "unknown protocol $proto" >&2; exit 2 ;;
    esac
    case $pair in
        lrzsz) S=$LS; R=$LR ;;
        bridged-rb|bridged-rz) S=$LS; R="env ON_PTY_STDIO=1 $wrap $LR" ;;
        sb-bridged|sz-bridged) S="env ON_PTY_STDIO=1 $wrap $LS"; R=$LR ;;
        sb-ours|sz-ours) S=$LS; R="$wrap $KXFER receive -q -p $kp -l $port -d . -e overwrite" ;;
        ours-rb|ours-rz) S="$wrap $KXFER send -q -p $kp -l $port $FILE"; R=$LR ;;
    esac
}

[ -f "$CSV" ] || echo "link,backend,bps,proto,size,rep,wall_first,wall_sender,wall_receiver,wall_all,s_user,s_sys,s_rss_kb,s_exit,r_user,r_sys,r_rss_kb,r_exit,link_cpu,line_a2b,line_b2a,identical,rescued" >"$CSV"
for link in ${LINKS:-pty tcp}; do
    for proto in ${PROTOS:-ymodem1k}; do
        pairs=${PAIRS:-lrzsz sb-ours ours-rb}
        [ "$link" = tcp ] && [ -z "${PAIRS:-}" ] && pairs="$pairs bridged-rb sb-bridged"
        for pair in $pairs; do
            [ "$link" = pty ] && case $pair in *bridged*) continue ;; esac
            commands "$link" "$proto" "$pair"
            for rep in $(seq "$REPS"); do
                D=$OUTDIR/runs/$link-$proto-$pair-$rep
                rm -rf "$D"; mkdir -p "$D"
                timeout -k 5 "${TIMEOUT:-900}" "$KIT/link-$link.sh" "$D/out" "$D/recv" "$S" "$R"
                rd() { [ -s "$D/out/$1" ] && cat "$D/out/$1" || echo NA; }
                read sw su ss sm sx <<<"$(tail -1 "$D/out/sender.time" 2>/dev/null || echo NA NA NA NA NA)"
                read rw ru rs rm_ rx <<<"$(tail -1 "$D/out/receiver.time" 2>/dev/null || echo NA NA NA NA NA)"
                if cmp -s "$D/recv/$BASE" "$FILE"; then same=yes; else same=no; fi
                row="$link,NA,NA,$proto:$pair,$(stat -c %s "$FILE"),$rep,$(rd wall),$(rd wall_sender),$(rd wall_receiver),$(rd wall_all),$su,$ss,$sm,$sx,$ru,$rs,$rm_,$rx,$(rd link.cpu),NA,NA,$same,$(rd rescued)"
                echo "$row" | tee -a "$CSV"
                rm -f "$D/recv/$BASE"
            done
        done
    done
done
python3 "$KIT/summarize.py" "$CSV" >"$OUTDIR/results.md"
cat "$OUTDIR/results.md"
