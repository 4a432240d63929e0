# shellcheck shell=bash
# Sourced by tools/demo and tools/server-trial (not run by itself).

# require_graphical_session SCRIPT WHAT: where the programs would find no
# display (they draw on X11 or Wayland unless QT_QPA_PLATFORM names another
# platform, platform/session.h), ends SCRIPT (tools/demo) with exit code 1
# and one line saying that WHAT (the demo) needs a graphical session. So it
# does where the X display that DISPLAY names does not answer (a display that
# has gone, a number with no server), as the programs would find it: looked
# at with xdpyinfo (x11-utils, which tools/setup installs; where it is not
# installed yet, the display is taken as it is).
require_graphical_session() {
  local x11=0
  [ -z "${QT_QPA_PLATFORM:-}" ] || [[ $QT_QPA_PLATFORM =~ ^(xcb|wayland) ]] || return 0
  if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "$1: the $2 needs a graphical session (neither DISPLAY nor WAYLAND_DISPLAY is set): run it on the desktop, or try it with xvfb-run $1" >&2
    exit 1
  fi
  # The programs draw on X11 where it is named, or where it is all there is.
  case ${QT_QPA_PLATFORM:-} in
    xcb*) x11=1 ;;
    "") [ -n "${WAYLAND_DISPLAY:-}" ] || x11=1 ;;
  esac
  [ -n "${DISPLAY:-}" ] || x11=0
  if [ "$x11" = 1 ] && command -v xdpyinfo >/dev/null &&
    ! timeout 20 xdpyinfo -display "$DISPLAY" >/dev/null 2>&1; then
    echo "$1: the $2 needs a graphical session, and the X display DISPLAY=$DISPLAY does not answer: run it on the desktop, or try it with xvfb-run $1" >&2
    exit 1
  fi
}
