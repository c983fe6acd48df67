#!/usr/bin/env python3
"""Writes source/processor/NameCaseTables.h, NameDecompositions.h and NameCombiningClasses.h: the
Unicode data that preset names are folded, ordered and shown in capitals by, taken from this
Python's own Unicode database, so that no system library or locale has a say. Run it again only to move to a newer Unicode version."""
import os
import unicodedata

HANGUL_FIRST, HANGUL_LAST = 0xAC00, 0xD7A3  # decomposed by rule, not by table


def runs(mapping):
    """(first, last, delta, stride): code points first, first + stride, ... last each map to
    themselves plus delta."""
    out = []
    for cp, to in sorted(mapping.items()):
        delta = to - cp
        if out:
            first, last, d, stride = out[-1]
            if d == delta and ((stride == 0 and cp - last in (1, 2)) or (stride and cp - last == stride)):
                out[-1] = (first, cp, delta, cp - last)
                continue
        out.append((cp, cp, delta, 0))
    return [(f, l, d, s or 1) for f, l, d, s in out]


fold, upper, decomposition, combining = {}, {}, {}, []
for cp in range(0x110000):
    c = chr(cp)
    # Simple folding, one character for one, as the case-blind file systems of Windows and macOS compare.
    folded = c.casefold()
    if len(folded) != 1:
        folded = c.lower() if len(c.lower()) == 1 else c
    if folded != c:
        fold[cp] = ord(folded)
    if len(c.upper()) == 1 and c.upper() != c:
        upper[cp] = ord(c.upper())
    d = unicodedata.decomposition(c)
    if d and not d.startswith("<") and not HANGUL_FIRST <= cp <= HANGUL_LAST:
        parts = [int(x, 16) for x in d.split()]
        decomposition[cp] = parts + [0] * (2 - len(parts))
    if unicodedata.combining(c):
        cls = unicodedata.combining(c)
        if combining and combining[-1][1] == cp - 1 and combining[-1][2] == cls:
            combining[-1][1] = cp
        else:
            combining.append([cp, cp, cls])


def rows(items, per_line):
    lines = []
    for i in range(0, len(items), per_line):
        lines.append("    " + " ".join(items[i:i + per_line]))
    return "\n".join(lines)


def header(struct, tables):
    """One generated header: a struct and the tables of it."""
    out = [
        "// Written by scripts/make-name-tables.py from Unicode " + unicodedata.unidata_version + "; not to be edited.",
        "#pragma once",
        "",
        "#include <cstdint>",
        "",
        "// clang-format off",
        "namespace orvalis::presets::tables",
        "{",
        struct,
        "",
    ]
    for declaration, items, per_line in tables:
        out += [declaration + " {", rows(items, per_line), "};", ""]
    out += ["} // namespace orvalis::presets::tables", "// clang-format on", ""]
    return "\n".join(out)


cases = [("inline constexpr Run " + name + "[]", ["{ 0x%X, 0x%X, %d, %d }," % r for r in runs(mapping)], 4)
         for name, mapping in (("simpleFolding", fold), ("simpleUpperCase", upper))]
decompositions = [("inline constexpr Decomposition canonicalDecomposition[]",
                   ["{ 0x%X, 0x%X, 0x%X }," % (cp, *parts) for cp, parts in sorted(decomposition.items())], 5)]
classes = [("inline constexpr CombiningClass combiningClasses[]", ["{ 0x%X, 0x%X, %d }," % tuple(r) for r in combining], 5)]

# A file a table's kind, each small enough to read.
folder = os.path.join(os.path.dirname(__file__), "..", "source", "processor")
for name, struct, tables in (
        ("NameCaseTables.h", "struct Run { std::uint32_t first, last; std::int32_t delta; std::uint32_t stride; };", cases),
        ("NameDecompositions.h", "struct Decomposition { std::uint32_t from, first, second; };", decompositions),
        ("NameCombiningClasses.h", "struct CombiningClass { std::uint32_t first, last, value; };", classes)):
    with open(os.path.join(folder, name), "w", encoding="ascii") as f:
        f.write(header(struct, tables))
