#!/usr/bin/env python3
"""Writes the fuzz targets' seed corpora: a few tiny PNGs, one of each kind the decoder handles;
archives; scripts; parameter expressions; meshes; OBJ files; vector animations. (The MP3 seeds are
small files made once with ffmpeg.) Script and mesh inputs begin with a byte that chooses what
runs: a script seed is written once for every show section it has, a mesh seed once for every
shading mode with and without the bump table (and once half a key frame on).

  make_corpus.py                  writes every seed folder
  make_corpus.py --script FILE..  puts the selector bytes in front of whole scripts (a finding
                                  kept from before the selector): FILE becomes FILE's stem plus
                                  one file a section it has"""
import os
import struct
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "corpus", "png")
SIGNATURE = b"\x89PNG\r\n\x1a\n"


def chunk(kind, data=b""):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))


def header(width, height, depth, colour, interlace=0):
    return chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, depth, colour, 0, 0, interlace))


def rows(count, row_bytes, filters=(0, 1, 2, 3, 4)):
    data = b""
    for y in range(count):
        data += bytes([filters[y % len(filters)]]) + bytes((x * 31 + y * 7) & 255 for x in range(row_bytes))
    return data


def png(*chunks):
    return SIGNATURE + b"".join(chunks) + chunk(b"IEND")


def idat(raw, level=9, wbits=15):
    compressor = zlib.compressobj(level, zlib.DEFLATED, wbits)
    return chunk(b"IDAT", compressor.compress(raw) + compressor.flush())


SEEDS = {
    "grey1.png": png(header(8, 3, 1, 0), idat(rows(3, 1))),
    "indexed2_adam7.png": png(header(5, 5, 2, 3, 1), chunk(b"PLTE", bytes(range(12))), chunk(b"tRNS", b"\x00\x80"),
                              idat(rows(1, 1) * 3 + rows(2, 1) + rows(1, 1) + rows(3, 1) + rows(2, 2))),
    "rgb8_ancillary.png": png(header(4, 4, 8, 2), chunk(b"gAMA", struct.pack(">I", 45455)),
                              chunk(b"cHRM", struct.pack(">8I", *range(8))), chunk(b"pHYs", b"\0\0\x0b\x13\0\0\x0b\x13\x01"),
                              chunk(b"oFFs", b"\0\0\0\x01\0\0\0\x02\x00"), chunk(b"sCAL", b"\x011.5\x002.5"),
                              chunk(b"tEXt", b"Title\0seed"), chunk(b"zTXt", b"Author\0\0" + zlib.compress(b"fuzz")),
                              idat(rows(4, 12), 1, 9)),
    "rgba16_adam7.png": png(header(3, 2, 16, 6, 1), idat(rows(1, 8) * 3 + rows(1, 24))),
    "greyalpha_split.png": (lambda stream: png(header(2, 2, 8, 4), chunk(b"IDAT", stream[:5]), chunk(b"IDAT", stream[5:])))(
        zlib.compress(rows(2, 4))),
    "prefixed_grey4.png": bytes(128) + png(header(3, 3, 4, 0), idat(rows(3, 2), 0)),
    # Colour types the PNG standard leaves unused: decoded by their palette, colour and alpha bits.
    "type5_plte.png": png(header(3, 2, 8, 5), chunk(b"PLTE", bytes(range(9))), idat(rows(2, 6))),
    "type7_depth4.png": png(header(5, 2, 4, 7, 1), idat(rows(1, 1) * 2 + rows(1, 1) * 2 + rows(3, 1) * 2)),
}



def archive(entries):
    """u32 count; count x (u32 offset, 20-byte zero-ended name); the data."""
    directory = struct.pack("<I", len(entries))
    data = b""
    offset = 4 + 24 * len(entries)
    for name, body in entries:
        directory += struct.pack("<I", offset + len(data)) + name.encode().ljust(20, b"\0")
        data += body
    return directory + data


