#!/usr/bin/env bash
# Power cut emulation: the store lives on an ext4 loop image mounted with commit=60, so only what a
# job synced has reached the image file; the image is copied at once after the job reports success,
# then journal-replayed and mounted read-only, and the reported files are looked for in it.
# Run as root (it mounts a loop image): tests/powercut/powercut.sh [NALOCTL]; prints one line per job.
set -u
failed=0
N=$(realpath "${1:-$(dirname "$0")/../../build/naloctl}")
[ "$(id -u)" -eq 0 ] || { echo "powercut.sh mounts a loop image: run it as root" >&2; exit 2; }
work=$(mktemp -d)
img=$work/disk.img cut=$work/cut.img mnt=$work/disk cm=$work/cut
umount $cm 2>/dev/null; umount $mnt 2>/dev/null
truncate -s 0 $img; truncate -s 300M $img; mkfs.ext4 -q -F $img
mkdir -p $mnt $cm
mount -o loop,data=ordered,commit=60 $img $mnt
cd $mnt
$N demo store >/dev/null 2>&1
mkdir office && (cd office && $N init --head-office --store-code HQ --stall 1 --name 總公司 >/dev/null 2>&1)
printf '[folders]\nconversion=conv\n' > office/nalosale.ini; mkdir office/conv
sync
check() { # job, then paths (relative to $mnt) that must be there with their size now
    local job=$1; shift
    declare -A size
    for p in "$@"; do size[$p]=$(stat -c %s "$mnt/$p" 2>/dev/null || echo missing); done
    cp --sparse=always $img $cut
    e2fsck -fy $cut >/dev/null 2>&1
    mount -o loop,ro $cut $cm
    local lost=""
    for p in "$@"; do
        local after; after=$(stat -c %s "$cm/$p" 2>/dev/null || echo missing)
        [ "$after" = "${size[$p]}" ] || lost="$lost $p (reported ${size[$p]} bytes, after the cut: $after)"
    done
    umount $cm
    if [ -z "$lost" ]; then echo "$job: all there after the cut:" "$@"; else echo "$job: LOST$lost"; failed=1; fi
}
cd $mnt/store
$N export >/dev/null 2>&1; f=$(ls export | grep "\.txt$" | head -1); check export store/export/$f
cp -r export/* ../office/ && sync
$N backup >/dev/null 2>&1; b=$(ls backup | head -1); check backup store/backup/$b
$N refresh-master >/dev/null 2>&1; check refresh-master store/pnmaster.bak
cd $mnt/office
$N merge >/dev/null 2>&1; check merge "office/${f%.txt}.bak"
$N convert >/dev/null 2>&1; check convert office/conv/inv.txt office/conv/inv.mrg
cd $mnt/store
$N restore backup/$b >/dev/null 2>&1; r=$(ls | grep before-restore | head -1); check restore "store/${r:-nalo-before-restore-missing}"
cd /; umount $mnt; rm -rf "$work"
exit $failed
