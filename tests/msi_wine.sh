#!/bin/bash
# The 64-bit Windows installer under wine, in a new wine prefix, as a Windows
# user installs, upgrades and removes it:
#   - msiexec /i installs the files into Program Files, the Start-menu
#     shortcut, the .aof file type with its icon and Tolvane as its opener,
#     the uninstall entry (version, publisher, icon) and the PATH entry;
#   - marlock.exe converts the example from a new cmd through the PATH, and
#     the installed Tolvane.exe opens its help (under xvfb-run);
#   - a newer build installed over it leaves one uninstall entry, the newer,
#     and the older one is then refused;
#   - msiexec /x removes every file, key and shortcut it made;
#   - the PATH feature is a part of the programs' feature;
#   - the 32-bit installer replaces the 64-bit one rather than sharing its
#     shortcut and file type, and its removal leaves nothing either.
#   msi_wine.sh MARLOCK-x64.msi MARLOCK-x86.msi FILES-DIR EXAMPLE.aof
# FILES-DIR holds the files of the same build (the zip's), from which the
# newer build is made with packaging/windows/make-msi.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
msi=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
# The version, as the installer's name (marlock-VERSION-x64.msi) gives it.
version=$(basename "$1" | sed -n 's/^marlock-\(.*\)-x64\.msi$/\1/p')
[ -n "$version" ] || { echo "msi_wine.sh: $1 is not named marlock-VERSION-x64.msi" >&2; exit 1; }
# A newer build: the next third part (Windows Installer compares three).
IFS=. read -r major minor patch _ <<< "$version"
newer=$major.$minor.$((patch + 1)).0
x86=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
files=$3 example=$4
wine=/usr/lib/wine/wine64
export WINEPREFIX=$(mktemp -d /tmp/marlock-msi.XXXXXX) WINEDEBUG=-all
work=$(mktemp -d /tmp/marlock-msi-files.XXXXXX)
cleanup() { /usr/lib/wine/wineserver -k >/dev/null 2>&1; rm -rf "$WINEPREFIX" "$work"; }
trap cleanup EXIT
fail() { echo "msi_wine: $*" >&2; exit 1; }
step() { echo "== $*"; }
"$wine" wineboot --init >/dev/null 2>&1
/usr/lib/wine/wineserver -w

installed="$WINEPREFIX/drive_c/Program Files/Marlock"
# The installer is for every user (ALLUSERS=1), and Windows puts the shortcut
# into the common Start menu; wine puts it into the installing user's.
shortcuts=("$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Tolvane.lnk"
           "$WINEPREFIX/drive_c/users/$(id -un)/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Tolvane.lnk")
shortcut() { local s; for s in "${shortcuts[@]}"; do [ -f "$s" ] && echo "$s"; done; }
uninstall='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'
environment='HKLM\System\CurrentControlSet\Control\Session Manager\Environment'
# reg KEY [VALUE-OPTION...]: the key's values as reg prints them, or nothing
# (wine's reg prints its errors on the standard output).
reg() { "$wine" reg query "$@" 2>/dev/null | tr -d '\r' | grep -v '^reg: '; }
# The uninstall entries of Marlock, one "DisplayName|DisplayVersion" a line,
# from the 64-bit and the 32-bit view of the registry.
entries() {
  local list key name
  for list in "$uninstall" 'HKLM\Software\Wow6432Node\Microsoft\Windows\CurrentVersion\Uninstall'; do
    for key in $(reg "$list" | grep -i '^HKEY.*{' | sed 's/.*\\//'); do
      name=$(reg "$list\\$key" /v DisplayName | sed -n 's/.*REG_SZ *//p')
      case $name in Marlock*) echo "$name|$(reg "$list\\$key" /v DisplayVersion | sed -n 's/.*REG_SZ *//p')" ;; esac
    done
  done
}

step "installing"
"$wine" msiexec /i "$msi" /qn || fail "msiexec /i ended with status $?"
/usr/lib/wine/wineserver -w
for name in Tolvane.exe Tolvane.HLP Marlock.dll marlock.exe LICENSE.txt; do
  [ -f "$installed/$name" ] || fail "$name was not installed"
done
[ -n "$(shortcut)" ] || fail "no Start-menu shortcut"
# The default value of a key, or nothing.
default() { reg "$1" /ve | sed -n 's/.*REG_SZ *//p'; }
# Once (of many runs) HKCR\.aof read empty here while the rest of the
# installation was in place: on failure it is read again, and the keys
# that make up HKCR's view are shown.
aofType=$(default 'HKCR\.aof')
if [ "$aofType" != Marlock.AomfFile ]; then
  echo "HKCR\\.aof read '$aofType'; again, with the machine's and the user's classes:"
  "$wine" reg query 'HKCR\.aof' 2>&1
  "$wine" reg query 'HKLM\Software\Classes\.aof' 2>&1
  "$wine" reg query 'HKCU\Software\Classes\.aof' 2>&1
  aofType=$(default 'HKCR\.aof')
