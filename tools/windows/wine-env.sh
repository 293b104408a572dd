# Sourced by the Windows scripts: Wine without its debug messages or the .NET and HTML engines
# it offers to install into a new prefix. $wine names its loader, which Debian's wine64 keeps
# off the command path.
export PATH="$PATH:/usr/lib/wine"
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
wine=$(command -v wine64 || command -v wine) || { echo "Wine is missing" >&2; exit 1; }