PALETTE = bytes(i % 64 for i in range(768))
ARCHIVES = {
    "small.dat": archive([("p.pal", PALETTE), ("pic.png", SEEDS["grey1.png"]), ("rgb.png", SEEDS["rgb8_ancillary.png"])]),
    "folders.dat": archive([("map.0/lmap.log", b"1 2 3\n"), ("map.0/o00f000.png", SEEDS["grey1.png"]), ("empty", b"")]),
    "offset_past_end.dat": struct.pack("<I", 1) + struct.pack("<I", 4000) + b"far".ljust(20, b"\0"),
}

# The built-in show's sections in running order: a script input's first byte names one (its value
# modulo eleven), and the targets run the first from there on that the script has.
SECTIONS = ["kolmar.plg", "intro.plg", "vlak.plg", "horal.plg", "panaca.plg", "vlek.plg", "baletky.plg", "sachta.plg",
            "vytah.plg", "kino.plg", "outtro.plg"]


def sections_of(script):
    """The places in SECTIONS of the sections whose header the script has: a line that begins with
    the name, as the compiler finds a section."""
    lines = script.split(b"\n")
    return [i for i, name in enumerate(SECTIONS) if any(line.startswith(name.encode()) for line in lines)]


def per_section(name, script):
    """A seed a section the script has (the first section when it has none): its selector byte,
    then the script; named after the script and the section."""
    stem, ext = os.path.splitext(name)
    return {"%s.%s%s" % (stem, SECTIONS[i].split(".")[0], ext): bytes([i]) + script for i in sections_of(script) or [0]}


def per_mode(name, mesh_input):
    """A seed a shading mode (0-10), with and without the bump table, and one of mode 0 half a key
    frame on: the mesh target's selector byte (mode + 11 * bump + 22 * half), then the mesh and its
    view bytes."""
    stem, ext = os.path.splitext(name)
    choices = [(mode, bump, 0) for mode in range(11) for bump in (0, 1)] + [(0, 0, 1)]
    return {"%s.m%d%s%s%s" % (stem, mode, "b" if bump else "", "h" if half else "", ext): bytes([mode + 11 * bump + 22 * half])
            + mesh_input for mode, bump, half in choices}


SHOW = os.path.join(HERE, "..", "demo", "tarnu.plg")
SCRIPTS = {
    "one_scene.plg": b"""kolmar.plg -- a title line
# a comment
t = texture(in=pic.png);
osc = oscilator(freq=0.5,amp=128);
z = zoomer(tex=t,rot=osc,scale=[osc+256]);
m = mixer(tex=t,in=z,op=4,int=[osc*0.5]);
output = screen(in=m,xres=16,yres=12,pal=p.pal,shade=[osc%8]);
}
vlak.plg
ramp = oscilator(fce=4,freq=3);
c = mixer(op=7);
b = blender(ani=a.ani,in=c,frame=[ramp%3],line=90,poly=[ramp>1],x=[ramp*2],y=-1,xs=0.5);
f = fork(num=3,type=3,val=sel,s1=b,s2=cache,s3=t,in=b,on='o);
cache = cache(size=4,in=b,frame=ramp,shift=-1);
sel = selector(num=3,type=3,time=ramp,t1=0,t2=2,t3=5,v1=0,v2=p,v3=k);
p = path(num=4,type=1,time=ramp,y=0,1.5,2,-1);
k = key(inc='+,dec=45,min=m,max=3);
m = mouse(axis=1);
t = texture(in=pic.png);
output = screen(in=f,xres=16,yres=12,pal=p.pal);
}
intro.plg
l = loop(in=w);
w: window(in=l,type=1,w=8,h=6);
s = shift(in=w,tex=t,x1=3,y2=-2);
t = texture(in=rgb.png);
<kolmar.plg>
output = screen(in=s,xres=8,yres=8,pal=p.pal);
}
""",
}

