#!/usr/bin/env python3
"""Writes the seeds of the FontFile fuzz target: small TrueType fonts cut from
the DejaVu faces that scripts/deps installs (fonts-dejavu-core), each holding
only a few glyphs, so that the fuzzer starts from files FreeType opens.

    fuzz/make_font_seeds.py [OUT_DIR]      (default: fuzz/corpus/FontFile)

An input of the target is one byte choosing the size, then the font file.
The subsets keep the glyph outlines, metrics and character map of the chosen
characters; one keeps the hinting programs, one has composite glyphs and a
32-bit character map, one a glyph table with short offsets.
"""
import os
import struct
import sys

DEJAVU = "/usr/share/fonts/truetype/dejavu"

# Composite glyph flags.
ARG_WORDS, HAVE_SCALE, MORE, HAVE_XY_SCALE, HAVE_2X2, HAVE_INSTRUCTIONS = 0x1, 0x8, 0x20, 0x40, 0x80, 0x100


class Font:
    def __init__(self, path):
        self.data = open(path, "rb").read()
        count = struct.unpack(">H", self.data[4:6])[0]
        self.tables = {}
        for i in range(count):
            tag, _, offset, length = struct.unpack(">4sIII", self.data[12 + 16 * i:28 + 16 * i])
            self.tables[tag.decode("latin-1")] = self.data[offset:offset + length]
        head = self.tables["head"]
        self.long_loca = struct.unpack(">h", head[50:52])[0] == 1
        self.glyph_count = struct.unpack(">H", self.tables["maxp"][4:6])[0]
        self.metric_count = struct.unpack(">H", self.tables["hhea"][34:36])[0]

    def glyph(self, gid):
        loca = self.tables["loca"]
        if self.long_loca:
            start, end = struct.unpack(">II", loca[4 * gid:4 * gid + 8])
        else:
            start, end = (2 * v for v in struct.unpack(">HH", loca[2 * gid:2 * gid + 4]))
        return self.tables["glyf"][start:end]

    def metric(self, gid):
        hmtx = self.tables["hmtx"]
        if gid < self.metric_count:
            return struct.unpack(">Hh", hmtx[4 * gid:4 * gid + 4])
        advance = struct.unpack(">H", hmtx[4 * (self.metric_count - 1):4 * self.metric_count - 2])[0]
        at = 4 * self.metric_count + 2 * (gid - self.metric_count)
        return advance, struct.unpack(">h", hmtx[at:at + 2])[0]

    def glyph_of(self, code):
        """The glyph of a character through the format 4 or 12 Unicode map."""
        cmap = self.tables["cmap"]
        count = struct.unpack(">H", cmap[2:4])[0]
        for i in range(count):
            platform, encoding, offset = struct.unpack(">HHI", cmap[4 + 8 * i:12 + 8 * i])
            if platform != 3 or encoding not in (1, 10):
                continue
            sub = cmap[offset:]
            kind = struct.unpack(">H", sub[0:2])[0]
            if kind == 4 and code <= 0xFFFF:
                segments = struct.unpack(">H", sub[6:8])[0] // 2
                ends = struct.unpack(">%dH" % segments, sub[14:14 + 2 * segments])
                base = 16 + 2 * segments
                starts = struct.unpack(">%dH" % segments, sub[base:base + 2 * segments])
                deltas = struct.unpack(">%dh" % segments, sub[base + 2 * segments:base + 4 * segments])
                ranges_at = base + 4 * segments
                for s in range(segments):
                    if starts[s] <= code <= ends[s]:
                        rng = struct.unpack(">H", sub[ranges_at + 2 * s:ranges_at + 2 * s + 2])[0]
                        if rng == 0:
                            return (code + deltas[s]) & 0xFFFF
                        at = ranges_at + 2 * s + rng + 2 * (code - starts[s])
                        gid = struct.unpack(">H", sub[at:at + 2])[0]
                        return (gid + deltas[s]) & 0xFFFF if gid else 0
            if kind == 12:
                groups = struct.unpack(">I", sub[12:16])[0]
                for g in range(groups):
                    first, last, gid = struct.unpack(">III", sub[16 + 12 * g:28 + 12 * g])
                    if first <= code <= last:
                        return gid + code - first
        return 0


def components(glyph):
    """(offset of the glyph index, index) of each component of a composite."""
    found, at = [], 10
    while True:
        flags, gid = struct.unpack(">HH", glyph[at:at + 4])
        found.append((at + 2, gid))
        at += 4 + (4 if flags & ARG_WORDS else 2)
        at += 2 if flags & HAVE_SCALE else 4 if flags & HAVE_XY_SCALE else 8 if flags & HAVE_2X2 else 0
        if not flags & MORE:
            return found, at, flags


def strip_hinting(glyph):
    if len(glyph) == 0:
        return glyph
    contours = struct.unpack(">h", glyph[0:2])[0]
    if contours >= 0:
        at = 10 + 2 * contours
        length = struct.unpack(">H", glyph[at:at + 2])[0]
        return glyph[:at] + b"\0\0" + glyph[at + 2 + length:]
    _, end, last_flags = components(glyph)
    if not last_flags & HAVE_INSTRUCTIONS:
        return glyph
    # Clear the flag on the last component and drop the program after it.
    found, _, _ = components(glyph)
    flags_at = found[-1][0] - 2
    out = bytearray(glyph[:end])
    struct.pack_into(">H", out, flags_at, last_flags & ~HAVE_INSTRUCTIONS)
    return bytes(out)


