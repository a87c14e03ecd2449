#!/usr/bin/env bash
# Power cut emulation: the store lives on an ext4 loop image mounted with commit=60, so only what a
# job synced has reached the image file; the image is copied at once after the job reports success,
# then journal-replayed and mounted read-only, and the reported files are looked for in it.
# Run as root (it mounts a loop image): tests/powercut/powercut.sh [NALOCTL]; prints one line per job
# and exits 1 when a job lost a file it reported (or did not make it at all), 77 when it cannot run here.
set -u
failed=0
N=$(realpath "${1:-$(dirname "$0")/../../build/naloctl}")
[ "$(id -u)" -eq 0 ] || { echo "powercut.sh skipped: it mounts a loop image and needs root" >&2; exit 77; }
losetup -f >/dev/null 2>&1 || { echo "powercut.sh skipped: no free loop device" >&2; exit 77; }
work=$(mktemp -d)
img=$work/disk.img cut=$work/cut.img mnt=$work/disk cm=$work/cut
truncate -s 300M $img; mkfs.ext4 -q -F $img
mkdir -p $mnt $cm
mount -o loop,data=ordered,commit=60 $img $mnt || { echo "powercut.sh skipped: cannot mount a loop image" >&2; rm -rf "$work"; exit 77; }
trap 'cd /; umount $cm 2>/dev/null; umount $mnt 2>/dev/null; rm -rf "$work"' EXIT
day=$(date +%Y%m%d)
cd $mnt
run() { # a job that must succeed: its output is kept for the report
    "$@" >$work/out 2>&1 || { echo "$*: FAILED: $(tail -3 $work/out)"; failed=1; }
}
run $N --today "$(date +%F)" demo store
mkdir office && (cd office && run $N init --head-office --name 總公司 --store-code 7)
mkdir -p office/conv office/turnkey/UpCast
printf '[folders]\nconversion=conv\nturnkey=turnkey\n' > office/nalosale.ini
sync
check() { # job, then paths (relative to $mnt) that must be there now, with the same size after the cut
    local job=$1; shift
    declare -A size
    local lost=""
    for p in "$@"; do
        size[$p]=$(stat -c %s "$mnt/$p" 2>/dev/null || echo missing)
        [ "${size[$p]}" = missing ] && lost="$lost $p (not there when the job reported success)"
    done
    cp --sparse=always $img $cut
    e2fsck -fy $cut >/dev/null 2>&1
    mount -o loop,ro $cut $cm
    for p in "$@"; do
        local after; after=$(stat -c %s "$cm/$p" 2>/dev/null || echo missing)
        [ "${size[$p]}" = missing ] || [ "$after" = "${size[$p]}" ] \
            || lost="$lost $p (reported ${size[$p]} bytes, after the cut: $after)"
    done
    umount $cm
    if [ -z "$lost" ]; then echo "$job: all there after the cut:" "$@"; else echo "$job: LOST$lost"; failed=1; fi
}
cd $mnt/store
run $N einvoice outbox; m=$(ls einvoice 2>/dev/null | grep "\.xml$" | head -1); check outbox "store/einvoice/${m:-no-message}"
run $N export; f=$(ls export | grep "\.txt$" | head -1); check export "store/export/${f:-no-export}"
c=$(ls export | grep "\.einvoice$" | head -1); carried=$(ls "export/$c" 2>/dev/null | head -1)
check carry "store/export/${c:-none}/${carried:-no-message}"
cp -r export/* ../office/ && sync
run $N backup; b=$(ls backup | head -1); check backup "store/backup/${b:-no-backup}"
run $N refresh-master; check refresh-master store/pnmaster.bak
cd $mnt/office
$N merge >$work/out 2>&1 # exit 1 when a message is refused: the files are looked for all the same
check merge "office/${f%.txt}.bak"
h=$(ls turnkey/UpCast/B2SSTORAGE/*/SRC 2>/dev/null | grep "\.xml$" | head -1)
check hand-over "$(cd $mnt && ls -d office/turnkey/UpCast/B2SSTORAGE/*/SRC/"${h:-none}" 2>/dev/null | head -1)"
cp ../store/pnmaster.bak pnmaster.txt && run $N refresh-master # the conversion names each part from the master
run $N convert; check convert office/conv/${day}inv.txt office/conv/${day}inv.mrg
# The head office's booklets: the allocation imported, a stall's booklet file given out.
mkdir $mnt/hq && cd $mnt/hq
run $N init --head-office --name 總公司 --store-code 7 --tax-number 12345675
mkdir -p outgoing && printf '[folders]\nbooklets=outgoing\n' > nalosale.ini
printf '\xef\xbb\xbf營業人統編,發票類別代號,發票類別,發票期別,發票字軌名稱,發票起號,發票迄號\r\n12345675,7,一般稅額計算,116/01 ~ 116/02,AB,00000000,00000499\r\n' > invnoapply.csv
sync
NALO_TODAY=2027-01-05 run $N einvoice allocation import invnoapply.csv
NALO_TODAY=2027-01-05 run $N einvoice booklets give --store A01 --stall 2 --count 1
check booklets hq/outgoing/nalobook-A01-2.txt
cd $mnt/store
run $N restore backup/$b; r=$(ls | grep before-restore | head -1); check restore "store/${r:-nalo-before-restore-missing}" store/nalo.mdb
exit $failed
