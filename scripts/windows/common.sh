# Shared by build.sh and test.sh (sourced): where things lie, and installing what is missing.

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
# Wine turns Windows names into the system's by the locale: without a UTF-8 one (a fresh
# machine or a container sets none) a name with "ü" or "漢" cannot be made at all.
export LC_ALL=C.UTF-8
cache="${XDG_CACHE_HOME:-$HOME/.cache}/tarvo-studio/windows"
qt_prefix="$cache/qt"
mingw_triple=x86_64-w64-mingw32
# The C++ runtime DLLs every program built here needs beside it.
runtime_dirs=(/usr/lib/gcc/$mingw_triple/12-posix /usr/$mingw_triple/lib)

# Installs the Debian packages named that are not installed yet.
install_missing() {
  local missing=() p
  for p in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$p")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq "${missing[@]}" </dev/null
}

toolchain_packages=(g++-mingw-w64-x86-64-posix mingw-w64-tools ninja-build cmake)

# The DLLs a Windows program or library imports, one name a line.
imported_dlls() {
  "$mingw_triple-objdump" -p "$1" | sed -n 's/^\s*DLL Name: //p'
}

# Copies into DIR the DLLs that FILE needs and that are found in the Qt build or beside the
# compiler, and theirs in turn; the system's own DLLs are left to the system.
copy_dll_closure() {
  local file=$1 dir=$2 name found d
  while read -r name; do
    [ -e "$dir/$name" ] && continue
    found=
    for d in "$qt_prefix/bin" "${runtime_dirs[@]}"; do
      if [ -f "$d/$name" ]; then found="$d/$name"; break; fi
    done
    [ -n "$found" ] || continue
    cp "$found" "$dir/"
    copy_dll_closure "$found" "$dir"
  done < <(imported_dlls "$file")
}
