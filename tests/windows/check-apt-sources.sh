#!/usr/bin/env bash
# Checks tools/windows/apt-sources.py, which finds the Debian archives among apt's sources for the
# Windows SDK's source packages, on apt configurations made here: one-line entries with options
# and credentials, deb822 stanzas with several addresses and suites, disabled entries, entries
# that are not Debian's. Release files are laid out under the names apt itself gives them, and
# apt reads the entries written, so both ends are apt's own.
# Usage: check-apt-sources.sh SOURCE_DIR
set -euo pipefail

script=$1/tools/windows/apt-sources.py
work=$(mktemp -d)
# The fixtures' archives, under reserved example names, held in variables so that no line
# of this file reads as a sources entry.
cache=http://user:secret@cache.example:3142
mirror=http://mirror.example
six=http://six.example
seven=http://seven.example
trap 'rm -rf "$work"' EXIT
failures=0

apt_in() { # DIR SOURCE_LIST SOURCE_PARTS apt-get ARGUMENTS...: apt on that configuration only
    local dir=$1 list=$2 parts=$3
    shift 3
    mkdir -p "$dir/lists/partial" "$dir/cache"
    apt-get -o Dir::Etc::SourceList="$list" -o Dir::Etc::SourceParts="$parts" \
        -o Dir::State::Lists="$dir/lists" -o Dir::Cache="$dir/cache" "$@"
}

# Each suite gets the Release file apt would have fetched: "Origin: Other" under an address
# with "other" in it, none under one with "unfetched", "Origin: Debian" elsewhere, clear-signed
# like the real thing.
publish() { # CASE
    local case=$1 uri name origin
    while read -r uri name _; do
        [[ "$name" == *_InRelease ]] || continue
        case "$uri" in
        *unfetched*) continue ;;
        *other*) origin=Other ;;
        *) origin=Debian ;;
        esac
        printf -- '-----BEGIN PGP SIGNED MESSAGE-----\nHash: SHA512\n\nOrigin: %s\nLabel: %s\n' \
            "$origin" "$origin" >"$case/lists/$name"
    done < <(apt_in "$case" "$case/sources.list" "$case/sources.list.d" update --print-uris)
}

fail() {
    echo "FAIL $1: $2"
    failures=$((failures + 1))
}