EXPRESSIONS = {
    "arithmetic": b"osc*0.5+1-k/2%3^2]",
    "logic": b"(osc>1)&(k<=2.5)|!fresh=0]",
    "functions": b"sin(osc)+cos(-k)*log(e+pi)]",
    "self": b"loopy*2]",
}


def mesh(frames, faces, uv):
    """u16 F, V, N; F x V x f32 (x, y, z); N x u16 (i0, i1, i2); V x f32 (u, v)."""
    data = struct.pack("<3H", len(frames), len(uv), len(faces))
    for frame in frames:
        for p in frame:
            data += struct.pack("<3f", *p)
    for face in faces:
        data += struct.pack("<3H", *face)
    for t in uv:
        data += struct.pack("<2f", *t)
    return data


def view(raw_flags, *values):
    """The bytes after a mesh: raw-float flags, then signed 16-bit values (a, b, c, x, y, z, skew,
    frame, r, rr, gg, bb), a raw float after each flagged one."""
    return struct.pack("<H", raw_flags) + b"".join(struct.pack("<h", v) for v in values)


ROOF = mesh([[(-8, 8, 0), (8, 8, 0), (-8, -8, 0), (8, -8, 8)]], [(0, 1, 2), (1, 3, 2)], [(0, 0), (1, 0), (0, 1), (1, 1)])
CUBE_POINTS = [(x, y, z) for z in (-40, 40) for y in (-40, 40) for x in (-40, 40)]
CUBE_FACES = [(0, 2, 3), (0, 3, 1), (4, 5, 7), (4, 7, 6), (0, 1, 5), (0, 5, 4), (2, 6, 7), (2, 7, 3), (0, 4, 6), (0, 6, 2),
              (1, 3, 7), (1, 7, 5)]
CUBE_UV = [((i & 1) * 1.0, (i >> 1 & 1) * 1.0) for i in range(8)]
# A wavy 8 x 8 grid: 128 faces whose depth sums take a few values, so the depth sort meets long
# runs of equal keys in blocks of every size.
GRID_POINTS = [(x * 8 - 32, y * 8 - 32, (x + y) % 3 * 4) for y in range(9) for x in range(9)]
GRID_FACES = [face for y in range(8) for x in range(8)
              for face in ((y * 9 + x, (y + 1) * 9 + x, y * 9 + x + 1), (y * 9 + x + 1, (y + 1) * 9 + x, (y + 1) * 9 + x + 1))]
GRID_UV = [(x / 8, y / 8) for y in range(9) for x in range(9)]
MESHES = {
    "roof.msh": ROOF,
    "grid_ties.msh": mesh([GRID_POINTS], GRID_FACES, GRID_UV) + view(0, 300, 200, 100, 0, 0, 0, 0, 0, 0, 255, 255, 40),
    "roof_turned.msh": ROOF + view(0, 1200, -800, 300, 0, 0, 0, 0, 0, 0, 255, 255, 40),
    "cube_morph.msh": mesh([CUBE_POINTS, [(x * 1.5, y * 0.5, z) for x, y, z in CUBE_POINTS]], CUBE_FACES, CUBE_UV)
                      + view(0, 2000, 3000, -1000, 100, -50, 320, 4096, 384, 100, 1, 2, 200),
    "near_eye.msh": mesh([[(0, 0, -399), (30, 0, -401), (0, 30, -400), (-30, -30, 100)]], [(0, 1, 2), (0, 2, 3), (3, 2, 1)],
                         [(0, 0), (0.5, 0), (0, 0.5), (2, -1)]) + view(0x1ff, *([0] * 12)) + struct.pack("<9f", *[1e30] * 9),
    "zero_counts.msh": struct.pack("<3H", 0, 0, 0),
    "no_frames.msh": struct.pack("<3H", 0, 2, 1) + struct.pack("<3H", 0, 1, 1) + struct.pack("<4f", 0, 0, 1, 1),
}