fi
[ "$aofType" = Marlock.AomfFile ] || fail ".aof is not Marlock.AomfFile"
command=$(reg 'HKCR\Marlock.AomfFile\shell\open\command' /ve | sed -n 's/.*REG_SZ *//p')
[ "$command" = '"C:\Program Files\Marlock\Tolvane.exe" "%1"' ] || fail ".aof files open with '$command'"
reg 'HKCR\Marlock.AomfFile\DefaultIcon' /ve | grep -q 'Tolvane.exe,0' || fail "the .aof file type has no icon"
[ "$(entries)" = "Marlock $version (64-bit)|$version" ] || fail "uninstall entries: $(entries)"
key=$(reg "$uninstall" | grep -i '^HKEY.*{' | while read -r k; do
        reg "$k" /v DisplayName | grep -q Marlock && echo "$k"; done | head -1)
reg "$key" /v Publisher | grep -q 'Marlock developers' || fail "the uninstall entry names no publisher"
# The entry's icon: the product's (ARPPRODUCTICON), kept by the installer
# service, where the list of programs takes it from.
reg 'HKCR\Installer\Products' /s | grep -q 'ProductIcon.*tolvane\.ico' || fail "the product has no icon"
reg "$environment" /v PATH | grep -qi 'C:\\Program Files\\Marlock' || fail "Marlock is not on the PATH"

step "marlock.exe from a new cmd, through the PATH"
cp "$example" "$work/blink.aof"
(cd "$work" && "$wine" cmd /c "marlock convert --recorded-path blink.abs blink.aof") ||
  fail "marlock from a new cmd"
[ -s "$work/blink.abs" ] || fail "marlock from a new cmd wrote nothing"

step "the installed Tolvane.exe opens its help"
# Wine's processes of the console program know no X display: they end
# before the dialog program starts on one.
/usr/lib/wine/wineserver -w
TOLVANE_EMULATOR=$wine xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" \
  "$here/tolvane_gui.sh" play "$installed/Tolvane.exe" "$work/screens" "open:^Ostrelle \$" alt+h \
  "open:^Tolvane Help\$" alt+F4 "gone:^Tolvane Help\$" "open:^Ostrelle \$" alt+e ||
  fail "the installed Tolvane.exe"

step "a newer build over it"
wrestool -x --type=14 --name=128 "$files/Tolvane.exe" >"$work/tolvane.ico"
SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-0} \
  "$here/../packaging/windows/make-msi" "$files" "$work/tolvane.ico" x64 "$newer" "$work/newer.msi" ||
  fail "cannot make the newer build"
"$wine" msiexec /i "$work/newer.msi" /qn || fail "msiexec /i of the newer build ended with status $?"
/usr/lib/wine/wineserver -w
[ "$(entries)" = "Marlock $newer (64-bit)|$newer" ] || fail "after the upgrade, uninstall entries: $(entries)"
[ -f "$installed/marlock.exe" ] || fail "the upgrade left no marlock.exe"
! "$wine" msiexec /i "$msi" /qn || fail "the older build was installed over the newer"
/usr/lib/wine/wineserver -w
[ "$(entries)" = "Marlock $newer (64-bit)|$newer" ] || fail "after the older build, uninstall entries: $(entries)"

step "removing"
"$wine" msiexec /x "$work/newer.msi" /qn || fail "msiexec /x ended with status $?"
/usr/lib/wine/wineserver -w
[ ! -e "$installed" ] || fail "left in Program Files: $(ls "$installed")"
[ -z "$(shortcut)" ] || fail "the shortcut was left: $(shortcut)"
for key in 'HKCR\.aof' 'HKCR\Marlock.AomfFile' 'HKLM\Software\Marlock developers'; do
  [ -z "$(reg "$key")" ] || fail "$key was left: $(reg "$key" /s)"
done
[ -z "$(entries)" ] || fail "uninstall entries left: $(entries)"
! reg "$environment" /v PATH | grep -qi 'Marlock' || fail "Marlock was left on the PATH"

step "the PATH feature is a part of the programs' feature"
# Windows installs a feature's parent with it; wine does not, so the table
# is read instead.
msiinfo export "$msi" Feature | grep -q "^Path	Main	" || fail "the feature Path is not a part of Main"

step "the 32-bit installer replaces the 64-bit one"
"$wine" msiexec /i "$msi" /qn || fail "msiexec /i ended with status $?"
/usr/lib/wine/wineserver -w
"$wine" msiexec /i "$x86" /qn || fail "msiexec /i of the 32-bit installer ended with status $?"
/usr/lib/wine/wineserver -w
[ "$(entries)" = "Marlock $version (32-bit)|$version" ] || fail "uninstall entries: $(entries)"
[ ! -e "$installed" ] || fail "the 64-bit files were left: $(ls "$installed")"
"$wine" msiexec /x "$x86" /qn || fail "msiexec /x of the 32-bit installer ended with status $?"
/usr/lib/wine/wineserver -w
[ -z "$(entries)" ] || fail "uninstall entries left: $(entries)"
[ -z "$(shortcut)" ] || fail "the shortcut was left: $(shortcut)"
[ -z "$(reg 'HKCR\.aof')" ] || fail "HKCR\\.aof was left"
echo "msi_wine: installed, upgraded and removed as expected"
