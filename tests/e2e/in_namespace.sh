#!/bin/sh
# Runs the program (HTTPD_PROGRAM) in a user and mount namespace of its own, so that
# an ordinary user can give it a small disk or a read-only folder that nothing else
# sees: HTTPD_MOUNT is "tmpfs SIZE FOLDER" (a tmpfs of SIZE on FOLDER; SIZE may go
# on with more of its options, as in 8m,nr_inodes=2) or "readonly FOLDER" (FOLDER
# bound onto itself read-only). The program keeps this process's id.
set -eu
exec unshare -rm sh -c '
  set -eu
  set -- $HTTPD_MOUNT
  if [ "$1" = tmpfs ]; then
    mount -t tmpfs -o size="$2" tmpfs "$3"
  else
    mount --bind "$2" "$2"
    mount -o remount,bind,ro "$2"
  fi
  exec "$HTTPD_PROGRAM"'