def cmap_table(pairs, wide):
    """A Unicode map of (code, new glyph) pairs: format 4, or format 12."""
    pairs = sorted(pairs)
    if wide:
        body = struct.pack(">HHIII", 12, 0, 16 + 12 * len(pairs), 0, len(pairs))
        body += b"".join(struct.pack(">III", c, c, g) for c, g in pairs)
        return struct.pack(">HHHHI", 0, 1, 3, 10, 12) + body
    segments = pairs + [(0xFFFF, 0)]
    n = len(segments)
    search = 2 * (1 << (n.bit_length() - 1))
    body = struct.pack(">HHHHHHH", 4, 0, 0, 2 * n, search, (search // 2).bit_length() - 1, 2 * n - search)
    body += struct.pack(">%dH" % n, *(c for c, _ in segments)) + b"\0\0"
    body += struct.pack(">%dH" % n, *(c for c, _ in segments))
    body += struct.pack(">%dH" % n, *(((g - c) & 0xFFFF) if c != 0xFFFF else 1 for c, g in segments))
    body += b"\0\0" * n
    body = body[:2] + struct.pack(">H", len(body)) + body[4:]
    return struct.pack(">HHHHI", 0, 1, 3, 1, 12) + body


def checksum(data):
    data += b"\0" * (-len(data) % 4)
    return sum(struct.unpack(">%dI" % (len(data) // 4), data)) & 0xFFFFFFFF


def subset(font, text, hinted=False, wide=False, short_loca=False):
    chars = [ord(c) for c in text]
    keep = [0]
    for code in chars:
        gid = font.glyph_of(code)
        if gid and gid not in keep:
            keep.append(gid)
    # Components of composites come along.
    i = 0
    while i < len(keep):
        glyph = font.glyph(keep[i])
        if len(glyph) and struct.unpack(">h", glyph[0:2])[0] < 0:
            for _, gid in components(glyph)[0]:
                if gid not in keep:
                    keep.append(gid)
        i += 1
    new_id = {old: new for new, old in enumerate(keep)}

    glyf, offsets = b"", []
    for old in keep:
        glyph = font.glyph(old)
        if not hinted:
            glyph = strip_hinting(glyph)
        if len(glyph) and struct.unpack(">h", glyph[0:2])[0] < 0:
            out = bytearray(glyph)
            for at, gid in components(glyph)[0]:
                struct.pack_into(">H", out, at, new_id[gid])
            glyph = bytes(out)
        glyph += b"\0" * (-len(glyph) % 4)
        offsets.append(len(glyf))
        glyf += glyph
    offsets.append(len(glyf))
    loca = (struct.pack(">%dH" % len(offsets), *(o // 2 for o in offsets)) if short_loca
            else struct.pack(">%dI" % len(offsets), *offsets))

    n = len(keep)
    head = bytearray(font.tables["head"])
    struct.pack_into(">I", head, 8, 0)
    struct.pack_into(">h", head, 50, 0 if short_loca else 1)
    hhea = bytearray(font.tables["hhea"])
    struct.pack_into(">H", hhea, 34, n)
    maxp = bytearray(font.tables["maxp"])
    struct.pack_into(">H", maxp, 4, n)
    hmtx = b"".join(struct.pack(">Hh", *font.metric(old)) for old in keep)
    post = struct.pack(">I", 0x00030000) + font.tables["post"][4:32]
    tables = {
        "OS/2": font.tables["OS/2"], "cmap": cmap_table([(c, new_id[font.glyph_of(c)]) for c in chars], wide),
        "glyf": glyf, "head": bytes(head), "hhea": bytes(hhea), "hmtx": hmtx, "loca": loca,
        "maxp": bytes(maxp), "post": post,
    }
    if hinted:
        for tag in ("cvt ", "fpgm", "prep", "gasp"):
            tables[tag] = font.tables[tag]

    tags = sorted(tables)
    count = len(tags)
    search = 16 * (1 << (count.bit_length() - 1))
    out = struct.pack(">IHHHH", 0x00010000, count, search, (search // 16).bit_length() - 1, 16 * count - search)
    offset = 12 + 16 * count
    directory, body = b"", b""
    for tag in tags:
        data = tables[tag]
        directory += struct.pack(">4sIII", tag.encode("latin-1"), checksum(data), offset + len(body), len(data))
        body += data + b"\0" * (-len(data) % 4)
    whole = bytearray(out + directory + body)
    head_at = offset + sum(len(tables[t]) + (-len(tables[t]) % 4) for t in tags[:tags.index("head")])
    struct.pack_into(">I", whole, head_at + 8, (0xB1B0AFBA - checksum(bytes(whole))) & 0xFFFFFFFF)
    return bytes(whole)


def main():
    out_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "FontFile")
    sans = Font(os.path.join(DEJAVU, "DejaVuSans.ttf"))
    mono = Font(os.path.join(DEJAVU, "DejaVuSansMono.ttf"))
    # The first byte picks the size: 1, 12, 16, 64 or 400 (its value mod 5).
    seeds = {
        "sans_Ag_smiley": b"\x01" + subset(sans, " Ag\u263a"),
        "sans_composites_wide_map": b"\x02" + subset(sans, "A\u00c5g\u00e9", wide=True),
        "mono_hinted": b"\x02" + subset(mono, " Ag", hinted=True),
        "mono_short_offsets": b"\x03" + subset(mono, "Ag\u263a", short_loca=True),
    }
    os.makedirs(out_dir, exist_ok=True)
    for name, data in seeds.items():
        with open(os.path.join(out_dir, name), "wb") as f:
            f.write(data)
        print("%s: %d bytes" % (name, len(data)))


if __name__ == "__main__":
    main()
