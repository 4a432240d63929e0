# shellcheck shell=bash
# Sourced by tools/demo and tools/server-trial (not run by itself).

# require_graphical_session SCRIPT WHAT: where the programs would find no
# display (they draw on X11 or Wayland unless QT_QPA_PLATFORM names another
# platform, platform/session.h), ends SCRIPT (tools/demo) with exit code 1
# and one line saying that WHAT (the demo) needs a graphical session.
require_graphical_session() {
  if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] &&
    { [ -z "${QT_QPA_PLATFORM:-}" ] || [[ $QT_QPA_PLATFORM =~ ^(xcb|wayland) ]]; }; then
    echo "$1: the $2 needs a graphical session (neither DISPLAY nor WAYLAND_DISPLAY is set): run it on the desktop, or try it with xvfb-run $1" >&2
    exit 1
  fi
}
