#!/usr/bin/env python3
"""Finds the Debian archives among the machine's apt sources, for the Windows SDK's sources.

Reads the `deb` entries of SOURCE_LIST and of SOURCE_PARTS (*.list, one line each; *.sources,
deb822 stanzas), keeps those whose Release file in apt's LISTS folder says "Origin: Debian", and
writes them as `deb-src` entries, each in its own format with its options, to OUTPUT/debian.list
and OUTPUT/debian.sources. Prints each address it takes, without credentials. Fails, saying what
it saw, when no entry is a Debian archive.
Usage: apt-sources.py SOURCE_LIST SOURCE_PARTS LISTS OUTPUT
(build-sdk.sh passes apt's own Dir::Etc::SourceList, Dir::Etc::SourceParts and Dir::State::Lists.)
"""
import os
import re
import sys
from dataclasses import dataclass, field
from pathlib import Path
from typing import Optional

# apt reads only these names from its parts folder, in this order.
PART_NAME = re.compile(r'^[A-Za-z0-9_.-]+\.(list|sources)$')
FALSE_WORDS = {'no', 'false', 'without', 'off', 'disable'}
# The characters apt escapes when it turns an address into a file name in its lists folder.
LIST_NAME_ESCAPED = set(b'\\|{}[]<>"^~_=!@#$%&*')


@dataclass
class Entry:
    uri: str
    suite: str
    where: str
    one_line_options: str = ''
    one_line_components: list = field(default_factory=list)
    # deb822: the stanza's other fields as written, continuation lines included.
    other_fields: Optional[list] = None


def without_credentials(uri: str) -> str:
    scheme, sep, rest = uri.partition('://')
    if not sep:
        return uri
    authority, slash, path = rest.partition('/')
    return scheme + sep + authority.rpartition('@')[2] + slash + path


def list_file_stem(uri: str, suite: str) -> str:
    """The name apt gives the suite's Release file in its lists folder, less InRelease/Release."""
    address = without_credentials(uri)
    address += '' if address.endswith('/') else '/'
    address += suite if suite.endswith('/') else 'dists/' + suite + '/'
    # Without its scheme, as apt names the file.
    scheme, sep, rest = address.partition(':')
    if sep and re.fullmatch(r'[A-Za-z][A-Za-z0-9+.-]*', scheme):
        address = rest.removeprefix('//')
    escaped = ''.join('%%%02x' % b if b in LIST_NAME_ESCAPED or not 0x20 < b < 0x7f else chr(b)
                      for b in address.encode('utf-8'))
    return escaped.replace('/', '_')


def origin(lists: Path, entry: Entry):
    stem = list_file_stem(entry.uri, entry.suite)
    for name in (stem + 'InRelease', stem + 'Release'):
        try:
            text = (lists / name).read_text(encoding='utf-8', errors='replace')
        except OSError:
            continue
        found = re.search(r'^Origin:[ \t]*(.*?)[ \t]*$', text, re.MULTILINE)
        return found.group(1) if found else ''
    return None


def read(path: Path) -> str:
    return path.read_text(encoding='utf-8', errors='replace')


def one_line_entries(path: Path):
    for number, line in enumerate(read(path).splitlines(), 1):
        words = line.split('#', 1)[0].split(None, 1)
        if len(words) != 2 or words[0] != 'deb':
            continue
        rest = words[1]
        options = ''
        if rest.startswith('['):
            options, _, rest = rest[1:].partition(']')
            options = ' '.join(options.split())
        words = rest.split()
        if len(words) < 2:
            continue
        yield Entry(words[0], words[1], f'{path}:{number}', options, words[2:])


def stanzas(path: Path):
    """Yields (first line number, [(name, raw lines)]) for each deb822 stanza."""
    fields, start = [], 0
    for number, line in enumerate(read(path).splitlines(), 1):
        if line.startswith('#'):
            continue
        if not line.strip():
            if fields:
                yield start, fields
            fields = []
        elif line[0] in ' \t' and fields:
            fields[-1][1].append(line)
        else:
            if not fields:
                start = number
            fields.append((line.partition(':')[0].strip().lower(), [line]))
    if fields:
        yield start, fields


def deb822_entries(path: Path):
    for start, fields in stanzas(path):
        values = {name: ' '.join(raw).partition(':')[2].split() for name, raw in fields}
        if 'deb' not in values.get('types', []):
            continue
        if ' '.join(values.get('enabled', [])).lower() in FALSE_WORDS:
            continue
        others = [raw for name, raw in fields
                  if name not in ('types', 'uris', 'suites', 'enabled')]
        for uri in values.get('uris', []):
            for suite in values.get('suites', []):
                yield Entry(uri, suite, f'{path}:{start}', other_fields=others)


def entries(source_list: Path, source_parts: Path):
    if source_list.is_file():
        yield from one_line_entries(source_list)
    parts = sorted(p for p in source_parts.iterdir() if PART_NAME.match(p.name)) \
        if source_parts.is_dir() else []
    for part in parts:
        yield from (one_line_entries(part) if part.suffix == '.list' else deb822_entries(part))


def write_private(path: Path, text: str):
    path.unlink(missing_ok=True)
    if text:
        # The addresses may carry credentials.
        with os.fdopen(os.open(path, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o600), 'w') as out:
            out.write(text + '\n')


def main() -> int:
    if len(sys.argv) != 5:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    source_list, source_parts, lists, output = map(Path, sys.argv[1:])
    one_line, deb822, taken, passed_over = [], [], set(), []
    for entry in entries(source_list, source_parts):
        shown = f'{without_credentials(entry.uri)} {entry.suite}'
        found = origin(lists, entry)
        if found != 'Debian':
            why = f'origin "{found}"' if found is not None else f'no Release file in {lists}'
            passed_over.append(f'  {shown} ({entry.where}): {why}')
            continue
        key = (entry.uri.rstrip('/'), entry.suite)
        if key in taken:
            continue
        taken.add(key)
        print(f'Debian source packages from {shown} ({entry.where})')
        if entry.other_fields is None:
            options = f' [{entry.one_line_options}]' if entry.one_line_options else ''
            one_line.append(' '.join([f'deb-src{options}', entry.uri, entry.suite]
                                     + entry.one_line_components))
        else:
            stanza = ['Types: deb-src', f'URIs: {entry.uri}', f'Suites: {entry.suite}']
            deb822.append('\n'.join(stanza + [line for raw in entry.other_fields for line in raw]))
    if not taken:
        print(f'No Debian archive among the deb entries of {source_list} and {source_parts}/ '
              '(*.list, *.sources): the Windows SDK takes its source packages from one.',
              file=sys.stderr)
        if passed_over:
            print('Entries seen (a Debian archive\'s Release file says "Origin: Debian"; '
                  'if one of these is a Debian archive or mirror, run apt-get update):',
                  file=sys.stderr)
            print('\n'.join(passed_over), file=sys.stderr)
        else:
            print('There is no enabled deb entry at all.', file=sys.stderr)
        return 1
    output.mkdir(parents=True, exist_ok=True)
    write_private(output / 'debian.list', '\n'.join(one_line))
    write_private(output / 'debian.sources', '\n\n'.join(deb822))
    return 0


if __name__ == '__main__':
    sys.exit(main())
