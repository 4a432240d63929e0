# shellcheck shell=bash disable=SC2034,SC2154
# The demo installation: drives, roots and the signed-on demo user.
# Sourced by tools/demo-tree, tools/run-program and tools/screenshot (not run
# by itself).
# Texts are written here in UTF-8 and converted to Windows-1252 when written
# to the tree; field widths count characters.

# Field widths and substrings count characters, not bytes, in this shell.
# The caller's setting is kept for the programs it starts (restore_locale).
demo_caller_lc_all=${LC_ALL-}
demo_caller_lc_all_set=${LC_ALL+1}
LC_ALL=C.UTF-8

restore_locale() {
  if [ -n "$demo_caller_lc_all_set" ]; then
    LC_ALL=$demo_caller_lc_all
  else
    unset LC_ALL
  fi
}

DEMO_SYSTEM_DRIVE="C:"
DEMO_PROGRAM_DRIVE="P:"
DEMO_DATA_DRIVE="D:"
DEMO_WORK_DRIVE_A="W:"     # processing mode A
DEMO_WORK_DRIVE_N="N:"     # mode N: a drive the demo tree does not have
DEMO_MODE="A"
DEMO_PROGRAM_ROOT="VENKPRG"   # 7 characters
DEMO_DATA_ROOT="BRQDAT"       # 6 characters: the stored field carries one padding blank

DEMO_INSTALLATION="Demo Sågverket AB"
DEMO_USER_SIGN="BJÖR"
DEMO_USER_NAME="Björn Åström"
DEMO_LINK_PREFIX="001"
DEMO_COMPANY_ID="001"
DEMO_START_CODE="BRQ"
DEMO_HELP_FLAG="J"
DEMO_STAMP_DATE="20221016"

# drive X: prints the real folder of drive X under the drive root $root.
drive() {
  printf '%s/%s' "$root" "${1%:}"
}

# require_demo_tree SCRIPT DIR: sets root to DIR as an absolute path, or says
# in one line that DIR is no demo installation and exits 2.
require_demo_tree() {
  local units=${DEMO_SYSTEM_DRIVE%:}/WINVENK/SYSTEM/DISKUNIT.DAT
  if [ ! -d "$2" ] || [ ! -f "$2/$units" ]; then
    echo "$1: $2 is not a demo installation (no $units there; tools/demo-tree DIR makes one)" >&2
    exit 2
  fi
  root=$(cd "$2" && pwd)
}

# trim TEXT: prints TEXT without its trailing blanks (a padded root field as a
# real folder name).
trim() {
  local s=$1
  printf '%s' "${s%"${s##*[! ]}"}"
}

# add TEXT WIDTH: appends TEXT, cut or blank-padded to WIDTH characters, to
# the variable rec (no subshell: records are built from many fields).
add() {
  local s=${1:0:$2} pad
  printf -v pad '%*s' $(($2 - ${#s})) ''
  rec+=$s$pad
}

# fld TEXT WIDTH: prints TEXT cut or blank-padded to WIDTH characters.
fld() {
  local rec=
  add "$1" "$2"
  printf '%s' "$rec"
}

# to_cp1252: UTF-8 on stdin to Windows-1252 on stdout.
to_cp1252() {
  iconv -f UTF-8 -t WINDOWS-1252
}

# write_text_file PATH: the lines on stdin (UTF-8, LF) as a Windows-1252 text
# file with CR LF line ends.
write_text_file() {
  to_cp1252 | LC_ALL=C sed 's/$/\r/' >"$1"
}
