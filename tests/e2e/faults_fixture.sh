#!/bin/sh
# The obstacles of the faults test that Windows programs cannot make:
# faults_fixture.sh setup|cleanup DIR
# setup makes DIR with a read-only folder "locked", a link "damaged.txt" to
# the null device (what is written there does not stay) and, where mounting
# is allowed (root), "full", a small drive already full, and "roomy", a small
# drive the test fills itself; cleanup undoes it.
set -u
cmd=$1
dir=$2
cleanup() {
  for drive in full roomy; do
    if mountpoint -q "$dir/$drive" 2>/dev/null; then umount "$dir/$drive" || exit 1; fi
  done
  if [ -d "$dir/locked" ]; then chmod u+w "$dir/locked"; fi
  rm -rf "$dir"
}
case "$cmd" in
setup)
  cleanup
  mkdir -p "$dir/locked" "$dir/full" "$dir/roomy" || exit 1
  ln -s /dev/null "$dir/damaged.txt" || exit 1
  chmod a-w "$dir/locked"
  if mount -t tmpfs -o size=16k,mode=1777 tmpfs "$dir/full" 2>/dev/null; then
    head -c 65536 /dev/zero >"$dir/full/filler" 2>/dev/null
    echo "a full 16 KB drive at $dir/full"
    mount -t tmpfs -o size=1m,mode=1777 tmpfs "$dir/roomy" && echo "a 1 MB drive at $dir/roomy"
  else
    echo "no small drive: mounting needs root; the full-drive case is skipped"
  fi
  ;;
cleanup)
  cleanup
  ;;
*)
  echo "usage: $0 setup|cleanup DIR" >&2
  exit 2
  ;;
esac
