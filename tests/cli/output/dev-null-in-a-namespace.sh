#!/bin/sh
# The command run as root with `--output /dev/null` and `--output /dev/stdout`, as the fleet's
# boot-log runs are: /dev/null must stay a character device, /dev/stdout a link, and the results
# must go through them, with exit status 0; /dev/full must stay a device too, and its lost write
# fail the run. Done in a mount namespace of the script's own, with a
# /dev of its own (a tmpfs with a null device made by mknod), so that the system's /dev is never
# touched, whatever the command does.
#
#   dev-null-in-a-namespace.sh CLI
set -u
skip=77
cli=$1

if [ "$(id -u)" != 0 ]; then
  echo "skipped: a /dev of its own needs root"
  exit $skip
fi
if ! unshare --mount --propagation private true 2>/dev/null; then
  echo "skipped: no mount namespace can be made here"
  exit $skip
fi
outer=$(readlink /proc/self/ns/mnt)
exec unshare --mount --propagation private sh -eu -c '
  outer=$1 cli=$2
  # Nothing is mounted unless this is another namespace, and nothing is run unless /dev is the
  # new tmpfs.
  [ "$(readlink /proc/self/ns/mnt)" != "$outer" ]
  mount -t tmpfs -o size=1m,mode=755 cpu-frequency-test /dev
  [ "$(stat -f -c %T /dev)" = tmpfs ] && [ -z "$(ls -A /dev)" ]
  mknod -m 666 /dev/null c 1 3
  mknod -m 666 /dev/full c 1 7
  ln -s /proc/self/fd/1 /dev/stdout

  "$cli" --seconds 0.01 --tests 1 --output /dev/null
  [ -c /dev/null ] && [ "$(stat -c %t:%T /dev/null)" = 1:3 ] || {
    echo "/dev/null is no longer the null device" >&2
    exit 1
  }
  printed=$("$cli" --seconds 0.01 --tests 1 --json --output /dev/stdout)
  [ -L /dev/stdout ] || {
    echo "/dev/stdout is no longer a link" >&2
    exit 1
  }
  case $printed in
    "{"*"}") ;;
    *) echo "the results did not come through /dev/stdout: $printed" >&2; exit 1 ;;
  esac
  if message=$("$cli" --seconds 0.01 --tests 1 --output /dev/full 2>&1); then
    echo "a lost write to /dev/full exited 0" >&2
    exit 1
  fi
  [ "$message" = "cpu-frequency-cli: cannot write to /dev/full: No space left on device" ] &&
    [ -c /dev/full ] || {
    echo "/dev/full: $message" >&2
    exit 1
  }
  # Nothing else in /dev: no temporary file was made there.
  [ "$(ls -A /dev | tr "\n" " ")" = "full null stdout " ] || {
    echo "left in /dev: $(ls -A /dev)" >&2
    exit 1
  }
  echo "/dev/null, /dev/stdout and /dev/full written to, and left as they were"
' sh "$outer" "$cli"