OBJS = {
    "cube.obj": b"""# a cube
o Cube
v -1 -1 -1
v 1 -1 -1
v 1 1 -1
v -1 1 -1
v -1 -1 1
v 1 -1 1
v 1 1 1
v -1 1 1
vt 0 0
vt 1 0
vt 1 1
vt 0 1
vn 0 0 -1
vn 0 0 1
usemtl skin
s off
f 1/1/1 4/2/1 3/3/1 2/4/1
f 5/1/2 6/2/2 7/3/2 8/4/2
f 1/1 2/2 6/3 5/4
f 4//1 8//1 7//1 3//1
f -8 -4 -1 -5
f 2 3 7 6
""",
    "continued.obj": b"v 0 0 0\r\nv 1 0 0 1\nv 1 1 0 0.5 0.5 0.5\nv +2 1e1 -0.5 # note\nvt 0.25\nvt 0.5 0.75 0\n"
                     b"f 1/1 2/2 \\\n 3/1 4/2\nl 1 2\np 3\ng g1 g2\n",
    "refused.obj": b"v 0 0 0\nv 1 0 0\nf 1 2 3\n",
}


def words(*values):
    """Signed 16-bit little-endian numbers: the vector animation format."""
    return struct.pack("<%dh" % len(values), *values)


def animation(keyframes, points, polygons):
    """points: one list of (x, y) per point, one position per keyframe; polygons: corner lists."""
    data = words(keyframes + 1, len(points) + 1, len(polygons) + 1)
    for track in points:
        data += words(0, *[x for x, _ in track]) + words(0, *[y for _, y in track])
    for corners in polygons:
        data += words(len(corners), *corners)
    return data


ANIMATIONS = {
    "square_morph.ani": animation(3, [[(2, 2), (12, 2), (12, 12)], [(12, 2), (22, 2), (22, 12)],
                                      [(12, 12), (22, 12), (22, 22)], [(2, 12), (12, 12), (12, 22)]],
                                  [[1, 2, 3, 4], [1, 3]]),
    "star_offscreen.ani": animation(2, [[(30, -20), (90, 10)], [(40, 60), (-10, 30)], [(-15, 20), (70, 50)],
                                        [(60, 5), (20, -30)], [(5, 45), (32, 24)]],
                                    [[1, 2, 3, 4, 5], [5, 4, 3, 2, 1, 1], [2, 2]]),
    "hundred_corners.ani": animation(1, [[(32 + i % 7 * 5, 24 - i % 5 * 6)] for i in range(100)],
                                     [list(range(1, 101))]),
    "extremes.ani": animation(2, [[(32767, -32768), (-32768, 32767)], [(0, 0), (32767, 32767)]], [[1, 2], [2, 1, 2]]),
    "cut_short.ani": animation(2, [[(1, 2), (3, 4)]], [[1, 1, 1]])[:-3],
}


def write(folder, seeds):
    path = os.path.join(HERE, "corpus", folder)
    os.makedirs(path, exist_ok=True)
    for name, data in seeds.items():
        with open(os.path.join(path, name), "wb") as f:
            f.write(data)


def selected(seeds, split):
    return {name: data for seed, body in seeds.items() for name, data in split(seed, body).items()}


def convert_scripts(paths):
    for path in paths:
        with open(path, "rb") as f:
            script = f.read()
        for name, data in per_section(os.path.basename(path), script).items():
            with open(os.path.join(os.path.dirname(path), name), "wb") as f:
                f.write(data)
        os.remove(path)


if __name__ == "__main__":
    if sys.argv[1:2] == ["--script"]:
        convert_scripts(sys.argv[2:])
        sys.exit(0)
    write("png", SEEDS)
    write("archive", ARCHIVES)
    with open(SHOW, "rb") as show:
        SCRIPTS["show.plg"] = show.read()
    write("script", selected(SCRIPTS, per_section))
    write("expression", EXPRESSIONS)
    write("mesh", selected(MESHES, per_mode))
    write("obj", OBJS)
    write("animation", ANIMATIONS)