# Runs the script on the case's configuration and compares its exit status, what it printed and
# the entries it wrote with the case's expected/ files.
check() { # CASE EXPECTED_STATUS
    local case=$work/$1 status=0
    publish "$case"
    python3 "$script" "$case/sources.list" "$case/sources.list.d" "$case/lists" "$case/out" \
        >"$case/stdout" 2>"$case/stderr" || status=$?
    [[ "$status" == "$2" ]] || fail "$1" "exit status $status, expected $2"
    if grep -q secret "$case/stdout" "$case/stderr"; then
        fail "$1" "a password was printed"
    fi
    local file
    for file in stdout stderr out/debian.list out/debian.sources; do
        if [[ -f "$case/expected/$file" ]]; then
            diff -u "$case/expected/$file" "$case/$file" || fail "$1" "$file differs"
        elif [[ "$file" == out/* && -e "$case/$file" ]]; then
            fail "$1" "wrote $file"
        fi
    done
    if [[ -e "$case/out" && -n "$(find "$case/out" -type f -perm /077)" ]]; then
        fail "$1" "entries readable by others"
    fi
    echo "checked $1"
}

# What apt fetches with the written entries: the Sources of each suite taken, nothing else.
check_apt_reads() { # CASE
    local case=$work/$1
    : >"$case/empty.list"
    apt_in "$case/reads" "$case/empty.list" "$case/out" update --print-uris |
        sed -n "s/^'\([^']*\/Sources\)[^']*'.*/\1/p" | sort >"$case/reads.txt"
    diff -u <(sort "$case/expected/reads.txt") "$case/reads.txt" || fail "$1" "apt reads other sources"
}

new_case() { # CASE
    mkdir -p "$work/$1/sources.list.d" "$work/$1/expected/out"
    cd "$work/$1"
}

new_case one-line
cat >sources.list <<EOF
# A cache with a password; the options carried as they are.
deb [ arch=amd64  signed-by=/usr/share/keyrings/debian-archive-keyring.gpg ] $cache/debian bookworm main contrib # comment
deb-src $mirror/debian bookworm main
# deb $mirror/debian bookworm-backports main
deb $mirror/other nodistro main
deb	$mirror/~user/debian_mirror	bookworm-security	main
deb [trusted=yes] $mirror/unfetched bookworm main
EOF
cat >expected/stdout <<EOF
Debian source packages from http://cache.example:3142/debian bookworm ($PWD/sources.list:2)
Debian source packages from http://mirror.example/~user/debian_mirror bookworm-security ($PWD/sources.list:6)
EOF
: >expected/stderr
cat >expected/out/debian.list <<EOF
deb-src [arch=amd64 signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $cache/debian bookworm main contrib
deb-src $mirror/~user/debian_mirror bookworm-security main
EOF
cat >expected/reads.txt <<'EOF'
http://user:secret@cache.example:3142/debian/dists/bookworm/main/source/Sources
http://user:secret@cache.example:3142/debian/dists/bookworm/contrib/source/Sources
http://mirror.example/~user/debian_mirror/dists/bookworm-security/main/source/Sources
EOF
check one-line 0
check_apt_reads one-line

new_case deb822
cat >sources.list.d/debian.sources <<'EOF'
# Disabled, ahead of the same suite enabled below.
Enabled: no
Types: deb
URIs: http://one.example/debian
Suites: bookworm
Components: contrib

# Two mirrors, two suites.
Types: deb
URIs: http://one.example/debian
 https://two.example/debian/
Suites: bookworm bookworm-updates
Components: main non-free-firmware
Architectures: amd64
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://four.example/debian
Suites: bookworm
Components: main

types: deb deb-src
uris: http://five.example/debian-security
suites: bookworm-security
components: main
# A key written out in the entry.
signed-by:
 -----BEGIN PGP PUBLIC KEY BLOCK-----
 .
 mDMEZkey
 -----END PGP PUBLIC KEY BLOCK-----
EOF
cat >sources.list.d/other.sources <<'EOF'
Types: deb
URIs: https://user:secret@other.example/node
Suites: nodistro
Components: main
EOF
echo "deb $six/debian bookworm main" >sources.list.d/six.list
echo "deb $seven/debian bookworm main" >sources.list.d/seven.list.disabled
cat >expected/stdout <<EOF
Debian source packages from http://one.example/debian bookworm ($PWD/sources.list.d/debian.sources:9)
Debian source packages from http://one.example/debian bookworm-updates ($PWD/sources.list.d/debian.sources:9)
Debian source packages from https://two.example/debian/ bookworm ($PWD/sources.list.d/debian.sources:9)
Debian source packages from https://two.example/debian/ bookworm-updates ($PWD/sources.list.d/debian.sources:9)
Debian source packages from http://five.example/debian-security bookworm-security ($PWD/sources.list.d/debian.sources:22)
Debian source packages from http://six.example/debian bookworm ($PWD/sources.list.d/six.list:1)
EOF
: >expected/stderr
cat >expected/out/debian.list <<EOF
deb-src $six/debian bookworm main
EOF
stanza() { # URI SUITE
    printf 'Types: deb-src\nURIs: %s\nSuites: %s\n' "$1" "$2"
    printf 'Components: main non-free-firmware\nArchitectures: amd64\n'
    printf 'Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg\n\n'
}
{
    stanza http://one.example/debian bookworm
    stanza http://one.example/debian bookworm-updates
    stanza https://two.example/debian/ bookworm
    stanza https://two.example/debian/ bookworm-updates
    cat <<'EOF'
Types: deb-src
URIs: http://five.example/debian-security
Suites: bookworm-security
components: main
signed-by:
 -----BEGIN PGP PUBLIC KEY BLOCK-----
 .
 mDMEZkey
 -----END PGP PUBLIC KEY BLOCK-----
EOF
} >expected/out/debian.sources
cat >expected/reads.txt <<'EOF'
http://six.example/debian/dists/bookworm/main/source/Sources
http://one.example/debian/dists/bookworm/main/source/Sources
http://one.example/debian/dists/bookworm/non-free-firmware/source/Sources
http://one.example/debian/dists/bookworm-updates/main/source/Sources
http://one.example/debian/dists/bookworm-updates/non-free-firmware/source/Sources
https://two.example/debian/dists/bookworm/main/source/Sources
https://two.example/debian/dists/bookworm/non-free-firmware/source/Sources
https://two.example/debian/dists/bookworm-updates/main/source/Sources
https://two.example/debian/dists/bookworm-updates/non-free-firmware/source/Sources
http://five.example/debian-security/dists/bookworm-security/main/source/Sources
EOF
check deb822 0
check_apt_reads deb822

# Only an archive that is not Debian's, and one apt has not fetched yet: the script says what it
# saw and writes nothing.
new_case not-debian
cat >sources.list.d/other.sources <<'EOF'
Types: deb
URIs: https://user:secret@other.example/node
Suites: nodistro
Components: main
EOF
echo 'deb http://mirror.example/unfetched bookworm main' >sources.list.d/mirror.list
cat >expected/stderr <<EOF
No Debian archive among the deb entries of $PWD/sources.list and $PWD/sources.list.d/ (*.list, *.sources): the Windows SDK takes its source packages from one.
Entries seen (a Debian archive's Release file says "Origin: Debian"; if one of these is a Debian archive or mirror, run apt-get update):
  http://mirror.example/unfetched bookworm ($PWD/sources.list.d/mirror.list:1): no Release file in $PWD/lists
  https://other.example/node nodistro ($PWD/sources.list.d/other.sources:1): origin "Other"
EOF
: >expected/stdout
check not-debian 1

# No entry at all: every Debian one disabled or a comment.
new_case no-entries
cat >sources.list <<EOF
# deb $mirror/debian bookworm main
EOF
cat >sources.list.d/debian.sources <<'EOF'
Types: deb
URIs: http://mirror.example/debian
Suites: bookworm
Components: main
Enabled: no
EOF
cat >expected/stderr <<EOF
No Debian archive among the deb entries of $PWD/sources.list and $PWD/sources.list.d/ (*.list, *.sources): the Windows SDK takes its source packages from one.
There is no enabled deb entry at all.
EOF
: >expected/stdout
check no-entries 1

((failures == 0)) || {
    echo "$failures failures"
    exit 1
}
